/*
 * Exercises the in-memory workspace and its factory through their COM interfaces, by checking the
 * HRESULT of each call and the state it leaves. Most tests share a fixture that makes a factory, a
 * workspace on it, a table and a point feature class, then ask the workspace for whichever
 * interface they need. Edit tests run session, operation, undo and session end in that order,
 * because each step's answer depends on the ones before it. Stream tests save a workspace to bytes
 * and load it back while the first is open, after it is deleted and after its factory is gone. The
 * later tests walk tables of calls to pin down which answer wins when an argument is null or an
 * operation has no answer.
 */
#include "morvath/inmemory/workspace/in_memory_workspace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/persistence/blobs.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/feature_class_internals.h"
#include "morvath/model/classes/geo_dataset.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/geometry/transformation.h"
#include "morvath/model/naming/class_names.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/model/rows/cursor_internals.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/selection_set.h"
#include "morvath/model/values/enum_bstr.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/metadata.h"
#include "morvath/model/workspace/query_def.h"
#include "morvath/model/workspace/release.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/workspace_properties.h"
#include "morvath/model/workspace/workspace_services.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/bytes/persistence.h"
#include "support/domains.h"
#include "support/geometries.h"
#include "support/in_memory_workspaces.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

// Opens the table by name on each call instead of counting through a held pointer, so a count also
// proves that the name still resolves. It serves feature classes too, since those open as tables.
// The checks are EXPECT because a fatal gtest assertion can't be used in a function that returns a
// value.
int64_t CountOf(IFeatureWorkspace* workspace, TextView name) {
  ITablePtr table;
  EXPECT_EQ(workspace->OpenTable(name, &table), S_OK);
  // No table has -1 rows, so a RowCount that leaves its out alone can't pass for an empty table.
  int64_t count = -1;
  EXPECT_EQ(table->RowCount(nullptr, &count), S_OK);
  return count;
}

// Gtest builds a new fixture for each test, so each one starts with its own factory and with
// "Owners" and "Wells" both empty. Several tests depend on exactly these two datasets being there:
// listings and counts change if another is added in SetUp.
class InMemoryWorkspaceTest : public testing::Test {
 protected:
  // The setup is here and not in a constructor because ASSERT needs a function returning void, and
  // a fatal failure in SetUp keeps the test body from running on null pointers.
  void SetUp() override {
    ASSERT_TRUE(factory);
    workspace = IFeatureWorkspacePtr(MakeInMemoryWorkspace(factory, u"scratch"));
    ASSERT_TRUE(workspace);
    // NAME is the first field declared, and RefusesEveryCutOfItsStream writes its text to field 0,
    // so a string field has to stay in front.
    ASSERT_EQ(
        workspace->CreateTable(u"Owners", MakeFields({MakeField(u"NAME", qeltFieldTypeString)}),
                               nullptr, nullptr, u"", &owners),
        S_OK);
    // The geometry field's name is given again to CreateFeatureClass below and read back through
    // the class's name object, so the three spellings of SHAPE must agree.
    const auto fields =
        MakeFields({MakeOIDField(u"OBJECTID"),
                    MakeGeometryField(u"SHAPE", qeltGeometryPoint, MakeSpatialReference(4326))});
    ASSERT_EQ(workspace->CreateFeatureClass(u"Wells", fields, nullptr, nullptr, qeltFTSimple,
                                            u"SHAPE", u"", &wells),
              S_OK);
  }

  // Places the point at (x, x), so the largest x added is also the XMax of the class's extent:
  // wells 1 and 2 give 2, well 1 alone gives 1. It returns the first failing HRESULT, which lets
  // callers assert on it, and it works both inside and outside an edit session.
  HRESULT AddWell(double x) {
    IFeaturePtr feature;
    RETURN_IF_FAILED(wells->CreateFeature(&feature));
    RETURN_IF_FAILED(feature->putref_Shape(MakePoint(x, x)));
    return feature->Store();
  }

  // Declared first, so it is destroyed last: the class, the table and the workspace let go of
  // their references before the factory does.
  IWorkspaceFactoryPtr factory = CreateObject<IWorkspaceFactory>(kInMemoryWorkspaceFactoryClass);
  IFeatureWorkspacePtr workspace;
  // This pointer and wells are the ones handed out at creation. Tests compare them with what the
  // workspace opens by name to see that it is the same object.
  ITablePtr owners;
  IFeatureClassPtr wells;
};

// Names match whatever their case, and the result code tells apart a name that isn't there, a name
// of the wrong kind and a name already taken.
TEST_F(InMemoryWorkspaceTest, OpensItsDatasetsByName) {
  ITablePtr table;
  EXPECT_EQ(workspace->OpenTable(u"OWNERS", &table), S_OK);
  // Pointer equality shows that opening by name hands out the existing table and doesn't build
  // another one over the same rows.
  EXPECT_EQ(table.Get(), owners.Get());
  IFeatureClassPtr featureClass;
  EXPECT_EQ(workspace->OpenFeatureClass(u"wells", &featureClass), S_OK);
  // "Owners" exists but is no feature class, hence E_NOINTERFACE; a name that isn't there at all,
  // as "Pipes" below, gives E_FAIL.
  EXPECT_EQ(workspace->OpenFeatureClass(u"Owners", &featureClass), E_NOINTERFACE);
  EXPECT_EQ(workspace->OpenTable(u"Pipes", &table), E_FAIL);
  // "owners" differs from "Owners" in case alone, so it counts as the same name and creation is
  // refused.
  EXPECT_EQ(workspace->CreateTable(u"owners", MakeFields({MakeField(u"N", qeltFieldTypeInteger)}),
                                   nullptr, nullptr, u"", &table),
            kErrorDatasetAlreadyExists);
  VARIANT_BOOL exists = VARIANT_FALSE;
  // "Wells" is a feature class, yet it is found when asked for as a table: existence follows the
  // rule that a feature class is also a table.
  EXPECT_EQ(IWorkspace2Ptr(workspace)->get_NameExists(qeltDTTable, u"Wells", &exists), S_OK);
  EXPECT_TRUE(exists);

  // A deleted class leaves the workspace, and stays usable, empty, for whoever holds it.
  ASSERT_EQ(IDatasetPtr(owners)->Delete(), S_OK);
  EXPECT_EQ(workspace->OpenTable(u"Owners", &table), E_FAIL);
  int64_t count = -1;
  EXPECT_EQ(owners->RowCount(nullptr, &count), S_OK);
  EXPECT_EQ(count, 0);
}

TEST_F(InMemoryWorkspaceTest, FindsItsDatasetsByNamesThatFoldAlike) {
  // Lower-casing keeps a final sigma and leaves letters beyond the basic plane alone; folding
  // does neither, and names are the same when they fold alike.
  const struct {
    const char16_t* created;
    const char16_t* sought;
  } cases[] = {
      {u"\u03A3\u03BF\u03C6\u03BF\u03C2", u"\u03A3\u039F\u03A6\u039F\u03A3"},
      {u"\U00010400Rivers", u"\U00010428RIVERS"},
  };
  // In the first pair the created name ends in U+03C2 and the sought one in U+03A3; both fold to
  // U+03C3, so the names are equal. In the second, U+10400 folds to U+10428. Each of those takes
  // two char16_t units, so folding has to work on whole code points and not on single units.
  for (const auto& [created, sought] : cases) {
    ITablePtr made, found;
    ASSERT_EQ(workspace->CreateTable(created, MakeFields({MakeField(u"N", qeltFieldTypeInteger)}),
                                     nullptr, nullptr, u"", &made),
              S_OK);
    EXPECT_EQ(workspace->OpenTable(sought, &found), S_OK) << ToUtf8(sought);
    EXPECT_EQ(found.Get(), made.Get());
    EXPECT_EQ(workspace->CreateTable(sought, MakeFields({MakeField(u"N", qeltFieldTypeInteger)}),
                                     nullptr, nullptr, u"", &found),
              kErrorDatasetAlreadyExists);
    // Unregisters by the other spelling, so removal must use the same folding as opening. The next
    // check then asks for the spelling used at creation and finds nothing.
    EXPECT_EQ(IFeatureWorkspaceImplPtr(workspace)->UnregisterTable(sought), S_OK);
    EXPECT_EQ(workspace->OpenTable(created, &found), E_FAIL);
  }
}

TEST_F(InMemoryWorkspaceTest, ListsItsDatasetsByType) {
  // Reads the datasets of one type twice, as objects and as name objects, expects the two lists to
  // be equal and returns the names. Each call from the test body therefore checks both
  // enumerators.
  const auto names = [&](qeltDatasetType type) {
    IEnumDatasetPtr datasets;
    EXPECT_EQ(IWorkspacePtr(workspace)->get_Datasets(type, &datasets), S_OK);
    // A null enumerator is read as an empty list, so a type with no datasets passes whether the
    // workspace hands out an empty enumerator or none.
    std::vector<String> listed;
    IDatasetPtr dataset;
    while (datasets && datasets->Next(&dataset) == S_OK) listed.push_back(NameOf(dataset));
    // Sorted because the order of enumeration is no part of what is tested; without it the
    // comparisons would depend on that order.
    std::sort(listed.begin(), listed.end());
    // Their names are listed alike.
    IEnumDatasetNamePtr names;
    EXPECT_EQ(IWorkspacePtr(workspace)->get_DatasetNames(type, &names), S_OK);
    std::vector<String> named;
    IDatasetNamePtr name;
    while (names && names->Next(&name) == S_OK) named.push_back(NameOf(name));
    std::sort(named.begin(), named.end());
    EXPECT_EQ(named, listed) << type;
    return listed;
  };
  const std::vector<String> both = {u"Owners", u"Wells"};
  const std::vector<String> onlyWells = {u"Wells"};
  EXPECT_EQ(names(qeltDTAny), both);
  // Asking for tables also lists feature classes, while the next two types leave the plain table
  // out. get_TableNames, tested in ManagesItsDatasetsByName, is narrower and leaves "Wells" out.
  EXPECT_EQ(names(qeltDTTable), both);
  EXPECT_EQ(names(qeltDTGeo), onlyWells);
  EXPECT_EQ(names(qeltDTFeatureClass), onlyWells);
  EXPECT_TRUE(names(qeltDTFeatureDataset).empty());
  EXPECT_TRUE(names(qeltDTRelationshipClass).empty());

  // A class's full name tells its kind and its workspace, and opens it again.
  INamePtr fullName;
  ASSERT_EQ(IDatasetPtr(wells)->get_FullName(&fullName), S_OK);
  // The pointer is empty if the name object lacks this interface, so the check after it has to
  // come before the first use.
  const IFeatureClassNamePtr wellsName(fullName);
  ASSERT_TRUE(wellsName);
  EXPECT_EQ(TextOf(wellsName, &IFeatureClassName::get_ShapeFieldName), String(u"SHAPE"));
  EXPECT_EQ(TextOf(IDatasetNamePtr(fullName), &IDatasetName::get_Category),
            String(u"InMemory Feature Class"));
  IUnknownPtr reopened;
  ASSERT_EQ(fullName->Open(&reopened), S_OK);
  // Compared as IUnknown because that is COM's rule for identity: pointers to different interfaces
  // of one object may differ, but its IUnknown is one.
  EXPECT_EQ(reopened, IUnknownPtr(wells));
}

// Follows one selection through three events. Undo takes it from 3 to 1 at once, a finished delete
// operation leaves it at 1, and the end of the session brings it to 0.
TEST_F(InMemoryWorkspaceTest, KeepsSelectionsCurrentAsEditsAreUndoneAndSessionsEnd) {
  const IWorkspaceEditPtr edit(workspace);
  // Added before the session starts, so the undo below can't take it back; it is the one well that
  // remains.
  ASSERT_EQ(AddWell(1), S_OK);
  ASSERT_EQ(edit->StartEditing(VARIANT_TRUE), S_OK);
  ASSERT_EQ(edit->StartEditOperation(), S_OK);
  // Both wells go into one operation, so a single undo removes both.
  ASSERT_EQ(AddWell(2), S_OK);
  ASSERT_EQ(AddWell(3), S_OK);
  ASSERT_EQ(edit->StopEditOperation(), S_OK);
  ISelectionSetPtr selection;
  // With a null filter the selection takes in each row, which is why it must be made after the
  // operation: it then holds ids that the undo will remove.
  ASSERT_EQ(ITablePtr(wells)->Select(nullptr, qeltSelectionTypeIDSet, qeltSelectionOptionNormal,
                                     nullptr, &selection),
            S_OK);
  EXPECT_EQ(ValueOf(selection, &ISelectionSet::get_Count), 3);
  ASSERT_EQ(edit->UndoEditOperation(), S_OK);
  EXPECT_EQ(ValueOf(selection, &ISelectionSet::get_Count), 1) << "the undone wells are gone";

  ASSERT_EQ(edit->StartEditOperation(), S_OK);
  // Deletes the last well. Its id stays in the selection past StopEditOperation and is dropped
  // when the session stops.
  ASSERT_EQ(ITablePtr(wells)->DeleteSearchedRows(nullptr), S_OK);
  ASSERT_EQ(edit->StopEditOperation(), S_OK);
  EXPECT_EQ(ValueOf(selection, &ISelectionSet::get_Count), 1) << "an operation alone keeps it";
  ASSERT_EQ(edit->StopEditing(VARIANT_TRUE), S_OK);
  EXPECT_EQ(ValueOf(selection, &ISelectionSet::get_Count), 0);
}

TEST_F(InMemoryWorkspaceTest, LeadsEveryDatasetThroughItsEditSession) {
  const IWorkspaceEditPtr edit(workspace);
  ASSERT_EQ(AddWell(1), S_OK);
  ASSERT_EQ(edit->StartEditing(VARIANT_TRUE), S_OK);
  // Starting a session that is already open answers S_FALSE: a success code, so FAILED is false
  // for it, but no second session.
  EXPECT_EQ(edit->StartEditing(VARIANT_TRUE), S_FALSE);
  ASSERT_EQ(edit->StartEditOperation(), S_OK);
  ASSERT_EQ(AddWell(2), S_OK);
  IRowPtr owner;
  // No Store follows, yet the count below is 1: creating the row is enough to add it to the table
  // and to make it part of the open operation.
  ASSERT_EQ(owners->CreateRow(&owner), S_OK);
  ASSERT_EQ(edit->StopEditOperation(), S_OK);
  EXPECT_TRUE(FlagOf(edit, &IWorkspaceEdit::HasEdits));
  EXPECT_EQ(CountOf(workspace, u"Wells"), 2);
  EXPECT_EQ(CountOf(workspace, u"Owners"), 1);

  // One undo on the workspace takes back the changes in both datasets, since the operation spans
  // them. Wells falls from 2 to 1 and Owners from 1 to 0.
  ASSERT_EQ(edit->UndoEditOperation(), S_OK);
  EXPECT_EQ(CountOf(workspace, u"Wells"), 1);
  EXPECT_EQ(CountOf(workspace, u"Owners"), 0);
  EXPECT_TRUE(FlagOf(edit, &IWorkspaceEdit::HasRedos));
  // Redone on purpose before the session ends, so that ending without saving has a live change in
  // each dataset to put back.
  ASSERT_EQ(edit->RedoEditOperation(), S_OK);
  EXPECT_EQ(CountOf(workspace, u"Owners"), 1);

  // Ending without saving puts back what was there before the session.
  ASSERT_EQ(edit->StopEditing(VARIANT_FALSE), S_OK);
  EXPECT_EQ(CountOf(workspace, u"Wells"), 1);
  EXPECT_EQ(CountOf(workspace, u"Owners"), 0);
  IEnvelopePtr extent;
  ASSERT_EQ(IGeoDatasetPtr(wells)->get_Extent(&extent), S_OK);
  EXPECT_EQ(ExtentOf(extent).XMax, 1);  // the undone well no longer widens it
}

TEST_F(InMemoryWorkspaceTest, TurnsUndoAndRedoOffAndOnInEveryDataset) {
  const IWorkspaceEditPtr edit(workspace);
  ASSERT_EQ(AddWell(1), S_OK);
  ASSERT_EQ(edit->StartEditing(VARIANT_TRUE), S_OK);
  ASSERT_EQ(edit->StartEditOperation(), S_OK);
  ASSERT_EQ(AddWell(2), S_OK);
  ASSERT_EQ(edit->StopEditOperation(), S_OK);
  EXPECT_TRUE(FlagOf(edit, &IWorkspaceEdit::HasUndos));

  // Turning undo off hides the finished operation without reverting it: both flags go false, the
  // undo answers S_FALSE, and the second well is still counted. A repeated call is harmless and
  // gives S_OK.
  ASSERT_EQ(edit->DisableUndoRedo(), S_OK);
  EXPECT_EQ(edit->DisableUndoRedo(), S_OK);
  EXPECT_FALSE(FlagOf(edit, &IWorkspaceEdit::HasUndos));
  EXPECT_FALSE(FlagOf(edit, &IWorkspaceEdit::HasEdits));
  EXPECT_EQ(edit->UndoEditOperation(), S_FALSE);
  EXPECT_EQ(CountOf(workspace, u"Wells"), 2);

  // The classes kept the operation done before, which can be undone once undo is on again.
  ASSERT_EQ(edit->EnableUndoRedo(), S_OK);
  // HasEdits doesn't come back with undo, though HasUndos does. The two flags are not two views of
  // the same state.
  EXPECT_FALSE(FlagOf(edit, &IWorkspaceEdit::HasEdits));
  EXPECT_TRUE(FlagOf(edit, &IWorkspaceEdit::HasUndos));
  EXPECT_FALSE(FlagOf(edit, &IWorkspaceEdit::HasRedos));
  // Undoes the operation finished before DisableUndoRedo, which proves that the record of it
  // lasted through the time undo was off.
  ASSERT_EQ(edit->UndoEditOperation(), S_OK);
  EXPECT_EQ(CountOf(workspace, u"Wells"), 1);
  EXPECT_TRUE(FlagOf(edit, &IWorkspaceEdit::HasRedos));
  ASSERT_EQ(edit->StopEditing(VARIANT_FALSE), S_OK);
}

TEST_F(InMemoryWorkspaceTest, ComesBackFromAStreamWithItsDatasets) {
  ASSERT_EQ(AddWell(1), S_OK);
  ASSERT_EQ(AddWell(4), S_OK);
  const IWorkspacePtr opened(workspace);
  const IMemoryBlobStreamPtr blob = NewBlob();
  ASSERT_EQ(SaveObject(blob, opened), S_OK);
  // Copied out of the blob because the same bytes are loaded twice, once while the first workspace
  // is open and once after it is deleted.
  const std::vector<uint8_t> saved(BlobBytes(blob).begin(), BlobBytes(blob).end());
  // The unique name is stored in the connection properties under CLSID; it is what the factory's
  // cache looks workspaces up by.
  const auto uniqueOf = [](IWorkspace* workspace) -> String {
    const Variant unique =
        PropertyOf(ObjectOf(workspace, &IWorkspace::get_ConnectionProperties), u"CLSID");
    return String(TextOf(unique));
  };

  // Its unique name is open still: the copy takes a new one.
  IUnknownPtr loaded;
  ASSERT_EQ(LoadObject(NewBlob(saved), &loaded), S_OK);
  const IWorkspacePtr copy(loaded);
  ASSERT_TRUE(copy);
  EXPECT_NE(uniqueOf(copy), uniqueOf(opened));
  // A path name is the workspace's name, a colon and its unique name, so the copy's differs from
  // the original's although both are called "scratch".
  EXPECT_EQ(TextOf(copy, &IWorkspace::get_PathName), u"scratch:" + uniqueOf(copy));
  const Variant database =
      PropertyOf(ObjectOf(copy, &IWorkspace::get_ConnectionProperties), u"DATABASE");
  EXPECT_EQ(String(TextOf(database)), String(u"scratch"));
  IWorkspacePtr cached;
  // The copy is found through the fixture's own factory, so loading joins the cache that is
  // already there and doesn't only return an object.
  ASSERT_EQ(IInMemoryWorkspaceFactoryImplPtr(factory)->OpenFromName(uniqueOf(copy), &cached), S_OK);
  EXPECT_EQ(IUnknownPtr(cached), IUnknownPtr(copy));
  EXPECT_EQ(CountOf(IFeatureWorkspacePtr(copy), u"Wells"), 2);
  // Owners was saved with no rows. CountOf also expects the table to open, so this shows that an
  // empty table survives the stream.
  EXPECT_EQ(CountOf(IFeatureWorkspacePtr(copy), u"Owners"), 0);
  ITablePtr wellsCopy;
  ASSERT_EQ(IFeatureWorkspacePtr(copy)->OpenTable(u"wells", &wellsCopy), S_OK);
  // A loaded class must point back at the copy that holds it, not at the workspace it was saved
  // from.
  EXPECT_EQ(IUnknownPtr(ObjectOf(IDatasetPtr(wellsCopy), &IDataset::get_Workspace)),
            IUnknownPtr(copy));

  // Once the first is gone, the stored name is free again.
  const String stored = uniqueOf(opened);
  // Deleting takes the workspace out of the cache and so frees its unique name. The name is read
  // before this step, and the second load then gets the stored one back instead of a new one.
  ASSERT_EQ(IDatasetPtr(opened)->Delete(), S_OK);
  ASSERT_EQ(LoadObject(NewBlob(saved), &loaded), S_OK);
  EXPECT_EQ(uniqueOf(IWorkspacePtr(loaded)), stored);

  // Load is called straight on a new object, without LoadObject around it, so the E_FAIL below is
  // the workspace's own answer.
  const IPersistStreamPtr fresh = CreateObject<IPersistStream>(kInMemoryWorkspaceClass);
  ASSERT_TRUE(fresh);
  const std::vector<uint8_t> newer = {0x02, 0x00};
  EXPECT_EQ(fresh->Load(NewBlob(newer)), E_FAIL);
}

// A plain TEST, because the fixture would hold a factory for the whole run and the load would find
// it.
TEST(InMemoryWorkspaceStream, IsSavedAgainOnceItsFactoryIsGone) {
  std::vector<uint8_t> saved;
  {
    const IWorkspaceFactoryPtr factory =
        CreateObject<IWorkspaceFactory>(kInMemoryWorkspaceFactoryClass);
    const IWorkspacePtr workspace = MakeInMemoryWorkspace(factory, u"brief");
    const IMemoryBlobStreamPtr blob = NewBlob();
    ASSERT_EQ(SaveObject(blob, workspace), S_OK);
    // The blob ends with this scope, so its bytes are copied to the vector outside it.
    saved.assign(BlobBytes(blob).begin(), BlobBytes(blob).end());
    // The cache is emptied while the factory is still at hand, before the scope releases the local
    // pointers.
    ASSERT_EQ(IWorkspaceFactoryImplPtr(factory)->RemoveAllFromCache(), S_OK);
  }
  // Nothing holds a factory: the one the load makes goes with it.
  IUnknownPtr loaded;
  ASSERT_EQ(LoadObject(NewBlob(saved), &loaded), S_OK);
  // The factory is null here, so the loaded workspace doesn't keep alive the factory that was made
  // for it. Saving below must therefore do without one.
  EXPECT_FALSE(ObjectOf(IWorkspacePtr(loaded), &IWorkspace::get_WorkspaceFactory));
  const IMemoryBlobStreamPtr again = NewBlob();
  EXPECT_EQ(SaveObject(again, loaded), S_OK);
}

// Checks name building and parsing first, then the property lookup, where an unsupported property
// still yields an object.
TEST_F(InMemoryWorkspaceTest, AnswersItsDialectAndProperties) {
  const ISQLSyntax2Ptr syntax(workspace);
  ASSERT_TRUE(syntax);
  BString qualified;
  ASSERT_EQ(syntax->QualifyColumnName(u"Wells", u"N", &qualified), S_OK);
  EXPECT_EQ(qualified.View(), TextView(u"Wells.N"));
  // An empty column name is an error, whereas QualifyTableName below accepts an empty table name
  // and answers with empty text, even though a database and an owner are given.
  EXPECT_EQ(syntax->QualifyColumnName(u"Wells", u"", &qualified), kErrorFieldInvalidName);
  EXPECT_EQ(syntax->QualifyTableName(u"db", u"owner", u"", &qualified), S_OK);
  EXPECT_EQ(qualified.View(), TextView());
  BString database, owner, table, column;
  // Reverses QualifyColumnName: "Wells.N" splits at the dot into the table "Wells" and the column
  // "N", and the database, which the text doesn't mention, comes back empty.
  ASSERT_EQ(syntax->ParseColumnName(u"Wells.N", &database, &owner, &table, &column), S_OK);
  EXPECT_EQ(table.View(), TextView(u"Wells"));
  EXPECT_EQ(column.View(), TextView(u"N"));
  EXPECT_EQ(database.View(), TextView());
  BString text;
  ASSERT_EQ(syntax->GetFunctionName(qeltSQL_ABS, &text), S_OK);
  EXPECT_EQ(text.View(), TextView(u"ABS"));
  // Kinds 1 to 4 have a character, as SpellsItsDialectAsTheLanguageDoes shows; 5 is the first
  // beyond them and gets S_FALSE, not an error.
  EXPECT_EQ(syntax->GetSpecialCharacter(static_cast<qeltSQLSpecialCharacters>(5), &text), S_FALSE);
  // The value is a Variant made from a double, which is refused as an argument and not converted
  // to a date.
  EXPECT_EQ(syntax->FormatDatetime(Variant(1.5), qeltSQLDatetimeDate, &text), E_INVALIDARG);

  const IWorkspacePropertiesPtr properties(workspace);
  ASSERT_TRUE(properties);
  const struct {
    int32_t group, type;
    HRESULT result;
    Variant value;
  } cases[] = {{1, 1, S_OK, Variant(true)},
               {1, 9, S_OK, Variant(false)},
               {2, 7, S_OK, Variant(int32_t{64})},
               {1, 5, S_FALSE, Variant()},
               {3, 1, S_FALSE, Variant()}};
  // For group 1, type 5 the call answers S_FALSE but still gives a property object, whose
  // IsSupported is false and whose value is an empty Variant. Callers can thus read the object
  // without testing the result first, and the pointer check holds for each row of the table.
  for (const auto& [group, type, result, value] : cases) {
    IWorkspacePropertyPtr property;
    EXPECT_EQ(properties->get_Property(static_cast<qeltWorkspacePropertyGroupType>(group), type,
                                       &property),
              result);
    ASSERT_TRUE(property);
    EXPECT_EQ(FlagOf(property, &IWorkspaceProperty::get_IsSupported), result == S_OK);
    Variant answered;
    ASSERT_EQ(property->get_PropertyValue(&answered), S_OK);
    EXPECT_EQ(answered, value) << group << " " << type;
  }
}

TEST_F(InMemoryWorkspaceTest, ManagesItsDatasetsByName) {
  const IFeatureWorkspaceImplPtr registry(workspace);
  ASSERT_TRUE(registry);
  INamePtr wellsName;
  ASSERT_EQ(IDatasetPtr(wells)->get_FullName(&wellsName), S_OK);
  // Passes the same name object to either list, so what differs between the two results comes from
  // the method called. The lists aren't sorted, since each is expected to hold one name.
  const auto listed = [&](bool featureClasses) {
    IEnumDatasetNamePtr names;
    EXPECT_EQ(featureClasses ? registry->get_FeatureClassNames(IDatasetNamePtr(wellsName), &names)
                             : registry->get_TableNames(IDatasetNamePtr(wellsName), &names),
              S_OK);
    std::vector<String> read;
    IDatasetNamePtr name;
    while (names && names->Next(&name) == S_OK) read.push_back(NameOf(name));
    return read;
  };
  // The feature class is left out here, unlike in get_Datasets with qeltDTTable, which lists both.
  EXPECT_EQ(listed(false), std::vector<String>{u"Owners"});
  EXPECT_EQ(listed(true), std::vector<String>{u"Wells"});

  const IFeatureWorkspaceManagePtr manage(workspace);
  VARIANT_BOOL can = VARIANT_FALSE;
  ASSERT_EQ(manage->CanDelete(wellsName, &can), S_OK);
  EXPECT_TRUE(can);
  // Deletes through the name object alone. The name object outlives the class it names and is used
  // again below to ask about it.
  ASSERT_EQ(manage->DeleteByName(IDatasetNamePtr(wellsName)), S_OK);
  ITablePtr gone;
  // FindTable answers S_FALSE for a missing name where OpenTable answers E_FAIL, so a caller can
  // look without treating absence as an error.
  EXPECT_EQ(registry->FindTable(u"Wells", &gone), S_FALSE);
  // The question itself still succeeds for a class that is gone; the answer is in the out, which
  // held true from the call before and must be overwritten.
  ASSERT_EQ(manage->CanDelete(wellsName, &can), S_OK);
  EXPECT_FALSE(can);

  const IVornastRelease2Ptr release(workspace);
  VARIANT_BOOL supported = VARIANT_FALSE;
  ASSERT_EQ(release->get_DatasetSupported(qeltDTFeatureClass, &supported), S_OK);
  EXPECT_TRUE(supported);
  ASSERT_EQ(release->get_DatasetSupported(qeltDTFeatureDataset, &supported), S_OK);
  EXPECT_FALSE(supported);
  EXPECT_EQ(release->Upgrade(), kErrorNotSupported);

  // A class that is left is described as a data element, whose name opens it again.
  const IWorkspaceDataElements2Ptr elements(workspace);
  IDataElementPtr element;
  // Uses owners because the feature class was deleted above.
  ASSERT_EQ(elements->GetDatasetDataElement(owners, nullptr, &element), S_OK);
  ASSERT_TRUE(element);
  EXPECT_EQ(TextOf(element, &IDataElement::get_Name), String(u"Owners"));
}

TEST_F(InMemoryWorkspaceTest, IsKeptInItsFactorysCache) {
  const IInMemoryWorkspaceFactoryImplPtr cache(factory);
  const IWorkspacePtr opened(workspace);
  const Variant uniqueName =
      PropertyOf(ObjectOf(opened, &IWorkspace::get_ConnectionProperties), u"CLSID");
  // Checked before bstrVal is read, since that union member is valid only for this type.
  ASSERT_EQ(uniqueName.vt, VT_BSTR);
  // A GUID in braces: 32 hex digits, 4 hyphens and 2 braces make 38 characters.
  EXPECT_EQ(TextView(uniqueName.bstrVal).size(), 38u);

  IWorkspacePtr found;
  // The unique name is looked up without regard to case, so its lower-cased form finds the same
  // workspace.
  EXPECT_EQ(cache->OpenFromName(ToLower(TextView(uniqueName.bstrVal)), &found), S_OK);
  EXPECT_EQ(IUnknownPtr(found), IUnknownPtr(opened));
  // OpenFromFile goes by the workspace's own name and not its unique name, again whatever the
  // case.
  EXPECT_EQ(factory->OpenFromFile(u"SCRATCH", &found), S_OK);
  EXPECT_EQ(IUnknownPtr(found), IUnknownPtr(opened));
  // A CLSID that is a number and not text is an error, E_FAIL, while a well-formed name that isn't
  // cached gives S_FALSE.
  EXPECT_EQ(factory->Open(MakePropertySet({{u"CLSID", Variant(12)}}), &found), E_FAIL);
  EXPECT_EQ(cache->AddToCache(opened), S_OK);  // once is enough

  // Deleting the workspace also takes it out of the cache, so the lookup below finds nothing and
  // removing it again has nothing to do: both answer S_FALSE.
  EXPECT_EQ(IDatasetPtr(opened)->Delete(), S_OK);
  EXPECT_EQ(cache->OpenFromName(TextView(uniqueName.bstrVal), &found), S_FALSE);
  EXPECT_EQ(IWorkspaceFactoryImplPtr(factory)->RemoveFromCache(opened), S_FALSE);

  BString first, second;
  ASSERT_EQ(cache->get_UniqueName(&first), S_OK);
  // Each request must give a new name, even though no workspace has taken the first one yet.
  ASSERT_EQ(cache->get_UniqueName(&second), S_OK);
  EXPECT_NE(TextView(first), TextView(second));
}

TEST_F(InMemoryWorkspaceTest, NamesItselfByItsPathName) {
  const IDatasetPtr dataset(workspace);
  // Fetches the full name anew on each call, so a browse name set in between shows up. If the
  // object isn't a workspace name, it records the failure and returns an empty string instead of
  // going through a null pointer.
  const auto browseNameOfFullName = [&] {
    const IWorkspaceNamePtr name(ObjectOf(dataset, &IDataset::get_FullName));
    EXPECT_TRUE(name);
    return name ? TextOf(name, &IWorkspaceName::get_BrowseName) : String();
  };
  const String pathName = TextOf(IWorkspacePtr(workspace), &IWorkspace::get_PathName);
  EXPECT_TRUE(pathName.starts_with(u"scratch:{"));
  EXPECT_EQ(browseNameOfFullName(), pathName);
  // Until a browse name is set, the path name stands in for it; once set, the new one is what the
  // name object reports.
  ASSERT_EQ(dataset->put_BrowseName(u"Survey"), S_OK);
  EXPECT_EQ(browseNameOfFullName(), String(u"Survey"));
}

/// A workspace of another kind in the cache, which counts how often it is told to disconnect.
class ConnectedWorkspace final : public Implements<IWorkspace, IWorkspaceConnection> {
 public:
  // The CLSID property is all the cache needs to file and find this workspace.
  explicit ConnectedWorkspace(TextView uniqueName)
      : properties_(MakePropertySet({{u"CLSID", Variant(uniqueName)}})) {}
  // Public so that the test can read it after the workspace has left the cache.
  int disconnects = 0;

  // The one question about the workspace that gets a real answer. The rest of the interface
  // methods, apart from the counting Disconnect, say they are not implemented, so the test also
  // shows that the cache works without them.
  HRESULT get_ConnectionProperties(IPropertySet** properties) override {
    return Answer(properties, properties_);
  }
  HRESULT get_WorkspaceFactory(IWorkspaceFactory** factory) override {
    return NotImplemented(factory);
  }
  HRESULT get_Datasets(qeltDatasetType, IEnumDataset** datasets) override {
    return NotImplemented(datasets);
  }
  HRESULT get_DatasetNames(qeltDatasetType, IEnumDatasetName** names) override {
    return NotImplemented(names);
  }
  HRESULT get_PathName(BSTR* path) override { return NotImplemented(path); }
  HRESULT get_Type(qeltWorkspaceType* type) override { return NotImplemented(type); }
  HRESULT IsDirectory(VARIANT_BOOL* isDirectory) override { return NotImplemented(isDirectory); }
  HRESULT Exists(VARIANT_BOOL* exists) override { return NotImplemented(exists); }
  HRESULT ExecuteSQL(TextView) override { return E_NOTIMPL; }

  HRESULT Create() override { return E_NOTIMPL; }
  HRESULT Connect() override { return E_NOTIMPL; }
  HRESULT Disconnect() override {
    ++disconnects;
    return E_FAIL;  // ignored: the workspace leaves the cache all the same
  }
  HRESULT get_IsConnected(VARIANT_BOOL* connected) override { return NotImplemented(connected); }
  HRESULT IsConnectedAs(IPropertySet*, VARIANT_BOOL* same) override { return NotImplemented(same); }
  HRESULT put_ConnectionProperties(IPropertySet*) override { return E_NOTIMPL; }
  HRESULT putref_WorkspaceFactory(IWorkspaceFactory*) override { return E_NOTIMPL; }
  HRESULT put_PathName(TextView) override { return E_NOTIMPL; }

 private:
  IPropertySetPtr properties_;
};

// A workspace of a foreign kind is cached next to the fixture's own, then both are let go at once.
// The test holds its own reference to the object, so the count can still be read afterwards.
TEST_F(InMemoryWorkspaceTest, DisconnectsEveryWorkspaceItLetsGo) {
  const IInMemoryWorkspaceFactoryImplPtr cache(factory);
  // Unique names match as other names do: by case folding, in which a final sigma is a sigma.
  const auto connected = MakeObject<ConnectedWorkspace>(u"{elsewhere-\u03C2}");
  ASSERT_EQ(cache->AddToCache(IWorkspacePtr(connected->AsUnknown())), S_OK);
  IWorkspacePtr found;
  EXPECT_EQ(cache->OpenFromName(u"{ELSEWHERE-\u03A3}", &found), S_OK);
  // The object has two interface bases, so it is cast to IWorkspace first: the comparison has to
  // be between addresses of the same base.
  EXPECT_EQ(found.Get(), static_cast<IWorkspace*>(connected.Get()));

  // S_OK although Disconnect returned E_FAIL: a workspace that fails to disconnect must not keep
  // itself or the others in the cache. The count of 1 shows it was told once and not again.
  ASSERT_EQ(IWorkspaceFactoryImplPtr(factory)->RemoveAllFromCache(), S_OK);
  EXPECT_EQ(connected->disconnects, 1);
  EXPECT_EQ(cache->OpenFromName(u"{ELSEWHERE-\u03A3}", &found), S_FALSE);
  // The fixture's workspace is gone as well, which shows that the failed disconnect didn't stop
  // the emptying.
  EXPECT_EQ(factory->OpenFromFile(u"scratch", &found), S_FALSE);
}

TEST_F(InMemoryWorkspaceTest, SpellsItsDialectAsTheLanguageDoes) {
  const ISQLSyntax5Ptr syntax(workspace);
  ASSERT_TRUE(syntax);
  BString text;
  ASSERT_EQ(syntax->GetInvalidCharacters(&text), S_OK);
  EXPECT_EQ(text.View(), TextView(u"`~@#$%^&*()-+=|\\,<>?/{}.!'[]:; \r\n"));
  ASSERT_EQ(syntax->GetInvalidStartingCharacters(&text), S_OK);
  // The list of invalid characters with the ten digits added before the closing space, carriage
  // return and line feed: a digit may appear in a name but not begin it.
  EXPECT_EQ(text.View(), TextView(u"`~@#$%^&*()-+=|\\,<>?/{}.!'[]:;0123456789 \r\n"));
  IEnumBSTRPtr words;
  ASSERT_EQ(syntax->GetKeywords(&words), S_OK);
  std::vector<String> keywords;
  // Any result other than S_OK ends the loop, and the text is copied into the vector because the
  // same BString receives the next word.
  for (BString word; words->Next(&word) == S_OK;) keywords.emplace_back(word.View());
  // Vectors are compared element by element, so the order of the keywords is checked too, not only
  // which ones there are.
  EXPECT_EQ(keywords,
            (std::vector<String>{u"AND", u"AS", u"ASC", u"BY", u"DESC", u"FOR", u"FROM", u"IN",
                                 u"IS", u"LIKE", u"NOT", u"NULL", u"OR", u"ORDER"}));

  // Functions are given by number and cast when called, so this table ties each numeric value to
  // its spelling whatever the enumerators are called.
  const struct {
    int32_t function;
    const char16_t* name;
  } functions[] = {{20, u"ABS"},
                   {38, u"COSH"},
                   {33, u"LOG10"},
                   {36, u"TRUNCATE"},
                   {43, u"CHAR_LENGTH"},
                   {45, u"POSITION"},
                   {52, u"CURRENT_TIMESTAMP"},
                   {41, u"EXTRACT"},
                   {51, u"CAST"}};
  for (const auto& [function, name] : functions) {
    EXPECT_EQ(syntax->GetFunctionName(static_cast<qeltSQLFunctionName>(function), &text), S_OK);
    EXPECT_EQ(text.View(), TextView(name)) << function;
  }
  for (int32_t kind = 1; kind <= 4; ++kind) {
    ASSERT_EQ(syntax->GetSpecialCharacter(static_cast<qeltSQLSpecialCharacters>(kind), &text),
              S_OK);
    // Kind 1 is the percent sign and kind 2 the underscore; 3 and 4 both answer with the double
    // quote.
    EXPECT_EQ(text.View(), TextView(kind == 1 ? u"%" : kind == 2 ? u"_" : u"\"")) << kind;
  }
}

// Every proper prefix of a saved stream must fail to load, wherever the cut falls, instead of
// giving a workspace with part of its data.
TEST_F(InMemoryWorkspaceTest, RefusesEveryCutOfItsStream) {
  // Each dataset gets a row, one with a geometry and one with text, so that cuts fall inside
  // stored values as well as inside the structure around them.
  ASSERT_EQ(AddWell(1), S_OK);
  IRowPtr owner;
  ASSERT_EQ(owners->CreateRow(&owner), S_OK);
  ASSERT_EQ(owner->put_Value(0, Variant(u"someone")), S_OK);
  ASSERT_EQ(owner->Store(), S_OK);
  const IMemoryBlobStreamPtr blob = NewBlob();
  ASSERT_EQ(SaveObject(blob, IWorkspacePtr(workspace)), S_OK);
  // A span owns nothing, so the blob has to stay alive and unchanged for as long as the loop reads
  // from it.
  const std::span<const uint8_t> saved = BlobBytes(blob);
  // Runs from the empty stream to one byte short of the whole: a stream of 10 bytes would be tried
  // at lengths 0 to 9. The full length is left out because that one does load.
  for (size_t cut = 0; cut < saved.size(); ++cut) {
    IUnknownPtr loaded;
    EXPECT_TRUE(FAILED(
        LoadObject(NewBlob(std::vector<uint8_t>(saved.begin(), saved.begin() + cut)), &loaded)))
        << cut << " of " << saved.size() << " bytes";
  }
}

/// An interface pointer that no answer gives, to see whether an out was written.
template <class T>
T* Stale() {
  // The address points to no object and is only ever compared with null or overwritten. It has to
  // stay in a raw pointer, since a smart pointer would call Release through it when destroyed.
  return reinterpret_cast<T*>(uintptr_t{0x5a5a});
}

TEST_F(InMemoryWorkspaceTest, ClearsWhatItWasAskedForWhereItHasNoAnswer) {
  const ITableImplPtr table(wells);
  const IFeatureClassImplPtr features(wells);
  const IFeatureWorkspaceImplPtr registry(workspace);
  // The calls below go through these pointers, so an interface that is not supported has to stop
  // the test here.
  ASSERT_TRUE(table && features && registry);
  // Each call starts its outs from values that no answer gives, or passes them null, and tells
  // whether every out came back cleared.
  const struct {
    const char* name;
    // When given is false the outs are passed as null, the locals keep their starting values and
    // cleared comes back false; the loop reads it only after the call with given true.
    std::function<HRESULT(bool given, bool& cleared)> call;
  } cases[] = {
      {"ImportEditHasErrors",
       [&](bool given, bool& cleared) {
         VARIANT_BOOL has = VARIANT_TRUE;
         const HRESULT hr = table->ImportEditHasErrors(given ? &has : nullptr);
         cleared = has == VARIANT_FALSE;
         return hr;
       }},
      {"ImportEditErrorNext",
       [&](bool given, bool& cleared) {
         int64_t oid = 7;
         // Starts as a failure because the cleared state of an error out is S_OK; starting from
         // S_OK would hide a call that never wrote it.
         HRESULT error = E_FAIL;
         const HRESULT hr =
             table->ImportEditErrorNext(given ? &oid : nullptr, given ? &error : nullptr);
         // Both outs have to be cleared, so a call that resets one and forgets the other fails.
         cleared = oid == 0 && error == S_OK;
         return hr;
       }},
      {"get_NetworkSourceID",
       [&](bool given, bool& cleared) {
         int32_t id = 7;
         const HRESULT hr = table->get_NetworkSourceID(given ? &id : nullptr);
         cleared = id == 0;
         return hr;
       }},
      {"get_ControllerDatasetType",
       [&](bool given, bool& cleared) {
         // Any starting value will do that isn't the zero value compared with below, or an
         // untouched out would look cleared.
         auto type = qeltDTTopology;
         const HRESULT hr = table->get_ControllerDatasetType(given ? &type : nullptr);
         cleared = type == qeltDatasetType{};
         return hr;
       }},
      {"get_SecondaryControllerDatasetType",
       [&](bool given, bool& cleared) {
         auto type = qeltDTTopology;
         const HRESULT hr = table->get_SecondaryControllerDatasetType(given ? &type : nullptr);
         cleared = type == qeltDatasetType{};
         return hr;
       }},
      {"GetProjectionHintInfo",
       [&](bool given, bool& cleared) {
         auto direction = qeltTransformReverse;
         ITransformation* transformation = Stale<ITransformation>();
         int32_t hint = 7;
         // Both spatial references are real in either run, so the outs are the only arguments that
         // can cause the E_POINTER.
         const HRESULT hr = features->GetProjectionHintInfo(
             MakeSpatialReference(4326), MakeSpatialReference(3857), given ? &direction : nullptr,
             given ? &transformation : nullptr, given ? &hint : nullptr);
         cleared = direction == qeltTransformDirection{} && !transformation && hint == 0;
         return hr;
       }},
      {"CreateSpatialReference",
       [&](bool given, bool& cleared) {
         int32_t id = 7;
         const HRESULT hr =
             registry->CreateSpatialReference(MakeSpatialReference(4326), given ? &id : nullptr);
         cleared = id == 0;
         return hr;
       }},
      {"ReadSpatialReference",
       [&](bool given, bool& cleared) {
         ISpatialReference* reference = Stale<ISpatialReference>();
         const HRESULT hr = registry->ReadSpatialReference(1, given ? &reference : nullptr);
         cleared = !reference;
         return hr;
       }},
      {"get_WorkspaceDatasetExtensions",
       [&](bool given, bool& cleared) {
         ISet* extensions = Stale<ISet>();
         const HRESULT hr = registry->get_WorkspaceDatasetExtensions(given ? &extensions : nullptr);
         cleared = !extensions;
         return hr;
       }},
  };
  // With outs given, the call must clear them and say E_NOTIMPL; with null outs it must say
  // E_POINTER. The second result shows that pointers are checked even in an operation that does
  // nothing else.
  for (const auto& [name, call] : cases) {
    bool cleared = false;
    EXPECT_EQ(call(true, cleared), E_NOTIMPL) << name;
    EXPECT_TRUE(cleared) << name;
    EXPECT_EQ(call(false, cleared), E_POINTER) << name;
  }
}

TEST_F(InMemoryWorkspaceTest, RefusesANullArgumentBeforeSayingItHasNoAnswer) {
  // Only supplies a real query definition for the OpenFeatureQuery cases. Declared before
  // queryDef, it is destroyed after it.
  TempWorkspace stored;
  IQueryDefPtr queryDef;
  ASSERT_EQ(stored.Features()->CreateQueryDef(&queryDef), S_OK);
  const IWorkspaceNamePtr name(ObjectOf(IDatasetPtr(workspace), &IDataset::get_FullName));
  IRowPtr row;
  // The row, the cursor and the objects that follow are real arguments, so that a call with given
  // true can't be refused for a null one.
  ASSERT_EQ(owners->CreateRow(&row), S_OK);
  ICursorPtr rows;
  ASSERT_EQ(owners->Search(nullptr, VARIANT_FALSE, &rows), S_OK);
  const ICursorImplPtr cursor(rows);
  const ISpatialReferencePtr reference = MakeSpatialReference(4326);
  const IDomainPtr domain = MakeRangeDomain(u"Depths", 0, 100);
  const IUIDPtr classId = MakeUID(kInMemoryTableClass);
  const IPropertySetPtr properties = MakePropertySet({});
  const IQueryFilterPtr filter = MakeQueryFilter();

  const IWorkspaceFactory2Ptr files(factory);
  const IWorkspaceFactoryImplPtr connections(factory);
  const ITableImplPtr table(wells);
  const IClassSchemaEdit2Ptr schema(wells);
  const ISubtypesPtr subtypes(wells);
  const IFeatureClassImplPtr features(wells);
  // Also covers name and cursor, which are passed as arguments: were either null, the call that
  // should say E_NOTIMPL would be testing a null instead.
  ASSERT_TRUE(name && cursor && files && connections && table && schema && subtypes && features);
  // Each call passes real arguments, or the one it names null, to an operation that has no answer.
  const auto text = [](bool given) { return given ? u"Sites" : nullptr; };
  // A method with several checked arguments gets one case for each, with the others real, so a
  // failure names the argument whose check is missing.
  const struct {
    const char* name;
    std::function<HRESULT(bool given)> call;
  } cases[] = {
      {"OpenFeatureDataset",
       [&](bool given) {
         IFeatureDatasetPtr out;
         return workspace->OpenFeatureDataset(text(given), &out);
       }},
      {"CreateFeatureDataset",
       [&](bool given) {
         IFeatureDatasetPtr out;
         return workspace->CreateFeatureDataset(text(given), reference, &out);
       }},
      {"OpenFeatureQuery, its name",
       [&](bool given) {
         IFeatureDatasetPtr out;
         return workspace->OpenFeatureQuery(text(given), queryDef, &out);
       }},
      {"OpenFeatureQuery, its definition",
       [&](bool given) {
         IFeatureDatasetPtr out;
         return workspace->OpenFeatureQuery(u"Sites", given ? queryDef : nullptr, &out);
       }},
      {"ContainsWorkspace",
       [&](bool given) {
         VARIANT_BOOL out = VARIANT_TRUE;
         // The second argument is null in both runs and the first run still expects E_NOTIMPL, so
         // only the folder counts as required here.
         return factory->ContainsWorkspace(text(given), nullptr, &out);
       }},
      {"Copy, its source",
       [&](bool given) {
         IWorkspaceNamePtr out;
         VARIANT_BOOL copied = VARIANT_TRUE;
         return factory->Copy(given ? name : nullptr, u"elsewhere", &out, &copied);
       }},
      {"Copy, its folder",
       [&](bool given) {
         IWorkspaceNamePtr out;
         VARIANT_BOOL copied = VARIANT_TRUE;
         return factory->Copy(name, text(given), &out, &copied);
       }},
      {"Move, its folder",
       [&](bool given) {
         VARIANT_BOOL moved = VARIANT_TRUE;
         return factory->Move(name, text(given), &moved);
       }},
      {"OpenFromString",
       [&](bool given) {
         IWorkspacePtr out;
         return files->OpenFromString(text(given), &out);
       }},
      {"get_ConnectionProperties",
       [&](bool given) {
         IPropertySetPtr out;
         return connections->get_ConnectionProperties(text(given), &out);
       }},
      {"DeleteSearchedRowsInBatch",
       [&](bool given) { return table->DeleteSearchedRowsInBatch(given ? filter : nullptr); }},
      {"SetEditorTrackingValues",
       [&](bool given) { return table->SetEditorTrackingValues(given ? row : nullptr, true); }},
      {"AddCursor", [&](bool given) { return table->AddCursor(given ? cursor : nullptr); }},
      {"RemoveCursor", [&](bool given) { return table->RemoveCursor(given ? cursor : nullptr); }},
      {"AlterInstanceCLSID",
       [&](bool given) { return schema->AlterInstanceCLSID(given ? classId : nullptr); }},
      {"AlterClassExtensionProperties",
       [&](bool given) {
         return schema->AlterClassExtensionProperties(given ? properties : nullptr);
       }},
      {"AlterDomain",
       [&](bool given) { return schema->AlterDomain(u"SHAPE", given ? domain : nullptr); }},
      {"putref_Domain",
       [&](bool given) { return subtypes->putref_Domain(0, u"SHAPE", given ? domain : nullptr); }},
      {"ChangeSpatialReference",
       [&](bool given) { return features->ChangeSpatialReference(given ? reference : nullptr); }},
      {"ChangePrecision",
       [&](bool given) { return features->ChangePrecision(given ? reference : nullptr, true); }},
      {"GetProjectionHintInfo",
       [&](bool given) {
         qeltTransformDirection direction{};
         ITransformationPtr transformation;
         int32_t hint = 0;
         // The second reference and the outs are given in both runs, which leaves the first
         // reference as the only null.
         return features->GetProjectionHintInfo(given ? reference : nullptr, reference, &direction,
                                                &transformation, &hint);
       }},
  };
  // The order of checks is what matters: the same operation must answer E_POINTER for the null,
  // and E_NOTIMPL only once its arguments are in order. Here name is the label of the case and
  // hides the workspace name declared above.
  for (const auto& [name, call] : cases) {
    EXPECT_EQ(call(true), E_NOTIMPL) << name;
    EXPECT_EQ(call(false), E_POINTER) << name;
  }
}

TEST_F(InMemoryWorkspaceTest, ClearsItsOutsBeforeRefusingANullArgument) {
  // Outs that hold something, as a caller's reused variables may; no reference is taken.
  const IFieldPtr field = MakeField(u"N", qeltFieldTypeInteger);
  // A borrowed pointer: field keeps the reference, so the callee may overwrite this one with null
  // but must not release what it held.
  IField* stored = field.Get();
  EXPECT_EQ(IFeatureWorkspaceManagePtr(workspace)->ValidateField(nullptr, &stored), E_POINTER);
  EXPECT_EQ(stored, nullptr);

  const IWorkspaceNamePtr own(ObjectOf(IDatasetPtr(workspace), &IDataset::get_FullName));
  // Borrowed in the same way from own, which still holds the name after the out is cleared.
  IWorkspaceName* name = own.Get();
  EXPECT_EQ(factory->GetWorkspaceName(u"", nullptr, &name), E_POINTER);
  EXPECT_EQ(name, nullptr);

  // An ordinary array posing as a BSTR. It was never allocated as one, so the callee has to
  // overwrite the pointer without freeing the old value.
  char16_t text[] = u"kept";
  BSTR connection = text;
  EXPECT_EQ(IWorkspaceFactoryImplPtr(factory)->get_ConnectionString(nullptr, &connection),
            E_POINTER);
  EXPECT_EQ(connection, nullptr);
}

// Unlike the operations without an answer tested above, these work for a real name, so each row
// expects S_OK first and E_POINTER for the null.
TEST_F(InMemoryWorkspaceTest, RefusesANullName) {
  const IWorkspaceMetadataImplPtr metadata(workspace);
  const IWorkspaceMetadataEditImplPtr metadataEdit(workspace);
  const IFeatureWorkspaceManagePtr manage(workspace);
  const ISQLSyntax3Ptr syntax(workspace);
  ASSERT_TRUE(metadata && metadataEdit && manage && syntax);
  // Each call gives the name, or passes it null, and answers as it would for any name.
  const auto text = [](bool given) { return given ? u"Wells" : nullptr; };
  // One name, "Wells", serves all the cases, so it has to be valid as a table, as a feature class
  // and as an identifier within the length limit.
  const struct {
    const char* name;
    std::function<HRESULT(bool given)> call;
  } cases[] = {
      {"OpenTable",
       [&](bool given) {
         ITablePtr table;
         return workspace->OpenTable(text(given), &table);
       }},
      {"OpenFeatureClass",
       [&](bool given) {
         IFeatureClassPtr features;
         return workspace->OpenFeatureClass(text(given), &features);
       }},
      {"get_Metadata",
       [&](bool given) {
         IPropertySetPtr out;
         return metadata->get_Metadata(qeltDTFeatureClass, text(given), &out);
       }},
      {"get_CanEditMetadata",
       [&](bool given) {
         VARIANT_BOOL can = VARIANT_TRUE;
         return metadataEdit->get_CanEditMetadata(qeltDTFeatureClass, text(given), &can);
       }},
      {"IsRegisteredAsObjectClass",
       [&](bool given) {
         VARIANT_BOOL registered = VARIANT_TRUE;
         return manage->IsRegisteredAsObjectClass(text(given), &registered);
       }},
      {"TruncateToLimit",
       [&](bool given) {
         BString truncated;
         return syntax->TruncateToLimit(qeltIdentifierField, text(given), &truncated);
       }},
  };
  // The call with a real name comes first as a control: without it, a method that refused
  // everything with E_POINTER would pass.
  for (const auto& [name, call] : cases) {
    EXPECT_EQ(call(true), S_OK) << name;
    EXPECT_EQ(call(false), E_POINTER) << name;
  }
}

}  // namespace
}  // namespace morvath
