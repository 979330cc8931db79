#pragma once

// What a storage module settles and checks before it creates a relationship class, in either form
// of schema.

#include "morvath/model/enums/field_types.h"
#include "morvath/model/enums/relationship_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IObjectClass;
struct ITable;
struct IWorkspace;

namespace KivCoreUtil {

/// qeltFieldTypeUnknown unless the field is found.
HRESULT GetFieldType(ITable* table, TextView fieldName, qeltFieldType* type);

/// Each key as it is given, or else its default: the class's object id field for a primary key, and
/// TABLE_PRIMARYKEY for a foreign key. The two foreign keys must differ.
HRESULT GetRelClassKeyNames(IWorkspace* workspace, IObjectClass* origin, IObjectClass* destination,
                            TextView originPrimaryKey, TextView destinationPrimaryKey,
                            TextView originForeignKey, TextView destinationForeignKey,
                            BSTR* settledOriginPrimaryKey, BSTR* settledDestinationPrimaryKey,
                            BSTR* settledOriginForeignKey, BSTR* settledDestinationForeignKey);

/// S_FALSE and false unless the keys that the two classes must hold are fields of them.
HRESULT VerifyKeysExistAsFields(IObjectClass* origin, IObjectClass* destination,
                                TextView originPrimaryKey, TextView destinationPrimaryKey,
                                TextView originForeignKey, qeltRelCardinality cardinality,
                                VARIANT_BOOL isAttributed, bool& exist);

/// Whether a new relationship class can stand beside those that the classes have. A composite one
/// excludes any other between the same two classes, and a class is the destination of several
/// composite ones only through a GUID key. Object ids of different widths as keys are an error.
HRESULT IsCompatibleRelationship(IWorkspace* workspace, IObjectClass* origin,
                                 IObjectClass* destination, VARIANT_BOOL isComposite,
                                 qeltFieldType primaryKeyType, qeltFieldType foreignKeyType,
                                 VARIANT_BOOL* compatible);

}  // namespace KivCoreUtil

}  // namespace morvath
