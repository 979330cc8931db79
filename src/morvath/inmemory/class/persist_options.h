#pragma once

#include "morvath/platform/com/com_ptr.h"

namespace morvath {

/// What an in-memory class keeps for its stream besides its fields and rows: whether the rows go
/// with the class when it is saved and when it is loaded, whether the shapes are stored in
/// compressed form, and an object that a stream carried with the class, written back with it.
struct PersistOptions {
  bool saveRows = true;
  bool loadRows = true;
  bool shapeCompression = false;
  IUnknownPtr auxiliary;
};

}  // namespace morvath
