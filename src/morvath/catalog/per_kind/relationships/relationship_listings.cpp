#include "morvath/catalog/per_kind/relationships/relationship_listings.h"

#include <vector>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/contents/dataset_names.h"
#include "morvath/catalog/items/item_lookups.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/catalog/dataset_schema_caches.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/names/item_types.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath::KivCoreUtil {
namespace {

IRelationshipClassSchemaCacheImplPtr CacheOf(IWorkspace* workspace) {
  return SchemaCacheOf<IRelationshipClassSchemaCacheImpl>(workspace, qeltSystemTableRelClasses);
}

String HasClass(int32_t classId) {
  return Format(u"(%s = %ld OR %s = %ld)", c_fnRelationshipClassesOriginClassID, classId,
                c_fnRelationshipClassesDestClassID, classId);
}

HRESULT ListNames(IWorkspace* workspace, String where, bool inTableOnly, StringArray& names,
                  BaseArray<int32_t>* ids) {
  if (inTableOnly) {
    AppendFormat(where, u" AND (%s = 1 OR %s = %ld)", c_fnRelationshipClassesIsAttributed,
                 c_fnRelationshipClassesCardinality, qeltRelCardinalityManyToMany);
  }
  return SystemTable(workspace, c_tnRelationshipClasses).ListNames(where, names, ids);
}

HRESULT ListNamesFromCatalog(IWorkspace* workspace, int32_t classId, bool originOnly,
                             bool inTableOnly, StringArray& names) {
  ICatalogSearchPtr catalog;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace, &catalog));
  ICatalogItemPtr item;
  RETURN_IF_FAILED(KivCatalogUtil::FalseIfNotFound(catalog->GetItemByDatasetID(classId, &item)));
  if (!item) return FdaCoreUtil::ChainError(kErrorTableNotFound, ICatalogSearch::kId);
  GUID itemId{};
  RETURN_IF_FAILED(item->get_UUID(&itemId));
  return KivCatalogUtil::GetRelationshipClassNames(workspace, itemId, originOnly, inTableOnly,
                                                   names);
}

HRESULT ReadCachedClassName(IObjectClassSchemaCacheImpl& classes, int32_t id, String& name) {
  BString cached;
  RETURN_IF_FAILED(classes.GetNameByID(id, &cached));
  name = cached;
  return S_OK;
}

HRESULT QueryClassNames(IWorkspace* workspace, TextView name, String& destinationName,
                        String& originName) {
  SystemTable relationships(workspace, c_tnRelationshipClasses);
  SystemTable classes(workspace, c_tnObjectClasses);
  const NameParts parts = relationships.Parse(name);
  RETURN_IF_FAILED(relationships.Status());

  const auto hasPart = [](TextView column, TextView part) {
    return part.empty() ? Format(u"T1.%s IS NULL", column) : SqlEquals(u"T1." + column, part);
  };
  const String id = Format(u"T2.%s", c_fnObjectClassesID);
  const String origin = Format(u"T1.%s", c_fnRelationshipClassesOriginClassID);
  const String destination = Format(u"T1.%s", c_fnRelationshipClassesDestClassID);
  const SystemQuery query{
      .columns = {id, origin, destination, Format(u"T2.%s", c_fnObjectClassesDatabaseName),
                  Format(u"T2.%s", c_fnObjectClassesOwner),
                  Format(u"T2.%s", c_fnObjectClassesName)},
      .where = SqlAnd({hasPart(c_fnRelationshipClassesName, parts.table),
                       hasPart(c_fnRelationshipClassesOwner, parts.owner),
                       hasPart(c_fnRelationshipClassesDatabaseName, parts.database),
                       Format(u"(%s = %s OR %s = %s)", destination, id, origin, id)}),
      .from = Format(u"%s T1, %s T2", relationships.Name(), classes.Name())};
  return classes.Select(query, [&](const SystemRow& row) -> HRESULT {
    BString className;
    RETURN_IF_FAILED(classes.QualifiedName(row, &className));
    if (row.Int(id) == row.Int(origin)) originName = className;
    if (row.Int(id) == row.Int(destination)) destinationName = className;
    return S_OK;
  });
}

}  // namespace

HRESULT GetRelationshipClassNames_DatasetID(IWorkspace* workspace, int32_t datasetId,
                                            StringArray* names, BaseArray<int32_t>* ids,
                                            bool inTableOnly) {
  if (!names) return E_POINTER;
  if (KivCatalogUtil::IsCatalogSchema(workspace)) {
    return KivCatalogUtil::GetDatasetNamesInFeatureDataset(
        workspace, kRelationshipClassItemType, datasetId, *names, ids, inTableOnly, false);
  }
  return ListNames(workspace, SqlEquals(c_fnRelationshipClassesDatasetID, datasetId), inTableOnly,
                   *names, ids);
}

HRESULT GetRelationshipClassNames(IWorkspace* workspace, int32_t objectClassId, bool originOnly,
                                  bool inTableOnly, StringArray& names, BaseArray<int32_t>* ids) {
  if (KivCatalogUtil::IsCatalogSchema(workspace)) {
    return ListNamesFromCatalog(workspace, objectClassId, originOnly, inTableOnly, names);
  }
  const String where = originOnly ? SqlEquals(c_fnRelationshipClassesOriginClassID, objectClassId)
                                  : HasClass(objectClassId);
  return ListNames(workspace, where, inTableOnly, names, ids);
}

HRESULT GetRelationshipClasses(IWorkspace* workspace, int32_t objectClassId, StringArray& names,
                               BaseArray<RelaInfo>& infos) {
  if (const auto cache = CacheOf(workspace)) {
    std::vector<CachedRelationshipClass> records;
    RETURN_IF_FAILED(cache->GetRecordsOfClass(objectClassId, &records));
    for (const CachedRelationshipClass& record : records) {
      names.Add(record.name);
      infos.Add({record.originClassId, record.destinationClassId});
    }
    return S_OK;
  }

  SystemTable relationships(workspace, c_tnRelationshipClasses);
  const SystemQuery query{
      .columns = relationships.NameColumns(
          {c_fnRelationshipClassesOriginClassID, c_fnRelationshipClassesDestClassID}),
      .where = HasClass(objectClassId),
      .ifRefused = S_FALSE};
  return relationships.Select(query, [&](const SystemRow& row) -> HRESULT {
    RETURN_IF_FAILED(relationships.AppendQualifiedName(row, names));
    infos.Add({row.Int(c_fnRelationshipClassesOriginClassID),
               row.Int(c_fnRelationshipClassesDestClassID)});
    return S_OK;
  });
}

HRESULT GetOrigAndDestClassNames(IWorkspace* workspace, TextView name, String& destinationName,
                                 String& originName) {
  if (KivCatalogUtil::IsCatalogSchema(workspace)) {
    return KivCatalogUtil::GetOrigAndDestClassNames(workspace, name, destinationName, originName);
  }
  const auto relationships = CacheOf(workspace);
  const auto classes =
      SchemaCacheOf<IObjectClassSchemaCacheImpl>(workspace, qeltSystemTableObjectClasses);
  if (!relationships || !classes)
    return QueryClassNames(workspace, name, destinationName, originName);

  CachedRelationshipClass record;
  if (const HRESULT found = relationships->FindByName(name, &record); found != S_OK) return found;
  RETURN_IF_FAILED(ReadCachedClassName(*classes, record.originClassId, originName));
  return ReadCachedClassName(*classes, record.destinationClassId, destinationName);
}

}  // namespace morvath::KivCoreUtil
