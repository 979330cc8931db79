/*
 * Checks object classes in a real SQLite workspace under both ways of storing a schema: the item
 * catalog and the older per-kind system tables. Typically a test makes a class through the
 * fixture, changes it through the schema-edit interfaces, and compares the open object with the
 * stored definition and with what plain SQL finds in the file. The same comparison is repeated
 * after a rollback, a refused write, a reopen or in a child process, because an open object holds
 * state that can part from the file. Where the two forms differ, a test branches on GetParam() or
 * skips.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/catalog/dataset_schema_caches.h"
#include "morvath/model/class_ids/relationships.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/class_extension.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/editing/editor_tracking.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/object_classes.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/schema/model_info.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/schema_cache.h"
#include "morvath/model/workspace/schema_lock.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/model/workspace/workspace_domains.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/opening/class_metadata.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/os/file_system_util.h"
#include "morvath/storage/sqlite/connection_properties.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"
#include "support/child_process.h"
#include "support/demanding_extensions.h"
#include "support/domains.h"
#include "support/errors.h"
#include "support/filling_disk.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

// The tests that use this id first register PlainExtension under it and keep what RegisterClass
// returns in a local for the whole test.
constexpr GUID kPlainExtension = "{3B0F6E21-8C4D-4A57-B9E2-71D5A04C6F38}"_guid;
// No test here registers a class under this id, so making an object of it fails. It stands for an
// extension or a row class that can't be made.
constexpr GUID kUninstalledExtension = "{9D42C7A0-15E8-4F3B-A6C1-E08B37D2F954}"_guid;

// Accepts its host and does nothing, so a class that carries it shows only the class's own
// bookkeeping of extensions. It demands nothing of how rows are stored: put in place of
// StoringExtension, it takes the need for the store method away.
class PlainExtension final : public Implements<IClassExtension> {
 public:
  HRESULT Init(IClassExtensionHost*, IPropertySet*) override { return S_OK; }
  HRESULT Shutdown() override { return S_OK; }
};

// Registered for StoringExtension. A class that carries it must answer that its store method can't
// be bypassed.
constexpr GUID kStoringExtension = "{5A8C3E17-9B42-4D6F-8E21-C7B04F9D3A68}"_guid;

// The parameter is the schema form. GoogleTest makes a new fixture for each test and each
// parameter, so no table, transaction or trigger of one run is seen by another.
class ObjectClass : public testing::TestWithParam<SchemaForm> {
 protected:
  // Makes a class of three fields and, by giving kObjectClass as its row class, has it registered.
  // Tests count on this shape: the field count starts at 3, and the next field added stands at
  // index 3. The alias and the default of Height show whether a field's own properties survive a
  // change. EXPECT_OK does not leave the method, so a failed creation is recorded and the table is
  // returned as the call left it.
  ITablePtr CreateClass(TextView name) {
    ITablePtr table;
    const auto height = MakeField(u"Height", qeltFieldTypeDouble);
    height->put_AliasName(u"Height in metres");
    height->put_DefaultValue(Variant(2.5));
    EXPECT_OK(workspace_.Features()->CreateTable(
        name,
        MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"Name", qeltFieldTypeString), height}),
        MakeUID(kObjectClass), nullptr, {}, &table));
    return table;
  }

  /// What describes the class, and its rows, as a line.
  std::string Describe(TextView name) {
    const ITablePtr table = workspace_.OpenTable(name);
    const IObjectClassPtr objectClass(table);
    std::string text = ToUtf8(TextOf(objectClass, &IObjectClass::get_AliasName));
    // A table that is not registered gives -1 as its id, so only a positive id counts as
    // registered.
    text += objectClass && ValueOf(objectClass, &IObjectClass::get_ObjectClassID) > 0
                ? " registered"
                : " plain";
    const IIndexesPtr indexes = ObjectOf(table, &ITable::get_Indexes);
    // The names are added in index order, so an expected line fixes the order too: FDO_OBJECTID,
    // which comes with the class, stands before an index that a test adds, as in "FDO_OBJECTID
    // ByName".
    for (int32_t i = 0; i < ValueOf(indexes, &IIndexes::get_IndexCount); ++i) {
      IIndexPtr index;
      indexes->get_Index(i, &index);
      text += " " + ToUtf8(NameOf(index));
    }
    // Tables made with OBJECTID alone end here, since the read below asks for Name. Their line
    // stops after the indexes, as in "Plain registered FDO_OBJECTID".
    if (IndexOfField(ObjectOf(table, &ITable::get_Fields), u"Name") < 0) return text;
    for (const auto& row : ReadRows(table, u"Name")) text += " " + ToUtf8(TextOf(row[0]));
    return text;
  }

  // Takes any failing code, for calls where the test does not settle which one comes back. S_FALSE
  // is a success code and does not count as a failure.
  static bool Fails(HRESULT result) { return FAILED(result); }

  /// What `describe` tells of the class once it has been let go of and opened again from the file.
  template <class Describe>
  auto DescribeReopened(ITablePtr& table, TextView name, Describe describe) {
    // The pointer is taken by reference in order to be cleared, so it is null when the call
    // returns. A test that goes on with the class has to open it again first, as the index test
    // does between its rounds.
    table = nullptr;
    workspace_.Reopen();
    return describe(workspace_.OpenTable(name));
  }

  /// Makes `edits` in a transaction of the caller's and rolls it back: `describe` must tell the
  /// change, then answer as before, and so again from the file once `next` has stored another edit.
  template <class Describe>
  void ExpectPutBackOnRollback(ITablePtr& table, Describe describe,
                               const std::function<void()>& edits,
                               const std::function<void()>& next) {
    const auto before = describe(table);
    const ITransactionsPtr transactions = workspace_.As<ITransactions>();
    ASSERT_OK(transactions->StartTransaction());
    // A failed ASSERT in the edits leaves only that lambda, and one in this method leaves only
    // this method; the test that called it goes on in either case.
    edits();
    // Without this check, edits that change nothing that the description looks at would let the
    // comparisons below pass and prove nothing.
    ASSERT_NE(describe(table), before);
    ASSERT_OK(transactions->AbortTransaction());
    EXPECT_EQ(describe(table), before);
    // What was rolled back does not come back with the next edit.
    next();
    // The answer is compared with the same earlier one, so the next edit may store only what the
    // description does not tell: the index test, for one, alters the alias, which is not among its
    // index names. The class is opened by the fixed name Parcels, so the edits must not leave it
    // under another one.
    EXPECT_EQ(DescribeReopened(table, u"Parcels", describe), before);
  }

  /// "Parcels", with the plain extension and its property Colour = red.
  ITablePtr CreateClassWithItsExtension() {
    // PlainExtension has to be registered before this is called, because altering the extension
    // makes an object of it and fails when that can't be done.
    ITablePtr table = CreateClass(u"Parcels");
    EXPECT_OK(IClassSchemaEditPtr(table)->AlterClassExtensionCLSID(
        MakeUID(kPlainExtension), MakePropertySet({{u"Colour", u"red"}})));
    return table;
  }

  /// The row class, the extension class, whether an extension is loaded, and its Colour.
  static auto DescribeExtension(ITable* described) {
    // The class id of the extension and the loaded extension are asked for separately, so an id
    // that is kept while its object is lost shows as a difference. Tests write the expected tuple
    // in this order: kObjectClass, kPlainExtension, true, red.
    const IClassPtr owner(described);
    const IPropertySetPtr properties = ObjectOf(owner, &IClass::get_ExtensionProperties);
    return std::tuple(GuidOf(ObjectOf(owner, &IClass::get_CLSID)),
                      GuidOf(ObjectOf(owner, &IClass::get_EXTCLSID)),
                      ObjectOf(owner, &IClass::get_Extension) != nullptr,
                      String(TextOf(PropertyOf(properties, u"Colour"))));
  }

  TempWorkspace workspace_{GetParam()};
};

TEST_P(ObjectClass, KeepsItsAliasIndexesAndRowsThroughARenameAndInAnotherProcess) {
  const ITablePtr table = CreateClass(u"Parcels");
  ASSERT_TRUE(table);
  ASSERT_GT(ValueOf(IObjectClassPtr(table), &IObjectClass::get_ObjectClassID), 0);
  InsertRow(table, {{u"Name", u"North"}});
  ASSERT_OK(IClassSchemaEditPtr(table)->AlterAliasName(u"Land parcels"));
  ASSERT_OK(table->AddIndex(
      MakeIndex(u"ByName", {FieldNamed(ObjectOf(table, &ITable::get_Fields), u"Name")})));
  // The alias was altered before the rename and must not follow it: the expected line starts with
  // "Land parcels". A class whose alias was never altered does follow, and describes itself as
  // "Lots" in the rename test further down.
  ASSERT_OK(IDatasetPtr(table)->Rename(u"Lots"));
  EXPECT_EQ(NameOf(IDatasetPtr(table)), u"Lots");

  const std::string expected = "Land parcels registered FDO_OBJECTID ByName North";
  EXPECT_EQ(Describe(u"Lots"), expected);
  // What the fields were made with stays with them.
  const auto heightOf = [&] {
    const IFieldPtr height =
        FieldNamed(ObjectOf(workspace_.OpenTable(u"Lots"), &ITable::get_Fields), u"Height");
    Variant value;
    height->get_DefaultValue(&value);
    return ToUtf8(TextOf(height, &IField::get_AliasName)) + " " + ToUtf8(value.AsString());
  };
  EXPECT_EQ(heightOf(), "Height in metres 2.5");
  ITablePtr gone;
  EXPECT_TRUE(Fails(workspace_.Features()->OpenTable(u"Parcels", &gone)));
  // The connection is closed before the child starts, since an open SQLite connection must not be
  // carried into another process. The child opens the file itself, so its answers come from what
  // was written.
  workspace_.Close();
  EXPECT_TRUE(RunInChildProcess([&] {
    workspace_.Reopen();
    EXPECT_EQ(Describe(u"Lots"), expected);
    EXPECT_EQ(heightOf(), "Height in metres 2.5");
  }));
}

// An index added or deleted inside the caller's transaction goes back with its rollback, and the
// class's catalog definition with it: the index can be added again, or deleted again, and the
// definition that a later change stores lists the indexes that storage has.
TEST_P(ObjectClass, TakesAnIndexChangeBackWithTheCallersTransaction) {
  ITablePtr table = CreateClass(u"Parcels");
  // Builds the index anew at each call, from the field that the table has at that moment. The
  // table is captured by reference, so this also follows the class once it has been opened again.
  const auto byName = [&] {
    return MakeIndex(u"ByName", {FieldNamed(ObjectOf(table, &ITable::get_Fields), u"Name")});
  };
  // Joins two lists, each closed by a bar: the indexes of the open table, and those of its catalog
  // definition where there is one. In the catalog form a new class gives " FDO_OBJECTID |
  // FDO_OBJECTID |", and with ByName added both halves must show it. A rollback that put back only
  // one half would be seen here. The older form has no definition and gives one list.
  const auto describe = [](ITable* described) {
    std::string names;
    const auto list = [&](const IIndexesPtr& indexes) {
      for (int32_t i = 0; i < ValueOf(indexes, &IIndexes::get_IndexCount); ++i) {
        IIndexPtr index;
        indexes->get_Index(i, &index);
        names += " " + ToUtf8(NameOf(index));
      }
      names += " |";
    };
    list(ObjectOf(described, &ITable::get_Indexes));
    if (const IDETablePtr definition{
            ObjectOf(IDatasetImplPtr(described), &IDatasetImpl::get_CatalogDefinition)}) {
      list(ObjectOf(definition, &IDETable::get_Indexes));
    }
    return names;
  };
  const auto alterAlias = [&](TextView alias) {
    return [&table, alias] { ASSERT_OK(IClassSchemaEditPtr(table)->AlterAliasName(alias)); };
  };
  ExpectPutBackOnRollback(
      table, describe, [&] { ASSERT_OK(table->AddIndex(byName())); }, alterAlias(u"Lots"));
  // The helper ended with the pointer cleared and the addition rolled back. The index is now added
  // for good, which also shows that the rolled-back one does not block its name, and so the second
  // round has something to delete.
  table = workspace_.OpenTable(u"Parcels");
  ASSERT_OK(table->AddIndex(byName()));
  ExpectPutBackOnRollback(
      table, describe, [&] { ASSERT_OK(table->DeleteIndex(byName())); }, alterAlias(u"Plots"));
  table = workspace_.OpenTable(u"Parcels");
  // The deletion rolled back in the second round must have left a whole index, one that can still
  // be found and deleted.
  ASSERT_OK(table->DeleteIndex(byName()));
}

TEST_P(ObjectClass, IsNamedByItsIdAlsoAfterARename) {
  const ITablePtr table = CreateClass(u"Parcels");
  const int32_t id = ValueOf(IObjectClassPtr(table), &IObjectClass::get_ObjectClassID);
  const IFeatureWorkspaceManage3Ptr names(workspace_.Get());
  ASSERT_TRUE(names);
  const auto nameOf = [&](int32_t classId) {
    // A result other than S_OK is shown as its number in parentheses, so a name and a refusal can
    // be compared as texts in the same way.
    BString name;
    const HRESULT result = names->GetObjectClassNameByID(classId, &name);
    return result == S_OK ? ToUtf8(name.View()) : "(" + std::to_string(result) + ")";
  };
  EXPECT_EQ(nameOf(id), "Parcels");
  ASSERT_OK(IDatasetPtr(table)->Rename(u"Lots"));
  EXPECT_EQ(nameOf(id), "Lots");
  EXPECT_EQ(nameOf(id + 100), "(1)");  // S_FALSE: no class has the id
  EXPECT_EQ(names->GetObjectClassNameByID(id, nullptr), E_POINTER);
  TakeErrorText();
}

TEST_P(ObjectClass, DeletingItLeavesNoTableIndexOrRecord) {
  {
    const ITablePtr table = CreateClass(u"Parcels");
    ASSERT_OK(table->AddIndex(
        MakeIndex(u"ByName", {FieldNamed(ObjectOf(table, &ITable::get_Fields), u"Name")})));
    ASSERT_OK(IDatasetPtr(table)->Delete());
  }
  // The pattern has a wildcard on both sides because an index of the class is stored under a name
  // that holds the table's, as in Parcels$ByName. An index left behind would be listed as well as
  // a table.
  EXPECT_EQ(workspace_.PlainSql("SELECT name FROM sqlite_master WHERE name LIKE '%Parcels%'"), "");
  // Starts as true, so a call that succeeded without setting the answer would fail the check
  // below.
  VARIANT_BOOL registered = VARIANT_TRUE;
  ASSERT_OK(IFeatureWorkspaceManagePtr(workspace_.Get())
                ->IsRegisteredAsObjectClass(u"Parcels", &registered));
  EXPECT_FALSE(registered);

  // The name is free for a new class.
  EXPECT_TRUE(CreateClass(u"Parcels"));
}

TEST_P(ObjectClass, HeldByOneConnectionCanNotBeLockedExclusivelyByAnother) {
  const ITablePtr table = CreateClass(u"Parcels");
  const IWorkspacePtr other = workspace_.OpenAnother(0);
  ITablePtr seen;
  ASSERT_OK(IFeatureWorkspacePtr(other)->OpenTable(u"Parcels", &seen));
  // Each side is refused because of the other: the second connection while this one has the class
  // open, and this one while the second has it.
  EXPECT_TRUE(Fails(ISchemaLockPtr(seen)->ChangeSchemaLock(qeltExclusiveSchemaLock)));
  EXPECT_TRUE(Fails(ISchemaLockPtr(table)->ChangeSchemaLock(qeltExclusiveSchemaLock)));
  // Letting go of the class is enough. The other connection stays open, so it is the open class,
  // and not the connection, that stands in the way of the exclusive lock.
  seen = nullptr;
  EXPECT_OK(ISchemaLockPtr(table)->ChangeSchemaLock(qeltExclusiveSchemaLock));
  EXPECT_OK(ISchemaLockPtr(table)->ChangeSchemaLock(qeltSharedSchemaLock));
}

TEST_P(ObjectClass, AddsAndDeletesFieldsKeepingItsRowsAndIndexes) {
  const ITablePtr table = CreateClass(u"Parcels");
  const auto field = [&](TextView name) {
    return FieldNamed(ObjectOf(table, &ITable::get_Fields), name);
  };
  // A field that takes no nulls is added while the table is still empty. With a row in it, the
  // same call would be refused, since that row has no value for the field.
  ASSERT_OK(table->AddField(MakeField(u"Count", qeltFieldTypeInteger, {.nullable = false})));
  InsertRow(table, {{u"Name", u"North"}, {u"Height", 2.5}, {u"Count", 1}});
  ASSERT_OK(table->AddField(MakeField(u"Owner", qeltFieldTypeString, {.length = 20})));
  ASSERT_OK(table->AddIndex(MakeIndex(u"ByHeight", {field(u"Height")})));
  // ByHeight covers only the field that goes, so it must go too; the query on the index list below
  // expects none. The rows must keep their values in the remaining columns.
  ASSERT_OK(table->DeleteField(field(u"Height")));
  InsertRow(table, {{u"Name", u"South"}, {u"Owner", u"Ann"}, {u"Count", 3}});

  // Owner was added after the first row, so North has a null there. The column order shows that
  // Height was taken out from between Name and Count.
  EXPECT_EQ(workspace_.PlainSql("SELECT * FROM Parcels"), "1|North|1|NULL\n2|South|3|Ann");
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM pragma_index_list('Parcels') "
                                "WHERE name LIKE '%ByHeight%'"),
            "0");
  // Count must still refuse nulls in SQLite's own schema after the other columns have been changed
  // around it.
  EXPECT_EQ(workspace_.PlainSql("SELECT \"notnull\" FROM pragma_table_info('Parcels') "
                                "WHERE name = 'Count'"),
            "1");
  workspace_.Close();
  EXPECT_TRUE(RunInChildProcess([&] {
    workspace_.Reopen();
    EXPECT_EQ(ReadRows(workspace_.OpenTable(u"Parcels"), u"Name,Owner,Count"),
              (ValueRows{{u"North", Variant::Null(), 1}, {u"South", u"Ann", 3}}));
  }));
}

TEST_P(ObjectClass, ItsCatalogDefinitionListsTheIndexesThatItHas) {
  const ITablePtr table = CreateClass(u"Parcels");
  const auto field = [&](TextView name) {
    return FieldNamed(ObjectOf(table, &ITable::get_Fields), name);
  };
  ASSERT_OK(table->AddIndex(MakeIndex(u"ByName", {field(u"Name")})));
  ASSERT_OK(table->AddIndex(MakeIndex(u"ByHeight", {field(u"Height")})));
  // The field is a different one, so it is the name alone that is refused: a class has one index
  // of a name.
  EXPECT_TRUE(Fails(table->AddIndex(MakeIndex(u"ByName", {field(u"Height")}))));
  ASSERT_OK(table->DeleteIndex(MakeIndex(u"ByHeight", {field(u"Height")})));
  // One given no name is known by the one that it is stored under.
  ASSERT_OK(table->AddIndex(MakeIndex(u"", {field(u"Height")})));
  // The stored name is FDO_ followed by the name of the field, the same pattern as the
  // FDO_OBJECTID that comes with the class.
  ASSERT_OK(table->DeleteIndex(MakeIndex(u"FDO_Height", {field(u"Height")})));
  const auto defined = [&](ITable* opened) {
    const IDETablePtr definition(
        ObjectOf(IDatasetImplPtr(opened), &IDatasetImpl::get_CatalogDefinition));
    // The older tables keep no definition, so there the expected answer is "none" both before and
    // after the reopen.
    if (!definition) return std::string("none");
    std::string names;
    const IIndexesPtr indexes = ObjectOf(definition, &IDETable::get_Indexes);
    for (int32_t i = 0; i < ValueOf(indexes, &IIndexes::get_IndexCount); ++i) {
      IIndexPtr index;
      indexes->get_Index(i, &index);
      names += (names.empty() ? "" : " ") + ToUtf8(NameOf(index));
    }
    return names;
  };
  const std::string expected = GetParam() == SchemaForm::kCatalog ? "FDO_OBJECTID ByName" : "none";
  EXPECT_EQ(defined(table), expected);

  // An index whose definition can't be stored is not made.
  if (GetParam() == SchemaForm::kCatalog) {
    // The trigger refuses each update of a record in KIV_Items, where the class's definition is
    // kept. Adding and deleting an index both have to store the definition again, so both must
    // fail, and what they did to the table must be undone.
    workspace_.PlainSql(
        "CREATE TRIGGER refuse BEFORE UPDATE ON KIV_Items BEGIN SELECT RAISE(ABORT, 'no'); END");
    EXPECT_TRUE(Fails(table->AddIndex(MakeIndex(u"ByHeight", {field(u"Height")}))));
    EXPECT_TRUE(Fails(table->DeleteIndex(MakeIndex(u"ByName", {field(u"Name")}))));
    workspace_.PlainSql("DROP TRIGGER refuse");
    EXPECT_EQ(defined(table), expected);
    // SQLite lists ByName alone: ByHeight was not left behind by the failed addition, and ByName
    // was not lost in the failed deletion. FDO_OBJECTID is reported by the class but is not an
    // index in SQLite's list.
    EXPECT_EQ(workspace_.PlainSql("SELECT group_concat(name) FROM pragma_index_list('Parcels')"),
              "Parcels$ByName");
  }
  workspace_.Reopen();
  EXPECT_EQ(defined(workspace_.OpenTable(u"Parcels")), expected);
}

TEST_P(ObjectClass, ItsStoredDefinitionKeepsTheItemsPathThroughFieldChanges) {
  if (GetParam() != SchemaForm::kCatalog) GTEST_SKIP() << "only the item catalog keeps a path";
  ITablePtr table = CreateClass(u"Counter");
  // A class opened from the file, not the one that its creation holds.
  table = nullptr;
  workspace_.Reopen();
  table = workspace_.OpenTable(u"Counter");
  // Reads the definition from the catalog by the class's name and does not ask the open table, so
  // each check sees what the last change wrote.
  const auto storedPath = [&] {
    IDataElementPtr definition;
    EXPECT_OK(
        KivCatalogUtil::ReadDefinition(workspace_.Get(), kTableItemType, u"Counter", &definition));
    return ToUtf8(TextOf(definition, &IDataElement::get_CatalogPath));
  };
  const std::string created = storedPath();
  // The path is a backslash followed by the name. Each change below stores the definition again,
  // and one written without its path would show as a different text here.
  ASSERT_EQ(created, "\\Counter");

  ASSERT_OK(table->AddField(MakeField(u"Count", qeltFieldTypeInteger)));
  EXPECT_EQ(storedPath(), created);
  ASSERT_OK(table->DeleteField(FieldNamed(ObjectOf(table, &ITable::get_Fields), u"Count")));
  EXPECT_EQ(storedPath(), created);
  ASSERT_OK(table->AddIndex(
      MakeIndex(u"ByName", {FieldNamed(ObjectOf(table, &ITable::get_Fields), u"Name")})));
  // The description ignores the table it is given. The helper serves only to let go of the class
  // and open the file anew before the path is read for the last time.
  EXPECT_EQ(DescribeReopened(table, u"Counter", [&](ITable*) { return storedPath(); }), created);
}

TEST_P(ObjectClass, AFieldThatTheRowsCanNotFillIsNotAdded) {
  const ITablePtr table = CreateClass(u"Parcels");
  InsertRow(table, {{u"Name", u"North"}});
  const std::string columnsBefore =
      workspace_.PlainSql("SELECT name FROM pragma_table_info('Parcels')");

  // The row that is there has no value for the new field, and the field allows no null. The
  // refusal is then checked in three places, since a half-made addition could show in any one of
  // them: the class's field list, SQLite's columns and the row itself.
  EXPECT_EQ(table->AddField(MakeField(u"Count", qeltFieldTypeInteger, {.nullable = false})),
            kErrorFieldNotNullable);
  EXPECT_EQ(FieldCountOf(ObjectOf(table, &ITable::get_Fields)), 3);
  EXPECT_EQ(workspace_.PlainSql("SELECT name FROM pragma_table_info('Parcels')"), columnsBefore);
  EXPECT_EQ(ReadRows(table, u"Name"), (ValueRows{{u"North"}}));
}

// SQLite alters such a column only by building the table anew; what plain SQL made on the old one
// must hold on the new one as well.
TEST_P(ObjectClass, ARebuiltTableKeepsItsTriggersIndexesAndViews) {
  const ITablePtr table = CreateClass(u"Parcels");
  // These are made by plain SQL and not through the class, so a rebuild can learn of them only
  // from SQLite's own schema.
  for (const char16_t* statement : {
           u"CREATE TABLE Log (Name TEXT)",
           u"CREATE TRIGGER Logged AFTER INSERT ON Parcels BEGIN INSERT INTO Log VALUES "
           u"(new.Name); END",
           u"CREATE INDEX ParcelNames ON Parcels (Name)",
           u"CREATE VIEW Named AS SELECT Name FROM Parcels",
       }) {
    ASSERT_OK(workspace_->ExecuteSQL(statement));
  }
  // The table is empty, so the field is allowed. SQLite's own ALTER TABLE can't add a NOT NULL
  // column that has no default, which is why this call leads to a rebuild.
  ASSERT_OK(table->AddField(MakeField(u"Count", qeltFieldTypeInteger, {.nullable = false})));

  InsertRow(table, {{u"Name", u"North"}, {u"Count", 1}});
  EXPECT_EQ(workspace_.PlainSql("SELECT Name FROM Log"), "North");
  EXPECT_EQ(workspace_.PlainSql("SELECT Name FROM Named"), "North");
  // The filter leaves out the indexes that the class names itself, which begin with Parcels$. The
  // view is not in the answer because SQLite records a view under its own name in tbl_name; the
  // query on Named above covers it. The order is by bytes, so the capital N puts ParcelNames
  // before Parcels.
  EXPECT_EQ(workspace_.PlainSql("SELECT type, name FROM sqlite_schema WHERE tbl_name = 'Parcels' "
                                "AND name NOT LIKE 'Parcels$%' ORDER BY name"),
            "trigger|Logged\nindex|ParcelNames\ntable|Parcels");
  EXPECT_EQ(workspace_.PlainSql("PRAGMA integrity_check"), "ok");
}

TEST_P(ObjectClass, RefusesToDeleteTheObjectIdOrARequiredField) {
  const ITablePtr table = CreateClass(u"Parcels");
  IFieldPtr required = MakeField(u"Code", qeltFieldTypeInteger);
  ASSERT_OK(IFieldEditPtr(required)->put_Required(VARIANT_TRUE));
  ASSERT_OK(table->AddField(required));
  const IFieldsPtr fields = ObjectOf(table, &ITable::get_Fields);
  // Three reasons give three codes: the object id is not editable, Code is required, and Nothing
  // is not in the table. After the refusals the three fields of the fixture and Code must still be
  // there, in the class and in SQLite, hence 4 twice.
  EXPECT_EQ(table->DeleteField(FieldNamed(fields, u"OBJECTID")), kErrorFieldNotEditable);
  EXPECT_EQ(table->DeleteField(FieldNamed(fields, u"Code")), kErrorFieldRequired);
  EXPECT_EQ(table->DeleteField(MakeField(u"Nothing", qeltFieldTypeInteger)), kErrorFieldNotFound);
  EXPECT_EQ(FieldCountOf(ObjectOf(table, &ITable::get_Fields)), 4);
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM pragma_table_info('Parcels')"), "4");
}

TEST_P(ObjectClass, AltersAFieldOnlyInTheCatalogForm) {
  const ITablePtr table = CreateClass(u"Parcels");
  InsertRow(table, {{u"Name", u"Northern meadow"}});
  InsertRow(table, {{u"Name", u"Gone"}});
  ASSERT_OK(table->AddIndex(
      MakeIndex(u"ByName", {FieldNamed(ObjectOf(table, &ITable::get_Fields), u"Name")})));
  // The row with the highest id goes. If a rebuild took the next id from the rows that are left,
  // it would hand out 2 again; the first insert below must get 3.
  ASSERT_OK(workspace_->ExecuteSQL(u"DELETE FROM Parcels WHERE OBJECTID = 2"));
  const IClassSchemaEdit4Ptr edit(table);
  const IClassSchemaEditImplPtr alter(table);
  // Both forms are asked, and the result is judged below. The older tables must refuse, and the
  // row must still be readable under the old name.
  const HRESULT renamed = edit->AlterFieldName(u"Name", u"Title");
  if (GetParam() == SchemaForm::kPerKind) {
    EXPECT_EQ(renamed, kErrorRequiresCatalogSchema);
    EXPECT_EQ(ReadRows(table, u"Name"), (ValueRows{{u"Northern meadow"}}));
    return;
  }
  ASSERT_OK(renamed);
  // Refused while there are rows, and so left as it was: a text of any length would be cut.
  EXPECT_EQ(alter->AlterFieldLength(u"Title", 8), kErrorTableNotEmpty);
  EXPECT_EQ(alter->AlterFieldNullable(u"Title", VARIANT_FALSE), kErrorTableNotEmpty);
  EXPECT_EQ(workspace_.PlainSql("SELECT OBJECTID, Title FROM Parcels"), "1|Northern meadow");

  // The rebuilt table keeps its index, and hands out no id twice, even when it was empty.
  ASSERT_OK(workspace_->ExecuteSQL(u"DELETE FROM Parcels"));
  // Two rebuilds in a row on an empty table: the second has no rows to learn the last id from
  // either, so the counter itself has to be carried over each time.
  ASSERT_OK(alter->AlterFieldLength(u"Title", 9));
  ASSERT_OK(alter->AlterFieldLength(u"Title", 7));
  EXPECT_EQ(InsertRow(table, {{u"Title", u"West"}}), 3);
  // Made longer, it is rebuilt with its row.
  ASSERT_OK(alter->AlterFieldLength(u"Title", 8));
  // West, with id 3, went through the last rebuild, and the new row must get the id after it.
  // Lengthening from 7 to 8 can cut no text, so unlike the shortening it is allowed with a row in
  // the table.
  EXPECT_EQ(InsertRow(table, {{u"Title", u"East"}}), 4);
  EXPECT_EQ(workspace_.PlainSql("SELECT OBJECTID, Title FROM Parcels ORDER BY OBJECTID"),
            "3|West\n4|East");
  // The index was made on the field when it was still called Name. It has to survive the rename of
  // the field and each rebuild, under its own name and only once.
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM pragma_index_list('Parcels') "
                                "WHERE name LIKE '%ByName'"),
            "1");
  const IFieldPtr title = FieldNamed(ObjectOf(table, &ITable::get_Fields), u"Title");
  EXPECT_EQ(ValueOf(title, &IField::get_Length), 8);
  EXPECT_TRUE(FlagOf(title, &IField::get_IsNullable));
  workspace_.Close();
  EXPECT_TRUE(RunInChildProcess([&] {
    workspace_.Reopen();
    const IFieldPtr stored =
        FieldNamed(ObjectOf(workspace_.OpenTable(u"Parcels"), &ITable::get_Fields), u"Title");
    EXPECT_EQ(ValueOf(stored, &IField::get_Length), 8);
  }));
}

// Edits through a second connection, which can't write while the first holds the file.
TEST_P(ObjectClass, AnEditThatCanNotBeStoredLeavesTheClassAsItWas) {
  CreateClass(u"Parcels");
  workspace_.CreateTable(u"Plain", {MakeOIDField(u"OBJECTID")});
  const IWorkspacePtr other = workspace_.OpenAnother(0);
  ITablePtr table;
  ITablePtr plain;
  ASSERT_OK(IFeatureWorkspacePtr(other)->OpenTable(u"Parcels", &table));
  ASSERT_OK(IFeatureWorkspacePtr(other)->OpenTable(u"Plain", &plain));
  const IClassSchemaEditPtr edit(table);
  // Stored before the file is held by the other connection, so "Before" is the alias that the
  // failed edits must leave in place.
  ASSERT_OK(edit->AlterAliasName(u"Before"));

  // This transaction holds the file for the first connection, so each edit through the second one
  // fails when it tries to store. Were the open object changed ahead of the store and not put
  // back, the checks after the abort would find the new values.
  ASSERT_OK(workspace_.As<ITransactions>()->StartTransaction());
  EXPECT_TRUE(Fails(edit->AlterAliasName(u"After")));
  EXPECT_TRUE(Fails(edit->AlterModelName(u"Model")));
  EXPECT_TRUE(Fails(IClassSchemaEdit2Ptr(table)->AlterClassExtensionProperties(
      MakePropertySet({{u"Colour", u"red"}}))));
  int32_t id = 0;
  EXPECT_TRUE(Fails(IClassSchemaEditPtr(plain)->RegisterAsObjectClass(u"OBJECTID", {}, &id)));
  // The id starts as 0 and must come back as -1, so a failed registration can't be taken for one
  // that gave an id.
  EXPECT_EQ(id, -1);
  ASSERT_OK(workspace_.As<ITransactions>()->AbortTransaction());

  EXPECT_EQ(TextOf(IObjectClassPtr(table), &IObjectClass::get_AliasName), u"Before");
  EXPECT_EQ(TextOf(IModelInfoPtr(table), &IModelInfo::get_ModelName), u"");
  EXPECT_FALSE(ObjectOf(IClassPtr(table), &IClass::get_ExtensionProperties));
  EXPECT_EQ(ValueOf(IObjectClassPtr(plain), &IObjectClass::get_ObjectClassID), -1);

  // Tried again, the registration is real.
  ASSERT_OK(IClassSchemaEditPtr(plain)->RegisterAsObjectClass(u"OBJECTID", {}, &id));
  EXPECT_GT(id, 0);
  // Both pointers belong to the second connection. Describe opens the classes through the first
  // one, so its lines tell what has reached the file.
  table = nullptr;
  plain = nullptr;
  EXPECT_EQ(Describe(u"Parcels"), "Before registered FDO_OBJECTID");
  EXPECT_EQ(Describe(u"Plain"), "Plain registered FDO_OBJECTID");
}

TEST_P(ObjectClass, ARegistrationThatIsRolledBackLeavesTheTablePlain) {
  workspace_.CreateTable(u"Plain", {MakeOIDField(u"OBJECTID")});
  ITablePtr plain = workspace_.OpenTable(u"Plain");
  ASSERT_OK(workspace_.As<ITransactions>()->StartTransaction());
  int32_t id = 0;
  ASSERT_OK(IClassSchemaEditPtr(plain)->RegisterAsObjectClass(u"OBJECTID", {}, &id));
  ASSERT_OK(workspace_.As<ITransactions>()->AbortTransaction());
  // The record is gone from storage, so the open object must give up the id it had received. With
  // the id still held, the table would pass for registered, and the second registration would not
  // start from a plain table.
  EXPECT_EQ(ValueOf(IObjectClassPtr(plain), &IObjectClass::get_ObjectClassID), -1);
  ASSERT_OK(IClassSchemaEditPtr(plain)->RegisterAsObjectClass(u"OBJECTID", {}, &id));
  EXPECT_GT(id, 0);
  plain = nullptr;
  EXPECT_EQ(Describe(u"Plain"), "Plain registered FDO_OBJECTID");
}

// In the older tables a feature class has two records, the second written after the first; inside
// a caller's transaction too, the first goes when the second can't be written.
TEST_P(ObjectClass, ARegistrationThatFailsInsideACallersTransactionLeavesItNothingToCommit) {
  if (GetParam() != SchemaForm::kPerKind) GTEST_SKIP() << "the catalog writes one item";
  const ITablePtr wells = workspace_.CreateTable(
      u"Wells", {MakeOIDField(u"OBJECTID"),
                 MakeGeometryField(u"Shape", qeltGeometryPoint, MakeSpatialReference(4326))});
  // The trigger refuses only the second of the two records, so the failure comes after the first
  // one has been written.
  workspace_.PlainSql(
      "CREATE TRIGGER refuse BEFORE INSERT ON KIV_FeatureClasses BEGIN SELECT RAISE(ABORT, 'no'); "
      "END");
  const auto transactions = workspace_.As<ITransactions>();
  ASSERT_OK(transactions->StartTransaction());
  int32_t id = 0;
  EXPECT_TRUE(Fails(IClassSchemaEditPtr(wells)->RegisterAsObjectClass(u"OBJECTID", {}, &id)));
  // Only the registration's own work may be undone. The caller's transaction must still be open,
  // and committing it must not store the first record, which the count below looks for.
  EXPECT_TRUE(FlagOf(transactions, &ITransactions::get_InTransaction));
  ASSERT_OK(transactions->CommitTransaction());

  EXPECT_EQ(ValueOf(IObjectClassPtr(wells), &IObjectClass::get_ObjectClassID), -1);
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM KIV_ObjectClasses WHERE Name = 'Wells'"),
            "0");
}

TEST_P(ObjectClass, ActivationExtensionsNeedTheCatalogForm) {
  const ITablePtr table = CreateClass(u"Parcels");
  const IActivationExtensionsPtr extensions(table);
  const HRESULT added = extensions->AddActivationExtension(kObjectClass);
  VARIANT_BOOL has = VARIANT_FALSE;
  // Asking is allowed in both forms; only adding and removing are refused in the older one. The id
  // given is not looked at for its meaning here, so any would do.
  ASSERT_OK(extensions->HasActivationExtension(kObjectClass, &has));
  if (GetParam() == SchemaForm::kPerKind) {
    EXPECT_EQ(added, kErrorRequiresCatalogSchema);
    EXPECT_FALSE(has);
    EXPECT_EQ(extensions->RemoveActivationExtension(kObjectClass), kErrorRequiresCatalogSchema);
  } else {
    EXPECT_OK(added);
    EXPECT_TRUE(has);
  }
}

TEST_P(ObjectClass, TracksItsEditorsOnlyInTheCatalogForm) {
  const ITablePtr table = CreateClass(u"Parcels");
  ASSERT_OK(table->AddField(MakeField(u"Creator", qeltFieldTypeString, {.length = 255})));
  const HRESULT tracked = IClassSchemaEdit4Ptr(table)->put_CreatorFieldName(u"Creator");
  if (GetParam() == SchemaForm::kPerKind) {
    EXPECT_EQ(tracked, kErrorRequiresCatalogSchema);
    EXPECT_FALSE(ObjectOf(IDatasetImplPtr(table), &IDatasetImpl::get_CatalogDefinition));
    return;
  }
  ASSERT_OK(tracked);
  workspace_.Close();
  EXPECT_TRUE(RunInChildProcess([&] {
    workspace_.Reopen();
    const IDEEditorTrackingPtr stored(ObjectOf(IDatasetImplPtr(workspace_.OpenTable(u"Parcels")),
                                               &IDatasetImpl::get_CatalogDefinition));
    EXPECT_EQ(TextOf(stored, &IDEEditorTracking::get_CreatorFieldName), u"Creator");
    // Naming a creator field is enough to turn tracking on: the test sets no separate switch, and
    // the stored definition must already say that it is enabled.
    EXPECT_TRUE(FlagOf(stored, &IDEEditorTracking::get_EditorTrackingEnabled));
  }));
}

TEST_P(ObjectClass, StopsTrackingItsEditorsInAFieldThatIsDeleted) {
  if (GetParam() == SchemaForm::kPerKind) GTEST_SKIP() << "only the catalog tracks editors";
  ITablePtr table = CreateClass(u"Parcels");
  for (const TextView name : {u"Creator", u"Editor"}) {
    ASSERT_OK(table->AddField(MakeField(name, qeltFieldTypeString, {.length = 255})));
  }
  ASSERT_OK(IClassSchemaEdit4Ptr(table)->put_CreatorFieldName(u"Creator"));
  ASSERT_OK(IClassSchemaEdit4Ptr(table)->put_EditorFieldName(u"Editor"));
  // Reads the names and the switch from the definition as one text, such as "Creator|Editor on".
  // The table is captured by reference, so after each reopening below it tells of the newly opened
  // class.
  const auto tracking = [&] {
    const IDEEditorTrackingPtr settings(
        ObjectOf(IDatasetImplPtr(table), &IDatasetImpl::get_CatalogDefinition));
    return ToUtf8(TextOf(settings, &IDEEditorTracking::get_CreatorFieldName)) + "|" +
           ToUtf8(TextOf(settings, &IDEEditorTracking::get_EditorFieldName)) +
           (FlagOf(settings, &IDEEditorTracking::get_EditorTrackingEnabled) ? " on" : " off");
  };
  ASSERT_EQ(tracking(), "Creator|Editor on");

  // Deleting a tracked field clears its own name only. Tracking stays on while Editor is still
  // named, and goes off when that last field is deleted at the end.
  ASSERT_OK(table->DeleteField(FieldNamed(ObjectOf(table, &ITable::get_Fields), u"Creator")));
  EXPECT_EQ(tracking(), "|Editor on");
  InsertRow(table, {{u"Name", u"North"}});
  // The insert gave no value for Editor, so a value there shows that tracking still fills the
  // remaining field.
  EXPECT_EQ(workspace_.PlainSql("SELECT Name, Editor IS NOT NULL FROM Parcels"), "North|1");

  // A deletion that can't be stored leaves the fields and the tracking as they were.
  const auto fieldNames = [&] {
    std::string names;
    ForEachField(ObjectOf(table, &ITable::get_Fields),
                 [&](int32_t, IField* field) { names += ToUtf8(NameOf(field)) + " "; });
    return names;
  };
  const std::string namesBefore = fieldNames();
  // Deleting the field has to update the class's record in KIV_Items, which the trigger refuses.
  // Fields, tracking and stored rows must then be as if nothing had been tried.
  workspace_.PlainSql(
      "CREATE TRIGGER refuse BEFORE UPDATE ON KIV_Items BEGIN SELECT RAISE(ABORT, 'no'); END");
  EXPECT_TRUE(
      Fails(table->DeleteField(FieldNamed(ObjectOf(table, &ITable::get_Fields), u"Editor"))));
  workspace_.PlainSql("DROP TRIGGER refuse");
  EXPECT_EQ(fieldNames(), namesBefore);
  EXPECT_EQ(tracking(), "|Editor on");
  InsertRow(table, {{u"Name", u"South"}});
  // count(Editor) leaves out nulls, so 2 means that South was filled like North: tracking still
  // works after the failed deletion, and does not only say that it is on.
  EXPECT_EQ(workspace_.PlainSql("SELECT count(Editor) FROM Parcels"), "2");

  ASSERT_OK(table->DeleteField(FieldNamed(ObjectOf(table, &ITable::get_Fields), u"Editor")));
  EXPECT_EQ(tracking(), "| off");
  table = workspace_.OpenTable(u"Parcels");
  EXPECT_EQ(tracking(), "| off");
  // The answer is taken from the open class, from one opened by name, and last from the file
  // opened anew, so a cleared name that was never stored would show in the last check.
  workspace_.Reopen();
  table = workspace_.OpenTable(u"Parcels");
  ASSERT_TRUE(table);
  EXPECT_EQ(tracking(), "| off");
}

TEST_P(ObjectClass, ARenameThatCanNotBeStoredLeavesTheNameAsItWas) {
  const ITablePtr table = CreateClass(u"Parcels");
  // The record that a rename has to update stands in a different table in each form, so the
  // trigger is set on the one in use.
  const char* records = GetParam() == SchemaForm::kCatalog ? "KIV_Items" : "KIV_ObjectClasses";
  workspace_.PlainSql(std::string("CREATE TRIGGER refuse BEFORE UPDATE ON ") + records +
                      " BEGIN SELECT RAISE(ABORT, 'no'); END");

  EXPECT_TRUE(Fails(IDatasetPtr(table)->Rename(u"Lots")));
  EXPECT_EQ(NameOf(IDatasetPtr(table)), u"Parcels");
  // The table itself must be under the old name too. Only one of the two names may be found, or
  // the table and its record would have parted.
  EXPECT_EQ(workspace_.PlainSql("SELECT name FROM sqlite_schema WHERE type = 'table' AND "
                                "name IN ('Parcels', 'Lots')"),
            "Parcels");
  workspace_.PlainSql("DROP TRIGGER refuse");
  ASSERT_OK(IDatasetPtr(table)->Rename(u"Lots"));
  EXPECT_EQ(Describe(u"Lots"), "Lots registered FDO_OBJECTID");
}

// The table and its records take the new name in one step: a process that dies part-way leaves
// both with the old name or both with the new one, never a class that can't be opened.
TEST_P(ObjectClass, ADeathWhileItIsRenamedLeavesItUnderOneName) {
  CreateClass(u"Parcels");
  workspace_.Close();
  const char* records = GetParam() == SchemaForm::kCatalog ? "KIV_Items" : "KIV_ObjectClasses";
  // Gives the name in the class's record and the name of the table side by side, read by plain
  // SQL. Neither half depends on the class being able to open.
  const auto named = [&] {
    return workspace_.PlainSql(std::string("SELECT group_concat(Name) FROM ") + records +
                               " WHERE Name IN ('Parcels', 'Lots')") +
           " records, " +
           workspace_.PlainSql(
               "SELECT group_concat(name) FROM sqlite_master WHERE type = "
               "'table' AND name IN ('Parcels', 'Lots')") +
           " table";
  };
  ASSERT_EQ(named(), "Parcels records, Parcels table");
  const String original = workspace_.Folder() / u"original.sqlite";
  ASSERT_TRUE(FileSystemUtil::CopyFileW(workspace_.Path(), original, false));

  int kills = 0;
  for (int nth = 1; nth < 1000; ++nth) {
    // The log and its index belong to the database file that is about to be replaced. Left beside
    // the fresh copy, the log of a killed child could be applied to it by SQLite.
    for (const char16_t* log : {u"-wal", u"-shm"}) {
      FileSystemUtil::DeleteFileW(workspace_.Path() + log);
    }
    ASSERT_TRUE(FileSystemUtil::CopyFileW(original, workspace_.Path(), true));
    // Each round starts from the same original and ends the child at a later write, the first
    // round at the first one. The kill is set only after the class is open, so that it falls
    // within the rename. The first child that finishes ends the loop, and the bound of 1000 keeps
    // a rename that never finishes from running on.
    const bool finished = RunInChildProcess([&] {
      FillingDisk disk;
      workspace_.Reopen();
      const IDatasetPtr opened(workspace_.OpenTable(u"Parcels"));
      ASSERT_TRUE(opened);
      disk.KillAt(FillingDisk::kDatabase | FillingDisk::kLog, nth);
      ASSERT_OK(opened->Rename(u"Lots"));
    });
    if (finished) {
      EXPECT_EQ(named(), "Lots records, Lots table");
      break;
    }
    // Opening the file here makes SQLite recover from whatever log the killed child left, so this
    // is what the next user of the file would see.
    const std::string left = named();
    EXPECT_TRUE(left == "Parcels records, Parcels table" || left == "Lots records, Lots table")
        << left << " when killed at write " << nth;
    ++kills;
  }
  // More than one kill shows that the rename was really cut at several points; with none, the loop
  // would have proved only that an undisturbed rename works.
  EXPECT_GT(kills, 1);
}

// A cache read inside a transaction holds its rows; once they are rolled back, it must not.
TEST_P(ObjectClass, AnAbortedRenameLeavesNoTraceInTheSchemaCaches) {
  ITablePtr table = CreateClass(u"Parcels");
  const int32_t id = ValueOf(IObjectClassPtr(table), &IObjectClass::get_ObjectClassID);
  const auto caches = workspace_.As<IWorkspaceSchemaCacheImpl>();
  // Each cache is made active before the rename, so that there is something in memory that the
  // rollback could leave wrong.
  ASSERT_OK(caches->ActivateAllSchemaCaches());
  auto& workspace = static_cast<FdbWorkspace&>(*workspace_.Get());
  const auto exists = [&](TextView name) {
    VARIANT_BOOL found = VARIANT_FALSE;
    EXPECT_OK(workspace.get_NameExists(qeltDTTable, name, &found));
    return found != VARIANT_FALSE;
  };
  // Only the older tables have caches of their own to ask.
  const bool perKind = GetParam() == SchemaForm::kPerKind;
  // In the catalog form the call must answer S_FALSE and leave the name empty. The checks below
  // carry that through, so that both forms run the same steps.
  const auto cachedName = [&] {
    BString name;
    EXPECT_EQ(caches->GetKivObjectNameFromID(c_tnObjectClasses, id, &name),
              perKind ? S_OK : S_FALSE);
    return String(name);
  };
  EXPECT_EQ(cachedName(), perKind ? u"Parcels" : u"");

  const auto transactions = workspace_.As<ITransactions>();
  ASSERT_OK(transactions->StartTransaction());
  ASSERT_OK(IDatasetPtr(table)->Rename(u"Lots"));
  // The open class keeps the name it was given; only what storage answers is looked at here.
  table = nullptr;
  EXPECT_TRUE(exists(u"Lots"));
  EXPECT_EQ(cachedName(), perKind ? u"Lots" : u"");
  ASSERT_OK(transactions->AbortTransaction());

  EXPECT_EQ(cachedName(), perKind ? u"Parcels" : u"");
  EXPECT_TRUE(exists(u"Parcels"));
  EXPECT_FALSE(exists(u"Lots"));
  VARIANT_BOOL stale = VARIANT_TRUE;
  // No one refreshes the caches here. The rollback itself must have dealt with the workspace's own
  // ones, so none may still count as stale; a cache held by the caller behaves otherwise, as the
  // next test shows.
  ASSERT_OK(caches->IsAnyActiveSchemaCacheStale(&stale));
  EXPECT_EQ(stale, VARIANT_FALSE);
  ITablePtr gone;
  EXPECT_TRUE(Fails(workspace_.Features()->OpenTable(u"Lots", &gone)));
}

// A cache that the caller holds, outside the workspace's own, learns of the rollback when it asks.
TEST_P(ObjectClass, AHeldCacheIsStaleOnceWhatItReadIsRolledBack) {
  if (GetParam() == SchemaForm::kCatalog)
    GTEST_SKIP() << "no cache of a single table is handed out";
  ITablePtr table = CreateClass(u"Parcels");
  const int32_t id = ValueOf(IObjectClassPtr(table), &IObjectClass::get_ObjectClassID);
  const auto caches = workspace_.As<IWorkspaceSchemaCacheImpl>();
  ASSERT_OK(caches->ActivateSchemaCache(qeltSystemTableObjectClasses));
  ISchemaCacheImplPtr held;
  ASSERT_OK(caches->get_SchemaCache(qeltSystemTableObjectClasses, &held));
  // Deactivated only after it has been fetched: the workspace no longer has the cache among its
  // active ones, and the caller's pointer keeps it usable. What the rollback does for the
  // workspace's own caches therefore can't help this one.
  ASSERT_OK(caches->DeactivateSchemaCache(qeltSystemTableObjectClasses));
  const IObjectClassSchemaCacheImplPtr classes(held);
  ASSERT_TRUE(classes);
  const auto name = [&] {
    CachedObjectClass record;
    EXPECT_OK(classes->FindByID(id, &record));
    return record.name;
  };
  const IArrayPtr list = MakeArray(std::vector<IUnknown*>{held.Get()});
  const auto stale = [&] {
    VARIANT_BOOL answer = VARIANT_FALSE;
    EXPECT_OK(caches->CheckTimestamps(list, &answer));
    return answer != VARIANT_FALSE;
  };

  const auto transactions = workspace_.As<ITransactions>();
  ASSERT_OK(transactions->StartTransaction());
  ASSERT_OK(IDatasetPtr(table)->Rename(u"Lots"));
  table = nullptr;
  // Refreshed inside the transaction, so the cache holds the name Lots and counts as current for a
  // state that will never be committed.
  ASSERT_OK(caches->RefreshTimestamps(list));
  EXPECT_EQ(name(), u"Lots");
  EXPECT_FALSE(stale());
  ASSERT_OK(transactions->AbortTransaction());
  // The cache still holds Lots at this point; the caller learns of it only by asking. After the
  // refresh that follows, the old name must be read again.
  EXPECT_TRUE(stale());
  ASSERT_OK(caches->RefreshTimestamps(list));
  EXPECT_FALSE(stale());
  EXPECT_EQ(name(), u"Parcels");
}

// Storage has the old name again after the rollback, and so must the open object and the registry.
TEST_P(ObjectClass, AnOpenClassTakesBackANameThatWasRolledBack) {
  for (const bool registered : {true, false}) {
    SCOPED_TRACE(registered ? "registered" : "plain");
    const String name = registered ? u"Parcels" : u"Plain";
    const String renamed = name + u"2";
    const ITablePtr table =
        registered ? CreateClass(name) : workspace_.CreateTable(name, {MakeOIDField(u"OBJECTID")});
    ASSERT_TRUE(table);
    const auto transactions = workspace_.As<ITransactions>();
    // Gives null when the name does not open and records no failure, so the same helper serves for
    // names that must open and for names that must not.
    const auto open = [&](TextView wanted) {
      ITablePtr found;
      return SUCCEEDED(workspace_.Features()->OpenTable(wanted, &found)) ? found : nullptr;
    };

    ASSERT_OK(transactions->StartTransaction());
    ASSERT_OK(IDatasetPtr(table)->Rename(renamed));
    EXPECT_EQ(NameOf(IDatasetPtr(table)), renamed);
    ASSERT_OK(transactions->AbortTransaction());
    EXPECT_EQ(NameOf(IDatasetPtr(table)), name);
    // The same object must come back, not a second one for the same table: the registry has to
    // list the open class under its old name again.
    EXPECT_EQ(open(name).Get(), table.Get());
    EXPECT_FALSE(open(renamed));

    // Once committed, a rename stays, and a later rollback takes back nothing of it.
    ASSERT_OK(transactions->StartTransaction());
    ASSERT_OK(IDatasetPtr(table)->Rename(renamed));
    ASSERT_OK(transactions->CommitTransaction());
    // An empty transaction is rolled back after the committed rename. Had the steps for undoing
    // that rename outlived its commit, this abort would run them and take the name back.
    ASSERT_OK(transactions->StartTransaction());
    ASSERT_OK(transactions->AbortTransaction());
    EXPECT_EQ(NameOf(IDatasetPtr(table)), renamed);
    EXPECT_EQ(open(renamed).Get(), table.Get());
    EXPECT_FALSE(open(name));
  }
}

// A class let go of inside the transaction leaves nothing for the rollback to touch.
TEST_P(ObjectClass, AClassLetGoOfBeforeTheRollbackIsOpenedAgainByItsOldName) {
  ITablePtr table = CreateClass(u"Parcels");
  const auto transactions = workspace_.As<ITransactions>();
  ASSERT_OK(transactions->StartTransaction());
  ASSERT_OK(IDatasetPtr(table)->Rename(u"Lots"));
  table = nullptr;
  // The renamed object is already gone. An undo step that kept a bare pointer to it would write
  // the old name into freed memory here.
  ASSERT_OK(transactions->AbortTransaction());
  EXPECT_EQ(NameOf(IDatasetPtr(workspace_.OpenTable(u"Parcels"))), u"Parcels");
}

// A class made and renamed inside the transaction is gone with the rollback under either name, also
// when it was opened again under its new one once the object made was let go of: no open of either
// name finds it, and the name can be given again.
TEST_P(ObjectClass, AClassMadeAndRenamedInARolledBackTransactionIsOpenUnderNeitherName) {
  for (const bool registered : {true, false}) {
    SCOPED_TRACE(registered ? "registered" : "plain");
    const String name = registered ? u"Parcels" : u"Plain";
    const String renamed = name + u"2";
    const auto create = [&](TextView named) {
      return registered ? CreateClass(named)
                        : workspace_.CreateTable(named, {MakeOIDField(u"OBJECTID")});
    };
    const auto transactions = workspace_.As<ITransactions>();
    ASSERT_OK(transactions->StartTransaction());
    ITablePtr table = create(name);
    ASSERT_OK(IDatasetPtr(table)->Rename(renamed));
    // Cleared by a line of its own because an assignment alone would let go of the old object only
    // after the open. The open gives back an object that is still alive, and the test needs one
    // that was opened under the new name.
    table = nullptr;
    table = workspace_.OpenTable(renamed);
    ASSERT_OK(transactions->AbortTransaction());

    // The test still holds the object, so it can't simply vanish with the table; it has to say
    // that it is deleted.
    EXPECT_TRUE(FlagOf(IDatasetImplPtr(table), &IDatasetImpl::get_IsDeleted));
    for (const String& each : {name, renamed}) {
      ITablePtr found;
      EXPECT_FALSE(Succeeded(workspace_.Features()->OpenTable(each, &found))) << ToUtf8(each);
    }
    const ITablePtr again = create(renamed);
    // The retired object is still alive and last had the very name that is given again. The new
    // class must get an object of its own, and the insert shows that it works on the new table.
    EXPECT_FALSE(IsSameObject(again, table));
    InsertRow(again, {});
    EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM " + ToUtf8(renamed)), "1");
  }
}

// The same for a class that the transaction did not make, and for a rollback of the rename alone:
// an object opened under the new name once the one that renamed was let go of goes with the rename,
// and the old name opens the table that storage has under it again.
TEST_P(ObjectClass, AClassOpenedUnderANameThatARollbackTakesBackIsRetired) {
  enum class Made { kBefore, kWithin };
  for (const Made made : {Made::kBefore, Made::kWithin}) {
    for (const bool registered : {true, false}) {
      SCOPED_TRACE(std::string(made == Made::kBefore ? "made before" : "made within") +
                   (registered ? ", registered" : ", plain"));
      // The tables of the four rounds stay in the workspace, so each round needs a name of its
      // own: BeforeParcels, BeforePlain, WithinParcels and WithinPlain.
      const String name = String(made == Made::kBefore ? u"Before" : u"Within") +
                          (registered ? u"Parcels" : u"Plain");
      const String renamed = name + u"2";
      const auto create = [&](TextView named) {
        return registered ? CreateClass(named)
                          : workspace_.CreateTable(named, {MakeOIDField(u"OBJECTID")});
      };
      const auto transactions = workspace_.As<ITransactions>();
      const auto sql = [&](const char16_t* statement) {
        ASSERT_OK(workspace_->ExecuteSQL(statement));
      };
      ITablePtr table;
      if (made == Made::kBefore) table = create(name);
      ASSERT_OK(transactions->StartTransaction());
      // A table made within the transaction would vanish if all of it were rolled back. The
      // savepoint is set after the creation and before the rename, so the table lives on under its
      // old name and is then committed.
      if (made == Made::kWithin) {
        table = create(name);
        sql(u"SAVEPOINT renaming");  // the rename alone is taken back
      }
      ASSERT_OK(IDatasetPtr(table)->Rename(renamed));
      table = nullptr;
      table = workspace_.OpenTable(renamed);
      ASSERT_TRUE(table);
      if (made == Made::kWithin) {
        // These are plain statements, not calls of the transaction methods, so the workspace has
        // to notice a partial rollback that way too. In SQLite, ROLLBACK TO keeps the savepoint
        // open; RELEASE then closes it before the commit.
        sql(u"ROLLBACK TO renaming");
        sql(u"RELEASE renaming");
        ASSERT_OK(transactions->CommitTransaction());
      } else {
        ASSERT_OK(transactions->AbortTransaction());
      }

      // The table exists, but under its old name. The object was opened by a name that no longer
      // stands for anything, so it is retired, and the old name must give a different object.
      EXPECT_TRUE(FlagOf(IDatasetImplPtr(table), &IDatasetImpl::get_IsDeleted));
      ITablePtr found;
      EXPECT_FALSE(Succeeded(workspace_.Features()->OpenTable(renamed, &found)));
      const ITablePtr again = workspace_.OpenTable(name);
      ASSERT_TRUE(again);
      EXPECT_FALSE(IsSameObject(again, table));
      InsertRow(again, {});
      EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM " + ToUtf8(name)), "1");
    }
  }
}

/// A workspace that can be told how its user's ownership of the tables is to be judged.
class OwnedWorkspace : public sqlite::SqliteWorkspace {
 public:
  // A failing result is handed on as it is. Otherwise S_OK answers yes and another success code,
  // such as S_FALSE, answers no.
  HRESULT IsConnectedUser(TextView, VARIANT_BOOL* isUser) override {
    return FAILED(result) ? result : Answer(isUser, result == S_OK);
  }

  // The test changes this between its calls, so one open table meets each of the three answers in
  // turn.
  HRESULT result = S_OK;
};

TEST_P(ObjectClass, OnlyItsProvenOwnerRenamesIt) {
  CreateClass(u"Parcels");
  // A second workspace on the same file, connected by hand since the fixture makes only its own
  // kind. The table is opened through it, so that the rename asks this one about the owner.
  const auto owned = MakeObject<OwnedWorkspace>();
  ASSERT_OK(owned->put_ConnectionProperties(
      MakePropertySet({{sqlite::kDatabaseProperty, workspace_.Path()}})));
  owned->put_PathName(workspace_.Path());
  ASSERT_OK(owned->Connect());
  ITablePtr table;
  ASSERT_OK(IFeatureWorkspacePtr(owned.Get())->OpenTable(u"Parcels", &table));

  owned->result = S_FALSE;
  EXPECT_EQ(IDatasetPtr(table)->Rename(u"Lots"), kErrorMustBeOwner);
  // A check that fails is not a yes and not a no: its own code must come back in place of
  // kErrorMustBeOwner, and the name must stay as it was.
  owned->result = E_ACCESSDENIED;
  EXPECT_EQ(IDatasetPtr(table)->Rename(u"Lots"), E_ACCESSDENIED);
  EXPECT_EQ(NameOf(IDatasetPtr(table)), u"Parcels");
  owned->result = S_OK;
  EXPECT_OK(IDatasetPtr(table)->Rename(u"Lots"));
}

TEST_P(ObjectClass, KeepsTheWidthOfItsIdsAndNeverHandsOneOutTwice) {
  for (const int32_t width : {4, 8}) {
    const String name = width == 4 ? u"Narrow" : u"Wide";
    ITablePtr table;
    ASSERT_OK(workspace_.Features()->CreateTable(
        name,
        MakeFields({MakeOIDField(u"OBJECTID", width), MakeField(u"Name", qeltFieldTypeString)}),
        MakeUID(kObjectClass), nullptr, {}, &table));
    InsertRow(table, {{u"Name", u"a"}});
    InsertRow(table, {{u"Name", u"b"}});
    // The highest id is freed by plain SQL. Counting from the rows that are left would give 2
    // again, but the insert after the class is opened again must get 3, for both widths.
    ASSERT_OK(workspace_->ExecuteSQL(u"DELETE FROM " + name + u" WHERE OBJECTID = 2"));
    table = nullptr;

    const ITablePtr reopened = workspace_.OpenTable(name);
    // The width asked for at creation must be known again from what is stored: 8 bytes give 64-bit
    // ids, 4 do not.
    EXPECT_EQ(FlagOf(IDatasetImplPtr(reopened), &IDatasetImpl::get_HasOID64), width == 8) << width;
    EXPECT_EQ(InsertRow(reopened, {{u"Name", u"c"}}), 3) << width;
  }
}

TEST_P(ObjectClass, GivesEveryRowAGlobalIdWhenItGainsTheField) {
  const ITablePtr table = CreateClass(u"Parcels");
  InsertRow(table, {{u"Name", u"North"}});
  InsertRow(table, {{u"Name", u"South"}});
  const IClassSchemaEdit3Ptr edit(table);
  // Given no name, the field is called GlobalID, as the query below reads it. A second one is
  // refused under another name too, so a class has one such field at a time.
  ASSERT_OK(edit->AddGlobalID({}));
  EXPECT_EQ(edit->AddGlobalID(u"Other"), kErrorFieldAlreadyExists);
  InsertRow(table, {{u"Name", u"East"}});

  // Two of the three ids were given when the field was added and one at the later insert, and they
  // must all differ. The length is 38: 32 digits, 4 hyphens and 2 braces.
  EXPECT_EQ(workspace_.PlainSql("SELECT count(DISTINCT GlobalID), min(length(GlobalID)), "
                                "max(length(GlobalID)), sum(GlobalID LIKE '{%-%}') FROM Parcels"),
            "3|38|38|3");
  EXPECT_EQ(ValueOf(IClassImplPtr(table), &IClassImpl::get_GlobalIDFieldIndex), 3);
  ASSERT_OK(edit->DeleteGlobalID());
  EXPECT_EQ(ValueOf(IClassImplPtr(table), &IClassImpl::get_GlobalIDFieldIndex), -1);
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM pragma_table_info('Parcels')"), "3");
}

TEST_P(ObjectClass, AnAddedFieldKeepsItsAliasAndADeletedOneLeavesNothingBehind) {
  ITablePtr table = CreateClass(u"Parcels");
  const IFieldEditPtr owner = MakeField(u"Owner", qeltFieldTypeString, {.length = 20});
  ASSERT_OK(owner->put_AliasName(u"Owner's name"));
  ASSERT_OK(table->AddField(owner));
  const auto aliasOfOwner = [&](ITable* opened) {
    return TextOf(FieldNamed(ObjectOf(opened, &ITable::get_Fields), u"Owner"),
                  &IField::get_AliasName);
  };
  EXPECT_EQ(aliasOfOwner(table), u"Owner's name");
  table = nullptr;
  workspace_.Close();
  EXPECT_TRUE(RunInChildProcess([&] {
    workspace_.Reopen();
    const ITablePtr reopened = workspace_.OpenTable(u"Parcels");
    EXPECT_EQ(aliasOfOwner(reopened), u"Owner's name");
    // The field is made again under the same name, this time with no alias. Its alias must then be
    // its own name, Owner; an entry left over from the deleted field would bring "Owner's name"
    // back.
    ASSERT_OK(reopened->DeleteField(FieldNamed(ObjectOf(reopened, &ITable::get_Fields), u"Owner")));
    ASSERT_OK(reopened->AddField(MakeField(u"Owner", qeltFieldTypeString, {.length = 20})));
  }));
  workspace_.Reopen();
  EXPECT_EQ(aliasOfOwner(workspace_.OpenTable(u"Parcels")), u"Owner");
}

TEST_P(ObjectClass, KnowsTheDomainOfEachFieldThatItHasAndOfNoOther) {
  IWorkspaceDomainsImplPtr domains = workspace_.As<IWorkspaceDomainsImpl>();
  int32_t id = -1;
  const IDomainPtr material = MakeCodedDomain(u"Material", {{1, u"Steel"}, {2, u"Wood"}});
  ASSERT_OK(domains->AddDomain(material, &id));
  ASSERT_OK(domains->AddDomain(MakeRangeDomain(u"Height", 0, 100), &id));
  // Makes a field that is named Kind whatever its domain, so that each attempt below differs only
  // in the domain and in whether it takes nulls.
  const auto kind = [](IDomain* domain, bool nullable = true) {
    const auto field = MakeField(u"Kind", qeltFieldTypeInteger, {.nullable = nullable});
    field->putref_Domain(domain);
    return field;
  };
  const ITablePtr table = workspace_.CreateTable(
      u"Pipes",
      {MakeOIDField(u"OBJECTID"), MakeField(u"Name", qeltFieldTypeString), kind(material)},
      kObjectClass);
  // The row is there for the later attempt with a field that takes no nulls, which is refused only
  // because a row has no value for it.
  InsertRow(table, {{u"Name", u"North"}});
  const auto domainOfKind = [&] {
    IDomainPtr domain;
    // Takes any success code, because a field without a domain is asked for as well; that case
    // shows as an empty name.
    EXPECT_TRUE(SUCCEEDED(ISubtypesPtr(table)->get_Domain(0, u"Kind", &domain)));
    return ToUtf8(NameOf(domain));
  };
  ASSERT_EQ(domainOfKind(), "Material");

  // Refused, a field of the same name does not bring its domain.
  IDomainPtr height;
  ASSERT_OK(domains->get_DomainByName(u"Height", &height));
  EXPECT_EQ(table->AddField(kind(height)), kErrorFieldAlreadyExists);
  EXPECT_EQ(domainOfKind(), "Material");

  // Nor does one that is deleted leave its domain to the next of its name.
  ASSERT_OK(table->DeleteField(FieldNamed(ObjectOf(table, &ITable::get_Fields), u"Kind")));
  EXPECT_EQ(domainOfKind(), "");
  // A refusal for another reason, at a moment when no field called Kind exists. The domain given
  // with the refused field must not be remembered for the name.
  EXPECT_EQ(table->AddField(kind(height, false)), kErrorFieldNotNullable);
  EXPECT_EQ(domainOfKind(), "");
  // Added with no domain at all, so an answer other than the empty one could only come from the
  // deleted field or from the refused ones.
  ASSERT_OK(table->AddField(kind(nullptr)));
  EXPECT_EQ(domainOfKind(), "");
}

// Read again, the definition's activation extensions replace those that the class had.
TEST_P(ObjectClass, ReadsItsActivationExtensionsAgainFromItsDefinition) {
  if (GetParam() == SchemaForm::kPerKind) GTEST_SKIP() << "only a definition has them";
  const ITablePtr table = CreateClass(u"Parcels");
  ITablePtr other;
  // A second connection changes the stored definition. The class open in the first one keeps what
  // it has until its metadata is read again, which the test calls for directly.
  ASSERT_OK(IFeatureWorkspacePtr(workspace_.OpenAnother())->OpenTable(u"Parcels", &other));
  const auto has = [](ITable* asked) {
    VARIANT_BOOL answer = VARIANT_FALSE;
    EXPECT_OK(IActivationExtensionsPtr(asked)->HasActivationExtension(kObjectClass, &answer));
    return answer != VARIANT_FALSE;
  };
  ClassMetadata& metadata = ImplementationOf<FdbClass>(table.Get())->Metadata();

  ASSERT_OK(IActivationExtensionsPtr(other)->AddActivationExtension(kObjectClass));
  ASSERT_OK(metadata.ReadObjectClassMetadata(true));
  EXPECT_TRUE(has(table));
  // Removal is the telling case: a reading that only added what it finds to what the class had
  // would still answer yes.
  ASSERT_OK(IActivationExtensionsPtr(other)->RemoveActivationExtension(kObjectClass));
  ASSERT_OK(metadata.ReadObjectClassMetadata(true));
  EXPECT_FALSE(has(table));
}

// Stored, an extension that can't be made would keep the class from being opened again.
TEST_P(ObjectClass, AnExtensionThatCanNotBeMadeIsNotStoredAndTheOldOneStays) {
  const auto registered = RegisterClass<PlainExtension>(kPlainExtension);
  ITablePtr table = CreateClassWithItsExtension();
  const IClassSchemaEditPtr edit(table);
  const auto describe = &ObjectClass::DescribeExtension;
  // Written out and not taken from the class, so the comparisons below also prove that the
  // extension had been set up as intended.
  const auto before = std::tuple(kObjectClass, kPlainExtension, true, String(u"red"));

  // The failed change must cost the class nothing: the old extension is still loaded, with its
  // property, both in the open object and after a reopen.
  EXPECT_EQ(edit->AlterClassExtensionCLSID(MakeUID(kUninstalledExtension), nullptr),
            kErrorClassExtensionCreateFailed);
  EXPECT_EQ(describe(table), before);
  EXPECT_EQ(DescribeReopened(table, u"Parcels", describe), before);
}

TEST_P(ObjectClass, KeepsItsRowClassWhenGivenOneThatCanNotBeMade) {
  ITablePtr table = CreateClass(u"Parcels");
  const auto rowClassOf = [](ITable* asked) {
    return GuidOf(ObjectOf(IClassPtr(asked), &IClass::get_CLSID));
  };
  EXPECT_EQ(IClassSchemaEditPtr(table)->AlterInstanceCLSID(MakeUID(kUninstalledExtension)),
            kErrorInstanceClassUnavailable);
  EXPECT_EQ(rowClassOf(table), kObjectClass);
  table = nullptr;
  workspace_.Reopen();
  table = workspace_.OpenTable(u"Parcels");
  EXPECT_EQ(rowClassOf(table), kObjectClass);
  // Making a row needs the row class, so this shows that the one kept can really be used and is
  // not only reported.
  IRowPtr row;
  EXPECT_OK(table->CreateRow(&row));
}

// The older tables drop the extension with a new row class; a definition keeps it.
TEST_P(ObjectClass, HoldsTheExtensionThatItsStoredFormKeepsWhenItsRowClassChanges) {
  const auto registered = RegisterClass<PlainExtension>(kPlainExtension);
  ITablePtr table = CreateClass(u"Parcels");
  ASSERT_OK(IClassSchemaEditPtr(table)->AlterClassExtensionCLSID(
      MakeUID(kPlainExtension), MakePropertySet({{u"Colour", u"red"}})));
  // The row class given is the one that the class already has, and even so the extension is
  // dropped in the older form.
  ASSERT_OK(IClassSchemaEditPtr(table)->AlterInstanceCLSID(MakeUID(kObjectClass)));
  const bool kept = GetParam() == SchemaForm::kCatalog;
  const auto hasExtension = [](ITable* asked) {
    const IClassPtr owner(asked);
    return ObjectOf(owner, &IClass::get_EXTCLSID) != nullptr &&
           ObjectOf(owner, &IClass::get_Extension) != nullptr;
  };
  EXPECT_EQ(hasExtension(table), kept);
  // The open object was checked first and the file comes second. Both must give the same answer in
  // each form, so that the open class does not hold an extension that is gone after a reopen.
  table = nullptr;
  workspace_.Reopen();
  EXPECT_EQ(hasExtension(workspace_.OpenTable(u"Parcels")), kept);
}

TEST_P(ObjectClass, PutsBackItsExtensionsWhenTheCallersTransactionIsRolledBack) {
  const auto registered = RegisterClass<PlainExtension>(kPlainExtension);
  ITablePtr table = CreateClass(u"Parcels");
  const bool catalog = GetParam() == SchemaForm::kCatalog;
  const auto describe = [](ITable* described) {
    const IClassPtr owner(described);
    VARIANT_BOOL active = VARIANT_FALSE;
    IActivationExtensionsPtr(described)->HasActivationExtension(kPlainExtension, &active);
    return std::tuple(
        GuidOf(ObjectOf(owner, &IClass::get_CLSID)), GuidOf(ObjectOf(owner, &IClass::get_EXTCLSID)),
        ObjectOf(owner, &IClass::get_Extension) != nullptr,
        ToUtf8(TextOf(PropertyOf(ObjectOf(owner, &IClass::get_ExtensionProperties), u"Colour"))),
        active != VARIANT_FALSE);
  };
  ExpectPutBackOnRollback(
      table, describe,
      [&] {
        if (catalog) {
          ASSERT_OK(IActivationExtensionsPtr(table)->AddActivationExtension(kPlainExtension));
        }
        const IClassSchemaEditPtr edit(table);
        // The row class has to be altered before the extension is set. The older tables drop the
        // extension with a new row class, so in the other order the extension would be gone before
        // the rollback is tried.
        ASSERT_OK(edit->AlterInstanceCLSID(MakeUID(kObjectClass)));
        ASSERT_OK(edit->AlterClassExtensionCLSID(MakeUID(kPlainExtension),
                                                 MakePropertySet({{u"Colour", u"red"}})));
        // Blue replaces red within the same transaction, so the rollback has to go back past both
        // edits, to a class with no Colour at all and not to red.
        ASSERT_OK(IClassSchemaEdit2Ptr(table)->AlterClassExtensionProperties(
            MakePropertySet({{u"Colour", u"blue"}})));
      },
      [&] { ASSERT_OK(IClassSchemaEdit2Ptr(table)->AlterClassExtensionProperties(nullptr)); });
}

// Stored at once inside the caller's transaction, the row class and the extension go back with it.
TEST_P(ObjectClass, TakesItsRowClassAndExtensionBackWithARolledBackTransaction) {
  const auto registered = RegisterClass<PlainExtension>(kPlainExtension);
  ITablePtr table = CreateClassWithItsExtension();
  const IClassSchemaEditPtr edit(table);
  const auto describe = &ObjectClass::DescribeExtension;
  const auto before = std::tuple(kObjectClass, kPlainExtension, true, String(u"red"));
  const ITransactionsPtr transactions = workspace_.As<ITransactions>();
  // Each change gets a transaction of its own and starts from the same state, so a part that is
  // not put back is blamed on the change that caused it. The last three touch the extension in
  // different ways: taking it away, giving it anew with other properties, and altering the
  // properties alone.
  for (const auto& change : std::vector<std::function<HRESULT()>>{
           // Any class that can be made will do as a row class here.
           [&] { return edit->AlterInstanceCLSID(MakeUID(kPlainExtension)); },
           [&] { return edit->AlterClassExtensionCLSID(nullptr, nullptr); },
           [&] {
             return edit->AlterClassExtensionCLSID(MakeUID(kPlainExtension),
                                                   MakePropertySet({{u"Colour", u"blue"}}));
           },
           [&] {
             return IClassSchemaEdit2Ptr(table)->AlterClassExtensionProperties(
                 MakePropertySet({{u"Colour", u"green"}}));
           }}) {
    ASSERT_OK(transactions->StartTransaction());
    ASSERT_OK(change());
    ASSERT_OK(transactions->AbortTransaction());
    EXPECT_EQ(describe(table), before);
  }
  EXPECT_EQ(DescribeReopened(table, u"Parcels", describe), before);
}

TEST_P(ObjectClass, PutsBackItsNamesWhenTheCallersTransactionIsRolledBack) {
  ITablePtr table = CreateClass(u"Parcels");
  const auto describe = [](ITable* described) {
    const IObjectClassPtr owner(described);
    const IFieldPtr height = FieldNamed(ObjectOf(described, &ITable::get_Fields), u"Height");
    return ToUtf8(TextOf(owner, &IObjectClass::get_AliasName)) + "|" +
           ToUtf8(TextOf(IModelInfoPtr(owner), &IModelInfo::get_ModelName)) + "|" +
           ToUtf8(TextOf(height, &IField::get_AliasName)) + "|" +
           ToUtf8(TextOf(IModelInfoPtr(height), &IModelInfo::get_ModelName));
  };
  ExpectPutBackOnRollback(
      table, describe,
      [&] {
        const IClassSchemaEditPtr edit(table);
        // S_FALSE is a success here: the description checked a few lines below shows that the
        // alias was altered.
        ASSERT_EQ(edit->AlterAliasName(u"Lots"), S_FALSE);
        ASSERT_OK(edit->AlterModelName(u"lots"));
        ASSERT_OK(edit->AlterFieldAliasName(u"Height", u"Tall"));
        ASSERT_OK(edit->AlterFieldModelName(u"Height", u"height_m"));
        // The helper is content when one part of the description has changed. This makes sure that
        // all four names were changed, so that all four have something to be put back.
        ASSERT_EQ(describe(table), "Lots|lots|Tall|height_m");
      },
      [&] { ASSERT_OK(IClassSchemaEditPtr(table)->AlterFieldAliasName(u"Name", u"Label")); });
}

TEST_P(ObjectClass, PutsBackItsEditorTrackingWhenTheCallersTransactionIsRolledBack) {
  if (GetParam() == SchemaForm::kPerKind) GTEST_SKIP() << "only a definition tracks editors";
  ITablePtr table = CreateClass(u"Parcels");
  ASSERT_OK(table->AddField(MakeField(u"Creator", qeltFieldTypeString, {.length = 255})));
  const auto describe = [](ITable* described) {
    const IDEEditorTrackingPtr settings(
        ObjectOf(IDatasetImplPtr(described), &IDatasetImpl::get_CatalogDefinition));
    const IFieldPtr creator = FieldNamed(ObjectOf(described, &ITable::get_Fields), u"Creator");
    // Covers three places where tracking leaves its mark: the class's own state, the stored names
    // in the definition, and the Editable flag of the creator field. Each of them has to go back.
    return std::tuple(FlagOf(IEditorTrackingImplPtr(described),
                             &IEditorTrackingImpl::get_IsEditorTrackingEnabled),
                      ToUtf8(TextOf(settings, &IDEEditorTracking::get_CreatorFieldName)),
                      FlagOf(creator, &IField::get_Editable));
  };
  ExpectPutBackOnRollback(
      table, describe,
      [&] { ASSERT_OK(IClassSchemaEdit4Ptr(table)->put_CreatorFieldName(u"Creator")); },
      [&] { ASSERT_OK(IClassSchemaEditPtr(table)->AlterAliasName(u"Lots")); });
}

TEST_P(ObjectClass, PutsBackAFieldsFlagsWhenTheCallersTransactionIsRolledBack) {
  if (GetParam() == SchemaForm::kPerKind) GTEST_SKIP() << "only a definition alters fields";
  ITablePtr table = CreateClass(u"Parcels");
  const auto describe = [](ITable* described) {
    // The class's field list and the definition's are asked separately, because a rollback that
    // put back only one of them would leave the two telling different things.
    const IFieldPtr live = FieldNamed(ObjectOf(described, &ITable::get_Fields), u"Name");
    const IDETablePtr definition(
        ObjectOf(IDatasetImplPtr(described), &IDatasetImpl::get_CatalogDefinition));
    const IFieldPtr defined = FieldNamed(ObjectOf(definition, &IDETable::get_Fields), u"Name");
    return std::tuple(FlagOf(live, &IField::get_Editable), FlagOf(defined, &IField::get_Editable));
  };
  ExpectPutBackOnRollback(
      table, describe,
      [&] {
        ASSERT_OK(IClassSchemaEditImplPtr(table)->AlterFieldEditable(u"Name", VARIANT_FALSE));
      },
      [&] { ASSERT_OK(IClassSchemaEditPtr(table)->AlterAliasName(u"Lots")); });
}

// A row class of relationships makes the table one that holds relationships, whose searched
// updates fetch their keys; rolled back, its rows are its own again.
TEST_P(ObjectClass, PutsBackWhetherItHoldsRelationshipsWhenTheCallersTransactionIsRolledBack) {
  ITablePtr table = CreateClass(u"Parcels");
  const auto describe = [](ITable* described) {
    // The class holds no rows, so the update changes nothing; its result tells only whether the
    // class accepts a searched update whose filter asks for Name alone.
    IRowBufferPtr buffer;
    const bool updates =
        SUCCEEDED(described->CreateRowBuffer(&buffer)) &&
        SUCCEEDED(described->UpdateSearchedRows(MakeQueryFilter(u"OBJECTID > 0", u"Name"), buffer));
    return std::pair(GuidOf(ObjectOf(IClassPtr(described), &IClass::get_CLSID)), updates);
  };
  ExpectPutBackOnRollback(
      table, describe,
      [&] {
        ASSERT_OK(
            IClassSchemaEditPtr(table)->AlterInstanceCLSID(MakeUID(kAttributedRelationshipClass)));
      },
      [&] { ASSERT_OK(IClassSchemaEditPtr(table)->AlterAliasName(u"Lots")); });
}

// The class rounds a date field's values as its precision says, also once a move to the higher
// precision is rolled back.
TEST_P(ObjectClass, PutsBackHowItRoundsADateWhenTheCallersTransactionIsRolledBack) {
  if (GetParam() == SchemaForm::kPerKind) GTEST_SKIP() << "only a definition alters fields";
  ITablePtr table = CreateClass(u"Parcels");
  ASSERT_OK(table->AddField(MakeField(u"Surveyed", qeltFieldTypeDate)));
  const auto describe = [](ITable* described) {
    const int32_t index = IndexOfField(ObjectOf(described, &ITable::get_Fields), u"Surveyed");
    // Looks in the implementation's own map from field index to rounding. A field with no entry
    // counts as -1, so an entry that was gained or lost shows just as a changed one does. The
    // field's precision is told beside it, since the two must go back together.
    const auto& rounding =
        ImplementationOf<FdbClass>(described)->Fields().GetDatetimeFieldIndexAndRTMap();
    const auto found = rounding.find(index);
    return std::pair(ValueOf(FieldNamed(ObjectOf(described, &ITable::get_Fields), u"Surveyed"),
                             &IField::get_Precision),
                     found == rounding.end() ? -1 : static_cast<int32_t>(found->second));
  };
  ExpectPutBackOnRollback(
      table, describe,
      [&] {
        ASSERT_OK(IClassSchemaEditImplPtr(table)->MigrateDateFieldToHighPrecision(u"Surveyed"));
      },
      [&] { ASSERT_OK(IClassSchemaEditPtr(table)->AlterAliasName(u"Lots")); });
}

TEST(ObjectClassOnAFullDisk, AFieldChangeThatCanNotBeCommittedLeavesTheDefinitionAsItWas) {
  // The projection library keeps its own database open until the process ends; it must not be
  // opened on the disk, which ends first.
  ASSERT_TRUE(MakeSpatialReference(4326));
  // Declared before the workspace, so it is destroyed after it and is still in place while the
  // workspace closes its files.
  FillingDisk disk;
  TempWorkspace workspace(SchemaForm::kCatalog);
  ITablePtr table = workspace.CreateTable(
      u"Parcels", {MakeOIDField(u"OBJECTID"), MakeField(u"Name", qeltFieldTypeString)},
      kObjectClass);
  const auto defined = [&] {
    std::string names;
    const IDETablePtr definition(
        ObjectOf(IDatasetImplPtr(table), &IDatasetImpl::get_CatalogDefinition));
    ForEachField(ObjectOf(definition, &IDETable::get_Fields),
                 [&](int32_t, IField* field) { names += ToUtf8(NameOf(field)) + " "; });
    return names;
  };
  const auto name = [&] { return FieldNamed(ObjectOf(table, &ITable::get_Fields), u"Name"); };
  ASSERT_EQ(defined(), "OBJECTID Name ");

  // Both the log and the database file are filled, so neither of the two places that SQLite may
  // write to can take the change.
  disk.Fill(FillingDisk::kLog | FillingDisk::kDatabase);
  EXPECT_TRUE(FAILED(table->AddField(MakeField(u"Owner", qeltFieldTypeString))));
  EXPECT_TRUE(FAILED(table->DeleteField(name())));
  disk.Empty();
  // Shows that writes were indeed refused while the disk was full, so the two failures above were
  // not tried on a disk that never failed.
  EXPECT_GT(disk.FailedWrites(), 0);
  EXPECT_EQ(defined(), "OBJECTID Name ");
  EXPECT_EQ(FieldCountOf(ObjectOf(table, &ITable::get_Fields)), 2);

  // Tried again, both are made.
  ASSERT_OK(table->AddField(MakeField(u"Owner", qeltFieldTypeString)));
  ASSERT_OK(table->DeleteField(name()));
  // Read from the file at the end: Owner is there and Name is gone, so both the second addition
  // and the second deletion were stored.
  workspace.Reopen();
  table = workspace.OpenTable(u"Parcels");
  EXPECT_EQ(defined(), "OBJECTID Owner ");
}

// What the extension demands of the class's edits holds from the class's creation on.
TEST_P(ObjectClass, NeedsWhatItsExtensionDemandsOnceMadeAndOnceReopened) {
  const auto registered = RegisterClass<StoringExtension>(kStoringExtension);
  ITablePtr table;
  // The extension is named at creation and not set by a later alteration, so its demands have to
  // be taken up on the path that makes the class, and again on the one that opens it.
  ASSERT_OK(workspace_.Features()->CreateTable(u"Parcels", MakeFields({MakeOIDField(u"OBJECTID")}),
                                               MakeUID(kObjectClass), MakeUID(kStoringExtension),
                                               {}, &table));
  const auto needsStore = [](ITable* opened) {
    return !FlagOf(IObjectClassInfoPtr(opened), &IObjectClassInfo::CanBypassStoreMethod);
  };
  EXPECT_TRUE(needsStore(table));
  EXPECT_TRUE(DescribeReopened(table, u"Parcels", needsStore));
}

// A new row class or extension takes the demands of the old one away and brings its own at once,
// and a rolled-back change takes them back with it.
TEST_P(ObjectClass, NeedsWhatItsRowClassAndExtensionDemandOnceAltered) {
  const auto storing = RegisterClass<StoringExtension>(kStoringExtension);
  const auto plain = RegisterClass<PlainExtension>(kPlainExtension);
  ITablePtr table = CreateClass(u"Parcels");
  const IClassSchemaEditPtr edit(table);
  const auto needsStore = [](ITable* opened) {
    return !FlagOf(IObjectClassInfoPtr(opened), &IObjectClassInfo::CanBypassStoreMethod);
  };
  // The starting point: with the plain row class and no extension, rows may be written without the
  // store method. Each answer below differs from this only through what was altered.
  ASSERT_FALSE(needsStore(table));

  ASSERT_OK(edit->AlterClassExtensionCLSID(MakeUID(kStoringExtension), nullptr));
  EXPECT_TRUE(needsStore(table));
  const ITransactionsPtr transactions = workspace_.As<ITransactions>();
  ASSERT_OK(transactions->StartTransaction());
  // The extension that demands nothing takes effect at once, inside the transaction. The abort
  // then has to bring back the demand along with the old extension, and not only its id.
  ASSERT_OK(edit->AlterClassExtensionCLSID(MakeUID(kPlainExtension), nullptr));
  EXPECT_FALSE(needsStore(table));
  ASSERT_OK(transactions->AbortTransaction());
  EXPECT_TRUE(needsStore(table));
  ASSERT_OK(edit->AlterClassExtensionCLSID(nullptr, nullptr));
  EXPECT_FALSE(needsStore(table));

  // Any class that can be made will do as a row class of its own here.
  ASSERT_OK(edit->AlterInstanceCLSID(MakeUID(kPlainExtension)));
  // A row class other than kObjectClass is by itself a reason to need the store method, as no
  // extension is set at this point. Going back to kObjectClass takes the need away again, also
  // after a reopen.
  EXPECT_TRUE(needsStore(table));
  ASSERT_OK(edit->AlterInstanceCLSID(MakeUID(kObjectClass)));
  EXPECT_FALSE(needsStore(table));
  EXPECT_FALSE(DescribeReopened(table, u"Parcels", needsStore));
}

// Runs the TEST_P tests above once for each schema form. The test on a full disk is a plain TEST
// and runs once, in the catalog form.
INSTANTIATE_TEST_SUITE_P(Forms, ObjectClass, testing::ValuesIn(kBothSchemaForms));

}  // namespace
}  // namespace morvath
