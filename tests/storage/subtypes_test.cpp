/*
 * Exercises how a class keeps its subtypes with their defaults, domains and rules, through edits,
 * refusals, rollbacks and reopening. The fixture gives a test a temporary workspace in one of the
 * schema forms, CreatePoles makes a bare table there, and PlantSchema fills in two deliberately
 * unlike subtypes. Tests then change something and compare what the open class answers with what a
 * newly opened one reads, since memory and storage can drift apart. Failures are staged with
 * SQLite triggers that abort a write or by renaming a system table. Reopen comes between edit and
 * check, and pointers are fetched again after it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <vector>

#include "morvath/catalog/items/contents/domain_usage.h"
#include "morvath/core/enumerators/simple_enumerator.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/catalog/rule_schema_caches.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/classes/validation.h"
#include "morvath/model/data_elements/field_descriptions.h"
#include "morvath/model/errors/domains.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/object_classes.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/rows/selection_set.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/schema/rules.h"
#include "morvath/model/values/id_sets.h"
#include "morvath/model/workspace/schema_cache.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/model/workspace/workspace_domains.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/schema/relationship_lists.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/storage/sqlite/connection_properties.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"
#include "support/domains.h"
#include "support/errors.h"
#include "support/relationship_class_double.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

// A null selection gives the same empty set as a selection without rows, so a comparison with an
// empty set can't tell the two apart.
std::set<int64_t> IdsOf(ISelectionSet* selection) {
  std::set<int64_t> ids;
  if (!selection) return ids;
  ForEach(ObjectOf(selection, &ISelectionSet::get_IDs), [&](int64_t id) { ids.insert(id); });
  return ids;
}

// Keeps the order in which the class hands its subtypes out, so callers that compare lists check
// the order too. A reader that fails gives an empty list rather than a failed test, and the loop
// ends at whatever isn't S_OK.
std::vector<std::pair<int32_t, std::string>> SubtypesOf(ISubtypes* subtypes) {
  std::vector<std::pair<int32_t, std::string>> list;
  IEnumSubtypePtr all;
  if (FAILED(subtypes->get_Subtypes(&all)) || !all) return list;
  int32_t code = 0;
  BString name;
  while (all->Next(&code, &name) == S_OK) list.emplace_back(code, ToUtf8(name));
  return list;
}

/// Relates poles to poles as its map says, and has relationship rules; it can do nothing else.
class RelatedByHand : public RelationshipClassDouble {
 public:
  // The enumerator is made anew from the list as it stands at the call, so rules deleted earlier
  // are not in it.
  HRESULT get_RelationshipRules(IEnumRule** answer) override {
    return Answer(answer, MakeObject<SimpleEnumerator2<IEnumRule, IRule>>(rules));
  }
  HRESULT GetObjectsRelatedToObject(IObject* object, ISet** answer) override {
    std::vector<IRowPtr> found;
    // Indexing the map adds an empty list for an object it doesn't know, so a row that a test
    // leaves out counts as related to nothing instead of failing.
    for (const int64_t id : related[ValueOf(object, &IRow::get_OID)]) {
      IRowPtr row;
      // One related id without a row fails the whole call, and the objects found before it are
      // dropped.
      RETURN_IF_FAILED(table->GetRow(id, &row));
      found.push_back(row);
    }
    return Answer(answer, MakeSet(found));
  }
  HRESULT get_OriginClass(IObjectClass** answer) override { return Answer(answer, table); }
  HRESULT get_DestinationClass(IObjectClass** answer) override { return Answer(answer, table); }
  // The refusal is looked at before the list is touched, so a refused deletion leaves the rules as
  // they were. Otherwise the rule is erased, and one that isn't in the list answers E_INVALIDARG.
  HRESULT DeleteRelationshipRule(IRule* rule) override {
    if (FAILED(refusal)) return refusal;
    return std::erase(rules, IRulePtr(rule)) == 1 ? S_OK : E_INVALIDARG;
  }

  // Must be set before related objects are asked for, since their rows are fetched through it. A
  // test that does nothing but delete rules can leave it null.
  ITable* table = nullptr;  ///< the class holds this object, so it must not hold the class
  std::vector<IRulePtr> rules;
  HRESULT refusal = S_OK;  ///< what deleting a rule answers, when it fails
  // From the id of the object asked about to the ids of the objects related to it. The relation is
  // one way: an entry for a tall pole says nothing about what its short ones are related to.
  std::map<int64_t, std::vector<int64_t>> related;
};

/// A rule that relates the subtypes of poles.
IRulePtr RelatePoles(int32_t classId, int32_t originSubtype, int32_t destinationSubtype) {
  // Both ends name the same class, so the class id alone can't tell which side a rule concerns;
  // that depends on the role in which the class holds the relationship. No cardinalities are set
  // here.
  const auto rule = CreateObject<IRelationshipRule>(kRelationshipRuleClass);
  rule->put_OriginClassID(classId);
  rule->put_OriginSubtypeCode(originSubtype);
  rule->put_DestinationClassID(classId);
  rule->put_DestinationSubtypeCode(destinationSubtype);
  return IRulePtr(rule);
}

/// A class of poles whose kind is their subtype: 1 tall, 2 short.
class Subtypes : public testing::TestWithParam<SchemaForm> {
 protected:
  ITablePtr CreatePoles() {
    ITablePtr table;
    // A fatal assertion of googletest can't stand in a function that returns a value, hence EXPECT
    // here. When creation fails the test goes on with whatever pointer the call left.
    EXPECT_OK(workspace_.Features()->CreateTable(
        u"Poles",
        MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"Kind", qeltFieldTypeSmallInteger),
                    MakeField(u"Height", qeltFieldTypeInteger),
                    MakeField(u"Material", qeltFieldTypeInteger)}),
        MakeUID(kObjectClass), nullptr, {}, &table));
    return table;
  }

  IWorkspaceDomainsPtr Domains() const { return workspace_.As<IWorkspaceDomains>(); }

  // The assertion inside returns from this helper alone. The calling test is marked as failed but
  // runs on, so a later lookup by name may fail as a consequence.
  void AddDomain(IDomain* domain) {
    int32_t id = -1;
    ASSERT_OK(Domains()->AddDomain(domain, &id));
  }

  /// Subtypes, their defaults and their domains, and a domain of the class's own.
  void PlantSchema(const ITablePtr& table) {
    // The domains go into the workspace first, because they are fetched again by name below and
    // given to the subtypes as the workspace knows them.
    AddDomain(MakeRangeDomain(u"Heights", 0, 100));
    AddDomain(MakeCodedDomain(u"Materials", {{1, u"Steel"}, {2, u"Wood"}}));
    // Made for small integers, as the Kind field is, unlike the two domains above, which take the
    // helper's usual type.
    AddDomain(MakeCodedDomain(u"Kinds", {{1, u"Tall"}, {2, u"Short"}}, qeltFieldTypeSmallInteger));
    const ISubtypesPtr subtypes(table);
    // The subtype field has to be named before the first subtype: AddSubtype answers
    // kErrorNoSubtypeField on a class without one.
    ASSERT_OK(subtypes->put_SubtypeFieldName(u"Kind"));
    ASSERT_OK(subtypes->AddSubtype(1, u"Tall"));
    ASSERT_OK(subtypes->AddSubtype(2, u"Short"));
    ASSERT_OK(subtypes->put_DefaultSubtypeCode(1));
    // Tall gets a default for Height alone, short one for Height and one for Material. The gap at
    // tall's Material lets tests check what is answered when nothing is set.
    ASSERT_OK(subtypes->put_DefaultValue(1, u"Height", Variant(50)));
    ASSERT_OK(subtypes->put_DefaultValue(2, u"Height", Variant(5)));
    ASSERT_OK(subtypes->put_DefaultValue(2, u"Material", Variant(2)));
    IDomainPtr heights, materials, kinds;
    ASSERT_OK(Domains()->get_DomainByName(u"Heights", &heights));
    ASSERT_OK(Domains()->get_DomainByName(u"Materials", &materials));
    ASSERT_OK(Domains()->get_DomainByName(u"Kinds", &kinds));
    // The domains are uneven on purpose: tall poles are limited in Height and free in Material,
    // short ones the other way round. A height of 500 is therefore fine on a short pole and wrong
    // on a tall one.
    ASSERT_OK(subtypes->putref_Domain(1, u"Height", heights));
    ASSERT_OK(subtypes->putref_Domain(2, u"Material", materials));
    // Set on the class and not on a subtype, so that it holds for tall and short poles alike.
    ASSERT_OK(IClassSchemaEditPtr(table)->AlterDomain(u"Kind", kinds));
  }

  // Googletest makes a new fixture for each test, so every test starts with a workspace of its own
  // in the form that the parameter names.
  TempWorkspace workspace_{GetParam()};
};

TEST_P(Subtypes, KeepTheirDefaultsAndDomainsAndValidateRowsAfterReopening) {
  // The table is a temporary here, so the test holds no pointer to the class when the workspace is
  // reopened on the next line.
  PlantSchema(CreatePoles());
  workspace_.Reopen();
  const ITablePtr table = workspace_.OpenTable(u"Poles");
  const ISubtypesPtr subtypes(table);
  ASSERT_TRUE(subtypes);

  EXPECT_EQ(SubtypesOf(subtypes),
            (std::vector<std::pair<int32_t, std::string>>{{1, "Tall"}, {2, "Short"}}));
  EXPECT_EQ(ValueOf(subtypes, &ISubtypes::get_DefaultSubtypeCode), 1);
  Variant value;
  // The name is given in capitals although the field is called Height: fields are found whatever
  // the case of their names.
  ASSERT_OK(subtypes->get_DefaultValue(2, u"HEIGHT", &value));
  EXPECT_EQ(value.vt, VT_I4);
  EXPECT_EQ(value.AsInt32(), 5);
  // A missing default is no failure: the call answers S_FALSE and overwrites the 5 of the earlier
  // call with a null.
  EXPECT_EQ(subtypes->get_DefaultValue(1, u"Material", &value), S_FALSE);
  EXPECT_EQ(value.vt, VT_NULL);
  IDomainPtr domain;
  ASSERT_OK(subtypes->get_Domain(2, u"Material", &domain));
  EXPECT_EQ(ToUtf8(NameOf(domain)), "Materials");
  EXPECT_EQ(subtypes->get_Domain(1, u"Material", &domain), S_FALSE);
  ASSERT_OK(subtypes->get_Domain(2, u"Kind", &domain));  // the class's own holds for each
  EXPECT_EQ(ToUtf8(NameOf(domain)), "Kinds");

  // New rows take the defaults of their subtype.
  IRowPtr row;
  ASSERT_OK(table->CreateRow(&row));
  const IRowSubtypesPtr typed(row);
  // The code has to be put before the defaults are asked for, since it picks whose defaults apply.
  ASSERT_OK(typed->put_SubtypeCode(2));
  ASSERT_OK(typed->InitDefaultValues());
  EXPECT_EQ(ValueNamed(row, u"Height").AsInt32(), 5);
  EXPECT_EQ(ValueNamed(row, u"Material").AsInt32(), 2);
  // Asking again after a change of subtype replaces what the first call filled in: Height goes
  // from 5 to 50.
  ASSERT_OK(typed->put_SubtypeCode(1));
  ASSERT_OK(typed->InitDefaultValues());
  EXPECT_EQ(ValueNamed(row, u"Height").AsInt32(), 50);
  // This row is stored as a tall pole of height 50, within 0 to 100, so it belongs to the rows
  // that validation must pass.
  ASSERT_OK(row->Store());

  // The ids are collected as the rows go in, so the check below names exactly these three. Each
  // breaks one thing: 150 lies above 100, 3 is no code of Materials, and Kind 3 is no subtype.
  const std::set<int64_t> bad = {
      InsertRow(table, {{u"Kind", 1}, {u"Height", 150}}),  // outside the subtype's range
      InsertRow(table, {{u"Kind", 2}, {u"Material", 3}}),  // not one of the subtype's codes
      InsertRow(table, {{u"Kind", 3}, {u"Height", 10}}),   // no such subtype
  };
  // A height of 100 is the top of the range and still counts as inside it.
  InsertRow(table, {{u"Kind", 1}, {u"Height", 100}, {u"Material", 7}});  // no domain there
  // The mirror case: 500 passes because short poles have no domain on Height, and Material 1 is
  // one of their codes.
  InsertRow(table, {{u"Kind", 2}, {u"Height", 500}, {u"Material", 1}});
  ISelectionSetPtr invalid;
  // Neither a selection nor a set of rows is named, and the whole table is checked.
  ASSERT_OK(IValidationPtr(table)->Validate(nullptr, nullptr, &invalid));
  EXPECT_EQ(IdsOf(invalid), bad);

  // A domain in use stays.
  EXPECT_TRUE(FAILED(Domains()->DeleteDomain(u"Materials")));
  // Materials is used by one subtype and Kinds by the class itself; either use is enough to keep a
  // domain from being deleted.
  EXPECT_TRUE(FAILED(Domains()->DeleteDomain(u"Kinds")));
}

// A field deleted takes its defaults with it: a field added later under its name starts with none,
// for the class and for each subtype, on a row made by the class and on one of an insert cursor.
TEST_P(Subtypes, AFieldAddedUnderTheNameOfADeletedOneHasNoneOfItsDefaultsOrDomains) {
  const ITablePtr table = CreatePoles();
  PlantSchema(table);
  const ISubtypesPtr subtypes(table);
  const auto domainOfTall = [](const ISubtypesPtr& of) {
    IDomainPtr domain;
    // No domain answers S_FALSE, which is a success code too, so the helper compares with S_OK to
    // tell a domain found from none and gives "-" for the latter.
    const HRESULT found = of->get_Domain(1, u"Height", &domain);
    EXPECT_OK(found);
    return found == S_OK ? ToUtf8(NameOf(domain)) : std::string("-");
  };
  // The older tables keep each subtype's domain as a rule of the field.
  const bool olderTables = GetParam() == SchemaForm::kPerKind;
  const auto storedRules = [&] {
    // Counts the rules of Height that have both their rows, since the join drops one half left
    // alone. In the catalog form there is no such table, and the fixed "-" makes the comparisons
    // below hold trivially.
    return olderTables ? workspace_.PlainSql(
                             "SELECT count(*) FROM KIV_AttrRules a JOIN KIV_ValidRules v ON "
                             "v.ID = a.RuleID WHERE a.FieldName = 'Height'")
                       : "-";
  };
  const auto defaultsOfNewRow = [&](int32_t code) {
    IRowPtr row;
    EXPECT_OK(table->CreateRow(&row));
    const IRowSubtypesPtr typed(row);
    EXPECT_OK(typed->put_SubtypeCode(code));
    EXPECT_OK(typed->InitDefaultValues());
    const Variant height = ValueNamed(row, u"Height");
    // The probing row is deleted again, so that it can't turn up in the validation further down.
    EXPECT_OK(row->Delete());
    return height.IsNull() ? std::string("-") : std::to_string(height.AsInt32());
  };
  // Shows that the defaults are in force beforehand: 50 for tall, 5 for short. Without this the
  // later "- -" would prove nothing.
  EXPECT_EQ(defaultsOfNewRow(1) + " " + defaultsOfNewRow(2), "50 5");
  const auto deleteHeight = [&] {
    ASSERT_OK(table->DeleteField(FieldNamed(ObjectOf(table, &ITable::get_Fields), u"Height")));
  };

  // A deletion that the caller's transaction takes back leaves the field as it was.
  const ITransactionsPtr transactions(workspace_.Get());
  ASSERT_OK(transactions->StartTransaction());
  deleteHeight();
  ASSERT_OK(transactions->AbortTransaction());
  // The same open class is asked, without reopening, so what it holds in memory must have come
  // back with the rollback as well as what is stored.
  EXPECT_EQ(domainOfTall(subtypes), "Heights");
  EXPECT_EQ(storedRules(), olderTables ? "1" : "-");
  EXPECT_EQ(defaultsOfNewRow(1) + " " + defaultsOfNewRow(2), "50 5");

  deleteHeight();
  EXPECT_EQ(storedRules(), olderTables ? "0" : "-");
  // Same name and same type as before, so anything still filed under the name would fit the new
  // field and show up in the checks that follow.
  ASSERT_OK(table->AddField(MakeField(u"Height", qeltFieldTypeInteger)));
  Variant value;
  EXPECT_EQ(subtypes->get_DefaultValue(2, u"Height", &value), S_FALSE);
  EXPECT_EQ(domainOfTall(subtypes), "-");
  EXPECT_EQ(defaultsOfNewRow(1) + " " + defaultsOfNewRow(2), "- -");
  // A height of 150 would break the old range of 0 to 100. An empty set of invalid rows therefore
  // shows that validation, too, has let go of the old domain.
  const int64_t tall = InsertRow(table, {{u"Kind", 1}, {u"Height", 150}});
  ISelectionSetPtr invalid;
  ASSERT_OK(IValidationPtr(table)->Validate(nullptr, nullptr, &invalid));
  EXPECT_EQ(IdsOf(invalid), std::set<int64_t>{}) << tall;
  // No rule uses the domain any more.
  ASSERT_OK(Domains()->DeleteDomain(u"Heights"));

  // Asked once more from storage, in case the open class had forgotten what the tables still kept.
  workspace_.Reopen();
  const ISubtypesPtr reopened(workspace_.OpenTable(u"Poles"));
  EXPECT_EQ(reopened->get_DefaultValue(2, u"Height", &value), S_FALSE);
  EXPECT_EQ(domainOfTall(reopened), "-");
}

TEST_P(Subtypes, ReadersAnswerForAClassWithoutSubtypes) {
  const ITablePtr table = CreatePoles();
  const ISubtypesPtr subtypes(table);
  const ISubtypesImplPtr impl(table);
  VARIANT_BOOL flag = VARIANT_TRUE;
  EXPECT_EQ(subtypes->get_HasSubtype(&flag), S_FALSE);
  int32_t count = 0;
  EXPECT_EQ(impl->get_SubtypeCount(&count), S_FALSE);
  EXPECT_EQ(count, 1);
  BString name;
  // The code 7 names nothing, yet the class's own name comes back. Once a class has subtypes, an
  // unknown code is an error instead.
  EXPECT_EQ(subtypes->get_SubtypeName(7, &name), S_FALSE);
  EXPECT_EQ(ToUtf8(name), "Poles");
  EXPECT_EQ(SubtypesOf(subtypes), (std::vector<std::pair<int32_t, std::string>>{{0, "Poles"}}));
  // Code 0 appears in the list above but isn't a valid subtype; the call succeeds and says so in
  // the flag.
  EXPECT_OK(impl->IsValidSubtype(0, &flag));
  EXPECT_FALSE(flag);
  // Deleting where there is nothing to delete is harmless and answers S_FALSE, while adding needs
  // a subtype field and fails.
  EXPECT_EQ(subtypes->DeleteSubtype(1), S_FALSE);
  EXPECT_EQ(subtypes->AddSubtype(1, u"Tall"), kErrorNoSubtypeField);

  // Without subtypes a default is the class's own, whatever the code it is given with.
  ASSERT_OK(subtypes->put_DefaultValue(0, u"Height", Variant(8)));
  // The codes 0 and 99 reach the same default, so the second write replaces the first: reading
  // with 0 gives 12, not 8.
  ASSERT_OK(subtypes->put_DefaultValue(99, u"Height", Variant(12)));
  Variant value;
  ASSERT_OK(subtypes->get_DefaultValue(0, u"Height", &value));
  EXPECT_EQ(value.AsInt32(), 12);
  workspace_.Reopen();
  const ISubtypesPtr reopened(workspace_.OpenTable(u"Poles"));
  ASSERT_OK(reopened->get_DefaultValue(0, u"Height", &value));
  EXPECT_EQ(value.AsInt32(), 12);
}

TEST_P(Subtypes, ADefaultThatCanNotBeStoredIsNotKept) {
  // The store refuses the write, in the catalog its item, in the older tables the default's row
  // and the field's record.
  const std::vector<std::string> refusals =
      GetParam() == SchemaForm::kCatalog
          ? std::vector<std::string>{"UPDATE ON KIV_Items"}
          : std::vector<std::string>{"INSERT ON KIV_DefaultValues", "INSERT ON KIV_FieldInfo",
                                     "UPDATE ON KIV_FieldInfo"};
  // Puts up or takes down one trigger for each refused write. The names are built from the index
  // alone, so the call that drops them finds those that the first call created. RAISE(ABORT) makes
  // SQLite fail the statement that set the trigger off.
  const auto refuse = [&](bool on) {
    for (size_t i = 0; i < refusals.size(); ++i) {
      const std::string name = "Refuse" + std::to_string(i);
      workspace_.PlainSql(on ? "CREATE TRIGGER " + name + " BEFORE " + refusals[i] +
                                   " BEGIN SELECT RAISE(ABORT, 'no'); END"
                             : "DROP TRIGGER " + name);
    }
  };
  const ISubtypesPtr poles(CreatePoles());
  // The schema is planted before the triggers go up, since planting writes to the same tables.
  PlantSchema(ITablePtr(poles));
  ITablePtr plain;
  ASSERT_OK(workspace_.Features()->CreateTable(
      u"Plain",
      MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"Height", qeltFieldTypeInteger),
                  MakeField(u"Width", qeltFieldTypeInteger)}),
      MakeUID(kObjectClass), nullptr, {}, &plain));
  // The class without subtypes is tried alongside, because its default is kept for the class and
  // not for a subtype.
  const ISubtypesPtr plainSubtypes(plain);

  refuse(true);
  // 60 lies within tall's range of 0 to 100, so nothing but the refused write can make this fail.
  EXPECT_TRUE(FAILED(poles->put_DefaultValue(1, u"Height", Variant(60))));
  EXPECT_TRUE(FAILED(plainSubtypes->put_DefaultValue(0, u"Height", Variant(7))));
  EXPECT_TRUE(FAILED(poles->put_DefaultSubtypeCode(2)));
  refuse(false);
  Variant value;
  // Asked of the same open objects: the refused 60, 7 and default subtype 2 must not linger in
  // memory, where 50, none and 1 were before.
  ASSERT_OK(poles->get_DefaultValue(1, u"Height", &value));
  EXPECT_EQ(value.AsInt32(), 50);
  EXPECT_EQ(ValueOf(poles, &ISubtypes::get_DefaultSubtypeCode), 1);
  EXPECT_EQ(plainSubtypes->get_DefaultValue(0, u"Height", &value), S_FALSE);

  // The next edits that are stored take nothing of the refused ones along.
  ASSERT_OK(poles->put_DefaultValue(2, u"Height", Variant(6)));
  // Another field of the same class is edited, and then the class is read from storage. Had the
  // refused 7 for Height been kept aside, writing Width's 3 could have carried it along.
  ASSERT_OK(plainSubtypes->put_DefaultValue(0, u"Width", Variant(3)));
  workspace_.Reopen();
  const ISubtypesPtr reopenedPoles(workspace_.OpenTable(u"Poles"));
  ASSERT_OK(reopenedPoles->get_DefaultValue(1, u"Height", &value));
  EXPECT_EQ(value.AsInt32(), 50);
  ASSERT_OK(reopenedPoles->get_DefaultValue(2, u"Height", &value));
  EXPECT_EQ(value.AsInt32(), 6);
  EXPECT_EQ(ValueOf(reopenedPoles, &ISubtypes::get_DefaultSubtypeCode), 1);
  const ISubtypesPtr reopenedPlain(workspace_.OpenTable(u"Plain"));
  EXPECT_EQ(reopenedPlain->get_DefaultValue(0, u"Height", &value), S_FALSE);
  ASSERT_OK(reopenedPlain->get_DefaultValue(0, u"Width", &value));
  EXPECT_EQ(value.AsInt32(), 3);
}

TEST_P(Subtypes, AClassDomainSetAfterTheSubtypesHoldsAtOnce) {
  const ITablePtr table = CreatePoles();
  PlantSchema(table);
  // Material 7 is neither steel nor wood, but tall poles have no domain on Material yet, so the
  // row passes at first.
  const int64_t row = InsertRow(table, {{u"Kind", 1}, {u"Material", 7}});
  ISelectionSetPtr invalid;
  ASSERT_OK(IValidationPtr(table)->Validate(nullptr, nullptr, &invalid));
  EXPECT_EQ(IdsOf(invalid), std::set<int64_t>{});

  IDomainPtr materials;
  ASSERT_OK(Domains()->get_DomainByName(u"Materials", &materials));
  // The domain is given to the class, not to subtype 1. It must nevertheless reach that subtype,
  // which has none of its own there.
  ASSERT_OK(IClassSchemaEditPtr(table)->AlterDomain(u"Material", materials));
  // What the class answers now is what it answers after reopening.
  for (const bool reopen : {false, true}) {
    if (reopen) workspace_.Reopen();
    // After reopening the table is fetched again, while the first round uses the object that took
    // the edit and had already validated once.
    const ITablePtr current = reopen ? workspace_.OpenTable(u"Poles") : table;
    IDomainPtr domain;
    ASSERT_OK(ISubtypesPtr(current)->get_Domain(1, u"Material", &domain)) << reopen;
    EXPECT_EQ(ToUtf8(NameOf(domain)), "Materials");
    ASSERT_OK(IValidationPtr(current)->Validate(nullptr, nullptr, &invalid));
    // The row that passed before is now invalid, so a validator made before the change must not go
    // on with the old rules.
    EXPECT_EQ(IdsOf(invalid), std::set<int64_t>{row}) << reopen;
  }
}

/// What the class answers of its subtypes and of their defaults and domains, as lines.
std::vector<std::string> RulesOf(ISubtypes* subtypes) {
  std::vector<std::string> lines;
  for (const auto& [code, name] : SubtypesOf(subtypes)) {
    lines.push_back(std::to_string(code) + " " + name);
  }
  // Codes 1 to 3 are asked whether they exist or not, so defaults or domains left behind by a
  // deleted or rolled-back subtype would show in the lines.
  for (const int32_t code : {1, 2, 3}) {
    for (const char16_t* field : {u"Kind", u"Height", u"Material"}) {
      Variant value;
      IDomainPtr domain;
      std::string line = std::to_string(code) + " " + ToUtf8(field);
      // Anything but S_OK reads as none, a failure included. A full line looks like "2 Height
      // default 5 no domain".
      line += subtypes->get_DefaultValue(code, field, &value) == S_OK
                  ? " default " + ToUtf8(value.AsString())
                  : " no default";
      line += subtypes->get_Domain(code, field, &domain) == S_OK
                  ? " domain " + ToUtf8(NameOf(domain))
                  : " no domain";
      lines.push_back(line);
    }
  }
  lines.push_back("default subtype " +
                  std::to_string(ValueOf(subtypes, &ISubtypes::get_DefaultSubtypeCode, -9)));
  return lines;
}

TEST_P(Subtypes, ARolledBackTransactionOfTheCallersTakesTheirEditsBackWithStorage) {
  const ITablePtr table = CreatePoles();
  PlantSchema(table);
  const ISubtypesPtr subtypes(table);
  // Taken before the transaction starts, as the state that the rollback has to restore.
  const std::vector<std::string> before = RulesOf(subtypes);
  const ITransactionsPtr transactions(workspace_.Get());
  ASSERT_OK(transactions->StartTransaction());
  // The edits cover a subtype added, one changed and one deleted, a subtype's domain, the default
  // subtype, and the class's own domain and default, so that a kind of edit which isn't undone in
  // memory changes at least one line.
  ASSERT_OK(subtypes->AddSubtype(3, u"Leaning"));
  ASSERT_OK(subtypes->put_DefaultValue(3, u"Height", Variant(9)));
  ASSERT_OK(subtypes->put_DefaultValue(1, u"Height", Variant(60)));
  ASSERT_OK(subtypes->DeleteSubtype(2));
  IDomainPtr heights;
  ASSERT_OK(Domains()->get_DomainByName(u"Heights", &heights));
  ASSERT_OK(subtypes->putref_Domain(3, u"Height", heights));
  ASSERT_OK(subtypes->put_DefaultSubtypeCode(3));
  ASSERT_OK(IClassSchemaEditPtr(table)->AlterDomain(u"Kind", nullptr));
  ASSERT_OK(IClassSchemaEditPtr(table)->AlterDefaultValue(u"Material", Variant(1)));
  ASSERT_OK(transactions->AbortTransaction());
  // Compared on the object that made the edits, before anything is reopened, so that its memory is
  // tested and not just the storage.
  EXPECT_EQ(RulesOf(subtypes), before);

  // An edit stored afterwards takes nothing of the rolled-back ones along.
  ASSERT_OK(subtypes->put_DefaultValue(2, u"Height", Variant(6)));
  workspace_.Reopen();
  const ISubtypesPtr reopened(workspace_.OpenTable(u"Poles"));
  std::vector<std::string> expected = before;
  // One line may differ from the state before: short's Height goes from 5 to 6. If the line
  // weren't there, nothing would be replaced and the comparison below would fail.
  std::replace(expected.begin(), expected.end(), std::string("2 Height default 5 no domain"),
               std::string("2 Height default 6 no domain"));
  EXPECT_EQ(RulesOf(reopened), expected);
}

TEST_P(Subtypes, RefuseBadCodesFieldsAndValues) {
  const ITablePtr table = CreatePoles();
  PlantSchema(table);
  const ISubtypesPtr subtypes(table);
  // The field can't be exchanged while another is set; it has to be cleared with an empty name
  // first, which takes the subtypes with it.
  EXPECT_EQ(subtypes->put_SubtypeFieldName(u"Height"), kErrorSubtypeFieldAlreadySet);
  EXPECT_EQ(subtypes->AddSubtype(2, u"Again"), kErrorSubtypeAlreadyExists);
  BString name;
  EXPECT_EQ(subtypes->get_SubtypeName(9, &name), kErrorSubtypeNotFound);
  // With subtypes present the code matters: 99 is refused here, whereas a class without subtypes
  // takes it.
  EXPECT_EQ(subtypes->put_DefaultValue(99, u"Height", Variant(1)), E_INVALIDARG);
  // Takes away the text that the refusals above may have left, so that the next one read belongs
  // to the default of 101.
  TakeErrorText();
  // 101 is one above the top of tall's range, so a default is checked against the domain when it
  // is set, not just when rows are validated.
  EXPECT_EQ(subtypes->put_DefaultValue(1, u"Height", Variant(101)), kErrorInvalidSubtypeValue);
  EXPECT_EQ(TakeErrorText(),
            "Name = Poles, Subtype code = 1, Field = Height, Default value = 101\n");
  // 40000 doesn't fit the 16-bit field that holds the code, whose largest value is 32767.
  EXPECT_EQ(subtypes->put_DefaultSubtypeCode(40000), kErrorSubtypeCodeInvalid);
  int32_t highest = 0;
  // Starts as true, the opposite of what is expected, so that a call which left it alone would be
  // noticed. The codes are 1 and 2, hence the highest is 2 and there is no zero.
  VARIANT_BOOL hasZero = VARIANT_TRUE;
  ASSERT_OK(ISubtypesImplPtr(table)->GetSubtypeInfo(&highest, &hasZero));
  EXPECT_EQ(highest, 2);
  EXPECT_FALSE(hasZero);
  if (GetParam() == SchemaForm::kPerKind) {
    // The two sides of the limit: 32768 is one past the largest small integer and refused, 32767
    // is the last that is taken.
    EXPECT_EQ(subtypes->AddSubtype(32768, u"Huge"), kErrorSubtypeCodeInvalid);
    EXPECT_OK(subtypes->AddSubtype(32767, u"Largest"));
  }
}

// At the class's level a text field takes no domain of numbers, nor a field of numbers a domain of
// texts. Numbers of another width are taken, as the older error tables take the newer domains.
TEST_P(Subtypes, AClassLevelDomainOfTextsOrOfNumbersIsRefusedOnTheOtherKindOfField) {
  ITablePtr table =
      workspace_.CreateTable(u"Signs",
                             {MakeOIDField(u"OBJECTID"), MakeField(u"Label", qeltFieldTypeString),
                              MakeField(u"Height", qeltFieldTypeInteger)},
                             kObjectClass);
  // Built by hand, as its codes are texts while the helper's are given as numbers.
  const auto words = CreateObject<IDomain>(kCodedValueDomainClass);
  ASSERT_OK(words->put_Name(u"Words"));
  ASSERT_OK(words->put_FieldType(qeltFieldTypeString));
  ASSERT_OK(ICodedValueDomainPtr(words)->AddCode(Variant(u"t"), u"Tall"));
  AddDomain(words);
  AddDomain(MakeRangeDomain(u"Heights", 0, 100));
  AddDomain(MakeCodedDomain(u"Kinds", {{1, u"Tall"}, {2, u"Short"}}, qeltFieldTypeSmallInteger));
  IDomainPtr heights, kinds;
  ASSERT_OK(Domains()->get_DomainByName(u"Heights", &heights));
  ASSERT_OK(Domains()->get_DomainByName(u"Kinds", &kinds));
  // Both kinds of number domain, a range and a list of codes, are tried on the text field, and the
  // list of texts on the number field.
  const std::pair<const char16_t*, IDomainPtr> refused[] = {
      {u"Label", heights}, {u"Label", kinds}, {u"Height", words}};
  for (const auto& [field, domain] : refused) {
    EXPECT_EQ(IClassSchemaEditPtr(table)->AlterDomain(field, domain), kErrorDomainFieldTypeMismatch)
        << ToUtf8(field) << " " << ToUtf8(NameOf(domain));
  }
  // Kinds is for small integers and Height is a wider integer: both are numbers, so the difference
  // in width doesn't matter.
  ASSERT_OK(IClassSchemaEditPtr(table)->AlterDomain(u"Height", kinds));
  // The old pointer is let go before the workspace is reopened, and the table is opened again
  // after it.
  table = nullptr;
  workspace_.Reopen();
  table = workspace_.OpenTable(u"Signs");
  const IFieldsPtr fields = ObjectOf(table, &ITable::get_Fields);
  // The refused domains must have left nothing on Label, while Height has kept the one domain that
  // was accepted.
  EXPECT_FALSE(ObjectOf(FieldNamed(fields, u"Label"), &IField::get_Domain));
  EXPECT_EQ(NameOf(ObjectOf(FieldNamed(fields, u"Height"), &IField::get_Domain)), u"Kinds");
}

TEST_P(Subtypes, DeletingOneTakesItsDefaultsAndDomains) {
  const ITablePtr table = CreatePoles();
  PlantSchema(table);
  const ISubtypesPtr subtypes(table);
  ASSERT_OK(subtypes->DeleteSubtype(2));
  workspace_.Reopen();
  const ISubtypesPtr reopened(workspace_.OpenTable(u"Poles"));
  EXPECT_EQ(SubtypesOf(reopened), (std::vector<std::pair<int32_t, std::string>>{{1, "Tall"}}));
  Variant value;
  // Asking for a deleted subtype's default or domain answers S_FALSE, as for one that has none,
  // and not an error.
  EXPECT_EQ(reopened->get_DefaultValue(2, u"Height", &value), S_FALSE);
  IDomainPtr domain;
  EXPECT_EQ(reopened->get_Domain(2, u"Material", &domain), S_FALSE);
  // The other subtype's domain stays, so the deletion took no more than what was filed under code
  // 2.
  ASSERT_OK(reopened->get_Domain(1, u"Height", &domain));
  EXPECT_EQ(ToUtf8(NameOf(domain)), "Heights");
}

TEST_P(Subtypes, DeletingOneUnlinksTheDomainsThatTheClassNoLongerUses) {
  if (GetParam() != SchemaForm::kCatalog) GTEST_SKIP() << "only the catalog links classes";
  const ITablePtr table = CreatePoles();
  PlantSchema(table);
  // A link that no field or subtype of the class stands for.
  AddDomain(MakeCodedDomain(u"Spares", {{1, u"Spare"}}));
  const GUID poles = ValueOf(IDatasetImplPtr(table), &IDatasetImpl::get_CatalogID);
  // Planted by hand to stand for a link that has outlived its use. Nothing in the schema of the
  // poles refers to Spares.
  ASSERT_OK(KivCatalogUtil::LinkClassToDomain(workspace_, poles, u"Spares"));
  const auto users = [&](TextView domain) {
    VARIANT_BOOL unknown = VARIANT_FALSE;
    // Starts at -1, which is no possible count, so a call that failed to answer can't pass for
    // zero users.
    int32_t count = -1;
    EXPECT_OK(KivCatalogUtil::GetCountOfObjectClassesUsingDomain(workspace_, domain, nullptr,
                                                                 &unknown, &count));
    return count;
  };
  // Both links are there before the deletion, so the zeros below are its doing.
  ASSERT_EQ(users(u"Spares"), 1);
  ASSERT_EQ(users(u"Materials"), 1);

  ASSERT_OK(ISubtypesPtr(table)->DeleteSubtype(2));
  // Spares had nothing to do with subtype 2 and goes all the same: the deletion settles the links
  // by what the class still uses, not by what the subtype alone had used.
  EXPECT_EQ(users(u"Spares"), 0);
  EXPECT_EQ(users(u"Materials"), 0) << "only the deleted subtype used it";
  // Heights is still used by tall poles and Kinds by the class's own field, so their links have to
  // survive.
  EXPECT_EQ(users(u"Heights"), 1);
  EXPECT_EQ(users(u"Kinds"), 1);
}

TEST_P(Subtypes, ClearingTheFieldDeletesEverySubtype) {
  const ITablePtr table = CreatePoles();
  PlantSchema(table);
  const ISubtypesPtr subtypes(table);
  ASSERT_OK(subtypes->put_SubtypeFieldName({}));
  // Index -1 means that the class has no subtype field; the open class must say so without being
  // reopened.
  EXPECT_EQ(ValueOf(subtypes, &ISubtypes::get_SubtypeFieldIndex, 0), -1);
  workspace_.Reopen();
  const ISubtypesPtr reopened(workspace_.OpenTable(u"Poles"));
  VARIANT_BOOL has = VARIANT_TRUE;
  EXPECT_EQ(reopened->get_HasSubtype(&has), S_FALSE);
  // Naming the field again succeeds now that it is cleared, but the old subtypes must not come
  // back with it: code 1 is unknown.
  EXPECT_OK(reopened->put_SubtypeFieldName(u"Kind"));
  EXPECT_EQ(ISubtypesImplPtr(reopened)->IsValidSubtype(1, &has), S_OK);
  EXPECT_FALSE(has);
}

TEST_P(Subtypes, KeepTheirDomainsWhenTheDomainsAreRenamed) {
  // Kept open across the renaming, so that the first checks ask a class that had learned the old
  // names.
  const ITablePtr open = CreatePoles();
  PlantSchema(open);
  const IWorkspaceDomains3Ptr domains(workspace_.Get());
  for (const auto& [from, to] :
       {std::pair{u"Materials", u"Stuff"}, std::pair{u"Kinds", u"Sorts"}}) {
    IDomainPtr domain;
    ASSERT_OK(domains->get_DomainByName(from, &domain));
    // The new name is put on the domain object, and the old one is passed along when it is stored,
    // since the workspace still knows the domain by it.
    ASSERT_OK(domain->put_Name(to));
    ASSERT_OK(domains->AlterDomainWithName(domain, from));
  }
  {
    IDomainPtr domain;
    // One renamed domain belongs to a subtype and the other to the class, so both ways of naming a
    // domain are followed.
    ASSERT_OK(ISubtypesPtr(open)->get_Domain(2, u"Material", &domain));
    EXPECT_EQ(ToUtf8(NameOf(domain)), "Stuff");
    ASSERT_OK(ISubtypesPtr(open)->get_Domain(1, u"Kind", &domain));
    EXPECT_EQ(ToUtf8(NameOf(domain)), "Sorts");
  }
  workspace_.Reopen();
  const ISubtypesPtr subtypes(workspace_.OpenTable(u"Poles"));
  IDomainPtr domain;
  ASSERT_OK(subtypes->get_Domain(2, u"Material", &domain));
  EXPECT_EQ(ToUtf8(NameOf(domain)), "Stuff");
  ASSERT_OK(subtypes->get_Domain(1, u"Kind", &domain));
  EXPECT_EQ(ToUtf8(NameOf(domain)), "Sorts");
  // Use has to be found under the new names too, or a domain still needed could be deleted.
  EXPECT_TRUE(FAILED(Domains()->DeleteDomain(u"Stuff")));
  EXPECT_TRUE(FAILED(Domains()->DeleteDomain(u"Sorts")));
}

TEST_P(Subtypes, ValidateCountsRelatedObjectsAgainstRelationshipRules) {
  const ITablePtr table = CreatePoles();
  PlantSchema(table);
  const auto relationships = MakeObject<RelatedByHand>();
  // Set before validation, which fetches the related rows through the table.
  relationships->table = table;
  const int32_t classId = ValueOf(IObjectClassPtr(table), &IObjectClass::get_ObjectClassID);
  const auto rule = CreateObject<IRelationshipRule>(kRelationshipRuleClass);
  // The rule reads: a pole of subtype 1 as origin, poles of subtype 2 as destination.
  rule->put_OriginClassID(classId);
  rule->put_OriginSubtypeCode(1);
  rule->put_DestinationClassID(classId);
  rule->put_DestinationSubtypeCode(2);
  rule->put_DestinationMinimumCardinality(1);  // a tall pole holds one or two short ones
  rule->put_DestinationMaximumCardinality(2);
  relationships->rules.emplace_back(rule);
  // The double is put straight into the class's list of relationships, since no relationship class
  // is created in the workspace. That list is reached through the implementing class and not
  // through an interface.
  FdbClass* poles = dynamic_cast<FdbClass*>(table.Get());
  ASSERT_TRUE(poles);
  poles->Relationships().Append(qeltRelRoleOrigin, relationships);

  const int64_t shortOne = InsertRow(table, {{u"Kind", 2}});
  const int64_t shortTwo = InsertRow(table, {{u"Kind", 2}});
  const int64_t shortThree = InsertRow(table, {{u"Kind", 2}});
  const int64_t holdsOne = InsertRow(table, {{u"Kind", 1}});
  const int64_t holdsNone = InsertRow(table, {{u"Kind", 1}});
  const int64_t holdsThree = InsertRow(table, {{u"Kind", 1}});
  const int64_t holdsTallOnes = InsertRow(table, {{u"Kind", 1}});
  // One short pole fits the limits of 1 to 2, three are too many, and holdsNone, left out of the
  // map, has too few. The last holds two poles, a number that would fit, but both are tall and so
  // don't count as short ones.
  relationships->related = {{holdsOne, {shortOne}},
                            {holdsThree, {shortOne, shortTwo, shortThree}},
                            {holdsTallOnes, {holdsOne, holdsNone}}};
  ISelectionSetPtr invalid;
  ASSERT_OK(IValidationPtr(table)->Validate(nullptr, nullptr, &invalid));
  // The short poles are not reported, although nothing is listed for them: the rule sets its
  // limits for tall ones.
  EXPECT_EQ(IdsOf(invalid), (std::set<int64_t>{holdsNone, holdsThree, holdsTallOnes}));

  IRowPtr row;
  ASSERT_OK(table->GetRow(holdsThree, &row));
  IEnumRulePtr broken;
  ASSERT_OK(IValidationImplPtr(table)->GetInvalidRulesForRow(row, &broken));
  IRulePtr first;
  ASSERT_EQ(broken->Next(&first), S_OK);
  // Compares the identity of the objects, as the two pointers are of different interfaces.
  EXPECT_TRUE(IsSameObject(first, rule));
}

TEST_P(Subtypes, DeletingOneTakesTheRelationshipRulesThatNameItOnTheClassSide) {
  const ITablePtr table = CreatePoles();
  PlantSchema(table);
  const int32_t classId = ValueOf(IObjectClassPtr(table), &IObjectClass::get_ObjectClassID);
  // Two doubles, one for each role, as the same class stands on both ends and the role decides
  // which side of a rule is its own.
  const auto asOrigin = MakeObject<RelatedByHand>();
  const auto asDestination = MakeObject<RelatedByHand>();
  const IRulePtr fromShort = RelatePoles(classId, 2, 1), toShort = RelatePoles(classId, 1, 2),
                 tallOnly = RelatePoles(classId, 1, 1);
  asOrigin->rules = {fromShort, toShort, tallOnly};
  asDestination->rules = {toShort, fromShort};
  FdbClass* poles = dynamic_cast<FdbClass*>(table.Get());
  ASSERT_TRUE(poles);
  poles->Relationships().Append(qeltRelRoleOrigin, asOrigin);
  poles->Relationships().Append(qeltRelRoleDestination, asDestination);

  // As origin the class loses fromShort, which starts at subtype 2; as destination it loses
  // toShort, which ends there. The same two rules thus fare oppositely in the two lists.
  ASSERT_OK(ISubtypesPtr(table)->DeleteSubtype(2));
  // Each class keeps the rules that name the subtype only on the other side.
  EXPECT_EQ(asOrigin->rules, (std::vector<IRulePtr>{toShort, tallOnly}));
  EXPECT_EQ(asDestination->rules, std::vector<IRulePtr>{fromShort});

  asDestination->refusal = E_ACCESSDENIED;
  // Subtype 1 is the origin of both toShort and tallOnly, so these go first. Then fromShort, which
  // ends at 1, is refused, and that failure is passed on unchanged.
  EXPECT_EQ(ISubtypesPtr(table)->DeleteSubtype(1), E_ACCESSDENIED);
  EXPECT_EQ(asOrigin->rules, std::vector<IRulePtr>{});  // deleted before the failure
}

TEST_P(Subtypes, AClassWithSubtypesButNoDefaultSubtypeStillOpens) {
  const ITablePtr table = CreatePoles();
  ASSERT_OK(ISubtypesPtr(table)->put_SubtypeFieldName(u"Kind"));
  // The default subtype is left unset on purpose, so the reopened class has to cope without one.
  ASSERT_OK(ISubtypesPtr(table)->AddSubtype(1, u"Tall"));
  workspace_.Reopen();
  const ISubtypesPtr reopened(workspace_.OpenTable(u"Poles"));
  ASSERT_TRUE(reopened);
  EXPECT_EQ(SubtypesOf(reopened), (std::vector<std::pair<int32_t, std::string>>{{1, "Tall"}}));
}

TEST_P(Subtypes, ANewSubtypeTakesTheClassesOwnDefaultsAndDomains) {
  const ITablePtr table = CreatePoles();
  AddDomain(MakeCodedDomain(u"Materials", {{1, u"Steel"}, {2, u"Wood"}}));
  IDomainPtr materials;
  ASSERT_OK(Domains()->get_DomainByName(u"Materials", &materials));
  const IClassSchemaEditPtr schema(table);
  // The domain and the default are set while the class has no subtypes, so they are its own. The
  // subtype added below is given neither.
  ASSERT_OK(schema->AlterDomain(u"Material", materials));
  ASSERT_OK(schema->AlterDefaultValue(u"Height", Variant(7)));
  const ISubtypesPtr subtypes(table);
  ASSERT_OK(subtypes->put_SubtypeFieldName(u"Kind"));
  ASSERT_OK(subtypes->AddSubtype(3, u"Leaning"));

  // What the class answers at once is what it answers after reopening.
  for (const bool reopen : {false, true}) {
    if (reopen) workspace_.Reopen();
    const ISubtypesPtr current = reopen ? ISubtypesPtr(workspace_.OpenTable(u"Poles")) : subtypes;
    Variant value;
    // Subtype 3 answers the class's 7 and the class's Materials, from the object that added it and
    // from storage alike.
    ASSERT_OK(current->get_DefaultValue(3, u"Height", &value)) << reopen;
    EXPECT_EQ(value.AsInt32(), 7);
    IDomainPtr domain;
    ASSERT_OK(current->get_Domain(3, u"Material", &domain)) << reopen;
    EXPECT_EQ(ToUtf8(NameOf(domain)), "Materials");
  }
}

/// A connection whose user owns nothing, or whose test of ownership fails.
class GuardedWorkspace : public sqlite::SqliteWorkspace {
 public:
  HRESULT IsConnectedUser(TextView, VARIANT_BOOL* isUser) override {
    // A failure set by the test is passed on as it is; with a success the answer is that the user
    // is not the one asked about.
    return FAILED(result) ? result : Answer(isUser, false);
  }

  HRESULT result = S_OK;
};

TEST_P(Subtypes, OnlyTheOwnerAddsSubtypesAndRules) {
  const ITablePtr created = CreatePoles();
  ASSERT_OK(ISubtypesPtr(created)->put_SubtypeFieldName(u"Kind"));
  ASSERT_OK(ISubtypesPtr(created)->AddSubtype(1, u"Tall"));
  AddDomain(MakeRangeDomain(u"Heights", 0, 100));
  // The class is made through an ordinary connection, which is closed before the guarded one opens
  // the same database.
  workspace_.Close();

  const auto guarded = MakeObject<GuardedWorkspace>();
  ASSERT_OK(guarded->put_ConnectionProperties(
      MakePropertySet({{sqlite::kDatabaseProperty, workspace_.Path()}})));
  guarded->put_PathName(workspace_.Path());
  ASSERT_OK(guarded->Connect());
  ITablePtr table;
  ASSERT_OK(IFeatureWorkspacePtr(guarded)->OpenTable(u"Poles", &table));
  const auto rule = CreateObject<IAttributeRule>(kAttributeRuleClass);
  // The field, the subtype and the domain of the rule exist, so ownership is the one thing left to
  // refuse it for.
  rule->put_FieldName(u"Height");
  rule->put_SubtypeCode(1);
  rule->put_DomainName(u"Heights");
  // A plain "no" becomes kErrorMustBeOwner, while a test of ownership that fails gives its own
  // error back and isn't taken for a "no".
  for (const auto& [answer, refusal] :
       {std::pair{S_OK, kErrorMustBeOwner}, std::pair{E_ACCESSDENIED, E_ACCESSDENIED}}) {
    guarded->result = answer;
    EXPECT_EQ(ISubtypesPtr(table)->AddSubtype(2, u"Short"), refusal);
    EXPECT_EQ(IValidationPtr(table)->AddRule(rule), refusal);
  }
  IDomainPtr domain;
  // The refused rule would have put Heights on tall poles. The open class must not have kept it,
  // nor, as checked after reopening, must storage.
  EXPECT_EQ(ISubtypesPtr(table)->get_Domain(1, u"Height", &domain), S_FALSE);

  workspace_.Reopen();
  const ISubtypesPtr reopened(workspace_.OpenTable(u"Poles"));
  EXPECT_EQ(SubtypesOf(reopened), (std::vector<std::pair<int32_t, std::string>>{{1, "Tall"}}));
  EXPECT_EQ(reopened->get_Domain(1, u"Height", &domain), S_FALSE);
}

/// What only the older tables have: rows of their own for rules, subtypes and defaults.
class SubtypesInOlderTables : public Subtypes {};

TEST_P(SubtypesInOlderTables, TheClassesOwnDefaultsReadAgainAreThoseStored) {
  CreatePoles();
  // Three ways to change the class's default after it was read: through the schema, through the
  // subtypes with code 0, and by clearing it with a null.
  const std::function<HRESULT(ITable*)> changes[] = {
      [](ITable* table) {
        return IClassSchemaEditPtr(table)->AlterDefaultValue(u"Height", Variant(9));
      },
      [](ITable* table) { return ISubtypesPtr(table)->put_DefaultValue(0, u"Height", Variant(9)); },
      [](ITable* table) {
        return IClassSchemaEditPtr(table)->AlterDefaultValue(u"Height", Variant::Null());
      },
  };
  for (size_t i = 0; i < std::size(changes); ++i) {
    // Every round starts from a stored 5, so one round's change doesn't decide the next.
    ASSERT_OK(
        ISubtypesPtr(workspace_.OpenTable(u"Poles"))->put_DefaultValue(0, u"Height", Variant(5)));
    workspace_.Reopen();  // the class now knows the default from its field's record
    const ITablePtr table = workspace_.OpenTable(u"Poles");
    const ISubtypesPtr subtypes(table);
    ASSERT_OK(changes[i](table));
    // Clearing the subtype field has the defaults read again.
    ASSERT_OK(subtypes->put_SubtypeFieldName(u"Kind"));
    ASSERT_OK(subtypes->put_SubtypeFieldName(u""));
    Variant now, stored;
    // Asked after the default has been read again but before reopening, so a stale 5 in memory
    // would differ from what storage gives below.
    const HRESULT answered = subtypes->get_DefaultValue(0, u"Height", &now);
    workspace_.Reopen();
    EXPECT_EQ(answered,
              ISubtypesPtr(workspace_.OpenTable(u"Poles"))->get_DefaultValue(0, u"Height", &stored))
        << i;
    // The check is that memory and storage agree, not what the value is. The fallback of -1 stands
    // in where the default is null.
    EXPECT_EQ(now.AsInt32(-1), stored.AsInt32(-1)) << i;
  }
}

TEST_P(SubtypesInOlderTables, AValidatorWhoseRulesDidNotLoadIsNotKept) {
  PlantSchema(CreatePoles());
  const int64_t bad = InsertRow(workspace_.OpenTable(u"Poles"), {{u"Kind", 1}, {u"Height", 150}});
  workspace_.Close();
  const std::string rules = "KIV_AttrRules";
  // With its table under another name, the rules can't be read when validation first needs them.
  workspace_.PlainSql("ALTER TABLE " + rules + " RENAME TO Hidden");
  workspace_.Reopen();
  const IValidationPtr validation(workspace_.OpenTable(u"Poles"));
  ISelectionSetPtr invalid;
  // Each call fails again, rather than passing rows against rules that never loaded.
  EXPECT_TRUE(FAILED(validation->Validate(nullptr, nullptr, &invalid)));
  // The second call matters most: a validator kept from the first would have no rules and would
  // pass the height of 150.
  EXPECT_TRUE(FAILED(validation->Validate(nullptr, nullptr, &invalid)));
  EXPECT_FALSE(invalid);
  workspace_.PlainSql("ALTER TABLE Hidden RENAME TO " + rules);
  // The same object recovers once the table is back, without reopening, and finds the bad row.
  ASSERT_OK(validation->Validate(nullptr, nullptr, &invalid));
  EXPECT_EQ(IdsOf(invalid), std::set<int64_t>{bad});
}

// A rule is a row of KIV_ValidRules and a row of its details, which read back as the same rule.
TEST_P(SubtypesInOlderTables, ADomainRuleIsStoredInBothTablesAndReadBackWhole) {
  // A class before the poles, so that their class id is not the rule's id.
  workspace_.CreateTable(u"Spare", {MakeOIDField(u"OBJECTID")}, kObjectClass);
  const ITablePtr created = CreatePoles();
  ASSERT_OK(ISubtypesPtr(created)->put_SubtypeFieldName(u"Kind"));
  ASSERT_OK(ISubtypesPtr(created)->AddSubtype(1, u"Tall"));
  AddDomain(MakeRangeDomain(u"Heights", 0, 100));
  const auto rule = CreateObject<IAttributeRule>(kAttributeRuleClass);
  ASSERT_OK(rule->put_FieldName(u"Height"));
  ASSERT_OK(rule->put_SubtypeCode(1));
  ASSERT_OK(rule->put_DomainName(u"Heights"));
  // A category and a help string are set as well, so that a column lost or swapped on the way
  // would show.
  ASSERT_OK(IRulePtr(rule)->put_Category(7));
  ASSERT_OK(IRulePtr(rule)->put_Helpstring(u"Tall poles stand below 100"));
  ASSERT_OK(IValidationPtr(created)->AddRule(IRulePtr(rule)));
  // Adding the rule gives its id back on the same object; it links the two rows below.
  const int32_t id = ValueOf(IRulePtr(rule), &IRule::get_ID, -1);
  ASSERT_GT(id, 0);
  const int32_t classId = ValueOf(IObjectClassPtr(created), &IObjectClass::get_ObjectClassID, -1);
  // The join finds the rule through both tables, and PlainSql sets the columns apart with bars, so
  // the whole rule is compared as one text.
  EXPECT_EQ(workspace_.PlainSql("SELECT r.ID, r.ClassID, r.RuleType, r.RuleCategory, r.HelpString,"
                                " d.Subtype, d.FieldName, d.DomainName"
                                " FROM KIV_ValidRules r JOIN KIV_AttrRules d ON d.RuleID = r.ID"),
            std::to_string(id) + "|" + std::to_string(classId) +
                "|1|7|Tall poles stand below 100|1|Height|Heights");

  workspace_.Reopen();
  std::vector<IRulePtr> read;
  ASSERT_OK(
      ForEach(ObjectOf(IValidationPtr(workspace_.OpenTable(u"Poles")), &IValidation::get_Rules),
              [&](IRule* each) { read.emplace_back(each); }));
  ASSERT_EQ(read.size(), 1u);
  // The rule must come back as an attribute rule, not as a bare one, or its field, subtype and
  // domain couldn't be read.
  const IAttributeRulePtr stored(read.front());
  ASSERT_TRUE(stored);
  EXPECT_EQ(ValueOf(read.front(), &IRule::get_ID, -1), id);
  EXPECT_EQ(ToUtf8(TextOf(read.front(), &IRule::get_Helpstring)), "Tall poles stand below 100");
  EXPECT_EQ(ToUtf8(TextOf(stored, &IAttributeRule::get_FieldName)), "Height");
  EXPECT_EQ(ToUtf8(TextOf(stored, &IAttributeRule::get_DomainName)), "Heights");
  EXPECT_EQ(ValueOf(stored, &IAttributeRule::get_SubtypeCode, -1), 1);
}

TEST_P(SubtypesInOlderTables, AListThatFailedToLoadIsReadWholeTheNextTime) {
  PlantSchema(CreatePoles());
  // Reopened so that the class hasn't read its subtypes yet when their table disappears.
  workspace_.Reopen();
  const ISubtypesImplPtr subtypes(workspace_.OpenTable(u"Poles"));
  workspace_.PlainSql("ALTER TABLE KIV_Subtypes RENAME TO Hidden");
  int32_t count = 0;
  EXPECT_TRUE(FAILED(subtypes->get_SubtypeCount(&count)));
  workspace_.PlainSql("ALTER TABLE Hidden RENAME TO KIV_Subtypes");
  // The failed read must not count as done: the second call reads again and finds both subtypes,
  // rather than none.
  ASSERT_OK(subtypes->get_SubtypeCount(&count));
  EXPECT_EQ(count, 2);
}

TEST_P(SubtypesInOlderTables, ADeletedDefaultLeavesTheActiveCache) {
  const ITablePtr table = CreatePoles();
  PlantSchema(table);
  const IWorkspaceSchemaCacheImplPtr caches(workspace_.Get());
  // Activated after planting, so the cache has the planted defaults to lose.
  ASSERT_OK(caches->ActivateSchemaCache(qeltSystemTableDefaultValues));
  const int32_t classId = ValueOf(IObjectClassPtr(table), &IObjectClass::get_ObjectClassID);
  const auto countRows = [&] {
    ISchemaCacheImplPtr cache;
    caches->get_SchemaCache(qeltSystemTableDefaultValues, &cache);
    ICursorPtr rows;
    EXPECT_OK(IDefaultValuesSchemaCacheImplPtr(cache)->GetRowsOfClass(classId, &rows));
    return rows ? ReadRows(rows).size() : 0;
  };
  const size_t before = countRows();
  // A null takes the default away, and its row with it. Short poles had two rows, Height and
  // Material, so one goes here and the other with the subtype, which makes two in all.
  ASSERT_OK(ISubtypesPtr(table)->put_DefaultValue(2, u"Height", Variant::Null()));
  EXPECT_EQ(countRows(), before - 1);
  ASSERT_OK(ISubtypesPtr(table)->DeleteSubtype(2));
  EXPECT_EQ(countRows(), before - 2);
}

// With the rule caches active a deleted field's rules are found there, and leave them and storage;
// a rollback brings them back to both.
TEST_P(SubtypesInOlderTables, ADeletedFieldTakesItsDomainsOutOfTheActiveCaches) {
  const ITablePtr table = CreatePoles();
  PlantSchema(table);
  const IWorkspaceSchemaCacheImplPtr caches(workspace_.Get());
  ASSERT_OK(caches->ActivateSchemaCache(qeltSystemTableValidRules));
  ASSERT_OK(caches->ActivateSchemaCache(qeltSystemTableAttrRules));
  const auto cachedRulesOf = [&](TextView domainName) {
    ISchemaCacheImplPtr cache;
    EXPECT_OK(caches->get_SchemaCache(qeltSystemTableAttrRules, &cache));
    ICursorPtr rows;
    EXPECT_OK(IAttributeRulesSchemaCacheImplPtr(cache)->GetRowsOfDomain(domainName, &rows));
    return rows ? ReadRows(rows).size() : 0;
  };
  // Joining both tables leaves out a rule that has lost one of its two rows, and the ordering
  // makes the text the same on each run.
  const std::string stored =
      "SELECT group_concat(FieldName) FROM (SELECT FieldName FROM KIV_AttrRules JOIN "
      "KIV_ValidRules ON ID = RuleID ORDER BY 1)";
  ASSERT_EQ(workspace_.PlainSql(stored), "Height,Material");
  ASSERT_EQ(cachedRulesOf(u"Heights"), 1u);
  const auto deleteHeight = [&] {
    ASSERT_OK(table->DeleteField(FieldNamed(ObjectOf(table, &ITable::get_Fields), u"Height")));
  };
  const ITransactionsPtr transactions(workspace_.Get());
  ASSERT_OK(transactions->StartTransaction());
  deleteHeight();
  // The cache has to follow the deletion at once, while the transaction is still open, or reads
  // inside it would find the old rule.
  EXPECT_EQ(cachedRulesOf(u"Heights"), 0u);
  ASSERT_OK(transactions->AbortTransaction());
  EXPECT_EQ(workspace_.PlainSql(stored), "Height,Material");
  // The rollback undoes storage by itself; the cache has to be brought back in step with it.
  EXPECT_EQ(cachedRulesOf(u"Heights"), 1u);
  IDomainPtr domain;
  EXPECT_EQ(ISubtypesPtr(table)->get_Domain(1, u"Height", &domain), S_OK);

  deleteHeight();
  EXPECT_EQ(workspace_.PlainSql(stored), "Material");
  EXPECT_EQ(cachedRulesOf(u"Heights"), 0u);
  // The rule on Material must stay in the cache, so emptying the cache wholesale wouldn't pass.
  EXPECT_EQ(cachedRulesOf(u"Materials"), 1u);
}

TEST_P(SubtypesInOlderTables, ASubtypeFieldThatCanNotBeStoredIsNotKept) {
  const ITablePtr table = CreatePoles();
  // The subtype field is kept in the class's record, so refusing updates there makes the edit
  // fail.
  workspace_.PlainSql(
      "CREATE TRIGGER Refuse BEFORE UPDATE ON KIV_ObjectClasses BEGIN SELECT RAISE(ABORT, 'no'); "
      "END");
  const ISubtypesPtr subtypes(table);
  EXPECT_TRUE(FAILED(subtypes->put_SubtypeFieldName(u"Kind")));
  // Starts at 0, which could be a real field, so the expected -1 must have been written by the
  // call.
  int32_t index = 0;
  EXPECT_EQ(subtypes->get_SubtypeFieldIndex(&index), S_FALSE);
  EXPECT_EQ(index, -1);
  workspace_.PlainSql("DROP TRIGGER Refuse");
  // The same call goes through once nothing refuses it, and a subtype can then be added, which
  // needs the field.
  ASSERT_OK(subtypes->put_SubtypeFieldName(u"Kind"));
  ASSERT_OK(subtypes->AddSubtype(1, u"Tall"));
}

TEST_P(SubtypesInOlderTables, ClearingTheFieldThatCanNotBeStoredKeepsEverySubtype) {
  const ITablePtr table = CreatePoles();
  PlantSchema(table);
  const ISubtypesPtr subtypes(table);
  // Everything is read before the failure, so that only a kept copy could answer wrongly.
  Variant value;
  ASSERT_OK(subtypes->get_DefaultValue(2, u"Height", &value));
  const int64_t bad = InsertRow(table, {{u"Kind", 1}, {u"Height", 150}});
  ISelectionSetPtr invalid;
  ASSERT_OK(IValidationPtr(table)->Validate(nullptr, nullptr, &invalid));
  workspace_.PlainSql(
      "CREATE TRIGGER Refuse BEFORE UPDATE ON KIV_ObjectClasses BEGIN SELECT RAISE(ABORT, 'no'); "
      "END");
  EXPECT_TRUE(FAILED(subtypes->put_SubtypeFieldName(u"")));
  workspace_.PlainSql("DROP TRIGGER Refuse");

  EXPECT_EQ(SubtypesOf(subtypes),
            (std::vector<std::pair<int32_t, std::string>>{{1, "Tall"}, {2, "Short"}}));
  // The subtypes, a default and the rules are asked in turn, as a clearing that forgot just one of
  // them before the failure would leave the open class out of step with storage.
  ASSERT_OK(subtypes->get_DefaultValue(2, u"Height", &value));
  EXPECT_EQ(value.AsInt32(), 5);
  ASSERT_OK(IValidationPtr(table)->Validate(nullptr, nullptr, &invalid));
  EXPECT_EQ(IdsOf(invalid), std::set<int64_t>{bad});
}

// A rule has two rows, written and deleted one after the other; inside a caller's transaction too,
// the second that can't follow takes the first back.
TEST_P(SubtypesInOlderTables, ARuleRefusedInsideACallersTransactionLeavesItNothingToCommit) {
  const ITablePtr table = CreatePoles();
  ASSERT_OK(ISubtypesPtr(table)->put_SubtypeFieldName(u"Kind"));
  ASSERT_OK(ISubtypesPtr(table)->AddSubtype(1, u"Tall"));
  AddDomain(MakeRangeDomain(u"Heights", 0, 100));
  const auto rule = CreateObject<IAttributeRule>(kAttributeRuleClass);
  ASSERT_OK(rule->put_FieldName(u"Height"));
  ASSERT_OK(rule->put_SubtypeCode(1));
  ASSERT_OK(rule->put_DomainName(u"Heights"));
  // Gives both counts as one text, such as "1 1", so a row left in one table without its partner
  // changes it.
  const auto rows = [&] {
    return workspace_.PlainSql(
        "SELECT (SELECT count(*) FROM KIV_ValidRules) || ' ' || "
        "(SELECT count(*) FROM KIV_AttrRules)");
  };
  const auto transactions = workspace_.As<ITransactions>();
  const auto inTransaction = [&](const char* what, const std::function<HRESULT()>& edit) {
    SCOPED_TRACE(what);
    const std::string before = rows();
    ASSERT_OK(transactions->StartTransaction());
    EXPECT_TRUE(FAILED(edit()));
    // The transaction is committed and not rolled back, although the edit failed: what the edit
    // had half written would become permanent here.
    ASSERT_OK(transactions->CommitTransaction());
    EXPECT_EQ(rows(), before);
  };
  workspace_.PlainSql(
      "CREATE TRIGGER refuse BEFORE INSERT ON KIV_AttrRules BEGIN SELECT RAISE(ABORT, 'no'); END");
  inTransaction("added", [&] { return IValidationPtr(table)->AddRule(IRulePtr(rule)); });
  workspace_.PlainSql("DROP TRIGGER refuse");
  // Stored for real this time, so that the deletion tried next has a rule to delete.
  ASSERT_OK(IValidationPtr(table)->AddRule(IRulePtr(rule)));
  // The other table refuses now, so that the deletion, too, fails with a part of its work done.
  workspace_.PlainSql(
      "CREATE TRIGGER refuse BEFORE DELETE ON KIV_ValidRules BEGIN SELECT RAISE(ABORT, 'no'); END");
  inTransaction("deleted", [&] { return IValidationPtr(table)->DeleteRule(IRulePtr(rule)); });
}

// Inside a caller's transaction too, an edit that can't be stored whole keeps what it deletes on
// the way, and leaves the caller nothing of it to commit.
TEST_P(SubtypesInOlderTables, AnEditRefusedInsideACallersTransactionLeavesItNothingToCommit) {
  const ITablePtr table = CreatePoles();
  PlantSchema(table);
  const ISubtypesPtr subtypes(table);
  for (const char* refused : {"INSERT ON KIV_DefaultValues", "UPDATE ON KIV_ObjectClasses"}) {
    // The trigger takes its name from the refused write, and the quotes are needed because that
    // name holds spaces.
    workspace_.PlainSql("CREATE TRIGGER \"" + std::string(refused) + "\" BEFORE " + refused +
                        " BEGIN SELECT RAISE(ABORT, 'no'); END");
  }
  const auto transactions = workspace_.As<ITransactions>();
  ASSERT_OK(transactions->StartTransaction());
  EXPECT_TRUE(FAILED(subtypes->put_DefaultValue(1, u"Height", Variant(60))));
  EXPECT_TRUE(FAILED(subtypes->put_SubtypeFieldName(u"")));
  // A refused edit may undo its own work but must not end the transaction, which belongs to the
  // caller and is committed next.
  EXPECT_TRUE(FlagOf(transactions, &ITransactions::get_InTransaction));
  ASSERT_OK(transactions->CommitTransaction());

  workspace_.Reopen();
  const ISubtypesPtr reopened(workspace_.OpenTable(u"Poles"));
  EXPECT_EQ(SubtypesOf(reopened),
            (std::vector<std::pair<int32_t, std::string>>{{1, "Tall"}, {2, "Short"}}));
  // Tall still has 50 and not the refused 60, and short has its 5, so neither the failed default
  // nor the failed clearing cost a stored value.
  for (const auto& [code, height] : {std::pair{1, 50}, std::pair{2, 5}}) {
    Variant value;
    ASSERT_OK(reopened->get_DefaultValue(code, u"Height", &value));
    EXPECT_EQ(value.AsInt32(), height) << "subtype " << code;
  }
}

TEST_P(Subtypes, ReplacingTheListIsWhatTheReadersAnswer) {
  const ITablePtr table = CreatePoles();
  PlantSchema(table);
  IGPSubtypePtr other;
  ASSERT_OK(CreateObject(kGPSubtypeClass, &other));
  other->put_SubtypeCode(5);
  other->put_SubtypeName(u"Other");
  // Subtype 5 gets Heights and no defaults, and nothing of it uses Materials, which sets up the
  // checks on the two domains at the end.
  other->put_DomainName(u"Height", u"Heights");
  const HRESULT replaced = ISubtypesImplPtr(table)->SetSubtypes(MakeArray(std::vector{other}));
  // The older tables don't support replacing the whole list and answer E_UNEXPECTED, so the test
  // ends there for them.
  if (GetParam() == SchemaForm::kPerKind) {
    EXPECT_EQ(replaced, E_UNEXPECTED);
    return;
  }
  ASSERT_OK(replaced);
  const ISubtypesPtr subtypes(table);
  EXPECT_EQ(SubtypesOf(subtypes), (std::vector<std::pair<int32_t, std::string>>{{5, "Other"}}));
  Variant value;
  // The defaults of the replaced subtypes go with them, even though nobody deleted subtype 2 by
  // name.
  EXPECT_EQ(subtypes->get_DefaultValue(2, u"Height", &value), S_FALSE);
  IDomainPtr domain;
  ASSERT_OK(subtypes->get_Domain(5, u"Height", &domain));
  EXPECT_EQ(ToUtf8(NameOf(domain)), "Heights");
  // Materials is no longer used by the class, Heights still is.
  EXPECT_OK(Domains()->DeleteDomain(u"Materials"));
  EXPECT_TRUE(FAILED(Domains()->DeleteDomain(u"Heights")));
}

// Runs the tests of the first suite once for each schema form, with the form as the parameter.
INSTANTIATE_TEST_SUITE_P(BothForms, Subtypes, testing::ValuesIn(kBothSchemaForms));
// The derived fixture is a suite of its own to googletest, so the tests above it aren't run a
// second time here.
INSTANTIATE_TEST_SUITE_P(PerKind, SubtypesInOlderTables, testing::Values(SchemaForm::kPerKind));

}  // namespace
}  // namespace morvath
