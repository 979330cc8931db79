/*
 * Wraps DAO's table definitions, fields and indexes. A table hands out fields and its collection
 * of indexes, the collection hands out single indexes, and an index hands out a collection of its
 * own fields. Lookups and Create methods fill a wrapper passed by reference and return an HRESULT,
 * while the simple getters return the bare value. Something new has to be created, set up and then
 * added, since creating it alone does not change the table.
 */
#pragma once

#include <cstdint>

#include "morvath/formats/dao/dao_object.h"
#include "morvath/model/dao/table_objects.h"

namespace morvath {

class DaoField : public DaoObject<_DAOField> {
 public:
  using DaoObject::DaoObject;

  String GetName() const { return NameOf(object_); }
  // Unlike the overload above, this one reports a failure. The caller owns the BSTR and frees it
  // with SysFreeString.
  HRESULT GetName(BSTR* name) const;
  int16_t GetType() const { return ValueOf(object_, &_DAOField::get_Type); }
  int32_t GetSize() const { return ValueOf(object_, &_DAOField::get_Size); }
  // GetSize is the defined maximum; this is the length of what a long text or binary field holds
  // in the current record, so it changes as the recordset moves.
  int32_t GetFieldSize() const { return ValueOf(object_, &_DAOField::get_FieldSize); }
  int16_t GetOrdinalPosition() const { return ValueOf(object_, &_DAOField::get_OrdinalPosition); }
  int32_t GetAttributes() const { return ValueOf(object_, &_DAOField::get_Attributes); }
  bool GetRequired() const { return FlagOf(object_, &_DAOField::get_Required); }
  // Meant for a field that came from a recordset; a field of a table definition has no current
  // record to take a value from.
  HRESULT GetValue(VARIANT* value) const { return Call(&_DAOField::get_Value, value); }

  HRESULT SetName(TextView name) { return Call(&_DAOField::put_Name, name); }
  HRESULT SetAttributes(int32_t attributes) { return Call(&_DAOField::put_Attributes, attributes); }
  HRESULT SetRequired(bool required);
  HRESULT SetAllowZeroLength(bool allowed);
};

class DaoIndexFields : public DaoObject<DAOIndexFields> {
 public:
  using DaoObject::DaoObject;

  int16_t GetNumFields() const { return ValueOf(object_, &DAOIndexFields::get_Count); }
  // Positions start at 0 and end at GetNumFields() - 1.
  HRESULT get_Field(int16_t index, DaoField& field) const;
};

class DaoIndex : public DaoObject<_DAOIndex> {
 public:
  HRESULT GetName(BSTR* name) const { return Call(&_DAOIndex::get_Name, name); }
  // A true VARIANT_BOOL is -1, so compare with VARIANT_FALSE and not with 1.
  HRESULT GetIsUnique(VARIANT_BOOL* unique) const { return Call(&_DAOIndex::get_Unique, unique); }
  HRESULT GetIsPrimary(VARIANT_BOOL* is) const { return Call(&_DAOIndex::get_Primary, is); }
  HRESULT GetFields(DaoIndexFields& fields) const;
  HRESULT CreateField(DaoField& field, TextView name, int32_t type);
  HRESULT AddField(const DaoField& field);
};

class DaoIndexes : public DaoObject<DAOIndexes> {
 public:
  int16_t GetNumIndexes() const { return ValueOf(object_, &DAOIndexes::get_Count); }
  HRESULT get_Index(int16_t position, DaoIndex& index) const;
};

/// A table's definition.
class DaoTable : public DaoObject<_DAOTableDef> {
 public:
  HRESULT GetName(String& name) const { return ReadName(name); }
  HRESULT SetName(TextView name) { return Call(&_DAOTableDef::put_Name, name); }
  int32_t GetAttributes() const { return ValueOf(object_, &_DAOTableDef::get_Attributes); }
  /// Throws a `const char*` without an object, and the HRESULT of a failure.
  void GetLastUpdated(VARIANT* date) const;

  int16_t GetNumFields() const;
  /// By position or by name.
  HRESULT get_Field(const DaoVariant& item, DaoField& field) const;
  HRESULT CreateField(DaoField& field, TextView name, int32_t type);
  HRESULT AddField(const DaoField& field);

  HRESULT GetIndexes(DaoIndexes& indexes) const;
  HRESULT CreateIndex(DaoIndex& index, TextView name);
  HRESULT AddIndex(const DaoIndex& index);
};

}  // namespace morvath
