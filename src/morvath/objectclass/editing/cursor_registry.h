#pragma once

#include <vector>

#include "morvath/model/rows/cursor_internals.h"

namespace morvath {

/// The open cursors of a class, in the order of their opening. It does not hold them.
class CursorRegistry {
 public:
  void Add(ICursorImpl* cursor);
  void Remove(ICursorImpl* cursor) { std::erase(cursors_, cursor); }
  void Invalidate(qeltCursorValidationState state) const;

 private:
  std::vector<ICursorImpl*> cursors_;
};

}  // namespace morvath
