/*
 * Keeps the attribute rules of a class as a sorted vector of shared references and answers the
 * class's rule queries from it. A query clears its output, has the set loaded from the catalog
 * definition if that has not happened yet, and then reads it. Loading sorts each stored rule into
 * place and opens the validation-error tables when some rule needs them. Changes pass through one
 * copy-on-write step, so a snapshot handed out earlier keeps its contents. Inserting and erasing
 * touch memory only; writing the catalog definition is a separate call.
 */
#include "morvath/objectclass/rules/attribute_rule_set.h"

#include <algorithm>

#include "morvath/core/enumerators/simple_enumerator.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/errors/attribute_rules.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/model/names/validation_names.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/schema/rules.h"
#include "morvath/model/scripting/script_engine.h"
#include "morvath/model/values/property_set.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/platform/framework/errors/conversion_log.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/quality/utilities/composite_rules.h"
#include "morvath/rules/quality/composite_rules.h"
#include "morvath/rules/validation_error_tables.h"

namespace morvath {
namespace {

/// The fields of the object error table whose indexes the error writers keep, in their order.
constexpr TextView kValidationErrorFieldNames[ValidationErrorHandles::kFieldCount] = {
    c_fnValidationErrorsFeatureClassID,
    c_fnValidationErrorsFeatureObjectID,
    c_fnValidationErrorsFeatureGlobalID,
    c_fnValidationErrorsErrorNumber,
    c_fnValidationErrorsErrorMessage,
    c_fnValidationErrorsRuleType,
    c_fnValidationErrorsRuleName,
    c_fnValidationErrorsRuleID,
    c_fnValidationErrorsRuleDescription,
    c_fnValidationErrorsSeverity,
    c_fnValidationErrorsIsException,
    c_fnValidationErrorsErrorStatus,
    c_fnValidationErrorsErrorPhase,
    c_fnValidationErrorsCorrectionNotes,
    c_fnValidationErrorsCorrectionTechnician,
    c_fnValidationErrorsVerificationNotes,
    c_fnValidationErrorsVerificationTechnician,
};

/// The error tables in the order in which they are opened: the object table, then the feature
/// classes of points, lines and polygons.
constexpr TextView kErrorTableWords[] = {u"Object", u"Point", u"Line", u"Polygon"};

// The batch flag decides only for calculation rules; a rule of another type matches whichever flag
// is asked for. The flags are compared as numbers, so a caller must pass VARIANT_TRUE (-1), not 1,
// to find batch rules.
bool IsOfTypeAndBatch(IGPAttributeRule* rule, qeltAttributeRuleType type, VARIANT_BOOL batch) {
  if (ValueOf(rule, &IGPAttributeRule::get_Type) != type) return false;
  return type != qeltARTCalculation || ValueOf(rule, &IGPAttributeRule::get_Batch) == batch;
}

}  // namespace

// The key copies the values, so it does not follow later changes of the rule. Insert searches by
// these five properties, so changing one of them on a held rule can break the order it relies on.
AttributeRuleKey::AttributeRuleKey(IGPAttributeRule* rule)
    : type(ValueOf(rule, &IGPAttributeRule::get_Type)),
      batch(ValueOf(rule, &IGPAttributeRule::get_Batch)),
      evaluationOrder(ValueOf(rule, &IGPAttributeRule::get_EvaluationOrder)),
      name(NameOf(rule)),
      id(ValueOf(rule, &IGPAttributeRule::get_ID)) {}

// The first difference decides: an immediate calculation rule with evaluation order 5 precedes a
// batch one with order 1, because the flag is compared before the order. Two rules are equivalent
// only when neither is less, that is, when all five keys agree.
bool operator<(const AttributeRuleKey& a, const AttributeRuleKey& b) {
  if (a.type != b.type) return a.type < b.type;
  if (a.batch != b.batch) return a.batch > b.batch;  // VARIANT_FALSE (0) before VARIANT_TRUE (-1)
  if (a.evaluationOrder != b.evaluationOrder) return a.evaluationOrder < b.evaluationOrder;
  // Names such as "Area" and "AREA" tie here, which leaves the id to tell the rules apart.
  if (const int32_t names = CompareNoCase(a.name, b.name); names != 0) return names < 0;
  return a.id < b.id;
}

// Builds both keys afresh, at ten property reads a call; where one rule is compared with many,
// keep its key instead, as Insert does.
bool FdbClass::CompareAttributeRules(IGPAttributeRule* a, IGPAttributeRule* b) {
  return AttributeRuleKey(a) < AttributeRuleKey(b);
}

bool AttributeRuleSet::HasNoRules() const {
  // Before a load the vector says nothing about the class, so its emptiness counts only once read
  // is set; until then the definition's own list is counted.
  if (read) return rules_->empty();
  const IDEKivTable3Ptr definition(owner_.Identity().catalogDefinition);
  return CountOf(ObjectOf(definition, &IDEKivTable3::get_AttributeRules)) == 0;
}

HRESULT AttributeRuleSet::EnsureLoaded() {
  if (read) return S_OK;
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(owner_.get_Workspace(&workspace));
  return InstantiateAttributeRules(IFeatureWorkspacePtr(workspace));
}

HRESULT AttributeRuleSet::InstantiateAttributeRules(IFeatureWorkspace* workspace) {
  const IDEKivTable3Ptr definition(owner_.Identity().catalogDefinition);
  // Leaves read unset although the answer is S_OK, so S_OK alone does not tell a caller that rules
  // were loaded.
  if (!definition || !KivCatalogUtil::IsCatalogSchema(workspace)) return S_OK;

  // Emptied through Writable, so a snapshot keeps the rules from before the refill. The composite
  // ids must be emptied as well, since try_emplace below never replaces an id.
  Writable().clear();
  compositeRuleIds.clear();
  IArrayPtr stored;
  RETURN_IF_FAILED(definition->get_AttributeRules(&stored));
  bool needsErrorTables = false;
  RETURN_IF_FAILED(ForEachElement<IGPAttributeRule>(stored, [&](IGPAttributeRule* rule) {
    needsErrorTables |= AttributeRuleUtil::ProducesValidationErrors(rule);
    if (AttributeRuleUtil::IsDataVettorAOBasedRule(
            ValueOf(rule, &IGPAttributeRule::get_Category))) {
      const IPropertySetPtr parameters = ObjectOf(rule, &IGPAttributeRule::get_CheckParameters);
      if (VettorUtilities::IsCompositeRule(parameters)) {
        // The first stored rule of a composite name wins: with ids 7 and then 9 under one name, 7
        // stays.
        compositeRuleIds.try_emplace(VettorUtilities::GetCompositeRuleName(parameters),
                                     VettorUtilities::GetCompositeRuleID(parameters));
      }
    }
    // The stored order does not matter, as Insert sorts. Its result is ignored on purpose of the
    // set's rule: a stored duplicate is held once and does not fail the load.
    Insert(rule);
    return S_OK;
  }));
  if (needsErrorTables) RETURN_IF_FAILED(OpenErrorTables(workspace));
  // Set last, so that a first load which fails part-way is started over by the next EnsureLoaded.
  read = true;
  return S_OK;
}

HRESULT AttributeRuleSet::OpenErrorTables(IFeatureWorkspace* workspace) {
  // A workspace that names no system tables has no error tables to open.
  const IWorkspaceSchemaImplPtr naming(workspace);
  if (!naming) return S_OK;
  for (size_t kind = 0; kind < std::size(kErrorTableWords); ++kind) {
    BString name;
    RETURN_IF_FAILED(
        naming->GetSystemTableName(Format(c_tnValidationErrors, kErrorTableWords[kind]), &name));
    VARIANT_BOOL exists = VARIANT_FALSE;
    RETURN_IF_FAILED(naming->HasTable(name, &exists));
    // A class that is itself one of the error tables skips its own kind, so loading its rules does
    // not ask the workspace to open the same class again.
    if (!exists || CompareNoCase(owner_.Identity().name, name) == 0) continue;
    if (kind == 0) {
      // The old table and buffer are let go before the new ones are requested, so handles from an
      // earlier load do not outlive a refill that fails here.
      errorTables.objects.Reset();
      errorTables.objectBuffer.Reset();
      RETURN_IF_FAILED(workspace->OpenTable(name, &errorTables.objects));
      RETURN_IF_FAILED(errorTables.objects->CreateRowBuffer(&errorTables.objectBuffer));
      for (size_t field = 0; field < ValidationErrorHandles::kFieldCount; ++field) {
        errorTables.objects->FindField(kValidationErrorFieldNames[field],
                                       &errorTables.fieldIndexes[field]);
      }
      continue;
    }
    // Kind 0 is the object table, so the feature arrays are shifted by one: polygons, kind 3, use
    // index 2.
    auto& features = errorTables.features[kind - 1];
    auto& buffer = errorTables.featureBuffers[kind - 1];
    features.Reset();
    buffer.Reset();
    RETURN_IF_FAILED(workspace->OpenFeatureClass(name, &features));
    RETURN_IF_FAILED(features->CreateFeatureBuffer(&buffer));
  }
  return S_OK;
}

// The result holds its own references in rule order, so the set may change while a caller walks
// it.
AttributeRuleSet::Rules AttributeRuleSet::OfType(qeltAttributeRuleType type, VARIANT_BOOL batch,
                                                 bool enabledOnly) const {
  Rules chosen;
  for (const auto& rule : *rules_) {
    if (!IsOfTypeAndBatch(rule, type, batch)) continue;
    // This is the rule's own flag, not the set's enabled member, which plays no part in the
    // queries.
    if (enabledOnly && !FlagOf(rule, &IGPAttributeRule::get_IsEnabled)) continue;
    chosen.push_back(rule);
  }
  return chosen;
}

bool AttributeRuleSet::HasOfType(qeltAttributeRuleType type, VARIANT_BOOL batch,
                                 bool enabledOnly) const {
  // Stops at the first match and builds no list, which makes it cheaper than testing OfType for
  // emptiness.
  return std::ranges::any_of(*rules_, [&](const IGPAttributeRulePtr& rule) {
    return IsOfTypeAndBatch(rule, type, batch) &&
           (!enabledOnly || FlagOf(rule, &IGPAttributeRule::get_IsEnabled));
  });
}

// Scans from the front because the name is only the fourth sort key, so a binary search by name is
// impossible. If rules of two types share a name, the one with the lower type value is found.
IGPAttributeRulePtr AttributeRuleSet::Find(TextView name) const {
  const auto found = std::ranges::find_if(*rules_, [&](const IGPAttributeRulePtr& rule) {
    return CompareNoCase(NameOf(rule), name) == 0;
  });
  return found == rules_->end() ? nullptr : *found;
}

// A use count of 1 means that only the set holds the vector, which is then changed in place. With
// one snapshot the count is 2: the set moves to a copy and the snapshot keeps the old vector. Only
// the pointers are copied, so a change to a rule object itself shows in both. Iterators taken
// before the call may belong to the old vector afterwards.
AttributeRuleSet::Rules& AttributeRuleSet::Writable() {
  if (rules_.use_count() > 1) rules_ = std::make_shared<Rules>(*rules_);
  return *rules_;
}

bool AttributeRuleSet::Insert(IGPAttributeRule* rule) {
  const AttributeRuleKey key(rule);
  // Finds the first held rule that is not less than the new one. With evaluation orders 1, 3 and 5
  // and all else equal, a rule of order 4 lands at index 2.
  const auto place = std::ranges::lower_bound(
      *rules_, key, std::less<>(),
      [](const IGPAttributeRulePtr& held) { return AttributeRuleKey(held); });
  // The search already proved that the held rule is not less than the key, so one more comparison
  // is enough to establish equivalence.
  if (place != rules_->end() && !(key < AttributeRuleKey(*place))) return false;
  // Kept as an index because Writable may replace the vector, to which the iterator would no
  // longer belong.
  const auto at = place - rules_->begin();
  Rules& rules = Writable();
  rules.insert(rules.begin() + at, IGPAttributeRulePtr(rule));
  return true;
}

// Matches by key rather than by pointer, so another object describing the same rule also removes
// it. The key is read beforehand, because erasing may drop the last reference to the rule.
void AttributeRuleSet::Erase(IGPAttributeRule* rule) {
  const AttributeRuleKey key(rule);
  std::erase_if(Writable(), [&](const IGPAttributeRulePtr& held) {
    const AttributeRuleKey other(held);
    return !(key < other) && !(other < key);
  });
}

// The added rule goes only into the written list; the set does not hold it until Insert is called.
// Its place at the end does no harm, since a load sorts the rules again.
HRESULT AttributeRuleSet::Persist(IGPAttributeRule* added) {
  const IDEKivTable3Ptr definition(owner_.Identity().catalogDefinition);
  if (!definition) return E_UNEXPECTED;
  // These pointers are borrowed from the set, which must stay unchanged until the array is made.
  std::vector<IUnknown*> listed(rules_->begin(), rules_->end());
  if (added) listed.push_back(added);
  const IArrayPtr array = MakeArray(listed);
  if (!array) return E_OUTOFMEMORY;
  RETURN_IF_FAILED(definition->putref_AttributeRules(array));
  return owner_.UpdatePersistedCatalogItem();
}

// Only a pool that was obtained is remembered, so after a failure or a null pool the next call
// asks the workspace again.
HRESULT AttributeRuleSet::EnginePool(std::shared_ptr<TamzoKivUtils::TamzoEnginePool>& pool) {
  if (!enginePool_) {
    IWorkspacePtr workspace;
    RETURN_IF_FAILED(owner_.get_Workspace(&workspace));
    const IWorkspaceEnginePoolPtr engines{workspace};
    if (!engines) {
      return FdaCoreUtil::ChainError(E_NOINTERFACE, IAttributeRules::kId,
                                     u"The workspace keeps no engines to run rules in.");
    }
    enginePool_ = engines->GetTamzoEnginePool();
  }
  pool = enginePool_;
  return pool ? S_OK : E_UNEXPECTED;
}

// ---- The queries of IAttributeRules -------------------------------------------------------------

namespace {

// The enumerator gets its own list of references, so later insertions and removals do not disturb
// an enumeration under way.
HRESULT Enumerate(const AttributeRuleSet::Rules& rules, IEnumRule** answer) {
  std::vector<IRulePtr> items;
  items.reserve(rules.size());
  for (const auto& rule : rules) items.emplace_back(rule);
  return Answer(answer, MakeObject<SimpleEnumerator2<IEnumRule, IRule>>(std::move(items)));
}

}  // namespace

HRESULT FdbClass::InstantiateAttributeRules(IFeatureWorkspace* workspace) {
  return attributeRules_->InstantiateAttributeRules(workspace);
}

// Switches only the flag in memory: no rule is loaded, nothing is written to the catalog, and each
// rule's own enabled flag stays as it is.
HRESULT FdbClass::EnableAttributeRules() {
  attributeRules_->enabled = true;
  return S_OK;
}

HRESULT FdbClass::DisableAttributeRules() {
  attributeRules_->enabled = false;
  return S_OK;
}

HRESULT FdbClass::get_AttributeRuleCount(int32_t* count) {
  RETURN_IF_FAILED(ClearOut(count));
  RETURN_IF_FAILED(attributeRules_->EnsureLoaded());
  const size_t held = attributeRules_->All().size();
  // The interface counts in 32 bits, so a larger size is logged and refused rather than cut to a
  // wrong number.
  if (held > static_cast<size_t>(INT32_MAX)) {
    LogCountConversionError(static_cast<int64_t>(held));
    return kErrorObjectIdOverflow;
  }
  return Answer(count, static_cast<int32_t>(held));
}

HRESULT FdbClass::get_AttributeRuleCountByType(qeltAttributeRuleType type, VARIANT_BOOL batch,
                                               int32_t* count) {
  RETURN_IF_FAILED(ClearOut(count));
  RETURN_IF_FAILED(attributeRules_->EnsureLoaded());
  return Answer(count, static_cast<int32_t>(attributeRules_->OfType(type, batch, false).size()));
}

// Type and batch flag sort first, so evaluation orders rise only within one such group: a rule of
// order 9 may come before one of order 1 whose type value is higher.
HRESULT FdbClass::get_AttributeRulesByEvaluationOrder(IEnumRule** rules) {
  RETURN_IF_FAILED(ClearOut(rules));
  RETURN_IF_FAILED(attributeRules_->EnsureLoaded());
  return Enumerate(attributeRules_->All(), rules);
}

// Disabled rules are included, unlike in get_EnabledAttributeRulesByType.
HRESULT FdbClass::get_AttributeRulesByType(qeltAttributeRuleType type, VARIANT_BOOL batch,
                                           IEnumRule** rules) {
  RETURN_IF_FAILED(ClearOut(rules));
  RETURN_IF_FAILED(attributeRules_->EnsureLoaded());
  return Enumerate(attributeRules_->OfType(type, batch, false), rules);
}

HRESULT FdbClass::get_EnabledAttributeRulesByType(qeltAttributeRuleType type, VARIANT_BOOL batch,
                                                  IEnumRule** rules) {
  RETURN_IF_FAILED(ClearOut(rules));
  RETURN_IF_FAILED(attributeRules_->EnsureLoaded());
  return Enumerate(attributeRules_->OfType(type, batch, true), rules);
}

HRESULT FdbClass::get_HasAttributeRulesByType(qeltAttributeRuleType type, VARIANT_BOOL batch,
                                              VARIANT_BOOL* has) {
  RETURN_IF_FAILED(ClearOut(has));
  RETURN_IF_FAILED(attributeRules_->EnsureLoaded());
  return Answer(has, attributeRules_->HasOfType(type, batch, false));
}

HRESULT FdbClass::get_HasEnabledAttributeRulesByType(qeltAttributeRuleType type, VARIANT_BOOL batch,
                                                     VARIANT_BOOL* has) {
  RETURN_IF_FAILED(ClearOut(has));
  RETURN_IF_FAILED(attributeRules_->EnsureLoaded());
  return Answer(has, attributeRules_->HasOfType(type, batch, true));
}

HRESULT FdbClass::get_AttributeRuleByName(TextView name, IGPAttributeRule** rule) {
  RETURN_IF_FAILED(ClearOut(rule));
  RETURN_IF_FAILED(attributeRules_->EnsureLoaded());
  const IGPAttributeRulePtr found = attributeRules_->Find(name);
  // An unknown name is an error of its own, with the output left cleared, not a success with a
  // null rule.
  if (!found) return kErrorAttributeRuleNotFound;
  // QueryInterface adds the reference that the caller must release; the local one ends with this
  // method.
  return found->QueryInterface(IGPAttributeRule::kId, reinterpret_cast<void**>(rule));
}

}  // namespace morvath
