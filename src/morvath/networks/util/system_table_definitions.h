#pragma once

// The system tables that a utility network and a trace network keep beside their sources, with
// their fields and the schema generations in which each exists. The modules that create and read
// a network's tables take the same definitions.

#include <cstdint>
#include <span>

#include "morvath/model/enums/field_types.h"
#include "morvath/model/enums/geometry_types.h"
#include "morvath/platform/com/guid.h"

namespace morvath {

struct BNMetadataField {
  int32_t firstGeneration;
  int32_t lastGeneration;
  qeltFieldType fieldType;
  const char16_t* name;
  const char16_t* alias;
  // Read only by the modules that create and maintain the tables; 0 or -1.
  int16_t isNullable;  ///< A
  int16_t isRequired;  ///< B
  int16_t flagC;       ///< C
  int32_t length;      ///< of a string; 0 for the other types

  bool IsInGeneration(int32_t generation) const {
    return generation >= firstGeneration && generation <= lastGeneration;
  }
};

struct BNMetadataTable {
  int32_t firstGeneration;
  int32_t lastGeneration;
  const char16_t* name;  ///< the last word of the table's name, such as "Associations"
  const char16_t* alias;
  const BNMetadataField* fields;
  int32_t fieldCount;
  qeltGeometryType geometryType;  ///< qeltGeometryNull for a table
  int32_t isFeature;              ///< 1 for a table with a geometry
  GUID classID;
  int32_t lastValue;  ///< 1 for "SystemJunctions" only

  bool IsInGeneration(int32_t generation) const {
    return generation >= firstGeneration && generation <= lastGeneration;
  }
  std::span<const BNMetadataField> Fields() const {
    return {fields, static_cast<size_t>(fieldCount)};
  }
};

inline constexpr int32_t c_UNMetadataTableCount = 11;
inline constexpr int32_t c_TNMetadataTableCount = 6;

extern const BNMetadataTable c_UNMetadataTables[c_UNMetadataTableCount];
extern const BNMetadataTable c_TNMetadataTables[c_TNMetadataTableCount];

/// Null when the network kind has no table of that word.
const BNMetadataTable* FindMetadataTable(bool isUtilityNetwork, const char16_t* word);

}  // namespace morvath
