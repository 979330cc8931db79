/*
 * Collects the feature classes of a workspace or of one feature dataset and hands them out one at
 * a time, as name objects or opened datasets. The Add calls fill records_ from the catalog if the
 * schema is kept there, else from active schema caches, else by SQL on the system tables. Two key
 * sets mirror records_ to keep duplicates out, so removals must end in Reindex. Controllers such
 * as topologies and networks are tied to records by class ID, which requires the records to be
 * there first. Next walks records_ by position_ and builds a name object when asked.
 */
#include "morvath/workspace/names/feature_class_enum.h"

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/per_kind/controllers/controller_names.h"
#include "morvath/catalog/per_kind/object_names.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/enumerators/simple_enumerator.h"
#include "morvath/core/names/name_forms.h"
#include "morvath/core/queries/sql_literals.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/errors/networks.h"
#include "morvath/model/names/catalog_columns.h"
#include "morvath/model/names/item_relationship_types.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/names/system_columns.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/model/naming/class_names.h"
#include "morvath/model/naming/controller_names.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/schema/model_info.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/model/workspace/extensions.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/release.h"
#include "morvath/model/workspace/schema_cache.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath {
namespace {

// The separator keeps different pairs apart: without it, "ab" with "c" and "a" with "bc" would
// both give "abc".
String PairKey(TextView name, TextView shapeField) {
  return String(name) + u'\x01' + String(shapeField);
}

// A missing interface or a failing call counts as "no", which sends the callers on to the caches
// and the system tables.
bool KeepsSchemaInCatalog(IWorkspace* workspace) {
  const IVornastReleaseImplPtr release(workspace);
  VARIANT_BOOL inCatalog = VARIANT_FALSE;
  return release && SUCCEEDED(release->get_CatalogSchemaSupported(&inCatalog)) && inCatalog;
}

/// The active caches of the tables of classes; null where a cache is not active.
struct ClassCaches {
  explicit ClassCaches(IWorkspace* workspace)
      : caches(workspace),
        objectClasses(Of<IObjectClassSchemaCacheImpl>(qeltSystemTableObjectClasses)),
        featureClasses(Of<IFeatureClassSchemaCacheImpl>(qeltSystemTableFeatureClasses)) {}

  // Null covers three cases alike: the workspace has no caches, this cache is not active, or it
  // lacks the interface asked for. Callers test the pointer and fall back to SQL.
  template <class Interface>
  ComPtr<Interface> Of(qeltVornastSystemTable table) const {
    ISchemaCacheImplPtr cache;
    if (!caches || caches->get_SchemaCache(table, &cache) != S_OK) return nullptr;
    return ComPtr<Interface>(cache);
  }

  // This must stay declared before the other two: members are initialized in declaration order,
  // and Of reads `caches` to fill them.
  const IWorkspaceSchemaCacheImplPtr caches;
  const IObjectClassSchemaCacheImplPtr objectClasses;
  const IFeatureClassSchemaCacheImplPtr featureClasses;
};

/// The database and owner pass only where the row gives them.
String QualifiedName(ISQLSyntax* syntax, TextView database, TextView owner, TextView table) {
  BString name;
  // The owner passes as soon as either part is there, so a row with a database but no owner still
  // sends its empty owner text. Without a syntax object, or when qualifying fails, the bare table
  // name is the result.
  const bool hasDatabase = !database.empty();
  const bool hasOwner = !owner.empty();
  if (!syntax || FAILED(syntax->QualifyTableName(hasDatabase ? database : TextView(),
                                                 hasDatabase || hasOwner ? owner : TextView(),
                                                 table, &name))) {
    return String(table);
  }
  return String(name);
}

// The row must have been read with the database, owner and name columns, so the column lists of
// the callers have to include them.
String NameInRow(ISQLSyntax* syntax, const SystemRow& row) {
  return QualifiedName(syntax, row.Text(c_fnObjectClassesDatabaseName),
                       row.Text(c_fnObjectClassesOwner), row.Text(c_fnObjectClassesName));
}

}  // namespace

// Fills the list at once. A constructor returns no HRESULT, so the outcome is left in status_.
FdbFeatureClassEnum::FdbFeatureClassEnum(IDatasetName* featureDataset, TextView category, bool flag)
    : flag_(flag), featureDatasetName_(featureDataset), category_(category) {
  if (!featureDataset) {
    status_ = E_POINTER;
    return;
  }
  // The result is not tested here: without a workspace name OpenWorkspace answers E_FAIL, which
  // then ends up in status_.
  featureDataset->get_WorkspaceName(&workspaceName_);
  status_ = AddQELTFeatureClasses(false, false);
  // The extensions' private classes can be taken out only once the list is filled, and a failure
  // to fill it must not be overwritten.
  if (SUCCEEDED(status_)) status_ = RemovePrivateExtensionFeatureClasses();
}

// Notes the workspace's name and leaves the list empty; records come in through later Add calls.
// The workspace pointer itself is not kept, since OpenWorkspace gets it back from the name.
FdbFeatureClassEnum::FdbFeatureClassEnum(IWorkspace* workspace, TextView category, bool flag)
    : flag_(flag), category_(category) {
  if (!workspace) {
    status_ = E_POINTER;
    return;
  }
  const IDatasetPtr dataset(workspace);
  INamePtr fullName;
  if (!dataset || FAILED(dataset->get_FullName(&fullName))) {
    status_ = E_FAIL;
    return;
  }
  workspaceName_ = IWorkspaceNamePtr(fullName);
}

// Lets each name through. AddFeatureClassName asks before it adds a record, and the second
// argument says whether the class lies in a feature dataset.
bool FdbFeatureClassEnum::IsFeatureClassNameFiltered(TextView, bool) { return false; }

// Goes through the name object because that is what both constructors leave behind. A name that
// opens to something other than a workspace is E_FAIL.
HRESULT FdbFeatureClassEnum::OpenWorkspace(IWorkspace** workspace) const {
  const INamePtr name(workspaceName_);
  if (!name) return E_FAIL;
  IUnknownPtr opened;
  RETURN_IF_FAILED(name->Open(&opened));
  const IWorkspacePtr found(opened);
  return found ? Answer(workspace, found) : E_FAIL;
}

// ---- The records

void FdbFeatureClassEnum::AddFeatureClassName(TextView name, TextView shapeFieldName,
                                              qeltGeometryType geometryType,
                                              qeltFeatureType featureType, TextView modelName,
                                              int32_t id, const VARIANT* datasetId) {
  // A class counts as inside a feature dataset only with a real number: VT_I4 with 5 does, while a
  // null pointer, a database NULL or -1 does not.
  const bool inFeatureDataset = datasetId && datasetId->vt == VT_I4 && datasetId->lVal != -1;
  if (IsFeatureClassNameFiltered(name, inFeatureDataset)) return;
  // The first record of a name wins and later ones are dropped without notice. When several Add
  // calls fill one list, their order therefore decides which record stays.
  if (names_.contains(String(name)) ||
      namesWithShapeFields_.contains(PairKey(name, shapeFieldName))) {
    return;
  }
  names_.insert(String(name));
  namesWithShapeFields_.insert(PairKey(name, shapeFieldName));
  records_.push_back({.name = String(name),
                      .modelName = String(modelName),
                      .shapeFieldName = String(shapeFieldName),
                      .id = id,
                      .geometryType = geometryType,
                      .featureType = featureType});
}

void FdbFeatureClassEnum::AddFeatureClassName(ICatalogItem* item) {
  if (!item) return;
  // In a catalog item the shape field name is in DatasetInfo1, the feature type in DatasetSubtype1
  // and the geometry type in DatasetSubtype2, so the subtypes are read in the reverse of their
  // numbering. There is no model name to pass, and an item without a dataset ID gets -1.
  AddFeatureClassName(
      NameOf(item), TextOf(item, &ICatalogItem::get_DatasetInfo1),
      static_cast<qeltGeometryType>(ValueOf(item, &ICatalogItem::get_DatasetSubtype2)),
      static_cast<qeltFeatureType>(ValueOf(item, &ICatalogItem::get_DatasetSubtype1)), {},
      ValueOf(item, &ICatalogItem::get_DatasetID, -1), nullptr);
}

// Rebuilds both key sets from records_. If the key of a removed record stayed behind,
// AddFeatureClassName would refuse that name from then on.
void FdbFeatureClassEnum::Reindex() {
  names_.clear();
  namesWithShapeFields_.clear();
  for (const FeatureClassNameRecord& record : records_) {
    names_.insert(record.name);
    namesWithShapeFields_.insert(PairKey(record.name, record.shapeFieldName));
  }
}

void FdbFeatureClassEnum::RemoveFeatureClassName(size_t position) {
  // A position past the end is ignored.
  if (position >= records_.size()) return;
  records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(position));
  Reindex();
}

void FdbFeatureClassEnum::RemoveRasterCatalogs() {
  // The records that AddQELTRasterCatalogs makes carry this feature type for raster catalogs and
  // raster datasets alike, so both kinds go.
  std::erase_if(records_, [](const FeatureClassNameRecord& record) {
    return record.featureType == kRasterFeatureType;
  });
  Reindex();
}

void FdbFeatureClassEnum::UpdateDatasetNameFileStat(int32_t a, int32_t b, int32_t c, int32_t d,
                                                    qeltDatasetFileStatAccessMode mode) {
  if (records_.empty()) return;
  // The values go to the record added last, so this call belongs directly after the
  // AddFeatureClassName it goes with, and only if that one really added a record.
  FeatureClassNameRecord& last = records_.back();
  last.fileStat[0] = a;
  last.fileStat[1] = b;
  last.fileStat[2] = c;
  last.fileStat[3] = d;
  last.fileStatMode = mode;
}

// The pointer leads into records_ and goes stale as soon as a record is added or removed, so use
// it at once. Raster records from AddQELTRasterCatalogs share the ID -1 and cannot be told apart
// here.
FeatureClassNameRecord* FdbFeatureClassEnum::FindById(int32_t id) {
  for (FeatureClassNameRecord& record : records_) {
    if (record.id == id) return &record;
  }
  return nullptr;
}

HRESULT FdbFeatureClassEnum::RemovePrivateExtensionFeatureClasses() {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(OpenWorkspace(&workspace));
  const IWorkspaceExtensionManagerImplPtr manager(workspace);
  // Without an extension manager there are no private names to take out, which is success.
  if (!manager) return S_OK;
  const ISQLSyntaxPtr syntax(workspace);
  int32_t count = 0;
  RETURN_IF_FAILED(manager->get_ExtensionCountEx(VARIANT_TRUE, VARIANT_FALSE, &count));
  for (int32_t i = 0; i < count; ++i) {
    IWorkspaceExtensionPtr extension;
    manager->get_ExtensionEx(i, VARIANT_TRUE, VARIANT_FALSE, &extension);
    if (!extension) continue;
    IEnumBSTRPtr privateNames;
    extension->get_PrivateDatasetNames(qeltDTFeatureClass, &privateNames);
    ForEach(privateNames, [&](TextView privateName) {
      std::erase_if(records_, [&](const FeatureClassNameRecord& record) {
        // A private name may match the full listed name or just its table part: "Roads" removes
        // both "Roads" and "db.owner.Roads". Without a syntax object the table part stays empty
        // and the full name alone counts.
        if (EqualsNoCase(record.name, privateName)) return true;
        BString database, owner, table;
        if (syntax) syntax->ParseTableName(record.name, &database, &owner, &table);
        return EqualsNoCase(table, privateName);
      });
    });
  }
  // The erasing above goes straight to records_, so the key sets are rebuilt once, after the last
  // extension.
  Reindex();
  return S_OK;
}

// ---- Filling the list

HRESULT FdbFeatureClassEnum::AddQELTFeatureClasses(bool allClasses, bool second) {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(OpenWorkspace(&workspace));
  const IFeatureWorkspacePtr features(workspace);
  if (!features) return E_FAIL;
  // The catalog takes precedence over both other sources. On this path no controllers are
  // attached.
  if (KeepsSchemaInCatalog(workspace)) return AddQELTFeatureClassesEx(features, allClasses, second);

  const ClassCaches caches(workspace);
  // The caches are used only if the object class, feature class and feature dataset caches are all
  // active; with one missing, the system tables are queried instead. The cache path attaches the
  // controllers itself, hence the direct return.
  if (const auto featureDatasets =
          caches.Of<IFeatureDatasetSchemaCacheImpl>(qeltSystemTableFeatureDataset);
      caches.objectClasses && caches.featureClasses && featureDatasets) {
    return AddFeatureClassesFromCache(caches.objectClasses, caches.featureClasses, featureDatasets,
                                      ISQLSyntaxPtr(workspace));
  }
  RETURN_IF_FAILED(QueryFeatureClasses(workspace, allClasses));
  // Controllers are looked up for a feature dataset only, and after the query, because they are
  // matched to records that must already exist.
  return featureDatasetName_ ? AddControllerNames(features) : S_OK;
}

HRESULT FdbFeatureClassEnum::QueryFeatureClasses(IWorkspace* workspace, bool allClasses) {
  const ISQLSyntaxPtr syntax(workspace);
  if (!syntax || !IWorkspaceSchemaImplPtr(workspace)) return E_NOINTERFACE;
  SystemTable objectClasses(workspace, c_tnObjectClasses);
  SystemTable featureClasses(workspace, c_tnFeatureClasses);
  SystemTable featureDatasets(workspace, c_tnFeatureDatasets);
  ColumnList columns = objectClasses.NameColumns(
      {c_fnObjectClassesModelName, c_fnObjectClassesID, c_fnObjectClassesDatasetID});
  for (const TextView column :
       {TextView(c_fnFeatureClassesFeatureType), TextView(c_fnFeatureClassesShapeField),
        TextView(c_fnFeatureClassesGeometryType)}) {
    columns.push_back(featureClasses.Column(column));
  }
  // A feature class is spread over two system tables, tied by the object class ID: one has the
  // names, the other the shape field and the types.
  const String joined = Format(u"%s = %s", objectClasses.Column(c_fnObjectClassesID),
                               featureClasses.Column(c_fnFeatureClassesObjectClassID));
  String from = Format(u"%s, %s", objectClasses.Name(), featureClasses.Name());
  // Without a feature dataset, `allClasses` leaves just the join, while otherwise a dataset ID of
  // NULL picks the classes that stand outside feature datasets. The branch below replaces both
  // `from` and `where` when a feature dataset is set.
  String where = allClasses ? joined
                            : Format(u"%s AND %s IS NULL", joined,
                                     objectClasses.Column(c_fnObjectClassesDatasetID));
  if (featureDatasetName_) {
    BString database, owner, table;
    const String datasetName = NameOf(featureDatasetName_);
    if (datasetName.empty()) return E_FAIL;
    RETURN_IF_FAILED(syntax->ParseTableName(datasetName, &database, &owner, &table));
    // Both sides are put in upper case so that the spelling of the feature dataset's name does not
    // matter: "Roads" is compared as 'ROADS' with the upper-cased column.
    const auto equalsUpper = [&](TextView column, TextView part) {
      return Format(u"%s = %s", featureDatasets.Upper(featureDatasets.Column(column)),
                    StringLiteral(ToUpper(part)));
    };
    std::vector<String> terms = {Format(u"%s = %s", featureDatasets.Column(c_fnFeatureDatasetsID),
                                        objectClasses.Column(c_fnObjectClassesDatasetID)),
                                 joined};
    // The database narrows the search only together with an owner. A name that parses to a table
    // alone is matched by that alone.
    if (!String(owner).empty() && !String(database).empty()) {
      terms.push_back(equalsUpper(c_fnFeatureDatasetsDatabaseName, database));
    }
    if (!String(owner).empty()) terms.push_back(equalsUpper(c_fnFeatureDatasetsOwner, owner));
    terms.push_back(equalsUpper(c_fnFeatureDatasetsName, table));
    from =
        Format(u"%s, %s, %s", objectClasses.Name(), featureClasses.Name(), featureDatasets.Name());
    where = Join(terms, u" AND ");
  }
  return objectClasses.Select(
      {.columns = std::move(columns), .where = where, .from = from, .ifRefused = S_OK},
      [&](const SystemRow& row) {
        // The value is passed on as a variant because an integer could not tell a database NULL
        // from a real ID; AddFeatureClassName checks its type.
        const Variant& datasetId = row.Value(c_fnObjectClassesDatasetID);
        AddFeatureClassName(NameInRow(syntax, row), row.Text(c_fnFeatureClassesShapeField),
                            row.As<qeltGeometryType>(c_fnFeatureClassesGeometryType),
                            row.As<qeltFeatureType>(c_fnFeatureClassesFeatureType),
                            row.Text(c_fnObjectClassesModelName), row.Int(c_fnObjectClassesID),
                            &datasetId);
      });
}

HRESULT FdbFeatureClassEnum::AddFeatureClassesFromCache(
    IObjectClassSchemaCacheImpl* objectClasses, IFeatureClassSchemaCacheImpl* featureClasses,
    IFeatureDatasetSchemaCacheImpl* featureDatasets, ISQLSyntax* syntax) {
  if (!objectClasses || !featureClasses || !featureDatasets) return E_POINTER;
  int32_t datasetId = -1;
  if (featureDatasetName_) {
    const String name = NameOf(featureDatasetName_);
    if (name.empty()) return E_FAIL;
    // The lookup gives the dataset's ID, which then selects the object class rows.
    const HRESULT found = featureDatasets->FindByName(name, &datasetId, nullptr);
    RETURN_IF_FAILED(found);
    // Else -1 would list the classes outside every feature dataset as its own.
    if (found != S_OK) return S_OK;
  }
  ICursorPtr rows;
  RETURN_IF_FAILED(objectClasses->GetRowsOfDataset(datasetId, &rows));
  RETURN_IF_FAILED(
      ForEachSystemRow(rows,
                       {c_fnObjectClassesDatabaseName, c_fnObjectClassesOwner,
                        c_fnObjectClassesName, c_fnObjectClassesModelName, c_fnObjectClassesID},
                       [&](const SystemRow& row) -> HRESULT {
                         // Joins the two caches by hand, as the SQL path does in its WHERE clause:
                         // the row gives name and ID, FindByID the shape field and the types.
                         qeltFeatureType featureType{};
                         qeltGeometryType geometryType{};
                         BString shapeField;
                         const HRESULT found =
                             featureClasses->FindByID(row.Int(c_fnObjectClassesID), &featureType,
                                                      &geometryType, &shapeField, nullptr, nullptr);
                         RETURN_IF_FAILED(found);
                         // An object class without an entry in the feature class cache is not a
                         // feature class and is passed over, while a failing lookup ends the whole
                         // listing.
                         if (found == S_OK) {
                           AddFeatureClassName(NameInRow(syntax, row), shapeField, geometryType,
                                               featureType, row.Text(c_fnObjectClassesModelName),
                                               row.Int(c_fnObjectClassesID), nullptr);
                         }
                         return S_OK;
                       }));
  // The syntax object is an interface of the workspace itself, as the caller obtained it, so the
  // feature workspace can be queried from it.
  return featureDatasetName_ ? AddControllerNames(IFeatureWorkspacePtr(syntax)) : S_OK;
}

// Handles three cases: the wide search over the workspace, the feature classes in the root folder,
// and those of one feature dataset. In each case the catalog's own success code is returned after
// the items are added, not flattened to S_OK.
HRESULT FdbFeatureClassEnum::AddQELTFeatureClassesEx(IFeatureWorkspace* workspace, bool allClasses,
                                                     bool) {
  const IWorkspacePtr asWorkspace(workspace);
  ICatalogSearchPtr catalog;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(asWorkspace, &catalog));
  const auto addAll = [&](const CatalogItems& items) {
    for (ICatalogItem* item : items) AddFeatureClassName(item);
  };

  if (!featureDatasetName_ && allClasses) {
    IQueryFilterPtr filter;
    RETURN_IF_FAILED(CreateObject(kQueryFilterClass, &filter));
    // This search takes in raster catalogs and raster datasets beside feature classes, whereas the
    // two cases further down ask for feature classes alone.
    RETURN_IF_FAILED(filter->put_WhereClause(
        Format(u"%s IN ('%s','%s','%s')", c_fnCatalogItemsType, GuidToText(kFeatureClassItemType),
               GuidToText(kRasterCatalogItemType), GuidToText(kRasterDatasetItemType))));
    CatalogItems items;
    const HRESULT searched = catalog->SearchItems(filter, &items);
    RETURN_IF_FAILED(searched);
    for (ICatalogItem* item : items) {
      BString parent;
      FdaCoreUtil::GetParentNameFromPath(TextOf(item, &ICatalogItem::get_Path), &parent);
      if (String(parent).empty()) {
        AddFeatureClassName(item);
      } else {
        IsFeatureClassNameFiltered(NameOf(item), true);
      }
    }
    return searched;
  }

  if (!featureDatasetName_) {
    // In the catalog, a class outside the feature datasets hangs on the root folder, so the items
    // related to the root are the ones wanted.
    ICatalogItemPtr root;
    RETURN_IF_FAILED(catalog->GetRootFolder(&root));
    CatalogItems items;
    const HRESULT related =
        catalog->GetRelatedItems(ValueOf(root, &ICatalogItem::get_UUID), qeltWIRROrigin,
                                 kItemInFolderRelationship, &kFeatureClassItemType, &items);
    addAll(items);
    return related;
  }

  String name = NameOf(featureDatasetName_);
  // The item is looked up by its fully qualified name, so the name is completed first. Without the
  // schema interface it is used as it stands.
  if (const IWorkspaceSchemaImplPtr schema{workspace}) {
    BString adjusted;
    RETURN_IF_FAILED(schema->GetFullyQualifiedName(name, &adjusted));
    name = String(adjusted);
  }
  ICatalogItemPtr dataset;
  const HRESULT found = catalog->GetItemByName(kFeatureDatasetItemType, name, &dataset);
  if ((SUCCEEDED(found) || found == kErrorItemNotFound) && dataset) {
    CatalogItems items;
    // The feature dataset is the origin of this relationship, so asking from its UUID leads to the
    // classes it contains.
    const HRESULT related = catalog->GetRelatedItems(
        ValueOf(dataset, &ICatalogItem::get_UUID), qeltWIRROrigin,
        kDatasetInFeatureDatasetRelationship, &kFeatureClassItemType, &items);
    addAll(items);
    return related;
  }
  // With no item for the feature dataset, the lookup's own result goes back and, when called from
  // the constructor, into status_.
  return found;
}

HRESULT FdbFeatureClassEnum::AddQELTRasterCatalogs(bool rasterDatasets) {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(OpenWorkspace(&workspace));
  // The sources come in the same order as for feature classes: catalog, caches, then SQL.
  if (KeepsSchemaInCatalog(workspace)) {
    ICatalogSearchPtr catalog;
    RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace, &catalog));
    CatalogItems items;
    RETURN_IF_FAILED(catalog->GetItemsByType(
        rasterDatasets ? kRasterDatasetItemType : kRasterCatalogItemType, &items));
    for (ICatalogItem* item : items) {
      // The shape field name, geometry and feature type are fixed here and not read from the item.
      // The ID -1 means that FindById cannot find this record by a class ID of its own.
      AddFeatureClassName(NameOf(item), u"FOOTPRINT", qeltGeometryPolygon, kRasterFeatureType, {},
                          -1, nullptr);
    }
    return S_OK;
  }
  const ClassCaches caches(workspace);
  if (const auto rasterCatalogs =
          caches.Of<IRasterCatalogsSchemaCacheImpl>(qeltSystemTableRasterCatalogs);
      caches.objectClasses && caches.featureClasses && rasterCatalogs) {
    return AddRasterCatalogsFromCache(caches.objectClasses, caches.featureClasses, rasterCatalogs,
                                      ISQLSyntaxPtr(workspace), rasterDatasets);
  }
  if (!IFeatureWorkspacePtr(workspace)) return E_FAIL;
  return QueryRasterCatalogs(workspace, rasterDatasets);
}

HRESULT FdbFeatureClassEnum::QueryRasterCatalogs(IWorkspace* workspace, bool rasterDatasets) {
  const ISQLSyntaxPtr syntax(workspace);
  if (!syntax || !IWorkspaceSchemaImplPtr(workspace)) return E_NOINTERFACE;
  SystemTable objectClasses(workspace, c_tnObjectClasses);
  SystemTable featureClasses(workspace, c_tnFeatureClasses);
  SystemTable rasterCatalogs(workspace, c_tnRasterCatalogs);
  ColumnList columns = objectClasses.NameColumns({c_fnObjectClassesID});
  columns.push_back(featureClasses.Column(c_fnFeatureClassesShapeField));
  const String from =
      Format(u"%s, %s, %s", objectClasses.Name(), featureClasses.Name(), rasterCatalogs.Name());
  // Two joins on the object class ID tie the three tables together, and the last term picks the
  // kind: the flag column must be 1 for raster datasets and 0 for raster catalogs.
  const String where = Format(
      u"%s = %s AND %s = %s AND %s = %ld", objectClasses.Column(c_fnObjectClassesID),
      featureClasses.Column(c_fnFeatureClassesObjectClassID),
      objectClasses.Column(c_fnObjectClassesID),
      rasterCatalogs.Column(c_fnRasterCatalogsObjectClassID),
      rasterCatalogs.Column(c_fnRasterCatalogsIsRasterDataset), int32_t{rasterDatasets ? 1 : 0});
  return objectClasses.Select(
      {.columns = std::move(columns), .where = where, .from = from, .ifRefused = S_OK},
      [&](const SystemRow& row) {
        // Only the name and the shape field come from the row. Geometry and feature type are fixed
        // as in the catalog branch, and the ID is given as -1 although it was selected.
        AddFeatureClassName(NameInRow(syntax, row), row.Text(c_fnFeatureClassesShapeField),
                            qeltGeometryPolygon, kRasterFeatureType, {}, -1, nullptr);
      });
}

HRESULT FdbFeatureClassEnum::AddRasterCatalogsFromCache(
    IObjectClassSchemaCacheImpl* objectClasses, IFeatureClassSchemaCacheImpl* featureClasses,
    IRasterCatalogsSchemaCacheImpl* rasterCatalogs, ISQLSyntax* syntax, bool rasterDatasets) {
  if (!objectClasses || !featureClasses || !rasterCatalogs) return E_POINTER;
  ICursorPtr rows;
  // The dataset ID -1 asks for the classes outside the feature datasets, so these are the rows
  // searched for rasters.
  RETURN_IF_FAILED(objectClasses->GetRowsOfDataset(-1, &rows));
  return ForEachSystemRow(
      rows,
      {c_fnObjectClassesDatabaseName, c_fnObjectClassesOwner, c_fnObjectClassesName,
       c_fnObjectClassesID},
      [&](const SystemRow& row) {
        const int32_t id = row.Int(c_fnObjectClassesID);
        BString shapeField, rasterField;
        VARIANT_BOOL isRasterDataset = VARIANT_FALSE;
        // A row is skipped if it is no feature class, no raster, or a raster of the other kind.
        // The flag is compared with VARIANT_FALSE first because VARIANT_TRUE is -1 and would not
        // equal a C++ true. A failing lookup also just skips its row, whereas
        // AddFeatureClassesFromCache gives up.
        if (featureClasses->FindByID(id, nullptr, nullptr, &shapeField, nullptr, nullptr) != S_OK ||
            rasterCatalogs->FindByID(id, &rasterField, &isRasterDataset) != S_OK ||
            (isRasterDataset != VARIANT_FALSE) != rasterDatasets) {
          return;
        }
        AddFeatureClassName(NameInRow(syntax, row), shapeField, qeltGeometryPolygon,
                            kRasterFeatureType, {}, -1, nullptr);
      });
}

// ---- Controllers

HRESULT FdbFeatureClassEnum::AddControllerNames(IFeatureWorkspace* workspace) {
  // These steps find records by class ID, so the list must be filled before. The first one that
  // fails keeps the later ones from running.
  RETURN_IF_FAILED(AddTopologyNames(workspace));
  RETURN_IF_FAILED(AddNetworkDatasetNames(workspace));
  RETURN_IF_FAILED(AddUtilityNetworkNames(workspace));
  return AddTraceNetworkNames(workspace);
}

/// The topologies of the feature dataset, then which class each one controls. A failing cursor
/// is no end of the rows: its failure is returned.
HRESULT FdbFeatureClassEnum::AddTopologyNames(IFeatureWorkspace* workspace) {
  const IWorkspacePtr asWorkspace(workspace);
  if (!asWorkspace || !featureDatasetName_) return S_OK;
  const String datasetName = NameOf(featureDatasetName_);
  int32_t datasetId = -1;
  // A feature dataset that cannot be found by name has no topologies to attach, which is not an
  // error.
  if (KivCoreUtil::GetKivObjectID(asWorkspace, c_tnFeatureDatasets, datasetName, &datasetId) !=
      S_OK) {
    return S_OK;
  }
  StringArray topologyNames;
  RETURN_IF_FAILED(KivCoreUtil::GetTopologyNames(asWorkspace, datasetId, topologyNames));
  if (topologyNames.GetSize() == 0) return S_OK;
  // With the schema in the catalog the table of topology classes is not read, so no topology is
  // attached to the records.
  if (KeepsSchemaInCatalog(asWorkspace)) return S_OK;

  std::vector<IDatasetNamePtr> topologies;
  for (int32_t i = 0; i < topologyNames.GetSize(); ++i) {
    const auto name = CreateObject<IDatasetName>(kTopologyNameClass);
    if (!name) continue;
    name->put_Name(topologyNames[i]);
    if (const IFeatureDatasetMemberNamePtr member{name}) {
      member->putref_FeatureDatasetName(featureDatasetName_);
    }
    // A topology whose ID is not found keeps -1. It remains in the list but does not match the ID
    // of a normal row.
    int32_t id = -1;
    KivCoreUtil::GetKivObjectID(asWorkspace, c_tnTopologies, topologyNames[i], &id);
    if (const ITopologyNameImplPtr withId{name}) withId->put_TopologyID(id);
    topologies.push_back(name);
  }
  const auto list = MakeObject<SimpleEnumerator2<IEnumDatasetName, IDatasetName>>(topologies);

  // The select has no condition, so it also returns rows for topologies of other feature datasets.
  // AssociateTopologyName passes over those because their IDs are not in `list`.
  SystemTable classes(asWorkspace, c_tnTopoClasses);
  return classes.Select(
      {.columns = classes.Columns({c_fnTopoClassesClassID, c_fnTopoClassesTopologyID}),
       .ifRefused = S_OK},
      [&](const SystemRow& row) {
        return AssociateTopologyName(list, row.Int(c_fnTopoClassesClassID),
                                     row.Int(c_fnTopoClassesTopologyID));
      });
}

HRESULT FdbFeatureClassEnum::AssociateTopologyName(IEnumDatasetName* topologies, int32_t classId,
                                                   int32_t topologyId) {
  if (!topologies) return E_POINTER;
  // One enumerator serves all the rows and stands where the last search stopped. Without the
  // reset, a topology before that point would be missed.
  topologies->Reset();
  IDatasetNamePtr found;
  RETURN_IF_FAILED(ForEach(topologies, [&](IDatasetName* topology) {
    const ITopologyNameImplPtr named(topology);
    if (!named || ValueOf(named, &ITopologyNameImpl::get_TopologyID, -1) != topologyId) return S_OK;
    found = topology;
    return kStopLoop;
  }));
  // The row belongs to a topology outside this feature dataset, so there is nothing to attach.
  if (!found) return S_OK;
  FeatureClassNameRecord* record = FindById(classId);
  // Here a missing class is a failure, unlike in AddToRecord: a topology from the list names a
  // class that should be among the records.
  if (!record) return E_FAIL;
  // A record holds one topology name, so a later row for the same class would replace it; the
  // networks are gathered in sets instead.
  record->topologyName = found;
  return S_OK;
}

/// The classes that the extension's controllers of the type use as sources.
HRESULT FdbFeatureClassEnum::AddExtensionControllers(IFeatureWorkspace* workspace,
                                                     qeltDatasetType type, HRESULT none,
                                                     Associate associate) {
  if (!featureDatasetName_) return S_OK;
  const IWorkspaceExtensionManagerImplPtr manager(workspace);
  if (!manager) return S_OK;
  IWorkspaceExtensionPtr extension;
  RETURN_IF_FAILED(manager->get_ExtensionDatasetByType(type, VARIANT_TRUE, &extension));
  const IWorkspaceDatasetExtensionPtr datasets(extension);
  if (!datasets) return S_OK;
  IEnumDatasetNamePtr controllers;
  const HRESULT listed = datasets->get_DatasetNamesIn(type, featureDatasetName_, &controllers);
  // `none` is the error code by which the extension says that it has no such names. It has to be
  // tested before the general failure check, which would otherwise end the listing.
  if (listed == none) return S_OK;
  RETURN_IF_FAILED(listed);
  return ForEach(controllers, [&](IDatasetName* controller) {
    IArrayPtr sources;
    RETURN_IF_FAILED(SourcesOf(controller, type, &sources));
    return ForEachElement<INetworkSource>(sources, [&](INetworkSource* source) {
      int32_t classId = -1;
      RETURN_IF_FAILED(source->get_ObjectClassID(&classId));
      // `associate` is a member function pointer that the caller chose by kind; it decides which
      // set of the record receives the controller. A failure passes out through both loops and
      // ends the work.
      return (this->*associate)(controller, classId);
    });
  });
}

/// A network dataset's definition lists its sources itself; that of a utility or trace network
/// through its base-network form. A name that carries no definition adds nothing.
HRESULT FdbFeatureClassEnum::SourcesOf(IDatasetName* controller, qeltDatasetType type,
                                       IArray** sources) {
  const IDatasetNameDefinitionPtr named(controller);
  if (!named) return E_NOINTERFACE;
  IDataElementPtr definition;
  RETURN_IF_FAILED(named->get_DataElement(&definition));
  if (!definition) return S_OK;
  if (type == qeltDTNetworkDataset) {
    const IDENetworkDatasetPtr network(definition);
    // A definition that is there but lacks the expected form is an error, unlike a missing
    // definition, which leaves `sources` untouched.
    return network ? network->get_Sources(sources) : E_NOINTERFACE;
  }
  const IDEBaseNetworkPtr network(definition);
  return network ? network->get_Sources(sources) : E_NOINTERFACE;
}

HRESULT FdbFeatureClassEnum::AddNetworkDatasetNames(IFeatureWorkspace* workspace) {
  // Network datasets report "no names" by an error code of their own, different from the one that
  // utility and trace networks share.
  return AddExtensionControllers(workspace, qeltDTNetworkDataset,
                                 kErrorNetworkDatasetNamesUnavailable,
                                 &FdbFeatureClassEnum::AssociateNetworkDatasetName);
}

HRESULT FdbFeatureClassEnum::AddUtilityNetworkNames(IFeatureWorkspace* workspace) {
  return AddExtensionControllers(workspace, qeltDTUtilityNetwork, kErrorDatasetNamesUnavailable,
                                 &FdbFeatureClassEnum::AssociateUtilityNetworkName);
}

HRESULT FdbFeatureClassEnum::AddTraceNetworkNames(IFeatureWorkspace* workspace) {
  return AddExtensionControllers(workspace, qeltDTTraceNetwork, kErrorDatasetNamesUnavailable,
                                 &FdbFeatureClassEnum::AssociateTraceNetworkName);
}

HRESULT FdbFeatureClassEnum::AssociateNetworkDatasetName(IDatasetName* name, int32_t classId) {
  return AddToRecord(&FeatureClassNameRecord::networkDatasetNames, name, classId);
}

HRESULT FdbFeatureClassEnum::AssociateUtilityNetworkName(IDatasetName* name, int32_t classId) {
  return AddToRecord(&FeatureClassNameRecord::utilityNetworkNames, name, classId);
}

HRESULT FdbFeatureClassEnum::AssociateTraceNetworkName(IDatasetName* name, int32_t classId) {
  return AddToRecord(&FeatureClassNameRecord::traceNetworkNames, name, classId);
}

/// A class that is not in the list is no error: the controller may use classes from elsewhere.
HRESULT FdbFeatureClassEnum::AddToRecord(ISetPtr FeatureClassNameRecord::*kind, IDatasetName* name,
                                         int32_t classId) {
  FeatureClassNameRecord* record = FindById(classId);
  if (!record) return S_OK;
  // This must be a reference: the assignment below has to put the new set into the record, not
  // into a local pointer.
  ISetPtr& names = record->*kind;
  // The set is made when the first controller arrives, so a null set means that the class has no
  // controller of this kind, and Next relies on that. The record is changed only after the
  // creation has succeeded.
  if (!names) {
    ISetPtr made;
    RETURN_IF_FAILED(CreateObject(kSetClass, &made));
    names = made;
  }
  return names->Add(name);
}

// ---- Handing out

HRESULT FdbFeatureClassEnum::Next(IDatasetName** name) {
  if (!name) return E_POINTER;
  *name = nullptr;
  if (position_ >= static_cast<int32_t>(records_.size())) return S_FALSE;
  // The position moves on before the name is built. If a step below fails, the next call goes on
  // with the following record instead of failing on the same one again.
  const FeatureClassNameRecord& record = records_[position_++];

  IDatasetNamePtr made;
  // The feature type alone decides the class of the name object, so raster datasets listed with
  // the raster type also come out as raster catalog names.
  RETURN_IF_FAILED(CreateObject(
      record.featureType == kRasterFeatureType ? kRasterCatalogNameClass : kFeatureClassNameClass,
      &made));
  // The interfaces are optional: what the new object does not support is left out without an
  // error.
  if (const IFeatureClassNamePtr featureClass{made}) {
    featureClass->put_ShapeType(record.geometryType);
    featureClass->put_FeatureType(record.featureType);
    featureClass->put_ShapeFieldName(record.shapeFieldName);
  }
  if (const IObjectClassNamePtr objectClass{made}) {
    RETURN_IF_FAILED(objectClass->put_ObjectClassID(record.id));
  }
  if (const IModelInfoPtr model{made}) RETURN_IF_FAILED(model->put_ModelName(record.modelName));
  RETURN_IF_FAILED(made->put_Name(record.name));
  RETURN_IF_FAILED(made->put_Category(category_));
  const IDatasetNameControllersPtr controllers(made);
  if (record.topologyName && controllers) {
    RETURN_IF_FAILED(controllers->AddControllerName(record.topologyName));
  }
  for (const ISetPtr& set :
       {record.networkDatasetNames, record.utilityNetworkNames, record.traceNetworkNames}) {
    if (!set || !controllers) continue;
    // The set belongs to the record and keeps its position. After a Reset of this enumerator the
    // record is read again, and an unreset set would then give no controllers.
    set->Reset();
    for (IUnknownPtr each; set->Next(&each) == S_OK && each;) {
      RETURN_IF_FAILED(controllers->AddControllerName(IDatasetNamePtr(each)));
    }
  }
  // The name gets one link or the other: inside a feature dataset it is tied to that dataset's
  // name, otherwise directly to the workspace name.
  if (featureDatasetName_) {
    const IFeatureDatasetMemberNamePtr member(made);
    if (member) RETURN_IF_FAILED(member->putref_FeatureDatasetName(featureDatasetName_));
  } else {
    RETURN_IF_FAILED(made->putref_WorkspaceName(workspaceName_));
  }
  if (const IDatasetNameFileStatPtr stat{made}) {
    // The slots do not follow the order of the times. After UpdateDatasetNameFileStat with 10, 20,
    // 30, 40 the size is 10, time 0 is 20, time 1 is 40 and time 2 is 30.
    stat->put_StatTime(0, record.fileStat[1]);
    stat->put_StatTime(1, record.fileStat[3]);
    stat->put_StatTime(2, record.fileStat[2]);
    stat->put_StatMode(record.fileStatMode);
    stat->put_StatSize(record.fileStat[0]);
  }
  return Answer(name, made);
}

HRESULT FdbFeatureClassEnum::Next(IDataset** dataset) {
  if (!dataset) return E_POINTER;
  *dataset = nullptr;
  // Built on the other Next, and so moves the same position_: mixing the two calls hands out each
  // record once, in one form or the other.
  for (;;) {
    IDatasetNamePtr name;
    const HRESULT next = Next(&name);
    if (next != S_OK) return next;
    const INamePtr opener(name);
    if (!opener) return E_FAIL;
    IUnknownPtr opened;
    // A dataset that does not open is skipped, so one broken entry does not end the listing. The
    // loop ends at the latest when the records run out and S_FALSE comes back.
    if (FAILED(opener->Open(&opened))) continue;
    const IDatasetPtr found(opened);
    // Something that opens but is no dataset is reported and not skipped.
    return found ? Answer(dataset, found) : E_NOINTERFACE;
  }
}

HRESULT FdbFeatureClassEnum::Reset() {
  // Rewinds the position only; the records stay as they are and are not read again from the
  // workspace.
  position_ = 0;
  return S_OK;
}

}  // namespace morvath
