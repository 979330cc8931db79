// Edits of a whole set of rows.

#include "morvath/core/rows/row_write_scope.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/rows/row_messages.h"
#include "morvath/objectclass/editing/edit_state.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/schema/relationship_lists.h"
#include "morvath/objectclass/schema/spatial_properties.h"
#include "morvath/platform/framework/not_built_yet.h"

namespace morvath {
namespace {

constexpr TextView kArea = u"edits of sets of rows";

HRESULT SendOnDeleteMessages(FdbClass& table, ISet* rows) {
  return ForEachMember<IRow>(rows, [&](IRow* row) {
    if (const IRowMessageSinkPtr sink{row}) RETURN_IF_FAILED(sink->OnRowDeleted());
    RETURN_IF_FAILED(table.SendDeleteNotifications(row));
    if (IInvalidArea* area = table.Spatial().invalidArea) {
      if (const IFeaturePtr feature{row}) area->Add(ObjectOf(feature, &IFeature::get_Shape));
    }
    return S_OK;
  });
}

HRESULT SendDeleteMessages(ISet* rows) {
  return ForEachMember<IRowInternal>(rows, [](IRowInternal* row) { return row->NotifyDeleted(); });
}

}  // namespace

HRESULT FdbClass::StoreRows(ISet* rows) {
  if (!rows) return E_POINTER;
  RETURN_IF_FAILED(editState_->CheckUpdateEnvironment());
  return ForEachMember<IRow>(rows, [&](IRow* row) {
    RETURN_IF_FAILED(row->Store());
    return rows->Remove(row);
  });
}

HRESULT FdbClass::StoreFeatures(ISet* features) { return StoreRows(features); }

HRESULT FdbClass::DeleteRows(ISet* rows) {
  if (!rows) return E_POINTER;
  RETURN_IF_FAILED(editState_->CheckUpdateEnvironment());
  return ForEachMember<IRow>(rows, [&](IRow* row) {
    if (const IRowSetDeletePtr deleter{row}) {
      RETURN_IF_FAILED(deleter->DeleteSet(rows));
      return kStopLoop;
    }
    RETURN_IF_FAILED(row->Delete());
    return rows->Remove(row);
  });
}

HRESULT FdbClass::DeleteFeatures(ISet* features) { return DeleteRows(features); }

HRESULT FdbClass::RemoveDeletedRows(ISet* rows) {
  if (!rows) return E_POINTER;
  RETURN_IF_FAILED(CheckEditState());
  const RowSetWriteScope write(rows);
  if (FAILED(SendOnDeleteMessages(*this, rows)))
    return Refuse(kErrorOnDeleteMessageFailed, IRowSetDelete::kId);
  if (!identity_.holdsRelationshipRows && !relationships_->IsEmpty()) {
    return NotBuiltYet(u"deleting parts and relationships");
  }
  RETURN_IF_FAILED(SendDeleteMessages(rows));
  return RemoveRowsEx(rows);
}

HRESULT FdbClass::WriteChangedRows(ISet*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::WriteMovedRows(ISet*, ILine*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::WriteRotatedRows(ISet*, IPoint*, double) { return NotBuiltYet(kArea); }

HRESULT FdbClass::WriteTransformedRows(ISet*, ITransformation*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::MoveSet(ISet*, ILine*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::RotateSet(ISet*, IPoint*, double) { return NotBuiltYet(kArea); }

HRESULT FdbClass::TransformSet(ISet*, ITransformation*) { return NotBuiltYet(kArea); }

}  // namespace morvath
