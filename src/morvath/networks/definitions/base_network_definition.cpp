/*
 * Copies the data element of a network into plain records held by the definition, after which
 * lookups work on the records alone. Initialize takes the network's own values and then its
 * attributes, each with its weights and field assignments; FromElement does the like for a trace
 * configuration and needs no definition. Many reads name a fallback for what the element does not
 * give, and lists are reset with their count before they are filled. The get_NetworkAttribute
 * overloads search the filled list and return a shared empty attribute when nothing matches.
 */
#include "morvath/networks/definitions/base_network_definition.h"

#include <cwctype>

#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/networks/network_definition_elements.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/networks/definitions/element_reading.h"

namespace morvath {

using namespace NetworkElementReading;

// Both lookups return a reference, so a miss needs an object that outlives the call. There is just
// this one, so a caller can recognise a miss by its address.
const BaseNetworkDefinition::NetworkAttribute c_NULL_NETWORK_ATTRIBUTE;

// Folds one UTF-16 unit at a time, so the length never changes and a letter stored as a surrogate
// pair is not folded as one character. towlower follows the current C locale, so names that are to
// be compared must be folded under the same locale.
String LowerCaseName(TextView name) {
  String lowered(name);
  for (char16_t& unit : lowered) {
    unit = static_cast<char16_t>(std::towlower(static_cast<wint_t>(unit)));
  }
  return lowered;
}

namespace {

using Definition = BaseNetworkDefinition;

// The field name sits one object deeper than the rest: the assignment gives a field evaluator, and
// that gives the name. An evaluator is put in even when its name is empty.
Definition::NetworkAssignment AssignmentFrom(IUtilityNetworkAssignment* element) {
  Definition::NetworkAssignment assignment;
  assignment.put_NetworkAttributeID(
      ValueOf(element, &IUtilityNetworkAssignment::get_NetworkAttributeID, -1));
  assignment.put_NetworkSourceName(
      TextOf(element, &IUtilityNetworkAssignment::get_NetworkSourceName));
  Definition::NetworkFieldEvaluator evaluator;
  evaluator.put_FieldName(TextOf(ObjectOf(element, &IUtilityNetworkAssignment::get_FieldEvaluator),
                                 &INetworkFieldEvaluator::get_FieldName));
  assignment.put_NetworkFieldEvaluator(evaluator);
  return assignment;
}

// Reads one element through two interfaces: the description comes from the first, the weight IDs
// and the assignments from the second.
Definition::NetworkAttribute AttributeFrom(IUnknown* element) {
  using A = IUtilityNetworkAttribute;
  const IUtilityNetworkAttributePtr view(element);
  Definition::NetworkAttribute attribute;
  attribute.put_CreationTime(VariantOf(view, &A::get_CreationTime));
  attribute.put_ID(ValueOf(view, &A::get_ID, -1));
  attribute.put_Name(TextOf(view, &A::get_Name));
  // An empty name is not passed on, so the attribute keeps its default for the substitute.
  if (const String substitute = TextOf(view, &A::get_NetworkAttributeToSubstitute);
      !substitute.empty()) {
    attribute.put_NetworkAttributeToSubstitute(substitute);
  }
  // The fallback for the data type is a real type, so integer here can also mean that none was
  // read. The usage type has an unknown value for that case.
  attribute.put_DataType(ValueOf(view, &A::get_DataType, qeltNADTInteger));
  attribute.put_UsageType(ValueOf(view, &A::get_UsageType, qeltUNAUTUnknown));
  attribute.put_IsEmbedded(BoolOf(view, &A::get_IsEmbedded));
  attribute.put_IsApportionable(BoolOf(view, &A::get_IsApportionable));
  attribute.put_IsOverridable(BoolOf(view, &A::get_IsOverridable));
  attribute.put_DomainName(TextOf(view, &A::get_DomainName));
  attribute.put_IsSubstitution(BoolOf(view, &A::get_IsSubstitution));
  attribute.put_BitPosition(ValueOf(view, &A::get_BitPosition));
  attribute.put_BitSize(ValueOf(view, &A::get_BitSize));

  using W = IUtilityNetworkAttributeWeights;
  const IUtilityNetworkAttributeWeightsPtr weights(element);
  attribute.put_JunctionWeightID(ValueOf(weights, &W::get_JunctionWeightID, -1));
  attribute.put_EdgeWeightID(ValueOf(weights, &W::get_EdgeWeightID, -1));
  const IArrayPtr assignments = ObjectOf(weights, &W::get_Assignments);
  // The reset comes before the puts, with the number of parts that the loop is about to go
  // through.
  attribute.resetNetworkAssignments(CountOf(assignments));
  ForEachPart(assignments, [&](IUnknown* part) {
    attribute.put_Assignment(AssignmentFrom(IUtilityNetworkAssignmentPtr(part)));
  });
  return attribute;
}

/// Only the texts that are given replace the empty default.
template <class Record>
void PutGiven(Record& record, void (Record::*put)(String), const String& text) {
  // put is a pointer to a member, so one helper serves TraceConfiguration and Propagator alike. It
  // fits only setters that take a String by value and return nothing; others do not compile here.
  if (!text.empty()) (record.*put)(text);
}

}  // namespace

Definition::TraceConfiguration Definition::TraceConfiguration::FromElement(
    ITraceConfiguration* element) {
  using T = ITraceConfiguration;
  TraceConfiguration configuration;
  // A null element gives the default configuration and no error, so the caller cannot tell the two
  // cases apart by the result.
  if (!element) return configuration;
  configuration.put_IncludeContainers(BoolOf(element, &T::get_IncludeContainers));
  configuration.put_IncludeContent(BoolOf(element, &T::get_IncludeContent));
  configuration.put_IncludeStructures(BoolOf(element, &T::get_IncludeStructures));
  configuration.put_IncludeBarriers(BoolOf(element, &T::get_IncludeBarriers));
  PutGiven(configuration, &TraceConfiguration::put_DomainNetworkName,
           TextOf(element, &T::get_DomainNetworkName));
  PutGiven(configuration, &TraceConfiguration::put_TierName, TextOf(element, &T::get_TierName));
  PutGiven(configuration, &TraceConfiguration::put_TargetTierName,
           TextOf(element, &T::get_TargetTierName));
  PutGiven(configuration, &TraceConfiguration::put_SubnetworkName,
           TextOf(element, &T::get_SubnetworkName));
  PutGiven(configuration, &TraceConfiguration::put_DiagramTemplateName,
           TextOf(element, &T::get_DiagramTemplateName));
  // Without a stated scope the configuration covers junctions and edges.
  configuration.put_TraversabilityScope(
      ValueOf(element, &T::get_TraversabilityScope, qeltTSJunctionsAndEdges));

  const IArrayPtr conditions = ObjectOf(element, &T::get_ConditionBarriers);
  // The count covers all parts, while the loop skips those without the condition interface. An
  // array of 4 with one such part resets with 4 and puts 3.
  configuration.resetConditionBarriers(CountOf(conditions));
  ForEachPart(conditions, [&](IUnknown* part) {
    using C = INetworkAttributeCondition;
    const INetworkAttributeConditionPtr view(part);
    if (!view) return;
    Condition condition;
    condition.put_Name(TextOf(view, &C::get_Name));
    // The fallbacks still form a complete test: a condition that gives neither type nor operator
    // checks a network attribute for equality.
    condition.put_Type(ValueOf(view, &C::get_Type, qeltCTNetworkAttribute));
    condition.put_Operator(ValueOf(view, &C::get_Operator, qeltTOEqual));
    condition.put_Value(VariantOf(view, &C::get_Value));
    condition.put_CombineUsingOr(BoolOf(view, &C::get_CombineUsingOr));
    // This flag names its own fallback, true, so dropping the last argument could change how an
    // element without the value is read.
    condition.put_IsSpecificValue(BoolOf(view, &C::get_IsSpecificValue, VARIANT_TRUE));
    // Moving is fine because condition is made anew for each part and not used again.
    configuration.put_ConditionBarrier(std::move(condition));
  });

  const IArrayPtr functionBarriers = ObjectOf(element, &T::get_FunctionBarriers);
  configuration.resetFunctionBarriers(CountOf(functionBarriers));
  ForEachPart(functionBarriers, [&](IUnknown* part) {
    using F = IFunctionBarrier;
    const IFunctionBarrierPtr view(part);
    // Without this check, a part of another kind would become a barrier made of fallbacks alone,
    // an add function tested for equality.
    if (!view) return;
    FunctionBarrier barrier;
    barrier.put_TraceFunctionType(ValueOf(view, &F::get_FunctionType, qeltTFTAdd));
    barrier.put_NetworkAttributeName(TextOf(view, &F::get_NetworkAttributeName));
    barrier.put_Operator(ValueOf(view, &F::get_Operator, qeltTOEqual));
    barrier.put_Value(VariantOf(view, &F::get_Value));
    barrier.put_UseLocalValues(BoolOf(view, &F::get_UseLocalValues));
    configuration.put_FunctionBarrier(std::move(barrier));
  });

  PutGiven(configuration, &TraceConfiguration::put_TamzoExpressionBarrier,
           TextOf(element, &T::get_TamzoExpressionBarrier));

  const IArrayPtr functions = ObjectOf(element, &T::get_Functions);
  configuration.resetFunctions(CountOf(functions));
  ForEachPart(functions, [&](IUnknown* part) {
    using F = ITraceFunction;
    const ITraceFunctionPtr view(part);
    // No part is skipped in this loop, so the functions keep the order and number of the array's
    // parts.
    Function function;
    function.put_TraceFunctionType(ValueOf(view, &F::get_FunctionType, qeltTFTAdd));
    function.put_NetworkAttributeName(TextOf(view, &F::get_NetworkAttributeName));
    function.put_SummaryAttributeName(TextOf(view, &F::get_SummaryAttributeName));
    configuration.put_Function(std::move(function));
  });

  const IArrayPtr filters = ObjectOf(element, &T::get_OutputFilters);
  configuration.resetOutputFilters(CountOf(filters));
  ForEachPart(filters, [&](IUnknown* part) {
    const ITraceOutputFilterPtr view(part);
    OutputFilter filter;
    // -1 stands for a source or an asset group that could not be read; the filter is put in all
    // the same.
    filter.put_NetworkSourceID(ValueOf(view, &ITraceOutputFilter::get_NetworkSourceID, -1));
    filter.put_AssetGroupCode(ValueOf(view, &ITraceOutputFilter::get_AssetGroupCode, -1));
    configuration.put_OutputFilter(filter);
  });

  const IArrayPtr propagators = ObjectOf(element, &T::get_Propagators);
  configuration.resetPropagators(CountOf(propagators));
  ForEachPart(propagators, [&](IUnknown* part) {
    using P = ITracePropagator;
    const ITracePropagatorPtr view(part);
    Propagator propagator;
    propagator.put_NetworkAttributeName(TextOf(view, &P::get_NetworkAttributeName));
    propagator.put_Operator(ValueOf(view, &P::get_Operator, qeltTOEqual));
    propagator.put_TracePropagatorFunctionType(
        ValueOf(view, &P::get_PropagatorFunctionType, qeltTPFTBitwiseAnd));
    propagator.put_Value(VariantOf(view, &P::get_Value));
    // These two names are optional, and an empty text leaves the propagator's defaults. The
    // attribute name above is put in even when it is empty.
    PutGiven(propagator, &Propagator::put_PropagatedAttributeName,
             TextOf(view, &P::get_PropagatedAttributeName));
    PutGiven(propagator, &Propagator::put_SubstitutionAttributeName,
             TextOf(view, &P::get_SubstitutionAttributeName));
    configuration.put_Propagator(std::move(propagator));
  });
  return configuration;
}

void BaseNetworkDefinition::Initialize(IDEDataset* dataset) {
  // A null dataset leaves the definition as it was; nothing is cleared.
  if (!dataset) return;
  put_Name(NameOf(IDataElementPtr(dataset)));

  using N = IDEBaseNetwork;
  // The name came from the general data element interface; the remaining values come from the
  // network interface of the same object.
  const IDEBaseNetworkPtr network(dataset);
  put_CreationTime(VariantOf(network, &N::get_CreationTime));
  // With -1 for a generation that cannot be read, a test such as "at least 4" fails, so features
  // that depend on a newer schema stay off.
  put_SchemaGeneration(ValueOf(network, &N::get_SchemaGeneration, -1));
  put_ZinVersion(TextOf(network, &N::get_ZinVersion));
  put_GlobalID(ValueOf(network, &N::get_GlobalID));
  put_UserIdentity(TextOf(network, &N::get_UserIdentity));
  put_MinimalDirtyAreaSize(ValueOf(network, &N::get_MinimalDirtyAreaSize));
  put_CreateDirtyAreaForAnyAttributeUpdate(
      BoolOf(network, &N::get_CreateDirtyAreaForAnyAttributeUpdate));
  InitializeNetworkAttributes(network);
}

void BaseNetworkDefinition::InitializeNetworkAttributes(IDEBaseNetwork* network) {
  const IArrayPtr attributes = ObjectOf(network, &IDEBaseNetwork::get_NetworkAttributes);
  // Runs even when there are no attributes, so the list is reset on each call and not only when
  // something follows.
  resetNetworkAttributes(CountOf(attributes));
  ForEachPart(attributes, [&](IUnknown* element) { put_NetworkAttribute(AttributeFrom(element)); });
}

const BaseNetworkDefinition::NetworkAttribute& BaseNetworkDefinition::get_NetworkAttribute(
    int32_t id) const {
  // A found attribute belongs to this definition, so the reference must not be kept beyond the
  // definition's life or across another Initialize. The shared empty attribute has no such limit.
  const NetworkAttribute* found = networkAttributes_.FindByID(id);
  return found ? *found : c_NULL_NETWORK_ATTRIBUTE;
}

const BaseNetworkDefinition::NetworkAttribute& BaseNetworkDefinition::get_NetworkAttribute(
    const char16_t* name) const {
  // A miss gives the same empty object as the search by ID, so a getter can be chained onto the
  // result without a null check.
  const NetworkAttribute* found = networkAttributes_.FindByName(name);
  return found ? *found : c_NULL_NETWORK_ATTRIBUTE;
}

}  // namespace morvath
