// Adding, deleting, altering, reordering, enabling and disabling the attribute rules of a class.
// Each change is checked, made to the loaded set, written into the catalog definition and stored.
// A change that fails puts the set, the definition and the fields it touched back as they were.

#include <algorithm>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/release_item.h"
#include "morvath/catalog/per_kind/relationships/relationship_indexes.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/guards/schema_locks.h"
#include "morvath/core/scripts/object_names.h"
#include "morvath/core/scripts/table_name_scanner.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/editor_tracking.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/catalog/catalog_workspace.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/classes/validation.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/errors/attribute_rules.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/errors/versioning.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/names/validation_names.h"
#include "morvath/model/versions/versioned_object.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/schema_lock.h"
#include "morvath/model/workspace/workspace_domains.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/opening/capabilities.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/objectclass/rules/attribute_rule_set.h"
#include "morvath/objectclass/rules/quality_rule_edits.h"
#include "morvath/objectclass/rules/validation_errors.h"
#include "morvath/objectclass/schema/editor_tracking.h"
#include "morvath/objectclass/schema/schema_edit.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/text/message.h"
#include "morvath/rules/definition_checks.h"
#include "morvath/rules/quality/composite_rules.h"
#include "morvath/rules/scripting/engine_pool.h"
#include "morvath/rules/scripting/language_versions.h"
#include "morvath/rules/validation_error_tables.h"
#include "morvath/rules/validation_status.h"

namespace morvath {
namespace {

constexpr Message kWhileUsingSequences{1423, u"while using sequences."};
/// The engine's answer to GetScriptInfo for the language version that a script needs.
constexpr int32_t kLanguageVersionInfo = 1;
/// The data-quality category whose script rules also need the release of their check, and the
/// release that such a rule needs when the release table does not know its check.
constexpr int32_t kQualityCategoryWithRelease = 6;
constexpr auto kReleaseOfUnknownCheck = static_cast<qeltVornastVersion>(5);

bool IsCalculation(IGPAttributeRule* rule) {
  return ValueOf(rule, &IGPAttributeRule::get_Type) == qeltARTCalculation;
}

/// The frame of the public changes: a shared lock on the class's name in the workspace, and the
/// class's own lock exclusive while the change runs.
template <class Change>
HRESULT UnderSchemaLock(FdbClass& table, bool recomputeCapabilities, Change change) {
  // Both lock interfaces are fetched before anything is locked, so a class or workspace without
  // them is refused with nothing to undo.
  const ISchemaLockPtr classLock(table.AsUnknown());
  IWorkspaceSchemaLockImplPtr workspaceLocks;
  RETURN_IF_FAILED(table.GetWorkspaceAs(&workspaceLocks));
  if (!classLock || !workspaceLocks) return E_INVALIDARG;

  VARIANT_BOOL inSession = VARIANT_FALSE;
  RETURN_IF_FAILED(KivCoreUtil::SetExclusiveSchemaLock(workspaceLocks, classLock,
                                                       table.Identity().name, &inSession));
  // From here on nothing may return early, because the lock must be released whatever the change
  // answers. Capabilities are recomputed while the lock is still held, and only after a success.
  HRESULT result = change();
  if (SUCCEEDED(result) && recomputeCapabilities) result = table.Capabilities().SetupCapabilities();
  const HRESULT released =
      KivCoreUtil::ReleaseExclusiveSchemaLock(workspaceLocks, classLock, inSession);
  // The change's own error goes before one from the release. Success codes other than S_OK, such
  // as S_FALSE, come out as S_OK.
  if (FAILED(result)) return result;
  return FAILED(released) ? released : S_OK;
}

/// The checks that every change of a class's rules makes first; then the rules are loaded.
HRESULT CheckRulesCanChange(FdbClass& table) {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(table.get_Workspace(&workspace));
  // The class must not be offline, must have a catalog definition in a catalog schema, and must
  // belong to the user. Callers load the rules themselves with EnsureLoaded once this has
  // succeeded.
  RETURN_IF_FAILED(CheckNotOffline(table));
  if (!KivCatalogUtil::IsCatalogSchema(workspace) || !table.Identity().catalogDefinition) {
    return FdaCoreUtil::ChainError(kErrorNotSupported, IClassSchemaEdit::kId);
  }
  RETURN_IF_FAILED(CheckUserIsOwner(table, IValidation::kId));
  return S_OK;
}

/// On the failure of a change that altered a field's editable flag and stored that: the catalog
/// definition is back as it was by then, so the class's own field follows it and storage gets it.
void PutBackFieldEditable(FdbClass& table, const String& fieldName, VARIANT_BOOL editable) {
  // Answers nothing, because it runs as a failure action: the caller gets the error that set it
  // off. A field that is no longer there is skipped, and the definition is stored all the same.
  if (const IFieldEditPtr live{FieldNamed(table.Fields().all, fieldName)}) {
    live->put_Editable(editable);
  }
  table.UpdatePersistedCatalogItem();
}

HRESULT FindRule(AttributeRuleSet& rules, TextView name, IGPAttributeRulePtr& rule) {
  rule = rules.Find(name);
  return rule ? S_OK : kErrorAttributeRuleNotFound;
}

/// The workspace's item that counts the attribute-rule ids, and its definition.
struct RuleIdCounter {
  ICatalogEditPtr catalog;
  ICatalogItemPtr item;
  IDEWorkspaceReleasePtr release;

  // Must succeed before Value or Store is called, since it fills the three members that they work
  // on. The number held is the last id given out in the workspace, not the next one.
  HRESULT Read(IWorkspace* workspace) {
    ICatalogSearchPtr search;
    RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace, &search));
    RETURN_IF_FAILED(Answer(&catalog, search));
    RETURN_IF_FAILED(
        search->GetItemByName(kWorkspaceItemType, KivCatalogUtil::kWorkspaceItemName, &item));
    return KivCatalogUtil::ReadDefinition(item, &release);
  }

  int32_t Value() const { return ValueOf(release, &IDEWorkspaceRelease::get_MaxAttributeRuleID); }

  // Works from the inside out: the number goes into the definition, the definition into the item,
  // the item into the catalog. Without the last step only the objects in memory would change.
  HRESULT Store(int32_t value) {
    RETURN_IF_FAILED(release->put_MaxAttributeRuleID(value));
    RETURN_IF_FAILED(item->putref_Definition(release));
    return catalog->UpdateItem(item);
  }
};

/// The script with the catalog ids of the classes that its data-access calls name. `withIds` is
/// left alone when the script names no class.
HRESULT ScriptWithCatalogIds(IWorkspace* workspace, TextView script, String& withIds,
                             bool& namesClasses) {
  using namespace TamzoKivUtils;
  // Runs two passes over the script, because the two data-access calls name items of different
  // types: one tables, the other relationship classes. The second pass reads the output of the
  // first, so both kinds of id end up in one text.
  namesClasses = false;
  const IWorkspaceCatalogManagerImplPtr manager(workspace);
  ICatalogDatasetPtr catalogDataset;
  if (manager) RETURN_IF_FAILED(manager->get_VornastCatalog(&catalogDataset));
  const ICatalogQueryPtr catalog(catalogDataset);
  if (!catalog) return E_NOINTERFACE;
  // Makes a converter for one item type. An empty string tells the scanner that the name has no
  // id, and the catalog's own error code is dropped. `catalog` is captured by reference, so a
  // converter must not outlive this call.
  const auto idsOf = [&](const GUID& itemType) -> NameConversion {
    return [&catalog, itemType](const String& name) {
      GUID id{};
      if (FAILED(catalog->GetItemIDs(itemType, name, nullptr, &id, nullptr))) return String();
      return GuidToText(id);
    };
  };
  const auto [tables, tablesResult] = ReplaceTableNamesImpl(script, kFeatureSetByName, kDatastore,
                                                            true, idsOf(kAbstractTableItemType));
  // A first pass that refused keeps the script, so that the second reads what the user wrote.
  const String afterTables = tablesResult == Replaced ? tables : String(script);
  const auto [relationships, relationshipsResult] = ReplaceTableNamesImpl(
      afterTables, kFeatureSetByRelationshipClass, {}, true, idsOf(kRelationshipClassItemType));

  if (tablesResult == NameNotConverted || relationshipsResult == NameNotConverted) {
    // After NameNotConverted the returned text is the name that wasn't found, not a script, and it
    // goes into the message. When both passes failed, the table is the one reported.
    const String& unknown = tablesResult == NameNotConverted ? tables : relationships;
    return FdaCoreUtil::ChainError(kErrorTableNotFound, IAttributeRules::kId, unknown);
  }
  // Nothing was replaced in either pass. If at least one of them answered NothingReplaced, that is
  // a plain success with `namesClasses` false; otherwise the script is refused.
  if (tablesResult != Replaced && relationshipsResult != Replaced) {
    return tablesResult == NothingReplaced || relationshipsResult == NothingReplaced ? S_OK
                                                                                     : E_INVALIDARG;
  }
  namesClasses = true;
  // `afterTables` already holds the result of the first pass, so it is the right text when only
  // tables were replaced.
  withIds = relationshipsResult == Replaced ? relationships : afterTables;
  return S_OK;
}

/// The release that the rule's script needs, as the engine reads it.
HRESULT ReleaseForScript(ITamzoScriptEngine& engine, TextView script, qeltVornastVersion& release) {
  // The script has to be loaded first, as GetScriptInfo speaks of the script that the engine
  // holds. A script that the engine won't load ends the change here.
  RETURN_IF_FAILED(engine.LoadScript(script));
  BString version;
  RETURN_IF_FAILED(engine.GetScriptInfo(kLanguageVersionInfo, &version));
  return TamzoKivUtils::GetRequiredVornastVersionForTamzo(version, &release);
}

HRESULT LeaseEngine(FdbClass& table,
                    std::optional<TamzoKivUtils::TamzoEnginePool::ScriptEngine>& lease,
                    std::shared_ptr<TamzoKivUtils::TamzoEnginePool>& pool) {
  // The pool is handed out beside the lease so that it lives as long. Callers declare `pool`
  // before `engine`: locals are destroyed in reverse order, so the engine is given back while its
  // pool still exists.
  RETURN_IF_FAILED(table.AttributeRules().EnginePool(pool));
  lease.emplace(pool->GetEngine());
  return *lease ? S_OK : kErrorRuleRecursionTooDeep;
}

/// The release that can read the rule: that of the language version its script needs, and for a
/// data-quality rule that of its check. A release table that does not know the check leaves the
/// rule's own release.
HRESULT PutRequiredRelease(ITamzoScriptEngine& engine, IGPAttributeRule& rule, int32_t category) {
  // Starts from the rule's own release, which is what gets stored again if the lookup for a rule
  // that doesn't run its script succeeds without changing it. For a rule that runs its script, the
  // engine's answer replaces it.
  qeltVornastVersion release = qeltVornastVersionNone;
  RETURN_IF_FAILED(rule.get_RequiredVersion(&release));
  const bool runsItsScript = !AttributeRuleUtil::IsDataVettorAOBasedRule(category) &&
                             !AttributeRuleUtil::IsDataVettorVisualReviewRule(category);
  if (!runsItsScript) {
    RETURN_IF_FAILED(AttributeRuleUtil::GetRequiredKivVersionForDataVettorRule(&rule, &release));
    return rule.put_RequiredVersion(release);
  }
  RETURN_IF_FAILED(
      ReleaseForScript(engine, TextOf(&rule, &IGPAttributeRule::get_ScriptExpression), release));
  if (category == kQualityCategoryWithRelease) {
    qeltVornastVersion check = release;
    if (FAILED(AttributeRuleUtil::GetRequiredKivVersionForDataVettorRule(&rule, &check))) {
      check = kReleaseOfUnknownCheck;
    }
    // The stricter of the two wins. A script that needs release 3 and a check that needs 4 give 4;
    // with an unknown check the result is at least 5.
    release = std::max(release, check);
  }
  return rule.put_RequiredVersion(release);
}

/// What a validation rule or a batch calculation rule needs of the workspace and the class.
HRESULT CheckValidationSchema(FdbClass& table, IWorkspace* workspace, bool takesLock) {
  const auto refuse = [](HRESULT code) { return FdaCoreUtil::ChainError(code, IValidation::kId); };
  const bool isFile = KivCoreUtil::IsFileKIVWorkspace(workspace);
  const bool isMobile = KivCoreUtil::IsSqliteKIVWorkspace(workspace);
  const bool isEnterprise = KivCoreUtil::IsEnterpriseVornast(workspace);
  // Asked only when the caller's lock isn't taken here, as on the way through AddAttributeRule. A
  // workspace without branches then passes only if it is a file or mobile one, and an enterprise
  // one gets an error of its own.
  if (!takesLock && !Supports<IBranchImpl>(workspace)) {
    if (isEnterprise) return refuse(kErrorBranchRequired);
    if (!isFile && !isMobile) return refuse(kErrorRuleWorkspaceNotSupported);
  }
  // This holds with or without the lock: on file and mobile workspaces the class must have editor
  // tracking switched on first.
  if ((isFile || isMobile) && !table.Tracking().enabled) {
    return refuse(kErrorEditorTrackingRequired);
  }
  if (isEnterprise) {
    if (const IVersionedObjectPtr versioned{table.AsUnknown()}) {
      VARIANT_BOOL registered = VARIANT_FALSE;
      RETURN_IF_FAILED(versioned->get_IsRegisteredAsVersioned(&registered));
      const bool branch = FlagOf(IVersionedDatasetImplPtr(table.AsUnknown()),
                                 &IVersionedDatasetImpl::get_HasBranchVersioning);
      // A class that isn't registered as versioned passes. One that is registered must have branch
      // versioning; any other kind is refused.
      if (registered && !branch) return refuse(kErrorNotBranchVersioned);
    }
  }
  return S_OK;
}

/// The error tables, unless the caller makes them, and the domain of the status field. What a
/// failure leaves of them goes again, unless another rule needs it.
HRESULT MakeValidationSchema(FdbClass& table, IWorkspace* workspace, bool callerMakesTables,
                             bool withVisualReviewFields) {
  // `callerMakesTables` skips only the tables: the status domain is added in either case, and only
  // once the step before it has succeeded.
  HRESULT made = S_OK;
  if (!callerMakesTables) {
    made = AttributeRuleUtil::CreateValidationErrorTables(IFeatureWorkspacePtr(workspace),
                                                          withVisualReviewFields);
  }
  if (SUCCEEDED(made)) {
    made = AttributeRuleUtil::AddValidationStatusDomain(IWorkspaceDomainsPtr(workspace));
  }
  if (SUCCEEDED(made)) return S_OK;
  // The rule name is left empty because no rule has been stored at this point. AddAttributeRuleEx
  // passes the name when it cleans up after the commit.
  AttributeRuleUtil::CleanupValidationSchemas(workspace, IClassPtr(table.AsUnknown()), {});
  return FdaCoreUtil::ChainError(made, IValidation::kId);
}

/// A change of the rules inside the caller's transaction goes back with its rollback, as the
/// stored definition does: the class then reads its rules again from the definition as it was put
/// back, and asks of each write what it asked before the change.
void TakeBackRulesOnRollback(FdbClass& table) {
  // Has to be called before the change, as it copies the three flags as they are now. The action
  // may run long after this function has returned, so the flags are held by value and only the
  // class by reference.
  const ClassCapabilities& capabilities = table.Capabilities();
  PutBackOnRollback(table, [&table, storeMethod = capabilities.storeMethodRequired,
                            editSession = capabilities.editSessionRequired,
                            highIsolation = capabilities.highIsolationRequired] {
    // The rules aren't read here: with the mark cleared, the next EnsureLoaded reads them from the
    // definition, which the rollback has put back by then.
    table.AttributeRules().read = false;
    ClassCapabilities& now = table.Capabilities();
    now.storeMethodRequired = storeMethod;
    now.editSessionRequired = editSession;
    now.highIsolationRequired = highIsolation;
  });
}

}  // namespace

// ---- Adding ------------------------------------------------------------------------------------

HRESULT FdbClass::AddAttributeRule(IGPAttributeRule* rule, int32_t* id) {
  if (!rule || !id) return E_POINTER;
  // The lock is already held here, so AddAttributeRuleEx is told not to take one. The same
  // VARIANT_FALSE makes it create the error tables itself and insist on a workspace of a supported
  // kind.
  return UnderSchemaLock(*this, true, [&] { return AddAttributeRuleEx(rule, VARIANT_FALSE, id); });
}

HRESULT FdbClass::AddAttributeRuleEx(IGPAttributeRule* rule, VARIANT_BOOL takeSchemaLock,
                                     int32_t* id) {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  // The guard is made in either case so that its scope is the whole method. Without
  // `takeSchemaLock` it gets a null lock, and GetExclusiveLock isn't called.
  KivCoreUtil::AcquireExclusiveSchemaLock lock(takeSchemaLock ? ISchemaLockPtr(AsUnknown())
                                                              : ISchemaLockPtr());
  if (takeSchemaLock) RETURN_IF_FAILED(lock.GetExclusiveLock());
  if (!rule || !id) return E_POINTER;

  RETURN_IF_FAILED(CheckRulesCanChange(*this));
  if (AttributeRuleUtil::IsValidationErrorTable(workspace, identity_.name)) {
    return Refuse(kErrorRuleOnErrorTable, IValidation::kId);
  }
  RETURN_IF_FAILED(attributeRules_->EnsureLoaded());

  // Only a calculation rule may keep its field from being edited by users. For the other types the
  // flag is put right on the caller's object before the definition is checked.
  if (!IsCalculation(rule) && !FlagOf(rule, &IGPAttributeRule::get_UserEditable)) {
    RETURN_IF_FAILED(rule->put_UserEditable(VARIANT_TRUE));
  }
  RETURN_IF_FAILED(
      AttributeRuleUtil::ValidateAttributeRuleDefinition(IClassPtr(AsUnknown()), rule, true));
  const int32_t category = ValueOf(rule, &IGPAttributeRule::get_Category, -1);
  // These two categories differ in two places below: their error tables are made with the visual
  // review fields, and the rows' status isn't updated at the end.
  const bool specialCategory = category == 11 || category == 12;

  // The order matters: the capabilities are copied before anything changes, and `edit` exists
  // before the first stored change, so that any return ahead of Commit runs the failure actions.
  TakeBackRulesOnRollback(*this);
  SchemaEdit edit(*this);
  edit.OnFailure([this] { attributeRules_->read = false; });
  if (IsCalculation(rule) && !FlagOf(rule, &IGPAttributeRule::get_UserEditable)) {
    const String fieldName = TextOf(rule, &IGPAttributeRule::get_FieldName);
    // A field that is read-only already stays so when the add fails.
    const bool wasEditable = FlagOf(FieldNamed(Fields().all, fieldName), &IField::get_Editable);
    // The old flag is read before this call overwrites it, and the put-back is registered only
    // after it has succeeded, so a failed alter doesn't set off a second one.
    RETURN_IF_FAILED(AlterFieldEditable(fieldName, VARIANT_FALSE));
    if (wasEditable) {
      edit.OnFailure([this, fieldName] { PutBackFieldEditable(*this, fieldName, VARIANT_TRUE); });
    }
  }
  const bool needsSchema = AttributeRuleUtil::ProducesValidationErrors(rule);
  if (needsSchema) {
    // The one flag answers two questions. A caller that has the lock taken here also makes the
    // error tables itself, and is spared the check on the kind of workspace.
    RETURN_IF_FAILED(CheckValidationSchema(*this, workspace, takeSchemaLock != VARIANT_FALSE));
    RETURN_IF_FAILED(
        MakeValidationSchema(*this, workspace, takeSchemaLock != VARIANT_FALSE, specialCategory));
  }

  RuleIdCounter counter;
  RETURN_IF_FAILED(counter.Read(workspace));
  int32_t lastId = counter.Value();
  if (AttributeRuleUtil::IsDataVettorRule(category)) {
    RETURN_IF_FAILED(PrepareQualityRuleToAdd(*rule, identity_.name, *attributeRules_, lastId));
  }

  // For a rule outside the data-quality categories, a counter at 41 gives the new rule id 42, and
  // 42 is stored below as the last id given out.
  const int32_t newId = lastId + 1;
  RETURN_IF_FAILED(rule->put_ID(newId));
  String withIds;
  bool namesClasses = false;
  RETURN_IF_FAILED(ScriptWithCatalogIds(
      workspace, TextOf(rule, &IGPAttributeRule::get_ScriptExpression), withIds, namesClasses));
  if (namesClasses) RETURN_IF_FAILED(rule->put_ScriptExpressionWithIds(withIds));
  // Stored only after the names in the script were found, so a script that names an unknown table
  // doesn't use up an id.
  RETURN_IF_FAILED(counter.Store(newId));
  *id = newId;

  const auto type = ValueOf(rule, &IGPAttributeRule::get_Type);
  const auto batch = ValueOf(rule, &IGPAttributeRule::get_Batch);
  // The new rule goes last among those of its own type and batch setting. Orders 1, 2 and 4 give
  // it 5, and an empty group gives it 1.
  int32_t lastOrder = 0;
  for (const auto& held : attributeRules_->OfType(type, batch, false)) {
    lastOrder = std::max(lastOrder, ValueOf(held, &IGPAttributeRule::get_EvaluationOrder));
  }
  RETURN_IF_FAILED(rule->put_EvaluationOrder(lastOrder + 1));

  std::shared_ptr<TamzoKivUtils::TamzoEnginePool> pool;
  std::optional<TamzoKivUtils::TamzoEnginePool::ScriptEngine> engine;
  RETURN_IF_FAILED(LeaseEngine(*this, engine, pool));
  // This must come before the upgrade for field types: it writes the rule's release anew and would
  // undo a release raised for the fields.
  RETURN_IF_FAILED(PutRequiredRelease(**engine, *rule, category));
  RETURN_IF_FAILED(
      AttributeRuleUtil::UpgradeRequiredKivVersionForFieldTypes(rule, identity_.catalogDefinition));

  Variant created;
  RETURN_IF_FAILED(KivCoreUtil::GetEditorTrackingDateTime(this, &created));
  RETURN_IF_FAILED(rule->put_CreationTime(created));

  RETURN_IF_FAILED(attributeRules_->Persist(rule));
  // After the commit the failure actions no longer apply. Whatever fails below has to clean up for
  // itself, as the step for the status field does.
  RETURN_IF_FAILED(edit.Commit());
  RETURN_IF_FAILED(attributeRules_->InstantiateAttributeRules(IFeatureWorkspacePtr(workspace)));
  if (!needsSchema) return S_OK;

  const IClassPtr self(AsUnknown());
  if (const HRESULT added = AttributeRuleUtil::AddValidationStatusField(self, type);
      FAILED(added)) {
    // The rule is stored already: it goes again, and with it what no other rule needs.
    AttributeRuleUtil::CleanupValidationSchemas(workspace, self, NameOf(rule));
    return added;
  }
  // A disabled rule gives the rows nothing to be validated against, so their status stays as it
  // is.
  if (!FlagOf(rule, &IGPAttributeRule::get_IsEnabled) || specialCategory) return S_OK;
  return AttributeRuleUtil::UpdateValidationStatusOfClassInService(self, type, batch);
}

// ---- Deleting ----------------------------------------------------------------------------------

HRESULT FdbClass::DeleteAttributeRule(TextView name) {
  return UnderSchemaLock(*this, true, [&] { return DeleteAttributeRuleEx(name); });
}

HRESULT FdbClass::DeleteAttributeRuleEx(TextView name) {
  RETURN_IF_FAILED(CheckRulesCanChange(*this));
  RETURN_IF_FAILED(attributeRules_->EnsureLoaded());
  IGPAttributeRulePtr rule;
  RETURN_IF_FAILED(FindRule(*attributeRules_, name, rule));

  TakeBackRulesOnRollback(*this);
  SchemaEdit edit(*this);
  edit.OnFailure([this] { attributeRules_->read = false; });
  // The counterpart of the add: with its rule gone, the field can be edited again. The failure
  // action is registered after the alter succeeded and makes the field read-only once more.
  if (IsCalculation(rule) && !FlagOf(rule, &IGPAttributeRule::get_UserEditable)) {
    const String fieldName = TextOf(rule, &IGPAttributeRule::get_FieldName);
    RETURN_IF_FAILED(AlterFieldEditable(fieldName, VARIANT_TRUE));
    edit.OnFailure([this, fieldName] { PutBackFieldEditable(*this, fieldName, VARIANT_FALSE); });
  }
  RETURN_IF_FAILED(validationErrors_->DeleteErrorFeaturesByAttributeRule(rule, false));
  const auto type = ValueOf(rule, &IGPAttributeRule::get_Type);
  const auto batch = ValueOf(rule, &IGPAttributeRule::get_Batch);
  attributeRules_->Erase(rule);

  // Counted after the erase, so the deleted rule itself isn't among them. When no batch
  // calculation or validation rule is left, the status field is made editable, provided the class
  // has one.
  const bool anyBatch = !attributeRules_->OfType(qeltARTCalculation, VARIANT_TRUE, false).empty() ||
                        !attributeRules_->OfType(qeltARTValidation, VARIANT_TRUE, false).empty();
  int32_t statusIndex = -1;
  if (!anyBatch && SUCCEEDED(FindField(c_fnValidationStatus, &statusIndex)) && statusIndex >= 0) {
    RETURN_IF_FAILED(AlterFieldEditable(c_fnValidationStatus, VARIANT_TRUE));
  }

  // Renumbering changes the held rules, which the set orders by their numbers: take them out,
  // renumber and put them back.
  const AttributeRuleSet::Rules group = attributeRules_->OfType(type, batch, false);
  // The old numbers are kept in the same sequence as `group`, so that index i means the same rule
  // in both when a failure gives them back.
  std::vector<int32_t> orders;
  for (const auto& held : group) {
    orders.push_back(ValueOf(held, &IGPAttributeRule::get_EvaluationOrder));
    attributeRules_->Erase(held);
  }
  // Captured by copy because `edit` is declared earlier and so outlives these two locals; its
  // action may run after they are gone.
  edit.OnFailure([group, orders] {
    for (size_t i = 0; i < group.size(); ++i) group[i]->put_EvaluationOrder(orders[i]);
  });
  // Closes the gap that the deleted rule left: with 3 gone from 1, 2, 3 and 4, the remaining 1, 2
  // and 4 become 1, 2 and 3.
  int32_t order = 0;
  for (const auto& held : group) {
    held->put_EvaluationOrder(++order);
    attributeRules_->Insert(held);
  }
  RETURN_IF_FAILED(attributeRules_->Persist());
  return edit.Commit();
}

// ---- Altering ----------------------------------------------------------------------------------

namespace {

/// The first difference in what can't change once a rule is added.
HRESULT CheckUnchangeable(FdbClass& table, IGPAttributeRule& held, IGPAttributeRule& changed,
                          bool heldIsQuality) {
  // The type of the held rule decides what is compared. Type, name, subtype, batch setting and
  // evaluation order are fixed for all rules. A data-quality rule may change its category, and a
  // validation rule of that kind its severity too.
  const auto type = ValueOf(&held, &IGPAttributeRule::get_Type);
  const auto differs = [&](auto getter) {
    return ValueOf(&held, getter) != ValueOf(&changed, getter);
  };
  // Names are compared without regard to case, so `RuleA` sent in as `rulea` still counts as the
  // same rule.
  if (type != ValueOf(&changed, &IGPAttributeRule::get_Type) ||
      CompareNoCase(NameOf(&held), NameOf(&changed)) != 0 ||
      differs(&IGPAttributeRule::get_SubtypeCode)) {
    return kErrorRulePropertyNotAlterable;
  }
  if (type == qeltARTCalculation &&
      CompareNoCase(TextOf(&held, &IGPAttributeRule::get_FieldName),
                    TextOf(&changed, &IGPAttributeRule::get_FieldName)) != 0) {
    return kErrorRulePropertyNotAlterable;
  }
  // The error number and message may change but not vanish. -1 also stands for a number that
  // couldn't be read, so it counts as missing.
  if (type != qeltARTCalculation &&
      (ValueOf(&changed, &IGPAttributeRule::get_ErrorNumber, -1) == -1 ||
       TextOf(&changed, &IGPAttributeRule::get_ErrorMessage).empty())) {
    return kErrorRuleErrorInfoRemoved;
  }
  if (type == qeltARTCalculation &&
      (differs(&IGPAttributeRule::get_UserEditable) ||
       (!heldIsQuality && differs(&IGPAttributeRule::get_Category)))) {
    return kErrorRulePropertyNotAlterable;
  }
  if (type == qeltARTValidation && !heldIsQuality &&
      (differs(&IGPAttributeRule::get_Severity) || differs(&IGPAttributeRule::get_Category))) {
    return kErrorRulePropertyNotAlterable;
  }
  if (type == qeltARTConstraint && !heldIsQuality && differs(&IGPAttributeRule::get_Category)) {
    return kErrorRulePropertyNotAlterable;
  }
  if (differs(&IGPAttributeRule::get_Batch)) return kErrorRulePropertyNotAlterable;
  // This step goes beyond checking: for a rule that produces validation errors it asks for an
  // index on the status field, and a failure there refuses the change.
  if (AttributeRuleUtil::ProducesValidationErrors(&held)) {
    RETURN_IF_FAILED(KivCoreUtil::CreateIndex(IClassPtr(table.AsUnknown()), c_fnValidationStatus,
                                              VARIANT_FALSE));
  }
  // A fresh rule object must therefore carry the held rule's order. ReorderAttributeRule is the
  // method that changes it, for calculation rules.
  return differs(&IGPAttributeRule::get_EvaluationOrder) ? kErrorRulePropertyNotAlterable : S_OK;
}

}  // namespace

HRESULT FdbClass::AlterAttributeRule(IGPAttributeRule* rule) {
  return UnderSchemaLock(*this, false, [&] { return AlterAttributeRuleEx(rule); });
}

HRESULT FdbClass::AlterAttributeRuleEx(IGPAttributeRule* rule) {
  if (!rule) return E_INVALIDARG;
  RETURN_IF_FAILED(CheckRulesCanChange(*this));
  RETURN_IF_FAILED(attributeRules_->EnsureLoaded());
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));

  if (!IsCalculation(rule) && !FlagOf(rule, &IGPAttributeRule::get_UserEditable)) {
    RETURN_IF_FAILED(rule->put_UserEditable(VARIANT_TRUE));
  }
  RETURN_IF_FAILED(
      AttributeRuleUtil::ValidateAttributeRuleDefinition(IClassPtr(AsUnknown()), rule, false));
  IGPAttributeRulePtr held;
  // The held rule is found by the name of the new one, so an alter can't rename a rule: an unknown
  // name ends here as not found.
  RETURN_IF_FAILED(FindRule(*attributeRules_, NameOf(rule), held));
  VARIANT_BOOL sameObject = VARIANT_FALSE;
  if (const IClonePtr clone{held})
    RETURN_IF_FAILED(clone->IsIdentical(IClonePtr(rule), &sameObject));
  // The set's own object is refused as well as an equal one. If the caller had edited the held
  // rule in place, there would be no earlier state left to compare with. Where the held rule can't
  // be cloned, only the pointers are compared.
  if (sameObject || held.Get() == rule) return E_INVALIDARG;
  const int32_t category = ValueOf(held, &IGPAttributeRule::get_Category, -1);
  const bool heldIsQuality = AttributeRuleUtil::IsDataVettorRule(category);
  RETURN_IF_FAILED(CheckUnchangeable(*this, *held, *rule, heldIsQuality));
  std::optional<qeltVornastVersion> compiledRelease;
  if (heldIsQuality) {
    RETURN_IF_FAILED(PrepareQualityRuleToAlter(*held, *rule, identity_.name, compiledRelease));
  }

  // The new object may be a fresh one rather than a clone of the held rule: what the caller can't
  // change comes from the held rule, so error rows and statuses keep naming it by its id.
  RETURN_IF_FAILED(rule->put_ID(ValueOf(held, &IGPAttributeRule::get_ID, -1)));
  Variant created;
  RETURN_IF_FAILED(held->get_CreationTime(&created));
  RETURN_IF_FAILED(rule->put_CreationTime(created));

  // Scripts are compared exactly: a change of case inside a text literal is a change.
  const String script = TextOf(rule, &IGPAttributeRule::get_ScriptExpression);
  // With the script unchanged, its ids and release are copied from the held rule, and neither the
  // catalog nor an engine is asked. The upgrade for field types further down still applies.
  if (script == TextOf(held, &IGPAttributeRule::get_ScriptExpression)) {
    RETURN_IF_FAILED(rule->put_ScriptExpressionWithIds(
        TextOf(held, &IGPAttributeRule::get_ScriptExpressionWithIds)));
    qeltVornastVersion release = qeltVornastVersionNone;
    RETURN_IF_FAILED(held->get_RequiredVersion(&release));
    RETURN_IF_FAILED(rule->put_RequiredVersion(release));
  } else {
    // The error rows that the old script found go with it.
    RETURN_IF_FAILED(validationErrors_->DeleteErrorFeaturesByAttributeRule(held, false));
    // The names are qualified in a working copy first, and the catalog ids are then looked up from
    // that copy. The rule's own script is rewritten only if a name in it changed.
    String qualified = script;
    bool changed = false;
    RETURN_IF_FAILED(TamzoKivUtils::ReplaceClassNameAsQualified(workspace, qualified, changed));
    if (changed) RETURN_IF_FAILED(rule->put_ScriptExpression(qualified));
    String withIds;
    bool namesClasses = false;
    RETURN_IF_FAILED(ScriptWithCatalogIds(workspace, qualified, withIds, namesClasses));
    // Written even when the new script names no class: ids left from an earlier script would
    // otherwise stay on the caller's object.
    RETURN_IF_FAILED(rule->put_ScriptExpressionWithIds(namesClasses ? withIds : String()));

    std::shared_ptr<TamzoKivUtils::TamzoEnginePool> pool;
    std::optional<TamzoKivUtils::TamzoEnginePool::ScriptEngine> engine;
    RETURN_IF_FAILED(LeaseEngine(*this, engine, pool));
    // For this kind of rule the script is only loaded, so that one the engine refuses is caught.
    // Its release isn't set in this branch.
    if (AttributeRuleUtil::IsDataVettorAOBasedRule(category)) {
      RETURN_IF_FAILED((**engine).LoadScript(qualified));
    } else {
      RETURN_IF_FAILED(PutRequiredRelease(**engine, *rule, category));
    }
    // The rows' status was worked out with the old script, so an enabled rule that produces errors
    // has it updated.
    if (AttributeRuleUtil::ProducesValidationErrors(held) &&
        FlagOf(held, &IGPAttributeRule::get_IsEnabled)) {
      RETURN_IF_FAILED(AttributeRuleUtil::UpdateValidationStatusOfClassInService(
          IClassPtr(AsUnknown()), ValueOf(rule, &IGPAttributeRule::get_Type),
          ValueOf(rule, &IGPAttributeRule::get_Batch)));
    }
  }
  // Comes after both branches so that a release found while preparing the data-quality rule
  // replaces theirs, and before the upgrade for field types so that this can still act on it.
  if (compiledRelease) RETURN_IF_FAILED(rule->put_RequiredVersion(*compiledRelease));
  RETURN_IF_FAILED(
      AttributeRuleUtil::UpgradeRequiredKivVersionForFieldTypes(rule, identity_.catalogDefinition));

  TakeBackRulesOnRollback(*this);
  SchemaEdit edit(*this);
  // Both rules are held by counted pointers. `held` leaves the set below and must survive to be
  // put back, and `rule` came in as a raw pointer.
  edit.OnFailure([this, held, rule = IGPAttributeRulePtr(rule)] {
    attributeRules_->Erase(rule);
    attributeRules_->Insert(held);
  });
  // The held rule goes out first, because the new one has the same name, type, batch setting and
  // order. If the set still won't take the new rule, the failure action brings the held one back.
  attributeRules_->Erase(held);
  if (!attributeRules_->Insert(rule)) return E_UNEXPECTED;
  RETURN_IF_FAILED(attributeRules_->Persist());
  return edit.Commit();
}

// ---- Reordering --------------------------------------------------------------------------------

HRESULT FdbClass::ReorderAttributeRule(TextView name, int32_t evaluationOrder) {
  return UnderSchemaLock(*this, false,
                         [&] { return ReorderAttributeRuleEx(name, evaluationOrder); });
}

HRESULT FdbClass::ReorderAttributeRuleEx(TextView name, int32_t evaluationOrder) {
  RETURN_IF_FAILED(CheckRulesCanChange(*this));
  RETURN_IF_FAILED(attributeRules_->EnsureLoaded());
  IGPAttributeRulePtr rule;
  RETURN_IF_FAILED(FindRule(*attributeRules_, name, rule));
  const auto batch = ValueOf(rule, &IGPAttributeRule::get_Batch);
  const int32_t current = ValueOf(rule, &IGPAttributeRule::get_EvaluationOrder);
  // Only calculation rules can be moved; constraint and validation rules are refused.
  if (!IsCalculation(rule)) return kErrorRuleTypeNotAllowed;

  const AttributeRuleSet::Rules group = attributeRules_->OfType(qeltARTCalculation, batch, false);
  // An order past the end means the last place: among 4 rules, 9 becomes 4. Zero and negative
  // orders are refused below.
  const int32_t target = std::min(evaluationOrder, static_cast<int32_t>(group.size()));
  if (target == current) return S_OK;
  if (target < 1) return kErrorRuleOrderInvalid;

  TakeBackRulesOnRollback(*this);
  SchemaEdit edit(*this);
  std::vector<int32_t> orders;
  for (const auto& held : group)
    orders.push_back(ValueOf(held, &IGPAttributeRule::get_EvaluationOrder));
  // All rules of the group leave the set before one of them gets its old number back, because the
  // set is ordered by these numbers and must not hold a rule while its number changes.
  edit.OnFailure([this, group, orders] {
    for (const auto& held : group) attributeRules_->Erase(held);
    for (size_t i = 0; i < group.size(); ++i) {
      group[i]->put_EvaluationOrder(orders[i]);
      attributeRules_->Insert(group[i]);
    }
  });

  // Moving the rule at 4 to 2 gives low 2, high 4 and shift 1: the rules at 2 and 3 go to 3 and 4,
  // and 2 is free. Moving the rule at 2 to 4 gives shift -1: those at 3 and 4 go to 2 and 3. Rules
  // outside the range keep their numbers.
  const int32_t low = std::min(current, target), high = std::max(current, target);
  const int32_t shift = target <= current ? 1 : -1;
  bool anotherEnabled = false;
  for (const auto& held : group) attributeRules_->Erase(held);
  for (const auto& held : group) {
    if (held.Get() == rule.Get()) continue;
    const int32_t order = ValueOf(held, &IGPAttributeRule::get_EvaluationOrder);
    if (order >= low && order <= high) held->put_EvaluationOrder(order + shift);
    // Looks at the whole group except the moved rule, including rules whose number stays the same.
    anotherEnabled |= FlagOf(held, &IGPAttributeRule::get_IsEnabled);
    attributeRules_->Insert(held);
  }
  // The moved rule was taken out with its group and skipped in the loop, so it goes back in last,
  // when its new place is free.
  RETURN_IF_FAILED(rule->put_EvaluationOrder(target));
  if (!attributeRules_->Insert(rule)) return E_UNEXPECTED;
  RETURN_IF_FAILED(attributeRules_->Persist());
  RETURN_IF_FAILED(edit.Commit());

  // The new order can change results only when batch rules run one after another, so the moved
  // rule and at least one more must be enabled. Otherwise the rows keep their status.
  if (!batch || !FlagOf(rule, &IGPAttributeRule::get_IsEnabled) || !anotherEnabled) return S_OK;
  // Every row needs its batch calculation and validation again, and keeps its error bit.
  int32_t statusIndex = -1;
  if (FAILED(FindField(c_fnValidationStatus, &statusIndex)) || statusIndex < 0) {
    return kErrorFieldNotFound;
  }
  constexpr std::pair<int32_t, int32_t> kEveryRowRequired[] = {{0, 6}, {1, 7}, {2, 6},
                                                               {3, 7}, {4, 6}, {5, 7}};
  // Each pair is a separate update, and they don't run into each other because 6 and 7 aren't
  // among the starting values. A row at 3 goes to 7 and one at 2 to 6: the odd numbers stay odd.
  // Rows already at 6 or 7 need no change.
  for (const auto& [from, to] : kEveryRowRequired) {
    RETURN_IF_FAILED(
        AttributeRuleUtil::SetValidationStatusOfClass(IClassPtr(AsUnknown()), from, to));
  }
  return S_OK;
}

// ---- Enabling and disabling --------------------------------------------------------------------

HRESULT FdbClass::EnableAttributeRule(TextView name) {
  // Passes false for the capabilities, as the shared method recomputes them itself at its end.
  return UnderSchemaLock(*this, false,
                         [&] { return EnableDisableAttributeRuleEx(name, VARIANT_TRUE); });
}

HRESULT FdbClass::DisableAttributeRule(TextView name) {
  return UnderSchemaLock(*this, false,
                         [&] { return EnableDisableAttributeRuleEx(name, VARIANT_FALSE); });
}

HRESULT FdbClass::EnableDisableAttributeRuleEx(TextView name, VARIANT_BOOL enable) {
  RETURN_IF_FAILED(CheckRulesCanChange(*this));
  RETURN_IF_FAILED(attributeRules_->EnsureLoaded());
  IGPAttributeRulePtr rule;
  RETURN_IF_FAILED(FindRule(*attributeRules_, name, rule));

  TakeBackRulesOnRollback(*this);
  SchemaEdit edit(*this);
  // The flag is changed on the held rule itself, which Persist then writes. The old value is
  // therefore read and its put-back registered before the change.
  const VARIANT_BOOL before = ValueOf(rule, &IGPAttributeRule::get_IsEnabled);
  edit.OnFailure([rule, before] { rule->put_IsEnabled(before); });
  RETURN_IF_FAILED(rule->put_IsEnabled(enable ? VARIANT_TRUE : VARIANT_FALSE));

  // A script that draws sequence values can be enabled only if the rule is excluded from client
  // evaluation. The flag is already set at this point, so a refusal depends on the failure action
  // to take it back. Disabling isn't held up by this.
  if (enable &&
      TamzoKivUtils::FindNoCase(TextOf(rule, &IGPAttributeRule::get_ScriptExpression),
                                TamzoKivUtils::kNextSequenceValue, 0) >= 0 &&
      !FlagOf(rule, &IGPAttributeRule::get_ExcludeFromClientEvaluation)) {
    return FdaCoreUtil::ChainError(
        kErrorRuleMustBeExcludedFromClient, IAttributeRules::kId,
        Format(u" %s (RuleName: %s)", TextView(kWhileUsingSequences), NameOf(rule)));
  }
  // A disabled rule leaves no error rows of its own behind; if they can't be deleted, the rule
  // stays enabled.
  if (!enable) RETURN_IF_FAILED(validationErrors_->DeleteErrorFeaturesByAttributeRule(rule, true));
  RETURN_IF_FAILED(attributeRules_->Persist());
  RETURN_IF_FAILED(edit.Commit());
  // Done after the commit, so the rows are updated only once the rule is stored as enabled.
  if (enable && AttributeRuleUtil::ProducesValidationErrors(rule)) {
    RETURN_IF_FAILED(AttributeRuleUtil::UpdateValidationStatusOfClassInService(
        IClassPtr(AsUnknown()), ValueOf(rule, &IGPAttributeRule::get_Type),
        ValueOf(rule, &IGPAttributeRule::get_Batch)));
  }
  // Which rules are enabled bears on what the class asks of each write, so this is worked out
  // again here, for callers that come straight to this method too.
  return capabilities_->SetupCapabilities();
}

}  // namespace morvath
