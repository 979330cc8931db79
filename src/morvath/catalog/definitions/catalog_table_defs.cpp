// The tables of the item catalog, and those that belong to neither schema form.

#include "morvath/catalog/definitions/system_table_defs.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/model/names/validation_names.h"

namespace morvath {
namespace {

using namespace table_def_words;

constexpr IndexFieldDef kOnBackwardLabel[] = {{u"BackwardLabel"}};
constexpr IndexFieldDef kOnDestID[] = {{u"DestID"}};
constexpr IndexFieldDef kOnDestItemTypeID[] = {{u"DestItemTypeID"}};
constexpr IndexFieldDef kOnForwardLabel[] = {{u"ForwardLabel"}};
constexpr IndexFieldDef kOnID[] = {{u"ID"}};
constexpr IndexFieldDef kOnName[] = {{u"Name"}};
constexpr IndexFieldDef kOnOrigItemTypeID[] = {{u"OrigItemTypeID"}};
constexpr IndexFieldDef kOnOriginID[] = {{u"OriginID"}};
constexpr IndexFieldDef kOnParentTypeID[] = {{u"ParentTypeID"}};
constexpr IndexFieldDef kOnPhysicalName[] = {{u"PhysicalName"}};
constexpr IndexFieldDef kOnReplicaID[] = {{u"ReplicaID"}};
constexpr IndexFieldDef kOnType[] = {{u"Type"}};
constexpr IndexFieldDef kOnUUID[] = {{u"UUID"}};

constexpr FieldDef kCatalogItemsFields[] = {
    {u"ObjectID", qeltFieldTypeOID},
    {u"UUID", qeltFieldTypeGlobalID, 38},
    {u"Type", qeltFieldTypeGUID, 38},
    {u"Name", qeltFieldTypeString, 160, kNullable},
    {u"PhysicalName", qeltFieldTypeString, 160, kNullable},
    {u"Path", qeltFieldTypeString, 260, kNullable},
    {u"DatasetSubtype1", qeltFieldTypeInteger, 0, kNullable},
    {u"DatasetSubtype2", qeltFieldTypeInteger, 0, kNullable},
    {u"DatasetInfo1", qeltFieldTypeString, 255, kNullable},
    {u"DatasetInfo2", qeltFieldTypeString, 255, kNullable},
    {u"URL", qeltFieldTypeString, 255, kNullable},
    {u"Definition", qeltFieldTypeXML, 0, kNullable},
    {u"Documentation", qeltFieldTypeXML, 0, kNullable},
    {u"ItemInfo", qeltFieldTypeXML, 0, kNullable},
    {u"Properties", qeltFieldTypeInteger, 0, kNullable},
    {u"Defaults", qeltFieldTypeBlob, 0, kNullable},
    {u"ContingentValues", qeltFieldTypeBlob, 0, kNullable},
    {u"Shape", qeltFieldTypeGeometry, 0, kNullable},
};
constexpr IndexDef kCatalogItemsIndexes[] = {
    {u"CatItemsByUUID", kUnique, kNoNulls, kOnUUID},
    {u"CatItemsByType", kRepeating, kNoNulls, kOnType},
    {u"CatItemsByPhysicalName", kRepeating, kWithNulls, kOnPhysicalName},
};

constexpr FieldDef kCatalogItemTypesFields[] = {
    {u"ObjectID", qeltFieldTypeOID},
    {u"UUID", qeltFieldTypeGUID, 38},
    {u"ParentTypeID", qeltFieldTypeGUID, 38},
    {u"Name", qeltFieldTypeString, 160},
};
constexpr IndexDef kCatalogItemTypesIndexes[] = {
    {u"CatItemTypesByUUID", kUnique, kNoNulls, kOnUUID},
    {u"CatItemTypesByParentTypeID", kRepeating, kNoNulls, kOnParentTypeID},
    {u"CatItemTypesByName", kRepeating, kNoNulls, kOnName},
};

constexpr FieldDef kCatalogRelationshipsFields[] = {
    {u"ObjectID", qeltFieldTypeOID},
    {u"UUID", qeltFieldTypeGlobalID, 38},
    {u"OriginID", qeltFieldTypeGUID, 38},
    {u"DestID", qeltFieldTypeGUID, 38},
    {u"Type", qeltFieldTypeGUID, 38},
    {u"Attributes", qeltFieldTypeXML, 0, kNullable},
    {u"Properties", qeltFieldTypeInteger, 0, kNullable},
};
constexpr IndexDef kCatalogRelationshipsIndexes[] = {
    {u"CatRelsByUUID", kUnique, kNoNulls, kOnUUID},
    {u"CatRelsByOriginID", kRepeating, kNoNulls, kOnOriginID},
    {u"CatRelsByDestinationID", kRepeating, kNoNulls, kOnDestID},
    {u"CatRelsByType", kRepeating, kNoNulls, kOnType},
};

constexpr FieldDef kCatalogRelationshipTypesFields[] = {
    {u"ObjectID", qeltFieldTypeOID},
    {u"UUID", qeltFieldTypeGUID, 38},
    {u"OrigItemTypeID", qeltFieldTypeGUID, 38},
    {u"DestItemTypeID", qeltFieldTypeGUID, 38},
    {u"Name", qeltFieldTypeString, 160},
    {u"ForwardLabel", qeltFieldTypeString, 255, kNullable},
    {u"BackwardLabel", qeltFieldTypeString, 255, kNullable},
    {u"IsContainment", qeltFieldTypeSmallInteger, 0, kNullable},
};
constexpr IndexDef kCatalogRelationshipTypesIndexes[] = {
    {u"CatRelTypesByUUID", kUnique, kNoNulls, kOnUUID},
    {u"CatRelTypesByOriginItemTypeID", kRepeating, kNoNulls, kOnOrigItemTypeID},
    {u"CatRelTypesByDestItemTypeID", kRepeating, kNoNulls, kOnDestItemTypeID},
    {u"CatRelTypesByName", kRepeating, kNoNulls, kOnName},
    {u"CatRelTypesByForwardLabel", kRepeating, kWithNulls, kOnForwardLabel},
    {u"CatRelTypesByBackwardLabel", kRepeating, kWithNulls, kOnBackwardLabel},
};

constexpr FieldDef kReplicaLogFields[] = {
    {u"ID", qeltFieldTypeOID},
    {u"ReplicaID", qeltFieldTypeInteger},
    {u"Event", qeltFieldTypeInteger},
    {u"ErrorCode", qeltFieldTypeInteger},
    {u"LogDate", qeltFieldTypeDate},
    {u"SourceBeginGen", qeltFieldTypeInteger},
    {u"SourceEndGen", qeltFieldTypeInteger},
    {u"TargetGen", qeltFieldTypeInteger},
};
constexpr IndexDef kReplicaLogIndexes[] = {
    {u"ReplicaLogByID", kUnique, kNoNulls, kOnID},
    {u"ReplicaLogByReplicaID", kRepeating, kNoNulls, kOnReplicaID},
};

constexpr FieldDef kDataVettorValidationErrorTableFields[] = {
    {u"Category", qeltFieldTypeInteger, 0, kNullable},
    {u"CorrectionDate", qeltFieldTypeDate, 0, kNullable},
    {u"VerificationDate", qeltFieldTypeDate, 0, kNullable},
};

constexpr FieldDef kValidationErrorTableFields[] = {
    {u"ObjectID", qeltFieldTypeOID},
    {u"FeatureClassID", qeltFieldTypeInteger},
    {u"FeatureObjectID", qeltFieldTypeInteger},
    {u"FeatureGlobalID", qeltFieldTypeGUID},
    {u"ErrorNumber", qeltFieldTypeInteger},
    {u"ErrorMessage", qeltFieldTypeString, 2000},
    {u"RuleType", qeltFieldTypeSmallInteger},
    {u"RuleName", qeltFieldTypeString, 64},
    {u"RuleID", qeltFieldTypeInteger},
    {u"RuleDescription", qeltFieldTypeString, 256, kNullable},
    {u"Severity", qeltFieldTypeInteger, 0, kNullable},
    {u"IsException", qeltFieldTypeSmallInteger, 0, kNullable},
    {u"ErrorStatus", qeltFieldTypeInteger, 0, kNullable},
    {u"ErrorPhase", qeltFieldTypeInteger, 0, kNullable},
    {u"CorrectionNotes", qeltFieldTypeString, 256, kNullable},
    {u"CorrectionTechnician", qeltFieldTypeString, 256, kNullable},
    {u"VerificationNotes", qeltFieldTypeString, 256, kNullable},
    {u"VerificationTechnician", qeltFieldTypeString, 256, kNullable},
    {u"CREATIONDATE", qeltFieldTypeDate},
    {u"CREATOR", qeltFieldTypeString, 255},
    {u"LASTUPDATE", qeltFieldTypeDate},
    {u"UPDATEDBY", qeltFieldTypeString, 255},
    {u"Shape", qeltFieldTypeGeometry, 0, kNullable},
};

constexpr FieldDef kTerrainClassesFields[] = {
    {u"ClassID", qeltFieldTypeInteger},
    {u"TerrainID", qeltFieldTypeInteger},
    {u"GroupID", qeltFieldTypeInteger},
    {u"Status", qeltFieldTypeInteger},
    {u"HeightField", qeltFieldTypeString, 64, kNullable},
    {u"TagValueField", qeltFieldTypeString, 64, kNullable},
    {u"TFType", qeltFieldTypeInteger},
    {u"IsBase", qeltFieldTypeInteger},
    {u"Disconnected", qeltFieldTypeInteger},
    {u"ReservedFields", qeltFieldTypeBlob, 0, kNullable},
    {u"SourceName", qeltFieldTypeString, 160, kNullable},
    {u"ApplyToBaseTerrain", qeltFieldTypeInteger},
    {u"AutoGeneralize", qeltFieldTypeInteger},
    {u"LowerBound", qeltFieldTypeDouble},
    {u"UpperBound", qeltFieldTypeDouble},
    {u"PropertiesBlob", qeltFieldTypeBlob, 0, kNullable},
};

constexpr FieldDef kTerrainsFields[] = {
    {u"ID", qeltFieldTypeOID},
    {u"Version", qeltFieldTypeInteger},
    {u"DatabaseName", qeltFieldTypeString, 32, kNullable},
    {u"Owner", qeltFieldTypeString, 32, kNullable},
    {u"Name", qeltFieldTypeString, 160},
    {u"DatasetID", qeltFieldTypeInteger},
    {u"TileSize", qeltFieldTypeDouble},
    {u"CreateTime", qeltFieldTypeInteger},
    {u"UpdateTime", qeltFieldTypeInteger},
    {u"MaxBaseTerrainPoints", qeltFieldTypeInteger},
    {u"TerrainMinX", qeltFieldTypeDouble, 0, kNullable},
    {u"TerrainMinY", qeltFieldTypeDouble, 0, kNullable},
    {u"TerrainMinZ", qeltFieldTypeDouble, 0, kNullable},
    {u"TerrainMaxX", qeltFieldTypeDouble, 0, kNullable},
    {u"TerrainMaxY", qeltFieldTypeDouble, 0, kNullable},
    {u"TerrainMaxZ", qeltFieldTypeDouble, 0, kNullable},
    {u"DataMinX", qeltFieldTypeDouble, 0, kNullable},
    {u"DataMinY", qeltFieldTypeDouble, 0, kNullable},
    {u"DataMinZ", qeltFieldTypeDouble, 0, kNullable},
    {u"DataMaxX", qeltFieldTypeDouble, 0, kNullable},
    {u"DataMaxY", qeltFieldTypeDouble, 0, kNullable},
    {u"DataMaxZ", qeltFieldTypeDouble, 0, kNullable},
    {u"AoiMinX", qeltFieldTypeDouble, 0, kNullable},
    {u"AoiMinY", qeltFieldTypeDouble, 0, kNullable},
    {u"AoiMaxX", qeltFieldTypeDouble, 0, kNullable},
    {u"AoiMaxY", qeltFieldTypeDouble, 0, kNullable},
    {u"PropertiesBlob", qeltFieldTypeBlob, 0, kNullable},
};

constexpr FieldDef kTerrainZTolerancesFields[] = {
    {u"TerrainID", qeltFieldTypeInteger},  {u"Status", qeltFieldTypeInteger},
    {u"ZTolerance", qeltFieldTypeDouble},  {u"MaxScale", qeltFieldTypeInteger},
    {u"PointCount", qeltFieldTypeInteger}, {u"PropertiesBlob", qeltFieldTypeBlob, 0, kNullable},
};

constexpr FieldDef kReleaseInfoFields[] = {
    {u"Major", qeltFieldTypeInteger},
    {u"Minor", qeltFieldTypeInteger},
    {u"Bugfix", qeltFieldTypeInteger},
};

constexpr FieldDef kServiceItemsFields[] = {
    {u"ObjectID", qeltFieldTypeOID},
    {u"ItemType", qeltFieldTypeInteger},
    {u"ItemInfo", qeltFieldTypeString, 100000000},
    {u"ItemId", qeltFieldTypeInteger},
    {u"DatasetName", qeltFieldTypeString, 1024, kNullable},
    {u"AdvancedDrawingInfo", qeltFieldTypeString, 100000000, kNullable},
};

}  // namespace

constinit const TableDef s_tblCatalogItems{c_tnCatalogItems, kCatalogItemsFields,
                                           kCatalogItemsIndexes};
constinit const TableDef s_tblCatalogItemTypes{c_tnCatalogItemTypes, kCatalogItemTypesFields,
                                               kCatalogItemTypesIndexes};
constinit const TableDef s_tblCatalogRelationships{
    c_tnCatalogRelationships, kCatalogRelationshipsFields, kCatalogRelationshipsIndexes};
constinit const TableDef s_tblCatalogRelationshipTypes{c_tnCatalogRelationshipTypes,
                                                       kCatalogRelationshipTypesFields,
                                                       kCatalogRelationshipTypesIndexes};
constinit const TableDef s_tblReplicaLog{c_tnReplicaLog, kReplicaLogFields, kReplicaLogIndexes};
constinit const TableDef s_tblDataVettorValidationErrorTable{c_tnValidationErrors,
                                                             kDataVettorValidationErrorTableFields};
constinit const TableDef s_tblValidationErrorTable{c_tnValidationErrors,
                                                   kValidationErrorTableFields};
constinit const TableDef s_tblTerrainClasses{c_tnTerrainClasses, kTerrainClassesFields};
constinit const TableDef s_tblTerrains{c_tnTerrains, kTerrainsFields};
constinit const TableDef s_tblTerrainZTolerances{c_tnTerrainZTolerances, kTerrainZTolerancesFields};
constinit const TableDef s_tblReleaseInfo{c_tnReleaseInfo, kReleaseInfoFields};
constinit const TableDef s_tblServiceItems{c_tnServiceItems, kServiceItemsFields};

}  // namespace morvath
