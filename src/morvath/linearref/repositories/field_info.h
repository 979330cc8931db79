#pragma once

#include <cstdint>
#include <tuple>
#include <vector>

#include "morvath/model/enums/field_types.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct IFields;

namespace VettorLocationReferencing {

/// One column of a staged table as the local store lists it: its position, its name and its
/// declared type.
using VettorColumnDescription = std::tuple<int32_t, BString, BString>;

/// A field or column that the linear-referencing code looks for by name, and what it found.
struct VettorLrsFieldInfo {
  VettorLrsFieldInfo() = default;
  explicit VettorLrsFieldInfo(String name) : Name(std::move(name)) {}

  /// Finds the first column whose name equals `Name` without regard to case, and takes its
  /// position and the kind in which it is read. Index is -1 when there is none, or no name.
  void ResolveInColumns(const std::vector<VettorColumnDescription>& columns);

  /// Finds the field of that name among a source table's fields, and takes its type and whether it
  /// takes nulls; the column kind stays. A failing call throws E_FAIL.
  void ResolveInFields(IFields* fields);

  String Name;
  /// -1 while not found.
  int32_t Index = -1;
  int32_t FieldType = qeltFieldTypeString;
  /// `VettorColumnKind`.
  int32_t ColumnKind = 2;
  bool IsNullable = false;
};

}  // namespace VettorLocationReferencing
}  // namespace morvath
