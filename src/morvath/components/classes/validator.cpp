// The validator of a class: the rules that tie its fields to domains, per subtype and for the whole
// class, and the check of rows against them.
//
// A rule for one subtype is stored: in the older tables as a row of KIV_ValidRules with its details
// in KIV_AttrRules, in the item catalog as the domain name of the field's entry in the subtype's
// description. A class-level rule, a phantom, stands for the field's own domain; the class gives
// those at Init and keeps them in step. Relationship rules belong to the relationship classes, to
// which the validator hands them on.

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "morvath/catalog/items/contents/domain_usage.h"
#include "morvath/catalog/per_kind/rules_with_details.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/enumerators/simple_enumerator.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/guards/transactions.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/classes/validation.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/field_descriptions.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/object_classes.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/rows/selection_set.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/schema/rules.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/dataset_definition.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/model/workspace/workspace_domains.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/errors/not_built_yet.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath {
namespace {

using RuleList = std::vector<IAttributeRulePtr>;
using BrokenRules = std::vector<IRulePtr>;

// Holds the three values that say what a domain rule does. WriteDomainName and PutDomainName take
// this instead of a rule object, so RemoveStored can blank the domain name in its copy without
// touching the caller's rule.
struct RuleKey {
  int32_t subtype = 0;
  String fieldName;
  String domainName;
};

RuleKey KeyOf(IAttributeRule* rule) {
  return {ValueOf(rule, &IAttributeRule::get_SubtypeCode),
          TextOf(rule, &IAttributeRule::get_FieldName),
          TextOf(rule, &IAttributeRule::get_DomainName)};
}

bool IsClassLevel(IAttributeRule* rule) {
  return FlagOf(IAttributeRule2Ptr(rule), &IAttributeRule2::get_IsClassLevel);
}

// Makes a rule from plain values and sets no ID on it. LoadFromTables adds the ID itself, while
// rules read from the item catalog go without one and are later found by object or by content.
HRESULT MakeDomainRule(int32_t subtype, TextView fieldName, TextView domainName,
                       IAttributeRule** rule) {
  RETURN_IF_FAILED(CreateObject(kAttributeRuleClass, rule));
  RETURN_IF_FAILED((*rule)->put_SubtypeCode(subtype));
  RETURN_IF_FAILED((*rule)->put_FieldName(fieldName));
  return (*rule)->put_DomainName(domainName);
}

// Widens the list from attribute rules to plain rules, since the enumerator handed out is one of
// IRule. The enumerator owns its own copy of the list, so later changes to stored_ or phantoms_ do
// not disturb a caller that is still reading it.
HRESULT AnswerRules(const RuleList& rules, IEnumRule** answer) {
  std::vector<IRulePtr> list(rules.begin(), rules.end());
  return Answer(answer, MakeObject<SimpleEnumerator2<IEnumRule, IRule>>(std::move(list)));
}

// Keeps two lists in memory, stored_ for rules of a subtype and phantoms_ for class-level ones,
// and fills them through Load, which the entry points call before they use a list. Edits go to
// storage first and then to stored_, so that the list follows what was written. Row checks run
// through Check: Verdict turns its outcome into a yes or no with a message, and CollectInvalid
// gathers the failing rows of a cursor.
class Validator final : public Implements<IValidation2, IValidationImpl, IDomainRuleLookup> {
 public:
  // ---- IValidationImpl

  HRESULT Init(IWorkspace* workspace, ITable* table, int32_t classId) override {
    if (!table) return E_INVALIDARG;
    workspace_ = workspace;
    table_ = table;
    classId_ = classId;
    // Clearing the flag makes Load read again even when the validator was set up before, for
    // instance for a class that has since received an id.
    loaded_ = false;
    return Load();
  }

  HRESULT AddPhantomAttributeRule(IAttributeRule* rule) override {
    if (!rule) return E_INVALIDARG;
    RETURN_IF_FAILED(Load());
    // Dropping the field's earlier phantom first keeps at most one phantom per field name,
    // compared without case. RuleFor returns the first match, so a leftover entry would hide the
    // new domain.
    DropPhantom(TextOf(rule, &IAttributeRule::get_FieldName));
    phantoms_.emplace_back(rule);
    return S_OK;
  }

  HRESULT DeletePhantomAttributeRule(TextView fieldName) override {
    RETURN_IF_FAILED(Load());
    DropPhantom(fieldName);
    return S_OK;
  }

  HRESULT get_PhantomAttributeRules(IEnumRule** rules) override {
    RETURN_IF_FAILED(ClearOut(rules));
    RETURN_IF_FAILED(Load());
    return AnswerRules(phantoms_, rules);
  }

  // Adds the rule to the list in memory alone: nothing is written, and neither the field nor an
  // existing rule for it is checked. Use AddRule for a rule that storage does not hold yet.
  HRESULT AddRuleToCache(IAttributeRule* rule) override {
    if (!rule) return E_INVALIDARG;
    RETURN_IF_FAILED(Load());
    stored_.emplace_back(rule);
    return S_OK;
  }

  HRESULT DeleteRulesBySubtype(int32_t code) override {
    RETURN_IF_FAILED(Load());
    // The matches are gathered in a list of their own because RemoveStored erases from stored_,
    // which would invalidate the iterator of a loop running over it. If a removal fails, the rules
    // removed before it stay removed.
    RuleList doomed;
    for (const IAttributeRulePtr& rule : stored_) {
      if (ValueOf(rule, &IAttributeRule::get_SubtypeCode) == code) doomed.push_back(rule);
    }
    for (const IAttributeRulePtr& rule : doomed) RETURN_IF_FAILED(RemoveStored(rule));
    return S_OK;
  }

  // Forgets both lists without touching storage. The next call that needs rules finds loaded_
  // false and reads them again, phantoms included, which come from the class.
  HRESULT ResetValidationRules() override {
    stored_.clear();
    phantoms_.clear();
    loaded_ = false;
    return S_OK;
  }

  HRESULT CanConnect(int32_t, int32_t, int32_t, VARIANT_BOOL* canConnect) override {
    RETURN_IF_FAILED(ClearOut(canConnect));
    return NotBuiltYet(u"geometric networks");
  }

  HRESULT GetInvalidRulesForRow(IRow* row, IEnumRule** rules) override {
    RETURN_IF_FAILED(ClearOut(rules));
    BrokenRules broken;
    // With no field name given, the whole row is checked, relationship rules included. A row whose
    // subtype is not valid breaks no particular rule, so the list comes back empty for it;
    // ValidateRow is the call that reports that case.
    RETURN_IF_FAILED(Check(row, {}, broken, nullptr));
    return Answer(rules, MakeObject<SimpleEnumerator2<IEnumRule, IRule>>(std::move(broken)));
  }

  HRESULT GetInvalidRulesForRowByField(IRow* row, TextView fieldName, IEnumRule** rules) override {
    RETURN_IF_FAILED(ClearOut(rules));
    // An empty name means "all fields" to Check, so it is turned away here rather than silently
    // widening the request to the whole row.
    if (fieldName.empty()) return E_INVALIDARG;
    BrokenRules broken;
    RETURN_IF_FAILED(Check(row, fieldName, broken, nullptr));
    return Answer(rules, MakeObject<SimpleEnumerator2<IEnumRule, IRule>>(std::move(broken)));
  }

  HRESULT ValidateRow(IRow* row, BSTR* message, VARIANT_BOOL* valid) override {
    return Verdict(row, {}, message, valid);
  }

  HRESULT ValidateField(IRow* row, TextView fieldName, BSTR* message,
                        VARIANT_BOOL* valid) override {
    if (fieldName.empty()) return E_INVALIDARG;
    return Verdict(row, fieldName, message, valid);
  }

  // ---- IValidation

  HRESULT get_Rules(IEnumRule** rules) override {
    RETURN_IF_FAILED(ClearOut(rules));
    RETURN_IF_FAILED(Load());
    std::vector<IRulePtr> all(stored_.begin(), stored_.end());
    all.insert(all.end(), phantoms_.begin(), phantoms_.end());
    // Relationship rules are not kept in this object; they are read from the relationship classes
    // at each call, so the answer follows changes made there directly.
    RETURN_IF_FAILED(ForEachRelationshipRule([&](IRule* rule) { all.emplace_back(rule); }));
    return Answer(rules, MakeObject<SimpleEnumerator2<IEnumRule, IRule>>(std::move(all)));
  }

  HRESULT get_RulesByField(TextView fieldName, IEnumRule** rules) override {
    RETURN_IF_FAILED(ClearOut(rules));
    RETURN_IF_FAILED(Load());
    RuleList found;
    // Stored rules come before phantoms in the answer. A field may appear more than once, for
    // example with one rule for subtype 1, another for subtype 2 and the field's own domain as a
    // phantom.
    for (const RuleList* list : {&stored_, &phantoms_}) {
      for (const IAttributeRulePtr& rule : *list) {
        if (EqualsNoCase(TextOf(rule, &IAttributeRule::get_FieldName), fieldName)) {
          found.push_back(rule);
        }
      }
    }
    return AnswerRules(found, rules);
  }

  HRESULT get_RulesBySubtypeCode(int32_t code, IEnumRule** rules) override {
    RETURN_IF_FAILED(ClearOut(rules));
    RETURN_IF_FAILED(Load());
    std::vector<IRulePtr> found;
    // Only stored_ is searched for domain rules: phantoms hold for the class as a whole and are
    // left out, even where RuleFor would fall back on one for this subtype.
    for (const IAttributeRulePtr& rule : stored_) {
      if (ValueOf(rule, &IAttributeRule::get_SubtypeCode) == code) found.emplace_back(rule);
    }
    RETURN_IF_FAILED(ForEachRelationshipRule([&](IRule* rule) {
      const IRelationshipRulePtr relationship(rule);
      if (ValueOf(relationship, &IRelationshipRule::get_OriginSubtypeCode) == code ||
          ValueOf(relationship, &IRelationshipRule::get_DestinationSubtypeCode) == code) {
        found.emplace_back(rule);
      }
    }));
    return Answer(rules, MakeObject<SimpleEnumerator2<IEnumRule, IRule>>(std::move(found)));
  }

  HRESULT AddRule(IRule* rule) override {
    if (!rule) return E_INVALIDARG;
    RETURN_IF_FAILED(Load());
    // The interface that the rule supports decides the road: an attribute rule is stored by this
    // validator, and any other must be a relationship rule that names a relationship class of this
    // class, or RelationshipClassOf answers E_INVALIDARG.
    if (const IAttributeRulePtr attribute{rule}) return AddDomainRule(attribute);
    IRelationshipClassPtr relationshipClass;
    RETURN_IF_FAILED(RelationshipClassOf(rule, &relationshipClass));
    return relationshipClass->AddRelationshipRule(rule);
  }

  HRESULT DeleteRule(IRule* rule) override {
    if (!rule) return E_INVALIDARG;
    RETURN_IF_FAILED(Load());
    if (const IAttributeRulePtr attribute{rule}) {
      // The caller's object need not be the one in the list. FindStored yields the validator's own
      // entry, whose ID leads to the right rows, and a rule that is not found is an invalid
      // argument rather than a success.
      const IAttributeRulePtr stored = FindStored(attribute);
      return stored ? RemoveStored(stored) : E_INVALIDARG;
    }
    IRelationshipClassPtr relationshipClass;
    RETURN_IF_FAILED(RelationshipClassOf(rule, &relationshipClass));
    return relationshipClass->DeleteRelationshipRule(rule);
  }

  HRESULT AlterRule(IRule* rule) override {
    const IAttributeRulePtr attribute(rule);
    if (!attribute) return E_INVALIDARG;
    RETURN_IF_FAILED(Load());
    const int32_t id = ValueOf(rule, &IRule::get_ID, -1);
    // The match is by object or by ID and not by content, as FindStored would also allow: the rule
    // handed in may already carry its new domain name, so its content need not equal that of the
    // entry it replaces.
    const auto found = std::ranges::find_if(stored_, [&](const IAttributeRulePtr& each) {
      return each == attribute || (id > 0 && ValueOf(each, &IRule::get_ID, -1) == id);
    });
    if (found == stored_.end()) return E_INVALIDARG;
    // Storage is written before the list entry is replaced, so a failed write leaves the entry in
    // its place.
    RETURN_IF_FAILED(WriteDomainName(KeyOf(attribute), id));
    *found = attribute;
    return S_OK;
  }

  HRESULT Validate(IQueryFilter* filter, IWorkspace*, ISelectionSet** invalid) override {
    RETURN_IF_FAILED(ClearOut(invalid));
    if (!table_) return E_UNEXPECTED;
    ICursorPtr rows;
    // The cursor is asked not to recycle its row object. The filter goes to the search as it is
    // given, and CollectInvalid does the checking for this method and ValidateSelection alike.
    RETURN_IF_FAILED(table_->Search(filter, VARIANT_FALSE, &rows));
    return CollectInvalid(rows, invalid);
  }

  HRESULT ValidateSelection(ISelectionSet* selection, IWorkspace*,
                            ISelectionSet** invalid) override {
    RETURN_IF_FAILED(ClearOut(invalid));
    if (!selection) return E_INVALIDARG;
    if (!table_) return E_UNEXPECTED;
    ICursorPtr rows;
    RETURN_IF_FAILED(selection->Search(nullptr, VARIANT_FALSE, &rows));
    return CollectInvalid(rows, invalid);
  }

  HRESULT ValidateSet(ISet* rows, ISet** invalid) override {
    RETURN_IF_FAILED(ClearOut(invalid));
    if (!rows) return E_INVALIDARG;
    ISetPtr found;
    RETURN_IF_FAILED(CreateObject(kSetClass, &found));
    RETURN_IF_FAILED(ForEachMember<IRow>(rows, [&](IRow* row) -> HRESULT {
      VARIANT_BOOL valid = VARIANT_TRUE;
      BString message;
      // A failed check ends the whole run, whereas a row that merely breaks a rule is added to the
      // answer. The message is fetched but not passed on, since a set can hold only the rows.
      RETURN_IF_FAILED(ValidateRow(row, &message, &valid));
      return valid ? S_OK : found->Add(row);
    }));
    return Answer(invalid, found);
  }

  // ---- IDomainRuleLookup

  HRESULT FindDomainRule(int32_t code, TextView fieldName, IAttributeRule** rule) override {
    RETURN_IF_FAILED(ClearOut(rule));
    RETURN_IF_FAILED(Load());
    const IAttributeRulePtr found = RuleFor(code, fieldName);
    // S_FALSE with a null rule tells a caller that neither the subtype nor the class has a domain
    // for the field. That is an ordinary outcome, so callers must test for it apart from S_OK.
    return found ? Answer(rule, found) : S_FALSE;
  }

 private:
  // ---- Loading

  HRESULT Load() {
    // Without a table there is nothing to read, and the lists stay empty. loaded_ is not set in
    // that case, so a later Init with a table still loads.
    if (loaded_ || !table_) return S_OK;
    stored_.clear();
    phantoms_.clear();
    const HRESULT result = LoadRules();
    // A failure halfway could leave some rules in the lists, which would then pass for the full
    // set. Both are emptied and loaded_ stays false, so the next call tries again and reports its
    // own result.
    if (FAILED(result)) {
      stored_.clear();
      phantoms_.clear();
      return result;
    }
    loaded_ = true;
    return S_OK;
  }

  HRESULT LoadRules() {
    // The phantoms are taken from the class before the class id is looked at, so a class without
    // an id or a workspace still has its fields' own domains checked, though it has no stored
    // rules.
    if (const IValidationImplPtr owner{table_}) {
      IEnumRulePtr phantoms;
      RETURN_IF_FAILED(owner->get_PhantomAttributeRules(&phantoms));
      RETURN_IF_FAILED(ForEach(phantoms, [&](IRule* rule) {
        if (const IAttributeRulePtr attribute{rule}) phantoms_.push_back(attribute);
      }));
    }
    if (classId_ < 0 || !workspace_) return S_OK;
    return KivCatalogUtil::IsCatalogSchema(workspace_) ? LoadFromDefinition() : LoadFromTables();
  }

  HRESULT LoadFromDefinition() {
    IDEKivTablePtr definition;
    RETURN_IF_FAILED(Definition(&definition));
    if (!definition) return S_OK;
    return ForEachElement<IGPSubtype>(
        ObjectOf(definition, &IDEKivTable::get_Subtypes), [&](IGPSubtype* subtype) {
          const int32_t code = ValueOf(subtype, &IGPSubtype::get_SubtypeCode);
          return ForEachElement<IGPSubtypeFieldInfo>(
              ObjectOf(subtype, &IGPSubtype::get_FieldInfos),
              [&](IGPSubtypeFieldInfo* entry) -> HRESULT {
                const String domainName = TextOf(entry, &IGPSubtypeFieldInfo::get_DomainName);
                // An entry without a domain name ties the field to nothing, so no rule is made for
                // it. This is also the state that RemoveStored leaves behind in the catalog when
                // it writes an empty name.
                if (domainName.empty()) return S_OK;
                IAttributeRulePtr rule;
                RETURN_IF_FAILED(MakeDomainRule(
                    code, TextOf(entry, &IGPSubtypeFieldInfo::get_FieldName), domainName, &rule));
                stored_.push_back(rule);
                return S_OK;
              });
        });
  }

  HRESULT LoadFromTables() {
    RulesWithDetails rules(workspace_, c_tnAttributeRules, c_fnAttributeRulesRuleID);
    const ColumnList columns =
        rules.DetailsThenRule({c_fnAttributeRulesRuleID, c_fnAttributeRulesSubtype,
                               c_fnAttributeRulesFieldName, c_fnAttributeRulesDomainName});
    return rules.Select(qeltRTAttribute, classId_, columns, [&](const SystemRow& row) -> HRESULT {
      IAttributeRulePtr rule;
      RETURN_IF_FAILED(MakeDomainRule(row.Int(c_fnAttributeRulesSubtype),
                                      row.Text(c_fnAttributeRulesFieldName),
                                      row.Text(c_fnAttributeRulesDomainName), &rule));
      // The ID links the object to its rows. RemoveStored deletes rows only for an ID above zero,
      // and WriteDomainName refuses a negative one, so a rule loaded without it could not be
      // altered in the tables.
      RETURN_IF_FAILED(rule->put_ID(row.Int(c_fnAttributeRulesRuleID)));
      if (const TextView help = row.Text(c_fnValidationRulesHelpString); !help.empty()) {
        RETURN_IF_FAILED(rule->put_Helpstring(help));
      }
      stored_.push_back(rule);
      return S_OK;
    });
  }

  // Answers S_OK with a null definition when the table has no catalog definition to give or it is
  // not a table's. LoadFromDefinition then takes the class to have no stored rules.
  HRESULT Definition(IDEKivTable** definition) {
    IDataElementPtr element;
    if (const IDatasetImplPtr dataset{table_}) {
      RETURN_IF_FAILED(dataset->get_CatalogDefinition(&element));
    }
    *definition = IDEKivTablePtr(element).Detach();
    return S_OK;
  }

  // ---- Rules that are stored

  HRESULT AddDomainRule(IAttributeRule* rule) {
    const RuleKey key = KeyOf(rule);
    int32_t index = -1;
    RETURN_IF_FAILED(IClassPtr(table_)->FindField(key.fieldName, &index));
    if (index < 0) return kErrorFieldNotFound;
    // The class-level fallback is switched off here: a phantom for the field must not count as the
    // subtype's own rule, or a rule that repeats the field's domain would never be stored.
    if (const IAttributeRulePtr same = RuleFor(key.subtype, key.fieldName, false)) {
      // A subtype has one domain per field. Adding the same domain again changes nothing, and the
      // object passed in is not taken into the list; adding another domain first removes the old
      // rule. With "Pipe" stored for subtype 2, adding "Pipe" returns at once, while "Valve"
      // replaces it.
      if (KeyOf(same).domainName == key.domainName) return S_OK;
      RETURN_IF_FAILED(RemoveStored(same));
    }
    int32_t id = -1;
    RETURN_IF_FAILED(KivCatalogUtil::IsCatalogSchema(workspace_) ? WriteDomainName(key, -1)
                                                                 : InsertRows(rule, key, &id));
    // Only the insert into the older tables yields an ID. In the item catalog id is still -1 here,
    // and the rule is kept as it came.
    if (id > 0) RETURN_IF_FAILED(rule->put_ID(id));
    stored_.emplace_back(rule);
    return S_OK;
  }

  HRESULT InsertRows(IRule* rule, const RuleKey& key, int32_t* id) {
    // The rule's two rows are written together, inside a caller's transaction too.
    return AsOneStep(workspace_, [&] {
      RulesWithDetails rules(workspace_, c_tnAttributeRules, c_fnAttributeRulesRuleID);
      return rules.Insert(qeltRTAttribute, classId_, ValueOf(rule, &IRule::get_Category, -1),
                          TextOf(rule, &IRule::get_Helpstring),
                          {{c_fnAttributeRulesSubtype, Variant(key.subtype)},
                           {c_fnAttributeRulesFieldName, Variant(key.fieldName)},
                           {c_fnAttributeRulesDomainName, Variant(key.domainName)}},
                          id);
    });
  }

  /// Gives the field of the subtype the domain in storage; an empty name takes it away. `id` is
  /// the rule's row in the older tables.
  HRESULT WriteDomainName(const RuleKey& key, int32_t id) {
    // The two kinds of storage find their target differently: the older tables by the rule's ID,
    // the catalog by subtype code and field name from the key, with id playing no part there.
    if (!KivCatalogUtil::IsCatalogSchema(workspace_)) {
      if (id < 0) return E_INVALIDARG;
      SystemTable details(workspace_, c_tnAttributeRules);
      return details.Update({{c_fnAttributeRulesDomainName, Variant(key.domainName)}},
                            SqlEquals(details.Column(c_fnAttributeRulesRuleID), id));
    }
    const IDatasetDataElementCppPtr holder(table_);
    const IDatasetImplPtr dataset(table_);
    if (!holder || !dataset) return E_NOINTERFACE;
    GUID classItem{};
    RETURN_IF_FAILED(dataset->get_CatalogID(&classItem));
    return holder->MutateCatalogDefinition([&](IDataElement* element) -> HRESULT {
      const IDEKivTablePtr definition(element);
      if (!definition) return E_NOINTERFACE;
      // The names in use are gathered before and after the change, because one entry alone does
      // not tell whether a link is still needed. If subtypes 1 and 2 both use "Material" and
      // subtype 1 loses it, the name is in both sets and the link stays; it goes when the last use
      // does.
      const std::set<String> usedBefore = KivCatalogUtil::CollectUsedDomainNames(definition);
      RETURN_IF_FAILED(PutDomainName(*definition, key));
      // The class's item is linked to each domain that it uses, and to no other.
      const std::set<String> usedAfter = KivCatalogUtil::CollectUsedDomainNames(definition);
      for (const String& name : usedBefore) {
        if (usedAfter.contains(name)) continue;
        RETURN_IF_FAILED(KivCatalogUtil::UnlinkClassFromDomain(workspace_, classItem, name));
      }
      for (const String& name : usedAfter) {
        if (usedBefore.contains(name)) continue;
        RETURN_IF_FAILED(KivCatalogUtil::LinkClassToDomain(workspace_, classItem, name));
      }
      return S_OK;
    });
  }

  static HRESULT PutDomainName(IDEKivTable& definition, const RuleKey& key) {
    IGPSubtypePtr subtype;
    const IArrayPtr subtypes = ObjectOf(&definition, &IDEKivTable::get_Subtypes);
    RETURN_IF_FAILED(ForEachElement<IGPSubtype>(subtypes, [&](IGPSubtype* each) {
      if (ValueOf(each, &IGPSubtype::get_SubtypeCode) != key.subtype) return S_OK;
      subtype = each;
      return kStopLoop;
    }));
    // Nothing is created for an unknown subtype code. RemoveStored relies on this particular error
    // to recognise a subtype that was deleted before its rules.
    if (!subtype) return kErrorSubtypeNotFound;
    RETURN_IF_FAILED(subtype->put_DomainName(key.fieldName, key.domainName));
    // The subtype was changed inside the array read above, so the same array is handed back to the
    // definition to make the change part of it.
    return definition.putref_Subtypes(subtypes);
  }

  // Takes the rule out of storage and then out of stored_, where a failed write keeps it listed.
  // The argument must not refer to an element of stored_ itself, because the erase moves elements
  // while it still compares against the argument; the callers pass pointers of their own.
  HRESULT RemoveStored(const IAttributeRulePtr& rule) {
    const int32_t id = ValueOf(rule, &IRule::get_ID, -1);
    if (KivCatalogUtil::IsCatalogSchema(workspace_)) {
      RuleKey key = KeyOf(rule);
      key.domainName.clear();
      const HRESULT written = WriteDomainName(key, id);
      // The subtype may be gone already, and its entries with it.
      if (FAILED(written) && written != kErrorSubtypeNotFound) return written;
    } else if (id > 0 && workspace_) {
      RETURN_IF_FAILED(AsOneStep(workspace_, [&] {
        SystemTable details(workspace_, c_tnAttributeRules);
        RETURN_IF_FAILED(details.Delete(SqlEquals(details.Column(c_fnAttributeRulesRuleID), id)));
        SystemTable rules(workspace_, c_tnValidationRules);
        return rules.Delete(SqlEquals(rules.Column(c_fnValidationRulesID), id));
      }));
    }
    std::erase(stored_, rule);
    return S_OK;
  }

  IAttributeRulePtr FindStored(IAttributeRule* rule) const {
    const int32_t id = ValueOf(rule, &IRule::get_ID, -1);
    const RuleKey key = KeyOf(rule);
    // Identity and ID are tried over the whole list before content is, so that an exact match
    // further down wins over an entry that merely says the same.
    for (const IAttributeRulePtr& each : stored_) {
      if (each == rule || (id > 0 && ValueOf(each, &IRule::get_ID, -1) == id)) return each;
    }
    // Content is the remaining way to know a rule that has no ID, such as one from the item
    // catalog that a caller obtained before the rules were reloaded. Field names compare without
    // case, domain names exactly.
    for (const IAttributeRulePtr& each : stored_) {
      const RuleKey other = KeyOf(each);
      if (other.subtype == key.subtype && EqualsNoCase(other.fieldName, key.fieldName) &&
          other.domainName == key.domainName) {
        return each;
      }
    }
    return nullptr;
  }

  void DropPhantom(TextView fieldName) {
    std::erase_if(phantoms_, [&](const IAttributeRulePtr& rule) {
      return EqualsNoCase(TextOf(rule, &IAttributeRule::get_FieldName), fieldName);
    });
  }

  /// The rule of the subtype for the field, else, unless `orClassLevel` is false, the class's.
  IAttributeRulePtr RuleFor(int32_t code, TextView fieldName, bool orClassLevel = true) const {
    for (const IAttributeRulePtr& rule : stored_) {
      // A class-level rule that found its way into stored_ is passed over, whatever subtype code
      // it carries. The subtype's own rule is looked for first, so it overrides the field's
      // domain: with a phantom "AnySize" and a rule "SmallSize" for subtype 3, code 3 gets
      // "SmallSize" and code 4 gets "AnySize".
      if (IsClassLevel(rule) || ValueOf(rule, &IAttributeRule::get_SubtypeCode) != code) continue;
      if (EqualsNoCase(TextOf(rule, &IAttributeRule::get_FieldName), fieldName)) return rule;
    }
    if (!orClassLevel) return nullptr;
    for (const IAttributeRulePtr& rule : phantoms_) {
      if (EqualsNoCase(TextOf(rule, &IAttributeRule::get_FieldName), fieldName)) return rule;
    }
    return nullptr;
  }

  // ---- Relationship rules

  template <class Visit>
  HRESULT ForEachRelationshipRule(Visit visit) {
    const IObjectClassPtr objectClass(table_);
    // A table that is not an object class has no relationship classes, which counts as having no
    // rules and not as an error.
    if (!objectClass) return S_OK;
    IEnumRelationshipClassPtr classes;
    const HRESULT listed = objectClass->get_RelationshipClasses(qeltRelRoleAny, &classes);
    if (FAILED(listed) || !classes) return FAILED(listed) ? listed : S_OK;
    return ForEach(classes, [&](IRelationshipClass* relationshipClass) {
      return ForEach(ObjectOf(relationshipClass, &IRelationshipClass::get_RelationshipRules),
                     [&](IRule* rule) { visit(rule); });
    });
  }

  /// The relationship class that relates this class as the rule says.
  HRESULT RelationshipClassOf(IRule* rule, IRelationshipClass** found) {
    const IRelationshipRulePtr relationship(rule);
    if (!relationship) return E_INVALIDARG;
    const int32_t origin = ValueOf(relationship, &IRelationshipRule::get_OriginClassID, -1);
    const int32_t destination =
        ValueOf(relationship, &IRelationshipRule::get_DestinationClassID, -1);
    IEnumRelationshipClassPtr classes;
    RETURN_IF_FAILED(IObjectClassPtr(table_)->get_RelationshipClasses(qeltRelRoleAny, &classes));
    RETURN_IF_FAILED(ForEach(classes, [&](IRelationshipClass* each) {
      // The fallback here is -2 and the rule's is -1, so an id that cannot be read on either side
      // does not pass for a match.
      const int32_t eachOrigin = ValueOf(ObjectOf(each, &IRelationshipClass::get_OriginClass),
                                         &IObjectClass::get_ObjectClassID, -2);
      const int32_t eachDestination =
          ValueOf(ObjectOf(each, &IRelationshipClass::get_DestinationClass),
                  &IObjectClass::get_ObjectClassID, -2);
      if (eachOrigin != origin || eachDestination != destination) return S_OK;
      *found = ComPtr<IRelationshipClass>(each).Detach();
      return kStopLoop;
    }));
    return *found ? S_OK : E_INVALIDARG;
  }

  // ---- Checking rows

  /// Appends to `broken` the rules that the row breaks, those of its fields in field order and then
  /// its relationship rules; `message` receives the first complaint. A given `onlyField` checks
  /// that field alone.
  HRESULT Check(IRow* row, TextView onlyField, BrokenRules& broken, String* message) {
    if (!row) return E_INVALIDARG;
    RETURN_IF_FAILED(Load());
    const ISubtypesPtr subtypes(table_);
    // A class without subtypes is checked under code 0, the code under which RuleFor then looks
    // for its stored rules.
    int32_t code = 0;
    if (subtypes && FlagOf(subtypes, &ISubtypes::get_HasSubtype)) {
      const HRESULT coded = CheckSubtype(row, *subtypes, code);
      // Without a valid subtype it is unknown which rules apply, so the check stops here. It adds
      // nothing to broken and leaves only the message, which is why Verdict goes by the complaint
      // and not by the list of rules.
      if (coded != S_OK) {
        if (FAILED(coded)) return coded;
        if (message && message->empty()) *message = u"The subtype of the row is not valid.";
        return S_OK;
      }
    }
    const IFieldsPtr fields = ObjectOf(row, &IRow::get_Fields);
    RETURN_IF_FAILED(ForEachField(fields, [&](int32_t index, IField* field) -> HRESULT {
      const String name = NameOf(field);
      if (!onlyField.empty() && !EqualsNoCase(name, onlyField)) return S_OK;
      const IAttributeRulePtr rule = RuleFor(code, name);
      if (!rule) return S_OK;
      Variant value;
      RETURN_IF_FAILED(row->get_Value(index, &value));
      // A null or empty value meets any domain; whether a field may be null is not a question for
      // these rules.
      if (value.IsNullOrEmpty()) return S_OK;
      IDomainPtr domain;
      RETURN_IF_FAILED(DomainNamed(TextOf(rule, &IAttributeRule::get_DomainName), &domain));
      // Starting from true lets a value pass when the rule names a domain that the workspace does
      // not know, since there is nothing to test it against.
      VARIANT_BOOL member = VARIANT_TRUE;
      if (domain) RETURN_IF_FAILED(domain->MemberOf(value, &member));
      if (member) return S_OK;
      broken.emplace_back(rule);
      // The first complaint is kept and later ones are passed over, but the loop goes on, so that
      // broken receives each field's rule.
      if (message && message->empty()) {
        *message = Format(u"The value of the field %s is not in the domain %s.", name,
                          TextOf(rule, &IAttributeRule::get_DomainName));
      }
      return S_OK;
    }));
    return onlyField.empty() ? CheckRelationships(row, code, broken, message) : S_OK;
  }

  /// Counts the row's related objects of each subtype that a rule of its subtype names, against
  /// the rule's cardinality; -1 sets no limit.
  HRESULT CheckRelationships(IRow* row, int32_t code, BrokenRules& broken, String* message) {
    const IObjectPtr object(row);
    const IObjectClassPtr objectClass(table_);
    // A row that is not an object, or a class without an id, cannot be matched to the class ids in
    // the rules and so has no limits to meet.
    if (!object || !objectClass || classId_ < 0) return S_OK;
    IEnumRelationshipClassPtr classes;
    RETURN_IF_FAILED(objectClass->get_RelationshipClasses(qeltRelRoleAny, &classes));
    return ForEach(classes, [&](IRelationshipClass* relationshipClass) -> HRESULT {
      IEnumRulePtr rules;
      RETURN_IF_FAILED(relationshipClass->get_RelationshipRules(&rules));
      // The related objects are fetched at most once per relationship class for the row, and only
      // when a rule applies to its subtype, because the fetch may be costly and several rules can
      // share the result.
      std::optional<std::vector<int32_t>> relatedSubtypes;  // fetched when a rule needs them
      return ForEach(rules, [&](IRule* rule) -> HRESULT {
        const IRelationshipRulePtr relationship(rule);
        if (!relationship) return S_OK;
        RelationshipRuleSide side;
        RETURN_IF_FAILED(SideOf(*relationship, code, side));
        if (!side.applies) return S_OK;
        if (!relatedSubtypes) {
          relatedSubtypes.emplace();
          RETURN_IF_FAILED(RelatedSubtypes(*relationshipClass, object, *relatedSubtypes));
        }
        // Each rule is judged by the related objects of the one subtype it names. With a minimum
        // of 1 and a maximum of 3, a count of 0 is too few and 4 too many; a maximum of 0 allows
        // none at all, while -1 skips that test.
        const auto count = std::ranges::count(*relatedSubtypes, side.otherSubtype);
        const bool tooFew = side.minimum >= 0 && count < side.minimum;
        const bool tooMany = side.maximum >= 0 && count > side.maximum;
        if (!tooFew && !tooMany) return S_OK;
        broken.emplace_back(rule);
        if (message && message->empty()) {
          *message = Format(
              u"The row has %d related objects of subtype %d, which a relationship "
              u"rule does not allow.",
              static_cast<int32_t>(count), side.otherSubtype);
        }
        return S_OK;
      });
    });
  }

  struct RelationshipRuleSide {
    bool applies = false;
    int32_t otherSubtype = 0;
    int32_t minimum = -1;
    int32_t maximum = -1;
  };

  /// Which limits the rule sets on objects of this class and subtype.
  HRESULT SideOf(IRelationshipRule& rule, int32_t code, RelationshipRuleSide& side) const {
    int32_t originClass = -1, originSubtype = 0, destinationClass = -1, destinationSubtype = 0;
    RETURN_IF_FAILED(rule.get_OriginClassID(&originClass));
    RETURN_IF_FAILED(rule.get_OriginSubtypeCode(&originSubtype));
    RETURN_IF_FAILED(rule.get_DestinationClassID(&destinationClass));
    RETURN_IF_FAILED(rule.get_DestinationSubtypeCode(&destinationSubtype));
    if (originClass == classId_ && originSubtype == code) {
      side = {.applies = true, .otherSubtype = destinationSubtype};
      RETURN_IF_FAILED(rule.get_DestinationMinimumCardinality(&side.minimum));
      return rule.get_DestinationMaximumCardinality(&side.maximum);
    }
    if (destinationClass == classId_ && destinationSubtype == code) {
      side = {.applies = true, .otherSubtype = originSubtype};
      RETURN_IF_FAILED(rule.get_OriginMinimumCardinality(&side.minimum));
      return rule.get_OriginMaximumCardinality(&side.maximum);
    }
    side = {};
    return S_OK;
  }

  static HRESULT RelatedSubtypes(IRelationshipClass& relationshipClass, IObject* object,
                                 std::vector<int32_t>& subtypes) {
    ISetPtr related;
    RETURN_IF_FAILED(relationshipClass.GetObjectsRelatedToObject(object, &related));
    return ForEachMember<IRowSubtypes>(related, [&](IRowSubtypes* other) -> HRESULT {
      int32_t subtype = 0;
      RETURN_IF_FAILED(other->get_SubtypeCode(&subtype));
      subtypes.push_back(subtype);
      return S_OK;
    });
  }

  /// S_FALSE when the row's subtype is none of the class's.
  static HRESULT CheckSubtype(IRow* row, ISubtypes& subtypes, int32_t& code) {
    int32_t index = -1;
    RETURN_IF_FAILED(subtypes.get_SubtypeFieldIndex(&index));
    Variant value;
    RETURN_IF_FAILED(row->get_Value(index, &value));
    // An unset subtype counts as invalid and code keeps the caller's value, unlike an unset
    // ordinary field, which passes.
    if (value.IsNullOrEmpty()) return S_FALSE;
    code = value.AsInt32();
    const ISubtypesImplPtr known(&subtypes);
    // Valid starts false, so a class that cannot be asked about its subtypes yields S_FALSE and
    // not a pass.
    VARIANT_BOOL valid = VARIANT_FALSE;
    if (known) RETURN_IF_FAILED(known->IsValidSubtype(code, &valid));
    return valid ? S_OK : S_FALSE;
  }

  HRESULT DomainNamed(TextView name, IDomain** domain) {
    // Rows of one run tend to name the same few domains, so each is looked up in the workspace
    // once. A name that the workspace answers with no domain is remembered too; a failed lookup is
    // not, and is tried again.
    if (const auto found = domains_.find(String(name)); found != domains_.end()) {
      return Answer(domain, found->second);
    }
    const IWorkspaceDomainsPtr domains(workspace_);
    if (!domains) return ClearOut(domain);
    RETURN_IF_FAILED(domains->get_DomainByName(name, domain));
    domains_.emplace(String(name), *domain);
    return S_OK;
  }

  // The verdict is false until the check has run through, so a caller that ignores an error does
  // not read the row as valid. The message is optional, but valid must be given.
  HRESULT Verdict(IRow* row, TextView onlyField, BSTR* message, VARIANT_BOOL* valid) {
    if (!valid) return E_POINTER;
    *valid = VARIANT_FALSE;
    if (message) *message = nullptr;
    BrokenRules broken;
    String complaint;
    RETURN_IF_FAILED(Check(row, onlyField, broken, &complaint));
    *valid = ToVariantBool(complaint.empty());
    return message && !complaint.empty() ? Answer(message, complaint) : S_OK;
  }

  HRESULT CollectInvalid(ICursor* rows, ISelectionSet** invalid) {
    ISelectionSetInitPtr init;
    RETURN_IF_FAILED(CreateObject(kSelectionSetClass, &init));
    RETURN_IF_FAILED(init->InitEmpty(table_));
    const ISelectionSetPtr set(init);
    // Domains kept from an earlier run may have changed in the workspace since, so they are
    // dropped before the first row and then shared by the rows of this run.
    domains_.clear();
    RETURN_IF_FAILED(ForEachRow(rows, [&](IRow* row) -> HRESULT {
      VARIANT_BOOL valid = VARIANT_TRUE;
      RETURN_IF_FAILED(Verdict(row, {}, nullptr, &valid));
      return valid ? S_OK : set->Add(ValueOf(row, &IRow::get_OID, int64_t{-1}));
    }));
    return Answer(invalid, set);
  }

  IWorkspacePtr workspace_;
  // Since the class holds the validator, a counted pointer back would keep both alive for good.
  // The validator must therefore not be used after its class is gone.
  ITable* table_ = nullptr;  ///< the class that holds the validator; not counted
  int32_t classId_ = -1;
  // True only after a complete load; Load returns at once while it is set, so edits to the lists
  // last until Init or ResetValidationRules clears it.
  bool loaded_ = false;
  RuleList stored_;                                   ///< rules of one subtype each
  RuleList phantoms_;                                 ///< the fields' own domains
  std::map<String, IDomainPtr, NoCaseLess> domains_;  ///< during one validation
};

const auto kRegistered = RegisterClass<Validator>(kValidatorClass);

}  // namespace
}  // namespace morvath
