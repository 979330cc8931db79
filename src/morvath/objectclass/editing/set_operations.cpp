// Edits of a whole set of rows: deleting, moving, rotating, transforming, changing and storing.

#include <vector>

#include "morvath/core/guards/transactions.h"
#include "morvath/core/idsets/id_lists.h"
#include "morvath/core/rows/row_write_scope.h"
#include "morvath/core/rows/waiting_rows.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/classes/feature_class_internals.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/relationships/relationship_class_impl.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/row_messages.h"
#include "morvath/objectclass/editing/edit_state.h"
#include "morvath/objectclass/editing/refusable_writes.h"
#include "morvath/objectclass/editing/rows_being_deleted.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/rules/validation_errors.h"
#include "morvath/objectclass/schema/relationship_lists.h"
#include "morvath/objectclass/schema/spatial_properties.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/case_folding.h"

namespace morvath {
namespace {

HRESULT NewSet(ISetPtr& set) {
  return SUCCEEDED(CreateObject(kSetClass, &set)) && set ? S_OK : REGDB_E_CLASSNOTREG;
}

HRESULT SendOnDeleteMessages(FdbClass& table, ISet* rows) {
  return ForEach(rows, [&](IUnknown* member) -> HRESULT {
    if (const IRowMessageSinkPtr sink{member}) RETURN_IF_FAILED(sink->OnRowDeleted());
    if (const IRowPtr row{member}) RETURN_IF_FAILED(table.SendDeleteNotifications(row));
    if (IInvalidArea* area = table.Spatial().invalidArea) {
      if (const IFeaturePtr feature{member}) area->Add(ObjectOf(feature, &IFeature::get_Shape));
    }
    return S_OK;
  });
}

HRESULT SendDeleteMessages(ISet* rows) {
  RETURN_IF_FAILED(
      ForEachMember<IRowInternal>(rows, [](IRowInternal* row) { return row->NotifyDeleted(); }));
  return rows->Reset();
}

HRESULT SendOnChangedMessages(ISet* rows) {
  return ForEachMember<IRowMessageSink>(rows,
                                        [](IRowMessageSink* row) { return row->OnRowChanged(); });
}

HRESULT SendWriteMessages(ISet* rows) {
  return ForEachMember<IRowInternal>(rows, [](IRowInternal* row) { return row->NotifyWritten(); });
}

HRESULT SendNetworkMessages(const FdbClass& table, ISet* rows) {
  const qeltFeatureType type = table.Identity().featureType;
  const bool inNetwork =
      type == qeltFTSimpleJunction || type == qeltFTSimpleEdge || type == qeltFTComplexEdge;
  if (!table.Identity().isFeatureClass || !inNetwork) return S_OK;
  return ForEachMember<INetworkFeatureInternal>(
      rows, [](INetworkFeatureInternal* feature) { return feature->NotifyChanged(); });
}

/// Hands the whole set to its first member that answers `Interface`, which edits it through `edit`.
/// S_OK and nothing done when no member answers; a failure of the set or the member is returned.
template <class Interface, class Edit>
HRESULT EditThroughFirstMember(ISet* rows, Edit edit) {
  if (!rows) return E_POINTER;
  ComPtr<Interface> editor;
  RETURN_IF_FAILED(ForEachMember<Interface>(rows, [&](Interface* member) {
    editor = member;
    return kStopLoop;
  }));
  if (!editor) return S_OK;
  RETURN_IF_FAILED(edit(*editor));
  return S_OK;
}

/// The steps that every write-back of a geometric edit shares around its notification.
template <class Notify>
HRESULT WriteBackSteps(FdbClass& table, ISet* features, HRESULT notificationFailure,
                       Notify notify) {
  RETURN_IF_FAILED(table.EditState().CheckUpdateEnvironment());
  RETURN_IF_FAILED(features->Reset());
  RETURN_IF_FAILED(SendNetworkMessages(table, features));
  std::vector<IRowPtr> entries;
  if (const HRESULT added = table.AddToChangeSet(features, &entries); FAILED(added)) {
    table.RemoveFromChangeSet(entries);
    return added;
  }
  RefusableWrite refusable(table, features);
  const HRESULT result = refusable.End([&]() -> HRESULT {
    if (FAILED(SendOnChangedMessages(features))) {
      return table.Refuse(kErrorOnChangedMessageFailed, IFeatureSetEdit::kId);
    }
    if (FAILED(notify())) return table.Refuse(notificationFailure, IFeatureSetEdit::kId);
    RETURN_IF_FAILED(refusable.WritingOwn([&] { return table.WriteRowsEx(features); }));
    RETURN_IF_FAILED(SendWriteMessages(features));
    table.Spatial().invalidArea.Reset();
    return S_OK;
  }());
  table.RemoveFromChangeSet(entries);
  return result;
}

template <class Notify>
HRESULT WriteBack(FdbClass& table, ISet* features, HRESULT notificationFailure, Notify notify) {
  if (!features) return E_POINTER;
  const HRESULT result = WriteBackSteps(table, features, notificationFailure, notify);
  // The feature puts its shape back; a feature whose last store waits to be written would still
  // carry what the rules and the caller changed beside it, whichever step refused.
  if (FAILED(result)) KeepWhatWaits(features);
  return result;
}

// A relationship class that relates the class to itself takes the rows of a set as its origins,
// whichever role it is asked for: the relationship rows that name them as destinations are found
// by their ids in that role. The foreign keys of a simple class's destination rows go with them.
HRESULT DeleteRelationshipsAsOwnDestinations(const FdbClass& table, ISet* rows) {
  std::vector<IRelationshipClassImpl2Ptr> toItself;
  for (const IRelationshipClassPtr& relationshipClass : table.Relationships().Existing()) {
    const IRelationshipClassImpl2Ptr named(relationshipClass);
    const bool hasTable = FlagOf(relationshipClass, &IRelationshipClass::get_IsAttributed) ||
                          ValueOf(relationshipClass, &IRelationshipClass::get_Cardinality) ==
                              qeltRelCardinalityManyToMany;
    const String& name = table.Identity().name;
    if (named && hasTable &&
        EqualsNoCase(TextOf(named, &IRelationshipClassImpl2::get_OriginClassName), name) &&
        EqualsNoCase(TextOf(named, &IRelationshipClassImpl2::get_DestinationClassName), name)) {
      toItself.push_back(named);
    }
  }
  if (toItself.empty()) return S_OK;
  std::vector<int64_t> ids;
  RETURN_IF_FAILED(ForEachMember<IRow>(rows, [&](IRow* row) -> HRESULT {
    int64_t id = -1;
    RETURN_IF_FAILED(row->get_OID(&id));
    ids.push_back(id);
    return S_OK;
  }));
  RETURN_IF_FAILED(rows->Reset());
  const IFIDSetPtr idSet = MakeFIDSet(ids);
  if (!idSet) return REGDB_E_CLASSNOTREG;
  for (const IRelationshipClassImpl2Ptr& relationshipClass : toItself) {
    RETURN_IF_FAILED(
        relationshipClass->DeleteRelationshipsForObjectIds(idSet, qeltRelRoleDestination));
  }
  return S_OK;
}

}  // namespace

HRESULT FdbClass::StoreRows(ISet* rows) {
  if (!rows) return E_POINTER;
  RETURN_IF_FAILED(editState_->CheckUpdateEnvironment());
  RETURN_IF_FAILED(rows->Reset());
  // Stored rows leave the set, so what is left after a failure is what was not stored.
  std::vector<IRowPtr> members;
  RETURN_IF_FAILED(ForEachMember<IRow>(rows, [&](IRow* row) { members.emplace_back(row); }));
  for (const IRowPtr& row : members) {
    RETURN_IF_FAILED(row->Store());
    RETURN_IF_FAILED(rows->Remove(row));
  }
  return S_OK;
}

HRESULT FdbClass::StoreFeatures(ISet* features) { return StoreRows(features); }

HRESULT FdbClass::DeleteRows(ISet* rows) {
  if (!rows) return E_POINTER;
  RETURN_IF_FAILED(editState_->CheckUpdateEnvironment());
  RETURN_IF_FAILED(rows->Reset());
  std::vector<IRowPtr> members;
  RETURN_IF_FAILED(ForEachMember<IRow>(rows, [&](IRow* row) { members.emplace_back(row); }));
  for (const IRowPtr& row : members) {
    // A row that deletes sets takes the whole set, and its class deletes them all at once.
    if (const IRowSetDeletePtr deleter{row}) return deleter->DeleteSet(rows);
    RETURN_IF_FAILED(row->Delete());
    RETURN_IF_FAILED(rows->Remove(row));
  }
  return S_OK;
}

HRESULT FdbClass::DeleteFeatures(ISet* features) { return DeleteRows(features); }

HRESULT FdbClass::RemoveDeletedRows(ISet* rows) {
  if (!rows) return E_POINTER;
  RETURN_IF_FAILED(CheckEditState());
  // The removal below refuses rows that can't be written now. Asked only there, it would come
  // after the parts and the relationships had gone, and leave the rows without them.
  RETURN_IF_FAILED(editState_->CheckUpdateEnvironment());
  RETURN_IF_FAILED(rows->Reset());
  const RowSetWriteScope write(rows);
  RowsBeingDeleted deleting(*this, rows);
  const bool takesRelated = !identity_.holdsRelationshipRows && !relationships_->IsEmpty();
  const auto remove = [&]() -> HRESULT {
    if (FAILED(SendOnDeleteMessages(*this, rows))) {
      return Refuse(kErrorOnDeleteMessageFailed, IRowSetDelete::kId);
    }
    if (takesRelated) {
      if (FAILED(DeletePartObjects(rows))) {
        return Refuse(kErrorDeletePartObjectsFailed, IRowSetDelete::kId);
      }
      if (FAILED(DeleteRelationships(rows, VARIANT_TRUE))) {
        return Refuse(kErrorDeleteRelationshipsFailed, IRowSetDelete::kId);
      }
    }
    RETURN_IF_FAILED(SendDeleteMessages(rows));
    return RemoveRowsEx(rows);
  };
  // In an edit session and update mode, a search for the parts or relationships of parts writes
  // what waits, the deletions of parts queued before it too: a part that refuses further on takes
  // that back with the rest. A listener's search writes too, in a class without relationships as
  // well: what the listener stored within the deletion goes with a refusal, as within a store.
  if (editState_->beingEdited || editState_->beingUpdated) {
    RefusableWrite refusable(*this, rows);
    return deleting.End(refusable.End(remove()));
  }
  // Outside them every write reaches storage at once: the keys that were cleared and the
  // relationship rows that went must come back when the rows can't go, and so must the errors that
  // the delete events deleted.
  bool withErrors = false;
  RETURN_IF_FAILED(validationErrors_->DeletedByDeleteEvents(withErrors));
  if (!takesRelated && !withErrors) return deleting.End(remove(), true);
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  return deleting.End(AsOneStep(workspace, remove));
}

HRESULT FdbClass::DeletePartObjects(ISet* rows) {
  if (!rows) return E_POINTER;
  RETURN_IF_FAILED(rows->Reset());
  IEnumRelationshipClassPtr origins;
  RETURN_IF_FAILED(get_RelationshipClasses(qeltRelRoleOrigin, &origins));
  return ForEach(origins, [&](IRelationshipClass* relationshipClass) -> HRESULT {
    if (!FlagOf(relationshipClass, &IRelationshipClass::get_IsComposite)) return S_OK;
    ISetPtr related;
    RETURN_IF_FAILED(relationshipClass->GetObjectsRelatedToObjectSet(rows, &related));
    ISetPtr parts;
    RETURN_IF_FAILED(NewSet(parts));
    RETURN_IF_FAILED(ForEach(related, [&](IUnknown* part) {
      return RowsBeingDeleted::Contains(part) ? S_OK : parts->Add(part);
    }));
    if (ValueOf(parts, &ISet::get_Count) == 0) return S_OK;
    IObjectClassPtr destination;
    RETURN_IF_FAILED(relationshipClass->get_DestinationClass(&destination));
    if (const IFeatureClassDrawImplPtr drawn{destination}) {
      RETURN_IF_FAILED(drawn->putref_InvalidArea(spatial_->invalidArea));
    }
    const ITableWritePtr writer(destination);
    if (!writer) return E_NOINTERFACE;
    return writer->DeleteRows(parts);
  });
}

HRESULT FdbClass::DeleteRelationships(ISet* rows, VARIANT_BOOL destinationFlag) {
  if (!rows) return E_POINTER;
  RETURN_IF_FAILED(rows->Reset());
  IEnumRelationshipClassPtr origins;
  RETURN_IF_FAILED(get_RelationshipClasses(qeltRelRoleOrigin, &origins));
  RETURN_IF_FAILED(ForEach(origins, [&](IRelationshipClass* relationshipClass) {
    return relationshipClass->DeleteRelationshipsForObjectSet(rows);
  }));
  IEnumRelationshipClassPtr destinations;
  RETURN_IF_FAILED(get_RelationshipClasses(qeltRelRoleDestination, &destinations));
  RETURN_IF_FAILED(ForEach(destinations, [&](IRelationshipClass* relationshipClass) -> HRESULT {
    qeltRelCardinality cardinality = qeltRelCardinalityOneToOne;
    RETURN_IF_FAILED(relationshipClass->get_Cardinality(&cardinality));
    VARIANT_BOOL attributed = VARIANT_FALSE;
    RETURN_IF_FAILED(relationshipClass->get_IsAttributed(&attributed));
    // The deleted rows hold their own foreign keys, which need no clearing when they go.
    const bool keysGoWithRows =
        cardinality != qeltRelCardinalityManyToMany && !attributed && destinationFlag;
    const IRelationshipClassImpl2Ptr deleter(relationshipClass);
    if (!deleter) return E_NOINTERFACE;
    return deleter->DeleteRelationshipsForObjectSet2(rows, ToVariantBool(keysGoWithRows));
  }));
  return DeleteRelationshipsAsOwnDestinations(*this, rows);
}

// ---- Geometric edits

HRESULT FdbClass::MoveSet(ISet* features, ILine* moveVector) {
  return EditThroughFirstMember<IFeatureSetEdit>(
      features, [&](IFeatureSetEdit& editor) { return editor.MoveSet(features, moveVector); });
}

HRESULT FdbClass::RotateSet(ISet* features, IPoint* origin, double angle) {
  return EditThroughFirstMember<IFeatureSetEdit>(
      features, [&](IFeatureSetEdit& editor) { return editor.RotateSet(features, origin, angle); });
}

HRESULT FdbClass::TransformSet(ISet* features, ITransformation* transformation) {
  return EditThroughFirstMember<IFeatureSetTransform>(features, [&](IFeatureSetTransform& editor) {
    return editor.TransformSet(features, transformation);
  });
}

HRESULT FdbClass::WriteMovedRows(ISet* features, ILine* moveVector) {
  return WriteBack(*this, features, kErrorMoveRelatedFailed,
                   [&] { return SendSetMoveNotifications(features, moveVector); });
}

HRESULT FdbClass::WriteRotatedRows(ISet* features, IPoint* origin, double angle) {
  return WriteBack(*this, features, kErrorRotateRelatedFailed,
                   [&] { return SendSetRotateNotifications(features, origin, angle); });
}

HRESULT FdbClass::WriteTransformedRows(ISet* features, ITransformation* transformation) {
  return WriteBack(*this, features, kErrorRotateRelatedFailed,
                   [&] { return SendSetTransformNotifications(features, transformation); });
}

HRESULT FdbClass::WriteChangedRows(ISet* rows) {
  if (!rows) return E_POINTER;
  RETURN_IF_FAILED(editState_->CheckUpdateEnvironment());
  RETURN_IF_FAILED(rows->Reset());
  const bool ownRows = !identity_.holdsRelationshipRows;
  std::vector<IRowPtr> entries;
  if (ownRows) {
    RETURN_IF_FAILED(SendNetworkMessages(*this, rows));
    if (const HRESULT added = AddToChangeSet(rows, &entries); FAILED(added)) {
      RemoveFromChangeSet(entries);
      return added;
    }
  }
  RefusableWrite refusable(*this, rows);
  const HRESULT result = refusable.End([&]() -> HRESULT {
    RETURN_IF_FAILED(SendOnChangedMessages(rows));
    if (ownRows) RETURN_IF_FAILED(SendSetChangeNotifications(rows));
    RETURN_IF_FAILED(refusable.WritingOwn([&] { return WriteRowsEx(rows); }));
    return SendWriteMessages(rows);
  }());
  // A refused row whose last store waits to be written would carry what was refused into it.
  if (FAILED(result)) KeepWhatWaits(rows);
  RemoveFromChangeSet(entries);
  return result;
}

}  // namespace morvath
