/*
 * Asks a workspace whether datasets may be deleted or renamed, and changes the class and extension
 * ids of stored classes. The questions take name objects built in memory, so no dataset has to
 * exist and the answer follows from the kind, the name and the feature type that the name object
 * carries. A scripted extension then joins the vote, and a workspace subclass with restricted
 * deletion narrows the answers. The parameterized tests run for both schema forms, while the
 * others pick their own workspace.
 */
#include <gtest/gtest.h>

#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/extensions.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/errors/object_classes.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/naming/class_names.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/workspace/schema_lock.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/storage/sqlite/connection_properties.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"
#include "morvath/workspace/fdb_workspace.h"
#include "support/dataset_extension_double.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

// The name is not attached to a workspace or to a stored dataset; it carries just its kind and its
// text.
IDatasetNamePtr NameOfKind(const GUID& nameClass, TextView name) {
  const auto made = CreateObject<IDatasetName>(nameClass);
  made->put_Name(name);
  return made;
}

// Converting to IFeatureClassNamePtr asks the same object for another interface, so the type set
// through it is still there when the dataset name is returned.
IDatasetNamePtr FeatureClassName(TextView name, qeltFeatureType type) {
  const auto made = NameOfKind(kFeatureClassNameClass, name);
  IFeatureClassNamePtr(made)->put_FeatureType(type);
  return made;
}

class Permissions : public testing::TestWithParam<SchemaForm> {
 protected:
  // The question comes as a member pointer, so one helper serves both deletion and renaming. `can`
  // starts as true, so a false answer must have been written by the call.
  bool May(HRESULT (FdbWorkspace::*question)(IName*, VARIANT_BOOL*), IDatasetName* name) {
    VARIANT_BOOL can = VARIANT_TRUE;
    EXPECT_OK((workspace_.*question)(INamePtr(name), &can));
    return can != VARIANT_FALSE;
  }

  /// Whether the name can be locked exclusively now, so that no lock was left behind.
  bool IsFree(TextView name) {
    const IWorkspaceSchemaLockImplPtr locks(temp_.Get());
    // The probe takes the lock itself. When that fails there is nothing to free, and when it
    // succeeds the lock is freed at once so that the next probe of the same name can succeed too.
    if (FAILED(locks->AcquireSchemaLock(name, qeltExclusiveSchemaLock))) return false;
    locks->FreeSchemaLock(name);
    return true;
  }

  // Must stay declared before `workspace_`: members are initialized in the order of their
  // declaration, and the reference is bound to the workspace that this one holds.
  const TempWorkspace temp_{GetParam()};
  FdbWorkspace& workspace_ = static_cast<FdbWorkspace&>(*temp_.Get());
};

TEST_P(Permissions, FollowTheKindOfDataset) {
  // The cast picks the overload that takes an IName; without it the address of an overloaded
  // method has no single type for `auto` to deduce.
  const auto deletion =
      static_cast<HRESULT (FdbWorkspace::*)(IName*, VARIANT_BOOL*)>(&FdbWorkspace::CanDelete);
  const auto renaming =
      static_cast<HRESULT (FdbWorkspace::*)(IName*, VARIANT_BOOL*)>(&FdbWorkspace::CanRename);
  // Kind and feature type decide apart from each other: a TIN is renamable but not deletable,
  // while among feature classes type 8 refuses both and type 9 allows both.
  const struct {
    IDatasetNamePtr name;
    bool deletable;
    bool renamable;
  } cases[] = {
      {NameOfKind(kRasterCatalogNameClass, u"Images"), true, true},
      {NameOfKind(kTinNameClass, u"Surface"), false, true},
      {NameOfKind(kTableNameClass, u"Owners"), true, true},
      {FeatureClassName(u"Roads", qeltFTSimple), true, true},
      {FeatureClassName(u"Labels", static_cast<qeltFeatureType>(8)), false, false},
      {FeatureClassName(u"Junctions", static_cast<qeltFeatureType>(9)), true, true},
  };
  for (const auto& [name, deletable, renamable] : cases) {
    EXPECT_EQ(May(deletion, name), deletable) << ToUtf8(NameOf(name));
    EXPECT_EQ(May(renaming, name), renamable) << ToUtf8(NameOf(name));
  }
  VARIANT_BOOL can = VARIANT_TRUE;
  EXPECT_EQ(workspace_.CanDelete(static_cast<IName*>(nullptr), &can), E_POINTER);
  // A workspace name is an IName but names no dataset, which gives E_FAIL, unlike the E_POINTER of
  // a null name.
  const auto notADataset = CreateObject<IName>(kWorkspaceNameClass);
  EXPECT_EQ(workspace_.CanDelete(notADataset, &can), E_FAIL);
}

TEST_P(Permissions, AlteringAClassThatNoneHasIsAFailure) {
  // The null id is reported even though the class is missing as well. For the extension below,
  // null is a legal value that clears it, so there the missing class is what gets reported.
  EXPECT_EQ(workspace_.AlterInstanceCLSID(u"Nothing", nullptr), E_INVALIDARG);
  const HRESULT missing =
      GetParam() == SchemaForm::kCatalog ? kErrorItemNotFound : kErrorTableNotFound;
  EXPECT_EQ(workspace_.AlterInstanceCLSID(u"Nothing", MakeUID(kObjectClass)), missing);
  // A failed change must not keep its schema lock, or the class name would stay blocked for later
  // callers.
  EXPECT_TRUE(IsFree(u"Nothing"));
  EXPECT_EQ(workspace_.AlterClassExtensionCLSID(u"Nothing", nullptr, nullptr), missing);
  EXPECT_TRUE(IsFree(u"Nothing"));
}

TEST(AlteringAStoredClass, ChangesItsRecord) {
  const TempWorkspace temp(SchemaForm::kPerKind);
  // Only the record is planted, with no table behind it, so both changes have to work from the row
  // of KIV_ObjectClasses alone.
  temp.PlainSql(
      "INSERT INTO KIV_ObjectClasses (ID, Name, CLSID, EXTCLSID) VALUES "
      "(1, 'Owners', '{F94F7533-9FDF-11D0-BEC7-00805F7C4268}', "
      "'{7A566981-C114-11D2-8A28-006097AFF44E}')");
  auto& workspace = static_cast<FdbWorkspace&>(*temp.Get());
  ASSERT_OK(workspace.AlterClassExtensionCLSID(u"Owners", nullptr, nullptr));
  // PlainSql shows a database null as the text NULL, so this tells a cleared extension from an
  // empty text.
  EXPECT_EQ(temp.PlainSql("SELECT EXTCLSID FROM KIV_ObjectClasses"), "NULL");
  ASSERT_OK(workspace.AlterInstanceCLSID(u"Owners", MakeUID(kObjectClass)));
  EXPECT_EQ(temp.PlainSql("SELECT CLSID FROM KIV_ObjectClasses"), ToUtf8(GuidToText(kObjectClass)));
}

/// The dataset extension of cadastral fabrics, present in the workspace, answers for the datasets
/// that the kind of dataset leaves to the extensions.
TEST(ExtensionVote, DecidesForTheDatasetsThatItsKindLeavesOpen) {
  const TempWorkspace temp(SchemaForm::kPerKind);
  temp.PlainSql(
      "INSERT INTO KIV_ExtensionDatasets (DatasetType, Name, DatasetID) VALUES (22, 'Parcels', 5)");
  HRESULT answer = S_OK;
  VARIANT_BOOL vote = VARIANT_FALSE;
  std::vector<String> asked;
  // Captures by reference, so that changing `vote` or `answer` between two questions changes what
  // the registered extension says. `asked` records each name it was consulted about.
  const auto decide = [&](IName* name, VARIANT_BOOL* can) {
    asked.push_back(NameOf(IDatasetNamePtr(name)));
    *can = vote;
    return answer;
  };
  const ClassRegistration fabric = RegisterDatasetExtension(
      kCadastralFabricExtensionClass,
      std::make_shared<DatasetExtensionScript>(DatasetExtensionScript{
          .type = qeltDTCadastralFabric, .canDelete = decide, .canRename = decide}));
  auto& workspace = static_cast<FdbWorkspace&>(*temp.Get());
  // Returns the code and the answer together, because an extension can refuse with a failure code
  // or with a plain false, and the two are treated differently.
  const auto ask = [&](auto question, IDatasetName* name) {
    VARIANT_BOOL can = VARIANT_TRUE;
    const HRESULT result = (workspace.*question)(INamePtr(name), &can);
    return std::pair(result, can != VARIANT_FALSE);
  };
  const auto deletion =
      static_cast<HRESULT (FdbWorkspace::*)(IName*, VARIANT_BOOL*)>(&FdbWorkspace::CanDelete);
  const auto renaming =
      static_cast<HRESULT (FdbWorkspace::*)(IName*, VARIANT_BOOL*)>(&FdbWorkspace::CanRename);
  const IDatasetNamePtr table = NameOfKind(kTableNameClass, u"Owners");
  const IDatasetNamePtr roads = FeatureClassName(u"Roads", qeltFTSimple);
  const IDatasetNamePtr images = NameOfKind(kRasterCatalogNameClass, u"Images");

  // By its kind alone a table is deletable, as is a simple feature class, so false here can only
  // come from the extension's vote.
  EXPECT_EQ(ask(deletion, table), std::pair(S_OK, false));
  EXPECT_EQ(ask(deletion, roads), std::pair(S_OK, false));
  // Whose kind decides is not asked; a table is renamed without asking.
  EXPECT_EQ(ask(deletion, images), std::pair(S_OK, true));
  EXPECT_EQ(ask(renaming, table), std::pair(S_OK, true));
  // Four questions have been put, but two reached the extension: deleting the raster catalog and
  // renaming the table were settled without it.
  EXPECT_EQ(asked, (std::vector<String>{u"Owners", u"Roads"}));
  vote = VARIANT_TRUE;
  EXPECT_EQ(ask(deletion, table), std::pair(S_OK, true));

  // A feature dataset is renamed only as the vote says; its refusal is the answer.
  const IDatasetNamePtr hydro = NameOfKind(kFeatureDatasetNameClass, u"Hydro");
  EXPECT_EQ(ask(renaming, hydro), std::pair(S_OK, true));
  // The same failure code has two outcomes: for the feature dataset and the table it is returned
  // as it is, while for the feature class it becomes S_OK with a false answer.
  answer = E_ACCESSDENIED;
  EXPECT_EQ(ask(renaming, hydro).first, E_ACCESSDENIED);
  EXPECT_EQ(ask(deletion, table).first, E_ACCESSDENIED);
  // Of a feature class only the codes of the extensions that own classes pass.
  EXPECT_EQ(ask(deletion, roads), std::pair(S_OK, false));
  answer = kErrorClassInGeometricNetwork;
  EXPECT_EQ(ask(deletion, roads).first, kErrorClassInGeometricNetwork);
}

/// A workspace whose datasets may not be deleted, apart from system and delta tables.
class RestrictedWorkspace final : public Implements<sqlite::SqliteWorkspace> {
 public:
  // Set in the constructor, so the restriction is in force before the workspace connects.
  RestrictedWorkspace() { restrictedDeletion_ = true; }
};

TEST(RestrictedDeletion, AllowsOnlySystemAndDeltaTables) {
  const TempWorkspace temp;
  // A second workspace on the file that `temp` has already set up, since the restriction belongs
  // to the workspace object and not to the database.
  auto workspace = MakeObject<RestrictedWorkspace>();
  ASSERT_OK(workspace->put_ConnectionProperties(
      MakePropertySet({{kDatabaseProperty, Variant(temp.Path())}})));
  ASSERT_OK(workspace->put_PathName(temp.Path()));
  ASSERT_OK(workspace->Connect());
  // The prefixes are matched without regard to case. "kiv_" frees a name of either kind, "Delta_"
  // frees a table but not a TIN, and "KIV" without its underscore is an ordinary name.
  const struct {
    IDatasetNamePtr name;
    bool deletable;
  } cases[] = {
      {NameOfKind(kTableNameClass, u"kiv_scratch"), true},
      {NameOfKind(kTinNameClass, u"kiv_surface"), true},
      {NameOfKind(kTableNameClass, u"Delta_12"), true},
      {NameOfKind(kTinNameClass, u"DELTA_surface"), false},
      {NameOfKind(kTableNameClass, u"Owners"), false},
      {NameOfKind(kTableNameClass, u"KIV"), false},
  };
  for (const auto& [name, deletable] : cases) {
    VARIANT_BOOL can = VARIANT_FALSE;
    ASSERT_OK(workspace->CanDelete(INamePtr(name), &can));
    EXPECT_EQ(can != VARIANT_FALSE, deletable) << ToUtf8(NameOf(name));
  }
  // Closes this connection while `temp`, which owns the file, still exists.
  workspace->Disconnect();
}

INSTANTIATE_TEST_SUITE_P(, Permissions, testing::ValuesIn(kBothSchemaForms));

}  // namespace
}  // namespace morvath
