/*
 * Defines the system tables of both network kinds as constant data and finds one by its name. Each
 * field row carries the generations in which it exists, so one array can describe several schemas.
 * Table() joins a field array, its length and a geometry type into a definition, and two public
 * arrays gather the definitions by network kind. A caller gets a definition from
 * FindMetadataTable, checks the table's own generation range, then walks Fields() and checks each
 * field's range too. The data is constant, so the returned pointers stay valid while the program
 * runs.
 */
#include "morvath/networks/util/system_table_definitions.h"

#include "morvath/model/class_ids/rows.h"
#include "morvath/platform/framework/text/case_folding.h"

namespace morvath {
namespace {

// All bits set, the same value as VARIANT_TRUE. Readers must test for nonzero, as
// MakeSystemTableFields does with isNullable; a comparison with 1 would miss it.
constexpr int16_t kA = -1;  // flag set
constexpr int16_t k0 = 0;   // flag clear

constexpr qeltFieldType kSmall = qeltFieldTypeSmallInteger;
constexpr qeltFieldType kInteger = qeltFieldTypeInteger;
constexpr qeltFieldType kDouble = qeltFieldTypeDouble;
constexpr qeltFieldType kString = qeltFieldTypeString;
constexpr qeltFieldType kDate = qeltFieldTypeDate;
constexpr qeltFieldType kOid = qeltFieldTypeOID;
// The row gives no shape. The geometry type comes from the table that uses the array, which lets
// one array serve point, line and polygon tables.
constexpr qeltFieldType kGeometry = qeltFieldTypeGeometry;
// A plain GUID column, not qeltFieldTypeGlobalID. None of the arrays holds a global ID field of
// that type; MakeSystemTableFields appends one on request.
constexpr qeltFieldType kGuid = qeltFieldTypeGUID;

/// The longest text that a configuration or a list of result types may hold.
constexpr int32_t kLongText = 1073741822;

// Fields: first and last generation, type, name, alias, flags A, B and C, length.

constexpr BNMetadataField kUNDirtyAreaFields[] = {
    {1, 6, kOid, u"OBJECTID", u"Object ID", k0, kA, k0, 0},
    {1, 6, kGeometry, u"DIRTYAREA", u"Dirty Area", k0, kA, k0, 0},
    {1, 6, kInteger, u"ISRETIRED", u"Is retired", k0, k0, k0, 0},
    {1, 6, kInteger, u"STATUS", u"Status", k0, k0, k0, 0},
    {1, 6, kInteger, u"SOURCEID", u"Network Source ID", kA, k0, k0, 0},
    {1, 6, kGuid, u"GUID", u"Feature Guid", kA, kA, k0, 0},
    {4, 6, kDouble, u"ERRORCODE", u"Error code", kA, k0, k0, 0},
    {4, 6, kString, u"ERRORMESSAGE", u"Error message", kA, k0, k0, 512},
    {1, 3, kInteger, u"UPDATETYPE", u"Update type", kA, kA, k0, 0},
    {1, 6, kDate, u"CREATIONDATE", u"Creation date", kA, k0, k0, 0},
    {1, 6, kString, u"CREATOR", u"Creator", kA, k0, k0, 255},
    {1, 6, kDate, u"LASTUPDATE", u"Last update", kA, k0, k0, 0},
    {1, 6, kString, u"UPDATEDBY", u"Updated by", kA, k0, k0, 255},
};

// Equals what kUNDirtyAreaFields yields for generations 1 to 3: the same 11 fields in the same
// order. A change to the early utility network columns doesn't reach this array by itself.
constexpr BNMetadataField kTNDirtyAreaFields[] = {
    {1, 3, kOid, u"OBJECTID", u"Object ID", k0, kA, k0, 0},
    {1, 3, kGeometry, u"DIRTYAREA", u"Dirty Area", k0, kA, k0, 0},
    {1, 3, kInteger, u"ISRETIRED", u"Is retired", k0, k0, k0, 0},
    {1, 3, kInteger, u"STATUS", u"Status", k0, k0, k0, 0},
    {1, 3, kInteger, u"SOURCEID", u"Network Source ID", kA, k0, k0, 0},
    {1, 3, kGuid, u"GUID", u"Feature Guid", kA, kA, k0, 0},
    {1, 3, kInteger, u"UPDATETYPE", u"Update type", kA, kA, k0, 0},
    {1, 3, kDate, u"CREATIONDATE", u"Creation date", kA, k0, k0, 0},
    {1, 3, kString, u"CREATOR", u"Creator", kA, k0, k0, 255},
    {1, 3, kDate, u"LASTUPDATE", u"Last update", kA, k0, k0, 0},
    {1, 3, kString, u"UPDATEDBY", u"Updated by", kA, k0, k0, 255},
};

// Generations 1 to 3 get 13 of these fields. From generation 4 on, PERCENTALONG, STATUS, ERRORCODE
// and ERRORMESSAGE join them, which makes 17. The position in the array is also the column order,
// so the four new columns come before the creation and update columns.
constexpr BNMetadataField kUNAssociationFields[] = {
    {1, 6, kOid, u"OBJECTID", u"Object ID", k0, k0, k0, 0},
    {1, 6, kInteger, u"FROMNETWORKSOURCEID", u"From network source ID", k0, k0, k0, 0},
    {1, 6, kGuid, u"FROMGLOBALID", u"From global ID", k0, kA, k0, 0},
    {1, 6, kInteger, u"FROMTERMINALID", u"From terminal ID", kA, k0, k0, 0},
    {1, 6, kInteger, u"TONETWORKSOURCEID", u"To network source ID", k0, k0, k0, 0},
    {1, 6, kGuid, u"TOGLOBALID", u"To global ID", k0, kA, k0, 0},
    {1, 6, kInteger, u"TOTERMINALID", u"To terminal ID", kA, k0, k0, 0},
    {1, 6, kInteger, u"ASSOCIATIONTYPE", u"Association type", k0, k0, k0, 0},
    {1, 6, kSmall, u"ISCONTENTVISIBLE", u"Is content visible", k0, k0, k0, 0},
    {4, 6, kDouble, u"PERCENTALONG", u"Percentage along", kA, k0, k0, 0},
    {4, 6, kInteger, u"STATUS", u"Status", k0, k0, k0, 0},
    {4, 6, kDouble, u"ERRORCODE", u"Error code", kA, k0, k0, 0},
    {4, 6, kString, u"ERRORMESSAGE", u"Error message", kA, k0, k0, 512},
    {1, 6, kDate, u"CREATIONDATE", u"Creation date", kA, k0, k0, 0},
    {1, 6, kString, u"CREATOR", u"Creator", kA, k0, k0, 255},
    {1, 6, kDate, u"LASTUPDATE", u"Last update", kA, k0, k0, 0},
    {1, 6, kString, u"UPDATEDBY", u"Updated by", kA, k0, k0, 255},
};

// The 13 fields that a utility network has in generations 1 to 3, without the four that start at
// generation 4.
constexpr BNMetadataField kTNAssociationFields[] = {
    {1, 3, kOid, u"OBJECTID", u"Object ID", k0, k0, k0, 0},
    {1, 3, kInteger, u"FROMNETWORKSOURCEID", u"From network source ID", k0, k0, k0, 0},
    {1, 3, kGuid, u"FROMGLOBALID", u"From global ID", k0, kA, k0, 0},
    {1, 3, kInteger, u"FROMTERMINALID", u"From terminal ID", kA, k0, k0, 0},
    {1, 3, kInteger, u"TONETWORKSOURCEID", u"To network source ID", k0, k0, k0, 0},
    {1, 3, kGuid, u"TOGLOBALID", u"To global ID", k0, kA, k0, 0},
    {1, 3, kInteger, u"TOTERMINALID", u"To terminal ID", kA, k0, k0, 0},
    {1, 3, kInteger, u"ASSOCIATIONTYPE", u"Association type", k0, k0, k0, 0},
    {1, 3, kSmall, u"ISCONTENTVISIBLE", u"Is content visible", k0, k0, k0, 0},
    {1, 3, kDate, u"CREATIONDATE", u"Creation date", kA, k0, k0, 0},
    {1, 3, kString, u"CREATOR", u"Creator", kA, k0, k0, 255},
    {1, 3, kDate, u"LASTUPDATE", u"Last update", kA, k0, k0, 0},
    {1, 3, kString, u"UPDATEDBY", u"Updated by", kA, k0, k0, 255},
};

// GLOBALID is an ordinary GUID column that can't be null. It is the one field outside the trace
// configurations with flag C set.
constexpr BNMetadataField kAttributeOverrideFields[] = {
    {1, 6, kOid, u"OBJECTID", u"Object ID", k0, kA, k0, 0},
    {1, 6, kGuid, u"GLOBALID", u"Global ID", k0, k0, kA, 0},
};

// Terminal IDs are 16 bits wide here but 32 bits in the associations and rules, so code that
// carries them across must convert. They may be null, while the two global IDs may not.
constexpr BNMetadataField kConnectivityOverrideFields[] = {
    {1, 6, kOid, u"OBJECTID", u"Object ID", k0, kA, k0, 0},
    {1, 6, kGuid, u"FROMGLOBALID", u"From global ID", k0, k0, k0, 0},
    {1, 6, kSmall, u"FROMTERMINALID", u"From terminal ID", kA, k0, k0, 0},
    {1, 6, kGuid, u"TOGLOBALID", u"To global ID", k0, k0, k0, 0},
    {1, 6, kSmall, u"TOTERMINALID", u"To terminal ID", kA, k0, k0, 0},
};

// Only CREATIONDATE may be null. A writer must therefore put a number in every from, to and via
// column, even for a rule that makes no use of one of them.
constexpr BNMetadataField kRuleFields[] = {
    {1, 6, kOid, u"OBJECTID", u"Object ID", k0, kA, k0, 0},
    {1, 6, kInteger, u"RULETYPE", u"Rule type", k0, k0, k0, 0},
    {1, 6, kInteger, u"FROMNETWORKSOURCEID", u"From network source ID", k0, k0, k0, 0},
    {1, 6, kInteger, u"FROMASSETGROUP", u"From asset group", k0, k0, k0, 0},
    {1, 6, kInteger, u"FROMASSETTYPE", u"From asset type", k0, k0, k0, 0},
    {1, 6, kInteger, u"FROMTERMINALID", u"From terminal ID", k0, k0, k0, 0},
    {1, 6, kInteger, u"TONETWORKSOURCEID", u"To network source ID", k0, k0, k0, 0},
    {1, 6, kInteger, u"TOASSETGROUP", u"To asset group", k0, k0, k0, 0},
    {1, 6, kInteger, u"TOASSETTYPE", u"To asset type", k0, k0, k0, 0},
    {1, 6, kInteger, u"TOTERMINALID", u"To terminal ID", k0, k0, k0, 0},
    {1, 6, kInteger, u"VIANETWORKSOURCEID", u"View network source ID", k0, k0, k0, 0},
    {1, 6, kInteger, u"VIAASSETGROUP", u"Via asset group", k0, k0, k0, 0},
    {1, 6, kInteger, u"VIAASSETTYPE", u"Via asset type", k0, k0, k0, 0},
    {1, 6, kInteger, u"VIATERMINALID", u"Via terminal ID", k0, k0, k0, 0},
    {1, 6, kDate, u"CREATIONDATE", u"Creation date", kA, k0, k0, 0},
};

// Shared by both network kinds. The range 1 to 6 is right for the utility network; for the trace
// network the table's own range, 1 to 3, sets the limit.
constexpr BNMetadataField kSystemJunctionFields[] = {
    {1, 6, kOid, u"OBJECTID", u"Object ID", k0, kA, k0, 0},
    {1, 6, kGeometry, u"SHAPE", u"Shape", k0, kA, k0, 0},
};

// A row joins a subnetwork name to one controller name and one feature, so a subnetwork can take
// up several rows and SUBNETWORKNAME alone doesn't identify a row. The asset group and type are
// stored as text of up to 128 characters, not as codes as in the rules. The network source ID is a
// small integer here, though the other tables use a full integer.
constexpr BNMetadataField kSubnetworkFields[] = {
    {1, 6, kOid, u"OBJECTID", u"Object ID", k0, kA, k0, 0},
    {1, 6, kString, u"SUBNETWORKCONTROLLERNAME", u"Subnetwork controller name", k0, kA, k0, 64},
    {1, 6, kSmall, u"TIERRANK", u"Tier rank", k0, k0, k0, 0},
    {1, 6, kString, u"TIERNAME", u"Tier name", k0, k0, k0, 64},
    {1, 6, kSmall, u"TIERTOPOLOGYTYPE", u"Tier topology type", k0, k0, k0, 0},
    {1, 6, kGuid, u"FEATUREGLOBALID", u"Feature Global ID", k0, kA, k0, 0},
    {1, 6, kString, u"FEATUREASSETGROUP", u"Feature asset group", k0, k0, k0, 128},
    {1, 6, kString, u"FEATUREASSETTYPE", u"Feature asset type", k0, k0, k0, 128},
    {1, 6, kSmall, u"FEATURESOURCEID", u"Feature network source id", k0, k0, k0, 0},
    {1, 6, kDate, u"LASTUPDATESUBNETWORK", u"Last update subnetwork", kA, k0, k0, 0},
    {1, 6, kDate, u"LASTACKEXPORTSUBNETWORK", u"Last ack export subnetwork", kA, k0, k0, 0},
    {1, 6, kString, u"DOMAINNETWORKNAME", u"Domain network name", kA, k0, k0, 128},
    {1, 6, kSmall, u"ISDIRTY", u"Status", k0, k0, k0, 0},
    {1, 6, kSmall, u"ISDELETED", u"Is deleted", k0, k0, k0, 0},
    {1, 6, kGuid, u"SUBNETLINEGLOBALID", u"Subnet line global ID", kA, k0, k0, 0},
    {1, 6, kString, u"DESCRIPTION", u"Description", kA, k0, k0, 512},
    {1, 6, kString, u"NOTES", u"Notes", kA, k0, k0, 512},
    {1, 6, kString, u"SUBNETWORKNAME", u"Subnetwork name", k0, kA, k0, 64},
    {1, 6, kInteger, u"FEATURETERMINALID", u"Feature terminal ID", kA, k0, k0, 0},
    {1, 6, kDate, u"CREATIONDATE", u"Creation date", kA, k0, k0, 0},
    {1, 6, kString, u"CREATOR", u"Creator", kA, k0, k0, 255},
    {1, 6, kDate, u"LASTUPDATE", u"Last update", kA, k0, k0, 0},
    {1, 6, kString, u"UPDATEDBY", u"Updated by", kA, k0, k0, 255},
};

/// One array for the point, line and polygon errors of both kinds of network.
constexpr BNMetadataField kErrorFields[] = {
    {1, 3, kOid, u"OBJECTID", u"Object ID", k0, kA, k0, 0},
    {1, 3, kGeometry, u"SHAPE", u"Shape", k0, kA, k0, 0},
    {1, 3, kInteger, u"ORIGINFEATURESOURCEID", u"Origin Network Source ID", kA, kA, k0, 0},
    {1, 3, kGuid, u"ORIGINGLOBALID", u"Origin global ID", kA, kA, k0, 0},
    {1, 3, kInteger, u"DESTINATIONFEATURESOURCEID", u"Destination Network Source ID", kA, kA, k0,
     0},
    {1, 3, kGuid, u"DESTINATIONGLOBALID", u"Destination global ID", kA, kA, k0, 0},
    {1, 3, kSmall, u"ERRORTYPE", u"Error type", kA, kA, k0, 0},
    {1, 3, kString, u"ERRORTEXT", u"Error text", kA, kA, k0, 512},
    {1, 3, kDate, u"CREATIONDATE", u"Creation date", kA, k0, k0, 0},
    {1, 3, kString, u"CREATOR", u"Creator", kA, k0, k0, 255},
    {1, 3, kDate, u"LASTUPDATE", u"Last update", kA, k0, k0, 0},
    {1, 3, kString, u"UPDATEDBY", u"Updated by", kA, k0, k0, 255},
};

// Unlike in the other tables, CREATOR and CREATIONDATE can't be null, so whoever adds a row must
// fill them. LASTMODIFIEDDATE may stay null.
constexpr BNMetadataField kUNTraceConfigurationFields[] = {
    {5, 6, kOid, u"OBJECTID", u"Object ID", k0, kA, kA, 0},
    {5, 6, kString, u"CREATOR", u"Creator", k0, k0, k0, 255},
    {5, 6, kString, u"NAME", u"Trace configuration name", k0, k0, k0, 64},
    {5, 6, kString, u"DESCRIPTION", u"Description", kA, k0, k0, 255},
    {5, 6, kInteger, u"TRACETYPE", u"Trace type", k0, k0, k0, 0},
    {5, 6, kString, u"CONFIGURATION", u"Trace configuration", k0, k0, k0, kLongText},
    {5, 6, kString, u"RESULTTYPES", u"Result types", k0, k0, k0, kLongText},
    {5, 6, kDate, u"CREATIONDATE", u"Creation date", k0, k0, k0, 0},
    {5, 6, kDate, u"LASTMODIFIEDDATE", u"Last modified date", kA, k0, k0, 0},
    {5, 6, kInteger, u"MINNUMSTARTINGPOINTS", u"Minimum number of starting points", k0, k0, k0, 0},
    {5, 6, kString, u"TAGS", u"Tags", kA, k0, k0, 255},
};

// The same 11 columns as for the utility network, under other generations. The arrays can't be
// swapped: at generation 2 the utility network's rows, which start at 5, would all be filtered out
// and leave a table without fields.
constexpr BNMetadataField kTNTraceConfigurationFields[] = {
    {2, 3, kOid, u"OBJECTID", u"Object ID", k0, kA, kA, 0},
    {2, 3, kString, u"CREATOR", u"Creator", k0, k0, k0, 255},
    {2, 3, kString, u"NAME", u"Trace configuration name", k0, k0, k0, 64},
    {2, 3, kString, u"DESCRIPTION", u"Description", kA, k0, k0, 255},
    {2, 3, kInteger, u"TRACETYPE", u"Trace type", k0, k0, k0, 0},
    {2, 3, kString, u"CONFIGURATION", u"Trace configuration", k0, k0, k0, kLongText},
    {2, 3, kString, u"RESULTTYPES", u"Result types", k0, k0, k0, kLongText},
    {2, 3, kDate, u"CREATIONDATE", u"Creation date", k0, k0, k0, 0},
    {2, 3, kDate, u"LASTMODIFIEDDATE", u"Last modified date", kA, k0, k0, 0},
    {2, 3, kInteger, u"MINNUMSTARTINGPOINTS", u"Minimum number of starting points", k0, k0, k0, 0},
    {2, 3, kString, u"TAGS", u"Tags", kA, k0, k0, 255},
};

// Takes the array by reference, so the length comes from its type and follows each added or
// removed row. A plain pointer doesn't compile here, which rules out a wrong count.
template <size_t N>
constexpr int32_t CountOf(const BNMetadataField (&)[N]) {
  return static_cast<int32_t>(N);
}

// Builds one definition in the member order of BNMetadataTable. Name and alias have the same type,
// as do the two generations, so the compiler won't notice if a call swaps them. The definition
// keeps only a pointer to the fields, which must therefore be an array of static storage.
constexpr BNMetadataTable Table(int32_t first, int32_t last, const char16_t* name,
                                const char16_t* alias, const BNMetadataField* fields, int32_t count,
                                qeltGeometryType geometry, GUID classId, int32_t lastValue = 0) {
  // isFeature is derived from the geometry so that the two can't disagree: qeltGeometryPolygon
  // gives 1, qeltGeometryNull gives 0. The class ID isn't derived and has to be chosen to match.
  return {first,   last,     name,     alias,
          fields,  count,    geometry, geometry == qeltGeometryNull ? 0 : 1,
          classId, lastValue};
}

}  // namespace

// The count in the header must grow with this list. One entry too many fails to compile, but one
// too few leaves a zeroed entry whose null name FindMetadataTable would compare. By table range,
// generations 1 to 3 have 10 tables, generation 4 has 7 once the error tables end, and 5 and 6
// have 8 with the trace configurations.
const BNMetadataTable c_UNMetadataTables[c_UNMetadataTableCount] = {
    Table(1, 6, u"DirtyAreas", u"Dirty Areas", kUNDirtyAreaFields, CountOf(kUNDirtyAreaFields),
          qeltGeometryPolygon, kDirtyAreaFeatureClass),
    Table(1, 6, u"Associations", u"Associations", kUNAssociationFields,
          CountOf(kUNAssociationFields), qeltGeometryNull, kObjectClass),
    Table(1, 6, u"AttributeOverrides", u"Attribute Overrides", kAttributeOverrideFields,
          CountOf(kAttributeOverrideFields), qeltGeometryNull, kObjectClass),
    Table(1, 6, u"ConnectivityOverrides", u"Connectivity Overrides", kConnectivityOverrideFields,
          CountOf(kConnectivityOverrideFields), qeltGeometryNull, kObjectClass),
    Table(1, 6, u"Rules", u"Rules", kRuleFields, CountOf(kRuleFields), qeltGeometryNull,
          kObjectClass),
    Table(1, 6, u"SystemJunctions", u"System Junctions", kSystemJunctionFields,
          CountOf(kSystemJunctionFields), qeltGeometryPoint, kFeatureClass, 1),
    Table(1, 6, u"Subnetworks", u"Subnetworks", kSubnetworkFields, CountOf(kSubnetworkFields),
          qeltGeometryNull, kObjectClass),
    Table(1, 3, u"PointErrors", u"Point Errors", kErrorFields, CountOf(kErrorFields),
          qeltGeometryPoint, kFeatureClass),
    Table(1, 3, u"LineErrors", u"Line Errors", kErrorFields, CountOf(kErrorFields),
          qeltGeometryPolyline, kFeatureClass),
    Table(1, 3, u"PolygonErrors", u"Polygon Errors", kErrorFields, CountOf(kErrorFields),
          qeltGeometryPolygon, kFeatureClass),
    Table(5, 6, u"TraceConfigurations", u"Trace Configurations", kUNTraceConfigurationFields,
          CountOf(kUNTraceConfigurationFields), qeltGeometryNull, kObjectClass),
};

// Generation 1 has five tables, and 2 and 3 have six. Check the table's range before its fields':
// at generation 5 the SystemJunctions fields still count as present, though the table itself ended
// at 3.
const BNMetadataTable c_TNMetadataTables[c_TNMetadataTableCount] = {
    Table(1, 3, u"DirtyAreas", u"Dirty Areas", kTNDirtyAreaFields, CountOf(kTNDirtyAreaFields),
          qeltGeometryPolygon, kDirtyAreaFeatureClass),
    Table(1, 3, u"Associations", u"Associations", kTNAssociationFields,
          CountOf(kTNAssociationFields), qeltGeometryNull, kObjectClass),
    Table(1, 3, u"SystemJunctions", u"System Junctions", kSystemJunctionFields,
          CountOf(kSystemJunctionFields), qeltGeometryPoint, kFeatureClass, 1),
    Table(1, 3, u"PointErrors", u"Point Errors", kErrorFields, CountOf(kErrorFields),
          qeltGeometryPoint, kFeatureClass),
    Table(1, 3, u"LineErrors", u"Line Errors", kErrorFields, CountOf(kErrorFields),
          qeltGeometryPolyline, kFeatureClass),
    Table(2, 3, u"TraceConfigurations", u"Trace Configurations", kTNTraceConfigurationFields,
          CountOf(kTNTraceConfigurationFields), qeltGeometryNull, kObjectClass),
};

// Looks at the name only, not at the generation, so the result may be a table that the caller's
// schema lacks; test it with IsInGeneration. The caller doesn't own the result and must not free
// it.
const BNMetadataTable* FindMetadataTable(bool isUtilityNetwork, const char16_t* word) {
  // The arrays have 11 and 6 elements and so differ in type. Both branches are turned into spans
  // to give the conditional one common type.
  const std::span<const BNMetadataTable> tables =
      isUtilityNetwork ? std::span<const BNMetadataTable>(c_UNMetadataTables)
                       : std::span<const BNMetadataTable>(c_TNMetadataTables);
  for (const BNMetadataTable& table : tables) {
    // Case doesn't matter: "rules" finds "Rules" in a utility network. In a trace network the same
    // word runs through all six entries and ends in null.
    if (EqualsNoCase(TextView(word), table.name)) return &table;
  }
  return nullptr;
}

}  // namespace morvath
