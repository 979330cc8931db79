/*
 * Reads and writes the records of a record set through the DAO object it wraps. Single values are
 * read by way of their field but written straight to the record set, and many rows at once come
 * through a separate bulk interface. Places in the set travel as byte-array bookmarks, which one
 * shared reader fetches.
 */
#include "morvath/formats/dao/dao_recordset.h"

#include <utility>

namespace morvath {

int16_t DaoRecordset::GetNumFields() const {
  return ValueOf(ObjectOf(object_, &DAORecordset::get_Fields), &DAOFields::get_Count);
}

HRESULT DaoRecordset::get_Field(const DaoVariant& item, DaoField& field) const {
  return FetchItem(&DAORecordset::get_Fields, item, field);
}

HRESULT DaoRecordset::get_FieldValue(const DaoVariant& item, VARIANT* value) const {
  DaoField field;
  RETURN_IF_FAILED(get_Field(item, field));
  return field.GetValue(value);
}

// Fills the caller's buffer, which must have room for `rowsWanted` rows of `rowLength` bytes: 100
// rows of 64 bytes take 6400. An answer of 0 stands alike for no bulk interface, a failed fetch
// and no rows.
uint32_t DaoRecordset::GetRows(const DAOCOLUMNBINDING* bindings, int32_t bindingCount, void* buffer,
                               uint32_t rowLength, uint32_t rowsWanted) {
  const ComPtr<ICDAORecordset> bulk(object_);
  DAOFETCHROWS fetch{.cRowsRequested = rowsWanted, .pData = buffer};
  if (!bulk || FAILED(bulk->GetRows(0, bindingCount, bindings, rowLength, &fetch))) return 0;
  MoveNext();
  return fetch.cRowsReturned;
}

HRESULT DaoRecordset::Seek(TextView comparison, const DaoVariant& key) {
  const VARIANT keys[] = {key};
  return Call(&DAORecordset::Seek, comparison, std::span(keys));
}

HRESULT DaoRecordset::GetBookmark(DaoBookmark& bookmark) const {
  return ReadBookmark(&DAORecordset::get_Bookmark, bookmark);
}

HRESULT DaoRecordset::GetLastModifiedBookmark(DaoBookmark& bookmark) const {
  return ReadBookmark(&DAORecordset::get_LastModified, bookmark);
}

HRESULT DaoRecordset::SetField(const DaoVariant& item, const DaoVariant& value) {
  return Call(&DAORecordset::put_Collect, item, value);
}

HRESULT DaoRecordset::SetBlobField(const DaoVariant& item, const uint8_t* bytes, uint32_t count) {
  // Null bytes are accepted with a count of 0, which sets an empty array.
  if (object_ && !bytes && count > 0) return E_POINTER;
  return object_ ? SetField(item, Variant::Bytes({bytes, count})) : E_UNEXPECTED;
}

HRESULT DaoRecordset::Update(int32_t updateType, bool force) {
  return Call(&DAORecordset::Update, updateType, ToVariantBool(force));
}

bool DaoRecordset::Flag(HRESULT (DAORecordset::*getter)(VARIANT_BOOL*), bool fallback) const {
  return ValueOf(object_, getter, ToVariantBool(fallback)) == VARIANT_TRUE;
}

HRESULT DaoRecordset::ReadBookmark(HRESULT (DAORecordset::*getter)(SAFEARRAY**),
                                   DaoBookmark& bookmark) const {
  SafeArrayPtr bytes;
  // Every failure becomes E_UNEXPECTED, whatever the object answered, and `bookmark` keeps its old
  // place.
  if (FAILED(Call(getter, &bytes))) return E_UNEXPECTED;
  bookmark = DaoBookmark(std::move(bytes));
  return S_OK;
}

}  // namespace morvath
