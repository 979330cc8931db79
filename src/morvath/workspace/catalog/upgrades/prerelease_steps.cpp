/*
 * Takes the item catalog from release 2.4.-2 to 2.4.-5 in three steps, each a body handed to
 * RunUpgradeStep together with the release it leads to. The bodies change type names, parents and
 * physical names by direct SQL, and fill the subtypes by reading and storing items through the
 * catalog. The steps build on one another: the second adds the subtype columns and fills them for
 * feature classes, and the third fills the same columns for relationship classes. A step ends at
 * its first failure, which in most places is passed to the upgrader through Reported.
 */
#include "morvath/workspace/catalog/upgrades/prerelease_steps.h"

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/data_elements/relationship_class_element.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/names/catalog_columns.h"
#include "morvath/model/names/item_relationship_types.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/workspace/catalog/upgrades/upgrade_frame.h"

namespace morvath::KivCoreUtil {
namespace {

// These texts are written into the type tables as data. Changing one here does not alter catalogs
// that have already been through the step.
constexpr char16_t kAbstractTableName[] = u"Abstract Table";
constexpr char16_t kMosaicDatasetName[] = u"Mosaic Dataset";
constexpr char16_t kParcelFabricName[] = u"Parcel Fabric";
constexpr char16_t kParcelFabricBackwardLabel[] = u"Participates In Parcel Fabric";

// The arguments go in by position: table, column and value, then the column to match and its
// values. The quotes belong to the pattern, so a value must not contain a quote itself; the
// callers pass only constants and type ids.
constexpr char16_t kSetParentOfFour[] =
    u"UPDATE %s SET %s = '%s' WHERE %s IN ('%s','%s','%s','%s')";
constexpr char16_t kSetTwo[] = u"UPDATE %s SET %s = '%s', %s = '%s' WHERE %s = '%s'";
constexpr char16_t kSetOne[] = u"UPDATE %s SET %s = '%s' WHERE %s = '%s'";
// Has no quotes, because all five arguments are names: the table, the target column, the function
// and the source column twice.
constexpr char16_t kSetUpperCased[] = u"UPDATE %s SET %s = %s(%s) WHERE %s IS NOT NULL";

/// The parcel-fabric relationship types and their names from 2.4.-5 on.
constexpr struct {
  const char16_t* name;
  const GUID& type;
} kParcelFabricRelationships[] = {
    {u"FeatureClassInParcelFabric", kFeatureClassInParcelFabricRelationship},
    {u"TableInParcelFabric", kTableInParcelFabricRelationship},
};

HRESULT CreateAbstractTableType(IWorkspace& workspace, ICatalogUpgraderImpl& upgrader) {
  ICatalogSearchPtr search;
  ICatalogTypeEditPtr types;
  RETURN_IF_FAILED(Reported(upgrader, KivCatalogUtil::GetCatalog(&workspace, &search)));
  RETURN_IF_FAILED(Reported(upgrader, KivCatalogUtil::GetCatalog(&workspace, &types)));
  ICatalogItemTypePtr existing;
  const HRESULT found = search->GetItemType(kAbstractTableItemType, &existing);
  // Only "not found" leads to creation. If the type exists, the successful lookup is the result
  // and no second type is made; any other lookup error ends the step.
  if (found != kErrorItemNotFound) return Reported(upgrader, found);
  return Reported(upgrader, types->CreateItemType(kAbstractTableName, kAbstractTableItemType,
                                                  kDatasetItemType));
}

// Runs after CreateAbstractTableType, so that the parent these four types are given already
// exists.
HRESULT MakeTableLikeTypesAbstractTables(IWorkspace& workspace, ICatalogUpgraderImpl& upgrader,
                                         TextView itemTypes) {
  return Reported(
      upgrader, workspace.ExecuteSQL(
                    Format(kSetParentOfFour, itemTypes, c_fnCatalogItemTypesParentTypeID,
                           kAbstractTableItemType, c_fnCatalogItemTypesUUID, kTableItemType,
                           kFeatureClassItemType, kRasterCatalogItemType, kRasterDatasetItemType)));
}

// The row is matched by its type id and not by its name, since the name is one of the two values
// being changed.
HRESULT RenameMosaicType(IWorkspace& workspace, ICatalogUpgraderImpl& upgrader,
                         TextView itemTypes) {
  return Reported(upgrader, workspace.ExecuteSQL(Format(
                                kSetTwo, itemTypes, c_fnCatalogItemTypesParentTypeID,
                                kMosaicParentItemType, c_fnCatalogItemTypesName, kMosaicDatasetName,
                                c_fnCatalogItemTypesUUID, kMosaicDatasetItemType)));
}

HRESULT UpperCaseNamesAsPhysicalNames(IWorkspace& workspace, ICatalogUpgraderImpl& upgrader,
                                      TextView items) {
  const IWorkspaceSchemaImplPtr schema(&workspace);
  if (!schema) return ReportUpgradeFailure(upgrader, E_NOINTERFACE);
  // The name of the function depends on the database, so the workspace supplies it. If it answers
  // UPPER, each physical name becomes UPPER(name); rows without a name keep the physical name they
  // have.
  BString upper;
  RETURN_IF_FAILED(Reported(upgrader, schema->GetUpperCaseFunction(&upper)));
  return Reported(upgrader,
                  workspace.ExecuteSQL(Format(kSetUpperCased, items, c_fnCatalogItemsPhysicalName,
                                              upper, c_fnCatalogItemsName, c_fnCatalogItemsName)));
}

/// Gives each item of the type the subtypes that `describe` reads from its definition, of
/// `Definition`, and stores it.
template <class Definition, class Describe>
HRESULT StoreSubtypesOfItems(IWorkspace& workspace, ICatalogUpgraderImpl& upgrader,
                             ICatalogQuery& query, const GUID& itemType, Describe describe) {
  ICatalogEditPtr store;
  CatalogItems items;
  RETURN_IF_FAILED(Reported(upgrader, KivCatalogUtil::GetCatalog(&workspace, &store)));
  RETURN_IF_FAILED(Reported(upgrader, query.GetAllItemsByType(itemType, &items)));
  for (const ICatalogItemPtr& item : items) {
    ComPtr<Definition> definition;
    RETURN_IF_FAILED(Reported(upgrader, KivCatalogUtil::ReadDefinition(item, &definition)));
    // Both start at -1, which would be stored only if a describe function succeeded without
    // setting them. The two in use set both.
    int32_t subtype1 = -1;
    int32_t subtype2 = -1;
    RETURN_IF_FAILED(Reported(upgrader, describe(*definition, subtype1, subtype2)));
    RETURN_IF_FAILED(Reported(upgrader, item->put_DatasetSubtype1(subtype1)));
    RETURN_IF_FAILED(Reported(upgrader, item->put_DatasetSubtype2(subtype2)));
    // The two puts above work on the item object; this call hands the changed item to the catalog
    // for storing.
    RETURN_IF_FAILED(Reported(upgrader, store->UpdateItem(item)));
  }
  return S_OK;
}

// The order of the outputs fixes what the columns mean for a feature class: subtype 1 is the
// feature type and subtype 2 the geometry type. The locals are needed because the getters write
// enums, and the outputs are set only after both reads succeeded.
HRESULT DescribeFeatureClass(IDEFeatureClass& definition, int32_t& featureType,
                             int32_t& geometryType) {
  qeltGeometryType shapeType = qeltGeometryNull;
  qeltFeatureType kind = qeltFTSimple;
  RETURN_IF_FAILED(definition.get_ShapeType(&shapeType));
  RETURN_IF_FAILED(definition.get_FeatureType(&kind));
  featureType = kind;
  geometryType = shapeType;
  return S_OK;
}

// For a relationship class, subtype 1 is the cardinality and subtype 2 tells whether it is
// attributed.
HRESULT DescribeRelationshipClass(IDERelationshipClass& definition, int32_t& cardinality,
                                  int32_t& isAttributed) {
  qeltRelCardinality read = qeltRelCardinalityOneToOne;
  VARIANT_BOOL attributed = VARIANT_FALSE;
  RETURN_IF_FAILED(definition.get_Cardinality(&read));
  RETURN_IF_FAILED(definition.get_IsAttributed(&attributed));
  cardinality = read;
  // VARIANT_TRUE is -1, so a plain copy would store -1, the same value that stands for "not set"
  // in StoreSubtypesOfItems. The column gets 1 or 0.
  isAttributed = attributed ? 1 : 0;
  return S_OK;
}

HRESULT RenameParcelFabricTypes(IWorkspace& workspace, ICatalogUpgraderImpl& upgrader) {
  String itemTypes;
  String relationshipTypes;
  RETURN_IF_FAILED(
      Reported(upgrader, GetSqlTableName(&workspace, c_tnCatalogItemTypes, itemTypes)));
  RETURN_IF_FAILED(Reported(
      upgrader, GetSqlTableName(&workspace, c_tnCatalogRelationshipTypes, relationshipTypes)));
  // A failure here goes straight back to the caller, like that of the first row in the loop below.
  RETURN_IF_FAILED(
      workspace.ExecuteSQL(Format(kSetOne, itemTypes, c_fnCatalogItemTypesName, kParcelFabricName,
                                  c_fnCatalogItemTypesUUID, kCadastralFabricItemType)));
  for (bool isFirst = true; const auto& [name, type] : kParcelFabricRelationships) {
    const HRESULT renamed = workspace.ExecuteSQL(
        Format(kSetTwo, relationshipTypes, c_fnCatalogRelationshipTypesName, name,
               c_fnCatalogRelationshipTypesBackwardLabel, kParcelFabricBackwardLabel,
               c_fnCatalogRelationshipTypesUUID, type));
    // Only the last statement's failure goes through the upgrader.
    RETURN_IF_FAILED(isFirst ? renamed : Reported(upgrader, renamed));
    isFirst = false;
  }
  return S_OK;
}

}  // namespace

HRESULT Upgrade24minus2to24minus3(IWorkspace* workspace, ICatalogUpgraderImpl* upgrader) {
  return RunUpgradeStep(workspace, upgrader, {2, 4, -3}, [&]() -> HRESULT {
    String itemTypes;
    String items;
    RETURN_IF_FAILED(
        Reported(*upgrader, GetSqlTableName(workspace, c_tnCatalogItemTypes, itemTypes)));
    RETURN_IF_FAILED(Reported(*upgrader, GetSqlTableName(workspace, c_tnCatalogItems, items)));
    // The type has to be there before the next statement makes it a parent. The physical names
    // touch only the items table and do not depend on the type changes.
    RETURN_IF_FAILED(CreateAbstractTableType(*workspace, *upgrader));
    RETURN_IF_FAILED(MakeTableLikeTypesAbstractTables(*workspace, *upgrader, itemTypes));
    RETURN_IF_FAILED(RenameMosaicType(*workspace, *upgrader, itemTypes));
    return UpperCaseNamesAsPhysicalNames(*workspace, *upgrader, items);
  });
}

HRESULT Upgrade24minus3to24minus4(IWorkspace* workspace, ICatalogUpgraderImpl* upgrader) {
  return RunUpgradeStep(workspace, upgrader, {2, 4, -4}, [&]() -> HRESULT {
    // The columns are nullable because the items already stored have no value for them when they
    // are added, and items of other types get none in this step.
    const IFieldPtr subtypeFields[] = {
        MakeField(c_fnCatalogItemsDatasetSubtype1, qeltFieldTypeInteger, {.nullable = true}),
        MakeField(c_fnCatalogItemsDatasetSubtype2, qeltFieldTypeInteger, {.nullable = true})};
    // Both fields are checked before either is added, so running out of memory here leaves the
    // items table as it was.
    for (const IFieldPtr& field : subtypeFields) {
      if (!field) return ReportUpgradeFailure(*upgrader, E_OUTOFMEMORY);
    }
    RETURN_IF_FAILED(AddFieldsToItems(*workspace, *upgrader, subtypeFields));

    ICatalogQueryPtr query;
    RETURN_IF_FAILED(Reported(*upgrader, KivCatalogUtil::GetCatalog(workspace, &query)));
    // The columns have just been added behind the catalog's back, so it is refreshed before items
    // are read and their new subtypes stored.
    RETURN_IF_FAILED(Reported(*upgrader, query->Refresh()));
    return StoreSubtypesOfItems<IDEFeatureClass>(*workspace, *upgrader, *query,
                                                 kFeatureClassItemType, DescribeFeatureClass);
  });
}

HRESULT Upgrade24minus4to24minus5(IWorkspace* workspace, ICatalogUpgraderImpl* upgrader) {
  return RunUpgradeStep(workspace, upgrader, {2, 4, -5}, [&]() -> HRESULT {
    ICatalogQueryPtr query;
    RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace, &query));
    // Relies on the subtype columns from the step to 2.4.-4, so the two steps can't change places.
    RETURN_IF_FAILED(StoreSubtypesOfItems<IDERelationshipClass>(
        *workspace, *upgrader, *query, kRelationshipClassItemType, DescribeRelationshipClass));
    // The renaming comes last and works on the type tables only; it is not reached if an item's
    // definition can't be read or stored.
    return RenameParcelFabricTypes(*workspace, *upgrader);
  });
}

}  // namespace morvath::KivCoreUtil
