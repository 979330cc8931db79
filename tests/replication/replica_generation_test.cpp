/*
 * Generates replicas from a small workspace and checks what they record: name, version, owner,
 * sibling connection, settings, and an entry for each mapped dataset. The fixture creates the
 * datasets; Mappings and Description turn them into the two main inputs of GenerateReplica, and
 * Expected says which entries must come out. EntriesOf and NamesOf read dataset lists back in
 * sorted order, so the order in which a replica keeps them does not matter. Stub classes serve
 * where the temporary workspace does not: rasters that are registered as versioned or not, and
 * workspaces with a connected user.
 */
#include "morvath/replication/generation/replica_generation.h"

#include <algorithm>
#include <tuple>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/class_ids/replicas.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/raster_field_edit.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/datasets/feature_dataset_record.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/naming/name_mapping.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/replicas/replica_dataset.h"
#include "morvath/model/replicas/sync_data_options.h"
#include "morvath/model/values/raster_value.h"
#include "morvath/model/versions/versioned_object.h"
#include "morvath/model/workspace/database_connection.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/workspace_replicas.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/replication/generation/dataset_identity.h"
#include "morvath/replication/generation/dataset_names.h"
#include "support/errors.h"
#include "support/stub_class.h"
#include "support/stub_dataset.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

/// A dataset of a replica as the replica lists it.
using Entry = std::tuple<String, qeltDatasetType, int32_t, String>;

// Turns a dataset list into tuples that compare as whole values. The name is the first field, so
// the sort is by name and matches the order in which Expected is written. An id that can't be read
// becomes -9, which keeps it apart from the -1 that the replication code itself gives for an
// unknown id.
std::vector<Entry> EntriesOf(IEnumReplicaDataset* datasets) {
  std::vector<Entry> entries;
  EXPECT_OK(ForEach(datasets, [&](IReplicaDataset* dataset) {
    entries.emplace_back(
        NameOf(dataset), ValueOf(dataset, &IReplicaDataset::get_Type, qeltDTNone),
        ValueOf(dataset, &IReplicaDataset::get_DatasetID, -9),
        TextOf(IReplicaDatasetTargetPtr(dataset), &IReplicaDatasetTarget::get_TargetName));
  }));
  std::ranges::sort(entries);
  return entries;
}

// For lists where only membership is checked. A failing walk is recorded as a test failure, and
// the names read up to then are still returned.
std::vector<String> NamesOf(IEnumReplicaDataset* datasets) {
  std::vector<String> names;
  EXPECT_OK(ForEach(datasets, [&](IReplicaDataset* dataset) { names.push_back(NameOf(dataset)); }));
  std::ranges::sort(names);
  return names;
}

/// A raster dataset of a storage module with versions, registered as versioned or not.
class Raster final : public Implements<IVersionedObject> {
 public:
  explicit Raster(bool registered) : registered_(registered) {}
  // This answer decides whether the raster goes into a replica: false leaves it out.
  HRESULT get_IsRegisteredAsVersioned(VARIANT_BOOL* value) override {
    return Answer(value, registered_);
  }
  HRESULT get_Version(IVersion**) override { return E_NOTIMPL; }
  HRESULT RegisterAsVersioned(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT StartVersioning(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT StopVersioning(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT GetRegistrationInfo(VARIANT_BOOL*, VARIANT_BOOL*) override { return E_NOTIMPL; }

 private:
  bool registered_;
};

/// The name of such a raster dataset, which opens it.
class RasterName final : public Implements<IName, IRasterDatasetName> {
 public:
  explicit RasterName(bool registered) : raster_(MakeObject<Raster>(registered)) {}
  HRESULT get_NameString(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_NameString(TextView) override { return E_NOTIMPL; }
  // Gives the same raster at each call, with the flag that was set when the name was made.
  HRESULT Open(IUnknown** object) override { return Answer(object, raster_); }
  HRESULT get_RasterPath(BSTR*) override { return E_NOTIMPL; }

 private:
  IVersionedObjectPtr raster_;
};

/// A band, whose full name is its raster dataset's; it tells nothing else of itself.
class Band final : public RefusesDataset<Implements<IDataset>> {
 public:
  explicit Band(bool registered) : raster_(MakeObject<RasterName>(registered)) {}
  // A band has no version flag of its own. To judge one, the code has to open the BandName, ask
  // the band for its full name, open that RasterName, and read the flag from the Raster.
  HRESULT get_FullName(IName** name) override { return Answer(name, raster_); }

 private:
  INamePtr raster_;
};

/// The name of a band, which opens it.
class BandName final : public Implements<IName, IRasterBandName> {
 public:
  // The flag is passed down through Band and RasterName to Raster, so BandName(false) is a band
  // whose raster dataset is not registered.
  explicit BandName(bool registered) : band_(MakeObject<Band>(registered)) {}
  HRESULT get_NameString(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_NameString(TextView) override { return E_NOTIMPL; }
  HRESULT Open(IUnknown** object) override { return Answer(object, band_); }

 private:
  IDatasetPtr band_;
};

/// A raster class of a storage module with versions, registered as versioned or not; it is no
/// dataset.
class RasterClass final : public Implements<IVersionedObject, IRasterFieldEdit> {
 public:
  explicit RasterClass(bool registered) : registered_(registered) {}
  // Read from the opened object directly, with no second name in between as there is for a band.
  HRESULT get_IsRegisteredAsVersioned(VARIANT_BOOL* value) override {
    return Answer(value, registered_);
  }
  HRESULT AlterRasterSpatialReference(TextView, ISpatialReference*) override { return E_NOTIMPL; }
  HRESULT get_Version(IVersion**) override { return E_NOTIMPL; }
  HRESULT RegisterAsVersioned(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT StartVersioning(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT StopVersioning(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT GetRegistrationInfo(VARIANT_BOOL*, VARIANT_BOOL*) override { return E_NOTIMPL; }

 private:
  bool registered_;
};

/// A name that opens an object it was given.
class OpeningName final : public Implements<IName> {
 public:
  // Lets an object that lives in no workspace, such as a RasterClass, be the source of a mapping.
  explicit OpeningName(IUnknown* object) : object_(object) {}
  HRESULT get_NameString(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_NameString(TextView) override { return E_NOTIMPL; }
  HRESULT Open(IUnknown** object) override { return Answer(object, object_); }

 private:
  IUnknownPtr object_;
};

/// A workspace of a database with owners, as a connected user sees it: it splits names at their
/// dot and qualifies them with an owner. It knows no datasets.
class UserSide final : public Implements<StubWorkspace, ISQLSyntax, IConnectedUserInfo> {
 public:
  explicit UserSide(TextView user) : user_(user) {}

  HRESULT get_ConnectedUser(BSTR* user) override { return Answer(user, user_); }
  HRESULT get_ConnectedDatabase(BSTR* database) override { return Answer(database, u""); }
  // An empty part is left out together with its dot. Owner "anna" and table "Copy" without a
  // database give "anna.Copy", and without an owner as well the name stays "Copy".
  HRESULT QualifyTableName(TextView database, TextView owner, TextView table,
                           BSTR* fullName) override {
    String name;
    for (const TextView part : {database, owner}) {
      if (!part.empty()) name += String(part) + u".";
    }
    return Answer(fullName, name + String(table));
  }
  // Splits at the first dot: "bob.Copy" gives owner "bob" and table "Copy". A name without a dot
  // comes back whole as the table with an empty owner, and so a caller can tell that the owner is
  // still to be added. The database and owner pointers may be null when the caller does not want
  // those parts.
  HRESULT ParseTableName(TextView fullName, BSTR* database, BSTR* owner, BSTR* table) override {
    const size_t dot = fullName.find(u'.');
    if (database) RETURN_IF_FAILED(Answer(database, u""));
    if (owner)
      RETURN_IF_FAILED(Answer(owner, dot == TextView::npos ? TextView() : fullName.substr(0, dot)));
    return Answer(table, dot == TextView::npos ? fullName : fullName.substr(dot + 1));
  }

  HRESULT QualifyColumnName(TextView, TextView, BSTR*) override { return E_NOTIMPL; }
  HRESULT ParseColumnName(TextView, BSTR*, BSTR*, BSTR*, BSTR*) override { return E_NOTIMPL; }
  HRESULT GetFunctionName(qeltSQLFunctionName, BSTR*) override { return E_NOTIMPL; }
  HRESULT GetSpecialCharacter(qeltSQLSpecialCharacters, BSTR*) override { return E_NOTIMPL; }
  HRESULT GetSupportedPredicates(int32_t*) override { return E_NOTIMPL; }
  HRESULT GetSupportedClauses(int32_t*) override { return E_NOTIMPL; }
  HRESULT GetIdentifierCase(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT GetDelimitedIdentifierCase(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT GetStringComparisonCase(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT GetKeywords(IEnumBSTR**) override { return E_NOTIMPL; }
  HRESULT GetInvalidCharacters(BSTR*) override { return E_NOTIMPL; }
  HRESULT GetInvalidStartingCharacters(BSTR*) override { return E_NOTIMPL; }

 private:
  String user_;
};

/// A feature dataset with two classes and a table related to one of them.
class ReplicaGeneration : public testing::TestWithParam<SchemaForm> {
 protected:
  void SetUp() override {
    ASSERT_OK(
        workspace_.Features()->CreateFeatureDataset(u"Town", MakeSpatialReference(4326), &town_));
    for (const auto& [name, shape] :
         {std::pair{u"Parcels", qeltGeometryPolygon}, std::pair{u"Roads", qeltGeometryPolyline}}) {
      IFeatureClassPtr made;
      // Created through the feature dataset and not through the workspace, which makes the class a
      // member of Town. Mappings mirrors this by putting both classes under Town.
      ASSERT_OK(town_->CreateFeatureClass(
          name,
          MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"OKEY", qeltFieldTypeInteger),
                      MakeGeometryField(u"SHAPE", shape, MakeSpatialReference(4326))}),
          nullptr, nullptr, qeltFTSimple, u"SHAPE", u"", &made));
      // Parcels ends up at index 0 and Roads at index 1. The relationship class below, Mappings
      // and Expected all rely on these places.
      classes_.push_back(made);
    }
    // A table of its own, outside Town. It has an OKEY field like the classes, for the
    // relationship to join on.
    owners_ = workspace_.CreateTable(
        u"Owners", {MakeOIDField(u"OBJECTID"), MakeField(u"OKEY", qeltFieldTypeInteger)},
        kObjectClass);
    // One owner to many parcels, joined over OKEY on both sides. It comes last because both
    // classes have to exist by then.
    ASSERT_OK(workspace_.Features()->CreateRelationshipClass(
        u"Holdings", IObjectClassPtr(owners_), IObjectClassPtr(classes_[0]), u"owns", u"owned by",
        qeltRelCardinalityOneToMany, qeltRelNotificationNone, VARIANT_FALSE, VARIANT_FALSE, nullptr,
        u"OKEY", {}, u"OKEY", {}, &holdings_));
  }

  // Goes through IDataset, which feature datasets, classes, tables and relationship classes share,
  // so one helper serves them all.
  static INamePtr FullNameOf(IUnknown* dataset) {
    return ObjectOf(IDatasetPtr(dataset), &IDataset::get_FullName);
  }

  // The source is the dataset's full name, which can be opened again, while the target is only
  // text that has to be looked up. The mapping is returned so that children can be put under it.
  static INameMappingPtr Map(IEnumNameMapping* list, IUnknown* dataset, TextView target) {
    const auto mapping = CreateObject<INameMapping>(kNameMappingClass);
    mapping->putref_SourceObject(FullNameOf(dataset));
    mapping->put_TargetName(target);
    EXPECT_OK(IEnumNameEditPtr(list)->Add(mapping));
    return mapping;
  }

  /// Every dataset, each mapped to its own name, or to `prefix` and its name.
  IEnumNameMappingPtr Mappings(TextView prefix = u"") const {
    const auto list = CreateObject<IEnumNameMapping>(kNameMappingsClass);
    const auto members = CreateObject<IEnumNameMapping>(kNameMappingsClass);
    // The classes hang below Town and not beside it. A replica that lists all five datasets
    // therefore shows that nested mappings were walked as well.
    Map(list, town_, String(prefix) + u"Town")->putref_Children(members);
    Map(members, classes_[0], String(prefix) + u"Parcels");
    Map(members, classes_[1], String(prefix) + u"Roads");
    Map(list, owners_, String(prefix) + u"Owners");
    Map(list, holdings_, String(prefix) + u"Holdings");
    return list;
  }

  // Describes the two classes and the table, but neither Town nor Holdings. What is built from the
  // description thus has three datasets, where the mappings have five.
  IReplicaDescriptionPtr Description() const {
    const auto description = CreateObject<IReplicaDescriptionImpl>(kReplicaDescriptionClass);
    for (IUnknown* dataset : std::initializer_list<IUnknown*>{classes_[0], classes_[1], owners_}) {
      int32_t index = -1;
      // AddDataset reports the index of the new entry, and the id is then set under that index, so
      // the two calls have to stay in this order.
      EXPECT_OK(description->AddDataset(IDatasetNamePtr(FullNameOf(dataset)),
                                        workspace_.As<ISQLSyntax>(), &index));
      EXPECT_OK(description->put_DatasetID(
          index, ValueOf(IObjectClassPtr(dataset), &IObjectClass::get_ObjectClassID, -1)));
    }
    return IReplicaDescriptionPtr(description);
  }

  int32_t ClassId(IUnknown* objectClass) const {
    return ValueOf(IObjectClassPtr(objectClass), &IObjectClass::get_ObjectClassID, -9);
  }

  /// What the datasets of every replica of this workspace must be: ids as the workspace gives
  /// them.
  std::vector<Entry> Expected() const {
    // A feature dataset is no object class and has no class id; its id is read from its record in
    // the workspace.
    const IFeatureDatasetRecordPtr town = ObjectOf(
        IFeatureDatasetRecordInfoPtr(town_), &IFeatureDatasetRecordInfo::get_FeatureDatasetRecord);
    // Written in order of name to match the sort in EntriesOf. Each target equals its name, so
    // this fits only mappings that were made without a prefix.
    return {
        {u"Holdings", qeltDTRelationshipClass,
         ValueOf(holdings_, &IRelationshipClass::get_RelationshipClassID, -9), u"Holdings"},
        {u"Owners", qeltDTTable, ClassId(owners_), u"Owners"},
        {u"Parcels", qeltDTFeatureClass, ClassId(classes_[0]), u"Parcels"},
        {u"Roads", qeltDTFeatureClass, ClassId(classes_[1]), u"Roads"},
        {u"Town", qeltDTFeatureDataset, ValueOf(town, &IFeatureDatasetRecord::get_ID, -9), u"Town"},
    };
  }

  // Queried anew at each call, so that it can also be used after the workspace was reopened.
  IWorkspaceReplicas2Ptr Lookups() const { return workspace_.As<IWorkspaceReplicas2>(); }

  TempWorkspace workspace_{GetParam()};
  IFeatureDatasetPtr town_;
  std::vector<IFeatureClassPtr> classes_;
  ITablePtr owners_;
  IRelationshipClassPtr holdings_;
};

TEST_P(ReplicaGeneration, BuildsEveryMappedDatasetWithItsIdentityAndRegistersIt) {
  const IReplicaDescriptionPtr description = Description();
  // These settings are not arguments of GenerateReplica. They go into the description and are read
  // back from the replica below, which shows that they were carried over.
  IReplicaDescriptionImplPtr(description)->put_TargetType(qeltReplicaTargetTypeServer);
  IReplicaDescriptionImplPtr(description)
      ->put_AttachmentsSyncDirection(qeltAttachmentsSyncDirectionUpload);
  ISyncDataOptionsImplPtr(description)->put_SyncDataOptions(0x103);

  IReplicaPtr replica;
  // One workspace is both source and target, so each mapped target name is found and has the same
  // id on either side.
  ASSERT_OK(KIVReplicationUtil::GenerateReplica(
      workspace_, description, Mappings(), u"Town_Copy", 45000.5, workspace_, u"",
      qeltReplicaTypeTwoWay, qeltReplicaBothReadWrite, qeltReplicaReconcileDefault,
      qeltReplicaStateSendingData, &replica));
  EXPECT_EQ(NameOf(replica), u"Town_Copy");
  EXPECT_EQ(TextOf(replica, &IReplica::get_Version), u"Town_Copy");
  EXPECT_EQ(ValueOf(replica, &IReplica::get_ReplicaDate), 45000.5);
  EXPECT_EQ(ValueOf(IReplica2Ptr(replica), &IReplica2::get_AccessType), qeltReplicaBothReadWrite);
  EXPECT_EQ(ValueOf(IReplica2Ptr(replica), &IReplica2::get_ReplicaState),
            qeltReplicaStateSendingData);
  EXPECT_TRUE(ObjectOf(replica, &IReplica::get_ConnectionInfo));  // the source is the sibling
  const IReplicaImplPtr impl(replica);
  EXPECT_EQ(ValueOf(impl, &IReplicaImpl::get_TargetServerSetting, -9), 0);
  EXPECT_EQ(ValueOf(impl, &IReplicaImpl::get_AttachmentsSyncDirection),
            qeltAttachmentsSyncDirectionUpload);
  EXPECT_EQ(ValueOf(ISyncDataOptionsImplPtr(replica), &ISyncDataOptionsImpl::get_SyncDataOptions),
            0x103);

  // The replica lists all five datasets although its description holds three, so this list follows
  // the mappings.
  EXPECT_EQ(EntriesOf(ObjectOf(impl, &IReplicaImpl::get_ReplicaDatasets)), Expected());
  const IReplicaEditPtr edit(replica);
  // Nothing is flagged in the description, so the filtered lists are whole.
  EXPECT_EQ(NamesOf(ObjectOf(edit, &IReplicaEdit::get_FilteredTables)),
            (std::vector<String>{u"Owners", u"Parcels", u"Roads"}));
  EXPECT_EQ(NamesOf(ObjectOf(edit, &IReplicaEdit::get_FilteredDatasets)),
            (std::vector<String>{u"Holdings", u"Owners", u"Parcels", u"Roads", u"Town"}));

  // A child takes its parent's GUID.
  IReplicaEditPtr(replica)->put_ReplicaGuid(GuidToText(NewGuid()));
  int32_t id = -1;
  ASSERT_OK(workspace_.As<IWorkspaceReplicasAdmin3>()->RegisterReplica(replica, &id));
  // Reopened so that the lookups below read what was stored and do not lean on the replica that
  // was just built.
  workspace_.Reopen();
  IReplicaPtr found;
  // Compared with S_OK itself, so another success code would not pass for a replica that was
  // found.
  ASSERT_EQ(Lookups()->get_ReplicaByName(u"Town_Copy", &found), S_OK);
  EXPECT_EQ(ValueOf(found, &IReplica::get_ReplicaID, -9), id);
  EXPECT_EQ(ValueOf(found, &IReplica::get_ReplicaType), qeltReplicaTypeTwoWay);
  EXPECT_EQ(ValueOf(IReplica2Ptr(found), &IReplica2::get_AccessType), qeltReplicaBothReadWrite);
  EXPECT_EQ(TextOf(found, &IReplica::get_Version), u"Town_Copy");
  // The older tables keep every dataset of the replica; the item catalog those that its
  // description holds. Either keeps each one's type and id, but no target name.
  std::vector<Entry> expected = Expected();
  // Town and Holdings are in the mappings but not in the description, so for the catalog form they
  // are taken out of the expectation. Owners, Parcels and Roads are left.
  if (GetParam() == SchemaForm::kCatalog) {
    std::erase_if(expected, [](const Entry& entry) {
      return std::get<1>(entry) == qeltDTFeatureDataset ||
             std::get<1>(entry) == qeltDTRelationshipClass;
    });
  }
  std::vector<Entry> stored =
      EntriesOf(ObjectOf(IReplicaImplPtr(found), &IReplicaImpl::get_ReplicaDatasets));
  // Clearing the target names can't upset the order of either list, because the names come first
  // in the tuples and are all different.
  for (auto* entries : {&expected, &stored})
    for (Entry& entry : *entries) std::get<3>(entry).clear();
  EXPECT_EQ(stored, expected);

  // The description comes back with the same datasets under the same keys.
  const IReplicaDescriptionPtr storedDescription = ObjectOf(found, &IReplica::get_Description);
  ASSERT_TRUE(storedDescription);
  // Both directions are compared, index to key and key to index, so a dataset that was stored
  // under another index is noticed.
  KIVReplicationUtil::ReplicaDescriptionHelper asked(description), kept(storedDescription);
  EXPECT_EQ(kept.GetDatasetIndexToDatasetKeyMap(), asked.GetDatasetIndexToDatasetKeyMap());
  EXPECT_EQ(kept.GetDatasetKeyToDatasetIndexMap(), asked.GetDatasetKeyToDatasetIndexMap());
  // Two empty maps would be equal as well; the count makes sure that the three datasets of
  // Description are really there.
  EXPECT_EQ(kept.GetDatasetKeyToDatasetIndexMap().size(), 3u);
}

TEST_P(ReplicaGeneration, TakesNameAndSiblingFromTheSideThatTheTypeSays) {
  // The sibling is the other side of the replica, and the flag says whether its connection must be
  // recorded. A one-way replica has one only if a target workspace is passed, and an archive has
  // none even then. For check-outs and two-way replicas the sibling is the source.
  const struct {
    qeltReplicaType type;
    bool withTarget;
    bool sibling;
  } cases[] = {
      {qeltReplicaTypeOneWay, true, true},         {qeltReplicaTypeOneWay, false, false},
      {qeltReplicaTypeOneWayArchive, true, false}, {qeltReplicaTypeCheckOut, true, true},
      {qeltReplicaTypeTwoWay, true, true},
  };
  for (const auto& [type, withTarget, sibling] : cases) {
    SCOPED_TRACE(testing::Message() << "type " << type << (withTarget ? " with" : " without"));
    IReplicaPtr replica;
    ASSERT_OK(KIVReplicationUtil::GenerateReplica(
        workspace_, Description(), Mappings(), u"main.Copy", 1,
        withTarget ? workspace_.Get() : nullptr, u"Base", type, qeltReplicaAccessNone,
        qeltReplicaReconcileDefault, qeltReplicaStateSendingData, &replica));
    EXPECT_EQ(NameOf(replica), u"main.Copy");  // an owner that is there stays
    // A version that was given is kept, and the replica's name does not replace it.
    EXPECT_EQ(TextOf(replica, &IReplica::get_Version), u"Base");
    // Only the presence of a connection is compared, not what it holds.
    EXPECT_EQ(bool(ObjectOf(replica, &IReplica::get_ConnectionInfo)), sibling);
    // The same entries are right for each type, because source and target are one workspace and
    // give equal ids.
    EXPECT_EQ(EntriesOf(ObjectOf(IReplicaImplPtr(replica), &IReplicaImpl::get_ReplicaDatasets)),
              Expected());
  }
}

// A name without an owner takes the connected user of the side that names the replica: the
// source for one-way replicas and archives, else the target.
TEST_P(ReplicaGeneration, QualifiesANameWithoutAnOwnerWithTheUserOfItsSide) {
  const auto anna = MakeObject<UserSide>(u"anna");
  const auto nobody = MakeObject<UserSide>(u"");
  // The owner column is the user connected on the naming side, even where the name already carries
  // another owner: "bob.Copy" with anna connected keeps its name, but the replica belongs to anna.
  // The source is always the naming side for the one-way types, so their target may be null or
  // have a different user.
  const struct {
    qeltReplicaType type;
    IWorkspace* source;
    IWorkspace* target;
    const char16_t* name;
    const char16_t* qualified;
    const char16_t* owner;
  } cases[] = {
      {qeltReplicaTypeCheckOut, workspace_, anna, u"Copy", u"anna.Copy", u"anna"},
      {qeltReplicaTypeCheckOut, workspace_, anna, u"bob.Copy", u"bob.Copy", u"anna"},
      {qeltReplicaTypeCheckOut, workspace_, nobody, u"Copy", u"Copy", u""},
      {qeltReplicaTypeTwoWay, workspace_, anna, u"Copy", u"anna.Copy", u"anna"},
      {qeltReplicaTypeOneWay, anna, nullptr, u"Copy", u"anna.Copy", u"anna"},
      {qeltReplicaTypeOneWayArchive, anna, nobody, u"Copy", u"anna.Copy", u"anna"},
      {qeltReplicaTypeOneWay, nobody, nullptr, u"bob.Copy", u"bob.Copy", u""},
  };
  // UserSide knows no datasets, so mappings would have nothing to be looked up in. An empty list
  // keeps these cases to the names alone.
  const auto empty = CreateObject<IEnumNameMapping>(kNameMappingsClass);
  for (const auto& [type, source, target, name, qualified, owner] : cases) {
    SCOPED_TRACE(testing::Message() << "type " << type << " " << ToUtf8(name));
    IReplicaPtr replica;
    ASSERT_OK(KIVReplicationUtil::GenerateReplica(
        source, Description(), empty, name, 1, target, u"", type, qeltReplicaAccessNone,
        qeltReplicaReconcileDefault, qeltReplicaStateSendingData, &replica));
    EXPECT_EQ(NameOf(replica), String(qualified));
    EXPECT_EQ(TextOf(replica, &IReplica::get_Owner), String(owner));
    EXPECT_EQ(TextOf(replica, &IReplica::get_Version), String(name));  // as given, not qualified
  }
}

TEST_P(ReplicaGeneration, LeavesOutTheRastersThatAreNotVersioned) {
  // A band is judged by its raster dataset, a raster class by itself. One that is taken can't
  // tell its name or type, so the replica fails whole.
  const struct {
    // Within each pair the raster that is not registered comes first. S_OK for it means that it
    // was left out and the replica was made without it. A registered one is taken, and the failure
    // that follows proves it: a band is a dataset that refuses to tell about itself, while a
    // raster class is no dataset at all, hence the two codes.
    INamePtr source;
    HRESULT taken;
  } kinds[][2] = {
      {{INamePtr(MakeObject<BandName>(false)), S_OK},
       {INamePtr(MakeObject<BandName>(true)), E_NOTIMPL}},
      {{INamePtr(MakeObject<OpeningName>(IUnknownPtr(MakeObject<RasterClass>(false)))), S_OK},
       {INamePtr(MakeObject<OpeningName>(IUnknownPtr(MakeObject<RasterClass>(true)))), E_FAIL}},
  };
  for (const auto& kind : kinds) {
    for (const auto& [source, taken] : kind) {
      // Made anew for each raster, or the ones added before would still be in the list.
      const IEnumNameMappingPtr mappings = Mappings();
      const auto mapping = CreateObject<INameMapping>(kNameMappingClass);
      mapping->putref_SourceObject(source);
      mapping->put_TargetName(u"Raster");
      ASSERT_OK(IEnumNameEditPtr(mappings)->Add(mapping));
      IReplicaPtr replica;
      const HRESULT made = KIVReplicationUtil::GenerateReplica(
          workspace_, Description(), mappings, u"main.Copy", 1, workspace_, u"",
          qeltReplicaTypeOneWay, qeltReplicaAccessNone, qeltReplicaReconcileDefault,
          qeltReplicaStateSendingData, &replica);
      EXPECT_EQ(made, taken);
      // When the raster was taken no replica was made, so there are no entries to compare.
      if (FAILED(made)) continue;
      // Leaving the raster out must not touch the other five datasets.
      EXPECT_EQ(EntriesOf(ObjectOf(IReplicaImplPtr(replica), &IReplicaImpl::get_ReplicaDatasets)),
                Expected());
    }
  }
}

TEST_P(ReplicaGeneration, FailsWholeWhereATargetDatasetIsMissing) {
  IReplicaPtr replica;
  // The prefix maps Parcels to Gone_Parcels and the others likewise, and the workspace holds none
  // of these. A check-out looks its targets up in the target workspace, so it can't be generated.
  EXPECT_TRUE(FAILED(KIVReplicationUtil::GenerateReplica(
      workspace_, Description(), Mappings(u"Gone_"), u"Copy", 1, workspace_, u"",
      qeltReplicaTypeCheckOut, qeltReplicaAccessNone, qeltReplicaReconcileDefault,
      qeltReplicaStateSendingData, &replica)));
  // No half-built replica is handed out on failure.
  EXPECT_FALSE(replica);

  // Source-side types don't look in the target.
  ASSERT_OK(KIVReplicationUtil::GenerateReplica(workspace_, Description(), Mappings(u"Gone_"),
                                                u"Copy", 1, workspace_, u"", qeltReplicaTypeOneWay,
                                                qeltReplicaAccessNone, qeltReplicaReconcileDefault,
                                                qeltReplicaStateSendingData, &replica));

  const auto empty = CreateObject<IEnumNameMapping>(kNameMappingsClass);
  // Having nothing to map is no failure, and a one-way replica needs no target workspace. The
  // result is a replica with an empty dataset list.
  ASSERT_OK(KIVReplicationUtil::GenerateReplica(
      workspace_, Description(), empty, u"", 1, nullptr, u"", qeltReplicaTypeOneWay,
      qeltReplicaAccessNone, qeltReplicaReconcileDefault, qeltReplicaStateSendingData, &replica));
  EXPECT_TRUE(
      EntriesOf(ObjectOf(IReplicaImplPtr(replica), &IReplicaImpl::get_ReplicaDatasets)).empty());
  // The same call as the one above but for the null out pointer, so E_POINTER can only be due to
  // that.
  EXPECT_EQ(KIVReplicationUtil::GenerateReplica(workspace_, Description(), empty, u"", 1, nullptr,
                                                u"", qeltReplicaTypeOneWay, qeltReplicaAccessNone,
                                                qeltReplicaReconcileDefault,
                                                qeltReplicaStateSendingData, nullptr),
            E_POINTER);
}

TEST_P(ReplicaGeneration, SplitsADatasetsNameAndKeepsAnIdItCantKnow) {
  KIVReplicationUtil::ReplicaDatasetValues values;
  // A mark that is not expected to be a real id, so the check against ClassId shows that the call
  // replaced it.
  values.datasetID = 77;
  ASSERT_OK(KIVReplicationUtil::GetReplicaDatasetSourceInfo(owners_, workspace_, values));
  EXPECT_EQ(values.name, u"Owners");
  EXPECT_EQ(values.datasetType, qeltDTTable);
  EXPECT_EQ(values.datasetID, ClassId(owners_));
  // A workspace can be asked about as well: the call succeeds and gives the container type.
  EXPECT_EQ(KIVReplicationUtil::GetDatasetTypeAndID(workspace_.Get(), values), S_OK);
  EXPECT_EQ(values.datasetType, qeltDTContainer);
  // A null dataset gives E_FAIL here and not E_POINTER.
  EXPECT_EQ(KIVReplicationUtil::GetReplicaDatasetSourceInfo(nullptr, workspace_, values), E_FAIL);

  // A feature dataset that the target workspace lacks is not known there.
  values.datasetID = 77;
  ASSERT_OK(KIVReplicationUtil::GetReplicaDatasetTargetInfo(town_, u"Elsewhere", workspace_,
                                                            workspace_, values));
  // The type is taken from the source dataset town_ and is known all the same. Only the id depends
  // on the target, and -1 takes the place of the 77 that was set before.
  EXPECT_EQ(values.datasetType, qeltDTFeatureDataset);
  EXPECT_EQ(values.datasetID, -1);
  // A feature class is treated more strictly than a feature dataset: if the target lacks it, the
  // call fails and gives no unknown id. This fits the test above, where missing targets make the
  // whole replica fail.
  EXPECT_TRUE(FAILED(KIVReplicationUtil::GetReplicaDatasetTargetInfo(
      classes_[0], u"Elsewhere", workspace_, workspace_, values)));
}

// Runs each test above once for each schema form. GetParam passes the form to the fixture's
// workspace, and to the one check whose stored entries depend on it.
INSTANTIATE_TEST_SUITE_P(BothForms, ReplicaGeneration, testing::ValuesIn(kBothSchemaForms));

}  // namespace
}  // namespace morvath
