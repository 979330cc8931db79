#include "morvath/objectclass/fdb_class.h"
#include "morvath/platform/framework/not_built_yet.h"

namespace morvath {
namespace {

constexpr TextView kArea = u"edits of sets of rows";

}  // namespace

HRESULT FdbClass::StoreFeatures(ISet* features) { return StoreRows(features); }

HRESULT FdbClass::DeleteFeatures(ISet* features) { return DeleteRows(features); }

HRESULT FdbClass::StoreRows(ISet*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::DeleteRows(ISet*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::RemoveDeletedRows(ISet*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::WriteMovedRows(ISet*, ILine*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::WriteRotatedRows(ISet*, IPoint*, double) { return NotBuiltYet(kArea); }

HRESULT FdbClass::WriteChangedRows(ISet*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::WriteTransformedRows(ISet*, ITransformation*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::MoveSet(ISet*, ILine*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::RotateSet(ISet*, IPoint*, double) { return NotBuiltYet(kArea); }

HRESULT FdbClass::TransformSet(ISet*, ITransformation*) { return NotBuiltYet(kArea); }

}  // namespace morvath
