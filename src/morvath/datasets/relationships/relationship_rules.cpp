// The relationship rules of a relationship class: handed out, checked against the two classes, and
// stored in the class's catalog definition or in the older rule tables.

#include <algorithm>

#include "morvath/core/enumerators/simple_enumerator.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/guards/transactions.h"
#include "morvath/datasets/relationships/fdb_relationship_class.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/data_elements/relationship_class_element.h"
#include "morvath/model/errors/relationships.h"
#include "morvath/model/names/system_columns.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/workspace/extension_events.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/schema_cache.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath {
namespace {

// Hands out, checks, adds and deletes the rules of a relationship class, keeping three things in
// step: the list relationshipRules_, the rule object's ID and the stored form. IsCatalogWorkspace
// picks the stored form: an array in catalogDefinition_, persisted through
// UpdatePersistedCatalogItem, or one row in each of two system tables. Adding and deleting store
// first, inside a transaction, and touch the list only once that has succeeded; a failed store is
// aborted and the changes in memory are taken back. The two table rows share an ID that comes from
// the first insert, so their order is fixed.
HRESULT CheckIsRelationshipRule(IRule* rule) {
  if (!rule) return E_INVALIDARG;
  qeltRuleType type{};
  RETURN_IF_FAILED(rule->get_Type(&type));
  return type == qeltRTRelationship ? S_OK : E_INVALIDARG;
}

// A workspace that does not offer the cache interface is passed over, and the caller is not told.
void RefreshCache(IWorkspace* workspace, qeltVornastSystemTable table) {
  if (const IWorkspaceSchemaCacheImplPtr caches{workspace}) caches->RefreshSchemaCache(table);
}

void AnnounceModified(IWorkspace* workspace, IDataset* dataset) {
  if (const IWorkspaceEventsImplPtr events{workspace}) events->BroadcastDatasetModified(dataset);
}

/// The rule array of the class's catalog definition.
HRESULT RulesOf(IDataElement* definition, IDERelationshipClassExPtr& element, IArrayPtr& rules) {
  // The element goes back to the caller along with the array, because a changed array has to be
  // set on it again with putref_RelationshipRules. An array created here belongs to no definition
  // until then.
  element = IDERelationshipClassExPtr(definition);
  if (!element) return E_UNEXPECTED;
  RETURN_IF_FAILED(element->get_RelationshipRules(&rules));
  if (!rules) rules = CreateObject<IArray>(kArrayClass);  // a definition that has none yet
  return rules ? S_OK : REGDB_E_CLASSNOTREG;
}

// An element that is no rule yields -1 with S_OK, so it neither stops a search nor raises the next
// free ID.
HRESULT IdOfElement(IArray* rules, int32_t index, int32_t& id) {
  IUnknownPtr element;
  RETURN_IF_FAILED(rules->get_Element(index, &element));
  const IRulePtr rule(element);
  id = -1;
  return rule ? rule->get_ID(&id) : S_OK;
}

// The field's position is looked up through the cursor and used on the buffer, so both must come
// from the same table. A missing column gives E_FAIL rather than a row without the value.
HRESULT PutValue(IRowBuffer* buffer, ICursor* cursor, TextView field, const Variant& value) {
  int32_t index = -1;
  RETURN_IF_FAILED(cursor->FindField(field, &index));
  if (index < 0) return E_FAIL;
  return buffer->put_Value(index, value);
}

}  // namespace

HRESULT FdbRelationshipClass::get_RelationshipRules(IEnumRule** rules) {
  RETURN_IF_FAILED(ClearOut(rules));
  // The enumerator holds a reference to each rule, so that one deleted meanwhile stays alive.
  return Answer(rules, MakeObject<SimpleEnumerator2<IEnumRule, IRule>>(relationshipRules_));
}

// Asks each of the two classes for the name of the subtype code that the rule gives for its side;
// the name is dropped and only the result counts. A class without ISubtypes fails with
// E_NOINTERFACE, and the origin's failure is reported before the destination is asked.
HRESULT FdbRelationshipClass::ValidateRelationshipRule(IRule* rule) {
  const IRelationshipRulePtr relationshipRule(rule);
  if (!relationshipRule) return E_INVALIDARG;
  int32_t originClass = -1, originSubtype = 0, destinationClass = -1, destinationSubtype = 0;
  RETURN_IF_FAILED(relationshipRule->get_OriginClassID(&originClass));
  RETURN_IF_FAILED(relationshipRule->get_OriginSubtypeCode(&originSubtype));
  RETURN_IF_FAILED(relationshipRule->get_DestinationClassID(&destinationClass));
  RETURN_IF_FAILED(relationshipRule->get_DestinationSubtypeCode(&destinationSubtype));
  IObjectClassPtr origin, destination;
  RETURN_IF_FAILED(get_OriginClass(&origin));
  RETURN_IF_FAILED(get_DestinationClass(&destination));
  const auto checkSubtype = [](IObjectClass* objectClass, int32_t code) -> HRESULT {
    const ISubtypesPtr subtypes(objectClass);
    if (!subtypes) return E_NOINTERFACE;
    BString name;
    return subtypes->get_SubtypeName(code, &name);
  };
  RETURN_IF_FAILED(checkSubtype(origin, originSubtype));
  return checkSubtype(destination, destinationSubtype);
}

// The checks and the reading of the old ID come before the first change, so a refused rule leaves
// the object and the store as they were.
HRESULT FdbRelationshipClass::AddRelationshipRule(IRule* rule) {
  RETURN_IF_FAILED(CheckIsRelationshipRule(rule));
  RETURN_IF_FAILED(CheckNotDeleted());
  RETURN_IF_FAILED(ValidateRelationshipRule(rule));
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  int32_t oldId = -1;
  RETURN_IF_FAILED(rule->get_ID(&oldId));
  KeepSchemaUntilRollback();

  // Stays false if the store fails before StartTransaction is reached; commit and abort are both
  // given it, so that they know whether a transaction was begun here.
  bool started = false;
  // Each step that changes something in memory adds its own reversal here, since aborting the
  // transaction takes back only what was stored.
  PutBackList putBacks;
  const auto store = [&]() -> HRESULT {
    if (IsCatalogWorkspace()) {
      IDERelationshipClassExPtr element;
      IArrayPtr rules;
      RETURN_IF_FAILED(RulesOf(catalogDefinition_, element, rules));
      int32_t count = 0;
      RETURN_IF_FAILED(rules->get_Count(&count));
      // The new ID is one above the highest in the array, and 1 for an empty array. With IDs 3, 7
      // and 5, newId goes 4, 8, 8, so the rule gets 8. Once the rule with the highest ID is
      // deleted, that ID can be given out again.
      int32_t newId = 1;
      for (int32_t i = 0; i < count; ++i) {
        int32_t id = -1;
        RETURN_IF_FAILED(IdOfElement(rules, i, id));
        newId = std::max(newId, id + 1);
      }
      RETURN_IF_FAILED(rule->put_ID(newId));
      putBacks.push_back([rule, oldId] { rule->put_ID(oldId); });
      RETURN_IF_FAILED(rules->Add(rule));
      // The new rule was appended, so it sits at the index that equals the count read before Add:
      // with three rules there, it is at index 3.
      putBacks.push_back([rules, count] { rules->Remove(count); });
      RETURN_IF_FAILED(element->putref_RelationshipRules(rules));
      RETURN_IF_FAILED(StartTransaction(&started));
      RETURN_IF_FAILED(UpdatePersistedCatalogItem());
    } else {
      const IWorkspaceSchemaImplPtr schema(workspace);
      const IFeatureWorkspacePtr features(workspace);
      if (!schema || !features) return E_NOINTERFACE;
      BString tableName;
      RETURN_IF_FAILED(schema->GetSystemTableName(c_tnRelationshipRules, &tableName));
      ITablePtr table;
      RETURN_IF_FAILED(features->OpenTable(tableName, &table));
      RETURN_IF_FAILED(StartTransaction(&started));
      // Registered before the call, because AddRelationshipRecord puts the new ID on the rule
      // between its two inserts. If the second insert fails, the rule already carries an ID whose
      // row is taken back.
      putBacks.push_back([rule, oldId] { rule->put_ID(oldId); });
      // The rule's two rows, inside a caller's transaction too, are written together or not at all.
      RETURN_IF_FAILED(AsOneStep(workspace, [&] { return AddRelationshipRecord(rule, table); }));
    }
    // A failed commit comes back as the result of store, so it is undone below in the same way as
    // a failed write.
    return CommitTransaction(started);
  };
  if (const HRESULT stored = store(); FAILED(stored)) {
    AbortTransaction(started);
    // Backwards, so that in the catalog case the rule leaves the array before it gets its old ID
    // back.
    for (auto step = putBacks.rbegin(); step != putBacks.rend(); ++step) (*step)();
    return stored;
  }

  // Only a stored rule joins the list, so get_RelationshipRules does not hand out one whose adding
  // failed.
  relationshipRules_.push_back(IRulePtr(rule));
  RefreshCache(workspace, qeltSystemTableRelRules);
  AnnounceModified(workspace, this);
  return S_OK;
}

// Writes the general row of the rule, the one that carries class ID, type, category and help
// string. The ID of the inserted row comes back in ruleId and becomes the rule's ID in
// AddRelationshipRecord.
HRESULT FdbRelationshipClass::AddSystemRecord(IRule* rule, VARIANT* ruleId) {
  if (!rule || !ruleId) return E_POINTER;
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  const IWorkspaceSchemaImplPtr schema(workspace);
  const IFeatureWorkspacePtr features(workspace);
  if (!schema || !features) return E_NOINTERFACE;
  BString tableName;
  // The result is not checked: if no name comes back, the table is opened under its base name just
  // below.
  schema->GetSystemTableName(c_tnValidationRules, &tableName);
  ITablePtr table;
  RETURN_IF_FAILED(features->OpenTable(
      tableName.empty() ? TextView(c_tnValidationRules) : TextView(tableName), &table));
  ICursorPtr cursor;
  RETURN_IF_FAILED(table->Insert(VARIANT_FALSE, &cursor));
  IRowBufferPtr buffer;
  RETURN_IF_FAILED(table->CreateRowBuffer(&buffer));
  BString help;
  RETURN_IF_FAILED(rule->get_Helpstring(&help));
  int32_t category = -1;
  RETURN_IF_FAILED(rule->get_Category(&category));

  RETURN_IF_FAILED(
      PutValue(buffer, cursor, c_fnValidationRulesClassID, Variant(relationshipClassId_)));
  RETURN_IF_FAILED(PutValue(buffer, cursor, c_fnValidationRulesRuleType,
                            Variant(static_cast<int32_t>(qeltRTRelationship))));
  RETURN_IF_FAILED(PutValue(buffer, cursor, c_fnValidationRulesRuleCategory, Variant(category)));
  RETURN_IF_FAILED(PutValue(buffer, cursor, c_fnValidationRulesHelpString, Variant(help)));
  RETURN_IF_FAILED(cursor->InsertRow(buffer, ruleId));
  RefreshCache(workspace, qeltSystemTableValidRules);
  return S_OK;
}

// The general row has to be written first, since its ID is the key stored in the second row. The
// caller runs this within AsOneStep, so a failure after the first insert does not leave half a
// rule.
HRESULT FdbRelationshipClass::AddRelationshipRecord(IRule* rule, ITable* relationshipRules) {
  if (!rule || !relationshipRules) return E_POINTER;
  Variant newId;
  RETURN_IF_FAILED(AddSystemRecord(rule, &newId));
  const auto id = ToInt32(newId);
  if (!id) return E_FAIL;
  RETURN_IF_FAILED(rule->put_ID(*id));

  const IRelationshipRulePtr relationshipRule(rule);
  if (!relationshipRule) return E_INVALIDARG;
  ICursorPtr cursor;
  RETURN_IF_FAILED(relationshipRules->Insert(VARIANT_FALSE, &cursor));
  IRowBufferPtr buffer;
  RETURN_IF_FAILED(relationshipRules->CreateRowBuffer(&buffer));
  // Paired by index with the columns array below: values[1], the destination's minimum
  // cardinality, goes to c_fnRelationshipRulesDestMinCard. Reordering one array means reordering
  // the other.
  int32_t values[6] = {};
  RETURN_IF_FAILED(relationshipRule->get_DestinationSubtypeCode(&values[0]));
  RETURN_IF_FAILED(relationshipRule->get_DestinationMinimumCardinality(&values[1]));
  RETURN_IF_FAILED(relationshipRule->get_DestinationMaximumCardinality(&values[2]));
  RETURN_IF_FAILED(relationshipRule->get_OriginSubtypeCode(&values[3]));
  RETURN_IF_FAILED(relationshipRule->get_OriginMinimumCardinality(&values[4]));
  RETURN_IF_FAILED(relationshipRule->get_OriginMaximumCardinality(&values[5]));
  const TextView columns[6] = {
      c_fnRelationshipRulesDestSubtype,   c_fnRelationshipRulesDestMinCard,
      c_fnRelationshipRulesDestMaxCard,   c_fnRelationshipRulesOriginSubtype,
      c_fnRelationshipRulesOriginMinCard, c_fnRelationshipRulesOriginMaxCard};
  RETURN_IF_FAILED(PutValue(buffer, cursor, c_fnRelationshipRulesRuleID, Variant(*id)));
  for (int i = 0; i < 6; ++i) {
    RETURN_IF_FAILED(PutValue(buffer, cursor, columns[i], Variant(values[i])));
  }
  // Not needed further, as the row is found again by its rule ID column, which is also what
  // DeleteRelationshipRuleEntry matches on.
  Variant rowId;
  return cursor->InsertRow(buffer, &rowId);
}

HRESULT FdbRelationshipClass::DeleteRelationshipRule(IRule* rule) {
  RETURN_IF_FAILED(CheckIsRelationshipRule(rule));
  RETURN_IF_FAILED(CheckNotDeleted());
  if (relationshipRules_.empty()) {
    return FdaCoreUtil::ChainError(kErrorRuleNotFound, IDataset::kId);
  }
  int32_t id = -1;
  RETURN_IF_FAILED(rule->get_ID(&id));
  // The rule is matched by ID, not by pointer, so a caller may pass another object that carries
  // the same ID. The iterator is used again for the erase below, so the list must not change in
  // between.
  auto listed = relationshipRules_.end();
  for (auto entry = relationshipRules_.begin(); entry != relationshipRules_.end(); ++entry) {
    int32_t listedId = -1;
    if (*entry) RETURN_IF_FAILED((*entry)->get_ID(&listedId));
    if (listedId == id) {
      listed = entry;
      break;
    }
  }
  if (listed == relationshipRules_.end()) {
    return FdaCoreUtil::ChainError(kErrorRuleNotFound, IDataset::kId);
  }
  KeepSchemaUntilRollback();
  // The list keeps its entry if this fails, and so still agrees with what is stored.
  RETURN_IF_FAILED(DeleteRelationshipRuleEx(id));
  relationshipRules_.erase(listed);
  IWorkspacePtr workspace;
  // The rule is already gone from the store here, so a workspace that cannot be had costs only the
  // announcement and not the result.
  if (SUCCEEDED(get_Workspace(&workspace))) AnnounceModified(workspace, this);
  return S_OK;
}

HRESULT FdbRelationshipClass::DeleteRelationshipRuleEx(int32_t ruleId) {
  if (!IsCatalogWorkspace()) return DeleteRelationshipRuleEntry(ruleId);

  IDERelationshipClassExPtr element;
  IArrayPtr rules;
  RETURN_IF_FAILED(RulesOf(catalogDefinition_, element, rules));
  int32_t count = 0;
  RETURN_IF_FAILED(rules->get_Count(&count));
  // Holds a reference to the rule taken out, so that putBack can insert the same object again.
  IUnknownPtr removed;
  int32_t removedAt = -1;
  // Ends at the first match, because count no longer fits the array after Remove. With IDs 3, 7
  // and 5 and ruleId 7, the rule at index 1 is removed and removedAt becomes 1, where putBack
  // would insert it again.
  for (int32_t i = 0; i < count && removedAt < 0; ++i) {
    int32_t id = -1;
    RETURN_IF_FAILED(IdOfElement(rules, i, id));
    if (id != ruleId) continue;
    RETURN_IF_FAILED(rules->get_Element(i, &removed));
    RETURN_IF_FAILED(rules->Remove(i));
    removedAt = i;
  }
  const auto putBack = [&] {
    if (removedAt >= 0) rules->Insert(removedAt, removed);
    element->putref_RelationshipRules(rules);
  };
  bool started = false;
  const auto store = [&]() -> HRESULT {
    RETURN_IF_FAILED(element->putref_RelationshipRules(rules));
    RETURN_IF_FAILED(StartTransaction(&started));
    RETURN_IF_FAILED(UpdatePersistedCatalogItem());
    return CommitTransaction(started);
  };
  if (const HRESULT stored = store(); FAILED(stored)) {
    AbortTransaction(started);
    putBack();
    return stored;
  }
  return S_OK;
}

HRESULT FdbRelationshipClass::DeleteRelationshipRuleEntry(int32_t ruleId) {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  const ISQLSyntaxPtr syntax(workspace);
  const IWorkspaceSchemaImplPtr schema(workspace);
  if (!syntax || !schema) return E_NOINTERFACE;

  // The ID is stored under a different column in each table, so the column comes in with the
  // table's base name. Both names are resolved through the workspace before they go into the
  // statement.
  const auto deleteFrom = [&](TextView baseName, TextView column) -> HRESULT {
    BString table, qualifiedColumn;
    RETURN_IF_FAILED(schema->GetSystemTableName(baseName, &table));
    RETURN_IF_FAILED(syntax->QualifyColumnName(table, column, &qualifiedColumn));
    return workspace->ExecuteSQL(
        Format(u"DELETE FROM %s WHERE %s = %d", table, qualifiedColumn, ruleId));
  };
  // Both rows of the rule go, or neither does.
  bool started = false;
  const auto run = [&]() -> HRESULT {
    RETURN_IF_FAILED(StartTransaction(&started));
    RETURN_IF_FAILED(AsOneStep(workspace, [&] {
      RETURN_IF_FAILED(deleteFrom(c_tnValidationRules, c_fnValidationRulesID));
      return deleteFrom(c_tnRelationshipRules, c_fnRelationshipRulesRuleID);
    }));
    return CommitTransaction(started);
  };
  if (const HRESULT deleted = run(); FAILED(deleted)) {
    AbortTransaction(started);
    return deleted;
  }
  // The caches are read again only after the commit, so they do not take up a deletion that is
  // then aborted.
  RefreshCache(workspace, qeltSystemTableValidRules);
  RefreshCache(workspace, qeltSystemTableRelRules);
  return S_OK;
}

}  // namespace morvath
