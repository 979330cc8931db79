// The tables of the older schema form, one for each kind of schema object.

#include "morvath/catalog/definitions/system_table_defs.h"
#include "morvath/model/names/system_tables.h"

namespace morvath {
namespace {

using namespace table_def_words;

constexpr IndexFieldDef kOnCLSID[] = {{u"CLSID"}};
constexpr IndexFieldDef kOnClassID[] = {{u"ClassID"}};
constexpr IndexFieldDef kOnDatasetID[] = {{u"DatasetID"}};
constexpr IndexFieldDef kOnDomainID[] = {{u"DomainID"}};
constexpr IndexFieldDef kOnDomainNameOwner[] = {{u"DomainName"}, {u"Owner"}};
constexpr IndexFieldDef kOnFieldName[] = {{u"FieldName"}};
constexpr IndexFieldDef kOnGeomNetworkID[] = {{u"GeomNetworkID"}};
constexpr IndexFieldDef kOnGraphID[] = {{u"GraphID"}};
constexpr IndexFieldDef kOnID[] = {{u"ID"}};
constexpr IndexFieldDef kOnModelName[] = {{u"ModelName"}};
constexpr IndexFieldDef kOnName[] = {{u"Name"}};
constexpr IndexFieldDef kOnNetworkIDWeightID[] = {{u"NetworkID"}, {u"WeightID"}};
constexpr IndexFieldDef kOnObjectClassID[] = {{u"ObjectClassID"}};
constexpr IndexFieldDef kOnQualifiedName[] = {{u"Name"}, {u"Owner"}, {u"DatabaseName"}};
constexpr IndexFieldDef kOnQualifiedNameAndType[] = {
    {u"Name"}, {u"Owner"}, {u"DatabaseName"}, {u"DatasetType"}};
constexpr IndexFieldDef kOnReplicaID[] = {{u"ReplicaID"}};
constexpr IndexFieldDef kOnRuleGUID[] = {{u"RuleGUID"}};
constexpr IndexFieldDef kOnRuleID[] = {{u"RuleID"}};
constexpr IndexFieldDef kOnSRID[] = {{u"SRID"}};
constexpr IndexFieldDef kOnTopologyID[] = {{u"TopologyID"}};

constexpr FieldDef kReleaseFields[] = {
    {u"Major", qeltFieldTypeInteger},
    {u"Minor", qeltFieldTypeInteger},
    {u"Bugfix", qeltFieldTypeInteger},
};

constexpr FieldDef kFeatureDatasetsFields[] = {
    {u"ID", qeltFieldTypeOID},
    {u"DatabaseName", qeltFieldTypeString, 32, kNullable},
    {u"Owner", qeltFieldTypeString, 32, kNullable},
    {u"Name", qeltFieldTypeString, 160},
    {u"SRID", qeltFieldTypeInteger},
};
constexpr IndexDef kFeatureDatasetsIndexes[] = {
    {u"FeatureDatasetByName", kUnique, kWithNulls, kOnQualifiedName},
    {u"FeatureDatasetBySRID", kRepeating, kNoNulls, kOnSRID},
};

constexpr FieldDef kObjectClassesFields[] = {
    {u"ID", qeltFieldTypeOID},
    {u"DatabaseName", qeltFieldTypeString, 32, kNullable},
    {u"Owner", qeltFieldTypeString, 32, kNullable},
    {u"Name", qeltFieldTypeString, 160},
    {u"AliasName", qeltFieldTypeString, 160, kNullable},
    {u"ModelName", qeltFieldTypeString, 160, kNullable},
    {u"CLSID", qeltFieldTypeString, 38},
    {u"EXTCLSID", qeltFieldTypeString, 38, kNullable},
    {u"EXTPROPS", qeltFieldTypeBlob, 0, kNullable},
    {u"SubtypeField", qeltFieldTypeString, 64, kNullable},
    {u"DatasetID", qeltFieldTypeInteger, 0, kNullable},
};
constexpr IndexDef kObjectClassesIndexes[] = {
    {u"ObjectClassByName", kUnique, kWithNulls, kOnQualifiedName},
    {u"ObjectClassByDatasetID", kRepeating, kWithNulls, kOnDatasetID},
    {u"ObjectClassByModelName", kRepeating, kWithNulls, kOnModelName},
};

constexpr FieldDef kFeatureClassesFields[] = {
    {u"ObjectClassID", qeltFieldTypeInteger},
    {u"FeatureType", qeltFieldTypeInteger},
    {u"GeometryType", qeltFieldTypeInteger},
    {u"ShapeField", qeltFieldTypeString, 64},
    {u"GeomNetworkID", qeltFieldTypeInteger, 0, kNullable},
    {u"GraphID", qeltFieldTypeInteger, 0, kNullable},
};
constexpr IndexDef kFeatureClassesIndexes[] = {
    {u"FeatureClassByObjectClassID", kUnique, kNoNulls, kOnObjectClassID},
    {u"FeatureClassByGeomNetworkID", kRepeating, kWithNulls, kOnGeomNetworkID},
    {u"FeatureClassByGraphID", kRepeating, kWithNulls, kOnGraphID},
};

constexpr FieldDef kFieldInfoFields[] = {
    {u"ClassID", qeltFieldTypeInteger},
    {u"FieldName", qeltFieldTypeString, 160},
    {u"AliasName", qeltFieldTypeString, 160, kNullable},
    {u"ModelName", qeltFieldTypeString, 160, kNullable},
    {u"DefaultDomainName", qeltFieldTypeString, 160, kNullable},
    {u"DefaultValueString", qeltFieldTypeString, 160, kNullable},
    {u"DefaultValueNumber", qeltFieldTypeDouble, 0, kNullable},
    {u"IsRequired", qeltFieldTypeInteger, 0, kNullable},
    {u"IsSubtypeFixed", qeltFieldTypeInteger, 0, kNullable},
    {u"IsEditable", qeltFieldTypeInteger, 0, kNullable},
};
constexpr IndexDef kFieldInfoIndexes[] = {
    {u"FieldInfoByClassId", kRepeating, kNoNulls, kOnClassID},
    {u"FieldInfoByFieldName", kRepeating, kNoNulls, kOnFieldName},
};

constexpr FieldDef kRelationshipClassesFields[] = {
    {u"ID", qeltFieldTypeOID},
    {u"DatabaseName", qeltFieldTypeString, 32, kNullable},
    {u"Owner", qeltFieldTypeString, 32, kNullable},
    {u"Name", qeltFieldTypeString, 160},
    {u"OriginClassID", qeltFieldTypeInteger},
    {u"DestClassID", qeltFieldTypeInteger},
    {u"ForwardLabel", qeltFieldTypeString, 255, kNullable},
    {u"BackwardLabel", qeltFieldTypeString, 255, kNullable},
    {u"Cardinality", qeltFieldTypeInteger},
    {u"Notification", qeltFieldTypeInteger},
    {u"IsComposite", qeltFieldTypeInteger},
    {u"IsAttributed", qeltFieldTypeInteger},
    {u"OriginPrimaryKey", qeltFieldTypeString, 64, kNullable},
    {u"DestPrimaryKey", qeltFieldTypeString, 64, kNullable},
    {u"OriginForeignKey", qeltFieldTypeString, 64, kNullable},
    {u"DestForeignKey", qeltFieldTypeString, 64, kNullable},
    {u"DatasetID", qeltFieldTypeInteger, 0, kNullable},
};
constexpr IndexDef kRelationshipClassesIndexes[] = {
    {u"RelationshipClassByName", kUnique, kWithNulls, kOnQualifiedName},
};

constexpr FieldDef kGeomNetworksFields[] = {
    {u"ID", qeltFieldTypeOID},
    {u"DatabaseName", qeltFieldTypeString, 32, kNullable},
    {u"Owner", qeltFieldTypeString, 32, kNullable},
    {u"Name", qeltFieldTypeString, 160},
    {u"NetworkType", qeltFieldTypeInteger},
    {u"DatasetID", qeltFieldTypeInteger},
};
constexpr IndexDef kGeomNetworksIndexes[] = {
    {u"GeomNetworksByName", kUnique, kWithNulls, kOnQualifiedName},
};

constexpr FieldDef kNetworksFields[] = {
    {u"ID", qeltFieldTypeOID},
    {u"DatabaseName", qeltFieldTypeString, 32, kNullable},
    {u"Owner", qeltFieldTypeString, 32, kNullable},
    {u"Name", qeltFieldTypeString, 160},
    {u"NetworkType", qeltFieldTypeInteger},
    {u"IndexType", qeltFieldTypeInteger, 0, kNullable},
    {u"Normalized", qeltFieldTypeInteger, 0, kNullable},
};
constexpr IndexDef kNetworksIndexes[] = {
    {u"NetworksByName", kUnique, kWithNulls, kOnQualifiedName},
};

constexpr FieldDef kNetClassesFields[] = {
    {u"ClassID", qeltFieldTypeInteger},
    {u"NetworkID", qeltFieldTypeInteger},
    {u"EnabledField", qeltFieldTypeString, 64, kNullable},
    {u"AncillaryRole", qeltFieldTypeInteger, 0, kNullable},
    {u"AncillaryField", qeltFieldTypeString, 64, kNullable},
};

constexpr FieldDef kNetWeightsFields[] = {
    {u"OID", qeltFieldTypeOID},
    {u"NetworkID", qeltFieldTypeInteger},
    {u"Name", qeltFieldTypeString, 160},
    {u"WeightID", qeltFieldTypeInteger},
    {u"WeightType", qeltFieldTypeInteger},
    {u"BitGateSize", qeltFieldTypeInteger},
    {u"ElementTypes", qeltFieldTypeInteger},
};
constexpr IndexDef kNetWeightsIndexes[] = {
    {u"NetWeightsByID", kUnique, kWithNulls, kOnNetworkIDWeightID},
};

constexpr FieldDef kNetWeightAsocsFields[] = {
    {u"NetworkID", qeltFieldTypeInteger},
    {u"WeightID", qeltFieldTypeInteger},
    {u"TableName", qeltFieldTypeString, 160},
    {u"FieldName", qeltFieldTypeString, 64},
};

constexpr FieldDef kValidationRulesFields[] = {
    {u"ID", qeltFieldTypeOID},
    {u"RuleType", qeltFieldTypeInteger},
    {u"ClassID", qeltFieldTypeInteger},
    {u"RuleCategory", qeltFieldTypeInteger},
    {u"HelpString", qeltFieldTypeString, 160, kNullable},
};

constexpr FieldDef kAttributeRulesFields[] = {
    {u"RuleID", qeltFieldTypeInteger},
    {u"Subtype", qeltFieldTypeInteger},
    {u"FieldName", qeltFieldTypeString, 64},
    {u"DomainName", qeltFieldTypeString, 160},
};
constexpr IndexDef kAttributeRulesIndexes[] = {
    {u"AttributeRuleByRuleID", kUnique, kNoNulls, kOnRuleID},
};

constexpr FieldDef kRelationshipRulesFields[] = {
    {u"RuleID", qeltFieldTypeInteger},        {u"OriginSubtype", qeltFieldTypeInteger},
    {u"OriginMinCard", qeltFieldTypeInteger}, {u"OriginMaxCard", qeltFieldTypeInteger},
    {u"DestSubtype", qeltFieldTypeInteger},   {u"DestMinCard", qeltFieldTypeInteger},
    {u"DestMaxCard", qeltFieldTypeInteger},
};
constexpr IndexDef kRelationshipRulesIndexes[] = {
    {u"RelationshipRuleByRuleID", kUnique, kNoNulls, kOnRuleID},
};

constexpr FieldDef kEdgeConnRulesFields[] = {
    {u"RuleID", qeltFieldTypeInteger},      {u"FromClassID", qeltFieldTypeInteger},
    {u"FromSubtype", qeltFieldTypeInteger}, {u"ToClassID", qeltFieldTypeInteger},
    {u"ToSubtype", qeltFieldTypeInteger},   {u"Junctions", qeltFieldTypeBlob},
};
constexpr IndexDef kEdgeConnRulesIndexes[] = {
    {u"EdgeConnRuleByRuleID", kUnique, kNoNulls, kOnRuleID},
};

constexpr FieldDef kJnConnRulesFields[] = {
    {u"RuleID", qeltFieldTypeInteger},          {u"EdgeClassID", qeltFieldTypeInteger},
    {u"EdgeSubtype", qeltFieldTypeInteger},     {u"JunctionClassID", qeltFieldTypeInteger},
    {u"JunctionSubtype", qeltFieldTypeInteger}, {u"EdgeMinCard", qeltFieldTypeInteger},
    {u"EdgeMaxCard", qeltFieldTypeInteger},     {u"JunctionMinCard", qeltFieldTypeInteger},
    {u"JunctionMaxCard", qeltFieldTypeInteger}, {u"IsDefault", qeltFieldTypeInteger, 0, kNullable},
};
constexpr IndexDef kJnConnRulesIndexes[] = {
    {u"JnConnRuleByRuleID", kUnique, kNoNulls, kOnRuleID},
};

constexpr FieldDef kTopologiesFields[] = {
    {u"ID", qeltFieldTypeOID},
    {u"DatabaseName", qeltFieldTypeString, 32, kNullable},
    {u"Owner", qeltFieldTypeString, 32, kNullable},
    {u"Name", qeltFieldTypeString, 160},
    {u"DatasetID", qeltFieldTypeInteger},
    {u"Properties", qeltFieldTypeBlob, 0, kNullable},
};
constexpr IndexDef kTopologiesIndexes[] = {
    {u"TopologyByID", kUnique, kNoNulls, kOnID},
    {u"TopologyByName", kUnique, kNoNulls, kOnName},
    {u"TopologyByDatasetID", kRepeating, kNoNulls, kOnDatasetID},
};

constexpr FieldDef kTopologyRulesFields[] = {
    {u"RuleID", qeltFieldTypeInteger},
    {u"OriginClassID", qeltFieldTypeInteger},
    {u"OriginSubtype", qeltFieldTypeInteger},
    {u"AllOriginSubtypes", qeltFieldTypeInteger},
    {u"DestClassID", qeltFieldTypeInteger},
    {u"DestSubtype", qeltFieldTypeInteger},
    {u"AllDestSubtypes", qeltFieldTypeInteger},
    {u"TopologyRuleType", qeltFieldTypeInteger},
    {u"Name", qeltFieldTypeString, 160, kNullable},
    {u"RuleGUID", qeltFieldTypeString, 38},
};
constexpr IndexDef kTopologyRulesIndexes[] = {
    {u"TopologyRuleByRuleID", kUnique, kNoNulls, kOnRuleID},
    {u"TopologyRuleByGUID", kUnique, kNoNulls, kOnRuleGUID},
};

constexpr FieldDef kTopologyClassesFields[] = {
    {u"ClassID", qeltFieldTypeInteger}, {u"TopologyID", qeltFieldTypeInteger},
    {u"Weight", qeltFieldTypeDouble},   {u"XYRank", qeltFieldTypeInteger},
    {u"ZRank", qeltFieldTypeInteger},   {u"EventsOnAnalyze", qeltFieldTypeInteger},
};
constexpr IndexDef kTopologyClassesIndexes[] = {
    {u"TopologyClassByClassID", kUnique, kNoNulls, kOnClassID},
    {u"TopologyClassByTopologyID", kRepeating, kNoNulls, kOnTopologyID},
};

constexpr FieldDef kDefaultValuesFields[] = {
    {u"ClassID", qeltFieldTypeInteger},
    {u"FieldName", qeltFieldTypeString, 64},
    {u"Subtype", qeltFieldTypeInteger},
    {u"DefaultNumber", qeltFieldTypeDouble, 0, kNullable},
    {u"DefaultString", qeltFieldTypeString, 160, kNullable},
};
constexpr IndexDef kDefaultValuesIndexes[] = {
    {u"ValuesClassByID", kRepeating, kNoNulls, kOnClassID},
};

constexpr FieldDef kSubtypesFields[] = {
    {u"ID", qeltFieldTypeOID},
    {u"ClassID", qeltFieldTypeInteger},
    {u"SubtypeCode", qeltFieldTypeInteger},
    {u"SubtypeName", qeltFieldTypeString, 160},
};
constexpr IndexDef kSubtypesIndexes[] = {
    {u"SubtypeByClassByID", kRepeating, kNoNulls, kOnClassID},
};

constexpr FieldDef kDomainsFields[] = {
    {u"ID", qeltFieldTypeOID},
    {u"Owner", qeltFieldTypeString, 32, kNullable},
    {u"DomainName", qeltFieldTypeString, 160},
    {u"DomainType", qeltFieldTypeInteger},
    {u"Description", qeltFieldTypeString, 160, kNullable},
    {u"FieldType", qeltFieldTypeInteger},
    {u"MergePolicy", qeltFieldTypeInteger},
    {u"SplitPolicy", qeltFieldTypeInteger},
};
constexpr IndexDef kDomainsIndexes[] = {
    {u"DomainByName", kUnique, kWithNulls, kOnDomainNameOwner},
};

constexpr FieldDef kRangeDomainsFields[] = {
    {u"DomainID", qeltFieldTypeInteger},
    {u"MinValue", qeltFieldTypeDouble},
    {u"MaxValue", qeltFieldTypeDouble},
};
constexpr IndexDef kRangeDomainsIndexes[] = {
    {u"RangeDomainByID", kUnique, kNoNulls, kOnDomainID},
};

constexpr FieldDef kCodedValueDomainsFields[] = {
    {u"DomainID", qeltFieldTypeInteger},
    {u"CodedValues", qeltFieldTypeBlob},
};
constexpr IndexDef kCodedValueDomainsIndexes[] = {
    {u"ValueDomainByID", kUnique, kNoNulls, kOnDomainID},
};

constexpr FieldDef kUserMetadataFields[] = {
    {u"ID", qeltFieldTypeOID},
    {u"DatabaseName", qeltFieldTypeString, 32, kNullable},
    {u"Owner", qeltFieldTypeString, 32, kNullable},
    {u"Name", qeltFieldTypeString, 160},
    {u"DatasetType", qeltFieldTypeInteger},
    {u"Xml", qeltFieldTypeBlob},
};
constexpr IndexDef kUserMetadataIndexes[] = {
    {u"UserMetadataByName", kUnique, kWithNulls, kOnQualifiedNameAndType},
};

constexpr FieldDef kExtensionsFields[] = {
    {u"ID", qeltFieldTypeOID},
    {u"Name", qeltFieldTypeString, 160},
    {u"CLSID", qeltFieldTypeString, 38},
};
constexpr IndexDef kExtensionsIndexes[] = {
    {u"ExtensionsByName", kUnique, kNoNulls, kOnName},
    {u"ExtensionsByCLSID", kUnique, kNoNulls, kOnCLSID},
};

constexpr FieldDef kAnnoSymbolsFields[] = {
    {u"ID", qeltFieldTypeOID},
    {u"Symbol", qeltFieldTypeBlob, 0, kNullable},
};

constexpr FieldDef kReplicasFields[] = {
    {u"ID", qeltFieldTypeOID},
    {u"Name", qeltFieldTypeString, 32},
    {u"Owner", qeltFieldTypeString, 32, kNullable},
    {u"Version", qeltFieldTypeString, 64},
    {u"ParentID", qeltFieldTypeInteger},
    {u"RepDate", qeltFieldTypeDate},
    {u"DefQuery", qeltFieldTypeBlob},
    {u"RepGuid", qeltFieldTypeString, 38},
    {u"RepCInfo", qeltFieldTypeString, 1800},
    {u"Role", qeltFieldTypeInteger},
};
constexpr IndexDef kReplicasIndexes[] = {
    {u"ReplicasByName", kUnique, kNoNulls, kOnName},
};

constexpr FieldDef kReplicasExFields[] = {
    {u"ID", qeltFieldTypeOID},
    {u"ReplicaID", qeltFieldTypeInteger},
    {u"RProps", qeltFieldTypeBlob},
    {u"DProps", qeltFieldTypeBlob},
};

constexpr FieldDef kReplicaDatasetsFields[] = {
    {u"ID", qeltFieldTypeOID},
    {u"ReplicaID", qeltFieldTypeInteger},
    {u"DatasetType", qeltFieldTypeInteger},
    {u"DatasetID", qeltFieldTypeInteger},
    {u"ParentOwner", qeltFieldTypeString, 32},
    {u"ParentDB", qeltFieldTypeString, 32, kNullable},
};
constexpr IndexDef kReplicaDatasetsIndexes[] = {
    {u"ReplicasById", kRepeating, kNoNulls, kOnReplicaID},
};

constexpr FieldDef kToolboxes90Fields[] = {
    {u"ID", qeltFieldTypeOID},
    {u"DatabaseName", qeltFieldTypeString, 32, kNullable},
    {u"Owner", qeltFieldTypeString, 32, kNullable},
    {u"Name", qeltFieldTypeString, 160},
    {u"Alias", qeltFieldTypeString, 160, kNullable},
    {u"HelpFile", qeltFieldTypeString, 160, kNullable},
    {u"HelpContext", qeltFieldTypeInteger, 0, kNullable},
};
constexpr IndexDef kToolboxes90Indexes[] = {
    {u"ToolboxesByName", kUnique, kNoNulls, kOnName},
};

constexpr FieldDef kToolboxesFields[] = {
    {u"ID", qeltFieldTypeOID},
    {u"DatabaseName", qeltFieldTypeString, 32, kNullable},
    {u"Owner", qeltFieldTypeString, 32, kNullable},
    {u"Name", qeltFieldTypeString, 160},
    {u"DisplayName", qeltFieldTypeString, 255, kNullable},
    {u"Alias", qeltFieldTypeString, 160, kNullable},
    {u"HelpFile", qeltFieldTypeString, 160, kNullable},
    {u"HelpContext", qeltFieldTypeInteger, 0, kNullable},
};
constexpr IndexDef kToolboxesIndexes[] = {
    {u"ToolboxesByName", kUnique, kNoNulls, kOnName},
};

constexpr FieldDef kRasterCatalogsFields[] = {
    {u"ObjectClassID", qeltFieldTypeInteger},
    {u"RasterField", qeltFieldTypeString, 64, kNullable},
    {u"IsRasterDataset", qeltFieldTypeInteger},
};
constexpr IndexDef kRasterCatalogsIndexes[] = {
    {u"RasterCatalogByObjectClassID", kUnique, kNoNulls, kOnObjectClassID},
};

constexpr FieldDef kNetDatasetsFields[] = {
    {u"ID", qeltFieldTypeOID},
    {u"DatabaseName", qeltFieldTypeString, 32, kNullable},
    {u"Owner", qeltFieldTypeString, 32, kNullable},
    {u"Name", qeltFieldTypeString, 160},
    {u"DatasetID", qeltFieldTypeInteger},
    {u"Properties", qeltFieldTypeBlob, 0, kNullable},
};
constexpr IndexDef kNetDatasetsIndexes[] = {
    {u"ByName", kUnique, kWithNulls, kOnQualifiedName},
};

constexpr FieldDef kExtensionDatasetsFields[] = {
    {u"ID", qeltFieldTypeOID},
    {u"DatabaseName", qeltFieldTypeString, 32, kNullable},
    {u"Owner", qeltFieldTypeString, 32, kNullable},
    {u"Name", qeltFieldTypeString, 160},
    {u"DatasetID", qeltFieldTypeInteger},
    {u"Properties", qeltFieldTypeBlob, 0, kNullable},
    {u"DatasetType", qeltFieldTypeInteger, 0, kNullable},
};
constexpr IndexDef kExtensionDatasetsIndexes[] = {
    {u"ExtensionDatasetsByName", kUnique, kWithNulls, kOnQualifiedName},
};

}  // namespace

constinit const TableDef s_tblRelease{c_tnRelease, kReleaseFields};
constinit const TableDef s_tblFeatureDatasets{c_tnFeatureDatasets, kFeatureDatasetsFields,
                                              kFeatureDatasetsIndexes};
constinit const TableDef s_tblObjectClasses{c_tnObjectClasses, kObjectClassesFields,
                                            kObjectClassesIndexes};
constinit const TableDef s_tblFeatureClasses{c_tnFeatureClasses, kFeatureClassesFields,
                                             kFeatureClassesIndexes};
constinit const TableDef s_tblFieldInfo{c_tnFieldInfo, kFieldInfoFields, kFieldInfoIndexes};
constinit const TableDef s_tblRelationshipClasses{
    c_tnRelationshipClasses, kRelationshipClassesFields, kRelationshipClassesIndexes};
constinit const TableDef s_tblGeomNetworks{c_tnGeomNetworks, kGeomNetworksFields,
                                           kGeomNetworksIndexes};
constinit const TableDef s_tblNetworks{c_tnNetworks, kNetworksFields, kNetworksIndexes};
constinit const TableDef s_tblNetClasses{c_tnNetClasses, kNetClassesFields};
constinit const TableDef s_tblNetWeights{c_tnNetWeights, kNetWeightsFields, kNetWeightsIndexes};
constinit const TableDef s_tblNetWeightAsocs{c_tnNetWeightAsocs, kNetWeightAsocsFields};
constinit const TableDef s_tblValidationRules{c_tnValidationRules, kValidationRulesFields};
constinit const TableDef s_tblAttributeRules{c_tnAttributeRules, kAttributeRulesFields,
                                             kAttributeRulesIndexes};
constinit const TableDef s_tblRelationshipRules{c_tnRelationshipRules, kRelationshipRulesFields,
                                                kRelationshipRulesIndexes};
constinit const TableDef s_tblEdgeConnRules{c_tnEdgeConnRules, kEdgeConnRulesFields,
                                            kEdgeConnRulesIndexes};
constinit const TableDef s_tblJnConnRules{c_tnJnConnRules, kJnConnRulesFields, kJnConnRulesIndexes};
constinit const TableDef s_tblTopologies{c_tnTopologies, kTopologiesFields, kTopologiesIndexes};
constinit const TableDef s_tblTopologyRules{c_tnTopoRules, kTopologyRulesFields,
                                            kTopologyRulesIndexes};
constinit const TableDef s_tblTopologyClasses{c_tnTopoClasses, kTopologyClassesFields,
                                              kTopologyClassesIndexes};
constinit const TableDef s_tblDefaultValues{c_tnDefaultValues, kDefaultValuesFields,
                                            kDefaultValuesIndexes};
constinit const TableDef s_tblSubtypes{c_tnSubtypes, kSubtypesFields, kSubtypesIndexes};
constinit const TableDef s_tblDomains{c_tnDomains, kDomainsFields, kDomainsIndexes};
constinit const TableDef s_tblRangeDomains{c_tnRangeDomains, kRangeDomainsFields,
                                           kRangeDomainsIndexes};
constinit const TableDef s_tblCodedValueDomains{c_tnCodedValueDomains, kCodedValueDomainsFields,
                                                kCodedValueDomainsIndexes};
constinit const TableDef s_tblUserMetadata{c_tnUserMetadata, kUserMetadataFields,
                                           kUserMetadataIndexes};
constinit const TableDef s_tblExtensions{c_tnExtensions, kExtensionsFields, kExtensionsIndexes};
constinit const TableDef s_tblAnnoSymbols{c_tnAnnoSymbols, kAnnoSymbolsFields};
constinit const TableDef s_tblReplicas{c_tnReplicas, kReplicasFields, kReplicasIndexes};
constinit const TableDef s_tblReplicasEx{c_tnReplicasEx, kReplicasExFields};
constinit const TableDef s_tblReplicaDatasets{c_tnReplicaDatasets, kReplicaDatasetsFields,
                                              kReplicaDatasetsIndexes};
constinit const TableDef s_tblToolboxes90{c_tnToolboxes, kToolboxes90Fields, kToolboxes90Indexes};
constinit const TableDef s_tblToolboxes{c_tnToolboxes, kToolboxesFields, kToolboxesIndexes};
constinit const TableDef s_tblRasterCatalogs{c_tnRasterCatalogs, kRasterCatalogsFields,
                                             kRasterCatalogsIndexes};
constinit const TableDef s_tblNetDatasets{c_tnNetDatasets, kNetDatasetsFields, kNetDatasetsIndexes};
constinit const TableDef s_tblExtensionDatasets{c_tnExtensionDatasets, kExtensionDatasetsFields,
                                                kExtensionDatasetsIndexes};

}  // namespace morvath
