#pragma once

#include <span>
#include <vector>

#include "morvath/model/enums/dataset_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

/// One class of dataset name.
struct NameKind {
  GUID classId;
  TextView typeName;
  qeltDatasetType type;
  /// What it answers beyond the interfaces of every dataset name.
  std::vector<GUID> interfaces = {};

  bool Answers(const GUID& iid) const;
};

std::span<const NameKind> NameKinds();

/// Whether only some kinds of name answer the interface.
bool IsKindSpecific(const GUID& iid);

}  // namespace morvath
