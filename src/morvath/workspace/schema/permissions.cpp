// Whether datasets may be deleted or renamed, and changing the components of a class.

#include <algorithm>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/per_kind/classes/object_class_records.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/names/ownership.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/uids.h"
#include "morvath/core/workspaces/dataset_extensions.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/errors/networks.h"
#include "morvath/model/errors/object_classes.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/naming/class_names.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/workspace/catalog/workspace_catalog.h"
#include "morvath/workspace/fdb_workspace.h"
#include "morvath/workspace/schema/exclusive_lock.h"

namespace morvath {
namespace {

using FdaCoreUtil::ChainError;

/// What the dataset extensions that own such datasets answer when they forbid it.
constexpr HRESULT kPassedThrough[] = {kErrorClassInUtilityNetwork, kErrorClassInGeometricNetwork,
                                      kErrorClassInControllerDataset};

// CanDelete and CanDeleteFeatureClass hand these three codes up as they are, so that the caller
// learns why a feature class must stay. Their other failures for a feature class become a plain
// FALSE with S_OK.
bool IsPassedThrough(HRESULT result) { return std::ranges::count(kPassedThrough, result) > 0; }

// Picks the method that ExtensionVote calls on each extension, so that one loop serves both
// questions.
enum class Question { kDelete, kRename };

/// TRUE when every dataset extension allows it; the first FALSE or failure ends the vote.
HRESULT ExtensionVote(FdbWorkspace& workspace, IName* name, Question question,
                      VARIANT_BOOL* allowed) {
  *allowed = VARIANT_FALSE;
  // Starts as true, so a workspace without dataset extensions allows the change.
  bool all = true;
  RETURN_IF_FAILED(ForEachDatasetExtension(
      static_cast<IWorkspace*>(&workspace), [&](IWorkspaceDatasetExtension& datasets) -> HRESULT {
        // The call requires a place for the reason, but the text is dropped: callers get the
        // answer alone.
        BString reason;
        VARIANT_BOOL may = VARIANT_FALSE;
        RETURN_IF_FAILED(question == Question::kDelete
                             ? datasets.CanDeleteDataset(name, &reason, &may)
                             : datasets.CanRenameDataset(name, &reason, &may));
        if (may) return S_OK;
        // The refusal is kept in `all`, since kStopLoop just ends the loop and does not say why.
        // After a failure `*allowed` stays FALSE, as set at the top.
        all = false;
        return kStopLoop;
      }));
  *allowed = ToVariantBool(all);
  return S_OK;
}

// Compares plain numbers, which lets CanDeleteFeatureClass use it for feature types as well.
bool IsOneOf(qeltDatasetType type, std::initializer_list<int32_t> types) {
  return std::ranges::count(types, static_cast<int32_t>(type)) > 0;
}

/// The class's item and its definition, for a workspace whose schema is in the item catalog.
/// kErrorItemNotFound, chained, when no class has the name.
HRESULT ReadClassDefinition(FdbWorkspace& workspace, TextView name, ICatalogItem** item,
                            IDEKivTable** definition) {
  ICatalogSearchPtr catalog;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(&workspace, &catalog));
  const HRESULT found = catalog->GetItemByName(kAbstractTableItemType, name, item);
  // A lookup can fail, or succeed and give no item. Both end here: a failure keeps its own code,
  // and a missing item gets kErrorItemNotFound.
  if (FAILED(found) || !*item) {
    return ChainError(FAILED(found) ? found : kErrorItemNotFound, IFeatureWorkspaceSchemaEdit::kId);
  }
  // Whatever made the reading fail, the caller sees kErrorItemDefinitionUnreadable in its place.
  if (FAILED(KivCatalogUtil::ReadDefinition(*item, definition))) {
    return ChainError(kErrorItemDefinitionUnreadable, IWorkspace2::kId);
  }
  return S_OK;
}

/// What a writer of the older tables answers when no class has the name becomes a failure.
HRESULT NotFoundIsFailure(HRESULT result) {
  // S_FALSE would pass a FAILED test as success, and the alteration of a class that does not exist
  // would look done. S_OK and real failures go through unchanged.
  return result == S_FALSE ? kErrorTableNotFound : result;
}

}  // namespace

// A refusal is S_OK with FALSE in `can`; a failure means that the question could not be answered,
// or is one of the passed-through codes.
HRESULT FdbWorkspace::CanDelete(IName* name, VARIANT_BOOL* can) {
  if (!name || !can) return E_POINTER;
  *can = VARIANT_FALSE;
  const IDatasetNamePtr datasetName(name);
  if (!datasetName) return E_FAIL;

  // The table part of the name decides first here, ignoring case: `kiv_items` is allowed at once,
  // `ROADS` is refused at once, and `delta_12` goes on to the checks by type below.
  if (restrictedDeletion_) {
    BString database, owner, table;
    ParseTableName(NameOf(datasetName), &database, &owner, &table);
    if (StartsWithNoCase(TextView(table), u"KIV_")) return Answer(can, VARIANT_TRUE);
    if (!StartsWithNoCase(TextView(table), u"DELTA_")) return S_OK;
  }

  const qeltDatasetType type = ValueOf(datasetName, &IDatasetName::get_Type, qeltDTAny);
  if (type == qeltDTFeatureClass) {
    const IFeatureClassNamePtr featureClass(name);
    VARIANT_BOOL may = VARIANT_FALSE;
    // A name without IFeatureClassName arrives as null and fails with E_POINTER. That is not a
    // passed-through code, so the answer is FALSE with S_OK.
    const HRESULT decided = CanDeleteFeatureClass(featureClass, &may);
    if (IsPassedThrough(decided)) return decided;
    *can = may ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  // The two lists settle their types without asking an extension. Of the types that get this far,
  // 16 is allowed, 17 is refused, and 19, which is in neither list, goes to the vote.
  if (IsOneOf(type, {7, 8, 11, 12, 16})) return Answer(can, VARIANT_TRUE);
  if (IsOneOf(type, {9, 13, 14, 15, 17, 18, 41})) return S_OK;
  return ExtensionVote(*this, name, Question::kDelete, can);
}

HRESULT FdbWorkspace::CanRename(IName* name, VARIANT_BOOL* can) {
  if (!name || !can) return E_POINTER;
  *can = VARIANT_FALSE;
  const IDatasetNamePtr datasetName(name);
  if (!datasetName) return E_FAIL;

  const qeltDatasetType type = ValueOf(datasetName, &IDatasetName::get_Type, qeltDTAny);
  VARIANT_BOOL may = VARIANT_FALSE;
  if (type == qeltDTFeatureClass) {
    // The result is dropped on purpose of the answer alone: `may` is FALSE after any failure, so
    // even a passed-through code ends as a refusal with S_OK, unlike in CanDelete.
    CanDeleteFeatureClass(IFeatureClassNamePtr(name), &may);
    if (!may) return S_OK;
  } else if (!IsOneOf(type, {7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 41})) {
    // The listed types skip the vote, but that does not settle them as it does in CanDelete: they
    // still have to pass the ownership test below.
    RETURN_IF_FAILED(ExtensionVote(*this, name, Question::kRename, &may));
    if (!may) return S_OK;
  }

  qeltWorkspaceType workspaceType{};
  if (FAILED(get_Type(&workspaceType))) return E_FAIL;
  // Ownership does not count in a file system workspace. Elsewhere just S_OK from UserIsOwner
  // gives TRUE, so S_FALSE and a failure both refuse.
  if (workspaceType == qeltFileSystemWorkspace) return Answer(can, VARIANT_TRUE);
  *can = ToVariantBool(FdaCoreUtil::UserIsOwner(this, NameOf(datasetName)) == S_OK);
  return S_OK;
}

HRESULT FdbWorkspace::CanDeleteFeatureClass(IFeatureClassName* name, VARIANT_BOOL* can) {
  if (!can) return E_POINTER;
  *can = VARIANT_FALSE;
  // `*can` is cleared before this test, so callers that ignore the result still read FALSE.
  if (!name) return E_POINTER;
  const qeltFeatureType featureType = ValueOf(name, &IFeatureClassName::get_FeatureType);
  // The cast serves the signature of IsOneOf alone. These numbers are feature types and have
  // nothing to do with the dataset types listed in CanDelete.
  if (IsOneOf(static_cast<qeltDatasetType>(featureType), {7, 8, 10})) return S_OK;
  if (const IFeatureClassNameAssociationPtr association{name}) {
    // A feature class whose name reports an associated object is refused before any extension is
    // asked.
    if (ObjectOf(association, &IFeatureClassNameAssociation::get_AssociatedObject)) return S_OK;
  }
  VARIANT_BOOL allowed = VARIANT_FALSE;
  const HRESULT voted = ExtensionVote(*this, INamePtr(name), Question::kDelete, &allowed);
  if (IsPassedThrough(voted)) return voted;
  if (FAILED(voted) || !allowed) return S_OK;
  *can = VARIANT_TRUE;
  return S_OK;
}

HRESULT FdbWorkspace::AlterInstanceCLSID(TextView name, IUID* classId) {
  if (!classId) return E_INVALIDARG;
  IFeatureClassPtr opened;
  // A class that opens changes itself. Failing to open is no error here: the stored definition is
  // then edited directly, under the lock.
  if (SUCCEEDED(OpenFeatureClass(name, &opened)) && opened) {
    const IClassSchemaEditPtr edit(opened);
    return edit ? edit->AlterInstanceCLSID(classId) : E_NOINTERFACE;
  }

  // The guard frees the lock on each return below, so no path has to do it.
  ExclusiveLock lock(*this);
  if (const HRESULT taken = lock.Take(name); FAILED(taken)) {
    return ChainError(taken, IFeatureWorkspaceSchemaEdit::kId);
  }
  if (!catalog_->HoldsSchema()) {
    const HRESULT altered =
        NotFoundIsFailure(KivCoreUtil::AlterObjectClassesRecord_CLSID(this, name, classId));
    return FAILED(altered) ? ChainError(altered, IFeatureWorkspaceSchemaEdit::kId) : S_OK;
  }

  ICatalogItemPtr item;
  IDEKivTablePtr definition;
  // ReadClassDefinition has chained its own failures, so they are returned without a second
  // chaining.
  RETURN_IF_FAILED(ReadClassDefinition(*this, name, &item, &definition));
  RETURN_IF_FAILED(definition->put_CLSID(GuidToText(GuidOf(classId))));
  // The new text is in the definition object until this call writes it back to the item.
  const HRESULT written = KivCatalogUtil::WriteDefinition(this, item, definition);
  return FAILED(written) ? ChainError(written, IFeatureWorkspaceSchemaEdit::kId) : S_OK;
}

// Takes the same two routes as AlterInstanceCLSID, but a null class ID is accepted and means no
// extension.
HRESULT FdbWorkspace::AlterClassExtensionCLSID(TextView name, IUID* extensionClassId,
                                               IPropertySet* properties) {
  IFeatureClassPtr opened;
  if (SUCCEEDED(OpenFeatureClass(name, &opened)) && opened) {
    const IClassSchemaEditPtr edit(opened);
    return edit ? edit->AlterClassExtensionCLSID(extensionClassId, properties) : E_NOINTERFACE;
  }

  ExclusiveLock lock(*this);
  if (const HRESULT taken = lock.Take(name); FAILED(taken)) {
    return ChainError(taken, IFeatureWorkspaceSchemaEdit::kId);
  }
  HRESULT result = S_OK;
  if (!catalog_->HoldsSchema()) {
    result = NotFoundIsFailure(
        KivCoreUtil::AlterObjectClassesRecord_EXTCLSID(this, name, extensionClassId, properties));
  } else {
    ICatalogItemPtr item;
    IDEKivTablePtr definition;
    RETURN_IF_FAILED(ReadClassDefinition(*this, name, &item, &definition));
    const GUID extension = GuidOf(extensionClassId);
    // A null or all-zero identifier is stored as empty text, not as a GUID of zeros. The text made
    // by GuidToText is a temporary that lives until the end of this statement, so the view of it
    // must not be moved into a variable first.
    RETURN_IF_FAILED(definition->put_EXTCLSID(
        extensionClassId && extension != GUID{} ? TextView(GuidToText(extension)) : TextView()));
    RETURN_IF_FAILED(definition->putref_ExtensionProperties(properties));
    result = KivCatalogUtil::WriteDefinition(this, item, definition);
  }
  // Both branches meet here, so failures of the older tables and of the final write are chained in
  // one place.
  return FAILED(result) ? ChainError(result, IFeatureWorkspaceSchemaEdit::kId) : S_OK;
}

}  // namespace morvath
