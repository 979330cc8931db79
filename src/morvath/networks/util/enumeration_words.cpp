/*
 * Keeps one constant table per enumeration and translates between values and words by scanning it
 * from the top. Three macros generate most of the public functions by binding a table to a name
 * and an enumeration type: one for enumeration words, one for tables with two words and a flag,
 * one for JSON words with a status. The functions for trace types, verification types and the
 * response format are written out, since their status or their directions differ. No function
 * keeps state, so calls need no order. A new value needs a new row, and every function on that
 * table then knows it.
 */
#include "morvath/networks/util/enumeration_words.h"

#include <span>

#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/networks.h"
#include "morvath/platform/framework/text/case_folding.h"

namespace morvath::UtilityNetworkUtil {
namespace {

// One row of a table with a single word. The word points to static text, a literal or a c_
// constant of the header, so a row owns nothing and a pointer returned by WordOf stays valid.
struct Word {
  int32_t value;
  const char16_t* word;
};

/// A value with its enumeration word and its JSON word.
struct TwoWords {
  int32_t value;
  // The column used in both directions when the flag is true; the JSON word of the row is then not
  // compared at all.
  const char16_t* enumWord;
  const char16_t* jsonWord;
};

// The values run from 0 to 11 without a gap, but the lookup compares them and never uses them as
// indexes, so a row's position carries no meaning.
constexpr Word kUsageTypes[] = {
    {0, u"qeltUNFCUTDevice"},
    {1, u"qeltUNFCUTJunction"},
    {2, u"qeltUNFCUTLine"},
    {3, u"qeltUNFCUTAssembly"},
    {4, u"qeltUNFCUTSubnetLine"},
    {5, u"qeltUNFCUTStructureJunction"},
    {6, u"qeltUNFCUTStructureLine"},
    {7, u"qeltUNFCUTStructureBoundary"},
    {8, u"qeltUNFCUTJunctionObject"},
    {9, u"qeltUNFCUTEdgeObject"},
    {10, u"qeltUNFCUTStructureJunctionObject"},
    {11, u"qeltUNFCUTStructureEdgeObject"},
};
// Starts at 1: the value 0 has no row and is written as the empty text.
constexpr Word kTraversabilityModels[] = {{1, u"qeltUNTMDirectional"},
                                          {2, u"qeltUNTMBidirectional"}};
// These numbers are not those of kAssociationTypes, although some words look alike: 1 to 3 run in
// parallel, but 4 is any junction-edge rule here and only the "from" kind there.
constexpr Word kRuleTypes[] = {
    {1, u"qeltUNRTJunctionJunctionConnectivity"},
    {2, u"qeltUNRTContainment"},
    {3, u"qeltUNRTAttachment"},
    {4, u"qeltUNRTJunctionEdgeConnectivity"},
    {5, u"qeltUNRTEdgeJunctionEdgeConnectivity"},
};
// Powers of two, with 0 for no flag. The lookup wants an exact value: 3, which is 1 and 2
// together, finds no row.
constexpr Word kSupportedProperties[] = {
    {0, u"qeltNSSPSupportsNone"},
    {1, u"qeltNSSPSupportsContainment"},
    {2, u"qeltNSSPSupportsStructuralAttachments"},
    {4, u"qeltNSSPSupportsCategories"},
    {8, u"qeltNSSPSupportsTerminals"},
    {16, u"qeltNSSPSupportsNetworkAttributes"},
};
// Here 0 is a real value, Cascade, so a failed read can only be told by -1, not by 0.
constexpr Word kDeleteTypes[] = {
    {0, u"qeltADTCascade"}, {1, u"qeltADTSetToNone"}, {2, u"qeltADTRestricted"}};
// None is a row of its own: "qeltARTNone" reads as 0, a word outside the table as -1.
constexpr Word kRoleTypes[] = {
    {0, u"qeltARTNone"}, {1, u"qeltARTContainer"}, {2, u"qeltARTStructure"}};
constexpr Word kTierDefinitions[] = {
    {0, u"qeltTDNone"}, {1, u"qeltTDHierarchical"}, {2, u"qeltTDPartitioned"}};
constexpr Word kTierTopologyTypes[] = {{1, u"qeltTTTRadial"}, {2, u"qeltTTTMesh"}};
constexpr Word kEditModes[] = {{1, u"qeltUSEMWithoutEventing"}, {2, u"qeltUSEMWithEventing"}};
// Numbered differently from kFieldTypes: Double is 2 here and 3 there, Integer 0 here and 1 there.
// A value of one enumeration must not be looked up in the other's table.
constexpr Word kAttributeDataTypes[] = {{0, u"qeltNADTInteger"},
                                        {1, u"qeltNADTFloat"},
                                        {2, u"qeltNADTDouble"},
                                        {3, u"qeltNADTBoolean"}};
constexpr Word kFieldTypes[] = {
    {0, u"qeltFieldTypeSmallInteger"}, {1, u"qeltFieldTypeInteger"},
    {2, u"qeltFieldTypeSingle"},       {3, u"qeltFieldTypeDouble"},
    {4, u"qeltFieldTypeString"},       {5, u"qeltFieldTypeDate"},
    {6, u"qeltFieldTypeOID"},          {7, u"qeltFieldTypeGeometry"},
    {8, u"qeltFieldTypeBlob"},         {9, u"qeltFieldTypeRaster"},
    {10, u"qeltFieldTypeGUID"},        {11, u"qeltFieldTypeGlobalID"},
    {12, u"qeltFieldTypeXML"},         {13, u"qeltFieldTypeBigInteger"},
};
// Unknown is a word with the value 0, distinct from the -1 that a failed read gives.
constexpr Word kAttributeUsageTypes[] = {
    {0, u"qeltUNAUTUnknown"},     {1, u"qeltUNAUTSourceID"},
    {2, u"qeltUNAUTTerminalID"},  {3, u"qeltUNAUTAssetGroup"},
    {4, u"qeltUNAUTAssetType"},   {5, u"qeltUNAUTIsSubnetworkController"},
    {6, u"qeltUNAUTTierRank"},    {7, u"qeltUNAUTTierName"},
    {8, u"qeltUNAUTShapeLength"}, {9, u"qeltUNAUTPositionFrom"},
    {10, u"qeltUNAUTPositionTo"}, {11, u"qeltUNAUTFlowDirection"},
};
constexpr Word kEdgePolicies[] = {{0, u"qeltNECPAnyVertex"}, {1, u"qeltNECPEndVertex"}};
// Uninitialized (0) and indeterminate (3) are separate values, and neither stands for a failed
// read.
constexpr Word kFlowDirections[] = {
    {0, u"qeltFDUninitialized"}, {1, u"qeltFDWithFlow"},          {2, u"qeltFDAgainstFlow"},
    {3, u"qeltFDIndeterminate"}, {4, u"qeltFDBidirectionalFlow"},
};

// The JSON words "min" and "max" occur again in kPropagatorFunctionTypes with other values: "min"
// is 5 here and 2 there.
constexpr TwoWords kTraceFunctionTypes[] = {
    {1, u"qeltTFTAdd", u"add"},         {2, u"qeltTFTSubtract", u"subtract"},
    {3, u"qeltTFTAverage", u"average"}, {4, u"qeltTFTCount", u"count"},
    {5, u"qeltTFTMin", u"min"},         {6, u"qeltTFTMax", u"max"},
};
// Plain numbers, not flags: junctions and edges together are 0, and 3 has no word.
constexpr TwoWords kTraversabilityScopes[] = {
    {0, u"qeltTSJunctionsAndEdges", u"junctionsAndEdges"},
    {1, u"qeltTSJunctions", u"junctions"},
    {2, u"qeltTSEdges", u"edges"},
};
// Some words begin with another one, such as "greaterThan" (3) and "greaterThanEqual" (4). Whole
// words are compared, so the rows may stand in any order.
constexpr TwoWords kTraceOperators[] = {
    {1, u"qeltTOEqual", u"equal"},
    {2, u"qeltTONotEqual", u"notEqual"},
    {3, u"qeltTOGreaterThan", u"greaterThan"},
    {4, u"qeltTOGreaterThanEqual", u"greaterThanEqual"},
    {5, u"qeltTOLessThan", u"lessThan"},
    {6, u"qeltTOLessThanEqual", u"lessThanEqual"},
    {7, u"qeltTOIncludesTheValues", u"includesTheValues"},
    {8, u"qeltTODoesNotIncludeTheValues", u"doesNotIncludeTheValues"},
    {9, u"qeltTOIncludesAny", u"includesAny"},
    {10, u"qeltTODoesNotIncludeAny", u"doesNotIncludeAny"},
};
constexpr TwoWords kConditionTypes[] = {{1, u"qeltCTNetworkAttribute", u"networkAttribute"},
                                        {2, u"qeltCTCategory", u"category"}};
constexpr TwoWords kPropagatorFunctionTypes[] = {{1, u"qeltTPFTBitwiseAnd", u"bitwiseAnd"},
                                                 {2, u"qeltTPFTMin", u"min"},
                                                 {3, u"qeltTPFTMax", u"max"}};
constexpr TwoWords kTraceLocationTypes[] = {{1, u"qeltTLTStartingPoint", u"startingPoint"},
                                            {2, u"qeltTLTBarrier", u"barrier"},
                                            {3, u"qeltTLTStoppingPoint", u"stoppingPoint"}};
constexpr TwoWords kElementTypes[] = {{1, u"qeltETJunction", u"junction"},
                                      {2, u"qeltETEdge", u"edge"}};
// "upstream" is 1 here and 4 in kTraceTypes, so the same JSON word needs the table of its own
// enumeration.
constexpr TwoWords kPathDirections[] = {{0, u"qeltPDNoDirection", u"noDirection"},
                                        {1, u"qeltPDUpstream", u"upstream"},
                                        {2, u"qeltPDDownstream", u"downstream"}};
constexpr TwoWords kMinimumStartingPoints[] = {
    {0, u"qeltTCMSPNone", u"none"}, {1, u"qeltTCMSPOne", u"one"}, {2, u"qeltTCMSPMany", u"many"}};
// "connectivity" is 6 here but 1 in kRepairTypes and kVerificationTypes.
constexpr TwoWords kTraceResultTypes[] = {
    {1, u"qeltUNTRTFeatures", u"features"},
    {2, u"qeltUNTRTGeometries", u"geometries"},
    {3, u"qeltUNTRTNetwork", u"network"},
    {4, u"qeltUNTRTDiagram", u"diagram"},
    {5, u"qeltUNTRTControllers", u"controllers"},
    {6, u"qeltUNTRTConnectivity", u"connectivity"},
    {7, u"qeltUNTRTAssociations", u"associations"},
    {8, u"qeltUNTRTElements", u"elements"},
    {9, u"qeltUNTRTAggregatedGeometry", u"aggregatedGeometry"},
};

// From this table on there are JSON words only, taken from the constants of the header, so tables
// that share a word share its spelling too.
constexpr Word kAssociationTypes[] = {
    {1, c_junctionJunctionConnectivity},
    {2, c_containment},
    {3, c_attachment},
    {4, c_junctionEdgeFromConnectivity},
    {5, c_junctionEdgeMidspanConnectivity},
    {6, c_junctionEdgeToConnectivity},
};
// Agrees with the first three rows of kVerificationTypes. The other verification words, such as
// "duplicateElements", are unknown as repair types.
constexpr Word kRepairTypes[] = {{1, c_connectivity}, {2, c_propsTable}, {3, c_indexFragmentation}};
constexpr Word kTraceTypes[] = {
    {1, c_connected},  {2, c_subnetwork}, {3, c_subnetworkController}, {4, c_upstream},
    {5, c_downstream}, {6, c_loops},      {7, c_shortestPath},         {8, c_isolation},
};
// The values have gaps: 1, 3, 5, 7 and 9 have no row, and writing one of them gives E_INVALIDARG.
// Since -1 is a real value here, it cannot serve as the sign of an unknown word.
constexpr Word kIndexUpdateInfos[] = {
    {-1, c_all},
    {0, c_initialEnableTopology},
    {2, c_fullValidateTopology},
    {4, c_partialValidateTopology},
    {6, c_enableTopology},
    {8, c_disableTopology},
    {10, c_indexUpdate},
    {11, c_definitionModification},
    {12, c_updateIsConnected},
};
constexpr Word kConflictDetectionTypes[] = {{0, c_byObject}, {1, c_byAttribute}};
constexpr Word kConflictResolutionTypes[] = {{0, c_favorTargetVersion}, {1, c_favorEditVersion}};
constexpr Word kConflictReportingTypes[] = {
    {0, c_ids}, {1, c_idsAndConflictAttributes}, {2, c_allAttributes}};
// Used for reading only; no function here writes a verification type.
constexpr Word kVerificationTypes[] = {
    {1, c_connectivity},      {2, c_propsTable},           {3, c_indexFragmentation},
    {4, c_duplicateElements}, {5, c_associationEndpoints}, {6, c_nonLocatable},
};
constexpr Word kVersionAccesses[] = {
    {0, c_private}, {1, c_public}, {2, c_protected}, {3, c_hidden}};
constexpr Word kValidationTypes[] = {{1, c_normal}, {2, c_rebuild}, {3, c_forceRebuild}};
// "none" has the value 0 in this table and in the one for error states, but the other words are
// not shared: "dirty" is unknown as an error filter.
constexpr Word kDirtyStatusFilters[] = {{0, c_none}, {1, c_dirty}, {2, c_notDirty}};
constexpr Word kErrorStatusFilters[] = {{0, c_none}, {1, c_inError}, {2, c_notInError}};
constexpr Word kTraversalDirections[] = {{0, c_ascending}, {1, c_descending}};
constexpr Word kTraversalTypes[] = {
    {0, c_unspecified},   {1, c_dirtyAreaExpansion}, {2, c_firstContainers}, {3, c_spatialParents},
    {4, c_topContainers}, {5, c_errorsNotModified},  {6, c_modifiedObjects},
};
// Used for writing only.
constexpr Word kResponseFormats[] = {{0, c_json}, {1, c_pbf}};

/// Null when no entry has the value.
const char16_t* WordOf(std::span<const Word> table, int32_t value) {
  // The first match wins. If two rows had the same value, the later word could still be read but
  // would never be written.
  for (const Word& entry : table) {
    if (entry.value == value) return entry.word;
  }
  return nullptr;
}
const char16_t* WordOf(std::span<const TwoWords> table, int32_t value, bool enumWord) {
  for (const TwoWords& entry : table) {
    if (entry.value == value) return enumWord ? entry.enumWord : entry.jsonWord;
  }
  return nullptr;
}

// Leaves `value` untouched when it returns false. Both callers rely on this: they set it to -1
// beforehand and pass that on for an unknown word.
bool ValueOf(std::span<const Word> table, TextView word, int32_t& value) {
  if (word.empty()) return false;
  for (const Word& entry : table) {
    if (EqualsNoCase(word, entry.word)) {
      value = entry.value;
      return true;
    }
  }
  return false;
}

// Yields -1 without a status, which is clear because no table read through it holds -1 as a value.
// With kDeleteTypes, "QELTADTRESTRICTED" gives 2 and "restricted" gives -1.
template <class Enum>
Enum Read(std::span<const Word> table, const char16_t* word) {
  int32_t value = -1;
  return static_cast<Enum>(ValueOf(table, word, value) ? value : -1);
}
// Scans the rows itself, because ValueOf takes only tables with a single word and here the flag
// picks the column. With kElementTypes, "edge" gives 2 when the flag is false and -1 when it is
// true.
template <class Enum>
Enum Read(std::span<const TwoWords> table, const char16_t* word, bool enumWord) {
  const TextView text(word);
  if (text.empty()) return static_cast<Enum>(-1);
  for (const TwoWords& entry : table) {
    if (EqualsNoCase(text, enumWord ? entry.enumWord : entry.jsonWord)) {
      return static_cast<Enum>(entry.value);
    }
  }
  return static_cast<Enum>(-1);
}

BString Write(std::span<const Word> table, int32_t value) {
  const char16_t* word = WordOf(table, value);
  // A value without a row becomes the empty text, so the null from WordOf does not reach BString.
  return BString(word ? word : u"");
}
BString Write(std::span<const TwoWords> table, int32_t value, bool enumWord) {
  const char16_t* word = WordOf(table, value, enumWord);
  return BString(word ? word : u"");
}

template <class Enum>
HRESULT ReadJSON(std::span<const Word> table, BSTR word, Enum* value,
                 HRESULT unknown = kErrorFieldTypeUnknown) {
  const TextView text = BstrView(word);
  // The word is tested before the pointer, so a call with both missing gets E_INVALIDARG.
  if (text.empty()) return E_INVALIDARG;
  if (!value) return E_POINTER;
  // This -1 is stored even when the word is unknown. For index update infos "all" stores -1 as
  // well, so only the returned status tells the two cases apart.
  int32_t found = -1;
  const bool known = ValueOf(table, text, found);
  *value = static_cast<Enum>(found);
  return known ? S_OK : unknown;
}

// The text comes from SysAllocString, so the caller has to release it with SysFreeString. A value
// without a word returns before the assignment and leaves `*word` as it was.
HRESULT WriteJSON(std::span<const Word> table, int32_t value, BSTR* word) {
  if (!word) return E_POINTER;
  const char16_t* text = WordOf(table, value);
  if (!text) return E_INVALIDARG;
  *word = SysAllocString(text);
  return S_OK;
}

}  // namespace

// The enumeration type is passed as a template argument because it cannot be deduced from the
// word. In the other direction the value converts to int32_t by itself, which an enum class would
// not do.
#define MORVATH_ENUM_WORDS(Name, Enum, table)                                     \
  Enum Name##FromString(const char16_t* word) { return Read<Enum>(table, word); } \
  BString Name##ToString(Enum value) { return Write(table, value); }
// The extra flag selects the overloads for TwoWords, so this macro works only with tables of that
// row type.
#define MORVATH_TWO_WORDS(Name, Enum, table)                   \
  Enum Name##FromString(const char16_t* word, bool enumWord) { \
    return Read<Enum>(table, word, enumWord);                  \
  }                                                            \
  BString Name##ToString(Enum value, bool enumWord) { return Write(table, value, enumWord); }
// An unknown word gets the default status of ReadJSON. An enumeration that needs another status
// has to be written out, as the trace type is.
#define MORVATH_JSON_WORDS(Name, Enum, table)                                             \
  HRESULT Name##FromJSON(BSTR word, Enum* value) { return ReadJSON(table, word, value); } \
  HRESULT Name##ToJSON(Enum value, BSTR* word) { return WriteJSON(table, value, word); }

// Each line expands to whole function definitions, so no semicolon follows. The first argument
// must match the name in the header: with a different one, the declared function would have no
// definition and its callers would fail to link.
MORVATH_ENUM_WORDS(FeatureClassUsageType, qeltUtilityNetworkFeatureClassUsageType, kUsageTypes)
MORVATH_ENUM_WORDS(TraversabilityModel, qeltUtilityNetworkTraversabilityModel,
                   kTraversabilityModels)
MORVATH_ENUM_WORDS(RuleType, qeltUtilityNetworkRuleType, kRuleTypes)
MORVATH_ENUM_WORDS(NetworkSourceSupportedProperty, qeltNetworkSourceSupportedProperty,
                   kSupportedProperties)
MORVATH_ENUM_WORDS(AssociationDeleteType, qeltAssociationDeleteType, kDeleteTypes)
MORVATH_ENUM_WORDS(AssociationRoleType, qeltAssociationRoleType, kRoleTypes)
MORVATH_ENUM_WORDS(TierDefinition, qeltTierDefinition, kTierDefinitions)
MORVATH_ENUM_WORDS(TierTopologyType, qeltTierTopologyType, kTierTopologyTypes)
MORVATH_ENUM_WORDS(UpdateSubnetworkEditMode, qeltUpdateSubnetworkEditMode, kEditModes)
MORVATH_ENUM_WORDS(NetworkAttributeDataType, qeltNetworkAttributeDataType, kAttributeDataTypes)
MORVATH_ENUM_WORDS(NetworkAttributeFieldType, qeltFieldType, kFieldTypes)
MORVATH_ENUM_WORDS(NetworkAttributeUsageType, qeltUtilityNetworkAttributeUsageType,
                   kAttributeUsageTypes)
MORVATH_ENUM_WORDS(NetworkEdgeConnectivityPolicy, qeltNetworkEdgeConnectivityPolicy, kEdgePolicies)
MORVATH_ENUM_WORDS(FlowDirectionType, qeltFlowDirection, kFlowDirections)

MORVATH_TWO_WORDS(TraceFunctionType, qeltTraceFunctionType, kTraceFunctionTypes)
MORVATH_TWO_WORDS(TraversabilityScope, qeltTraversabilityScope, kTraversabilityScopes)
MORVATH_TWO_WORDS(TraceOperator, qeltTraceOperator, kTraceOperators)
MORVATH_TWO_WORDS(ConditionType, qeltConditionType, kConditionTypes)
MORVATH_TWO_WORDS(TracePropagatorFunctionType, qeltTracePropagatorFunctionType,
                  kPropagatorFunctionTypes)
MORVATH_TWO_WORDS(TraceLocationType, qeltTraceLocationType, kTraceLocationTypes)
MORVATH_TWO_WORDS(ElementType, qeltElementType, kElementTypes)
MORVATH_TWO_WORDS(PathDirection, qeltPathDirection, kPathDirections)
MORVATH_TWO_WORDS(MinimumStartingPoints, qeltTraceConfigurationMinimumStartingPoints,
                  kMinimumStartingPoints)
MORVATH_TWO_WORDS(TraceResultType, qeltUtilityNetworkTraceResultType, kTraceResultTypes)

MORVATH_JSON_WORDS(AssociationType, qeltUtilityNetworkAssociationType, kAssociationTypes)
MORVATH_JSON_WORDS(RepairType, qeltNetworkRepairType, kRepairTypes)
MORVATH_JSON_WORDS(IndexUpdateInfo, qeltIndexUpdateInfo, kIndexUpdateInfos)
MORVATH_JSON_WORDS(ConflictDetectionType, qeltConflictDetectionType, kConflictDetectionTypes)
MORVATH_JSON_WORDS(ConflictResolutionType, qeltConflictResolutionType, kConflictResolutionTypes)
MORVATH_JSON_WORDS(ConflictReportingType, qeltConflictReportingType, kConflictReportingTypes)
MORVATH_JSON_WORDS(VersionAccess, qeltVersionAccess, kVersionAccesses)
MORVATH_JSON_WORDS(NetworkValidationType, qeltNetworkValidationType, kValidationTypes)
MORVATH_JSON_WORDS(AssociationDirtyStatusFilter, qeltAssociationDirtyStatusFilter,
                   kDirtyStatusFilters)
MORVATH_JSON_WORDS(AssociationErrorStatusFilter, qeltAssociationErrorStatusFilter,
                   kErrorStatusFilters)
MORVATH_JSON_WORDS(AssociationTraversalDirection, qeltAssociationTraversalDirection,
                   kTraversalDirections)
MORVATH_JSON_WORDS(AssociationTraversalType, qeltAssociationTraversalType, kTraversalTypes)

#undef MORVATH_ENUM_WORDS
#undef MORVATH_TWO_WORDS
#undef MORVATH_JSON_WORDS

HRESULT TraceTypeFromJSON(BSTR word, qeltUtilityNetworkTraceType* value) {
  // Passes its own status for an unknown word, so a caller can tell a bad trace type from the
  // other bad words; a missing word still gives E_INVALIDARG.
  return ReadJSON(kTraceTypes, word, value, kErrorTraceTypeUnknown);
}
HRESULT TraceTypeToJSON(qeltUtilityNetworkTraceType value, BSTR* word) {
  return WriteJSON(kTraceTypes, value, word);
}

HRESULT VerificationTypeFromJSON(BSTR word, qeltNetworkVerificationType* value) {
  return ReadJSON(kVerificationTypes, word, value);
}

BString ServiceResponseFormatToJSON(qeltServiceResponseFormat value) {
  // Has no status to return: 0 gives "json", 1 gives "pbf", and any other value the empty text
  // instead of E_INVALIDARG.
  return Write(kResponseFormats, value);
}

}  // namespace morvath::UtilityNetworkUtil
