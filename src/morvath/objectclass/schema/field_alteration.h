#pragma once

// The class's share of altering a field. The column is the storage module's affair:
//
//     bool locked = false;
//     const HRESULT checked = AlterFieldLengthPre(*this, name, length, true, locked, &field,
//     &index); if (checked != S_OK) return checked;
//     ... alter the column, AlterFieldEx(*this, name, Variant(length), nullptr), refresh the fields
//     if (locked) ChangeSchemaLock(qeltSharedSchemaLock);
//
// The `Pre` functions refuse what may not be altered and answer S_FALSE when the field is already
// as asked. Otherwise they make the class's schema lock exclusive, and `locked` tells the caller to
// make it shared again. `field`, `oldField` and `index` may be null. With `checkEmpty`, a change
// that could lose values is refused unless the table has no rows.

#include "morvath/model/schema/field.h"

namespace morvath {

class FdbClass;

HRESULT AlterFieldNamePre(FdbClass& table, TextView oldName, TextView newName, bool& locked,
                          IField** field, int32_t* index);
/// `newField` is the field with its new type, as the storage would hold it.
HRESULT AlterFieldTypePre(FdbClass& table, TextView name, qeltFieldType type, bool checkEmpty,
                          bool& locked, IField** newField, IField** oldField, int32_t* index);
HRESULT AlterFieldLengthPre(FdbClass& table, TextView name, int32_t length, bool checkEmpty,
                            bool& locked, IField** field, int32_t* index);
HRESULT AlterFieldNullablePre(FdbClass& table, TextView name, VARIANT_BOOL nullable,
                              bool checkEmpty, bool& locked, IField** field, int32_t* index);
/// Takes no lock, and needs both out pointers.
HRESULT MigrateObjectIDTo64BitPre(FdbClass& table, bool check, IField** newField,
                                  IField** oldField);

/// Carries an alteration into the catalog definition and stores that; the class's own fields stay
/// as they are. `value` is a new name (text), nullability (boolean) or length (any other), or it is
/// empty and `newField` replaces the field.
HRESULT AlterFieldEx(FdbClass& table, TextView name, const VARIANT& value, IField* newField);

/// Widens the object ids of the classes that this one is the origin for, or with `check` asks
/// whether they can be. All are called; the first failure is returned.
HRESULT PropagateMigrateObjectID(FdbClass& table, bool check);

}  // namespace morvath
