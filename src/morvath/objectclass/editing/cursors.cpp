#include "morvath/objectclass/fdb_class.h"
#include "morvath/platform/framework/not_built_yet.h"

namespace morvath {
namespace {

constexpr TextView kArea = u"cursors of a class";

}  // namespace

HRESULT FdbClass::get_QueryDef(IQueryDef** queryDef) { return Answer(queryDef, queryDef_); }

HRESULT FdbClass::putref_QueryDef(IQueryDef* queryDef) {
  queryDef_ = queryDef;
  return S_OK;
}

HRESULT FdbClass::InsertBasicWithOID(VARIANT_BOOL useBuffering, ICursor** cursor) {
  return InsertBasic(useBuffering, cursor);
}

HRESULT FdbClass::RowCount(IQueryFilter*, int64_t*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::FeatureCount(IQueryFilter*, int64_t*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::Search(IQueryFilter*, VARIANT_BOOL, ICursor**) { return NotBuiltYet(kArea); }

HRESULT FdbClass::Search(IQueryFilter*, VARIANT_BOOL, IFeatureCursor**) {
  return NotBuiltYet(kArea);
}

HRESULT FdbClass::SearchDatabase(IQueryFilter*, VARIANT_BOOL, ICursor**) {
  return NotBuiltYet(kArea);
}

HRESULT FdbClass::Update(IQueryFilter*, VARIANT_BOOL, ICursor**) { return NotBuiltYet(kArea); }

HRESULT FdbClass::Update(IQueryFilter*, VARIANT_BOOL, IFeatureCursor**) {
  return NotBuiltYet(kArea);
}

HRESULT FdbClass::Insert(VARIANT_BOOL, ICursor**) { return NotBuiltYet(kArea); }

HRESULT FdbClass::Insert(VARIANT_BOOL, IFeatureCursor**) { return NotBuiltYet(kArea); }

HRESULT FdbClass::Select(IQueryFilter*, qeltSelectionType, qeltSelectionOption, IWorkspace*,
                         ISelectionSet**) {
  return NotBuiltYet(kArea);
}

HRESULT FdbClass::UpdateRows(IQueryFilter*, VARIANT_BOOL, ICursor**) { return NotBuiltYet(kArea); }

HRESULT FdbClass::InsertRows(VARIANT_BOOL, ICursor**) { return NotBuiltYet(kArea); }

HRESULT FdbClass::UpdateRowsEx(IQueryFilter*, VARIANT_BOOL, ICursor**) {
  return NotBuiltYet(kArea);
}

HRESULT FdbClass::InsertRowsEx(VARIANT_BOOL, ICursor**) { return NotBuiltYet(kArea); }

}  // namespace morvath
