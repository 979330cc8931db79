#pragma once

namespace morvath {

// KIV_Items
inline constexpr char16_t c_fnCatalogItemsObjectID[] = u"ObjectID";
inline constexpr char16_t c_fnCatalogItemsUUID[] = u"UUID";
inline constexpr char16_t c_fnCatalogItemsType[] = u"Type";
inline constexpr char16_t c_fnCatalogItemsName[] = u"Name";
inline constexpr char16_t c_fnCatalogItemsPhysicalName[] = u"PhysicalName";
inline constexpr char16_t c_fnCatalogItemsPath[] = u"Path";
inline constexpr char16_t c_fnCatalogItemsDatasetSubtype1[] = u"DatasetSubtype1";
inline constexpr char16_t c_fnCatalogItemsDatasetSubtype2[] = u"DatasetSubtype2";
inline constexpr char16_t c_fnCatalogItemsDatasetInfo1[] = u"DatasetInfo1";
inline constexpr char16_t c_fnCatalogItemsDatasetInfo2[] = u"DatasetInfo2";
inline constexpr char16_t c_fnCatalogItemsDefinition[] = u"Definition";
inline constexpr char16_t c_fnCatalogItemsDocumentation[] = u"Documentation";
inline constexpr char16_t c_fnCatalogItemsProperties[] = u"Properties";
inline constexpr char16_t c_fnCatalogItemsDefaults[] = u"Defaults";
inline constexpr char16_t c_fnCatalogItemsShape[] = u"Shape";
inline constexpr char16_t c_fnCatalogItemsURL[] = u"URL";
inline constexpr char16_t c_fnCatalogItemsItemInfo[] = u"ItemInfo";
inline constexpr char16_t c_fnCatalogItemsItemContingentValues[] = u"ContingentValues";

// KIV_ItemTypes
inline constexpr char16_t c_fnCatalogItemTypesObjectID[] = u"ObjectID";
inline constexpr char16_t c_fnCatalogItemTypesUUID[] = u"UUID";
inline constexpr char16_t c_fnCatalogItemTypesParentTypeID[] = u"ParentTypeID";
inline constexpr char16_t c_fnCatalogItemTypesName[] = u"Name";

// KIV_ItemRelationships
inline constexpr char16_t c_fnCatalogRelationshipsObjectID[] = u"ObjectID";
inline constexpr char16_t c_fnCatalogRelationshipsUUID[] = u"UUID";
inline constexpr char16_t c_fnCatalogRelationshipsOriginID[] = u"OriginID";
inline constexpr char16_t c_fnCatalogRelationshipsDestID[] = u"DestID";
inline constexpr char16_t c_fnCatalogRelationshipsType[] = u"Type";
inline constexpr char16_t c_fnCatalogRelationshipsAttributes[] = u"Attributes";
inline constexpr char16_t c_fnCatalogRelationshipsProperties[] = u"Properties";

// KIV_ItemRelationshipTypes
inline constexpr char16_t c_fnCatalogRelationshipTypesObjectID[] = u"ObjectID";
inline constexpr char16_t c_fnCatalogRelationshipTypesUUID[] = u"UUID";
inline constexpr char16_t c_fnCatalogRelationshipTypesOriginItemTypeID[] = u"OrigItemTypeID";
inline constexpr char16_t c_fnCatalogRelationshipTypesDestItemTypeID[] = u"DestItemTypeID";
inline constexpr char16_t c_fnCatalogRelationshipTypesName[] = u"Name";
inline constexpr char16_t c_fnCatalogRelationshipTypesForwardLabel[] = u"ForwardLabel";
inline constexpr char16_t c_fnCatalogRelationshipTypesBackwardLabel[] = u"BackwardLabel";
inline constexpr char16_t c_fnCatalogRelationshipTypesIsContainment[] = u"IsContainment";

// Service items (KIV_ServiceItems)
inline constexpr char16_t c_fnServiceItemType[] = u"ItemType";
inline constexpr char16_t c_fnServiceItemInfo[] = u"ItemInfo";
inline constexpr char16_t c_fnServiceItemId[] = u"ItemId";
inline constexpr char16_t c_fnServiceDatasetName[] = u"DatasetName";
inline constexpr char16_t c_fnAdvancedDrawingInfo[] = u"AdvancedDrawingInfo";

}  // namespace morvath
