/*
 * Lets a test override single operations of a table while the others still reach a real one.
 * Reads, searches, selections and the making of rows go to the table that Inner gives, with
 * arguments and result codes unchanged; changes to the schema and edits or inserts through the
 * table itself answer E_NOTIMPL without touching it. A derived class supplies Inner, and a test
 * can read from getRowsCalls how often rows were asked for by a list of ids.
 */
#pragma once

// A double of a table that hands its operations to a real one, for a test that adds to it.

#include "morvath/model/classes/table.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/selection_set.h"

namespace morvath {

/// The operations of IClass and ITable, handed to the table that `Inner` gives.
template <class Base>
class ForwardsTable : public Base {
 public:
  using Base::Base;

  HRESULT FindField(TextView name, int32_t* index) override {
    return Inner()->FindField(name, index);
  }
  HRESULT get_Fields(IFields** fields) override { return Inner()->get_Fields(fields); }
  HRESULT get_Indexes(IIndexes** indexes) override { return Inner()->get_Indexes(indexes); }
  HRESULT AddField(IField*) override { return E_NOTIMPL; }
  HRESULT DeleteField(IField*) override { return E_NOTIMPL; }
  HRESULT AddIndex(IIndex*) override { return E_NOTIMPL; }
  HRESULT DeleteIndex(IIndex*) override { return E_NOTIMPL; }
  HRESULT get_HasOID(VARIANT_BOOL* hasOid) override { return Inner()->get_HasOID(hasOid); }
  HRESULT get_OIDFieldName(BSTR* name) override { return Inner()->get_OIDFieldName(name); }
  HRESULT get_CLSID(IUID** classId) override { return Inner()->get_CLSID(classId); }
  HRESULT get_EXTCLSID(IUID** classId) override { return Inner()->get_EXTCLSID(classId); }
  HRESULT get_Extension(IUnknown** extension) override { return Inner()->get_Extension(extension); }
  HRESULT get_ExtensionProperties(IPropertySet** properties) override {
    return Inner()->get_ExtensionProperties(properties);
  }
  // The row is the one the inner table hands out, so what is done to it later bypasses this class.
  HRESULT CreateRow(IRow** row) override { return Inner()->CreateRow(row); }
  HRESULT GetRow(int64_t oid, IRow** row) override { return Inner()->GetRow(oid, row); }
  HRESULT GetRows(const VARIANT& oids, VARIANT_BOOL recycling, ICursor** cursor) override {
    // Counted before the call is passed on, so a GetRows that fails counts too.
    ++getRowsCalls;
    return Inner()->GetRows(oids, recycling, cursor);
  }
  HRESULT CreateRowBuffer(IRowBuffer** buffer) override { return Inner()->CreateRowBuffer(buffer); }
  HRESULT UpdateSearchedRows(IQueryFilter*, IRowBuffer*) override { return E_NOTIMPL; }
  HRESULT DeleteSearchedRows(IQueryFilter*) override { return E_NOTIMPL; }
  HRESULT RowCount(IQueryFilter* filter, int64_t* count) override {
    return Inner()->RowCount(filter, count);
  }
  HRESULT Search(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override {
    return Inner()->Search(filter, recycling, cursor);
  }
  HRESULT Update(IQueryFilter*, VARIANT_BOOL, ICursor**) override { return E_NOTIMPL; }
  HRESULT Insert(VARIANT_BOOL, ICursor**) override { return E_NOTIMPL; }
  HRESULT Select(IQueryFilter* filter, qeltSelectionType type, qeltSelectionOption option,
                 IWorkspace* container, ISelectionSet** selection) override {
    return Inner()->Select(filter, type, option, container, selection);
  }

  int getRowsCalls = 0;

 protected:
  // Asked anew at each forwarded call and used without a check, so it must not give null; the
  // pointer isn't released here, so the derived class keeps the table alive.
  virtual ITable* Inner() = 0;
};

}  // namespace morvath
