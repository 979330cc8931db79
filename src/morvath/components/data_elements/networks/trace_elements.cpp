// The parts of a utility network's data element that describe traces and terminals: a tier's
// trace configuration with its barriers, functions, filters and propagators, and the terminal
// configurations with their terminals and valid paths.

#include "morvath/components/data_elements/element_bases.h"
#include "morvath/components/values/accessors.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/networks/network_definition_elements.h"

namespace morvath {
namespace {

// Provides the elements that describe traces and terminals, as state structs wrapped by
// ValueObject classes whose accessors go through Answer and Keep. They record settings and run no
// trace themselves. A trace configuration gathers barriers, functions, filters and propagators in
// arrays, and a terminal configuration does the same with terminals and valid paths; the smaller
// elements do not point back to their holder. Most classes only store and return fields. The
// exceptions are the valid path, which keeps two lists in step and checks them when a whole state
// is taken over, and the terminal configuration, which also reads single terminals out of its
// array.
struct ConditionState {
  String name;
  // The defaults of this field and the next make a new condition an equality test on a network
  // attribute, with the name and the value still to be supplied.
  qeltConditionType type = qeltCTNetworkAttribute;
  qeltTraceOperator op = qeltTOEqual;
  // Default constructed, not set to Null by name as the creation times are, so an unset value need
  // not look the same as an unset time to a caller that inspects the VARIANT type.
  Variant value;
  bool combineUsingOr = false;
  // The only flag of this state that starts as true. A caller whose value is not a specific one
  // has to clear it; setting the value does not touch it.
  bool isSpecificValue = true;

  static constexpr auto Members() {
    using S = ConditionState;
    // The field is called `op` because `operator` is a reserved word in C++; the text name is free
    // of that limit and matches the property.
    return std::tuple{Member{u"Name", &S::name},
                      Member{u"Type", &S::type},
                      Member{u"Operator", &S::op},
                      Member{u"Value", &S::value},
                      Member{u"CombineUsingOr", &S::combineUsingOr},
                      Member{u"IsSpecificValue", &S::isSpecificValue}};
  }
};

// Holds one condition and does not evaluate it. Name, type, operator and value are independent
// here: changing the type neither converts nor clears a value set earlier, so a caller that
// changes one should set the others to suit.
class ConditionElement final
    : public ValueObject<ConditionElement, ConditionState, INetworkAttributeCondition> {
 public:
  static constexpr GUID kClassId = kNetworkAttributeConditionClass;
  static constexpr TextView kTypeName = u"NetworkAttributeCondition";

  HRESULT get_Name(BSTR* name) override { return Answer(name, state_.name); }
  HRESULT put_Name(TextView name) override { return Keep(state_.name, name); }
  HRESULT get_Type(qeltConditionType* type) override { return Answer(type, state_.type); }
  HRESULT put_Type(qeltConditionType type) override { return Keep(state_.type, type); }
  HRESULT get_Operator(qeltTraceOperator* op) override { return Answer(op, state_.op); }
  HRESULT put_Operator(qeltTraceOperator op) override { return Keep(state_.op, op); }
  HRESULT get_Value(VARIANT* value) override { return Answer(value, state_.value); }
  // The field is a Variant, so the caller's raw VARIANT is turned into one before it is handed to
  // Keep. The value's type is not checked against the condition type.
  HRESULT put_Value(const VARIANT& value) override { return Keep(state_.value, Variant(value)); }
  HRESULT get_CombineUsingOr(VARIANT_BOOL* useOr) override {
    return Answer(useOr, state_.combineUsingOr);
  }
  HRESULT put_CombineUsingOr(VARIANT_BOOL useOr) override {
    // Any non-zero VARIANT_BOOL becomes true. A caller that passes 1 in place of VARIANT_TRUE,
    // which is -1, therefore gets the same result.
    return Keep(state_.combineUsingOr, useOr != VARIANT_FALSE);
  }
  HRESULT get_IsSpecificValue(VARIANT_BOOL* specific) override {
    return Answer(specific, state_.isSpecificValue);
  }
  HRESULT put_IsSpecificValue(VARIANT_BOOL specific) override {
    return Keep(state_.isSpecificValue, specific != VARIANT_FALSE);
  }
};

// Combines a function over a network attribute with an operator and a value to compare with. A new
// one adds, compares for equality and does not use local values; the attribute name starts empty
// and has no usable default.
struct FunctionBarrierState {
  qeltTraceFunctionType functionType = qeltTFTAdd;
  String networkAttributeName;
  qeltTraceOperator op = qeltTOEqual;
  Variant value;
  bool useLocalValues = false;

  static constexpr auto Members() {
    using S = FunctionBarrierState;
    // `Value` is listed like the fixed types although its content can be of any VARIANT type, so
    // code that walks this list has to handle a Variant as well as text, enums and flags.
    return std::tuple{Member{u"FunctionType", &S::functionType},
                      Member{u"NetworkAttributeName", &S::networkAttributeName},
                      Member{u"Operator", &S::op}, Member{u"Value", &S::value},
                      Member{u"UseLocalValues", &S::useLocalValues}};
  }
};

// Stores the barrier's settings only. The operator shares its enum with conditions and
// propagators, so a change to the meaning of `qeltTraceOperator` affects three elements, not just
// this one.
class FunctionBarrierElement final
    : public ValueObject<FunctionBarrierElement, FunctionBarrierState, IFunctionBarrier> {
 public:
  static constexpr GUID kClassId = kFunctionBarrierClass;
  static constexpr TextView kTypeName = u"FunctionBarrier";

  HRESULT get_FunctionType(qeltTraceFunctionType* type) override {
    return Answer(type, state_.functionType);
  }
  HRESULT put_FunctionType(qeltTraceFunctionType type) override {
    return Keep(state_.functionType, type);
  }
  HRESULT get_NetworkAttributeName(BSTR* name) override {
    return Answer(name, state_.networkAttributeName);
  }
  HRESULT put_NetworkAttributeName(TextView name) override {
    return Keep(state_.networkAttributeName, name);
  }
  HRESULT get_Operator(qeltTraceOperator* op) override { return Answer(op, state_.op); }
  HRESULT put_Operator(qeltTraceOperator op) override { return Keep(state_.op, op); }
  HRESULT get_Value(VARIANT* value) override { return Answer(value, state_.value); }
  HRESULT put_Value(const VARIANT& value) override { return Keep(state_.value, Variant(value)); }
  HRESULT get_UseLocalValues(VARIANT_BOOL* local) override {
    return Answer(local, state_.useLocalValues);
  }
  HRESULT put_UseLocalValues(VARIANT_BOOL local) override {
    return Keep(state_.useLocalValues, local != VARIANT_FALSE);
  }
};

// Has the same function type and attribute name as a function barrier, but no operator or value:
// it names an attribute for the summary instead of comparing a result.
struct TraceFunctionState {
  qeltTraceFunctionType functionType = qeltTFTAdd;
  String networkAttributeName;
  String summaryAttributeName;

  static constexpr auto Members() {
    using S = TraceFunctionState;
    return std::tuple{Member{u"FunctionType", &S::functionType},
                      Member{u"NetworkAttributeName", &S::networkAttributeName},
                      Member{u"SummaryAttributeName", &S::summaryAttributeName}};
  }
};

// The two attribute names are kept as given. Neither is looked up here, so a name that matches no
// attribute is accepted by the setter.
class TraceFunctionElement final
    : public ValueObject<TraceFunctionElement, TraceFunctionState, ITraceFunction> {
 public:
  static constexpr GUID kClassId = kTraceFunctionClass;
  static constexpr TextView kTypeName = u"TraceFunction";

  HRESULT get_FunctionType(qeltTraceFunctionType* type) override {
    return Answer(type, state_.functionType);
  }
  HRESULT put_FunctionType(qeltTraceFunctionType type) override {
    return Keep(state_.functionType, type);
  }
  HRESULT get_NetworkAttributeName(BSTR* name) override {
    return Answer(name, state_.networkAttributeName);
  }
  HRESULT put_NetworkAttributeName(TextView name) override {
    return Keep(state_.networkAttributeName, name);
  }
  HRESULT get_SummaryAttributeName(BSTR* name) override {
    return Answer(name, state_.summaryAttributeName);
  }
  HRESULT put_SummaryAttributeName(TextView name) override {
    return Keep(state_.summaryAttributeName, name);
  }
};

// Identifies what a filter applies to by a pair of numbers. Both start at -1, so that a filter
// with only one half set can be told from one where the other half was set to 0.
struct OutputFilterState {
  int32_t networkSourceId = -1;
  int32_t assetGroupCode = -1;

  static constexpr auto Members() {
    using S = OutputFilterState;
    return std::tuple{Member{u"NetworkSourceID", &S::networkSourceId},
                      Member{u"AssetGroupCode", &S::assetGroupCode}};
  }
};

// The two codes are set by separate calls, so between them the filter holds a half-changed pair;
// finish both before handing the element on.
class OutputFilterElement final
    : public ValueObject<OutputFilterElement, OutputFilterState, ITraceOutputFilter> {
 public:
  static constexpr GUID kClassId = kTraceOutputFilterClass;
  static constexpr TextView kTypeName = u"TraceOutputFilter";

  HRESULT get_NetworkSourceID(int32_t* id) override { return Answer(id, state_.networkSourceId); }
  HRESULT put_NetworkSourceID(int32_t id) override { return Keep(state_.networkSourceId, id); }
  HRESULT get_AssetGroupCode(int32_t* code) override { return Answer(code, state_.assetGroupCode); }
  HRESULT put_AssetGroupCode(int32_t code) override { return Keep(state_.assetGroupCode, code); }
};

// Three attribute names with different roles sit side by side here, and being plain strings they
// can be swapped without a compiler error. Check the role when passing them on.
struct PropagatorState {
  String networkAttributeName;
  qeltTraceOperator op = qeltTOEqual;
  // Uses an enum of its own, not the `qeltTraceFunctionType` of barriers and functions. The two
  // are not interchangeable, and a number from one must not be cast to the other.
  qeltTracePropagatorFunctionType functionType = qeltTPFTBitwiseAnd;
  Variant value;
  String propagatedAttributeName;
  String substitutionAttributeName;

  static constexpr auto Members() {
    using S = PropagatorState;
    // The function type is listed as `PropagatorFunctionType`, longer than the field name, to
    // match this element's property. The barrier and the function use plain `FunctionType`, so
    // code that looks members up by name cannot treat the three alike.
    return std::tuple{Member{u"NetworkAttributeName", &S::networkAttributeName},
                      Member{u"Operator", &S::op},
                      Member{u"PropagatorFunctionType", &S::functionType},
                      Member{u"Value", &S::value},
                      Member{u"PropagatedAttributeName", &S::propagatedAttributeName},
                      Member{u"SubstitutionAttributeName", &S::substitutionAttributeName}};
  }
};

// Keeps the settings of one propagator. As with the condition, the setters are independent and can
// be called in any order, and none of them derives one field from another.
class PropagatorElement final
    : public ValueObject<PropagatorElement, PropagatorState, ITracePropagator> {
 public:
  static constexpr GUID kClassId = kTracePropagatorClass;
  static constexpr TextView kTypeName = u"TracePropagator";

  HRESULT get_NetworkAttributeName(BSTR* name) override {
    return Answer(name, state_.networkAttributeName);
  }
  HRESULT put_NetworkAttributeName(TextView name) override {
    return Keep(state_.networkAttributeName, name);
  }
  HRESULT get_Operator(qeltTraceOperator* op) override { return Answer(op, state_.op); }
  HRESULT put_Operator(qeltTraceOperator op) override { return Keep(state_.op, op); }
  HRESULT get_PropagatorFunctionType(qeltTracePropagatorFunctionType* type) override {
    return Answer(type, state_.functionType);
  }
  HRESULT put_PropagatorFunctionType(qeltTracePropagatorFunctionType type) override {
    return Keep(state_.functionType, type);
  }
  HRESULT get_Value(VARIANT* value) override { return Answer(value, state_.value); }
  HRESULT put_Value(const VARIANT& value) override { return Keep(state_.value, Variant(value)); }
  HRESULT get_PropagatedAttributeName(BSTR* name) override {
    return Answer(name, state_.propagatedAttributeName);
  }
  HRESULT put_PropagatedAttributeName(TextView name) override {
    return Keep(state_.propagatedAttributeName, name);
  }
  HRESULT get_SubstitutionAttributeName(BSTR* name) override {
    return Answer(name, state_.substitutionAttributeName);
  }
  HRESULT put_SubstitutionAttributeName(TextView name) override {
    return Keep(state_.substitutionAttributeName, name);
  }
};

// A new configuration includes nothing extra, has empty names and lets both junctions and edges
// count for traversability. The five arrays are made together with the state, so their getters
// work on a configuration that has just been created.
struct TraceConfigurationState {
  bool includeContainers = false;
  bool includeContent = false;
  bool includeStructures = false;
  bool includeBarriers = false;
  String domainNetworkName;
  String tierName;
  String targetTierName;
  String subnetworkName;
  String diagramTemplateName;
  qeltTraversabilityScope traversabilityScope = qeltTSJunctionsAndEdges;
  IArrayPtr conditionBarriers = MakeArray();
  IArrayPtr functionBarriers = MakeArray();
  // The one barrier kept as text and not as an array of elements. An empty string is its starting
  // value.
  String expressionBarrier;
  IArrayPtr functions = MakeArray();
  IArrayPtr outputFilters = MakeArray();
  IArrayPtr propagators = MakeArray();

  static constexpr auto Members() {
    using S = TraceConfigurationState;
    // Follows the order of the fields, with the expression barrier between the function barriers
    // and the functions. Its text name, `TamzoExpressionBarrier`, is longer than the field name
    // and matches the property, so keep both spellings.
    return std::tuple{Member{u"IncludeContainers", &S::includeContainers},
                      Member{u"IncludeContent", &S::includeContent},
                      Member{u"IncludeStructures", &S::includeStructures},
                      Member{u"IncludeBarriers", &S::includeBarriers},
                      Member{u"DomainNetworkName", &S::domainNetworkName},
                      Member{u"TierName", &S::tierName},
                      Member{u"TargetTierName", &S::targetTierName},
                      Member{u"SubnetworkName", &S::subnetworkName},
                      Member{u"DiagramTemplateName", &S::diagramTemplateName},
                      Member{u"TraversabilityScope", &S::traversabilityScope},
                      Member{u"ConditionBarriers", &S::conditionBarriers},
                      Member{u"FunctionBarriers", &S::functionBarriers},
                      Member{u"TamzoExpressionBarrier", &S::expressionBarrier},
                      Member{u"Functions", &S::functions},
                      Member{u"OutputFilters", &S::outputFilters},
                      Member{u"Propagators", &S::propagators}};
  }
};

// The network, the tiers and the subnetwork are referred to by name only. Nothing here follows a
// rename, so code that renames one of them has to update the configurations that mention it.
class TraceConfigurationElement final
    : public ValueObject<TraceConfigurationElement, TraceConfigurationState, ITraceConfiguration> {
 public:
  static constexpr GUID kClassId = kTraceConfigurationClass;
  static constexpr TextView kTypeName = u"TraceConfiguration";

  HRESULT get_IncludeContainers(VARIANT_BOOL* include) override {
    return Answer(include, state_.includeContainers);
  }
  HRESULT put_IncludeContainers(VARIANT_BOOL include) override {
    // The four include flags convert a VARIANT_BOOL in the same way and do not affect one another;
    // switching containers on leaves content and structures as they were.
    return Keep(state_.includeContainers, include != VARIANT_FALSE);
  }
  HRESULT get_IncludeContent(VARIANT_BOOL* include) override {
    return Answer(include, state_.includeContent);
  }
  HRESULT put_IncludeContent(VARIANT_BOOL include) override {
    return Keep(state_.includeContent, include != VARIANT_FALSE);
  }
  HRESULT get_IncludeStructures(VARIANT_BOOL* include) override {
    return Answer(include, state_.includeStructures);
  }
  HRESULT put_IncludeStructures(VARIANT_BOOL include) override {
    return Keep(state_.includeStructures, include != VARIANT_FALSE);
  }
  HRESULT get_IncludeBarriers(VARIANT_BOOL* include) override {
    return Answer(include, state_.includeBarriers);
  }
  HRESULT put_IncludeBarriers(VARIANT_BOOL include) override {
    return Keep(state_.includeBarriers, include != VARIANT_FALSE);
  }
  HRESULT get_DomainNetworkName(BSTR* name) override {
    return Answer(name, state_.domainNetworkName);
  }
  HRESULT put_DomainNetworkName(TextView name) override {
    return Keep(state_.domainNetworkName, name);
  }
  HRESULT get_TierName(BSTR* name) override { return Answer(name, state_.tierName); }
  HRESULT put_TierName(TextView name) override { return Keep(state_.tierName, name); }
  // Separate from the tier name: setting either one leaves the other unchanged, and an unset
  // target is an empty string, not a copy of the tier name.
  HRESULT get_TargetTierName(BSTR* name) override { return Answer(name, state_.targetTierName); }
  HRESULT put_TargetTierName(TextView name) override { return Keep(state_.targetTierName, name); }
  HRESULT get_SubnetworkName(BSTR* name) override { return Answer(name, state_.subnetworkName); }
  HRESULT put_SubnetworkName(TextView name) override { return Keep(state_.subnetworkName, name); }
  HRESULT get_DiagramTemplateName(BSTR* name) override {
    return Answer(name, state_.diagramTemplateName);
  }
  HRESULT put_DiagramTemplateName(TextView name) override {
    return Keep(state_.diagramTemplateName, name);
  }
  HRESULT get_TraversabilityScope(qeltTraversabilityScope* scope) override {
    return Answer(scope, state_.traversabilityScope);
  }
  HRESULT put_TraversabilityScope(qeltTraversabilityScope scope) override {
    return Keep(state_.traversabilityScope, scope);
  }
  HRESULT get_ConditionBarriers(IArray** barriers) override {
    return Answer(barriers, state_.conditionBarriers);
  }
  HRESULT putref_ConditionBarriers(IArray* barriers) override {
    // The five array setters of this class share this guard. It comes before Keep, so a refused
    // call leaves the current array in place, and a caller clears the barriers with an empty
    // array, not with null.
    if (!barriers) return E_POINTER;
    return Keep(state_.conditionBarriers, barriers);
  }
  HRESULT get_FunctionBarriers(IArray** barriers) override {
    return Answer(barriers, state_.functionBarriers);
  }
  HRESULT putref_FunctionBarriers(IArray* barriers) override {
    if (!barriers) return E_POINTER;
    return Keep(state_.functionBarriers, barriers);
  }
  HRESULT get_TamzoExpressionBarrier(BSTR* expression) override {
    return Answer(expression, state_.expressionBarrier);
  }
  // The expression is stored as text and is not parsed here, so a mistake in its syntax does not
  // show up in the result of this call.
  HRESULT put_TamzoExpressionBarrier(TextView expression) override {
    return Keep(state_.expressionBarrier, expression);
  }
  HRESULT get_Functions(IArray** functions) override { return Answer(functions, state_.functions); }
  HRESULT putref_Functions(IArray* functions) override {
    if (!functions) return E_POINTER;
    return Keep(state_.functions, functions);
  }
  HRESULT get_OutputFilters(IArray** filters) override {
    return Answer(filters, state_.outputFilters);
  }
  HRESULT putref_OutputFilters(IArray* filters) override {
    if (!filters) return E_POINTER;
    return Keep(state_.outputFilters, filters);
  }
  HRESULT get_Propagators(IArray** propagators) override {
    return Answer(propagators, state_.propagators);
  }
  HRESULT putref_Propagators(IArray* propagators) override {
    // Only the array pointer is checked, not its elements; an array of the wrong kind of element
    // is accepted at this point and shows up where the elements are read.
    if (!propagators) return E_POINTER;
    return Keep(state_.propagators, propagators);
  }
};

// The id starts at -1, which keeps an unset terminal apart from one with id 0. A terminal is not
// upstream unless a caller says so.
struct TerminalState {
  int32_t id = -1;
  String name;
  bool isUpstreamTerminal = false;

  static constexpr auto Members() {
    using S = TerminalState;
    return std::tuple{Member{u"ID", &S::id}, Member{u"Name", &S::name},
                      Member{u"IsUpstreamTerminal", &S::isUpstreamTerminal}};
  }
};

// Does not know which terminal configuration holds it, so it cannot tell whether its id is already
// used by another terminal in the same list. Whoever fills the list has to keep the ids distinct.
class TerminalElement final : public ValueObject<TerminalElement, TerminalState, ITerminal> {
 public:
  static constexpr GUID kClassId = kTerminalClass;
  static constexpr TextView kTypeName = u"Terminal";

  HRESULT get_ID(int32_t* id) override { return Answer(id, state_.id); }
  HRESULT put_ID(int32_t id) override { return Keep(state_.id, id); }
  HRESULT get_Name(BSTR* name) override { return Answer(name, state_.name); }
  HRESULT put_Name(TextView name) override { return Keep(state_.name, name); }
  HRESULT get_IsUpstreamTerminal(VARIANT_BOOL* upstream) override {
    return Answer(upstream, state_.isUpstreamTerminal);
  }
  HRESULT put_IsUpstreamTerminal(VARIANT_BOOL upstream) override {
    return Keep(state_.isUpstreamTerminal, upstream != VARIANT_FALSE);
  }
};

// Describes one path as pairs of terminal ids. Its own id starts at 0, not at -1 as for the
// terminals and terminal configurations, so 0 does not prove that a caller has set it.
struct ValidConfigurationPathState {
  int32_t id = 0;
  String name;
  String description;
  std::vector<int32_t> fromTerminalIds;  ///< Entry i with entry i of `toTerminalIds`.
  std::vector<int32_t> toTerminalIds;

  static constexpr auto Members() {
    using S = ValidConfigurationPathState;
    // The two vectors go out as separate members with singular names, not as one list of pairs. A
    // state rebuilt from this list can therefore arrive with lists of different lengths, which is
    // why TakeState below compares them.
    return std::tuple{
        Member{u"ID", &S::id}, Member{u"Name", &S::name}, Member{u"Description", &S::description},
        Member{u"FromTerminalID", &S::fromTerminalIds}, Member{u"ToTerminalID", &S::toTerminalIds}};
  }
};

// Keeps the two id lists equally long, because the count and the index check look at the first
// list alone. The lists grow together in AddTerminalPath and are compared in TakeState; a new
// method that changes one of them has to change the other as well.
class ValidConfigurationPathElement final
    : public ValueObject<ValidConfigurationPathElement, ValidConfigurationPathState,
                         IValidConfigurationPath> {
 public:
  static constexpr GUID kClassId = kValidConfigurationPathClass;
  static constexpr TextView kTypeName = u"ValidConfigurationPath";

  HRESULT get_ID(int32_t* id) override { return Answer(id, state_.id); }
  HRESULT put_ID(int32_t id) override { return Keep(state_.id, id); }
  HRESULT get_Name(BSTR* name) override { return Answer(name, state_.name); }
  HRESULT put_Name(TextView name) override { return Keep(state_.name, name); }
  HRESULT get_Description(BSTR* description) override {
    return Answer(description, state_.description);
  }
  HRESULT put_Description(TextView description) override {
    return Keep(state_.description, description);
  }
  // Counts the first list only, which is enough while both lists have the same length. The result
  // is a number of pairs, not of ids: two pairs give 2, although four ids are stored.
  HRESULT get_TerminalPathCount(int32_t* count) override {
    return AnswerCount(count, state_.fromTerminalIds);
  }
  HRESULT get_TerminalPath(int32_t index, int32_t* fromTerminalId, int32_t* toTerminalId) override {
    // Takes both pointers at once, before anything is written. The assignments below dereference
    // them without a further check, so the null check rests on this line.
    RETURN_IF_FAILED(ClearOut(fromTerminalId, toTerminalId));
    // Tests the index against the first list and then uses it for both. With pairs (1, 2) and (2,
    // 3) stored, index 1 gives from 2 and to 3, while index 2 and index -1 are refused.
    if (!HasIndex(state_.fromTerminalIds, index)) return E_INVALIDARG;
    *fromTerminalId = state_.fromTerminalIds[index];
    *toTerminalId = state_.toTerminalIds[index];
    return S_OK;
  }
  HRESULT AddTerminalPath(int32_t fromTerminalId, int32_t toTerminalId) override {
    // Appends to both lists in one call, so that the new ids share an index. Pairs keep the order
    // in which they were added, and neither repeated pairs nor ids unknown to the configuration
    // are filtered out.
    state_.fromTerminalIds.push_back(fromTerminalId);
    state_.toTerminalIds.push_back(toTerminalId);
    return S_OK;
  }

 protected:
  /// The two lists are pairs, entry by entry.
  HRESULT TakeState(ValidConfigurationPathState state) override {
    // Compares before assigning, so a refused state leaves the current one untouched: three from
    // ids with two to ids give E_INVALIDARG. Two empty lists are equal in length and pass, which
    // makes a path without pairs valid.
    if (state.fromTerminalIds.size() != state.toTerminalIds.size()) return E_INVALIDARG;
    // The state came in by value, so it can be moved from and its strings and vectors need no
    // second copy.
    state_ = std::move(state);
    return S_OK;
  }
};

// Terminals and paths are kept in separate arrays. The paths refer to terminals by id, not by
// pointer or by position in the terminals array, so removing a terminal does not remove the paths
// that mention it.
struct TerminalConfigurationState {
  Variant creationTime = Variant::Null();
  int32_t id = -1;
  String name;
  // A new configuration is directional; a caller that wants another model has to set it.
  qeltUtilityNetworkTraversabilityModel traversabilityModel = qeltUNTMDirectional;
  IArrayPtr terminals = MakeArray();
  IArrayPtr validConfigurationPaths = MakeArray();

  static constexpr auto Members() {
    using S = TerminalConfigurationState;
    return std::tuple{Member{u"CreationTime", &S::creationTime},
                      Member{u"ID", &S::id},
                      Member{u"Name", &S::name},
                      Member{u"TraversabilityModel", &S::traversabilityModel},
                      Member{u"Terminals", &S::terminals},
                      Member{u"ValidConfigurationPaths", &S::validConfigurationPaths}};
  }
};

// Offers the terminals in two ways: as the whole array, and by count and index. Both read the same
// `state_.terminals`, so a replaced array shows up in the count and in single lookups at once.
class TerminalConfigurationElement final
    : public ValueObject<TerminalConfigurationElement, TerminalConfigurationState,
                         ITerminalConfiguration> {
 public:
  static constexpr GUID kClassId = kTerminalConfigurationClass;
  static constexpr TextView kTypeName = u"TerminalConfiguration";

  HRESULT get_CreationTime(VARIANT* time) override { return Answer(time, state_.creationTime); }
  HRESULT put_CreationTime(const VARIANT& time) override {
    return Keep(state_.creationTime, Variant(time));
  }
  HRESULT get_ID(int32_t* id) override { return Answer(id, state_.id); }
  HRESULT put_ID(int32_t id) override { return Keep(state_.id, id); }
  HRESULT get_Name(BSTR* name) override { return Answer(name, state_.name); }
  HRESULT put_Name(TextView name) override { return Keep(state_.name, name); }
  HRESULT get_TraversabilityModel(qeltUtilityNetworkTraversabilityModel* model) override {
    return Answer(model, state_.traversabilityModel);
  }
  HRESULT put_TraversabilityModel(qeltUtilityNetworkTraversabilityModel model) override {
    return Keep(state_.traversabilityModel, model);
  }
  HRESULT get_TerminalCount(int32_t* count) override {
    // Gives the output a defined value before the array is asked, in case that call fails without
    // writing one.
    RETURN_IF_FAILED(ClearOut(count));
    // Uses the pointer without a null check: it starts out from MakeArray(), and putref_Terminals
    // refuses null. A new way to set this field has to respect that.
    return state_.terminals->get_Count(count);
  }
  HRESULT get_Terminal(int32_t index, ITerminal** terminal) override {
    RETURN_IF_FAILED(ClearOut(terminal));
    IUnknownPtr element;
    // The index goes to the array as it came, and a failure is returned unchanged, so the error
    // code for a bad index is the array's own and need not be the E_INVALIDARG that
    // get_TerminalPath gives.
    RETURN_IF_FAILED(state_.terminals->get_Element(index, &element));
    // The array deals in IUnknown, while the caller wants an ITerminal. Answer has to bridge the
    // two types, so the result also depends on whether the stored element supports that interface.
    return Answer(terminal, element);
  }
  HRESULT get_Terminals(IArray** terminals) override { return Answer(terminals, state_.terminals); }
  HRESULT putref_Terminals(IArray* terminals) override {
    // Besides keeping the old list on a bad call, this guard protects get_TerminalCount and
    // get_Terminal, which use the pointer directly.
    if (!terminals) return E_POINTER;
    return Keep(state_.terminals, terminals);
  }
  HRESULT get_ValidConfigurationPaths(IArray** paths) override {
    return Answer(paths, state_.validConfigurationPaths);
  }
  // Replaces the paths without comparing their ids with the terminals, so terminals and paths can
  // be set in either order. Whoever sets them has to see that the ids match.
  HRESULT putref_ValidConfigurationPaths(IArray* paths) override {
    if (!paths) return E_POINTER;
    return Keep(state_.validConfigurationPaths, paths);
  }
};

// As in the tier elements, these constants work through their construction alone. Each names one
// element class, so an element added above also needs a constant here before it is registered.
const ValueClassRegistration<ConditionElement> kConditionRegistered;
const ValueClassRegistration<FunctionBarrierElement> kFunctionBarrierRegistered;
const ValueClassRegistration<TraceFunctionElement> kTraceFunctionRegistered;
const ValueClassRegistration<OutputFilterElement> kOutputFilterRegistered;
const ValueClassRegistration<PropagatorElement> kPropagatorRegistered;
const ValueClassRegistration<TraceConfigurationElement> kTraceConfigurationRegistered;
const ValueClassRegistration<TerminalElement> kTerminalRegistered;
const ValueClassRegistration<ValidConfigurationPathElement> kValidPathRegistered;
const ValueClassRegistration<TerminalConfigurationElement> kTerminalConfigurationRegistered;

}  // namespace
}  // namespace morvath
