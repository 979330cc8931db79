#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "morvath/core/cursors/feature_cursor_adapter.h"
#include "morvath/inmemory/class/record_store.h"
#include "morvath/model/enums/geometry_types.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/geometry_operators.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/rows/cursor_internals.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

class InMemoryClassBase;
class SqlQuery;
struct IQueryFilter;

/// The cursor of an in-memory class. A filter becomes three restrictions on the record store: a
/// set of ids (from the where clause's conditions on the object id, from an id set the filter
/// carries, and from the envelope search of a spatial filter), the rest of the where clause
/// evaluated row by row, and a test of each row's shape against the filter geometry.
class InMemoryClassCursor final
    : public Implements<FeatureCursorAdapter, ICursorImpl, IRandomAccessCursor> {
 public:
  enum Mode : int32_t { kSearch = 0, kUpdate = 1, kInsert = 2, kRandomAccess = 3 };

  InMemoryClassCursor();
  ~InMemoryClassCursor() override;
  const char16_t* GetClassNameW() const override { return u"InMemoryClassCursor"; }

  /// No filter for insertion.
  HRESULT Setup(InMemoryClassBase* owner, IQueryFilter* filter, Mode mode, bool recycling);
  /// Every field of the rows of `ids`, in the order of the set.
  HRESULT SetupIdList(InMemoryClassBase* owner, IFIDSet* ids, ISpatialReference* output,
                      bool recycling);

  HRESULT get_Fields(IFields** fields) override;
  HRESULT NextRow(IRow** row) override;
  HRESULT UpdateRow(IRow* row) override;
  HRESULT DeleteRow() override;
  HRESULT InsertRow(IRowBuffer* buffer, VARIANT* id) override;
  HRESULT Flush() override { return S_OK; }
  // ---- ICursorImpl: inserts the buffer under the id that its object-id field holds.
  HRESULT InsertRowWithOID(IRowBuffer* buffer) override;
  HRESULT Prepare() override { return E_NOTIMPL; }
  HRESULT put_ValidationState(qeltCursorValidationState) override { return E_NOTIMPL; }

  // IRandomAccessCursor: no where clause or spatial test applies.
  HRESULT GetRow(int64_t oid, IRow** row) override;

 protected:
  bool HasFeatures() const override;

 private:
  HRESULT Begin(InMemoryClassBase* owner, Mode mode, bool recycling);
  HRESULT PrepareRecycling();
  HRESULT ReadSubFields(IQueryFilter* filter);
  HRESULT PrepareWhereClause(const String& clause);
  HRESULT RestrictByObjectId(SqlQuery& query, const String& oidName);
  HRESULT PrepareOutputReference(IQueryFilter* filter);
  HRESULT PrepareSpatialFilter(IQueryFilter* filter);
  /// Each later set is intersected with the first.
  void Restrict(std::vector<int64_t> ids);
  HRESULT NewRow(IRowPtr& row);
  HRESULT Fetch(IRow* row, bool applyFilters, bool* accepted);
  /// Tests the where clause on the record's own columns and, when it passes, fills `values`.
  HRESULT FetchIfSelected(RowRecord_st* record, IRowBufferState* state,
                          std::span<tagFieldValue> values, bool* selected);
  void PrepareNumberTest();
  HRESULT FixUpShape(const VARIANT& value);
  HRESULT PassesSpatialTest(IGeometry* shape, bool* passes);
  /// Whether the buffer holds the class's own fields object, as one made since its last change
  /// does.
  bool HoldsOwnFields(IRowBufferState& buffer) const;
  /// Null for a buffer that holds the class's fields as they are now; else a new buffer of the
  /// class with the values of the fields of the same names, to be inserted in its place.
  HRESULT BufferOfOwnFields(IRowBuffer* buffer, IRowBufferPtr& whole);
  /// Makes `buffer` one of the class's fields as they are now, `whole` holding it where it is new,
  /// and fills `values` with its values.
  HRESULT PrepareInsert(IRowBuffer*& buffer, IRowBufferPtr& whole,
                        std::span<tagFieldValue>* values);
  /// `places` gets where the buffer's values stand for each field of the class when it was made
  /// before a field was added or deleted, and is left empty otherwise.
  HRESULT PrepareWrite(IRowBuffer* buffer, std::span<tagFieldValue>* values,
                       std::vector<int32_t>& places);

  ComPtr<InMemoryClassBase> owner_;
  Mode mode_ = kSearch;
  bool recycling_ = false;
  IRowPtr recycled_;
  IGeometryPtr recycledShape_;
  RecordStore::RecordEnumState enum_;
  RecordStore::RecordWalk walk_;  // instead of `enum_` when every record is visited
  bool walking_ = false;
  int64_t current_ = -1;

  std::unique_ptr<SqlQuery> query_;
  bool whereIsFalse_ = false;  // a clause on no column that is false selects nothing
  std::vector<int32_t> whereFields_;
  std::vector<Variant> whereValues_;
  std::vector<int32_t> whereMap_;            // reads only the where fields, each into its slot
  std::vector<int32_t> restMap_;             // reads every field but those
  std::vector<tagFieldValue> whereEntries_;  // one slot for each field the clause names
  std::vector<int32_t> whereSlotFields_;     // the field of each slot
  std::vector<size_t> whereSlotOwners_;      // the first column of each slot
  std::vector<int32_t> whereSlots_;          // the slot of each column
  // A clause of numeric columns alone is tested on their numbers, read from the image up to the
  // last of them, when the record holds plain numbers there.
  bool numberTest_ = false;
  std::vector<int32_t> numberMap_;                   // the slot of each field up to the last one
  std::vector<std::optional<double>> slotNumbers_;   // one for each slot
  std::vector<std::optional<double>> whereNumbers_;  // one for each column
  // The value array of the row last filled, found once for it.
  IRow* filled_ = nullptr;
  IRowBufferStatePtr filledState_;
  std::span<tagFieldValue> filledValues_;
  std::optional<std::vector<int64_t>> restriction_;

  qeltSpatialRelEnum relation_ = qeltSpatialRelUndefined;
  String relationText_;
  IGeometryPtr testGeometry_;
  IRelationalOperatorPtr relational_;
  bool perRowTest_ = false;
  ISpatialReferencePtr output_;
  bool needsProjection_ = false;
};

}  // namespace morvath
