#pragma once

// Small questions about tables, fields and relationship classes. The predicates answer false for
// null, and whenever the answer can't be had.

#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct IDERelationshipClassEx;
struct IDETable;
struct IDataset;
struct IField;
struct IName;
struct IRelationshipClass;
struct ITable;
struct IWorkspace;

namespace KivCoreUtil {

bool IsTableRegisteredInKiv(ITable* table);

/// Whether the field is one of the table's ids, its shape, raster, area, length or validation
/// status, or tracks its editors.
bool IsSystemMaintainedField(IDETable* element, TextView fieldName);

/// Whether a unique index covers the global id alone. E_FAIL for a table without global ids.
HRESULT HasSimpleUniqueGlobalIdIndex(ITable* table, VARIANT_BOOL* hasIndex);

/// Whether a column of 64-bit integers is presented as a field of doubles.
bool IsBigIntegerMappedToDouble(IField* field);

// Whether the relationship class keeps its relationships in a table of its own.
bool IsRelationshipClassInTable(IRelationshipClass* relationshipClass);
bool IsRelationshipClassInTable(IName* name);
bool IsRelationshipClassInTable(IDERelationshipClassEx* element);

bool IsRelationshipClass(IDataset* dataset);

/// Whether the connected user may read both classes that are related.
bool HasPermissionsOnRelatedTables(IRelationshipClass* relationshipClass);

/// Rules that are disabled don't count.
bool HasAttributeRules(ITable* table);

bool IsUtilityNetworkClass(ITable* table);

bool AreContingentValuesSupported(IWorkspace* workspace);

// The letter that the database wants before a literal of national characters, if any.
String GetNationalStringPrefix(IWorkspace* workspace);
String GetNationalStringPrefix(ITable* table);
/// A table without a workspace, such as a join, is asked for the dataset behind `name`.
String GetNationalStringPrefix(ITable* table, TextView name);

}  // namespace KivCoreUtil

}  // namespace morvath
