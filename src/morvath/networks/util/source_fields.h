#pragma once

// The fields that each kind of utility-network source carries, and the tests that keep users and
// rules away from the tables and fields that a network maintains itself.

#include <cstdint>
#include <span>

#include "morvath/model/enums/dataset_types.h"
#include "morvath/model/enums/field_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IDataElement;
struct ITable;
struct IWorkspace;

/// One field of a kind of source. The three unnamed flags are kept for the network modules; this
/// library reads none of them.
struct UNSourceFieldDef {
  int16_t isStructureSource;  ///< -1 for the five structure usage types
  const char16_t* usageTypeName;
  const char16_t* fieldName;
  const char16_t* aliasName;
  qeltFieldType fieldType;
  int16_t flagA;
  int16_t flagB;
  int32_t length;
  int16_t flagC;
  int16_t notSystemMaintained;   ///< -1 for a field that users set, 0 for one the network keeps
  const char16_t* defaultValue;  ///< null for none
};

/// By usage type, in the order of the usage types' words.
extern const std::span<const UNSourceFieldDef> c_UNSourceFields;

namespace UtilityNetworkUtil {

/// Whether the name holds "UN_" (a utility network) or "TN_" (any other type) and the name of one
/// of that kind's system tables, anywhere and without regard to case.
bool IsSystemTable(qeltDatasetType type, TextView tableName);

/// Whether the utility network that has the table as a source maintains the field.
bool IsSystemMaintainedUNField(ITable* table, TextView fieldName);

}  // namespace UtilityNetworkUtil
}  // namespace morvath
