/*
 * Checks the objects that refer to a workspace without being part of it: names that open it or its
 * datasets, the field checker, and domains. A mock workspace and a mock factory take the place of
 * a database, and the factory is registered under a class id so that names can find it as they
 * would a real one. The tests then watch which calls arrive and with which arguments.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <vector>

#include "morvath/core/enumerators/enum_bstr.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/schema/field_checker.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"
#include "support/errors.h"
#include "support/mock_workspace.h"
#include "support/round_trip.h"

namespace morvath {
namespace {

using testing::_;
using testing::NiceMock;
using testing::Return;

// Gives each test a workspace that opens under a single path and a factory reachable through the
// class registry. The default answers are set in the constructor, and a test adds its own
// expectations where the call itself matters.
class WorkspaceLinks : public testing::Test {
 protected:
  WorkspaceLinks() {
    ON_CALL(*factory_, GetClassID).WillByDefault([&](IUID** id) {
      // The name has to learn this id from the factory, since the id is what leads back to the
      // factory after a trip through a stream.
      return Answer(id, MakeUID(factoryClass_));
    });
    ON_CALL(*factory_, OpenFromFile).WillByDefault([&](TextView path, IWorkspace** opened) {
      return path == u"/data/city" ? Answer(opened, workspace_) : E_INVALIDARG;
    });
  }

  /// As read back from a stream, so that it must find its factory by class id.
  IWorkspaceNamePtr StoredName(IPropertySet* properties = nullptr) {
    const auto name = CreateObject<IWorkspaceNameInit>(kWorkspaceNameClass);
    EXPECT_OK(name->Init(u"/data/city", properties, factory_));
    return IWorkspaceNamePtr(ThroughStream(name));
  }

  ComPtr<MockWorkspace> workspace_ = MakeObject<NiceMock<MockWorkspace>>();
  ComPtr<MockWorkspaceFactory> factory_ = MakeObject<NiceMock<MockWorkspaceFactory>>();
  // A new id for each fixture keeps its registration apart from those of others.
  const GUID factoryClass_ = NewGuid();
  // Declared last because it uses the id and the factory. It is also destroyed first, so the
  // registry never leads to a factory that is gone.
  const ClassRegistration registered_{factoryClass_,
                                      [this](IUnknown*, const GUID& iid, void** out) {
                                        // Hands out the one mock instead of a new object, so
                                        // expectations set on it see the calls made through the
                                        // registry.
                                        return factory_->QueryInterface(iid, out);
                                      }};
};

TEST_F(WorkspaceLinks, AWorkspaceNameOpensByItsPropertiesOrElseByItsPath) {
  IUnknownPtr opened;
  // No properties are stored here, so opening goes by the path, through OpenFromFile.
  ASSERT_OK(INamePtr(StoredName())->Open(&opened));
  EXPECT_TRUE(IsSameObject(opened, workspace_));

  const IWorkspaceNamePtr name = StoredName(MakePropertySet({{u"DATABASE", u"/data/city"}}));
  // A new path must reach both the browse name, which is its last part, and the DATABASE property,
  // as the factory is opened with the properties and would otherwise get the old place.
  name->put_PathName(u"/data/moved");
  EXPECT_EQ(TextOf(name, &IWorkspaceName::get_BrowseName), String(u"moved"));
  EXPECT_CALL(*factory_, Open).WillOnce([&](IPropertySet* properties, IWorkspace** workspace) {
    EXPECT_EQ(PropertyOf(properties, u"DATABASE"), Variant(u"/data/moved"));
    return Answer(workspace, workspace_);
  });
  EXPECT_OK(INamePtr(name)->Open(&opened));
}

TEST_F(WorkspaceLinks, ADatasetNameOpensByTheOperationForItsType) {
  const TextView pipes = u"Pipes";
  // E_ABORT serves as a marker: when it comes back from opening a name, the call went through to
  // the workspace and its result was passed on unchanged.
  EXPECT_CALL(*workspace_, OpenTable(pipes, _)).WillOnce(Return(E_ABORT));
  // Twice, because a raster catalog is opened as a feature class as well.
  EXPECT_CALL(*workspace_, OpenFeatureClass(pipes, _)).Times(2).WillRepeatedly(Return(E_ABORT));
  EXPECT_CALL(*workspace_, OpenFeatureDataset(pipes, _)).WillOnce(Return(E_ABORT));
  EXPECT_CALL(*workspace_, OpenRelationshipClass(pipes, _)).WillOnce(Return(E_ABORT));
  EXPECT_CALL(*workspace_, OpenExtensionDataset(qeltDTTraceNetwork, pipes, _))
      .WillOnce(Return(E_ABORT));
  // Opening takes two steps: the workspace name first finds the workspace by its path, and then
  // the operation for the type runs on it.
  const auto open = [&](const GUID& classId) {
    const auto name = CreateObject<IDatasetName>(classId);
    name->put_Name(pipes);
    name->putref_WorkspaceName(StoredName());
    IUnknownPtr opened;
    return INamePtr(name)->Open(&opened);
  };
  for (const GUID& classId :
       {kTableNameClass, kFeatureClassNameClass, kRasterCatalogNameClass, kFeatureDatasetNameClass,
        kRelationshipClassNameClass, kTraceNetworkNameClass}) {
    EXPECT_EQ(open(classId), E_ABORT);
  }
  // No operation of the workspace belongs to this type, so the error comes from the name itself.
  EXPECT_EQ(open(kRasterDatasetNameClass), kErrorNotSupported);
}

TEST_F(WorkspaceLinks, TheFieldCheckerFollowsTheDialect) {
  // The dialect of this workspace forbids #, reserves two words and cuts names to six characters.
  ON_CALL(*workspace_, GetInvalidCharacters).WillByDefault([](BSTR* out) {
    return Answer(out, u"#");
  });
  ON_CALL(*workspace_, GetKeywords).WillByDefault([](IEnumBSTR** out) {
    return Answer(out, MakeObject<EnumBSTR>(std::vector<String>{u"SELECT", u"ORDER"}));
  });
  ON_CALL(*workspace_, TruncateToLimit)
      .WillByDefault([](qeltIdentifierType, TextView name, BSTR* out) {
        return Answer(out, name.substr(0, 6));
      });
  const auto checker = CreateObject<IFieldChecker>(kFieldCheckerClass);
  ASSERT_OK(checker->putref_ValidateWorkspace(workspace_));

  const auto fields = MakeFields();
  for (const char16_t* name : {u"1$#", u"order", u"selection", u"diameter1", u"diameter2"}) {
    fields->AddField(MakeField(name, qeltFieldTypeInteger));
  }
  IFieldsPtr fixed;
  ASSERT_OK(checker->Validate(fields, nullptr, &fixed));
  std::vector<String> names;
  ForEachField(fixed, [&](int32_t, IField* field) { names.push_back(NameOf(field)); });
  // The # turns into an underscore, and order matches ORDER without regard to case and gets one
  // added. Cutting selection gives select, now a reserved word, so its last letter makes way for
  // the underscore. Both diameters are cut to diamet; the second gives up two letters for _1 and
  // so stays within six.
  EXPECT_EQ(names, (std::vector<String>{u"1$_", u"order_", u"selec_", u"diamet", u"diam_1"}));

  BString table;
  int32_t errors = 0;
  ASSERT_OK(checker->ValidateTableName(u"Select", &table, &errors));
  EXPECT_TRUE(table == u"Select_" && errors == qeltNameErrorReservedWord);
}

TEST_F(WorkspaceLinks, ADomainFreesTheLockItTookEvenAfterARename) {
  const auto domain = CreateObject<IDomain>(kRangeDomainClass);
  IDomainBindingPtr(domain)->putref_Workspace(workspace_);
  String locked;
  // The first attempt fails, and the domain must not take the lock as held, or the second request
  // would never reach the workspace. The second notes the name that was locked.
  EXPECT_CALL(*workspace_, AcquireSchemaLock(_, qeltExclusiveSchemaLock))
      .WillOnce(Return(E_ACCESSDENIED))
      .WillOnce([&](TextView name, qeltSchemaLock) {
        locked = name;
        return S_OK;
      });
  EXPECT_EQ(ISchemaLockPtr(domain)->ChangeSchemaLock(qeltExclusiveSchemaLock), E_ACCESSDENIED);
  EXPECT_OK(ISchemaLockPtr(domain)->ChangeSchemaLock(qeltExclusiveSchemaLock));

  domain->put_Name(u"Renamed");
  // The lock must be freed under the name it was taken with, not the new one. The expectation is
  // set here because only now is that name known.
  EXPECT_CALL(*workspace_, FreeSchemaLock(TextView(locked))).WillOnce(Return(S_OK));
  EXPECT_OK(ISchemaLockPtr(domain)->ChangeSchemaLock(qeltSharedSchemaLock));
}

TEST_F(WorkspaceLinks, ADomainOutlivesItsWorkspaceAndItsCloneIsUnbound) {
  const auto domain = CreateObject<IDomainBinding>(kCodedValueDomainClass);
  domain->putref_Workspace(workspace_);
  IDomainBindingPtr clone;
  ASSERT_OK(CloneObject(domain, &clone));
  EXPECT_TRUE(ObjectOf(domain, &IDomainBinding::get_Workspace));
  EXPECT_FALSE(ObjectOf(clone, &IDomainBinding::get_Workspace));
  // Gives up the fixture's reference. The domain then reports no workspace, which shows that it
  // does not keep the workspace alive itself.
  workspace_ = nullptr;
  EXPECT_FALSE(ObjectOf(domain, &IDomainBinding::get_Workspace));
}

}  // namespace
}  // namespace morvath
