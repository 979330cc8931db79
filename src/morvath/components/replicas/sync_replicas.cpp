// A replica kept for synchronisation through a service, and its datasets, as the item catalog
// keeps them.

#include <utility>
#include <vector>

#include "morvath/components/values/value_object.h"
#include "morvath/model/class_ids/replicas.h"
#include "morvath/model/replicas/replica_definitions.h"
#include "morvath/model/replicas/sync_data_options.h"

namespace morvath {
namespace {

// Holds the state of a synchronised replica and its datasets as plain structs and puts COM-style
// value objects over them. Each state struct lists its fields in Members(), and each class passes
// that struct to ValueObject and works on the resulting state_ through Answer for reads and Keep
// for most writes. The objects nest by interface pointer: a replica points to one dataset
// collection, which points to its datasets. Numbered guards access to the small lists that callers
// address by a number from 1. Registration constants at the end bring the three classes in during
// static initialisation, since their names are local to this file.
struct SyncDatasetState {
  String name;
  qeltDatasetType type = qeltDTAny;
  int32_t layerId = -1;
  int32_t datasetId = -1;
  int64_t layerServerGen = -1;
  int64_t layerServerSiblingGen = -1;
  String layerText;
  qeltSyncDirection syncDirection = qeltSyncDirectionBidirectional;
  // The length here sets the numbers that get_LocalGen and put_LocalGen accept: three entries, so
  // 1 to 3. Neither method grows the list, so a further generation needs a further starting value.
  std::vector<int64_t> localGens = {-1, -1, -1};
  // Four entries, reached as flags 1 to 4. They are 16-bit numbers rather than bools, so a put
  // value other than 0 or 1 is not reduced to true or false.
  std::vector<int16_t> flags = {0, 0, 0, 0};
  String text;
  qeltRowsType rowsType = qeltRowsTypeAll;
  int32_t relationshipCode = -1;

  // Ties each outward name to a field by member pointer, so a field can be renamed in the struct
  // while the name stays as it was. The two already differ in places: layerServerSiblingGen goes
  // out as LayerServerSibGen and localGens as LocalGen. A new field must be added here as well, or
  // code that walks this tuple will not see it.
  static constexpr auto Members() {
    using S = SyncDatasetState;
    return std::tuple{Member{u"Name", &S::name},
                      Member{u"DatasetType", &S::type},
                      Member{u"LayerID", &S::layerId},
                      Member{u"DatasetID", &S::datasetId},
                      Member{u"LayerServerGen", &S::layerServerGen},
                      Member{u"LayerServerSibGen", &S::layerServerSiblingGen},
                      Member{u"LayerText", &S::layerText},
                      Member{u"SyncDirection", &S::syncDirection},
                      Member{u"LocalGen", &S::localGens},
                      Member{u"Flag", &S::flags},
                      Member{u"Text", &S::text},
                      Member{u"RowsType", &S::rowsType},
                      Member{u"RelationshipCode", &S::relationshipCode}};
  }
};

/// The entry `which`, counted from 1, of a fixed list of values.
template <class T>
T* Numbered(std::vector<T>& values, int32_t which) {
  // The lower bound is tested first, so 0 and negative numbers give null before any indexing. With
  // three values, 3 passes and yields values[2], while 4 fails the second test. cmp_less_equal
  // compares the signed number with the unsigned size by value, without a sign conversion. The
  // result points into the vector, so it must be used before anything resizes that vector; the
  // callers here use it at once.
  return which >= 1 && std::cmp_less_equal(which, values.size()) ? &values[which - 1] : nullptr;
}

// One dataset of a replica, offered through two interfaces that share a single state_. A value put
// through either interface is therefore part of the same object, and the split matters only to
// callers.
class GPSyncDataset final
    : public ValueObject<GPSyncDataset, SyncDatasetState, IGPSyncDataset, IGPSyncDatasetSettings> {
 public:
  static constexpr GUID kClassId = kGPSyncDatasetClass;
  static constexpr TextView kTypeName = u"GPSyncDataset";

  HRESULT get_DatasetName(BSTR* name) override { return Answer(name, state_.name); }
  HRESULT put_DatasetName(TextView name) override { return Keep(state_.name, name); }
  HRESULT get_DatasetType(qeltDatasetType* type) override { return Answer(type, state_.type); }
  HRESULT put_DatasetType(qeltDatasetType type) override { return Keep(state_.type, type); }
  HRESULT get_LayerID(int32_t* id) override { return Answer(id, state_.layerId); }
  HRESULT put_LayerID(int32_t id) override { return Keep(state_.layerId, id); }
  HRESULT get_DatasetID(int32_t* id) override { return Answer(id, state_.datasetId); }
  HRESULT put_DatasetID(int32_t id) override { return Keep(state_.datasetId, id); }
  HRESULT get_LayerText(BSTR* text) override { return Answer(text, state_.layerText); }
  HRESULT put_LayerText(TextView text) override { return Keep(state_.layerText, text); }
  HRESULT get_LayerServerGen(int64_t* gen) override { return Answer(gen, state_.layerServerGen); }
  HRESULT put_LayerServerGen(int64_t gen) override { return Keep(state_.layerServerGen, gen); }
  HRESULT get_LayerServerSiblingGen(int64_t* gen) override {
    return Answer(gen, state_.layerServerSiblingGen);
  }
  HRESULT put_LayerServerSiblingGen(int64_t gen) override {
    return Keep(state_.layerServerSiblingGen, gen);
  }

  // ---- IGPSyncDatasetSettings

  HRESULT get_SyncDirection(qeltSyncDirection* direction) override {
    return Answer(direction, state_.syncDirection);
  }
  // Sets the direction of this dataset alone. The replica has a direction of its own, and neither
  // setter updates the other.
  HRESULT put_SyncDirection(qeltSyncDirection direction) override {
    return Keep(state_.syncDirection, direction);
  }
  HRESULT get_LocalGen(int32_t which, int64_t* gen) override {
    const int64_t* kept = Numbered(state_.localGens, which);
    // A number outside the list returns E_INVALIDARG before Answer is reached, so the caller's gen
    // is left as it was.
    return kept ? Answer(gen, *kept) : E_INVALIDARG;
  }
  HRESULT put_LocalGen(int32_t which, int64_t gen) override {
    int64_t* kept = Numbered(state_.localGens, which);
    // Keep receives the element itself, not a copy, because kept points into state_.localGens.
    // Putting number 2 changes the middle entry and leaves the other two alone.
    return kept ? Keep(*kept, gen) : E_INVALIDARG;
  }
  HRESULT get_Flag(int32_t which, int16_t* flag) override {
    const int16_t* kept = Numbered(state_.flags, which);
    return kept ? Answer(flag, *kept) : E_INVALIDARG;
  }
  HRESULT put_Flag(int32_t which, int16_t flag) override {
    int16_t* kept = Numbered(state_.flags, which);
    // Only numbers 1 to 4 find an entry in the starting list; for others nothing is written and
    // the call fails with E_INVALIDARG.
    return kept ? Keep(*kept, flag) : E_INVALIDARG;
  }
  HRESULT get_Text(BSTR* text) override { return Answer(text, state_.text); }
  HRESULT put_Text(TextView text) override { return Keep(state_.text, text); }
  HRESULT get_RowsType(qeltRowsType* type) override { return Answer(type, state_.rowsType); }
  HRESULT put_RowsType(qeltRowsType type) override { return Keep(state_.rowsType, type); }
  HRESULT get_RelationshipCode(int32_t* code) override {
    return Answer(code, state_.relationshipCode);
  }
  HRESULT put_RelationshipCode(int32_t code) override {
    return Keep(state_.relationshipCode, code);
  }
};

// The collection's whole state is its list of interface pointers, in the order in which they were
// added.
struct SyncDatasetsState {
  std::vector<IGPSyncDatasetPtr> elements;

  static constexpr auto Members() {
    // The single member carries the name of one element, while the type name of the collection is
    // ArrayOfGPSyncDataset.
    return std::tuple{Member{u"GPSyncDataset", &SyncDatasetsState::elements}};
  }
};

class GPSyncDatasets final
    : public ValueObject<GPSyncDatasets, SyncDatasetsState, IGPSyncDatasets> {
 public:
  static constexpr GUID kClassId = kGPSyncDatasetsClass;
  static constexpr TextView kTypeName = u"ArrayOfGPSyncDataset";

  HRESULT get_Count(int32_t* count) override { return AnswerCount(count, state_.elements); }
  HRESULT get_Element(int32_t index, IGPSyncDataset** dataset) override {
    return AnswerAt(dataset, state_.elements, index);
  }
  // Appends at the end, with no search for an equal name or for the same object, so adding one
  // dataset twice gives two entries. The list holds the object passed in rather than a clone, so
  // later changes made through the caller's pointer show in the collection too.
  HRESULT Add(IGPSyncDataset* dataset) override {
    // Null is refused here, so Add never puts an empty entry in the list.
    if (!dataset) return E_POINTER;
    state_.elements.emplace_back(dataset);
    return S_OK;
  }
};

// State of the replica itself. The generations and the id start at -1 and the dates as
// default-constructed Variants, unlike the times in StoredReplica, which start as Variant::Null().
struct SyncReplicaState {
  String name;
  int32_t id = -1;
  String guid;
  qeltReplicaRole role = qeltReplicaRoleChild;
  qeltSyncModel syncModel = qeltSyncModelPerReplica;
  bool tracksChanges = false;
  // Null until a collection is put: a new replica has no collection at all, which is different
  // from having an empty one.
  IGPSyncDatasetsPtr datasets;
  String itemInfo1;
  String itemInfo2;
  qeltReplicaTargetType targetType = qeltReplicaTargetTypeUndefined;
  int64_t serverGen = -1;
  int64_t serverSiblingGen = -1;
  Variant firstDate;
  Variant secondDate;
  String secondText;
  int16_t shortValue = 0;
  int32_t replicaCode = 0;
  qeltSyncDirection syncDirection = qeltSyncDirectionBidirectional;
  qeltAttachmentsSyncDirection attachmentsSyncDirection = qeltAttachmentsSyncDirectionUndefined;
  // A number, not a bool, and the accessors pass it on without turning it into one.
  int32_t noUnflaggedDatasets = 0;
  std::vector<int64_t> localGens = {-1, -1, -1};
  int64_t syncDataOptions = 0;

  // Two identifiers are easy to confuse here: the number id goes out as ID, while the text guid
  // goes out as ReplicaID. The three object pointers that the class holds beside its state are
  // absent from this list.
  static constexpr auto Members() {
    using S = SyncReplicaState;
    return std::tuple{Member{u"Name", &S::name},
                      Member{u"ID", &S::id},
                      Member{u"ReplicaID", &S::guid},
                      Member{u"Role", &S::role},
                      Member{u"SyncModel", &S::syncModel},
                      Member{u"TracksChanges", &S::tracksChanges},
                      Member{u"SyncDatasets", &S::datasets},
                      Member{u"ItemInfo1", &S::itemInfo1},
                      Member{u"ItemInfo2", &S::itemInfo2},
                      Member{u"TargetType", &S::targetType},
                      Member{u"ServerGen", &S::serverGen},
                      Member{u"ServerSibGen", &S::serverSiblingGen},
                      Member{u"FirstDate", &S::firstDate},
                      Member{u"SecondDate", &S::secondDate},
                      Member{u"SecondText", &S::secondText},
                      Member{u"ShortValue", &S::shortValue},
                      Member{u"ReplicaCode", &S::replicaCode},
                      Member{u"SyncDirection", &S::syncDirection},
                      Member{u"AttachmentsSyncDirection", &S::attachmentsSyncDirection},
                      Member{u"NoUnflaggedDatasets", &S::noUnflaggedDatasets},
                      Member{u"LocalGen", &S::localGens},
                      Member{u"SyncDataOptions", &S::syncDataOptions}};
  }
};

// Joins three interfaces over one SyncReplicaState, plus three object pointers kept outside it.
// The setters act on one property or pair at a time and do not check it against the others, so
// consistency between, say, role, sync model and target type is left to the caller.
class GPSyncReplica final : public ValueObject<GPSyncReplica, SyncReplicaState, IGPSyncReplica,
                                               IGPSyncReplicaSettings, ISyncDataOptionsImpl> {
 public:
  static constexpr GUID kClassId = kGPSyncReplicaClass;
  static constexpr TextView kTypeName = u"GPSyncReplica";

  HRESULT get_Name(BSTR* name) override { return Answer(name, state_.name); }
  HRESULT put_Name(TextView name) override { return Keep(state_.name, name); }
  HRESULT get_ID(int32_t* id) override { return Answer(id, state_.id); }
  HRESULT put_ID(int32_t id) override { return Keep(state_.id, id); }
  HRESULT get_ReplicaGuid(BSTR* guid) override { return Answer(guid, state_.guid); }
  HRESULT put_ReplicaGuid(TextView guid) override { return Keep(state_.guid, guid); }
  HRESULT get_Role(qeltReplicaRole* role) override { return Answer(role, state_.role); }
  HRESULT put_Role(qeltReplicaRole role) override { return Keep(state_.role, role); }
  HRESULT get_SyncModel(qeltSyncModel* model) override { return Answer(model, state_.syncModel); }
  HRESULT put_SyncModel(qeltSyncModel model) override { return Keep(state_.syncModel, model); }
  HRESULT get_TracksChanges(VARIANT_BOOL* tracks) override {
    return Answer(tracks, state_.tracksChanges);
  }
  HRESULT put_TracksChanges(VARIANT_BOOL tracks) override {
    // VARIANT_TRUE is -1, so the double negation turns any nonzero value into true before it is
    // kept as a bool; -1 and 1 both become true, and 0 becomes false.
    return Keep(state_.tracksChanges, !!tracks);
  }
  HRESULT get_SyncDatasets(IGPSyncDatasets** datasets) override {
    return Answer(datasets, state_.datasets);
  }
  // Replaces the replica's collection pointer as a whole. Single datasets are added through the
  // collection's own Add.
  HRESULT putref_SyncDatasets(IGPSyncDatasets* datasets) override {
    return Keep(state_.datasets, datasets);
  }
  HRESULT get_ItemInfo(BSTR* first, BSTR* second) override {
    // Both outputs are cleared before either is filled, so if answering the first fails, the
    // second is not left with whatever the caller had in it.
    RETURN_IF_FAILED(ClearOut(first, second));
    RETURN_IF_FAILED(Answer(first, state_.itemInfo1));
    return Answer(second, state_.itemInfo2);
  }
  // The two texts form one property and are replaced together; to change one, the caller must pass
  // the other again.
  HRESULT put_ItemInfo(TextView first, TextView second) override {
    state_.itemInfo1 = first;
    state_.itemInfo2 = second;
    return S_OK;
  }
  HRESULT get_TargetType(qeltReplicaTargetType* type) override {
    return Answer(type, state_.targetType);
  }
  HRESULT put_TargetType(qeltReplicaTargetType type) override {
    return Keep(state_.targetType, type);
  }
  HRESULT get_ServerGen(int64_t* gen) override { return Answer(gen, state_.serverGen); }
  HRESULT put_ServerGen(int64_t gen) override { return Keep(state_.serverGen, gen); }
  HRESULT get_ServerSiblingGen(int64_t* gen) override {
    return Answer(gen, state_.serverSiblingGen);
  }
  HRESULT put_ServerSiblingGen(int64_t gen) override { return Keep(state_.serverSiblingGen, gen); }

  // ---- IGPSyncReplicaSettings

  HRESULT get_FirstDate(VARIANT* date) override { return Answer(date, state_.firstDate); }
  HRESULT put_FirstDate(const VARIANT& date) override {
    // The raw VARIANT is wrapped in a Variant first, so that Keep gets a value of the field's own
    // type. No check is made here that it holds a date.
    return Keep(state_.firstDate, Variant(date));
  }
  HRESULT get_SecondDate(VARIANT* date) override { return Answer(date, state_.secondDate); }
  HRESULT put_SecondDate(const VARIANT& date) override {
    return Keep(state_.secondDate, Variant(date));
  }
  HRESULT get_SecondText(BSTR* text) override { return Answer(text, state_.secondText); }
  HRESULT put_SecondText(TextView text) override { return Keep(state_.secondText, text); }
  HRESULT get_ShortValue(int16_t* value) override { return Answer(value, state_.shortValue); }
  HRESULT put_ShortValue(int16_t value) override { return Keep(state_.shortValue, value); }
  HRESULT get_ReplicaObject(IUnknown** object) override { return Answer(object, replicaObject_); }
  // Goes to a member of the class, not to state_, so the object is not among the fields that
  // Members() lists.
  HRESULT putref_ReplicaObject(IUnknown* object) override { return Keep(replicaObject_, object); }
  HRESULT get_ReplicaCode(int32_t* code) override { return Answer(code, state_.replicaCode); }
  HRESULT put_ReplicaCode(int32_t code) override { return Keep(state_.replicaCode, code); }
  HRESULT get_SyncDirection(qeltSyncDirection* direction) override {
    return Answer(direction, state_.syncDirection);
  }
  HRESULT put_SyncDirection(qeltSyncDirection direction) override {
    return Keep(state_.syncDirection, direction);
  }
  HRESULT get_FirstDescriptionObject(IUnknown** object) override {
    return Answer(object, firstDescriptionObject_);
  }
  HRESULT putref_FirstDescriptionObject(IUnknown* object) override {
    return Keep(firstDescriptionObject_, object);
  }
  HRESULT get_SecondDescriptionObject(IUnknown** object) override {
    return Answer(object, secondDescriptionObject_);
  }
  HRESULT putref_SecondDescriptionObject(IUnknown* object) override {
    return Keep(secondDescriptionObject_, object);
  }
  HRESULT get_AttachmentsSyncDirection(qeltAttachmentsSyncDirection* direction) override {
    return Answer(direction, state_.attachmentsSyncDirection);
  }
  HRESULT put_AttachmentsSyncDirection(qeltAttachmentsSyncDirection direction) override {
    return Keep(state_.attachmentsSyncDirection, direction);
  }
  HRESULT get_NoUnflaggedDatasets(int32_t* marker) override {
    return Answer(marker, state_.noUnflaggedDatasets);
  }
  HRESULT put_NoUnflaggedDatasets(int32_t marker) override {
    return Keep(state_.noUnflaggedDatasets, marker);
  }
  HRESULT get_LocalGen(int32_t which, int64_t* gen) override {
    // The same numbering from 1 as for a dataset, but over the replica's own three generations;
    // putting one here does not touch those of its datasets.
    const int64_t* kept = Numbered(state_.localGens, which);
    return kept ? Answer(gen, *kept) : E_INVALIDARG;
  }
  HRESULT put_LocalGen(int32_t which, int64_t gen) override {
    int64_t* kept = Numbered(state_.localGens, which);
    return kept ? Keep(*kept, gen) : E_INVALIDARG;
  }

  // ---- ISyncDataOptionsImpl

  HRESULT put_SyncDataOptions(int64_t options) override {
    return Keep(state_.syncDataOptions, options);
  }
  HRESULT get_SyncDataOptions(int64_t* options) override {
    return Answer(options, state_.syncDataOptions);
  }

 private:
  // Held for the replica's makers, not stored.
  IUnknownPtr replicaObject_;
  // Like the pointer above, null in a new replica and independent of its neighbour: setting the
  // first description object leaves the second as it is.
  IUnknownPtr firstDescriptionObject_;
  IUnknownPtr secondDescriptionObject_;
};

// Nothing refers to these constants by name; they are here for what their construction does. They
// are built during static initialisation, in the order written, and a new value class in this file
// needs a line of its own here.
const ValueClassRegistration<GPSyncDataset> kSyncDatasetRegistered;
const ValueClassRegistration<GPSyncDatasets> kSyncDatasetsRegistered;
const ValueClassRegistration<GPSyncReplica> kSyncReplicaRegistered;

}  // namespace
}  // namespace morvath
