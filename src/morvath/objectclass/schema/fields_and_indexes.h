#pragma once

// The class's share of adding and deleting fields and indexes. A storage module calls the base body
// of `AddField` or `DeleteField`, changes its table and the class's fields, and then calls the `Ex`
// and the `Post` function. All of these do nothing for a class without a catalog definition, and
// leave the definition as it was when they fail.

#include "morvath/model/schema/field.h"
#include "morvath/model/schema/indexes.h"

namespace morvath {

class FdbClass;
struct IWorkspace;

/// Bring the catalog definition, and its ties to domains, into step and store them.
HRESULT AddFieldEx(FdbClass& table, IField* field);
HRESULT DeleteFieldEx(FdbClass& table, IField* field);

/// Only a spatial index makes the definition worth storing; the others are read from storage.
HRESULT AddIndexToDefinition(FdbClass& table, IIndex* index);
HRESULT RemoveIndexFromDefinition(FdbClass& table, IIndex* index);

/// Repeat the change on the table in which a check-out replica keeps the class's original rows.
HRESULT PostAddField(FdbClass& table, IField* field);
HRESULT PostDeleteField(FdbClass& table, IField* field);
bool IsCheckOutDatabase(IWorkspace* workspace);

}  // namespace morvath
