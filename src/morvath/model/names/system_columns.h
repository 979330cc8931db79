/*
 * Gives the column names of the system tables that describe a database's schema: its classes,
 * relationships, rules, domains, networks, topologies and toolboxes. The constants are grouped by
 * table, and the comment over a group gives the table's real name, which can be shorter than the
 * one in the constants. Many texts recur from table to table, so equal text doesn't mean the same
 * column, and a join has to qualify it. The arrays are separate objects, so compare names by their
 * characters and not by address. Changing a text changes which column is asked for, while renaming
 * a constant affects the code alone.
 */
#pragma once

namespace morvath {

// KIV_Release
inline constexpr char16_t c_fnReleaseMajor[] = u"Major";
inline constexpr char16_t c_fnReleaseMinor[] = u"Minor";
// The release is spread over three columns, not kept as one string. The release columns of
// KIV_DataChanges have the same texts, Major, Minor and Bugfix.
inline constexpr char16_t c_fnReleaseBugfix[] = u"Bugfix";

// KIV_FeatureDataset
inline constexpr char16_t c_fnFeatureDatasetsID[] = u"ID";
// The table's name is singular, KIV_FeatureDataset, though the constants are plural. DatabaseName,
// Owner and Name recur as a trio in the tables of datasets, since a bare name doesn't tell two
// owners' datasets apart.
inline constexpr char16_t c_fnFeatureDatasetsDatabaseName[] = u"DatabaseName";
inline constexpr char16_t c_fnFeatureDatasetsOwner[] = u"Owner";
inline constexpr char16_t c_fnFeatureDatasetsName[] = u"Name";
inline constexpr char16_t c_fnFeatureDatasetsSRID[] = u"SRID";

// KIV_ObjectClasses
inline constexpr char16_t c_fnObjectClassesID[] = u"ID";
inline constexpr char16_t c_fnObjectClassesDatabaseName[] = u"DatabaseName";
inline constexpr char16_t c_fnObjectClassesOwner[] = u"Owner";
inline constexpr char16_t c_fnObjectClassesName[] = u"Name";
inline constexpr char16_t c_fnObjectClassesAliasName[] = u"AliasName";
inline constexpr char16_t c_fnObjectClassesModelName[] = u"ModelName";
inline constexpr char16_t c_fnObjectClassesCLSID[] = u"CLSID";
// Contains the text CLSID, which is a column of this table too, so a search by substring would
// take one for the other. Match the whole name.
inline constexpr char16_t c_fnObjectClassesEXTCLSID[] = u"EXTCLSID";
inline constexpr char16_t c_fnObjectClassesEXTPROPS[] = u"EXTPROPS";
inline constexpr char16_t c_fnObjectClassesSubtypeField[] = u"SubtypeField";
// KIV_RelClasses, KIV_GeomNetworks, KIV_Topologies, KIV_NetDatasets and KIV_ExtensionDatasets
// spell this column the same way. It is separate from the row's own ID.
inline constexpr char16_t c_fnObjectClassesDatasetID[] = u"DatasetID";

// KIV_FeatureClasses
inline constexpr char16_t c_fnFeatureClassesObjectClassID[] = u"ObjectClassID";
// No ID is declared for this table, whose class column is ObjectClassID. A lookup shared with
// KIV_ObjectClasses therefore has to change the column name along with the table.
inline constexpr char16_t c_fnFeatureClassesFeatureType[] = u"FeatureType";
inline constexpr char16_t c_fnFeatureClassesGeometryType[] = u"GeometryType";
inline constexpr char16_t c_fnFeatureClassesShapeField[] = u"ShapeField";
inline constexpr char16_t c_fnFeatureClassesGeomNetworkID[] = u"GeomNetworkID";
inline constexpr char16_t c_fnFeatureClassesGraphID[] = u"GraphID";

// KIV_RelClasses
inline constexpr char16_t c_fnRelationshipClassesID[] = u"ID";
inline constexpr char16_t c_fnRelationshipClassesDatabaseName[] = u"DatabaseName";
inline constexpr char16_t c_fnRelationshipClassesOwner[] = u"Owner";
inline constexpr char16_t c_fnRelationshipClassesName[] = u"Name";
inline constexpr char16_t c_fnRelationshipClassesOriginClassID[] = u"OriginClassID";
// Dest is short in the text as well, against a full Origin: OriginClassID pairs with DestClassID.
// Code that derives one side's column from the other's has to replace the whole word.
inline constexpr char16_t c_fnRelationshipClassesDestClassID[] = u"DestClassID";
inline constexpr char16_t c_fnRelationshipClassesForwardLabel[] = u"ForwardLabel";
inline constexpr char16_t c_fnRelationshipClassesBackwardLabel[] = u"BackwardLabel";
inline constexpr char16_t c_fnRelationshipClassesCardinality[] = u"Cardinality";
inline constexpr char16_t c_fnRelationshipClassesNotification[] = u"Notification";
inline constexpr char16_t c_fnRelationshipClassesIsComposite[] = u"IsComposite";
inline constexpr char16_t c_fnRelationshipClassesIsAttributed[] = u"IsAttributed";
// Side and kind of key are both in the name, giving four columns. OriginPrimaryKey and
// OriginForeignKey differ in the middle word alone, which is easy to misread in a column list.
inline constexpr char16_t c_fnRelationshipClassesOriginPrimaryKey[] = u"OriginPrimaryKey";
inline constexpr char16_t c_fnRelationshipClassesDestPrimaryKey[] = u"DestPrimaryKey";
inline constexpr char16_t c_fnRelationshipClassesOriginForeignKey[] = u"OriginForeignKey";
inline constexpr char16_t c_fnRelationshipClassesDestForeignKey[] = u"DestForeignKey";
inline constexpr char16_t c_fnRelationshipClassesDatasetID[] = u"DatasetID";

// KIV_Subtypes
inline constexpr char16_t c_fnSubtypesID[] = u"ID";
inline constexpr char16_t c_fnSubtypesClassID[] = u"ClassID";
// SubtypeCode here, but plain Subtype in KIV_AttrRules, KIV_SpatialRules and KIV_DefaultValues.
// Matching a subtype across them takes both spellings.
inline constexpr char16_t c_fnSubtypesSubtypeCode[] = u"SubtypeCode";
inline constexpr char16_t c_fnSubtypesSubtypeName[] = u"SubtypeName";

// KIV_ValidRules
inline constexpr char16_t c_fnValidationRulesID[] = u"ID";
inline constexpr char16_t c_fnValidationRulesRuleType[] = u"RuleType";
// KIV_AttrRules and KIV_RelRules have no ClassID among their constants, so the class of a rule is
// looked for here. This table's identifier is ID, while the tables for the separate kinds of rule
// use RuleID.
inline constexpr char16_t c_fnValidationRulesClassID[] = u"ClassID";
inline constexpr char16_t c_fnValidationRulesRuleCategory[] = u"RuleCategory";
inline constexpr char16_t c_fnValidationRulesHelpString[] = u"HelpString";

// KIV_AttrRules
inline constexpr char16_t c_fnAttributeRulesRuleID[] = u"RuleID";
inline constexpr char16_t c_fnAttributeRulesSubtype[] = u"Subtype";
inline constexpr char16_t c_fnAttributeRulesFieldName[] = u"FieldName";
// A domain is given here by name, with the same text as in KIV_Domains. KIV_RangeDomains and
// KIV_CodedDomains use DomainID instead.
inline constexpr char16_t c_fnAttributeRulesDomainName[] = u"DomainName";

// KIV_SpatialRules
inline constexpr char16_t c_fnSpatialRulesRuleID[] = u"RuleID";
inline constexpr char16_t c_fnSpatialRulesSubtype[] = u"Subtype";
inline constexpr char16_t c_fnSpatialRulesSpatialRel[] = u"SpatialRel";
inline constexpr char16_t c_fnSpatialRulesDistance[] = u"Distance";
// Ref keeps the class and subtype referred to apart from the rule's own Subtype in the same row.
inline constexpr char16_t c_fnSpatialRulesRefClassID[] = u"RefClassID";
inline constexpr char16_t c_fnSpatialRulesRefSubtype[] = u"RefSubtype";

// KIV_RelRules
inline constexpr char16_t c_fnRelationshipRulesRuleID[] = u"RuleID";
inline constexpr char16_t c_fnRelationshipRulesOriginSubtype[] = u"OriginSubtype";
// Limits come in pairs, a minimum and a maximum for either side. OriginMinCard and OriginMaxCard
// are answered by DestMinCard and DestMaxCard, and both pairs are needed to state the rule in
// full.
inline constexpr char16_t c_fnRelationshipRulesOriginMinCard[] = u"OriginMinCard";
inline constexpr char16_t c_fnRelationshipRulesOriginMaxCard[] = u"OriginMaxCard";
inline constexpr char16_t c_fnRelationshipRulesDestSubtype[] = u"DestSubtype";
inline constexpr char16_t c_fnRelationshipRulesDestMinCard[] = u"DestMinCard";
inline constexpr char16_t c_fnRelationshipRulesDestMaxCard[] = u"DestMaxCard";

// KIV_EdgeConnRules
inline constexpr char16_t c_fnEdgeConnRulesRuleID[] = u"RuleID";
// Edge rules name their sides From and To, not Origin and Dest as KIV_RelRules does, so column
// names can't be built by one scheme for both tables.
inline constexpr char16_t c_fnEdgeConnRulesFromClassID[] = u"FromClassID";
inline constexpr char16_t c_fnEdgeConnRulesFromSubtype[] = u"FromSubtype";
inline constexpr char16_t c_fnEdgeConnRulesToClassID[] = u"ToClassID";
inline constexpr char16_t c_fnEdgeConnRulesToSubtype[] = u"ToSubtype";
// One column with a plural name. KIV_JnConnRules instead has separate columns for a junction's
// class and subtype.
inline constexpr char16_t c_fnEdgeConnRulesJunctions[] = u"Junctions";

// KIV_JnConnRules
inline constexpr char16_t c_fnJnConnRulesRuleID[] = u"RuleID";
// Class, subtype, minimum and maximum are declared for the edge and then again for the junction.
// The texts differ in the first word alone, so EdgeMinCard corresponds to JunctionMinCard.
inline constexpr char16_t c_fnJnConnRulesEdgeClassID[] = u"EdgeClassID";
inline constexpr char16_t c_fnJnConnRulesEdgeSubtype[] = u"EdgeSubtype";
inline constexpr char16_t c_fnJnConnRulesEdgeMinCard[] = u"EdgeMinCard";
inline constexpr char16_t c_fnJnConnRulesEdgeMaxCard[] = u"EdgeMaxCard";
inline constexpr char16_t c_fnJnConnRulesJunctionClassID[] = u"JunctionClassID";
inline constexpr char16_t c_fnJnConnRulesJunctionSubtype[] = u"JunctionSubtype";
inline constexpr char16_t c_fnJnConnRulesJunctionMinCard[] = u"JunctionMinCard";
inline constexpr char16_t c_fnJnConnRulesJunctionMaxCard[] = u"JunctionMaxCard";
inline constexpr char16_t c_fnJnConnRulesIsDefault[] = u"IsDefault";

// KIV_Domains
inline constexpr char16_t c_fnDomainsID[] = u"ID";
inline constexpr char16_t c_fnDomainsOwner[] = u"Owner";
// DomainName, not Name, and no DatabaseName is declared. A lookup written for KIV_ObjectClasses
// doesn't carry over to domains by changing the table alone.
inline constexpr char16_t c_fnDomainsDomainName[] = u"DomainName";
inline constexpr char16_t c_fnDomainsDescription[] = u"Description";
inline constexpr char16_t c_fnDomainsDomainType[] = u"DomainType";
inline constexpr char16_t c_fnDomainsFieldType[] = u"FieldType";
inline constexpr char16_t c_fnDomainsMergePolicy[] = u"MergePolicy";
inline constexpr char16_t c_fnDomainsSplitPolicy[] = u"SplitPolicy";

// KIV_RangeDomains
inline constexpr char16_t c_fnRangeDomainsDomainID[] = u"DomainID";
// A range has a column for either end, whereas KIV_CodedDomains has the single column CodedValues.
// Both tables point to their domain by DomainID.
inline constexpr char16_t c_fnRangeDomainsMinValue[] = u"MinValue";
inline constexpr char16_t c_fnRangeDomainsMaxValue[] = u"MaxValue";

// KIV_CodedDomains
inline constexpr char16_t c_fnCodedValueDomainsDomainID[] = u"DomainID";
inline constexpr char16_t c_fnCodedValueDomainsCodedValues[] = u"CodedValues";

// KIV_DefaultValues
inline constexpr char16_t c_fnDefaultValuesClassID[] = u"ClassID";
// No ID is declared for this table, so a default is found by class, field and subtype together.
// Leaving the subtype out of a filter can match several rows for one field.
inline constexpr char16_t c_fnDefaultValuesFieldName[] = u"FieldName";
inline constexpr char16_t c_fnDefaultValuesSubtype[] = u"Subtype";
// Text and numeric defaults have separate columns. KIV_FieldInfo splits them too, but as
// DefaultValueString and DefaultValueNumber, so the constants of the two tables aren't
// interchangeable.
inline constexpr char16_t c_fnDefaultValuesDefaultString[] = u"DefaultString";
inline constexpr char16_t c_fnDefaultValuesDefaultNumber[] = u"DefaultNumber";

// KIV_AnnoSymbols
inline constexpr char16_t c_fnAnnoSymbolsID[] = u"ID";
inline constexpr char16_t c_fnAnnoSymbolsSymbol[] = u"Symbol";

// KIV_GeomNetworks
inline constexpr char16_t c_fnGeomNetworksID[] = u"ID";
inline constexpr char16_t c_fnGeomNetworksDatabaseName[] = u"DatabaseName";
inline constexpr char16_t c_fnGeomNetworksOwner[] = u"Owner";
inline constexpr char16_t c_fnGeomNetworksName[] = u"Name";
inline constexpr char16_t c_fnGeomNetworksNetworkType[] = u"NetworkType";
// This column sets the list apart from that of KIV_Networks, which has IndexType and Normalized in
// its place. The other texts of the two tables are the same, so a query sent to the wrong one may
// fail on these columns alone.
inline constexpr char16_t c_fnGeomNetworksDatasetID[] = u"DatasetID";

// KIV_Networks
inline constexpr char16_t c_fnNetworksID[] = u"ID";
inline constexpr char16_t c_fnNetworksDatabaseName[] = u"DatabaseName";
inline constexpr char16_t c_fnNetworksOwner[] = u"Owner";
inline constexpr char16_t c_fnNetworksName[] = u"Name";
inline constexpr char16_t c_fnNetworksNetworkType[] = u"NetworkType";
inline constexpr char16_t c_fnNetworksIndexType[] = u"IndexType";
inline constexpr char16_t c_fnNetworksNormalized[] = u"Normalized";

// KIV_NetClasses
inline constexpr char16_t c_fnNetClassesClassID[] = u"ClassID";
// A row ties a class to a network, so filtering by ClassID or by NetworkID alone answers different
// questions.
inline constexpr char16_t c_fnNetClassesNetworkID[] = u"NetworkID";
inline constexpr char16_t c_fnNetClassesEnabledField[] = u"EnabledField";
inline constexpr char16_t c_fnNetClassesAncillaryRole[] = u"AncillaryRole";
inline constexpr char16_t c_fnNetClassesAncillaryField[] = u"AncillaryField";

// KIV_NetWeights
inline constexpr char16_t c_fnNetWeightsID[] = u"OID";
inline constexpr char16_t c_fnNetWeightsNetworkID[] = u"NetworkID";
inline constexpr char16_t c_fnNetWeightsName[] = u"Name";
// A column apart from the identifier, whose text in this table is OID and not the usual ID.
// NetworkID and WeightID are the texts that this table has in common with KIV_NetWeightAsocs.
inline constexpr char16_t c_fnNetWeightsWeightID[] = u"WeightID";
inline constexpr char16_t c_fnNetWeightsWeightType[] = u"WeightType";
inline constexpr char16_t c_fnNetWeightsBitGateSize[] = u"BitGateSize";
inline constexpr char16_t c_fnNetWeightsDefaultNumber[] = u"DefaultNumber";
inline constexpr char16_t c_fnNetWeightsElementTypes[] = u"ElementTypes";

// KIV_NetWeightAsocs
inline constexpr char16_t c_fnNetWeightAsocsNetworkID[] = u"NetworkID";
inline constexpr char16_t c_fnNetWeightAsocsWeightID[] = u"WeightID";
// The table is given by name here, where KIV_NetClasses uses ClassID, so going from one to the
// other takes a step through the class's name.
inline constexpr char16_t c_fnNetWeightAsocsTableName[] = u"TableName";
inline constexpr char16_t c_fnNetWeightAsocsFieldName[] = u"FieldName";

// KIV_UserMetadata
inline constexpr char16_t c_fnUserMetadataID[] = u"ID";
inline constexpr char16_t c_fnUserMetadataDatabaseName[] = u"DatabaseName";
inline constexpr char16_t c_fnUserMetadataOwner[] = u"Owner";
inline constexpr char16_t c_fnUserMetadataName[] = u"Name";
// Narrows DatabaseName, Owner and Name by the kind of dataset. KIV_ReplicaDatasets and
// KIV_ExtensionDatasets use the same text.
inline constexpr char16_t c_fnUserMetadataDatasetType[] = u"DatasetType";
inline constexpr char16_t c_fnUserMetadataXml[] = u"Xml";

// KIV_FieldInfo
inline constexpr char16_t c_fnFieldInfoClassID[] = u"ClassID";
// FieldName by itself doesn't identify a field, because different classes can have fields of the
// same name. Use it together with ClassID.
inline constexpr char16_t c_fnFieldInfoFieldName[] = u"FieldName";
inline constexpr char16_t c_fnFieldInfoAliasName[] = u"AliasName";
inline constexpr char16_t c_fnFieldInfoModelName[] = u"ModelName";
// DefaultDomainName has no Subtype column beside it, while KIV_AttrRules has a DomainName together
// with a Subtype.
inline constexpr char16_t c_fnFieldInfoDefaultDomainName[] = u"DefaultDomainName";
inline constexpr char16_t c_fnFieldInfoDefaultValueString[] = u"DefaultValueString";
inline constexpr char16_t c_fnFieldInfoDefaultValueNumber[] = u"DefaultValueNumber";
inline constexpr char16_t c_fnFieldInfoIsRequired[] = u"IsRequired";
inline constexpr char16_t c_fnFieldInfoIsSubtypeFixed[] = u"IsSubtypeFixed";
inline constexpr char16_t c_fnFieldInfoIsEditable[] = u"IsEditable";

// KIV_Extensions
inline constexpr char16_t c_fnExtensionsID[] = u"ID";
inline constexpr char16_t c_fnExtensionsName[] = u"Name";
inline constexpr char16_t c_fnExtensionsCLSID[] = u"CLSID";

// KIV_Topologies
inline constexpr char16_t c_fnTopologiesID[] = u"ID";
inline constexpr char16_t c_fnTopologiesDatabaseName[] = u"DatabaseName";
inline constexpr char16_t c_fnTopologiesOwner[] = u"Owner";
inline constexpr char16_t c_fnTopologiesName[] = u"Name";
inline constexpr char16_t c_fnTopologiesDatasetID[] = u"DatasetID";
// KIV_NetDatasets and KIV_ExtensionDatasets have a Properties column too, but KIV_ObjectClasses
// has EXTPROPS.
inline constexpr char16_t c_fnTopologiesProperties[] = u"Properties";

// KIV_TopoClasses
inline constexpr char16_t c_fnTopoClassesClassID[] = u"ClassID";
// Written in full here and shortened to TopoID in the data-change message tables.
inline constexpr char16_t c_fnTopoClassesTopologyID[] = u"TopologyID";
inline constexpr char16_t c_fnTopoClassesWeight[] = u"Weight";
// The rank is split in two, one column for XY and one for Z, so code that copies a class's
// settings has to carry both.
inline constexpr char16_t c_fnTopoClassesXYRank[] = u"XYRank";
inline constexpr char16_t c_fnTopoClassesZRank[] = u"ZRank";
inline constexpr char16_t c_fnTopoClassesEventsOnAnalyze[] = u"EventsOnAnalyze";

// KIV_TopoRules
inline constexpr char16_t c_fnTopoRulesRuleID[] = u"RuleID";
inline constexpr char16_t c_fnTopoRulesOriginClassID[] = u"OriginClassID";
inline constexpr char16_t c_fnTopoRulesOriginSubtype[] = u"OriginSubtype";
// Read this together with OriginSubtype, because the subtype column alone doesn't tell whether a
// rule takes in the whole class. AllDestSubtypes does the same for the destination.
inline constexpr char16_t c_fnTopoRulesAllOriginSubtypes[] = u"AllOriginSubtypes";
inline constexpr char16_t c_fnTopoRulesDestClassID[] = u"DestClassID";
inline constexpr char16_t c_fnTopoRulesDestSubtype[] = u"DestSubtype";
inline constexpr char16_t c_fnTopoRulesAllDestSubtypes[] = u"AllDestSubtypes";
inline constexpr char16_t c_fnTopoRulesTopologyRuleType[] = u"TopologyRuleType";
inline constexpr char16_t c_fnTopoRulesName[] = u"Name";
// The text is RuleGUID, beside a RuleID in the same table. The message tables call theirs
// TopoRuleGUID.
inline constexpr char16_t c_fnTopoRulesGUID[] = u"RuleGUID";

// KIV_RasterCatalogs
inline constexpr char16_t c_fnRasterCatalogsObjectClassID[] = u"ObjectClassID";
// As in KIV_FeatureClasses, the class column of this table is ObjectClassID and no ID is declared.
inline constexpr char16_t c_fnRasterCatalogsRasterField[] = u"RasterField";
inline constexpr char16_t c_fnRasterCatalogsIsRasterDataset[] = u"IsRasterDataset";

// KIV_Toolboxes
inline constexpr char16_t c_fnToolboxesID[] = u"ID";
// The constant is shortened to DB but the text is the usual DatabaseName.
inline constexpr char16_t c_fnToolboxesDB[] = u"DatabaseName";
inline constexpr char16_t c_fnToolboxesOwner[] = u"Owner";
inline constexpr char16_t c_fnToolboxesName[] = u"Name";
// Alias here, but AliasName in KIV_ObjectClasses and KIV_FieldInfo. DisplayName below is a further
// column, so a toolbox has three names to keep apart.
inline constexpr char16_t c_fnToolboxesAlias[] = u"Alias";
inline constexpr char16_t c_fnToolboxesHelpFile[] = u"HelpFile";
inline constexpr char16_t c_fnToolboxesHelpContext[] = u"HelpContext";
inline constexpr char16_t c_fnToolboxesDisplayName[] = u"DisplayName";

// KIV_NetDatasets
inline constexpr char16_t c_fnNetDatasetsID[] = u"ID";
// The texts of this list are the same as those for KIV_Topologies, so the table's name alone tells
// the two queries apart.
inline constexpr char16_t c_fnNetDatasetsDatabaseName[] = u"DatabaseName";
inline constexpr char16_t c_fnNetDatasetsOwner[] = u"Owner";
inline constexpr char16_t c_fnNetDatasetsName[] = u"Name";
inline constexpr char16_t c_fnNetDatasetsDatasetID[] = u"DatasetID";
inline constexpr char16_t c_fnNetDatasetsProperties[] = u"Properties";

// KIV_ExtensionDatasets
inline constexpr char16_t c_fnExtensionDatasetsID[] = u"ID";
// The one text this list adds to that of KIV_NetDatasets. Rows of more than one kind can share the
// table, so a reader after one kind has to filter on it.
inline constexpr char16_t c_fnExtensionDatasetsDatasetType[] = u"DatasetType";
inline constexpr char16_t c_fnExtensionDatasetsDatabaseName[] = u"DatabaseName";
inline constexpr char16_t c_fnExtensionDatasetsOwner[] = u"Owner";
inline constexpr char16_t c_fnExtensionDatasetsName[] = u"Name";
inline constexpr char16_t c_fnExtensionDatasetsDatasetID[] = u"DatasetID";
inline constexpr char16_t c_fnExtensionDatasetsProperties[] = u"Properties";

}  // namespace morvath
