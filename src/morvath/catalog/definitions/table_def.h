#pragma once

#include <cstdint>
#include <span>

#include "morvath/model/enums/field_types.h"

namespace morvath {

struct FieldDef {
  const char16_t* name;
  qeltFieldType type;
  /// In characters; 0 where the type has no length.
  int32_t length = 0;
  bool nullable = false;
};

struct IndexFieldDef {
  const char16_t* name;
  bool ascending = true;
};

struct IndexDef {
  const char16_t* name;
  bool unique;
  /// Whether the index may have to hold nulls, for databases that must be told.
  bool allowsNulls;
  std::span<const IndexFieldDef> fields;
};

/// Words that make a definition readable.
namespace table_def_words {
inline constexpr bool kNullable = true;
inline constexpr bool kUnique = true;
inline constexpr bool kRepeating = false;
inline constexpr bool kWithNulls = true;
inline constexpr bool kNoNulls = false;
}  // namespace table_def_words

/// The constant description of a table, from which KivCoreUtil::DefineTable creates it.
struct TableDef {
  const char16_t* name;
  std::span<const FieldDef> fields;
  std::span<const IndexDef> indexes = {};
};

/// A system table and the releases that have it in this form.
struct TableDefEx {
  struct Release {
    int32_t major;
    int32_t minor;
    int32_t bugfix;

    bool operator==(const Release&) const = default;
  };

  const TableDef* table;
  Release from;
  /// The first release without it.
  Release until;
  /// False for the tables without which a workspace of those releases cannot be opened at all.
  bool optional;
};

}  // namespace morvath
