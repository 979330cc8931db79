// A whole schema copy, as a program that copies classes into another workspace makes it: domains,
// class properties, field domains, subtypes, a relationship class with its rules, attribute rules
// with their sequence, and rows, into either form of the system tables.

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "catalog/copy/copy_pair.h"
#include "morvath/catalog/copy/class_property_copy.h"
#include "morvath/catalog/copy/class_subtype_copy.h"
#include "morvath/catalog/copy/relationship_copy.h"
#include "morvath/catalog/copy/table_subtype_copy.h"
#include "morvath/catalog/items/catalog_access.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_sets.h"
#include "morvath/core/rows/field_maps.h"
#include "morvath/core/values/for_each.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/naming/name_mapping.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/rules.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/sequence.h"
#include "morvath/model/workspace/workspace_domains.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/rules/attribute_rule_copy.h"
#include "support/domains.h"

namespace morvath {
namespace {

/// A rule's origin subtype, its cardinalities and its help text.
using RuleValues = std::tuple<int32_t, int32_t, int32_t, String>;

// Runs for a pair of table forms, the first for the source and the second for the target. The
// fixture holds the steps of a copy as separate methods, which the test calls in the order that
// they depend on each other, and the readers that turn a workspace into a Snapshot to compare.
class SchemaCopy : public testing::TestWithParam<FormPair> {
 protected:
  // Only the source gets its tables here, still without domains, subtypes or rows. The target's
  // classes are made later from the source's fields, by MakeTargetClass.
  SchemaCopy() {
    for (const TempWorkspace* workspace : {&source_}) {
      workspace->CreateTable(
          u"Owners",
          {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
           MakeField(u"OKEY", qeltFieldTypeString, {.length = 16}),
           MakeField(u"KIND", qeltFieldTypeInteger), MakeField(u"Height", qeltFieldTypeInteger),
           MakeField(u"Material", qeltFieldTypeInteger),
           MakeField(u"Serial", qeltFieldTypeInteger)},
          kObjectClass);
      workspace->CreateTable(
          u"Parcels",
          {MakeOIDField(u"OBJECTID"), MakeField(u"OWNER_KEY", qeltFieldTypeString, {.length = 16})},
          kObjectClass);
    }
  }

  // Attribute rules and their sequence are only expected in the target when this holds.
  bool BothCatalogs() const {
    return GetParam() == FormPair{SchemaForm::kCatalog, SchemaForm::kCatalog};
  }

  // Builds from the bottom up: domains before the fields and subtypes that use them, subtypes
  // before the relationship rules that name their codes, and the attribute rule before the rows,
  // so that each inserted owner is numbered by it.
  void MakeSourceSchema() {
    const IWorkspaceDomainsPtr domains(source_.Get());
    int32_t id = -1;
    ASSERT_OK(domains->AddDomain(MakeRangeDomain(u"Heights", 0, 100), &id));
    ASSERT_OK(domains->AddDomain(MakeCodedDomain(u"Materials", {{1, u"Oak"}, {2, u"Pine"}}), &id));
    IDomainPtr heights, materials;
    ASSERT_OK(domains->get_DomainByName(u"Heights", &heights));
    ASSERT_OK(domains->get_DomainByName(u"Materials", &materials));

    const ITablePtr owners = source_.OpenTable(u"Owners");
    const IClassSchemaEditPtr edit(owners);
    ASSERT_OK(edit->AlterAliasName(u"Landowners"));
    // This domain belongs to the field itself, for all subtypes, while Materials below is set for
    // subtype 2 alone. The copy carries these two kinds in separate steps.
    ASSERT_OK(edit->AlterDomain(u"Height", heights));
    const ISubtypesPtr subtypes(owners);
    ASSERT_OK(subtypes->put_SubtypeFieldName(u"KIND"));
    ASSERT_OK(subtypes->AddSubtype(1, u"Steel"));
    ASSERT_OK(subtypes->AddSubtype(2, u"Wood"));
    ASSERT_OK(subtypes->put_DefaultSubtypeCode(2));
    ASSERT_OK(subtypes->put_DefaultValue(1, u"Height", Variant(10)));
    ASSERT_OK(subtypes->putref_Domain(2, u"Material", materials));

    IRelationshipClassPtr holdings;
    // Owners are tied to parcels by the text in OKEY and OWNER_KEY, not by object ids, so copied
    // rows can relate again although they get new ids.
    ASSERT_OK(source_.Features()->CreateRelationshipClass(
        u"Holdings", IObjectClassPtr(owners), IObjectClassPtr(source_.OpenTable(u"Parcels")),
        u"owns", u"owned by", qeltRelCardinalityOneToMany, qeltRelNotificationNone, VARIANT_FALSE,
        VARIANT_FALSE, nullptr, u"OKEY", {}, u"OWNER_KEY", {}, &holdings));
    for (const auto& [subtype, maximum] : {std::pair{1, 3}, std::pair{2, 5}}) {
      const auto rule = CreateObject<IRelationshipRule>(kRelationshipRuleClass);
      rule->put_OriginSubtypeCode(subtype);
      rule->put_OriginMinimumCardinality(0);
      rule->put_OriginMaximumCardinality(maximum);
      rule->put_DestinationMinimumCardinality(1);
      rule->put_DestinationMaximumCardinality(1);
      // One rule has a help text and the other an empty one, so that both ways are copied and
      // compared.
      rule->put_Helpstring(subtype == 1 ? u"few" : u"");
      ASSERT_OK(holdings->AddRelationshipRule(rule));
    }

    if (GetParam().first == SchemaForm::kCatalog) {
      // The sequence starts at 100 and goes up by 1. The three owners inserted below take 100, 101
      // and 102, which leaves it at 103.
      ASSERT_OK(source_.As<IDatabaseSequences>()->CreateSequence(u"serials", 100, 1));
      const auto rule = CreateObject<IGPAttributeRule>(kGPAttributeRuleClass);
      rule->put_Name(u"Numbered");
      rule->put_Type(qeltARTCalculation);
      rule->put_FieldName(u"Serial");
      rule->put_ExcludeFromClientEvaluation(VARIANT_TRUE);
      rule->put_TriggeringEvent(qeltARTEInsert, VARIANT_TRUE);
      rule->put_ScriptExpression(u"return NextSequenceValue(\"serials\")");
      ASSERT_OK(IAttributeRulesPtr(owners)->AddAttributeRule(rule, &id));
    }

    // Kind 1 gives a height of 20 and kind 2 one of 40, both within the range 0 to 100, and the
    // material codes 1 and 2 are those of the coded domain.
    for (const auto& [key, kind] : {std::pair{u"a", 1}, std::pair{u"b", 2}, std::pair{u"c", 2}}) {
      InsertRow(owners, {{u"OKEY", Variant(TextView(key))},
                         {u"KIND", Variant(kind)},
                         {u"Height", Variant(kind * 20)},
                         {u"Material", Variant(kind)}});
    }
    // Owner a has two parcels, b and c one each. The count of related rows at the end of the test
    // rests on this.
    for (const char16_t* key : {u"a", u"a", u"b", u"c"}) {
      InsertRow(source_.OpenTable(u"Parcels"), {{u"OWNER_KEY", Variant(TextView(key))}});
    }
  }

  /// Each domain of the source in the target, the same one when the target has it.
  IEnumNameMappingPtr CopyDomains() {
    const auto mappings = CreateObject<IEnumNameMapping>(kNameMappingsClass);
    IEnumDomainPtr domains;
    // EXPECT and not ASSERT, since the method returns a value and an ASSERT can only leave a
    // function that returns nothing.
    EXPECT_OK(source_.As<IWorkspaceDomains>()->get_Domains(&domains));
    EXPECT_OK(ForEach(domains, [&](IDomain* domain) -> HRESULT {
      IDomainPtr copied;
      RETURN_IF_FAILED(
          KivCopyUtil::FindOrAddDomain(target_.As<IWorkspaceDomains>(), domain, &copied));
      const auto mapping = CreateObject<INameMapping>(kNameMappingClass);
      // Pairs the source's domain with the name that it goes by in the target. The field domains
      // and the subtypes are later copied by these pairs.
      mapping->putref_SourceObject(domain);
      mapping->put_TargetName(NameOf(copied));
      return IEnumNameEditPtr(mappings)->Add(mapping);
    }));
    return mappings;
  }

  /// Makes the target's class with the source's fields, as a copy makes it before it copies the
  /// schema: their domains are those of the target under the source's names.
  void MakeTargetClass(TextView name) {
    // CopyDomains has to have run, because the cloned fields still name their domains and the
    // target must know them when the class is created.
    IFieldsPtr fields, copied;
    ASSERT_OK(source_.OpenTable(name)->get_Fields(&fields));
    ASSERT_OK(KivCopyUtil::CloneFields(fields, &copied));
    std::vector<IFieldPtr> list;
    ASSERT_OK(ForEachField(copied, [&](int32_t, IField* field) { list.emplace_back(field); }));
    target_.CreateTable(name, list, kObjectClass);
  }

  // Makes Holdings in the target and gives its id there, which the copy of the relationship rules
  // needs. The way depends on both forms, and the target's is looked at first.
  HRESULT CopyRelationshipClass(int32_t& id) {
    const int32_t owners = ClassId(target_, u"Owners"), parcels = ClassId(target_, u"Parcels");
    // With the older tables as target the class is written from its plain values, so it makes no
    // difference here which form the source has.
    if (GetParam().second == SchemaForm::kPerKind) {
      return KivCopyUtil::CreateRelationshipClass(
          target_, u"Holdings", u"Owners", u"Parcels", owners, parcels, u"owns", u"owned by",
          qeltRelCardinalityOneToMany, qeltRelNotificationNone, VARIANT_FALSE, VARIANT_FALSE,
          u"OKEY", BString(), u"OWNER_KEY", BString(), -1, id);
    }
    if (GetParam().first == SchemaForm::kCatalog) {
      IDEDatasetPtr definition;
      // Both sides have a catalog by now. The definition is read from the source as it stands and
      // registered under the target's own class ids, since the source's ids mean nothing there.
      RETURN_IF_FAILED(KivCatalogUtil::ReadDefinition(source_.Get(), kRelationshipClassItemType,
                                                      u"Holdings", &definition));
      return KivCopyUtil::SetupRelationshipClassInKivCatalog(
          definition, target_, BString(u"Holdings"), BString(u"Owners"), BString(u"Parcels"), -1,
          GUID{}, BString(), owners, parcels, id);
    }
    // The older tables give no definition to register: the target makes one of its own.
    IRelationshipClassPtr made;
    RETURN_IF_FAILED(target_.Features()->CreateRelationshipClass(
        u"Holdings", IObjectClassPtr(target_.OpenTable(u"Owners")),
        IObjectClassPtr(target_.OpenTable(u"Parcels")), u"owns", u"owned by",
        qeltRelCardinalityOneToMany, qeltRelNotificationNone, VARIANT_FALSE, VARIANT_FALSE, nullptr,
        u"OKEY", {}, u"OWNER_KEY", {}, &made));
    // The created class chose its own id, so it is read back from it.
    id = ValueOf(made, &IRelationshipClass::get_RelationshipClassID, -1);
    return S_OK;
  }

  void CopyRows(TextView className) {
    const ITablePtr from = source_.OpenTable(className);
    const ITablePtr to = target_.OpenTable(className);
    std::vector<int32_t> map;
    // The map is built once for the pair of classes and then used for each row, so neither class
    // may change its fields while the loop runs.
    ASSERT_OK(KivCopyUtil::BuildFieldMappings(map, to, from));
    ICursorPtr rows;
    ASSERT_OK(from->Search(nullptr, VARIANT_FALSE, &rows));
    IRowPtr row;
    while (rows->NextRow(&row) == S_OK) {
      IRowPtr copy;
      ASSERT_OK(to->CreateRow(&copy));
      // The copies get ids and global ids of their own.
      ASSERT_OK(KivCopyUtil::CopyRow(copy, row, map, -1, -1, false));
      ASSERT_OK(copy->Store());
    }
  }

  static IRelationshipClassPtr OpenHoldings(TempWorkspace& workspace) {
    IRelationshipClassPtr holdings;
    EXPECT_OK(workspace.Features()->OpenRelationshipClass(u"Holdings", &holdings));
    return holdings;
  }

  static std::vector<RuleValues> RulesOf(IRelationshipClass* holdings) {
    std::vector<RuleValues> values;
    IEnumRulePtr rules;
    EXPECT_OK(holdings->get_RelationshipRules(&rules));
    IRulePtr rule;
    // A null enumerator is taken as a class without rules.
    while (rules && rules->Next(&rule) == S_OK) {
      const IRelationshipRulePtr bounds(rule);
      values.emplace_back(ValueOf(bounds, &IRelationshipRule::get_OriginSubtypeCode),
                          ValueOf(bounds, &IRelationshipRule::get_OriginMaximumCardinality),
                          ValueOf(bounds, &IRelationshipRule::get_DestinationMaximumCardinality),
                          TextOf(rule, &IRule::get_Helpstring));
    }
    // The order in which a workspace lists its relationship rules is not part of what a copy has
    // to keep, so they are sorted before they are compared.
    std::sort(values.begin(), values.end());
    return values;
  }

  static std::vector<String> ScriptsOf(ITable* table) {
    std::vector<String> scripts;
    IEnumRulePtr rules;
    // Not sorted, unlike the relationship rules: the order of evaluation belongs to what is
    // compared. For a source with the older tables the list is expected to be empty.
    EXPECT_OK(IAttributeRulesPtr(table)->get_AttributeRulesByEvaluationOrder(&rules));
    IRulePtr rule;
    while (rules && rules->Next(&rule) == S_OK) {
      scripts.push_back(TextOf(IGPAttributeRulePtr(rule), &IGPAttributeRule::get_ScriptExpression));
    }
    return scripts;
  }

  static String DomainOf(ITable* table, TextView fieldName) {
    IFieldsPtr fields;
    EXPECT_OK(table->get_Fields(&fields));
    int32_t index = -1;
    fields->FindField(fieldName, &index);
    IFieldPtr field;
    fields->get_Field(index, &field);
    return NameOf(ObjectOf(field, &IField::get_Domain));
  }

  /// Everything that the copy is to carry, as the workspace tells it.
  struct Snapshot {
    String alias;
    String heightDomain;
    SubtypeView subtypes;
    std::vector<RuleValues> relationshipRules;
    std::vector<String> scripts;
    ValueRows owners;
    ValueRows parcels;

    // Compares the members one by one, so a member added to the struct is part of the comparison
    // as soon as SnapshotOf fills it.
    bool operator==(const Snapshot&) const = default;
  };

  static Snapshot SnapshotOf(TempWorkspace& workspace) {
    // Reopened first, so that the values come from what the workspace stored and not from objects
    // that the steps before left open.
    workspace.Reopen();
    const ITablePtr owners = workspace.OpenTable(u"Owners");
    return {TextOf(IObjectClassPtr(owners), &IObjectClass::get_AliasName),
            DomainOf(owners, u"Height"),
            ViewOf(owners),
            RulesOf(OpenHoldings(workspace)),
            ScriptsOf(owners),
            ReadRows(owners, u"OKEY,KIND,Height,Material"),
            ReadRows(workspace.OpenTable(u"Parcels"), u"OWNER_KEY")};
  }

  // Both are ready when the constructor's body runs, although they are declared last.
  TempWorkspace source_{GetParam().first};
  TempWorkspace target_{GetParam().second};
};

TEST_P(SchemaCopy, CarriesTheSchemaAndTheRowsAndLeavesTheSourceAsItWas) {
  MakeSourceSchema();
  const Snapshot before = SnapshotOf(source_);
  // These checks make sure that there is something to copy. Without them, two empty snapshots
  // would be equal and the comparison below would prove nothing.
  ASSERT_EQ(before.alias, u"Landowners");
  ASSERT_EQ(before.heightDomain, u"Heights");
  ASSERT_EQ(before.subtypes.names.size(), 2u);
  // One entry, since only subtype 2 was given a domain for Material.
  ASSERT_EQ(before.subtypes.materialDomains.size(), 1u);
  ASSERT_EQ(before.relationshipRules.size(), 2u);
  ASSERT_EQ(before.scripts.size(), GetParam().first == SchemaForm::kCatalog ? 1u : 0u);
  ASSERT_EQ(before.owners.size(), 3u);
  ASSERT_EQ(before.parcels.size(), 4u);
  // The domains go first, as the classes made next take fields that refer to them, and the
  // mappings are used again for the field domains and the subtypes.
  const IEnumNameMappingPtr mappings = CopyDomains();
  MakeTargetClass(u"Owners");
  MakeTargetClass(u"Parcels");
  const int32_t sourceOwners = ClassId(source_, u"Owners");
  const int32_t targetOwners = ClassId(target_, u"Owners");

  for (const TextView name : {u"Owners", u"Parcels"}) {
    // Success codes other than S_OK are accepted here.
    ASSERT_TRUE(SUCCEEDED(KivCopyUtil::UpdateObjectClassProperties(
        source_, target_, ClassId(source_, name), ClassId(target_, name), true)));
  }
  ASSERT_OK(
      KivCopyUtil::UpdateFieldDomains(mappings, source_, target_, sourceOwners, targetOwners));
  ASSERT_OK(KivCopyUtil::CopySubtypes(source_, target_, sourceOwners, targetOwners, mappings));
  int32_t holdings = -1;
  ASSERT_OK(CopyRelationshipClass(holdings));
  // Takes the id of Holdings in either workspace: the source's is read from the open class, the
  // target's comes from the step before. The subtypes are copied by now, so the codes in the rules
  // exist in the target.
  ASSERT_OK(KivCopyUtil::CopyRelationshipRules(
      source_, target_,
      ValueOf(OpenHoldings(source_), &IRelationshipClass::get_RelationshipClassID), holdings,
      targetOwners, ClassId(target_, u"Parcels")));
  // The rows are written through classes that are opened after the last change to their schema.
  target_.Reopen();
  CopyRows(u"Owners");
  CopyRows(u"Parcels");
  // Comes after the rows on purpose. With the rule in place, the three copied owners would trigger
  // it and take 103 to 105 from the copied sequence, and the owner inserted at the end would get
  // 106.
  ASSERT_OK(KivCopyUtil::CopyAttributeRules(source_, target_, sourceOwners, targetOwners, {}));

  // The source's snapshot is the measure for the target, less what a pair of forms can't carry.
  Snapshot expected = before;
  // Attribute rules stay behind where either side keeps the older tables.
  if (!BothCatalogs()) expected.scripts.clear();
  EXPECT_EQ(SnapshotOf(target_), expected);
  EXPECT_EQ(SnapshotOf(source_), before) << "the source is unchanged";

  // The copies relate as the originals did, through the keys that they carry.
  const IRelationshipClassPtr copied = OpenHoldings(target_);
  const IObjectClassPtr origin = ObjectOf(copied, &IRelationshipClass::get_OriginClass);
  EXPECT_EQ(NameOf(IDatasetPtr(origin)), u"Owners");
  IRowPtr first;
  // The first owner copied is a, whose two parcels make the count of 2 below.
  ASSERT_OK(target_.OpenTable(u"Owners")->GetRow(1, &first));
  ISetPtr related;
  ASSERT_OK(copied->GetObjectsRelatedToObject(IObjectPtr(first), &related));
  EXPECT_EQ(ValueOf(related, &ISet::get_Count), 2);

  if (BothCatalogs()) {
    // The target's copy of the sequence goes on from where the source's stands.
    const int64_t added = InsertRow(target_.OpenTable(u"Owners"), {{u"OKEY", Variant(u"d")}});
    EXPECT_EQ(ReadRows(target_.OpenTable(u"Owners"), u"Serial", Format(u"OBJECTID = %lld", added)),
              ValueRows{{Variant(103)}});
    ISequencePtr sequence;
    ASSERT_OK(source_.As<IDatabaseSequences>()->GetSequence(u"serials", &sequence));
    // The source also stood at 103 before the copy. The target has handed out its 103 since, and a
    // shared sequence would show 104 here.
    EXPECT_EQ(ValueOf(sequence, &ISequence::get_CurrentValue), 103) << "the source's is its own";
  }
}

// The whole test runs once for each pair in kAllFormPairs, with workspaces of its own each time.
INSTANTIATE_TEST_SUITE_P(Forms, SchemaCopy, testing::ValuesIn(kAllFormPairs));

}  // namespace
}  // namespace morvath
