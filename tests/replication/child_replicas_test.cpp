/*
 * Registers child replicas in a real SQLite workspace and checks the HRESULT, what the replica
 * registry then finds, and how a child is derived from its parent. The workspace has no versions
 * of its own, so VersionedConnection opens the same file and answers for versioning, the
 * registration hook and rasters with small recording objects. Those objects write into lists that
 * the connection owns, and the tests read the lists after the calls. Fields such as refused,
 * refusedTable, rasters and the hook's result make one chosen step fail, and must be set before
 * the call they are to affect.
 */
#include "morvath/replication/child_replicas.h"

#include "morvath/core/enumerators/simple_enumerator.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/class_ids/replicas.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/errors/versioning.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/model/replicas/gp_replica_description.h"
#include "morvath/model/replicas/replica_description.h"
#include "morvath/model/versions/version.h"
#include "morvath/model/versions/versioned_object.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/raster_workspace.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/workspace_replicas.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/platform/com/stream.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"
#include "support/errors.h"
#include "support/sqlite_connections.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using DatasetEnum = SimpleEnumerator2<IEnumReplicaDataset, IReplicaDataset>;

// Builds a replica with no datasets and a new GUID, the key by which the tests look it up
// afterwards. Its name depends only on type and access, so a test that registers the same pair
// more than once gives each replica a name of its own.
IReplicaPtr NewReplica(qeltReplicaType type, qeltReplicaAccessType access) {
  const auto replica = CreateObject<IReplicaEdit>(kReplicaClass);
  replica->put_Name(Format(u"Copy_%d_%d", int32_t{type}, int32_t{access}));
  replica->put_ReplicaGuid(GuidToText(NewGuid()));
  replica->put_ReplicaType(type);
  replica->put_AccessType(access);
  IReplicaImplPtr(replica)->putref_ReplicaDatasets(
      MakeObject<DatasetEnum>(std::vector<IReplicaDatasetPtr>{}));
  return IReplicaPtr(replica);
}

class ChildReplicas : public testing::TestWithParam<SchemaForm> {
 protected:
  TempWorkspace workspace_{GetParam()};
};

TEST_P(ChildReplicas, AWorkspaceWithoutVersionsTakesOnlyWhatItCanSync) {
  // Two-way replicas pass here only when the child is read-only; the check-out passes even though
  // both sides may write. The two refusals have different codes because one lacks versions for its
  // access type and the other for archiving.
  const struct {
    qeltReplicaType type;
    qeltReplicaAccessType access;
    HRESULT expected;
  } cases[] = {
      {qeltReplicaTypeTwoWay, qeltReplicaBothReadWrite, kErrorReplicaAccessNeedsVersioning},
      {qeltReplicaTypeTwoWay, qeltReplicaParentReadOnly, kErrorArchivingNeedsVersioning},
      {qeltReplicaTypeTwoWay, qeltReplicaChildReadOnly, S_OK},
      {qeltReplicaTypeCheckOut, qeltReplicaBothReadWrite, S_OK},
  };
  for (const auto& [type, access, expected] : cases) {
    const IReplicaPtr replica = NewReplica(type, access);
    EXPECT_EQ(KIVReplicationUtil::RegisterChildReplica(replica, workspace_, VARIANT_TRUE), expected)
        << type << " " << access;
    IReplicaPtr found;
    // A refused replica must leave nothing behind: looking up its GUID then gives S_FALSE, which
    // is a success code, so the exact value is compared.
    EXPECT_EQ(workspace_.As<IWorkspaceReplicas2>()->get_ReplicaByGuid(
                  TextOf(replica, &IReplica::get_ReplicaGuid), &found),
              expected == S_OK ? S_OK : S_FALSE);
  }
}

TEST_P(ChildReplicas, TheChildOfAParentReplicaIsRegisteredOnceWithoutItsCredentials) {
  // The child connects back to the parent's workspace, which was opened with credentials.
  const auto parentWorkspace = MakeObject<sqlite::SqliteWorkspace>();
  ASSERT_OK(parentWorkspace->put_ConnectionProperties(
      MakePropertySet({{sqlite::kDatabaseProperty, workspace_.Path()},
                       {u"USER", Variant(u"editor")},
                       {u"PASSWORD", Variant(u"pw-9")}})));
  ASSERT_OK(parentWorkspace->put_PathName(workspace_.Path()));
  ASSERT_OK(parentWorkspace->Connect());
  const IReplicaPtr parent = NewReplica(qeltReplicaTypeTwoWay, qeltReplicaChildReadOnly);
  IReplicaImplPtr(parent)->putref_Workspace(static_cast<IWorkspace*>(parentWorkspace.Get()));
  const auto partner = CreateObject<IWorkspaceName>(kWorkspaceNameClass);
  // The parent's own partner points elsewhere, to show that the child's connection is not copied
  // from it.
  partner->putref_ConnectionProperties(
      MakePropertySet({{u"DATABASE", Variant(u"/data/child.sqlite")}}));
  IReplicaEditPtr(parent)->putref_ConnectionInfo(partner);
  // The parent's ID of 12 must not be passed on: the child is expected to have -1, as it is not
  // registered yet.
  IReplicaEditPtr(parent)->put_ReplicaID(12);

  IGPReplicaPtr child;
  ASSERT_OK(KIVReplicationUtil::GetChildReplicaFromParentReplica(parent, &child));
  EXPECT_EQ(ValueOf(child, &IGPReplica::get_Role, qeltReplicaRoleParent), qeltReplicaRoleChild);
  EXPECT_EQ(ValueOf(child, &IGPReplica::get_ID), -1);
  const String text = TextOf(child, &IGPReplica::get_ConnectionText);
  EXPECT_NE(text.Find(workspace_.Path()), -1) << ToUtf8(text);
  EXPECT_EQ(text.Find(u"/data/child.sqlite"), -1);
  for (const char16_t* credential : {u"pw-9", u"USER", u"PASSWORD", u"editor"}) {
    EXPECT_EQ(text.FindNoCase(credential), -1) << ToUtf8(credential);
  }
  // The parent's workspace keeps them.
  const IPropertySetPtr kept =
      ObjectOf(parentWorkspace.Get(), &IWorkspace::get_ConnectionProperties);
  EXPECT_EQ(PropertyOf(kept, u"PASSWORD").AsString(), u"pw-9");

  ASSERT_OK(KIVReplicationUtil::RegisterChildReplica(child, workspace_));
  // The second call passes the same child, which the workspace now holds, and must be refused
  // rather than add a second entry.
  EXPECT_EQ(KIVReplicationUtil::RegisterChildReplica(child, workspace_),
            kErrorReplicaAlreadyRegistered);
}

TEST_P(ChildReplicas, TheChildTakesTheParentsTimesOnlyWhenItArchives) {
  // The parent gets all three times in both rounds, so empty times in the second round show that
  // they were held back, not that there were none.
  for (const bool archives : {true, false}) {
    const IReplicaPtr parent = NewReplica(qeltReplicaTypeTwoWay, qeltReplicaParentReadOnly);
    IReplicaArchivingPtr(parent)->put_UseArchiving(ToVariantBool(archives));
    const IReplicaImplPtr times(parent);
    // Dates are counted in days, so 45000.25 is six in the morning of day 45000. The fractions are
    // exact in binary, which lets the test compare doubles for equality, and the three values
    // differ so that swapped times would be noticed.
    times->put_MyTime(Variant::Date(45000.25));
    times->put_SibTime(Variant::Date(45001.5));
    times->put_SibMyTime(Variant::Date(45002.75));

    IGPReplicaPtr child;
    ASSERT_OK(KIVReplicationUtil::GetChildReplicaFromParentReplica(parent, &child));
    const IGPReplicaArchivingPtr archiving(child);
    ASSERT_TRUE(archiving);
    EXPECT_EQ(FlagOf(archiving, &IGPReplicaArchiving::get_UseArchiving), archives);
    Variant mine, sibling, siblingMine;
    ASSERT_OK(archiving->GetTimes(&mine, &sibling, &siblingMine));
    if (archives) {
      // Each time keeps its slot: the parent's MyTime arrives as the first value, and is not
      // exchanged with the sibling's on the way to the child.
      EXPECT_EQ(mine.AsDouble(), 45000.25);
      EXPECT_EQ(sibling.AsDouble(), 45001.5);
      EXPECT_EQ(siblingMine.AsDouble(), 45002.75);
    } else {
      EXPECT_TRUE(mine.IsNullOrEmpty());
      EXPECT_TRUE(sibling.IsNullOrEmpty());
      EXPECT_TRUE(siblingMine.IsNullOrEmpty());
    }
  }
}

TEST_P(ChildReplicas, TheChildOfAnArchivingOneWayReplicaHasADescriptionThatSaysSo) {
  // Both types are one-way, and only the archiving one may set the flag, so the second round
  // guards against a flag that is set for every one-way replica.
  for (const qeltReplicaType type : {qeltReplicaTypeOneWayArchive, qeltReplicaTypeOneWay}) {
    const IReplicaPtr parent = NewReplica(type, qeltReplicaChildReadOnly);
    const auto own = CreateObject<IReplicaDescriptionImpl>(kReplicaDescriptionClass);
    const auto name = CreateObject<IDatasetName>(kTableNameClass);
    name->put_Name(u"Parcels");
    int32_t index = -1;
    ASSERT_OK(own->AddDataset(name, nullptr, &index));
    IReplicaEditPtr(parent)->putref_Description(IReplicaDescriptionPtr(own));

    IGPReplicaPtr child;
    ASSERT_OK(KIVReplicationUtil::GetChildReplicaFromParentReplica(parent, &child));
    const IReplicaDescriptionPtr description = ObjectOf(child, &IGPReplica::get_Description);
    // The class ID is read through the stream interface because IReplicaDescription alone does not
    // tell which class stands behind it. The parent's description is of kReplicaDescriptionClass,
    // so the child's must be of another class.
    EXPECT_EQ(ValueOf(IPersistStreamPtr(description), &IPersistStream::GetClassID),
              kGPReplicaDescriptionClass);
    EXPECT_EQ(FlagOf(IGPReplicaDescriptionSetupPtr(description),
                     &IGPReplicaDescriptionSetup::get_IsOneWayArchive),
              type == qeltReplicaTypeOneWayArchive);
    EXPECT_EQ(ValueOf(description, &IReplicaDescription::get_DatasetCount), 1);
    // A copy: the parent's description is not the child's.
    EXPECT_FALSE(IsSameObject(description, own));
  }
}

/// The versions that a test's versioned database made, each under its parent's name.
struct MadeVersion {
  String parent, name;
  bool isReplicaVersion = false;
  // Compares parent, name and flag, so one comparison of whole lists checks which versions were
  // made, under what, in what order and how they were marked.
  bool operator==(const MadeVersion&) const = default;
};

/// A version of a storage module with versions, which records the versions made under it.
class RecordingVersion final : public Implements<IVersion, IVersionImpl> {
 public:
  // Keeps references to the list and the refused name, not copies. Both must outlive the version,
  // and a name that a test sets later is honoured by the next CreateVersion.
  RecordingVersion(TextView name, std::vector<MadeVersion>& made, const String& refused)
      : name_(name), made_(made), refused_(refused) {}

  HRESULT get_VersionName(BSTR* name) override { return Answer(name, name_); }
  HRESULT CreateVersion(TextView name, IVersion** created) override {
    RETURN_IF_FAILED(ClearOut(created));
    // The out pointer is already cleared and nothing is recorded, so a refused version leaves no
    // trace in the list.
    if (name == refused_) return E_ACCESSDENIED;
    made_.push_back({name_, String(name)});
    // The new version shares the same list, so a version made under it is recorded too, with the
    // new name as its parent.
    return Answer(created, MakeObject<RecordingVersion>(name, made_, refused_));
  }
  HRESULT put_IsReplicaVersion(VARIANT_BOOL value) override {
    // Marks the entry under which this version was recorded.
    for (MadeVersion& entry : made_) {
      // Entries are matched by name alone. The default version is not made by CreateVersion, so
      // marking it finds no entry of its own.
      if (entry.name == name_) entry.isReplicaVersion = value != VARIANT_FALSE;
    }
    return S_OK;
  }
  HRESULT put_VersionName(TextView) override { return E_NOTIMPL; }
  HRESULT RefreshVersion() override { return E_NOTIMPL; }
  HRESULT DeleteVersion() override { return E_NOTIMPL; }
  HRESULT get_IsProtected(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT get_IsConflictVersion(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT get_IsReplicaVersion(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT get_Parent(IVersion**) override { return E_NOTIMPL; }
  HRESULT get_IsHeld(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_IsHeld(VARIANT_BOOL) override { return E_NOTIMPL; }

 private:
  String name_;
  std::vector<MadeVersion>& made_;
  const String& refused_;
};

/// The versions of the database, whose current version is its default.
class VersionList final : public Implements<IVersionedWorkspace> {
 public:
  // The one version that exists from the start. It serves as both current and default, so
  // whichever of the two a caller asks for, new versions have DEFAULT as their parent.
  VersionList(std::vector<MadeVersion>& made, const String& refused)
      : standard_(MakeObject<RecordingVersion>(u"DEFAULT", made, refused)) {}
  HRESULT get_CurrentVersion(IVersion** version) override { return Answer(version, standard_); }
  HRESULT get_DefaultVersion(IVersion** version) override { return Answer(version, standard_); }
  HRESULT FindVersion(TextView, IVersion**) override { return E_NOTIMPL; }

 private:
  IVersionPtr standard_;
};

/// What the database does once a child replica is registered: what the test says.
class RegistrationHook final : public Implements<IChildReplicaRegistration> {
 public:
  HRESULT ChildReplicaRegistered() override {
    ++calls;
    return result;
  }
  int32_t calls = 0;
  HRESULT result = S_OK;
};

/// Something of a storage module's that records its registration as versioned.
class Versionable final : public Implements<IVersionedObject> {
 public:
  Versionable(TextView name, std::vector<String>& registered)
      : name_(name), registered_(registered) {}
  HRESULT RegisterAsVersioned(VARIANT_BOOL versioned) override {
    if (versioned) registered_.push_back(name_);
    return S_OK;
  }
  HRESULT get_Version(IVersion**) override { return E_NOTIMPL; }
  HRESULT get_IsRegisteredAsVersioned(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT StartVersioning(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT StopVersioning(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT GetRegistrationInfo(VARIANT_BOOL*, VARIANT_BOOL*) override { return E_NOTIMPL; }

 private:
  String name_;
  std::vector<String>& registered_;
};

/// The full name of a raster dataset, which opens the class that stores its cells.
class RasterName final : public Implements<IName, IRasterDatasetStorageName> {
 public:
  RasterName(TextView name, std::vector<String>& registered)
      : name_(name), registered_(registered) {}
  HRESULT OpenStorageClass(IUnknown** storage) override {
    return Answer(storage, MakeObject<Versionable>(u"cells of " + name_, registered_));
  }
  HRESULT get_NameString(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_NameString(TextView) override { return E_NOTIMPL; }
  HRESULT Open(IUnknown**) override { return E_NOTIMPL; }

 private:
  String name_;
  std::vector<String>& registered_;
};

// A raster dataset that cannot be registered as versioned itself. The way to its cells leads from
// get_FullName to RasterName and on to OpenStorageClass, and each step passes along the one list
// to write to.
class RasterDataset final : public Implements<IRasterDataset, IDataset> {
 public:
  RasterDataset(TextView name, std::vector<String>& registered)
      : name_(name), registered_(registered) {}
  HRESULT get_FullName(IName** name) override {
    return Answer(name, MakeObject<RasterName>(name_, registered_));
  }
  HRESULT get_Name(BSTR* name) override { return Answer(name, name_); }
  HRESULT get_BrowseName(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_BrowseName(TextView) override { return E_NOTIMPL; }
  HRESULT get_Type(qeltDatasetType* type) override { return Answer(type, qeltDTRasterDataset); }
  HRESULT get_Category(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_Subsets(IEnumDataset**) override { return E_NOTIMPL; }
  HRESULT get_Workspace(IWorkspace**) override { return E_NOTIMPL; }
  HRESULT get_PropertySet(IPropertySet**) override { return E_NOTIMPL; }
  HRESULT CanCopy(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Copy(TextView, IWorkspace*, IDataset**) override { return E_NOTIMPL; }
  HRESULT CanDelete(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Delete() override { return E_NOTIMPL; }
  HRESULT CanRename(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Rename(TextView) override { return E_NOTIMPL; }

 private:
  String name_;
  std::vector<String>& registered_;
};

/// The rasters of the database, each registered as versioned into one list.
class Rasters final : public Implements<IRasterWorkspaceEx> {
 public:
  HRESULT OpenRasterDataset(TextView name, IRasterDataset** dataset) override {
    return Answer(dataset, MakeObject<RasterDataset>(name, registered));
  }
  HRESULT OpenRasterCatalog(TextView name, IUnknown** catalog) override {
    return Answer(catalog, MakeObject<Versionable>(u"catalog " + String(name), registered));
  }
  std::vector<String> registered;
};

/// A connection to the test's file that answers as a versioned database.
class VersionedConnection : public sqlite::SqliteWorkspace {
 public:
  HRESULT OpenTable(TextView name, ITable** table) override {
    // Stands in for a table that can't be opened. Letter case is ignored, and while refusedTable
    // is empty each name goes on to SQLite.
    if (!refusedTable.empty() && EqualsNoCase(name, refusedTable)) return E_ACCESSDENIED;
    return SqliteWorkspace::OpenTable(name, table);
  }
  // Answers three interfaces from separate objects and leaves the rest to SqliteWorkspace. The
  // versions and the hook must not be null, whereas a null rasters falls through to the base
  // class, which is how a test takes raster support away.
  HRESULT QueryInterface(const GUID& iid, void** object) override {
    if (iid == IVersionedWorkspace::kId) return versions->QueryInterface(iid, object);
    if (iid == IChildReplicaRegistration::kId) return hook->QueryInterface(iid, object);
    if (iid == IRasterWorkspaceEx::kId && rasters) return rasters->QueryInterface(iid, object);
    return SqliteWorkspace::QueryInterface(iid, object);
  }

  // Declared before versions so that both are destroyed after it: the default version in it refers
  // to them.
  std::vector<MadeVersion> made;
  String refused;
  String refusedTable;
  ComPtr<VersionList> versions = MakeObject<VersionList>(made, refused);
  ComPtr<RegistrationHook> hook = MakeObject<RegistrationHook>();
  ComPtr<Rasters> rasters = MakeObject<Rasters>();
};

TEST_P(ChildReplicas, AVersionedWorkspaceMakesTheSyncVersionsOfTheReplica) {
  const auto connection = ConnectWith<VersionedConnection>(workspace_);
  IWorkspace* versioned = static_cast<IWorkspace*>(connection.Get());
  const IWorkspaceReplicas2Ptr registry(versioned);
  int32_t count = 0;
  const auto register_ = [&](qeltReplicaType type, qeltReplicaAccessType access, TextView version,
                             int32_t& id) {
    connection->made.clear();
    const IReplicaPtr replica = NewReplica(type, access);
    // The check-out pair is registered twice below, so a counter keeps the names apart:
    // Versioned_1, Versioned_2 and so on.
    IReplicaEditPtr(replica)->put_Name(Format(u"Versioned_%d", ++count));
    IReplicaEditPtr(replica)->put_Version(version);
    const HRESULT result =
        KIVReplicationUtil::RegisterChildReplica(replica, versioned, VARIANT_TRUE);
    IReplicaPtr found;
    // The ID is read back from the registry by GUID, and -1 stands for a replica that is not
    // registered.
    id = registry->get_ReplicaByGuid(TextOf(replica, &IReplica::get_ReplicaGuid), &found) == S_OK
             ? ValueOf(found, &IReplica::get_ReplicaID, -1)
             : -1;
    return result;
  };

  int32_t id = -1;
  ASSERT_OK(register_(qeltReplicaTypeTwoWay, qeltReplicaParentReadOnly, u"", id));
  // This two-way replica without a version name gets one sync version, directly under the default
  // and marked as a replica version. With an ID of 7 it would be SYNC_SEND_7_0.
  EXPECT_EQ(connection->made,
            (std::vector<MadeVersion>{{u"DEFAULT", Format(u"SYNC_SEND_%d_0", id), true}}));

  ASSERT_OK(register_(qeltReplicaTypeCheckOut, qeltReplicaBothReadWrite, u"qa", id));
  // This check-out with a version name makes two versions: the sync version, whose prefix is the
  // name in upper case, and under it the named version itself, which is not marked. An ID of 7
  // would give QA_SYNC_7 with qa below it.
  const String sync = Format(u"QA_SYNC_%d", id);
  EXPECT_EQ(connection->made,
            (std::vector<MadeVersion>{{u"DEFAULT", sync, true}, {sync, u"qa", false}}));

  // A version that can't be made leaves no replica registered.
  connection->refused = u"qa";
  EXPECT_EQ(register_(qeltReplicaTypeCheckOut, qeltReplicaBothReadWrite, u"qa", id),
            E_ACCESSDENIED);
  EXPECT_EQ(id, -1);
  // Still the two calls of the successful registrations: when a version fails, the database is not
  // told of a registration.
  EXPECT_EQ(connection->hook->calls, 2);

  // Nor does one that the database refuses once it is registered.
  connection->refused.clear();
  connection->hook->result = E_ABORT;
  // The hook's own code comes back unchanged, and the replica that had been registered by then is
  // gone again.
  EXPECT_EQ(register_(qeltReplicaTypeTwoWay, qeltReplicaChildReadOnly, u"", id), E_ABORT);
  EXPECT_EQ(id, -1);
}

TEST_P(ChildReplicas, TheDatasetsOfASimpleModelReadOnlyOnTheChildStayUnversioned) {
  const ITablePtr parcels = workspace_.CreateTable(
      u"Parcels", {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID)},
      kObjectClass);
  const auto connection = ConnectWith<VersionedConnection>(workspace_);
  IWorkspace* versioned = static_cast<IWorkspace*>(connection.Get());
  int32_t count = 0;
  // Registers a replica of the one table, read-only on the child, and returns the result; only
  // type, archiving and model vary between calls.
  const auto register_ = [&](qeltReplicaType type, bool archives, qeltReplicaModelType model) {
    const IReplicaPtr replica = NewReplica(type, qeltReplicaChildReadOnly);
    IReplicaEditPtr(replica)->put_Name(Format(u"Model_%d", ++count));
    IReplicaArchivingPtr(replica)->put_UseArchiving(ToVariantBool(archives));
    // The description and the replica's dataset both carry the real ID of the class, so they refer
    // to the same table.
    const int32_t classId = ValueOf(IObjectClassPtr(parcels), &IObjectClass::get_ObjectClassID);
    const auto description = CreateObject<IReplicaDescriptionImpl>(kReplicaDescriptionClass);
    description->put_ModelType(model);
    const auto name = CreateObject<IDatasetName>(kTableNameClass);
    name->put_Name(u"Parcels");
    int32_t index = -1;
    description->AddDataset(name, workspace_.As<ISQLSyntax>(), &index);
    description->put_DatasetID(index, classId);
    IReplicaEditPtr(replica)->putref_Description(IReplicaDescriptionPtr(description));
    const auto dataset = CreateObject<IReplicaDatasetEdit>(kReplicaDatasetClass);
    dataset->put_Name(u"Parcels");
    dataset->put_Type(qeltDTTable);
    dataset->put_DatasetID(classId);
    IReplicaImplPtr(replica)->putref_ReplicaDatasets(
        MakeObject<DatasetEnum>(std::vector<IReplicaDatasetPtr>{IReplicaDatasetPtr(dataset)}));
    return KIVReplicationUtil::RegisterChildReplica(replica, versioned, VARIANT_TRUE);
  };

  // The table can't be opened to be registered as versioned, so a registration that tries fails.
  connection->refusedTable = u"Parcels";
  // S_OK means that opening the table was not tried, and so that it stayed unversioned. Only the
  // two-way replicas of the simple model get there: a full model or a check-out does open it, and
  // archiving makes no difference.
  const struct {
    qeltReplicaType type;
    bool archives;
    qeltReplicaModelType model;
    HRESULT expected;
  } cases[] = {{qeltReplicaTypeTwoWay, false, qeltModelTypeFullVornast, E_ACCESSDENIED},
               {qeltReplicaTypeTwoWay, false, qeltModelTypeSimple, S_OK},
               {qeltReplicaTypeCheckOut, false, qeltModelTypeSimple, E_ACCESSDENIED},
               {qeltReplicaTypeTwoWay, true, qeltModelTypeFullVornast, E_ACCESSDENIED},
               {qeltReplicaTypeTwoWay, true, qeltModelTypeSimple, S_OK}};
  for (const auto& [type, archives, model, expected] : cases) {
    EXPECT_EQ(register_(type, archives, model), expected)
        << type << " " << archives << " " << model;
  }
}

TEST_P(ChildReplicas, RastersAreRegisteredAsVersionedThroughTheWorkspacesRasters) {
  const auto connection = ConnectWith<VersionedConnection>(workspace_);
  IWorkspace* versioned = static_cast<IWorkspace*>(connection.Get());
  const IReplicaPtr replica = NewReplica(qeltReplicaTypeTwoWay, qeltReplicaChildReadOnly);
  std::vector<IReplicaDatasetPtr> datasets;
  for (const auto& [name, type] :
       {std::pair{u"Elevation", qeltDTRasterDataset}, std::pair{u"Scenes", qeltDTRasterCatalog},
        std::pair{u"Mosaic", qeltDTMosaicDataset}}) {
    const auto dataset = CreateObject<IReplicaDatasetEdit>(kReplicaDatasetClass);
    dataset->put_Name(name);
    dataset->put_Type(type);
    datasets.emplace_back(dataset);
  }
  IReplicaImplPtr(replica)->putref_ReplicaDatasets(MakeObject<DatasetEnum>(datasets));

  ASSERT_OK(KIVReplicationUtil::RegisterReplicaDatasetsAsVersioned(replica, versioned));
  // The mosaic dataset is passed over without an error, so the call succeeds with two entries for
  // three datasets, in the order of the replica's list.
  EXPECT_EQ(connection->rasters->registered,
            (std::vector<String>{u"cells of Elevation", u"catalog Scenes"}));

  // A database that can't open rasters can't register them.
  connection->rasters = nullptr;
  // With no raster object the connection's QueryInterface falls through to SqliteWorkspace, and
  // its refusal is what the caller gets.
  EXPECT_EQ(KIVReplicationUtil::RegisterReplicaDatasetsAsVersioned(replica, versioned),
            E_NOINTERFACE);
}

INSTANTIATE_TEST_SUITE_P(BothForms, ChildReplicas, testing::ValuesIn(kBothSchemaForms));

}  // namespace
}  // namespace morvath
