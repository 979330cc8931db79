#pragma once

// The field groups of a class. The list is kept in memory and stored in the catalog definition.

#include "morvath/model/classes/field_groups.h"

namespace morvath {

class FdbClass;

/// Fills the list from the definition; S_FALSE when the class has none that holds groups.
HRESULT CacheFieldGroupsFromDataElement(FdbClass& table);
/// Writes the list into the definition, which the caller then stores.
HRESULT StoreFieldGroupsInDefinition(FdbClass& table);
/// Renames a field in every group, in the list and in the definition.
HRESULT RenameFieldInFieldGroups(FdbClass& table, TextView oldName, TextView newName);

// S_OK or S_FALSE.
HRESULT IsFieldInTable(FdbClass& table, TextView name);
HRESULT AreAllFieldsValid(FdbClass& table, IFieldGroup& group);

/// Refuses what the workspace's database would not take as a name, but for blanks inside it.
HRESULT ValidateNameWithSqlSyntax(FdbClass& table, TextView name);

}  // namespace morvath
