/*
 * Lets callers step through records, read and write fields, and search an index without handling
 * the DAO interface themselves. The position is state of the underlying recordset, so a move, a
 * seek or a bookmark decides which record the next field read or edit works on. A change is begun
 * with Edit or AddNew and stored by Update, while CancelUpdate drops it.
 */
#pragma once

#include <cstdint>

#include "morvath/formats/dao/dao_table.h"
#include "morvath/model/dao/database_objects.h"

namespace morvath {

/// The records of a table or a query. A field is named by position or by name.
class DaoRecordset : public DaoObject<DAORecordset> {
 public:
  String GetName() const { return NameOf(object_); }
  // DAO counts the records of a dynaset or snapshot as they are visited, so there the number is
  // complete only after MoveLast.
  int32_t GetRecordCount() const { return ValueOf(object_, &DAORecordset::get_RecordCount); }
  HRESULT Close() { return Call(&DAORecordset::Close); }

  int16_t GetNumFields() const;
  HRESULT get_Field(const DaoVariant& item, DaoField& field) const;
  HRESULT get_FieldValue(const DaoVariant& item, VARIANT* value) const;
  /// Copies records from the current one on, moves past them, and tells how many they were.
  uint32_t GetRows(const DAOCOLUMNBINDING* bindings, int32_t bindingCount, void* buffer,
                   uint32_t rowLength, uint32_t rowsWanted);

  // These two are true also without an object, or when it fails.
  bool GetBOF() const { return Flag(&DAORecordset::get_BOF, true); }
  bool GetEOF() const { return Flag(&DAORecordset::get_EOF, true); }
  HRESULT MoveFirst() { return Call(&DAORecordset::MoveFirst); }
  HRESULT MoveLast(int32_t options = 0) { return Call(&DAORecordset::MoveLast, options); }
  HRESULT MoveNext() { return Call(&DAORecordset::MoveNext); }
  HRESULT MovePrevious() { return Call(&DAORecordset::MovePrevious); }
  // No start bookmark is given, so the move counts from the current record; negative rows go
  // backward.
  HRESULT Move(int32_t rows) { return Call(&DAORecordset::Move, rows, DaoVariant()); }

  HRESULT SetIndex(TextView name) { return Call(&DAORecordset::put_Index, name); }
  // DAO wants a table-type recordset with its index chosen by SetIndex before this. A key that
  // matches nothing is reported by GetNoMatch, not by a failed HRESULT.
  HRESULT Seek(TextView comparison, const DaoVariant& key);
  // Also false when the flag cannot be read, so check the result of Seek first.
  bool GetNoMatch() const { return Flag(&DAORecordset::get_NoMatch, false); }

  bool GetBookmarkable() const { return Flag(&DAORecordset::get_Bookmarkable, false); }
  HRESULT GetBookmark(DaoBookmark& bookmark) const;
  HRESULT GetLastModifiedBookmark(DaoBookmark& bookmark) const;
  // A bookmark holds only in the recordset that it came from or in a clone of it.
  HRESULT SetBookmark(const SAFEARRAY* bytes) { return Call(&DAORecordset::put_Bookmark, bytes); }

  HRESULT Edit() { return Call(&DAORecordset::Edit); }
  HRESULT AddNew() { return Call(&DAORecordset::AddNew); }
  HRESULT SetField(const DaoVariant& item, const DaoVariant& value);
  HRESULT SetBlobField(const DaoVariant& item, const uint8_t* bytes, uint32_t count);
  HRESULT Update(int32_t updateType = 1, bool force = false);
  HRESULT CancelUpdate(int32_t type = 1) { return Call(&DAORecordset::CancelUpdate, type); }
  // The deleted record stays the current one in DAO until a move, so call MoveNext before reading
  // on.
  HRESULT Delete() { return Call(&DAORecordset::Delete); }

 private:
  bool Flag(HRESULT (DAORecordset::*getter)(VARIANT_BOOL*), bool fallback) const;
  HRESULT ReadBookmark(HRESULT (DAORecordset::*getter)(SAFEARRAY**), DaoBookmark& bookmark) const;
};

}  // namespace morvath
