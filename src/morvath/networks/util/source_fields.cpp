/*
 * Builds a compile-time table of the fields that belong to each usage type of a source, and
 * answers from it whether the network itself keeps a field. Of stamps reusable field descriptions
 * into rows, and c_UNSourceFields publishes them. IsSystemMaintainedUNField goes from the table to
 * its network, definition and source, turns the usage type into a word through kUsageWords and
 * searches the rows for it. Fields that depend on the tiers can't stand in a fixed table, so they
 * are tested afterwards against the definition. IsSystemTable works on the name alone.
 */
#include "morvath/networks/util/source_fields.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "morvath/catalog/controllers/network_sources.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/networks/definitions/utility_network_definition.h"
#include "morvath/networks/util/system_table_definitions.h"
#include "morvath/platform/framework/text/case_folding.h"

namespace morvath {
namespace {

// The flags are 16 bits wide with -1 for true, as in VARIANT_TRUE, so test them against 0 and not
// against 1.
constexpr int16_t kTrue = -1;

/// The definition of one field, before it is given to a usage type.
struct Field {
  // The constants below are initialized by position. Moving or inserting a member here changes
  // what their numbers mean, and a swap among the integer members can compile unnoticed.
  const char16_t* name;
  const char16_t* alias;
  qeltFieldType type;
  int16_t flagA = 0;
  int16_t flagB = 0;
  int32_t length = 0;
  int16_t flagC = 0;
  int16_t notSystemMaintained = 0;
  const char16_t* defaultValue = nullptr;
};

// The kTrue at the end is notSystemMaintained: users set this field, so its rows don't make the
// field test answer true.
constexpr Field kAssetGroup{u"ASSETGROUP", u"Asset group", qeltFieldTypeInteger, 0, 0, 0, 0, kTrue};
constexpr Field kAssetType{u"ASSETTYPE", u"Asset type", qeltFieldTypeSmallInteger, 0, 0, 0, 0,
                           kTrue};
// Differs from kPlainAssociationStatus in flagB alone. Devices, junction objects, edge objects and
// the structure types take this one; lines, assemblies and junctions take the plain one.
constexpr Field kAssociationStatus{u"ASSOCIATIONSTATUS", u"Association status",
                                   qeltFieldTypeSmallInteger, 0, kTrue};
constexpr Field kPlainAssociationStatus{u"ASSOCIATIONSTATUS", u"Association status",
                                        qeltFieldTypeSmallInteger};
constexpr Field kIsSubnetworkController{u"ISSUBNETWORKCONTROLLER", u"Is subnetwork controller",
                                        qeltFieldTypeSmallInteger, 0, kTrue};
constexpr Field kIsConnected{u"ISCONNECTED", u"Is connected", qeltFieldTypeSmallInteger, 0, kTrue};
// After the type come flagA 0, flagB 0, length 2000, flagC 1 and notSystemMaintained 0, so this
// field is the network's to keep; the closing text is its default value.
constexpr Field kSubnetworkControllerName{u"SUBNETWORKCONTROLLERNAME",
                                          u"Subnetwork controller name",
                                          qeltFieldTypeString,
                                          0,
                                          0,
                                          2000,
                                          1,
                                          0,
                                          u"Unknown"};
constexpr Field kTierName{u"TIERNAME", u"Tier name", qeltFieldTypeSmallInteger};
constexpr Field kTierRank{u"TIERRANK", u"Tier rank", qeltFieldTypeInteger};
constexpr Field kTerminalConfiguration{u"TERMINALCONFIGURATION",
                                       u"Terminal path",
                                       qeltFieldTypeString,
                                       0,
                                       0,
                                       128,
                                       0,
                                       kTrue,
                                       u"Default"};
// The first kTrue is flagB and the second is notSystemMaintained, which leaves the field to users.
constexpr Field kFromDeviceTerminal{u"FROMDEVICETERMINAL",
                                    u"From device terminal",
                                    qeltFieldTypeSmallInteger,
                                    0,
                                    kTrue,
                                    0,
                                    0,
                                    kTrue};
constexpr Field kToDeviceTerminal{
    u"TODEVICETERMINAL", u"To device terminal", qeltFieldTypeSmallInteger, 0, kTrue, 0, 0, kTrue};
constexpr Field kSubnetworkName{
    u"SUBNETWORKNAME", u"Subnetwork name", qeltFieldTypeString, 0, 0, 64, 0, 0, u"Unknown"};
constexpr Field kIsDirty{u"ISDIRTY", u"Status", qeltFieldTypeSmallInteger};
constexpr Field kSubnetworkControllerNames{u"SUBNETWORKCONTROLLERNAMES",
                                           u"Subnetwork controller names",
                                           qeltFieldTypeString,
                                           0,
                                           0,
                                           1073741822,
                                           0,
                                           0,
                                           u"Unknown"};
// This kTrue stands in flagA's place. notSystemMaintained keeps its 0, so the date counts as kept
// by the network.
constexpr Field kLastUpdateSubnetwork{u"LASTUPDATESUBNETWORK", u"Last update subnetwork",
                                      qeltFieldTypeDate, kTrue};
constexpr Field kLastAckExportSubnetwork{u"LASTACKEXPORTSUBNETWORK", u"Last ack export subnetwork",
                                         qeltFieldTypeDate, kTrue};
constexpr Field kSupportedSubnetworkName{
    u"SUBNETWORKNAME", u"Supported subnetwork name", qeltFieldTypeString, 0, 0, 2000, 1, 0,
    u"Unknown"};

// Copies a field into a row for one usage type. The members are spelled out because a row begins
// with the structure flag and the usage, which Field lacks. The strings are literals passed as
// pointers, so the rows own nothing.
constexpr UNSourceFieldDef Of(const char16_t* usage, const Field& field, int16_t structure = 0) {
  return {structure,         usage,       field.name,   field.alias, field.type,
          field.flagA,       field.flagB, field.length, field.flagC, field.notSystemMaintained,
          field.defaultValue};
}

// The rows that Device and JunctionObject share. A macro can expand into several initializers in
// the middle of the array, which one function call can't.
#define MORVATH_DEVICE_FIELDS(usage)                                                    \
  Of(usage, kAssetGroup), Of(usage, kAssetType), Of(usage, kAssociationStatus),         \
      Of(usage, kIsSubnetworkController), Of(usage, kIsConnected),                      \
      Of(usage, kSubnetworkControllerName), Of(usage, kTierName), Of(usage, kTierRank), \
      Of(usage, kTerminalConfiguration)
// Passes kTrue as the structure flag, which Of otherwise leaves at 0, so the five structure types
// get the same four fields.
#define MORVATH_STRUCTURE_FIELDS(usage)                        \
  Of(usage, kAssetGroup, kTrue), Of(usage, kAssetType, kTrue), \
      Of(usage, kAssociationStatus, kTrue), Of(usage, kSupportedSubnetworkName, kTrue)

// The search in IsSystemMaintainedUNField compares usage words, not positions, so the order of the
// rows doesn't matter to it. The spelling does: a word that isn't in kUsageWords would leave its
// rows unfound.
constexpr UNSourceFieldDef kSourceFields[] = {
    MORVATH_DEVICE_FIELDS(u"Device"),
    Of(u"Line", kAssetGroup),
    Of(u"Line", kAssetType),
    Of(u"Line", kPlainAssociationStatus),
    Of(u"Line", kIsConnected),
    Of(u"Line", kFromDeviceTerminal),
    Of(u"Line", kToDeviceTerminal),
    Of(u"Assembly", kAssetGroup),
    Of(u"Assembly", kAssetType),
    Of(u"Assembly", kPlainAssociationStatus),
    Of(u"Junction", kAssetGroup),
    Of(u"Junction", kAssetType),
    Of(u"Junction", kPlainAssociationStatus),
    Of(u"Junction", kIsConnected),
    Of(u"SubnetLine", kSubnetworkName),
    Of(u"SubnetLine", kIsDirty),
    Of(u"SubnetLine", kTierName),
    Of(u"SubnetLine", kSubnetworkControllerNames),
    Of(u"SubnetLine", kLastUpdateSubnetwork),
    Of(u"SubnetLine", kLastAckExportSubnetwork),
    MORVATH_DEVICE_FIELDS(u"JunctionObject"),
    Of(u"EdgeObject", kAssetGroup),
    Of(u"EdgeObject", kAssetType),
    Of(u"EdgeObject", kAssociationStatus),
    Of(u"EdgeObject", kIsConnected),
    MORVATH_STRUCTURE_FIELDS(u"StructureJunction"),
    MORVATH_STRUCTURE_FIELDS(u"StructureLine"),
    MORVATH_STRUCTURE_FIELDS(u"StructureBoundary"),
    MORVATH_STRUCTURE_FIELDS(u"StructureJunctionObject"),
    MORVATH_STRUCTURE_FIELDS(u"StructureEdgeObject"),
};
// Twice 9 rows for Device and JunctionObject, twice 6 for Line and SubnetLine, twice 4 for
// Junction and EdgeObject, 3 for Assembly and five times 4 for the structure types make 61. Change
// the number together with the rows.
static_assert(std::size(kSourceFields) == 61);

#undef MORVATH_DEVICE_FIELDS
#undef MORVATH_STRUCTURE_FIELDS

/// The usage words of the table, by usage type 0 to 11.
constexpr const char16_t* kUsageWords[] = {u"Device",
                                           u"Junction",
                                           u"Line",
                                           u"Assembly",
                                           u"SubnetLine",
                                           u"StructureJunction",
                                           u"StructureLine",
                                           u"StructureBoundary",
                                           u"JunctionObject",
                                           u"EdgeObject",
                                           u"StructureJunctionObject",
                                           u"StructureEdgeObject"};

/// The tier test applies to these usage types only.
bool HasTierFields(qeltUtilityNetworkFeatureClassUsageType usage) {
  // SubnetLine and the structure types fall through to false: for them the rows of the table
  // decide alone.
  switch (usage) {
    case qeltUNFCUTDevice:
    case qeltUNFCUTJunction:
    case qeltUNFCUTLine:
    case qeltUNFCUTAssembly:
    case qeltUNFCUTJunctionObject:
    case qeltUNFCUTEdgeObject:
      return true;
    default:
      return false;
  }
}

// The name looked for depends on the tier definition: in a hierarchical domain network each tier
// names its own field, while the tiers of a partitioned one share SUBNETWORKNAME.
bool IsTierField(const UtilityNetworkDefinition& definition, TextView fieldName) {
  const bool isSubnetworkSide = EqualsNoCase(fieldName, u"SUPPORTEDSUBNETWORKNAME") ||
                                EqualsNoCase(fieldName, u"SUPPORTINGSUBNETWORKNAME");
  for (const auto& domainNetwork : definition.get_DomainNetworks()) {
    const auto tierDefinition = domainNetwork.get_TierDefinition();
    for (const auto& tier : domainNetwork.get_Tiers()) {
      // Standing inside the tier loop, this test needs at least one tier in some domain network;
      // without tiers the two names give false.
      if (isSubnetworkSide) return true;
      if (tierDefinition == qeltTDHierarchical &&
          EqualsNoCase(fieldName, tier.get_SubnetworkFieldName()))
        return true;
      if (tierDefinition == qeltTDPartitioned && EqualsNoCase(fieldName, u"SUBNETWORKNAME"))
        return true;
    }
  }
  return false;
}

}  // namespace

// The extern declaration in the header gives this const object external linkage; without it the
// name would be local to this file.
const std::span<const UNSourceFieldDef> c_UNSourceFields(kSourceFields);

namespace UtilityNetworkUtil {

bool IsSystemTable(qeltDatasetType type, TextView tableName) {
  const bool isUtility = type == qeltDTUtilityNetwork;
  const TextView name = Trim(tableName);
  if (!ContainsNoCase(name, isUtility ? u"UN_" : u"TN_")) return false;
  const std::span<const BNMetadataTable> tables =
      isUtility ? std::span<const BNMetadataTable>(c_UNMetadataTables)
                : std::span<const BNMetadataTable>(c_TNMetadataTables);
  // The name has to contain a system table's name, not equal it, so an owner's name in front or
  // other text around it doesn't hide a match.
  return std::ranges::any_of(
      tables, [&](const BNMetadataTable& table) { return ContainsNoCase(name, table.name); });
}

bool IsSystemMaintainedUNField(ITable* table, TextView fieldName) {
  // When the controller type can't be read, the fallback qeltDTAny fails the comparison and the
  // answer is false.
  if (ValueOf(ITableImplPtr(table), &ITableImpl::get_ControllerDatasetType, qeltDTAny) !=
      qeltDTUtilityNetwork)
    return false;
  IUtilityNetworkCorePtr network;
  // Failures here and below are answered with false, so a caller can't tell a field that users set
  // from a network that couldn't be reached.
  if (FAILED(KivCoreUtil::GetUtilityNetworkForSource(table, &network)) || !network) return false;
  const INetworkTerminalLookupPtr view(network);
  const UtilityNetworkDefinition* definition = nullptr;
  if (!view || FAILED(view->get_UtilityNetworkDefinition(&definition)) || !definition) return false;
  // An unknown name is recognized by the shared null source, so that comparison has to come before
  // the usage type is read.
  const auto& source = definition->get_NetworkSource(NameOf(IDatasetPtr(table)).c_str());
  if (source == c_NULL_UTILITY_NETWORK_SOURCE) return false;

  const auto usage = source.get_UsageType();
  // The usage type becomes an index into the 12 words, 0 for Device up to 11 for
  // StructureEdgeObject; a value outside that range must not get to the loop.
  if (usage < 0 || usage >= static_cast<int32_t>(std::size(kUsageWords))) return false;
  for (const UNSourceFieldDef& field : c_UNSourceFields) {
    // For a Line source, ISCONNECTED has 0 here and gives true, while FROMDEVICETERMINAL has -1
    // and is passed over.
    if (field.notSystemMaintained == 0 && EqualsNoCase(field.usageTypeName, kUsageWords[usage]) &&
        EqualsNoCase(field.fieldName, fieldName))
      return true;
  }
  // Also reached when the rows list the field as set by users; a tier can still claim its name.
  return HasTierFields(usage) && IsTierField(*definition, fieldName);
}

}  // namespace UtilityNetworkUtil
}  // namespace morvath
