/*
 * Serves a feature dataset by leaving storage to the SQLite workspace it holds and the shared
 * logic to FdbDataset. Member classes come from the workspace as tables, opened by name or built
 * on a query, and get the dataset as their parent before they are handed out. A new spatial
 * reference goes to the member feature classes first and to the dataset's own record last, each
 * step returning at the first failure. The srid and spatial reference in Identity() are the state
 * that these paths share, so InitializeDataset needs the srid to be set beforehand.
 */
#include "morvath/storage/sqlite/datasets/sqlite_feature_dataset.h"

#include <algorithm>

#include "morvath/catalog/elements/definition_fields.h"
#include "morvath/catalog/items/catalog_access.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/geometry/reference_precision.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/datasets/feature_dataset/dataset_members.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/queries/query_descriptions.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/storage/sqlite/schema/shape_columns.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"
#include "morvath/storage/sqlite/tables/query_class.h"

namespace morvath::sqlite {

SqliteFeatureDataset::SqliteFeatureDataset(SqliteWorkspace& workspace) : workspace_(&workspace) {
  // The identity holds the same workspace by its interface, which StoreMemberReference later hands
  // to the catalog helpers.
  Identity().workspace = IFeatureWorkspacePtr(workspace_->AsUnknown());
}

void SqliteFeatureDataset::FinalRelease() {
  ReleaseChildren();
  // The name is the one the identity holds at this moment, so a rename has to keep it in step with
  // the name that was registered.
  UnRegister(Identity().name);
}

HRESULT SqliteFeatureDataset::get_FullName(IName** name) {
  RETURN_IF_FAILED(ClearOut(name));
  IDatasetNamePtr datasetName;
  RETURN_IF_FAILED(
      workspace_->MakeDatasetName(kFeatureDatasetNameClass, Identity().name, &datasetName));
  return Answer(name, datasetName);
}

HRESULT SqliteFeatureDataset::get_BrowseName(BSTR* name) {
  // An empty browse name stands for none: after a put of "Roads" this answers "Roads", and after a
  // put of an empty text the dataset's own name again. The browse name lives in this object alone
  // and is not stored.
  return Answer(name, browseName_.empty() ? Identity().name : browseName_);
}

HRESULT SqliteFeatureDataset::put_BrowseName(TextView name) {
  browseName_ = name;
  return S_OK;
}

HRESULT SqliteFeatureDataset::get_Category(BSTR* category) {
  return Answer(category, String(u"Feature Dataset"));
}

HRESULT SqliteFeatureDataset::CanCopy(VARIANT_BOOL* can) { return Answer(can, false); }

HRESULT SqliteFeatureDataset::FillCache(IEnvelope* extent, ITrackCancel* trackCancel) {
  DatasetSpatialCache& cache = SpatialCache();
  const bool wasActive = cache.active;
  // The flag goes up before the base runs, so that the fill already sees the cache in use. On
  // failure it returns to its earlier value rather than to false, since an earlier fill may have
  // put it up. S_FALSE is no failure and leaves it up.
  cache.active = true;
  const HRESULT filled = FdbDataset::FillCache(extent, trackCancel);
  if (FAILED(filled)) cache.active = wasActive;
  return filled;
}

// As its tables, a dataset of this module is not copied to another workspace this way.
HRESULT SqliteFeatureDataset::Copy(TextView, IWorkspace*, IDataset** copy) {
  RETURN_IF_FAILED(ClearOut(copy));
  // CanCopy answers false for the same reason, so the two have to change together.
  return FdaCoreUtil::ChainError(kErrorNotSupported, IDataset::kId);
}

HRESULT SqliteFeatureDataset::CanDelete(VARIANT_BOOL* can) {
  // A failed check becomes the answer false and the call itself succeeds; the reason for the
  // refusal does not reach the caller.
  return Answer(can, SUCCEEDED(CheckCanDelete(false)));
}

HRESULT SqliteFeatureDataset::CanRename(VARIANT_BOOL* can) {
  return Answer(can, HasOwnerPrivileges());
}

HRESULT SqliteFeatureDataset::CreateFeatureClassEx(TextView name, IFields* fields, IUID* classId,
                                                   IUID* extensionClassId,
                                                   qeltFeatureType featureType,
                                                   TextView shapeFieldName, TextView configKeyword,
                                                   VARIANT_BOOL addToCatalog,
                                                   IFeatureClass** created) {
  // The marker must be a named local: a temporary would end at its semicolon, before the base
  // creates the class. As a local it also ends when the creation fails.
  const SqliteWorkspace::MemberCreation creating(*workspace_);
  return FdbDataset::CreateFeatureClassEx(name, fields, classId, extensionClassId, featureType,
                                          shapeFieldName, configKeyword, addToCatalog, created);
}

HRESULT SqliteFeatureDataset::CreateRelationshipClass(
    TextView name, IObjectClass* originClass, IObjectClass* destinationClass, TextView forwardLabel,
    TextView backwardLabel, qeltRelCardinality cardinality, qeltRelNotification notification,
    VARIANT_BOOL isComposite, VARIANT_BOOL isAttributed, IFields* attributeFields,
    TextView originPrimaryKey, TextView destinationPrimaryKey, TextView originForeignKey,
    TextView destinationForeignKey, IRelationshipClass** created) {
  // It has to last through the base call here too, as in CreateFeatureClassEx.
  const SqliteWorkspace::MemberCreation creating(*workspace_);
  return FdbDataset::CreateRelationshipClass(
      name, originClass, destinationClass, forwardLabel, backwardLabel, cardinality, notification,
      isComposite, isAttributed, attributeFields, originPrimaryKey, destinationPrimaryKey,
      originForeignKey, destinationForeignKey, created);
}

HRESULT SqliteFeatureDataset::InitializeDataset() {
  // Reads straight into the identity, while GetStoredSpatialReference looks up the same srid for
  // its caller and leaves the identity alone.
  return workspace_->ReadSpatialReference(Identity().srid, &Identity().spatialReference);
}

// The class is the query class of the query's statement, which nothing else opens by name.
HRESULT SqliteFeatureDataset::CreateClassFromQueryDef(TextView name, IQueryDef* queryDef,
                                                      IObjectClass** made) {
  RETURN_IF_FAILED(ClearOut(made));
  String statement;
  RETURN_IF_FAILED(workspace_->StatementOfQueryDef(queryDef, &statement));
  IUnknownPtr description;
  RETURN_IF_FAILED(workspace_->GetQueryDescription(statement, &description));
  // The rows are told apart by the object ids of the table that the query reads.
  const IQueryDescriptionPtr described(description);
  // Only this module's own description can tell its result columns; any other keeps the id column
  // it came with.
  if (const auto* ours = dynamic_cast<SqliteQueryDescription*>(described.Get())) {
    const Columns& columns = ours->ResultColumns();
    // The first object id column wins. With NAME, OBJECTID and a second id column from a joined
    // table, in that order, the rows go by OBJECTID. Without one the description is left as it is.
    const auto ids = std::ranges::find(columns, qeltFieldTypeOID, &Column::type);
    if (ids != columns.end()) RETURN_IF_FAILED(described->put_ObjectIdColumn(ids->name));
  }
  ITablePtr table;
  // The id column must be settled by now, as the class is opened on this description.
  RETURN_IF_FAILED(workspace_->OpenQueryClass(name, description, &table));
  if (const IDAGChildPtr child{table}) RETURN_IF_FAILED(child->putref_Parent(AsUnknown()));
  return Answer(made, IObjectClassPtr(table));
}

HRESULT SqliteFeatureDataset::CreateClassFromRecord(IObjectClassRecord* record,
                                                    VARIANT_BOOL registered, IObjectClass** made) {
  if (!record) return E_POINTER;
  // Only the record's name counts. `registered` is passed on, but CreateClassByName makes no use
  // of it.
  return CreateClassByName(TextOf(record, &IObjectClassRecord::get_Name), registered, made);
}

HRESULT SqliteFeatureDataset::CreateClassByName(TextView name, VARIANT_BOOL,
                                                IObjectClass** objectClass) {
  RETURN_IF_FAILED(ClearOut(objectClass));
  ITablePtr table;
  RETURN_IF_FAILED(workspace_->OpenTableForDataset(name, &table));
  // A table without IDAGChild is still handed out, only without a parent.
  if (const IDAGChildPtr child{table}) RETURN_IF_FAILED(child->putref_Parent(AsUnknown()));
  return Answer(objectClass, table);
}

// The members are stored first: the dataset's catalog definition, which is changed in memory too,
// is put back by StoreSridOrDefinition itself when that fails.
HRESULT SqliteFeatureDataset::StoreSpatialReference(ISpatialReference* spatialReference,
                                                    int32_t* newSrid) {
  const DatasetMembers& members = Members();
  for (size_t index = 0; index < members.classNames.size(); ++index) {
    // The names and the classes are parallel lists, so one index serves both. The member is then
    // stored by name, which spares opening it.
    if (IsRetired(members.classes[index].object)) continue;
    RETURN_IF_FAILED(StoreMemberReference(members.classNames[index], spatialReference));
  }
  // The id is read back through `newSrid` on the next line, so the pointer must not be null. It is
  // already set if the last step fails, and counts only when the whole call succeeds.
  RETURN_IF_FAILED(workspace_->CreateSpatialReference(spatialReference, newSrid));
  return StoreSridOrDefinition(*newSrid, spatialReference);
}

// Each member keeps its own precision, as the base gives it to the member's object once the
// change is committed.
HRESULT SqliteFeatureDataset::StoreMemberReference(TextView name,
                                                   ISpatialReference* spatialReference) {
  Database& database = workspace_->Db();
  ShapeColumn shapes;
  const HRESULT isFeatureClass = ReadShapeColumn(database, name, shapes);
  // A success code other than S_OK means that the member has no shape column: nothing is to be
  // stored, and the caller gets S_OK so that its loop goes on.
  if (isFeatureClass != S_OK) return FAILED(isFeatureClass) ? isFeatureClass : S_OK;
  ISpatialReferencePtr current, own;
  RETURN_IF_FAILED(workspace_->ReadSpatialReference(shapes.spatialReferenceId, &current));
  // The precision is set on a clone because the caller's object goes on to the next member and at
  // last to the dataset's own record. Set in place, the last member's precision would end up in
  // that record.
  RETURN_IF_FAILED(CloneObject(spatialReference, &own));
  RETURN_IF_FAILED(KivCoreUtil::SetCoordRefPrecision(*own, current));
  int32_t srid = -1;
  RETURN_IF_FAILED(workspace_->CreateSpatialReference(own, &srid));
  // The reference is created first, since the shape column refers to it by the id just given.
  RETURN_IF_FAILED(StoreShapeReference(database, shapes.table, srid));
  const IWorkspacePtr workspace(Identity().workspace);
  if (!KivCatalogUtil::IsCatalogSchema(workspace)) return S_OK;

  ICatalogSearchPtr search;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace, &search));
  ICatalogItemPtr item;
  RETURN_IF_FAILED(search->GetItemByName(kAbstractTableItemType, name, &item));
  // The search can succeed and find nothing. In a catalog workspace that is an error, as the
  // definition would otherwise keep the old reference.
  if (!item) return kErrorItemNotFound;
  IDataElementPtr definition;
  RETURN_IF_FAILED(KivCatalogUtil::ReadDefinition(item, &definition));
  // The definition gets the same object that the shape column's srid was made from, so the two
  // agree. The change is only in memory until WriteDefinition.
  RETURN_IF_FAILED(KivCatalogUtil::PutSpatialReferenceInDefinition(definition, own));
  return KivCatalogUtil::WriteDefinition(workspace, item, definition);
}

HRESULT SqliteFeatureDataset::StoreResolution(ISpatialReference* highPrecision, int32_t* newSrid) {
  // Only creates the reference and gives its id; neither the members nor the dataset's record are
  // changed here.
  return workspace_->CreateSpatialReference(highPrecision, newSrid);
}

HRESULT SqliteFeatureDataset::ComputeExtent(IEnvelope** extent) {
  RETURN_IF_FAILED(ClearOut(extent));
  IEnvelopePtr all = MakeEnvelope({}, Identity().spatialReference);
  // The union must start from nothing: if it began at the point 0, 0, a member from 100 to 200
  // would give 0 to 200. With no member to add, the answer is this empty envelope, not null.
  RETURN_IF_FAILED(all->SetEmpty());
  for (size_t index = 0; index < Members().classes.size(); ++index) {
    IObjectClassPtr member;
    // A member that cannot be opened fails the whole call, whereas one that is no geodataset, or
    // cannot tell its extent, is merely passed over below.
    RETURN_IF_FAILED(OpenClassAt(index, &member));
    if (IsRetired(member)) continue;
    IEnvelopePtr own;
    if (const IGeoDatasetPtr geo{member}; geo && SUCCEEDED(geo->get_Extent(&own)) && own) {
      RETURN_IF_FAILED(all->Union(own));
    }
  }
  return Answer(extent, all);
}

HRESULT SqliteFeatureDataset::ReleaseStorageChildren() { return S_OK; }

HRESULT SqliteFeatureDataset::GetStoredSpatialReference(ISpatialReference** spatialReference) {
  RETURN_IF_FAILED(ClearOut(spatialReference));
  return workspace_->ReadSpatialReference(Identity().srid, spatialReference);
}

}  // namespace morvath::sqlite
