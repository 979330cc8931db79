/*
 * Declares the conversions between the network enumerations and their words, along with constants
 * for the JSON words that several tables share or that go with a status. The functions come in
 * three families that differ in how they report failure: by -1 or an empty text, the same with a
 * flag that picks the kind of word, or by an HRESULT. Within a family the functions behave alike
 * and differ only in the table behind them. They share no changing state and can be called in any
 * order.
 */
#pragma once

// The words of the network enumerations: the object model's own ("qeltUNRTContainment") and the
// camel-case words of JSON requests and responses ("containment"). Words are read without regard
// to case and written as the tables hold them.

#include "morvath/model/enums/field_types.h"
#include "morvath/model/enums/network_service_types.h"
#include "morvath/model/enums/network_types.h"
#include "morvath/model/enums/trace_types.h"
#include "morvath/model/enums/utility_network_types.h"
#include "morvath/model/enums/version_types.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

// The JSON words of the enumerations that are read and written with a status.
inline constexpr const char16_t* c_connectivity = u"connectivity";
// Serves repair types and verification types alike, as do c_connectivity and c_indexFragmentation;
// changing the text changes what both of them accept.
inline constexpr const char16_t* c_propsTable = u"propsTable";
inline constexpr const char16_t* c_indexFragmentation = u"indexFragmentation";
// This word and the next two are verification types only, with the values 4 to 6.
inline constexpr const char16_t* c_duplicateElements = u"duplicateElements";
inline constexpr const char16_t* c_associationEndpoints = u"associationEndpoints";
inline constexpr const char16_t* c_nonLocatable = u"nonLocatable";
// The words of the association types begin here, 1 to 6 in the order of the constants.
inline constexpr const char16_t* c_junctionJunctionConnectivity = u"junctionJunctionConnectivity";
inline constexpr const char16_t* c_containment = u"containment";
inline constexpr const char16_t* c_attachment = u"attachment";
inline constexpr const char16_t* c_junctionEdgeFromConnectivity = u"junctionEdgeFromConnectivity";
inline constexpr const char16_t* c_junctionEdgeMidspanConnectivity =
    u"junctionEdgeMidspanConnectivity";
inline constexpr const char16_t* c_junctionEdgeToConnectivity = u"junctionEdgeToConnectivity";
// The words of the trace types begin here, 1 to 8 in the order of the constants.
inline constexpr const char16_t* c_connected = u"connected";
inline constexpr const char16_t* c_subnetwork = u"subnetwork";
inline constexpr const char16_t* c_subnetworkController = u"subnetworkController";
// The path directions keep a literal of their own for "upstream" and "downstream", so a change
// here does not reach them.
inline constexpr const char16_t* c_upstream = u"upstream";
inline constexpr const char16_t* c_downstream = u"downstream";
inline constexpr const char16_t* c_loops = u"loops";
inline constexpr const char16_t* c_shortestPath = u"shortestPath";
inline constexpr const char16_t* c_isolation = u"isolation";
// The index update words begin here. Their values are not consecutive, so the order of the
// constants does not give the number.
inline constexpr const char16_t* c_all = u"all";
inline constexpr const char16_t* c_initialEnableTopology = u"initialEnableTopology";
inline constexpr const char16_t* c_fullValidateTopology = u"fullValidateTopology";
inline constexpr const char16_t* c_partialValidateTopology = u"partialValidateTopology";
inline constexpr const char16_t* c_enableTopology = u"enableTopology";
inline constexpr const char16_t* c_disableTopology = u"disableTopology";
inline constexpr const char16_t* c_indexUpdate = u"indexUpdate";
inline constexpr const char16_t* c_definitionModification = u"definitionModification";
inline constexpr const char16_t* c_updateIsConnected = u"updateIsConnected";
// The conflict words, down to c_allAttributes, belong to three enumerations for detection,
// resolution and reporting, each counting from 0.
inline constexpr const char16_t* c_byObject = u"byObject";
inline constexpr const char16_t* c_byAttribute = u"byAttribute";
inline constexpr const char16_t* c_favorTargetVersion = u"favorTargetVersion";
inline constexpr const char16_t* c_favorEditVersion = u"favorEditVersion";
inline constexpr const char16_t* c_ids = u"ids";
inline constexpr const char16_t* c_idsAndConflictAttributes = u"idsAndConflictAttributes";
inline constexpr const char16_t* c_allAttributes = u"allAttributes";
// Version access, 0 to 3 in this order.
inline constexpr const char16_t* c_private = u"private";
inline constexpr const char16_t* c_public = u"public";
inline constexpr const char16_t* c_protected = u"protected";
inline constexpr const char16_t* c_hidden = u"hidden";
// Validation types, which count from 1 and not from 0.
inline constexpr const char16_t* c_normal = u"normal";
inline constexpr const char16_t* c_rebuild = u"rebuild";
inline constexpr const char16_t* c_forceRebuild = u"forceRebuild";
// Shared by the dirty and the error status filters, with the value 0 in both.
inline constexpr const char16_t* c_none = u"none";
inline constexpr const char16_t* c_dirty = u"dirty";
inline constexpr const char16_t* c_notDirty = u"notDirty";
inline constexpr const char16_t* c_inError = u"inError";
inline constexpr const char16_t* c_notInError = u"notInError";
inline constexpr const char16_t* c_ascending = u"ascending";
inline constexpr const char16_t* c_descending = u"descending";
// The traversal types begin here, 0 to 6 in the order of the constants.
inline constexpr const char16_t* c_unspecified = u"unspecified";
inline constexpr const char16_t* c_dirtyAreaExpansion = u"dirtyAreaExpansion";
inline constexpr const char16_t* c_firstContainers = u"firstContainers";
inline constexpr const char16_t* c_spatialParents = u"spatialParents";
inline constexpr const char16_t* c_topContainers = u"topContainers";
inline constexpr const char16_t* c_errorsNotModified = u"errorsNotModified";
inline constexpr const char16_t* c_modifiedObjects = u"modifiedObjects";
// The two response formats, which are written but not read in this group of functions.
inline constexpr const char16_t* c_json = u"json";
inline constexpr const char16_t* c_pbf = u"pbf";

namespace UtilityNetworkUtil {

// Enumeration words. Reading gives -1 for a null, empty or unknown word; writing gives the empty
// text for a value of no word.

qeltUtilityNetworkFeatureClassUsageType FeatureClassUsageTypeFromString(const char16_t* word);
// The value 4 gives "qeltUNFCUTSubnetLine"; 12 is past the last row and gives the empty text.
BString FeatureClassUsageTypeToString(qeltUtilityNetworkFeatureClassUsageType value);
// Known words give 1 or 2, so 0 is never a result.
qeltUtilityNetworkTraversabilityModel TraversabilityModelFromString(const char16_t* word);
BString TraversabilityModelToString(qeltUtilityNetworkTraversabilityModel value);
// Takes the enumeration word only: "qeltUNRTContainment" gives 2, while "containment" is a word of
// the association types and gives -1 here.
qeltUtilityNetworkRuleType RuleTypeFromString(const char16_t* word);
BString RuleTypeToString(qeltUtilityNetworkRuleType value);
/// One flag at a time: a combination of flags has no word.
qeltNetworkSourceSupportedProperty NetworkSourceSupportedPropertyFromString(const char16_t* word);
// To write a set of flags, call it once for each flag: 5 has to be passed as 1 and then as 4.
BString NetworkSourceSupportedPropertyToString(qeltNetworkSourceSupportedProperty value);
// Compare the result with -1 to detect a failure; 0 is the valid value for cascade.
qeltAssociationDeleteType AssociationDeleteTypeFromString(const char16_t* word);
BString AssociationDeleteTypeToString(qeltAssociationDeleteType value);
qeltAssociationRoleType AssociationRoleTypeFromString(const char16_t* word);
BString AssociationRoleTypeToString(qeltAssociationRoleType value);
// A tier definition of none reads as 0 and is a success, unlike -1.
qeltTierDefinition TierDefinitionFromString(const char16_t* word);
BString TierDefinitionToString(qeltTierDefinition value);
// Radial is 1 and mesh is 2; a value left at 0 is written as the empty text.
qeltTierTopologyType TierTopologyTypeFromString(const char16_t* word);
BString TierTopologyTypeToString(qeltTierTopologyType value);
qeltUpdateSubnetworkEditMode UpdateSubnetworkEditModeFromString(const char16_t* word);
BString UpdateSubnetworkEditModeToString(qeltUpdateSubnetworkEditMode value);
// Its numbers differ from those of the field types below: "qeltNADTDouble" gives 2,
// "qeltFieldTypeDouble" gives 3.
qeltNetworkAttributeDataType NetworkAttributeDataTypeFromString(const char16_t* word);
BString NetworkAttributeDataTypeToString(qeltNetworkAttributeDataType value);
qeltFieldType NetworkAttributeFieldTypeFromString(const char16_t* word);
// Works on the general field type, with words for 0 to 13, and not on the attribute data type.
BString NetworkAttributeFieldTypeToString(qeltFieldType value);
qeltUtilityNetworkAttributeUsageType NetworkAttributeUsageTypeFromString(const char16_t* word);
BString NetworkAttributeUsageTypeToString(qeltUtilityNetworkAttributeUsageType value);
qeltNetworkEdgeConnectivityPolicy NetworkEdgeConnectivityPolicyFromString(const char16_t* word);
BString NetworkEdgeConnectivityPolicyToString(qeltNetworkEdgeConnectivityPolicy value);
// "qeltFDIndeterminate" gives 3, a direction in its own right and not a failed read.
qeltFlowDirection FlowDirectionTypeFromString(const char16_t* word);
BString FlowDirectionTypeToString(qeltFlowDirection value);

// Enumeration words when `enumWord` is true, JSON words when it is false, in both directions. A
// word of the other kind is unknown.

qeltTraceFunctionType TraceFunctionTypeFromString(const char16_t* word, bool enumWord);
// A text written with one setting of the flag must be read with the same setting: 1 written with
// false is "add", which reads as -1 with true.
BString TraceFunctionTypeToString(qeltTraceFunctionType value, bool enumWord);
// Junctions and edges together are 0, so a test for zero does not show a failure.
qeltTraversabilityScope TraversabilityScopeFromString(const char16_t* word, bool enumWord);
BString TraversabilityScopeToString(qeltTraversabilityScope value, bool enumWord);
// With false, "GREATERTHAN" gives 3 and "greaterThanEqual" gives 4; the whole word has to match.
qeltTraceOperator TraceOperatorFromString(const char16_t* word, bool enumWord);
BString TraceOperatorToString(qeltTraceOperator value, bool enumWord);
qeltConditionType ConditionTypeFromString(const char16_t* word, bool enumWord);
BString ConditionTypeToString(qeltConditionType value, bool enumWord);
// Not interchangeable with the trace function types: "max" gives 3 here and 6 there.
qeltTracePropagatorFunctionType TracePropagatorFunctionTypeFromString(const char16_t* word,
                                                                      bool enumWord);
BString TracePropagatorFunctionTypeToString(qeltTracePropagatorFunctionType value, bool enumWord);
// Starting point, barrier and stopping point are 1, 2 and 3; 0 has no word.
qeltTraceLocationType TraceLocationTypeFromString(const char16_t* word, bool enumWord);
BString TraceLocationTypeToString(qeltTraceLocationType value, bool enumWord);
qeltElementType ElementTypeFromString(const char16_t* word, bool enumWord);
BString ElementTypeToString(qeltElementType value, bool enumWord);
// "noDirection" gives 0, which is a known value.
qeltPathDirection PathDirectionFromString(const char16_t* word, bool enumWord);
BString PathDirectionToString(qeltPathDirection value, bool enumWord);
// The words are "none", "one" and "many" for 0, 1 and 2; a digit such as "1" is unknown.
qeltTraceConfigurationMinimumStartingPoints MinimumStartingPointsFromString(const char16_t* word,
                                                                            bool enumWord);
BString MinimumStartingPointsToString(qeltTraceConfigurationMinimumStartingPoints value,
                                      bool enumWord);
// "connectivity" gives 6 here, whereas RepairTypeFromJSON stores 1 for it.
qeltUtilityNetworkTraceResultType TraceResultTypeFromString(const char16_t* word, bool enumWord);
BString TraceResultTypeToString(qeltUtilityNetworkTraceResultType value, bool enumWord);

// JSON words with a status. Reading: E_INVALIDARG for a null or empty word (the value untouched),
// then E_POINTER for a null value; an unknown word stores -1 and gives 0x80043066 (0x800432D6 for
// a trace type). Writing: E_POINTER for a null out text, E_INVALIDARG for a value of no word.

HRESULT AssociationTypeFromJSON(BSTR word, qeltUtilityNetworkAssociationType* value);
// On success the caller owns the text and frees it with SysFreeString; on failure `word` keeps
// what it held. The same goes for the other writing functions with a status.
HRESULT AssociationTypeToJSON(qeltUtilityNetworkAssociationType value, BSTR* word);
// Accepts the words for 1 to 3; "nonLocatable" is a verification type and stores -1 here.
HRESULT RepairTypeFromJSON(BSTR word, qeltNetworkRepairType* value);
HRESULT RepairTypeToJSON(qeltNetworkRepairType value, BSTR* word);
HRESULT TraceTypeFromJSON(BSTR word, qeltUtilityNetworkTraceType* value);
// The value 7 gives "shortestPath"; 0 and 9 give E_INVALIDARG.
HRESULT TraceTypeToJSON(qeltUtilityNetworkTraceType value, BSTR* word);
/// "all" is -1.
HRESULT IndexUpdateInfoFromJSON(BSTR word, qeltIndexUpdateInfo* value);
// Writes -1 as "all" with S_OK, but refuses gaps such as 3. When reading, the status has to be
// checked, because an unknown word stores -1 too.
HRESULT IndexUpdateInfoToJSON(qeltIndexUpdateInfo value, BSTR* word);
HRESULT ConflictDetectionTypeFromJSON(BSTR word, qeltConflictDetectionType* value);
HRESULT ConflictDetectionTypeToJSON(qeltConflictDetectionType value, BSTR* word);
HRESULT ConflictResolutionTypeFromJSON(BSTR word, qeltConflictResolutionType* value);
HRESULT ConflictResolutionTypeToJSON(qeltConflictResolutionType value, BSTR* word);
// "ids" is 0, "idsAndConflictAttributes" 1 and "allAttributes" 2.
HRESULT ConflictReportingTypeFromJSON(BSTR word, qeltConflictReportingType* value);
HRESULT ConflictReportingTypeToJSON(qeltConflictReportingType value, BSTR* word);
// Has no writing counterpart. The first three words have the same values as for repair types.
HRESULT VerificationTypeFromJSON(BSTR word, qeltNetworkVerificationType* value);
HRESULT VersionAccessFromJSON(BSTR word, qeltVersionAccess* value);
HRESULT VersionAccessToJSON(qeltVersionAccess value, BSTR* word);
// "normal" stores 1, so a stored 0 cannot come from this function.
HRESULT NetworkValidationTypeFromJSON(BSTR word, qeltNetworkValidationType* value);
HRESULT NetworkValidationTypeToJSON(qeltNetworkValidationType value, BSTR* word);
// Accepts "none", "dirty" and "notDirty"; "inError" belongs to the error filter and is unknown
// here.
HRESULT AssociationDirtyStatusFilterFromJSON(BSTR word, qeltAssociationDirtyStatusFilter* value);
HRESULT AssociationDirtyStatusFilterToJSON(qeltAssociationDirtyStatusFilter value, BSTR* word);
HRESULT AssociationErrorStatusFilterFromJSON(BSTR word, qeltAssociationErrorStatusFilter* value);
HRESULT AssociationErrorStatusFilterToJSON(qeltAssociationErrorStatusFilter value, BSTR* word);
// "ascending" stores 0 and "descending" 1.
HRESULT AssociationTraversalDirectionFromJSON(BSTR word, qeltAssociationTraversalDirection* value);
HRESULT AssociationTraversalDirectionToJSON(qeltAssociationTraversalDirection value, BSTR* word);
// "unspecified" is a known word and stores 0 with S_OK, whereas a missing word gives E_INVALIDARG
// and stores nothing.
HRESULT AssociationTraversalTypeFromJSON(BSTR word, qeltAssociationTraversalType* value);
HRESULT AssociationTraversalTypeToJSON(qeltAssociationTraversalType value, BSTR* word);

/// The empty text for a value of no word.
BString ServiceResponseFormatToJSON(qeltServiceResponseFormat value);

}  // namespace UtilityNetworkUtil
}  // namespace morvath
