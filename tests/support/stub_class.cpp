/*
 * Keeps rows in a map by object id and builds row objects from it on demand. The constructor fills
 * the base's field cache, from which `CreateRowBuffer` shapes each new row. `UpdateBasic` finds
 * ids in the clause, fetches their rows and gives them to a cursor that writes back into the same
 * map.
 */
#include <sstream>

#include "morvath/core/fields/field_access.h"
#include "morvath/core/rows/row_buffers.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "support/errors.h"
#include "support/stub_class.h"

namespace morvath {
namespace {

// Holds the table by reference, so the table must outlive the cursor.
class UpdateCursor final : public ListCursor {
 public:
  UpdateCursor(StubClass& table, std::vector<IRowPtr> rows)
      : ListCursor(std::move(rows)), table_(table) {}

  HRESULT UpdateRow(IRow* row) override {
    // Asked before the map is touched, so a refused write leaves the stored values as they were.
    RETURN_IF_FAILED(table_.writeResult);
    std::vector<Variant>& values = table_.stored[CurrentId()];
    for (int32_t i = 0; i < std::ssize(values); ++i) values[i] = ValueAt(row, i);
    return S_OK;
  }

  HRESULT DeleteRow() override {
    RETURN_IF_FAILED(table_.writeResult);
    table_.stored.erase(CurrentId());
    return S_OK;
  }

 private:
  // `next_` is already past the row handed out last: after the first `NextRow` it is 1, and the
  // current row is `rows_[0]`. A row must have been handed out before this is called.
  int64_t CurrentId() const { return ValueOf(rows_[next_ - 1], &IRow::get_OID); }

  StubClass& table_;
};

}  // namespace

StubClass::StubClass(IFields* fields) {
  FieldCache& cache = Fields();
  // The names go into the cache before the two calls at the end that work on it.
  cache.all = fields;
  cache.oid.name = NameOf(FieldAt(fields, IndexOfFirstField(fields, qeltFieldTypeOID)));
  cache.shape.name = NameOf(FieldAt(fields, IndexOfFirstField(fields, qeltFieldTypeGeometry)));
  Identity().isFeatureClass = !cache.shape.name.empty();
  SetName(u"Things");
  SetDefaultClassInfo();
  cache.ResetFieldIndexes();
  cache.SetupGlobalID();
}

HRESULT StubClass::CreateRowBuffer(IRowBuffer** buffer) {
  const FieldCache& fields = Fields();
  return FdaCoreUtil::CreateRowBuffer(
      this, fields.all, Identity().instanceClassId, Identity().isFeatureClass, fields.oid.index,
      fields.shape.index, fields.areaIndex, fields.lengthIndex, buffer);
}

IRowPtr StubClass::Fetch(int64_t oid) {
  IRowBufferPtr row;
  EXPECT_OK(CreateRowBuffer(&row));
  const IRowBufferImplPtr values(row);
  values->put_InternalObjectID(oid);
  // An unknown id gets an empty record here, which the loop then fills.
  std::vector<Variant>& record = stored[oid];
  for (int32_t i = 0; i < FieldCountOf(Fields().all); ++i) {
    // A record shorter than the field list grows by the new row's own initial values: with 3
    // fields and 1 stored value, the fields 1 and 2 are appended.
    if (i == std::ssize(record)) record.push_back(ValueAt(row, i));
    values->put_InternalValue(i, record[i]);
  }
  IRowBufferStatePtr(row)->Recycle();
  return IRowPtr(row);
}

HRESULT StubClass::UpdateBasic(IQueryFilter* filter, VARIANT_BOOL, ICursor** cursor) {
  // The base asks only for ids, so the numbers in the clause are all that matters.
  std::istringstream words(ToUtf8(TextOf(filter, &IQueryFilter::get_WhereClause)));
  std::vector<IRowPtr> rows;
  for (std::string word; words >> word;) {
    // The digit test keeps `stoll` from throwing on words such as `OBJECTID`, and `OBJECTID = 7`
    // yields 7. Ids that aren't stored are passed over, since `Fetch` would add them.
    if (IsAsciiDigit(word[0]) && stored.contains(std::stoll(word)))
      rows.push_back(Fetch(std::stoll(word)));
  }
  return Answer(cursor, MakeObject<UpdateCursor>(*this, std::move(rows)));
}

Variant ValueAt(IRowBuffer* row, int32_t index) {
  Variant value;
  EXPECT_OK(row->get_Value(index, &value));
  return value;
}

}  // namespace morvath
