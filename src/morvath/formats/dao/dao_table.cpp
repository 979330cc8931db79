/*
 * Carries out the wrappers' work on a table's fields, indexes and definition. New fields and
 * indexes take two steps: a Create method makes a detached object, and the matching Add method
 * appends it to its collection. Where DAO hands something out inside a VARIANT, the interface is
 * taken out of it and then wrapped.
 */
#include "morvath/formats/dao/dao_table.h"

namespace morvath {

HRESULT DaoField::GetName(BSTR* name) const {
  RETURN_IF_FAILED(ClearOut(name));
  return Call(&_DAOField::get_Name, name);
}

HRESULT DaoField::SetRequired(bool required) {
  return Call(&_DAOField::put_Required, ToVariantBool(required));
}

HRESULT DaoField::SetAllowZeroLength(bool allowed) {
  return Call(&_DAOField::put_AllowZeroLength, ToVariantBool(allowed));
}

HRESULT DaoIndexFields::get_Field(int16_t index, DaoField& field) const {
  Variant item;
  const HRESULT answer = Call(&DAOIndexFields::get_Item, Variant(index), &item);
  // The output is assigned only on success, so after a failure the caller's field is what it was.
  if (SUCCEEDED(answer)) field = DaoField(ObjectOf<_DAOField>(item));
  return answer;
}

HRESULT DaoIndex::GetFields(DaoIndexFields& fields) const {
  Variant collection;
  const HRESULT answer = Call(&_DAOIndex::get_Fields, &collection);
  if (SUCCEEDED(answer)) fields = DaoIndexFields(ObjectOf<DAOIndexFields>(collection));
  return answer;
}

HRESULT DaoIndex::CreateField(DaoField& field, TextView name, int32_t type) {
  return Fetch(field, &_DAOIndex::CreateField, DaoVariant(name), Variant(type), DaoVariant());
}

HRESULT DaoIndex::AddField(const DaoField& field) {
  DaoIndexFields fields;
  RETURN_IF_FAILED(GetFields(fields));
  // A null collection after a successful GetFields becomes E_NOINTERFACE, so the caller learns
  // that nothing was appended.
  return fields.Get() ? fields.Get()->Append(field.Get()) : E_NOINTERFACE;
}

HRESULT DaoIndexes::get_Index(int16_t position, DaoIndex& index) const {
  return Fetch(index, &DAOIndexes::get_Item, Variant(position));
}

void DaoTable::GetLastUpdated(VARIANT* date) const {
  if (!object_) throw "Table not initialized!";
  // HRESULT is a plain integer type, so a handler for std::exception catches neither this throw
  // nor the one above.
  if (const HRESULT answer = object_->get_LastUpdated(date); FAILED(answer)) throw answer;
}

int16_t DaoTable::GetNumFields() const {
  return ValueOf(ObjectOf(object_, &_DAOTableDef::get_Fields), &DAOFields::get_Count);
}

HRESULT DaoTable::get_Field(const DaoVariant& item, DaoField& field) const {
  return FetchItem(&_DAOTableDef::get_Fields, item, field);
}

HRESULT DaoTable::CreateField(DaoField& field, TextView name, int32_t type) {
  // The caller gives no size; a default DaoVariant goes in its place.
  return Fetch(field, &_DAOTableDef::CreateField, DaoVariant(name), Variant(type), DaoVariant());
}

HRESULT DaoTable::AddField(const DaoField& field) {
  return With(&_DAOTableDef::get_Fields, [&](DAOFields& all) { return all.Append(field.Get()); });
}

HRESULT DaoTable::GetIndexes(DaoIndexes& indexes) const {
  return Fetch(indexes, &_DAOTableDef::get_Indexes);
}

HRESULT DaoTable::CreateIndex(DaoIndex& index, TextView name) {
  return Fetch(index, &_DAOTableDef::CreateIndex, DaoVariant(name));
}

// DAO expects an index to have its fields before it is appended, so call DaoIndex::AddField first.
HRESULT DaoTable::AddIndex(const DaoIndex& index) {
  return With(&_DAOTableDef::get_Indexes, [&](DAOIndexes& all) { return all.Append(index.Get()); });
}

}  // namespace morvath
