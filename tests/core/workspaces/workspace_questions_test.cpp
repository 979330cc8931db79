/*
 * Checks questions about workspaces, tables, fields and names, and the storing of a dataset name.
 * Where a predicate reads a single property, a small stub supplies it, so each case can set the
 * answer directly. Lookups and database limits run against a temporary SQLite workspace instead.
 * The tests share no state.
 */
#include "morvath/core/names/dataset_name.h"
#include "morvath/core/names/name_validation.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/editor_tracking.h"
#include "morvath/core/workspaces/object_class_lookups.h"
#include "morvath/core/workspaces/schema_predicates.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/relationship_class_element.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/schema/field.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/time/clock.h"
#include "support/errors.h"
#include "support/round_trip.h"
#include "support/stub_class.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using namespace KivCoreUtil;

// The kinds overlap: one SQLite workspace is a mobile Vornast and a Vornast at the same time.
TEST(WorkspaceKinds, FollowTheFactory) {
  TempWorkspace sqlite(SchemaForm::kNone);
  EXPECT_TRUE(IsSqliteKIVWorkspace(sqlite) && IsMobileVornast(sqlite) && IsVornast(sqlite));
  EXPECT_FALSE(IsEnterpriseVornast(sqlite) || IsShapefileWorkspace(sqlite) ||
               IsExcelWorkspace(sqlite));

  // A workspace that cannot name its factory still counts as a Vornast, though not as any narrower
  // kind asked here. Null counts as none.
  const auto withoutFactory = MakeObject<StubWorkspace>();
  EXPECT_TRUE(IsVornast(withoutFactory));
  EXPECT_FALSE(IsSqliteKIVWorkspace(withoutFactory) || IsVornast(nullptr));
}

TEST(WorkspaceKinds, AreReadFromTheConnectionOfAName) {
  const auto workspaceName = CreateObject<IWorkspaceName>(kWorkspaceNameClass);
  const auto tableName = CreateObject<IDatasetName>(kTableNameClass);
  // The table name reaches the connection through this workspace name, so properties replaced
  // later in the loop are seen from both.
  ASSERT_OK(tableName->putref_WorkspaceName(workspaceName));
  // Only the text FALSE denies a Vornast; "no" leaves the answer at true. The client name is
  // matched without regard to case. The number 7 is no text, so the properties themselves answer
  // S_FALSE, while the same question through the table name gives S_OK and false.
  const struct {
    NamedValue property;
    bool vornast, warehouse;
    HRESULT ofProperties;
  } cases[] = {
      {{u"IS_VORNAST", u"FALSE"}, false, false, S_OK},
      {{u"IS_VORNAST", u"no"}, true, false, S_OK},
      {{u"DBCLIENT", u"SnowFlake"}, true, true, S_OK},
      {{u"DBCLIENT", 7}, true, false, S_FALSE},
  };
  for (const auto& c : cases) {
    const IPropertySetPtr connection = MakePropertySet({c.property});
    ASSERT_OK(workspaceName->putref_ConnectionProperties(connection));
    VARIANT_BOOL answer = VARIANT_FALSE;
    EXPECT_EQ(IsVornast(workspaceName, &answer), S_OK);
    EXPECT_EQ(answer != 0, c.vornast);
    EXPECT_EQ(IsCloudDataWarehouse(tableName, &answer), S_OK);
    EXPECT_EQ(answer != 0, c.warehouse);
    EXPECT_EQ(IsCloudDataWarehouse(connection, &answer), c.ofProperties);
  }
}

TEST(SchemaPredicates, AGlobalIdIndexMustBeUniqueAndAlone) {
  const IFieldPtr id = MakeField(u"GlobalID", qeltFieldTypeGlobalID),
                  name = MakeField(u"Name", qeltFieldTypeString);
  const auto indexes = CreateObject<IIndexesEdit>(kIndexesClass);
  // Inside this class, indexes means the member and not the variable of the test. Both point to
  // one collection, so an index added later is seen by the table at once.
  struct Indexed : StubClass {
    using StubClass::StubClass;
    HRESULT get_Indexes(IIndexes** answer) override { return Answer(answer, indexes); }
    IIndexesPtr indexes;
  };
  const auto table = MakeObject<Indexed>(MakeFields({MakeOIDField(u"ID"), id, name}));
  table->indexes = indexes;

  VARIANT_BOOL has = VARIANT_TRUE;
  // Each of the first two indexes fails one condition: Both is unique but covers two fields, and
  // Loose covers the ID alone but is not unique. Together they must not pass as one good index.
  ASSERT_OK(indexes->AddIndex(MakeIndex(u"Both", {id, name}, true)));
  ASSERT_OK(indexes->AddIndex(MakeIndex(u"Loose", {id})));
  ASSERT_OK(HasSimpleUniqueGlobalIdIndex(table, &has));
  EXPECT_FALSE(has);
  ASSERT_OK(indexes->AddIndex(MakeIndex(u"Alone", {id}, true)));
  ASSERT_OK(HasSimpleUniqueGlobalIdIndex(table, &has));
  EXPECT_TRUE(has);
  // Without a global ID field the question itself fails, which differs from the answer no.
  EXPECT_EQ(HasSimpleUniqueGlobalIdIndex(MakeObject<StubClass>(MakeFields({name})), &has), E_FAIL);
}

TEST(SchemaPredicates, AnyEnabledRuleCountsAsAttributeRules) {
  // Says yes to a single pair of type and batch flag, so a case passes only if that exact pair is
  // asked for. The value -1 matches none of the types in the cases, and so switches off the rule
  // or the failure.
  struct Ruled : StubClass {
    using StubClass::StubClass;
    HRESULT get_HasEnabledAttributeRulesByType(qeltAttributeRuleType type, VARIANT_BOOL batch,
                                               VARIANT_BOOL* has) override {
      if (type == failing) return E_FAIL;
      return Answer(has, type == enabledType && batch == enabledBatch);
    }
    qeltAttributeRuleType enabledType = qeltAttributeRuleType{-1},
                          failing = qeltAttributeRuleType{-1};
    VARIANT_BOOL enabledBatch = VARIANT_FALSE;
  };
  const struct {
    qeltAttributeRuleType type;
    VARIANT_BOOL batch;
    qeltAttributeRuleType failing;
    bool has;
  } cases[] = {
      {qeltAttributeRuleType{-1}, VARIANT_FALSE, qeltAttributeRuleType{-1}, false},
      {qeltARTCalculation, VARIANT_TRUE, qeltAttributeRuleType{-1}, true},
      {qeltARTCalculation, VARIANT_FALSE, qeltAttributeRuleType{-1}, true},
      {qeltARTConstraint, VARIANT_FALSE, qeltAttributeRuleType{-1}, true},
      {qeltARTValidation, VARIANT_TRUE, qeltAttributeRuleType{-1}, true},
      {qeltARTConstraint, VARIANT_FALSE, qeltARTValidation, true},  // a failing question is a no
  };
  // Calculation rules must be found with the batch flag set and unset. In the last case the
  // failure for validation must not hide the enabled constraint.
  for (const auto& c : cases) {
    const auto table = MakeObject<Ruled>(MakeFields({MakeOIDField(u"ID")}));
    table->enabledType = c.type;
    table->enabledBatch = c.batch;
    table->failing = c.failing;
    EXPECT_EQ(HasAttributeRules(table), c.has) << c.type << " " << c.batch;
  }
  EXPECT_FALSE(HasAttributeRules(nullptr));
}

TEST(SchemaPredicates, GoByHowFieldsAndRelationshipsAreStored) {
  // Both the type and the storage type count: 11 makes a double a mapped big integer, but does
  // nothing for an integer field.
  const auto stored = [](qeltFieldType type, int32_t storageType) {
    const IFieldPtr field = MakeField(u"N", type);
    IFieldImplPtr(field)->put_StorageType(storageType);
    return IsBigIntegerMappedToDouble(field);
  };
  EXPECT_TRUE(stored(qeltFieldTypeDouble, 11));
  EXPECT_FALSE(stored(qeltFieldTypeDouble, 0) || stored(qeltFieldTypeInteger, 11) ||
               IsBigIntegerMappedToDouble(nullptr));

  // A table is needed when either condition holds: many-to-many, or attributes on the
  // relationship. One-to-many without attributes needs none, but gains one as soon as it is
  // attributed.
  const struct {
    qeltRelCardinality cardinality;
    bool attributed, inTable;
  } relationships[] = {
      {qeltRelCardinalityManyToMany, false, true},
      {qeltRelCardinalityOneToMany, false, false},
      {qeltRelCardinalityOneToMany, true, true},
      {qeltRelCardinalityOneToOne, false, false},
  };
  for (const auto& [cardinality, attributed, inTable] : relationships) {
    const auto element = CreateObject<IDERelationshipClassEx>(kDERelationshipClassClass);
    element->put_Cardinality(cardinality);
    element->put_IsAttributed(ToVariantBool(attributed));
    EXPECT_EQ(IsRelationshipClassInTable(element.Get()), inTable) << cardinality << attributed;
  }
  EXPECT_FALSE(IsRelationshipClassInTable(static_cast<IDERelationshipClassEx*>(nullptr)));
}

TEST(SchemaPredicates, FieldNamesAreCutToTheLimitOfTheDatabase) {
  String name;
  // Makes 70 characters, over the limit of 64 that SQLite workspaces get here. A workspace without
  // a factory has no known limit and keeps all 70.
  for (int i = 0; i < 7; ++i) name += u"abcdefghij";
  TempWorkspace sqlite(SchemaForm::kNone);
  BString cut;
  ASSERT_OK(TruncateFieldNameByCharacterLength(sqlite, name, &cut));
  EXPECT_EQ(cut, name.Left(64));
  ASSERT_OK(TruncateFieldNameByCharacterLength(MakeObject<StubWorkspace>(), name, &cut));
  EXPECT_EQ(cut, name);
  EXPECT_EQ(GetNationalStringPrefix(sqlite.Get()), u"");
}

TEST(EditorTracking, SettingsAreCopiedListedAndObeyed) {
  // Hands out the same definition object each time, so properties assigned to it below are what
  // the tracking functions read from the table.
  struct Defined : StubClass {
    using StubClass::StubClass;
    IDataElementPtr GetDefinitionForRead() override { return definition; }
    IDataElementPtr definition = CreateObject<IDataElement>(kDETableClass);
  };
  const auto table = MakeObject<Defined>(MakeFields({MakeOIDField(u"ID")}));
  const auto source = CreateObject<IDEEditorTracking>(kDEFeatureClassClass);
  source->put_CreatorFieldName(u"A");
  source->put_EditorFieldName(u"B");
  source->put_EditedAtFieldName(u"C");
  // Disabled tracking must list no fields even though the three names are set. The enabled round
  // comes last, because the checks after the loop use that state.
  for (const bool enabled : {false, true}) {
    source->put_EditorTrackingEnabled(ToVariantBool(enabled));
    ASSERT_OK(AssignEditorTrackingProperties(IDataElementPtr(source), table->definition));
    BString subFields;
    ASSERT_OK(GetEditorTrackingFieldsForSubFields(IDatasetPtr(table), &subFields));
    EXPECT_EQ(subFields, enabled ? u"A, B, C" : u"");
  }
  // Names match without regard to case, so b finds the editor field B. ValidationStatus counts
  // although no tracking property names it, and an empty name never does.
  EXPECT_TRUE(IsSystemMaintainedField(IDETablePtr(source), u"b"));
  EXPECT_TRUE(IsSystemMaintainedField(IDETablePtr(source), u"ValidationStatus"));
  EXPECT_FALSE(IsSystemMaintainedField(IDETablePtr(source), u""));

  Variant moment;
  // Two readings of the clock enclose the result, so the check needs no exact time and would catch
  // local time wherever it differs from UTC.
  const DATE before = UtcNow();
  ASSERT_OK(GetEditorTrackingDateTime(table, &moment));
  EXPECT_TRUE(moment.date >= before && moment.date <= UtcNow());
  // The definition of a workspace has no editor tracking, so there is no moment to give, and the
  // answer is S_FALSE and not an error.
  table->definition = CreateObject<IDataElement>(kDEWorkspaceClass);
  EXPECT_EQ(GetEditorTrackingDateTime(table, &moment), S_FALSE);
}

TEST(ObjectClassLookups, FindANameWithAQuoteInTheOlderTable) {
  TempWorkspace workspace(SchemaForm::kPerKind);
  // A doubled quote in SQL stands for one, so the stored name is O'Hara. Roads has a null model
  // name, to tell a row without a value from a missing row.
  workspace.PlainSql(
      "INSERT INTO KIV_ObjectClasses (ID, Name, ModelName, CLSID) VALUES (7, 'O''Hara', 'Inn', "
      "''), (8, 'Roads', NULL, '')");

  int32_t id = -1;
  BString text;
  // The quotes must be treated as part of the name. Pasted into the SQL as they are, they would
  // make the condition true for every row and give an ID in place of S_FALSE.
  EXPECT_EQ(FdaCoreUtil::GetObjectClassID(workspace, u"x' OR '1'='1", &id), S_FALSE);
  ASSERT_OK(FdaCoreUtil::GetObjectClassID(workspace, u"o'hara", &id));
  EXPECT_EQ(id, 7);
  ASSERT_OK(FdaCoreUtil::GetObjectClassName(workspace, 7, &text));
  EXPECT_EQ(text, u"O'Hara");
  ASSERT_OK(FdaCoreUtil::GetObjectClassModelName(workspace, u"O'Hara", &text));
  EXPECT_EQ(text, u"Inn");
  // A null model name gives S_FALSE, just as the missing ID 9 does below.
  EXPECT_EQ(FdaCoreUtil::GetObjectClassModelName(workspace, u"Roads", &text), S_FALSE);
  EXPECT_EQ(FdaCoreUtil::GetObjectClassName(workspace, 9, &text), S_FALSE);
}

TEST(NameValidation, FollowsTheCharacterRules) {
  // A carriage return is accepted, though a space and a tab are not.
  EXPECT_TRUE(IsValidObjectName(u"a\rb"));
  EXPECT_FALSE(IsValidObjectName(u"a b") || IsValidObjectName(u"a\t") || IsValidObjectName(u""));
  // The second argument lists characters that may not come first, so a1 passes and 1a fails. In
  // the next check the third argument makes # refused inside the name.
  EXPECT_TRUE(ValidateName(u"a1", u"0123456789", u"#", true));
  EXPECT_FALSE(ValidateName(u"1a", u"0123456789", u"", false) ||
               ValidateName(u"a#", u"", u"#", false));
  // Letters outside ASCII count, as do a combining accent and a character that takes two UTF-16
  // units, which must be read as a pair. The symbol § is neither a letter nor ASCII.
  EXPECT_TRUE(IsAlphaNumericAndAsciiSymbols(u"Straße_e\u0301-1.\U00020000", true));
  EXPECT_FALSE(IsAlphaNumericAndAsciiSymbols(u"a b", true) ||
               IsAlphaNumericAndAsciiSymbols(u"§", true));
  // Blank names and names with a quote or backtick are refused with S_FALSE, which is a success
  // code. Spaces around a word are allowed.
  for (const TextView bad : {u"", u"   ", u"it's", u"`a"})
    EXPECT_EQ(IsValidDomainName(bad), S_FALSE);
  EXPECT_EQ(IsValidDomainName(u" Word "), S_OK);
}

TEST(NameValidation, ANewNameMustSuitTheDatabase) {
  TempWorkspace workspace(SchemaForm::kNone);
  EXPECT_EQ(ValidateNewName(workspace, u"Streets", u"Roads"), S_OK);
  // Each name breaks a different rule: empty, a space inside, an SQL keyword, a digit in front.
  for (const TextView bad : {u"", u"two words", u"select", u"1st"}) {
    EXPECT_EQ(ValidateNewName(workspace, bad, u"Roads"), kErrorDatasetInvalidName) << ToUtf8(bad);
  }
  TakeErrorText();
}

// Adds the few methods the base leaves open, so that the base can be created and stored. The class
// ID reported here must be the one registered, since loading creates the object from the stored
// ID.
class StoredName final : public FdbDatasetName {
 public:
  static constexpr GUID kClassId = "{7E0A1B52-3C64-4D97-A8F1-90B2C3D4E5F6}"_guid;
  HRESULT Open(IUnknown**) override { return E_NOTIMPL; }
  HRESULT get_Type(qeltDatasetType* type) override { return Answer(type, qeltDTTable); }
  HRESULT GetClassID(GUID* classId) override { return Answer(classId, kClassId); }
};

TEST(FdbDatasetName, SurvivesAStream) {
  // Kept in a variable so that the registration lasts until the name has been loaded again.
  const auto registered = RegisterClass<StoredName>(StoredName::kClassId);
  const auto name = MakeObject<StoredName>();
  const auto workspaceName = CreateObject<IWorkspaceName>(kWorkspaceNameClass);
  workspaceName->put_PathName(u"/data/town.kiv");
  name->put_Name(u"Roads");
  name->put_Category(u"Table");
  name->putref_WorkspaceName(workspaceName);

  const IDatasetNamePtr loaded(ThroughStream(name->AsUnknown()));
  // The texts are read from the loaded object, not the first one. The path sits in a nested
  // workspace name, so it comes back only if that object was stored along with the name.
  EXPECT_EQ(NameOf(loaded), u"Roads");
  EXPECT_EQ(TextOf(loaded, &IDatasetName::get_Category), u"Table");
  EXPECT_EQ(
      TextOf(ObjectOf(loaded, &IDatasetName::get_WorkspaceName), &IWorkspaceName::get_PathName),
      u"/data/town.kiv");
}

}  // namespace
}  // namespace morvath
