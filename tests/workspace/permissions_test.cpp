#include <gtest/gtest.h>

#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/naming/class_names.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/workspace/schema_lock.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/storage/sqlite/connection_properties.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"
#include "morvath/workspace/fdb_workspace.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

IDatasetNamePtr NameOfKind(const GUID& nameClass, TextView name) {
  const auto made = CreateObject<IDatasetName>(nameClass);
  made->put_Name(name);
  return made;
}

IDatasetNamePtr FeatureClassName(TextView name, qeltFeatureType type) {
  const auto made = NameOfKind(kFeatureClassNameClass, name);
  IFeatureClassNamePtr(made)->put_FeatureType(type);
  return made;
}

class Permissions : public testing::TestWithParam<SchemaForm> {
 protected:
  bool May(HRESULT (FdbWorkspace::*question)(IName*, VARIANT_BOOL*), IDatasetName* name) {
    VARIANT_BOOL can = VARIANT_TRUE;
    EXPECT_OK((workspace_.*question)(INamePtr(name), &can));
    return can != VARIANT_FALSE;
  }

  /// Whether the name can be locked exclusively now, so that no lock was left behind.
  bool IsFree(TextView name) {
    const IWorkspaceSchemaLockImplPtr locks(temp_.Get());
    if (FAILED(locks->AcquireSchemaLock(name, qeltExclusiveSchemaLock))) return false;
    locks->FreeSchemaLock(name);
    return true;
  }

  const TempWorkspace temp_{GetParam()};
  FdbWorkspace& workspace_ = static_cast<FdbWorkspace&>(*temp_.Get());
};

TEST_P(Permissions, FollowTheKindOfDataset) {
  const auto deletion =
      static_cast<HRESULT (FdbWorkspace::*)(IName*, VARIANT_BOOL*)>(&FdbWorkspace::CanDelete);
  const auto renaming =
      static_cast<HRESULT (FdbWorkspace::*)(IName*, VARIANT_BOOL*)>(&FdbWorkspace::CanRename);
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
  const auto notADataset = CreateObject<IName>(kWorkspaceNameClass);
  EXPECT_EQ(workspace_.CanDelete(notADataset, &can), E_FAIL);
}

TEST_P(Permissions, AlteringAClassThatNoneHasIsAFailure) {
  EXPECT_EQ(workspace_.AlterInstanceCLSID(u"Nothing", nullptr), E_INVALIDARG);
  const HRESULT missing =
      GetParam() == SchemaForm::kCatalog ? kErrorItemNotFound : kErrorTableNotFound;
  EXPECT_EQ(workspace_.AlterInstanceCLSID(u"Nothing", MakeUID(kObjectClass)), missing);
  EXPECT_TRUE(IsFree(u"Nothing"));
  EXPECT_EQ(workspace_.AlterClassExtensionCLSID(u"Nothing", nullptr, nullptr), missing);
  EXPECT_TRUE(IsFree(u"Nothing"));
}

TEST(AlteringAStoredClass, ChangesItsRecord) {
  const TempWorkspace temp(SchemaForm::kPerKind);
  temp.PlainSql(
      "INSERT INTO KIV_ObjectClasses (ID, Name, CLSID, EXTCLSID) VALUES "
      "(1, 'Owners', '{F94F7533-9FDF-11D0-BEC7-00805F7C4268}', "
      "'{7A566981-C114-11D2-8A28-006097AFF44E}')");
  auto& workspace = static_cast<FdbWorkspace&>(*temp.Get());
  ASSERT_OK(workspace.AlterClassExtensionCLSID(u"Owners", nullptr, nullptr));
  EXPECT_EQ(temp.PlainSql("SELECT EXTCLSID FROM KIV_ObjectClasses"), "NULL");
  ASSERT_OK(workspace.AlterInstanceCLSID(u"Owners", MakeUID(kObjectClass)));
  EXPECT_EQ(temp.PlainSql("SELECT CLSID FROM KIV_ObjectClasses"), ToUtf8(GuidToText(kObjectClass)));
}

/// A workspace whose datasets may not be deleted, apart from system and delta tables.
class RestrictedWorkspace final : public Implements<sqlite::SqliteWorkspace> {
 public:
  RestrictedWorkspace() { restrictedDeletion_ = true; }
};

TEST(RestrictedDeletion, AllowsOnlySystemAndDeltaTables) {
  const TempWorkspace temp;
  auto workspace = MakeObject<RestrictedWorkspace>();
  ASSERT_OK(workspace->put_ConnectionProperties(
      MakePropertySet({{kDatabaseProperty, Variant(temp.Path())}})));
  ASSERT_OK(workspace->put_PathName(temp.Path()));
  ASSERT_OK(workspace->Connect());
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
  workspace->Disconnect();
}

INSTANTIATE_TEST_SUITE_P(, Permissions, testing::ValuesIn(kBothSchemaForms));

}  // namespace
}  // namespace morvath
