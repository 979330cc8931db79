#include "morvath/objectclass/fdb_class.h"
#include "morvath/platform/framework/not_built_yet.h"

namespace morvath {
namespace {

constexpr TextView kArea = u"searched updates";

}  // namespace

HRESULT FdbClass::UpdateSearchedRows(IQueryFilter* filter, IRowBuffer* buffer) {
  return UpdateSearchedRowsBasic(filter, buffer);
}

HRESULT FdbClass::UpdateSearchedFeatures(IQueryFilter* filter, IFeatureBuffer* buffer) {
  return UpdateSearchedRows(filter, buffer);
}

HRESULT FdbClass::DeleteSearchedFeatures(IQueryFilter* filter) {
  return DeleteSearchedRows(filter);
}

HRESULT FdbClass::FilterOriginalRows(IFIDSet*) { return E_NOTIMPL; }

HRESULT FdbClass::UpdateSearchedRowsBasic(IQueryFilter*, IRowBuffer*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::LogOriginalUpdatedRows() { return NotBuiltYet(kArea); }

}  // namespace morvath
