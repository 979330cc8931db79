/*
 * Checks how a workspace's catalog creates, finds, updates, relates and deletes its items, working
 * on temporary SQLite workspaces. A data element goes in through CreateDataset or
 * AddDataElementToCatalog, is found again by path, type, relationship or dataset, and is then
 * changed and handed to UpdateDataset. Where an effect has to be seen from inside, a test opens a
 * second connection to the same file, of a subclass that hands out a double for a table, topology
 * or feature dataset, and looks at what the double recorded. Refused calls are followed by a
 * second look at the stored state, because a refusal has to leave it as it was.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/catalog/catalog_workspace.h"
#include "morvath/model/catalog/workspace_contents.h"
#include "morvath/model/catalog/workspace_item.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/geo_dataset.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/controller_elements.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/data_element_mapper.h"
#include "morvath/model/data_elements/field_descriptions.h"
#include "morvath/model/data_elements/memberships.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/errors/domains.h"
#include "morvath/model/errors/object_classes.h"
#include "morvath/model/errors/workspace.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/names/system_columns.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/networks/geometric_network.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/schema/geometry_def.h"
#include "morvath/model/schema/indexes.h"
#include "morvath/model/topology/topology.h"
#include "morvath/model/values/clone.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/release.h"
#include "morvath/model/workspace/workspace_domains.h"
#include "morvath/model/xml/xml_serialize.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/storage/sqlite/connection_properties.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"
#include "support/domains.h"
#include "support/errors.h"
#include "support/forwarding_table.h"
#include "support/graph_doubles.h"
#include "support/stub_dataset.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

// Reads from the enumeration's current position until Next answers something other than S_OK, so a
// failure ends the list just as the end of the items does. A null enumeration gives an empty
// vector.
std::vector<String> NamesOf(IEnumWorkspaceItem* items) {
  std::vector<String> names;
  IWorkspaceItemPtr item;
  while (items && items->Next(&item) == S_OK) names.push_back(NameOf(item));
  return names;
}

/// A connection that lets a test call what the workspace offers its storage module.
class ExposingConnection : public sqlite::SqliteWorkspace {
 public:
  using FdbWorkspace::DeleteDatasetBasic;
  using FdbWorkspace::GetDataElementFromObject;
  using FdbWorkspace::UpdateDatasetInCatalog;
};

/// A second connection to the workspace's file, of a class that a test chooses.
template <class Connection = ExposingConnection>
ComPtr<Connection> ConnectTo(const TempWorkspace& workspace) {
  // The file's path is given both as the database property and as the path name, and both are set
  // before Connect. What a test makes through the workspace can then be opened through this
  // connection, as both use one file.
  const auto connection = MakeObject<Connection>();
  Must(connection->put_ConnectionProperties(
      MakePropertySet({{sqlite::kDatabaseProperty, workspace.Path()}})));
  connection->put_PathName(workspace.Path());
  Must(connection->Connect());
  return connection;
}

// Googletest builds a new fixture object for each test, so workspace_ starts afresh and names such
// as Parcels or Grid can be used again from test to test.
class WorkspaceContents : public testing::Test {
 protected:
  // The three accessors ask the workspace for the interface on each call and keep no pointer, so a
  // call made after a Reopen does not go through an interface that was fetched before it.
  IManageWorkspaceContentsPtr Manage() const { return workspace_.As<IManageWorkspaceContents>(); }
  ISearchWorkspaceContentsPtr Search() const { return workspace_.As<ISearchWorkspaceContents>(); }
  IWorkspaceContentsHelperPtr Helper() const { return workspace_.As<IWorkspaceContentsHelper>(); }

  /// The element of a new table at the root.
  static IDataElementPtr TableElement(TextView name) {
    // One object answers both as a table description and as a data element: fields are set through
    // the first interface, name and path through the second. The object id field is named twice,
    // here and in the field list, and the two names have to agree.
    const auto table = CreateObject<IDEKivTable>(kDETableClass);
    Must(table->put_HasOID(VARIANT_TRUE));
    Must(table->put_OIDFieldName(u"OBJECTID"));
    Must(table->putref_Fields(MakeFields(
        {MakeOIDField(u"OBJECTID"), MakeField(u"Owner", qeltFieldTypeString, {.length = 40})})));
    const IDataElementPtr element(table);
    Must(element->put_Name(name));
    // An item at the root has a path of one backslash and its name: "Parcels" gets \Parcels.
    Must(element->put_CatalogPath(String(u"\\") + String(name)));
    return element;
  }

  // Gives null for a path that has no item. The search answers S_FALSE then, which is a success
  // code and so passes Must; the membership test relies on this when it looks for \Grid after
  // deleting it.
  IWorkspaceItemPtr ItemAt(TextView path) const {
    IWorkspaceItemPtr item;
    Must(Search()->GetWorkspaceItemByPath(path, &item));
    return item;
  }

  // The tests need the form that keeps the schema in the catalog. In the other form, reading a
  // dataset's element is answered with kErrorWorkspaceNotConnected, as CatalogDefinitions checks
  // below.
  TempWorkspace workspace_{SchemaForm::kCatalog};
};

// Follows one table all the way round: its element is stored, the table is opened by name, its
// element is read back from the open dataset, and the fields of both elements are compared as a
// whole.
TEST_F(WorkspaceContents, CreatesADatasetFromItsElementAndReadsAnEqualOneBack) {
  const IDataElementPtr element = TableElement(u"Parcels");
  IDataElementPtr stored;
  ASSERT_OK(Manage()->CreateDataset(element, {}, &stored));
  EXPECT_EQ(NameOf(stored), u"Parcels");
  EXPECT_EQ(TextOf(stored, &IDataElement::get_CatalogPath), u"\\Parcels");

  const ITablePtr parcels = workspace_.OpenTable(u"Parcels");
  IDataElementPtr read;
  ASSERT_OK(Helper()->GetDataElementFromDataset(IDatasetPtr(parcels), &read));
  EXPECT_EQ(NameOf(read), u"Parcels");
  const IFieldsPtr fields = ObjectOf(IDETablePtr(read), &IDETable::get_Fields);
  ASSERT_TRUE(fields);
  EXPECT_TRUE(FlagOf(IDEDatasetPtr(read), &IDEDataset::get_CanVersion) == false)
      << "a workspace without versions marks nothing as versionable";
  // The catalog keeps the light form; the dataset gives back the fields that it was made with.
  EXPECT_TRUE(FlagOf(IDETableInfoPtr(stored), &IDETableInfo::get_SupportsTableInfo));
  // Starts as false, so a comparison that succeeded without writing its answer would fail the
  // check below.
  VARIANT_BOOL equal = VARIANT_FALSE;
  ASSERT_OK(IClonePtr(fields)->IsEqual(
      IClonePtr(ObjectOf(IDETablePtr(element), &IDETable::get_Fields)), &equal));
  EXPECT_TRUE(equal);

  // The path, the item and the dataset all lead to one another.
  const IWorkspaceItemPtr item = ItemAt(u"\\Parcels");
  ASSERT_TRUE(item);
  EXPECT_EQ(ValueOf(item, &IWorkspaceItem::get_Type), qeltWITTable);
  IWorkspaceItemPtr fromDataset;
  ASSERT_OK(Helper()->GetWorkspaceItemFromDataset(IDatasetPtr(parcels), &fromDataset));
  // Two lookups may give two item objects, so items are compared by their ID and not by pointer.
  EXPECT_EQ(ValueOf(fromDataset, &IWorkspaceItem::get_ID), ValueOf(item, &IWorkspaceItem::get_ID));
  IDatasetPtr opened;
  ASSERT_OK(Helper()->GetDatasetFromPath(u"\\Parcels", &opened));
  // The table is compared by pointer: opening by path has to give the table that is already open,
  // not a second object for it.
  EXPECT_EQ(ITablePtr(opened), parcels);
  IEnumWorkspaceItemPtr tables;
  ASSERT_OK(Search()->GetWorkspaceItemsByType(qeltWITTable, &tables));
  // Parcels stands alone in the list, so the tables that the workspace keeps for its own records
  // are not given out as items of this type.
  EXPECT_EQ(NamesOf(tables), std::vector<String>{u"Parcels"});
}

// The same element is stored twice. The first call takes the name Parcels, the second finds it
// taken and gets Parcels1.
TEST_F(WorkspaceContents, ANameThatIsTakenGetsACounterForTheStorageOnly) {
  const IDataElementPtr element = TableElement(u"Parcels");
  IDataElementPtr first, second;
  ASSERT_OK(Manage()->CreateDataset(element, {}, &first));
  ASSERT_OK(Manage()->CreateDataset(element, {}, &second));
  // The caller's element is left as it was; the counter appears in the element that the second
  // call gives back and in the name of the table.
  EXPECT_EQ(NameOf(element), u"Parcels");
  EXPECT_EQ(NameOf(second), u"Parcels1");
  // The pattern matches whatever follows Parcels, so a further table such as Parcels2 would show
  // up and fail the comparison. The condition on the type leaves out indexes, which sqlite_master
  // lists as well.
  EXPECT_EQ(workspace_.PlainSql("SELECT name FROM sqlite_master WHERE name LIKE 'Parcels%' "
                                "AND type = 'table' ORDER BY name"),
            "Parcels\nParcels1");

  // The element given back by the second call carries the name with the counter, so deleting by it
  // drops Parcels1. Deleting null is answered with E_INVALIDARG, while UpdateDataset answers null
  // with E_POINTER.
  ASSERT_OK(Manage()->DeleteDataset(second));
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM sqlite_master WHERE name = 'Parcels1'"), "0");
  EXPECT_EQ(Manage()->DeleteDataset(nullptr), E_INVALIDARG);
}

// Finding nothing is S_FALSE and not an error. Since SUCCEEDED holds for S_FALSE, a caller has to
// look at the exact code or at the pointer before using the result.
TEST_F(WorkspaceContents, APathThatNoItemHasFindsNothing) {
  IWorkspaceItemPtr item;
  EXPECT_EQ(Search()->GetWorkspaceItemByPath(u"\\Nowhere", &item), S_FALSE);
  EXPECT_FALSE(item);
  IDatasetPtr dataset;
  EXPECT_EQ(Helper()->GetDatasetFromPath(u"\\Nowhere", &dataset), S_FALSE);
  EXPECT_FALSE(dataset);
  IGPValuePtr definition;
  EXPECT_EQ(Helper()->GetWorkspaceItemDefinitionFromPath(u"\\Nowhere", &definition), S_FALSE);
  // The path has no item here either, so the null result pointer takes precedence over the answer
  // that nothing was found.
  EXPECT_EQ(Search()->GetWorkspaceItemByPath(u"\\Nowhere", nullptr), E_POINTER);
}

// The parent folder is made before the folder inside it, whose path runs through the parent's:
// \Plans first, then \Plans\2024.
TEST_F(WorkspaceContents, FoldersAreHeldByTheirParentsAndTheRoot) {
  IWorkspaceItemPtr plans, year, quoted;
  ASSERT_OK(Manage()->CreateFolder(u"\\Plans", &plans));
  ASSERT_OK(Manage()->CreateFolder(u"\\Plans\\2024", &year));
  ASSERT_OK(Manage()->CreateFolder(u"\\O'Brien's", &quoted));
  EXPECT_EQ(NameOf(year), u"2024");
  EXPECT_EQ(ValueOf(ItemAt(u"\\O'Brien's"), &IWorkspaceItem::get_ID),
            ValueOf(quoted, &IWorkspaceItem::get_ID))
      << "a quote does not end the literal";

  IEnumWorkspaceItemPtr held;
  // The role tells which end the given item stands at, and the answer holds the items at the other
  // end. The holder is the origin, so asking with Plans as origin gives what it holds, and asking
  // with 2024 as destination gives what holds it.
  ASSERT_OK(Search()->GetRelatedWorkspaceItems(plans, qeltWIRTItemInFolder, qeltWIRROrigin, &held));
  EXPECT_EQ(NamesOf(held), std::vector<String>{u"2024"});
  ASSERT_OK(
      Search()->GetRelatedWorkspaceItems(year, qeltWIRTItemInFolder, qeltWIRRDestination, &held));
  EXPECT_EQ(NamesOf(held), std::vector<String>{u"Plans"});
  // Any role other than the two ends asks for both.
  ASSERT_OK(Search()->GetRelatedWorkspaceItems(plans, qeltWIRTItemInFolder,
                                               qeltWorkspaceItemRelationshipRole(7), &held));
  // Plans stands at the destination of the root's relationship and at the origin of the one to
  // 2024, which makes 1 + 1 = 2. The folder O'Brien's lies beside Plans and is not counted. The
  // size alone is compared, which leaves the order of the two open.
  EXPECT_EQ(NamesOf(held).size(), 2u) << "the root above and the year below";
}

TEST_F(WorkspaceContents, TellsNothingOfWhatAFolderHoldsAndClearsTheAnswer) {
  IWorkspaceItemPtr plans;
  ASSERT_OK(Manage()->CreateFolder(u"\\Plans", &plans));
  // Both questions have the same signature, so one loop asks them through pointers to members.
  for (const auto ask :
       {&ISearchWorkspaceContents::HasChildren, &ISearchWorkspaceContents::HasChildFolders}) {
    // Starts as true so that the check below proves that the call wrote false, even though it
    // fails with E_NOTIMPL.
    VARIANT_BOOL has = VARIANT_TRUE;
    EXPECT_EQ((Search().Get()->*ask)(u"\\Plans", &has), E_NOTIMPL);
    EXPECT_EQ(has, VARIANT_FALSE);
  }
}

// Rewriting a dataset's definition in the catalog is nothing to do where there is no catalog, and
// there is no element to read from it.
TEST(CatalogDefinitions, AreRewrittenOnlyWhereTheCatalogKeepsTheSchema) {
  // The schema form changes from round to round, so this test makes its own workspace in the loop
  // and does not use the fixture, which is tied to the catalog form.
  for (const SchemaForm form : kBothSchemaForms) {
    TempWorkspace workspace(form);
    const ITablePtr parcels = workspace.CreateTable(
        u"Parcels", {MakeOIDField(u"OBJECTID"), MakeField(u"Owner", qeltFieldTypeString)},
        kObjectClass);
    const auto connection = ConnectTo(workspace);
    // The number of entries in sqlite_master is taken before the update and compared after it:
    // rewriting a definition may change rows, but it may not leave a table, index or trigger more
    // or less than before.
    const std::string before = workspace.PlainSql("SELECT count(*) FROM sqlite_master");
    ITablePtr opened;
    // The table is opened through the connection under test and not taken from parcels, which
    // belongs to the workspace's first connection.
    ASSERT_OK(connection->OpenTable(u"Parcels", &opened));
    EXPECT_OK(connection->UpdateDatasetInCatalog(IDatasetPtr(opened))) << form;
    EXPECT_EQ(workspace.PlainSql("SELECT count(*) FROM sqlite_master"), before) << form;
    IDataElementPtr element;
    // The result is kept and not checked at once, because the right answer depends on the form.
    const HRESULT read = connection->GetDataElementFromDataset(IDatasetPtr(opened), &element);
    // Without a catalog the update above still succeeds, having nothing to do, but reading an
    // element is an error. The rest of the round needs the element, so it is skipped.
    if (form != SchemaForm::kCatalog) {
      EXPECT_EQ(read, kErrorWorkspaceNotConnected);
      continue;
    }
    // The rewritten definition still gives the table's element back.
    ASSERT_OK(read);
    EXPECT_TRUE(AreEqualObjects(ObjectOf(IDETablePtr(element), &IDETable::get_Fields),
                                ObjectOf(opened, &IClass::get_Fields)));
  }
}

/// The element of the table as the workspace reads it back, ready to be changed.
class DatasetUpdate : public WorkspaceContents {
 protected:
  // The tests of this fixture start with a stored table Parcels that has the fields OBJECTID and
  // Owner, the latter a string of length 40.
  void SetUp() override {
    IDataElementPtr stored;
    Must(Manage()->CreateDataset(TableElement(u"Parcels"), {}, &stored));
  }

  // Reads the element anew on each call. A test that tries several changes one after another has
  // to start each of them from here, or an earlier change would still be in the element.
  IDataElementPtr Current() const {
    IDataElementPtr element;
    Must(Helper()->GetDataElementFromDataset(IDatasetPtr(workspace_.OpenTable(u"Parcels")),
                                             &element));
    return element;
  }

  // Gives the field that the element itself holds, not a copy: the tests change it and pass the
  // element to UpdateDataset without putting the field back. A name that the element lacks leaves
  // the index at -1 and gives null.
  static IFieldEditPtr FieldOf(IDataElement* element, TextView name) {
    const IFieldsPtr fields = ObjectOf(IDETablePtr(element), &IDETable::get_Fields);
    int32_t index = -1;
    Must(fields->FindField(name, &index));
    IFieldPtr field;
    if (index >= 0) Must(fields->get_Field(index, &field));
    return IFieldEditPtr(field);
  }

  static IGPSubtypePtr MakeSubtype(int32_t code, TextView name) {
    const auto subtype = CreateObject<IGPSubtype>(kGPSubtypeClass);
    Must(subtype->put_SubtypeCode(code));
    Must(subtype->put_SubtypeName(name));
    return subtype;
  }

  /// Gives the element a new subtype field "Kind" and these subtypes.
  static void GiveSubtypes(IDataElement* element, const std::vector<IGPSubtypePtr>& subtypes) {
    const IFieldsEditPtr fields(ObjectOf(IDETablePtr(element), &IDETable::get_Fields));
    // The field is added to the element before the table's subtype field is named, so the name
    // refers to a field that the same update brings into the table. The element may not have a
    // field Kind yet.
    Must(fields->AddField(MakeField(u"Kind", qeltFieldTypeInteger)));
    const IDEKivTablePtr table(element);
    Must(table->put_SubtypeFieldName(u"Kind"));
    Must(table->putref_Subtypes(MakeArray(subtypes)));
  }

  /// The fields of the table as a new connection reads them: name and alias.
  std::vector<String> StoredFields() {
    // Without reopening, the fields could come from objects still held in memory and would not
    // prove what the file contains.
    workspace_.Reopen();
    const IFieldsPtr fields = ObjectOf(workspace_.OpenTable(u"Parcels"), &ITable::get_Fields);
    std::vector<String> names;
    for (int32_t index = 0; index < ValueOf(fields, &IFields::get_FieldCount); ++index) {
      IFieldPtr field;
      Must(fields->get_Field(index, &field));
      // Name and alias share one entry, so Owner with the alias Holder becomes "Owner:Holder". A
      // field made without an alias shows its name twice, as in "Area:Area".
      names.push_back(NameOf(field) + u":" + TextOf(field, &IField::get_AliasName));
    }
    return names;
  }
};

// The first half changes the alias for real, the second in letter case alone. The element is read
// again in between, because the table and its stored alias have changed since the first reading.
TEST_F(DatasetUpdate, CarriesAChangedAliasIntoTheTable) {
  IDataElementPtr element = Current();
  Must(FieldOf(element, u"Owner")->put_AliasName(u"Holder"));
  ASSERT_OK(Manage()->UpdateDataset(element));
  EXPECT_EQ(StoredFields(), (std::vector<String>{u"OBJECTID:OBJECTID", u"Owner:Holder"}));

  // Letter case alone is no change.
  element = Current();
  // Holder and HOLDER count as equal. The update succeeds without carrying anything over, and the
  // reading below still gives "Owner:Holder".
  Must(FieldOf(element, u"Owner")->put_AliasName(u"HOLDER"));
  ASSERT_OK(Manage()->UpdateDataset(element));
  EXPECT_EQ(StoredFields(), (std::vector<String>{u"OBJECTID:OBJECTID", u"Owner:Holder"}));
}

// The update compares the element's fields with the table's by name: Owner is in the table alone
// and is deleted, Area is in the element alone and is added, and OBJECTID is in both and stays.
TEST_F(DatasetUpdate, AddsTheNewFieldAndDeletesTheOneThatIsGone) {
  const IDataElementPtr element = Current();
  const IFieldsEditPtr fields(ObjectOf(IDETablePtr(element), &IDETable::get_Fields));
  Must(fields->DeleteField(FieldOf(element, u"Owner")));
  Must(fields->AddField(MakeField(u"Area", qeltFieldTypeDouble)));
  ASSERT_OK(Manage()->UpdateDataset(element));
  EXPECT_EQ(StoredFields(), (std::vector<String>{u"OBJECTID:OBJECTID", u"Area:Area"}));
}

TEST_F(DatasetUpdate, RefusesWhatMayNotChange) {
  // A case pairs a label, printed when a check fails, with the change to make to a freshly read
  // element.
  const struct {
    const char* what;
    std::function<void(IDataElement*)> change;
  } cases[] = {
      {"a field's length",
       [](IDataElement* element) { Must(FieldOf(element, u"Owner")->put_Length(80)); }},
      {"a field's length, after a new field",
       [](IDataElement* element) {
         const IFieldsEditPtr fields(ObjectOf(IDETablePtr(element), &IDETable::get_Fields));
         // The pointer keeps the field alive while it is out of the collection. Owner is taken
         // out, lengthened and added again behind Area, so the element's order is OBJECTID, Area,
         // Owner and the new field comes before the refused one. An update that checked field by
         // field while adding would leave Area in the table.
         const IFieldEditPtr owner = FieldOf(element, u"Owner");
         Must(fields->DeleteField(IFieldPtr(owner)));
         Must(fields->AddField(MakeField(u"Area", qeltFieldTypeDouble)));
         Must(owner->put_Length(80));
         Must(fields->AddField(IFieldPtr(owner)));
       }},
      {"the name", [](IDataElement* element) { Must(element->put_Name(u"Lots")); }},
      {"the object id field",
       [](IDataElement* element) { Must(IDETablePtr(element)->put_OIDFieldName(u"FID")); }},
      {"the global id field, with a new field",
       [](IDataElement* element) {
         const IFieldsEditPtr fields(ObjectOf(IDETablePtr(element), &IDETable::get_Fields));
         // The new field is allowed by itself; put beside a refused property, it shows that the
         // properties are checked before a field is added.
         Must(fields->AddField(MakeField(u"Area", qeltFieldTypeDouble)));
         Must(IDEKivTablePtr(element)->put_GlobalIDFieldName(u"GlobalID"));
       }},
  };
  // Read once ahead of the cases, as strings that no later change can reach. The same list serves
  // as the expected state after every case.
  const std::vector<String> before = StoredFields();
  for (const auto& [what, change] : cases) {
    const IDataElementPtr element = Current();
    change(element);
    // An alias changed together with a refused change is not carried over either.
    Must(FieldOf(element, u"Owner")->put_AliasName(u"Holder"));
    EXPECT_EQ(Manage()->UpdateDataset(element), kErrorItemPropertyNotUpdatable) << what;
    // The reading covers names and aliases, so it would show an added Area as well as the alias
    // Holder. It also reopens the workspace, so the next case starts from what the file holds.
    EXPECT_EQ(StoredFields(), before) << what;
  }
}

TEST_F(DatasetUpdate, ASubtypeDomainThatTheWorkspaceLacksIsNotTakenForNone) {
  const IDataElementPtr element = Current();
  const auto subtype = MakeSubtype(1, u"Private");
  // The element refers to the domain by name alone, so the reference can be made although the
  // workspace has no domain Owners. It is resolved during the update, which then has to fail and
  // not store a subtype without its domain.
  Must(subtype->put_DomainName(u"Owner", u"Owners"));
  GiveSubtypes(element, {subtype});
  EXPECT_EQ(Manage()->UpdateDataset(element), kErrorDomainNotFound);
  // Only the reason of this failure: adding the field asked for replicas that can't be read yet.
  EXPECT_EQ(TakeErrorDescriptions(), std::vector<std::string>{"Owners"});
}

// The domain is added to the workspace before the update, because the subtype gives its name and
// the update looks the name up.
TEST_F(DatasetUpdate, ASubtypeTakesItsDomainByName) {
  int32_t domainId = 0;
  ASSERT_OK(
      workspace_.As<IWorkspaceDomains>()->AddDomain(MakeRangeDomain(u"Grades", 1, 5), &domainId));
  const IDataElementPtr element = Current();
  const IFieldsEditPtr fields(ObjectOf(IDETablePtr(element), &IDETable::get_Fields));
  Must(fields->AddField(MakeField(u"Grade", qeltFieldTypeInteger)));
  const auto subtype = MakeSubtype(1, u"Private");
  Must(subtype->put_DomainName(u"Grade", u"Grades"));
  // A subtype whose entry gives the field a default and no domain.
  const auto plain = MakeSubtype(2, u"Public");
  Must(plain->put_DomainName(u"Grade", u""));
  IUnknownPtr entry;
  // The entry for Grade was made by the call above and is the first of this subtype, so index 0
  // reaches it.
  Must(ObjectOf(plain, &IGPSubtype::get_FieldInfos)->get_Element(0, &entry));
  Must(IGPSubtypeFieldInfoPtr(entry)->put_DefaultValue(Variant(3)));
  GiveSubtypes(element, {subtype, plain});
  ASSERT_OK(Manage()->UpdateDataset(element));

  // Reopened so that the domain and the default below come from the file.
  workspace_.Reopen();
  const ISubtypesPtr subtypes(workspace_.OpenTable(u"Parcels"));
  IDomainPtr domain;
  ASSERT_OK(subtypes->get_Domain(1, u"Grade", &domain));
  EXPECT_EQ(NameOf(domain), u"Grades");
  // S_FALSE is the answer for a subtype whose field has no domain. Subtype 1 has Grades for the
  // same field, so domains are kept per subtype and field.
  EXPECT_EQ(subtypes->get_Domain(2, u"Grade", &domain), S_FALSE);
  Variant value;
  // The default has to survive although its entry names no domain. The value 3 also lies within
  // the range of Grades, 1 to 5.
  ASSERT_OK(subtypes->get_DefaultValue(2, u"Grade", &value));
  EXPECT_EQ(value, Variant(3));
}

TEST_F(DatasetUpdate, AnElementWithoutAnItemAtItsPathIsRefusedWithThePath) {
  const IDataElementPtr element = Current();
  // The name stays Parcels and just the path is changed, which shows that the item is looked up by
  // its path. The path is then the one description left with the error.
  Must(element->put_CatalogPath(u"\\Nowhere"));
  EXPECT_EQ(Manage()->UpdateDataset(element), kErrorItemNotFound);
  EXPECT_EQ(TakeErrorDescriptions(), std::vector<std::string>{"\\Nowhere"});
  EXPECT_EQ(Manage()->UpdateDataset(nullptr), E_POINTER);
}

/// A feature class of a storage that lists the index of its shapes, as the SQLite module does not:
/// the index is heard deleted and added, with the grid that its shape field carries. What the
/// class itself does not answer, the real class behind it answers.
class ShapeIndexedClass final : public ForwardsTable<Implements<ITable, IDataset>> {
 public:
  explicit ShapeIndexedClass(ITable* inner) : inner_(inner) {
    // The index covers the Shape field of the real class, so the class passed in must have a field
    // of that name.
    shapeIndex_ =
        MakeIndex(u"Shape_Index", {FieldNamed(ObjectOf(inner, &IClass::get_Fields), u"Shape")});
  }

  // The double's own interfaces are tried first, so calls to ITable and IDataset are heard here.
  // Other interfaces come from the real class, and calls made through those pointers go past the
  // double.
  HRESULT InternalQueryInterface(const GUID& iid, void** object) override {
    const HRESULT own = ForwardsTable::InternalQueryInterface(iid, object);
    return SUCCEEDED(own) ? own : inner_->QueryInterface(iid, object);
  }

  HRESULT get_Indexes(IIndexes** indexes) override {
    IIndexesPtr stored;
    RETURN_IF_FAILED(inner_->get_Indexes(&stored));
    IIndexesEditPtr listed;
    // The index is added to a clone of the real class's list. Adding it to the list itself could
    // leave one more Shape_Index behind with each call.
    RETURN_IF_FAILED(CloneObject(stored, &listed));
    if (shapeIndex_) RETURN_IF_FAILED(listed->AddIndex(shapeIndex_));
    return Answer(indexes, listed);
  }
  // Records the call and takes the index out of what get_Indexes lists; the real class is not
  // touched. The index passed in is not compared with the one held.
  HRESULT DeleteIndex(IIndex* index) override {
    heard.push_back("delete " + ToUtf8(NameOf(index)));
    shapeIndex_ = nullptr;
    return S_OK;
  }
  // Reads the grid from the field inside the index that it is given, which is the point of the
  // double: the record shows which version of the field the caller used. A size that was not
  // written would show as -1.
  HRESULT AddIndex(IIndex* index) override {
    const IFieldPtr shape = FieldNamed(ObjectOf(index, &IIndex::get_Fields), u"Shape");
    double size = -1;
    Must(ObjectOf(shape, &IField::get_GeometryDef)->get_GridSize(0, &size));
    heard.push_back("add " + ToUtf8(NameOf(index)) + " " + std::to_string(size));
    shapeIndex_ = index;
    return S_OK;
  }

  // The dataset's properties come from the real class, so the double passes for Roads by name,
  // type and workspace. Copy, Delete and Rename are refused and cannot reach the real class.
  HRESULT get_Name(BSTR* name) override { return Dataset()->get_Name(name); }
  HRESULT get_FullName(IName** name) override { return Dataset()->get_FullName(name); }
  HRESULT get_BrowseName(BSTR* name) override { return Dataset()->get_BrowseName(name); }
  HRESULT put_BrowseName(TextView name) override { return Dataset()->put_BrowseName(name); }
  HRESULT get_Type(qeltDatasetType* type) override { return Dataset()->get_Type(type); }
  HRESULT get_Category(BSTR* category) override { return Dataset()->get_Category(category); }
  HRESULT get_Subsets(IEnumDataset** subsets) override { return Dataset()->get_Subsets(subsets); }
  HRESULT get_Workspace(IWorkspace** workspace) override {
    return Dataset()->get_Workspace(workspace);
  }
  HRESULT get_PropertySet(IPropertySet** properties) override {
    return Dataset()->get_PropertySet(properties);
  }
  HRESULT CanCopy(VARIANT_BOOL* can) override { return Dataset()->CanCopy(can); }
  HRESULT Copy(TextView, IWorkspace*, IDataset**) override { return E_NOTIMPL; }
  HRESULT CanDelete(VARIANT_BOOL* can) override { return Dataset()->CanDelete(can); }
  HRESULT Delete() override { return E_NOTIMPL; }
  HRESULT CanRename(VARIANT_BOOL* can) override { return Dataset()->CanRename(can); }
  HRESULT Rename(TextView) override { return E_NOTIMPL; }

  // Holds one line for each change of an index, in the order of the calls, so a test can compare
  // content and order at once.
  std::vector<std::string> heard;

 protected:
  ITable* Inner() override { return inner_; }

 private:
  IDatasetPtr Dataset() const { return IDatasetPtr(inner_); }

  ITablePtr inner_;
  // Null stands for an index that was deleted and not added again; get_Indexes then lists the real
  // class's indexes alone.
  IIndexPtr shapeIndex_;
};

/// A connection that hands out the feature class "Roads" through the double once it is made.
class ShapeIndexedConnection : public sqlite::SqliteWorkspace {
 public:
  // Until roads is set, and for other names, the SQLite workspace answers itself. The feature
  // class can therefore be made with the real table before the double takes its place.
  HRESULT OpenTable(TextView name, ITable** table) override {
    if (!roads || name != TextView(u"Roads")) return SqliteWorkspace::OpenTable(name, table);
    return Answer(table, ITablePtr(roads));
  }
  ComPtr<ShapeIndexedClass> roads;
};

// The index of the shape field is added again over the field with its new grid, not with the
// grid of the index as the table listed it.
TEST_F(WorkspaceContents, ANewGridReachesTheIndexOfTheShapes) {
  const auto connection = ConnectTo<ShapeIndexedConnection>(workspace_);
  IFeatureClassPtr made;
  ASSERT_OK(connection->CreateFeatureClass(
      u"Roads",
      MakeFields({MakeOIDField(u"OBJECTID"),
                  MakeGeometryField(u"Shape", qeltGeometryPolyline, MakeSpatialReference(3857))}),
      nullptr, nullptr, qeltFTSimple, u"Shape", {}, &made));
  // From here on, opening Roads by name through this connection gives the double, so the update
  // below works on it and its calls are heard.
  connection->roads = MakeObject<ShapeIndexedClass>(ITablePtr(made));

  IDataElementPtr element;
  ASSERT_OK(connection->GetDataElementFromDataset(IDatasetPtr(connection->roads), &element));
  const IFieldsPtr fields = ObjectOf(IDETablePtr(element), &IDETable::get_Fields);
  const IGeometryDefEditPtr grids(ObjectOf(FieldNamed(fields, u"Shape"), &IField::get_GeometryDef));
  ASSERT_TRUE(grids);
  // The grid is changed in the geometry definition that the element's own field holds, so the
  // element carries 250 into the update without further steps.
  Must(grids->put_GridSize(0, 250));
  ASSERT_OK(connection->UpdateDataset(element));
  // The index has to be deleted before it is added again. std::to_string writes six decimals,
  // which makes 250 read "250.000000".
  EXPECT_EQ(connection->roads->heard,
            (std::vector<std::string>{"delete Shape_Index", "add Shape_Index 250.000000"}));
  connection->roads = nullptr;  // which holds the class, which holds the connection
}

/// A topology that records the changes of its schema.
class EditableTopology final : public GraphDouble<ITopology, ITopologySchemaEdit> {
 public:
  EditableTopology() : GraphDouble(qeltDTTopology, nullptr) {}

  HRESULT get_Type(qeltDatasetType* type) override { return Answer(type, qeltDTTopology); }
  HRESULT get_TopologyID(int32_t* id) override { return Answer(id, 1); }
  // The same tolerance, 0.001, is put into the element that the test below stores, so topology and
  // element agree until the test changes the element.
  HRESULT get_ClusterTolerance(double* tolerance) override { return Answer(tolerance, 0.001); }
  HRESULT get_ZClusterTolerance(double* tolerance) override { return Answer(tolerance, 0.0); }
  HRESULT get_MaximumGeneratedErrorCount(int32_t* count) override { return Answer(count, -1); }

  // Writes name, weight, the two ranks and the events flag in one line, such as "add Roads
  // 0.000000 1 1 0". VARIANT_TRUE is -1, so a class added with events would end in -1.
  HRESULT AddClass(IFeatureClass* featureClass, double weight, int32_t xyRank, int32_t zRank,
                   VARIANT_BOOL events) override {
    heard.push_back("add " + ToUtf8(NameOf(IDatasetPtr(featureClass))) + " " +
                    std::to_string(weight) + " " + std::to_string(xyRank) + " " +
                    std::to_string(zRank) + " " + std::to_string(events));
    return S_OK;
  }
  HRESULT RemoveClass(IFeatureClass* featureClass) override {
    heard.push_back("remove " + ToUtf8(NameOf(IDatasetPtr(featureClass))));
    return S_OK;
  }
  HRESULT AddRule(IUnknown*) override { return E_NOTIMPL; }
  HRESULT DeleteRule(IUnknown*) override { return E_NOTIMPL; }
  // Recorded in the same list as the classes, so an empty list proves that the versioning was left
  // alone too.
  HRESULT RegisterAsVersioned(VARIANT_BOOL versioned) override {
    heard.push_back("versioned " + std::to_string(versioned));
    return S_OK;
  }

  std::vector<std::string> heard;

 protected:
  TextView SystemTable() const override { return c_tnTopologies; }
  TextView IdColumn() const override { return c_fnTopologiesID; }
  TextView PrivatePrefix() const override { return u"T"; }
};

/// A connection whose topology is the double.
class TopologyConnection : public sqlite::SqliteWorkspace {
 public:
  // Other names fail and are not passed on to the SQLite workspace, so the catalog item of the
  // test has to be called Grid.
  HRESULT OpenTopology(TextView name, ITopology** opened) override {
    return name == TextView(u"Grid") ? Answer(opened, topology) : E_FAIL;
  }
  ComPtr<EditableTopology> topology = MakeObject<EditableTopology>();
};

TEST_F(WorkspaceContents, ATopologyTakesTheClassesThatItsElementGainsAndLoses) {
  const auto connection = ConnectTo<TopologyConnection>(workspace_);
  // Both classes are made for real on this connection, because the topology is handed feature
  // classes while its element just names them.
  for (const char16_t* name : {u"Roads", u"Rivers"}) {
    IFeatureClassPtr made;
    ASSERT_OK(connection->CreateFeatureClass(
        name,
        MakeFields({MakeOIDField(u"OBJECTID"),
                    MakeGeometryField(u"Shape", qeltGeometryPolyline, MakeSpatialReference(3857))}),
        nullptr, nullptr, qeltFTSimple, u"Shape", {}, &made));
  }
  const auto topology = CreateObject<IDETopology>(kDETopologyClass);
  Must(topology->put_ClusterTolerance(0.001));
  Must(ObjectOf(topology, &IDETopology::get_FeatureClassNames)->Add(u"Rivers"));
  Must(IDataElementPtr(topology)->put_Name(u"Grid"));
  Must(IDataElementPtr(topology)->put_CatalogPath(u"\\Grid"));
  IWorkspaceItemPtr item;
  // Puts the element into the catalog without making a topology in storage; the connection's
  // double stands in for it.
  ASSERT_OK(connection->AddDataElementToCatalog(IDataElementPtr(topology), u"Grid", VARIANT_TRUE,
                                                GUID{}, &item));

  // Reads the stored definition again on each call and changes a clone. The update compares the
  // element with what is stored, so changing the stored object itself could hide the difference.
  const auto changed = [&](const std::function<void(IDETopology*)>& change) {
    IGPValuePtr stored;
    Must(connection->GetWorkspaceItemDefinitionFromPath(u"\\Grid", &stored));
    IClonePtr copy;
    Must(IClonePtr(stored)->Clone(&copy));
    change(IDETopologyPtr(copy));
    return IDataElementPtr(copy);
  };
  // A refused update leaves the topology's versioning as it was, too.
  EXPECT_EQ(connection->UpdateDataset(changed([](IDETopology* element) {
    Must(element->put_ClusterTolerance(0.01));
    // The versioning is asked for together with a tolerance that may not change from 0.001 to
    // 0.01. Were it carried out before the check, the double would have heard a "versioned" entry.
    Must(IDEDatasetPtr(element)->put_Versioned(VARIANT_TRUE));
  })),
            kErrorItemPropertyNotUpdatable);
  EXPECT_TRUE(connection->topology->heard.empty());

  ASSERT_OK(connection->UpdateDataset(changed([](IDETopology* element) {
    const IStringArrayPtr names = ObjectOf(element, &IDETopology::get_FeatureClassNames);
    // The stored list is {Rivers} and the new one {Roads}, so the topology gains one class and
    // loses the other.
    Must(names->RemoveAll());
    Must(names->Add(u"Roads"));
  })));
  // The class gained is added before the one lost is removed. The element gives just a name for
  // Roads, and the class goes in with weight 0, ranks of 1 and no events.
  EXPECT_EQ(connection->topology->heard,
            (std::vector<std::string>{"add Roads 0.000000 1 1 0", "remove Rivers"}));
}

/// A feature dataset that holds one geometric network, "Mains".
class NetworkContainer final
    : public RefusesDataset<Implements<IFeatureDataset, INetworkCollection>> {
 public:
  HRESULT CreateFeatureClass(TextView, IFields*, IUID*, IUID*, qeltFeatureType, TextView, TextView,
                             IFeatureClass**) override {
    return E_NOTIMPL;
  }
  HRESULT get_GeometricNetworkCount(int32_t* count) override { return Answer(count, 1); }
  // The index is not looked at, since the count above is 1 and there is a single network to give.
  HRESULT get_GeometricNetwork(int32_t, IGeometricNetwork** found) override {
    return Answer(found, IGeometricNetworkPtr(network));
  }
  HRESULT get_GeometricNetworkByName(TextView name, IGeometricNetwork** found) override {
    return name == TextView(u"Mains") ? Answer(found, IGeometricNetworkPtr(network)) : E_FAIL;
  }
  HRESULT CreateGeometricNetwork(TextView, qeltNetworkType, VARIANT_BOOL,
                                 IGeometricNetwork**) override {
    return E_NOTIMPL;
  }

  ComPtr<GeometricNetworkDouble> network = MakeObject<GeometricNetworkDouble>();
};

/// A connection whose feature dataset "Water" is the double.
class NetworkConnection : public sqlite::SqliteWorkspace {
 public:
  // Answers for the first part of the path \Water\Mains; the container it gives then answers for
  // the second.
  HRESULT OpenFeatureDataset(TextView name, IFeatureDataset** opened) override {
    return name == TextView(u"Water") ? Answer(opened, IFeatureDatasetPtr(water)) : E_FAIL;
  }
  ComPtr<NetworkContainer> water = MakeObject<NetworkContainer>();
};

// A geometric network that may not take the change is refused before its versioning is changed.
TEST_F(WorkspaceContents, AGeometricNetworkRefusedKeepsItsVersioning) {
  const auto connection = ConnectTo<NetworkConnection>(workspace_);
  const auto network = CreateObject<IDEGeometricNetwork>(kDEGeometricNetworkClass);
  // The numbers serve as two different network types, 1 stored and 2 asked for later; the test
  // rests on their being different.
  Must(network->put_NetworkType(qeltNetworkType(1)));
  Must(IDataElementPtr(network)->put_Name(u"Mains"));
  Must(IDataElementPtr(network)->put_CatalogPath(u"\\Water\\Mains"));
  IWorkspaceItemPtr item;
  ASSERT_OK(connection->AddDataElementToCatalog(IDataElementPtr(network), u"Mains", VARIANT_TRUE,
                                                GUID{}, &item));

  IGPValuePtr stored;
  ASSERT_OK(connection->GetWorkspaceItemDefinitionFromPath(u"\\Water\\Mains", &stored));
  IClonePtr changed;
  ASSERT_OK(IClonePtr(stored)->Clone(&changed));
  Must(IDEGeometricNetworkPtr(changed)->put_NetworkType(qeltNetworkType(2)));
  // This change is allowed by itself, as the last step shows, but here it comes with a change of
  // type that is not.
  Must(IDEDatasetPtr(changed)->put_Versioned(VARIANT_TRUE));
  EXPECT_EQ(connection->UpdateDataset(IDataElementPtr(changed)), kErrorItemPropertyNotUpdatable);
  EXPECT_FALSE(connection->water->network->registered);
  // The same change of versioning alone is carried out.
  Must(IDEGeometricNetworkPtr(changed)->put_NetworkType(qeltNetworkType(1)));
  // With the type back at 1, the same clone differs from the stored definition in its versioning
  // alone. That it now succeeds shows that the type was what had been refused.
  ASSERT_OK(connection->UpdateDataset(IDataElementPtr(changed)));
  EXPECT_TRUE(connection->water->network->registered);
}

// A name has no extent of its own, so the feature dataset is opened through it for its extent.
TEST_F(WorkspaceContents, AFeatureDatasetNamedOnlyTakesItsExtentFromTheOpenedDataset) {
  // The element is asked for twice, once from the open feature dataset and once from its name, and
  // both have to give the extent that the dataset itself reports.
  IFeatureDatasetPtr water;
  ASSERT_OK(
      workspace_.Features()->CreateFeatureDataset(u"Water", MakeSpatialReference(3857), &water));
  INamePtr name;
  ASSERT_OK(IDatasetPtr(water)->get_FullName(&name));
  const IEnvelopePtr extent = ObjectOf(IGeoDatasetPtr(water), &IGeoDataset::get_Extent);
  ASSERT_TRUE(extent);

  const auto connection = ConnectTo(workspace_);
  // The list holds raw pointers, and the temporary smart pointers that supply them do not keep the
  // objects for the loop. The variables water and name do, so neither may be reset before the loop
  // ends.
  for (IUnknown* described : {IUnknownPtr(water).Get(), IUnknownPtr(name).Get()}) {
    IDataElementPtr element;
    ASSERT_OK(connection->GetDataElementFromObject(described, nullptr, &element));
    const IEnvelopePtr given = ObjectOf(IDEGeoDatasetPtr(element), &IDEGeoDataset::get_Extent);
    ASSERT_TRUE(given);
    VARIANT_BOOL equal = VARIANT_FALSE;
    ASSERT_OK(IClonePtr(given)->IsEqual(IClonePtr(extent), &equal));
    EXPECT_TRUE(equal);
  }
}

// The catalog keeps the light record of a class in a feature dataset; the expanded element of the
// dataset holds the class's element with its fields, read from its table.
TEST_F(WorkspaceContents, AnExpandedFeatureDatasetHoldsItsClassesWithTheirFields) {
  IFeatureDatasetPtr water;
  ASSERT_OK(
      workspace_.Features()->CreateFeatureDataset(u"Water", MakeSpatialReference(3857), &water));
  IFeatureClassPtr pipes;
  ASSERT_OK(water->CreateFeatureClass(
      u"Pipes",
      MakeFields({MakeOIDField(u"OBJECTID"),
                  MakeGeometryField(u"Shape", qeltGeometryPolyline, MakeSpatialReference(3857)),
                  MakeField(u"Diameter", qeltFieldTypeDouble)}),
      nullptr, nullptr, qeltFTSimple, u"Shape", {}, &pipes));

  const auto options = CreateObject<IDEBrowseOptions>(kDEBrowseOptionsClass);
  Must(options->put_ExpandType(ExpandType::kChildren));
  // GetDataElementFromObject can be called from here because ExposingConnection, the default class
  // of ConnectTo, makes it public.
  const auto connection = ConnectTo(workspace_);
  IDataElementPtr element;
  ASSERT_OK(connection->GetDataElementFromObject(water, options, &element));
  // The flag tells that the children were filled in, so a reader can tell an element that was not
  // expanded from one that has no children.
  EXPECT_TRUE(FlagOf(element, &IDataElement::get_ChildrenExpanded));
  const IArrayPtr children = ObjectOf(element, &IDataElement::get_Children);
  ASSERT_EQ(CountOf(children), 1);
  IUnknownPtr child;
  ASSERT_OK(children->get_Element(0, &child));
  EXPECT_EQ(NameOf(IDataElementPtr(child)), u"Pipes");
  const IFieldsPtr fields = ObjectOf(IDETablePtr(child), &IDETable::get_Fields);
  std::vector<String> names;
  ASSERT_OK(ForEachField(fields, [&](int32_t, IField* field) {
    names.push_back(NameOf(field));
    return S_OK;
  }));
  // Three fields were given and four come back: Shape_Length was added when the class was made.
  // Its presence shows that the child's fields come from the table and not from the list given
  // above.
  EXPECT_EQ(names, (std::vector<String>{u"OBJECTID", u"Shape", u"Diameter", u"Shape_Length"}));
  EXPECT_TRUE(
      AreEqualObjects(ObjectOf(IDEGeoDatasetPtr(child), &IDEGeoDataset::get_SpatialReference),
                      ObjectOf(IGeoDatasetPtr(pipes), &IGeoDataset::get_SpatialReference)));
}

// A refused membership leaves neither the catalog relationship nor a record in either definition.
TEST_F(WorkspaceContents, AMembershipIsCheckedBeforeAnythingIsStored) {
  const ITablePtr roads = workspace_.CreateTable(
      u"Roads", {MakeOIDField(u"OBJECTID"), MakeField(u"Name", qeltFieldTypeString)}, kObjectClass);
  IWorkspaceItemPtr member;
  ASSERT_OK(Helper()->GetWorkspaceItemFromDataset(IDatasetPtr(roads), &member));
  const auto topologyElement = CreateObject<IDataElement>(kDETopologyClass);
  Must(topologyElement->put_Name(u"Grid"));
  Must(topologyElement->put_CatalogPath(u"\\Grid"));
  IWorkspaceItemPtr topology;
  // The topology exists as a catalog item alone, which is enough here, since the relationship is
  // made between catalog items.
  ASSERT_OK(workspace_.As<IWorkspaceCatalogManagerImpl>()->AddDataElementToCatalog(
      topologyElement, u"Grid", VARIANT_TRUE, GUID{}, &topology));

  // One membership is kept in three places: the relationship between the items, the record in the
  // definition of Roads and the class name in the definition of Grid. The three lambdas read one
  // place each, so the test can tell whether they agree.
  const auto related = [&] {
    IEnumWorkspaceItemPtr members;
    Must(Search()->GetRelatedWorkspaceItems(topology, qeltWIRTFeatureClassInTopology,
                                            qeltWIRROrigin, &members));
    return NamesOf(members);
  };
  const auto memberships = [&] {
    // The item is looked up by its path on each call, so the count comes from the stored
    // definition and not from the item that the test holds in member.
    const IDEKivTablePtr definition(ObjectOf(ItemAt(u"\\Roads"), &IWorkspaceItem::get_Definition));
    return CountOf(ObjectOf(definition, &IDEKivTable::get_ControllerMemberships));
  };
  const auto classNames = [&] {
    const IDETopologyPtr definition(ObjectOf(ItemAt(u"\\Grid"), &IWorkspaceItem::get_Definition));
    return CountOf(ObjectOf(definition, &IDETopology::get_FeatureClassNames));
  };

  IWorkspaceItemRelationshipPtr relationship;
  // A class in a topology needs a membership record as the attributes of the relationship; null in
  // its place is refused.
  EXPECT_EQ(Manage()->CreateItemRelationship(topology, member, qeltWIRTFeatureClassInTopology,
                                             nullptr, &relationship),
            kErrorInvalidItemRelationshipAttributes);
  EXPECT_FALSE(relationship);
  EXPECT_TRUE(related().empty());

  // A relationship that storage refuses leaves the items as they were, so the call can be repeated.
  const auto record = CreateObject<IGPControllerMembership>(kGPTopologyMembershipClass);
  Must(record->put_ControllerName(u"Grid"));
  // SQLite runs the trigger before a row is inserted, and RAISE(ABORT) makes the statement fail.
  // The arguments are valid this time, so the failure comes from storing the relationship and not
  // from the checks before it.
  workspace_.PlainSql(
      "CREATE TRIGGER refused BEFORE INSERT ON KIV_ItemRelationships "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_FALSE(Succeeded(Manage()->CreateItemRelationship(
      topology, member, qeltWIRTFeatureClassInTopology, IXMLSerializePtr(record), &relationship)));
  workspace_.PlainSql("DROP TRIGGER refused");
  EXPECT_TRUE(related().empty());
  EXPECT_EQ(memberships(), 0);
  EXPECT_EQ(classNames(), 0);

  // The arguments are the same as in the failed call. Had that call left the membership in one of
  // the item objects, this one would be refused with kErrorClassAlreadyInController.
  ASSERT_OK(Manage()->CreateItemRelationship(topology, member, qeltWIRTFeatureClassInTopology,
                                             IXMLSerializePtr(record), &relationship));
  EXPECT_EQ(ValueOf(relationship, &IWorkspaceItemRelationship::get_Type),
            qeltWIRTFeatureClassInTopology);
  EXPECT_NE(ValueOf(relationship, &IWorkspaceItemRelationship::get_ID), GUID{});
  EXPECT_EQ(related(), std::vector<String>{u"Roads"});
  EXPECT_EQ(memberships(), 1);
  EXPECT_EQ(classNames(), 1);

  // The item is fetched again so that it carries the definition with the membership just stored.
  // The second attempt then finds Grid among the memberships, and both counts stay at 1 and do not
  // rise to 2.
  member = nullptr;
  ASSERT_OK(Helper()->GetWorkspaceItemFromDataset(IDatasetPtr(roads), &member));
  EXPECT_EQ(Manage()->CreateItemRelationship(topology, member, qeltWIRTFeatureClassInTopology,
                                             IXMLSerializePtr(record), &relationship),
            kErrorClassAlreadyInController);
  EXPECT_EQ(memberships(), 1);
  EXPECT_EQ(classNames(), 1);

  // The topology takes its membership out of the class when it goes.
  ASSERT_OK(workspace_.As<IFeatureWorkspaceManageImpl>()->DeleteByName(u"Grid", qeltDTTopology));
  // The class names are not counted again, because they are read from the item that is now gone.
  // The membership in Roads falls from 1 to 0, and the table itself stays.
  EXPECT_FALSE(ItemAt(u"\\Grid"));
  EXPECT_EQ(memberships(), 0);
  EXPECT_TRUE(workspace_.OpenTable(u"Roads"));
}

// A consolidated logical network keeps its pages in four tables of the same fields, each with an
// index over the page number.
TEST(LogicalNetworks, HaveFourTablesOfPagesEachWithAnIndex) {
  TempWorkspace workspace(SchemaForm::kPerKind);
  // The number given becomes part of the table names: 5 leads to N_5_Topology and its three
  // companions.
  ASSERT_OK(workspace.As<IVornastReleaseImpl>()->CreateConsolidatedLogicalNetwork(5));
  for (const char* kind : {"Topology", "EdgeWeight", "JunctionWeight", "TurnWeight"}) {
    const std::string name = std::string("N_5_") + kind;
    const ITablePtr table = workspace.OpenTable(FromUtf8(name));
    std::vector<std::string> fields;
    ASSERT_OK(ForEachField(ObjectOf(table, &IClass::get_Fields), [&](int32_t, IField* field) {
      // A question mark after the name stands for a field that may be null. In the list expected
      // below, PAGEBLOB alone has it.
      fields.push_back(ToUtf8(NameOf(field)) + (FlagOf(field, &IField::get_IsNullable) ? "?" : ""));
      return S_OK;
    }));
    EXPECT_EQ(fields, (std::vector<std::string>{"OID", "BLOBTABLEID", "PAGENUMBER", "PAGEBLOB?"}))
        << name;
    const IIndexesPtr indexes = ObjectOf(table, &IClass::get_Indexes);
    int32_t position = -1;
    // The index is named after its table with _0 added, as in N_5_Topology_0. The position starts
    // at -1 and is checked before it is used, so an index that is not found ends the test there.
    ASSERT_OK(indexes->FindIndex(FromUtf8(name + "_0"), &position));
    ASSERT_GE(position, 0) << name;
    IIndexPtr index;
    ASSERT_OK(indexes->get_Index(position, &index));
    const IFieldsPtr keys = ObjectOf(index, &IIndex::get_Fields);
    EXPECT_EQ(ValueOf(keys, &IFields::get_FieldCount), 1);
    EXPECT_TRUE(FieldNamed(keys, u"PAGENUMBER"));
    // The index is not unique, so the table can hold several rows with the same page number.
    EXPECT_FALSE(FlagOf(index, &IIndex::get_IsUnique));
  }
}

}  // namespace
}  // namespace morvath
