#include "morvath/objectclass/fdb_class.h"
#include "morvath/platform/framework/not_built_yet.h"

namespace morvath {
namespace {

constexpr TextView kArea = u"writing rows";

}  // namespace

HRESULT FdbClass::EmptyErrorLog() { return E_NOTIMPL; }

HRESULT FdbClass::ImportEditHasErrors(VARIANT_BOOL*) { return E_NOTIMPL; }

HRESULT FdbClass::ImportEditErrorNext(int64_t*, HRESULT*) { return E_NOTIMPL; }

HRESULT FdbClass::CheckEditState() { return NotBuiltYet(kArea); }

HRESULT FdbClass::WriteRow(IRow*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::WriteRows(ISet*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::RemoveRow(IRow*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::RemoveRows(ISet*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::WriteRowEx(IRow*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::WriteRowsEx(ISet*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::RemoveRowEx(IRow*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::RemoveRowsEx(ISet*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::WriteRowBasic(IRow*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::WriteRowsBasic(ISet*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::RemoveRowBasic(IRow*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::RemoveRowsBasic(ISet*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::WriteFeature(IFeature*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::WriteFeatures(ISet*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::RemoveFeature(IFeature*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::RemoveFeatures(ISet*) { return NotBuiltYet(kArea); }

}  // namespace morvath
