/*
 * Moves the options between their members and one JSON text: SetFromJson merges a text into what
 * is held, and GetJson builds a text from it. Both use the key names below, so a changed key
 * affects reading and writing alike. The sync data options are handled on their own, while the
 * layers count only alongside a reference replica. Layers are kept in the order they were added
 * and are reached by index.
 */
#include "morvath/replication/options/replica_options.h"

#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/json/json_object.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath::KIVSyncReplicationUtil {
namespace {

constexpr TextView kRegisterExistingData = u"registerExistingData";
constexpr TextView kRefReplicaId = u"refReplicaId";
constexpr TextView kRefReplicaServerGen = u"refReplicaServerGen";
constexpr TextView kRefLayerServerGens = u"refLayerServerGens";
constexpr TextView kLayerId = u"id";
constexpr TextView kLayerServerGen = u"serverGen";
constexpr TextView kSyncDataOptions = u"syncDataOptions";

}  // namespace

void ReplicaOptions::Reset() {
  // With -1 here GetJson leaves out the reference replica, even though its id is still held.
  refReplicaServerGen_ = -1;
  options_.Reset();
  layerServerGens_.clear();
}

bool ReplicaOptions::SetFromJson(const String& json) {
  const auto root = CreateObject<IJSONObject>(kJSONObjectClass);
  if (!root || FAILED(root->ParseString(json))) return false;

  // Remembers that the options word was taken, so a text holding that alone still counts as read
  // when the reference replica is absent or incomplete.
  bool read = false;
  int64_t flags = 0;
  if (root->TryGetInt64(kSyncDataOptions, &flags) == S_OK) {
    options_.SetBitFlags(flags);
    read = true;
  }

  IJSONObjectPtr existing;
  if (root->TryGetObject(kRegisterExistingData, &existing) != S_OK || !existing) return read;
  // Both values are read into locals first, so an object with an id but no generation leaves the
  // held pair unchanged.
  BString id;
  int32_t serverGen = 0;
  if (existing->TryGetString(kRefReplicaId, &id) != S_OK ||
      existing->TryGetInteger(kRefReplicaServerGen, &serverGen) != S_OK)
    return read;
  refReplicaId_ = String(id.View());
  refReplicaServerGen_ = serverGen;

  IJSONArrayPtr layers;
  if (existing->TryGetArray(kRefLayerServerGens, &layers) != S_OK || !layers) {
    if (root->TryGetArray(kRefLayerServerGens, &layers) != S_OK || !layers) return true;
  }
  int32_t count = 0;
  layers->get_Count(&count);
  for (int32_t index = 0; index < count; ++index) {
    IJSONObjectPtr layer;
    int32_t layerId = 0;
    BString layerGen;
    // Layers appended before the break stay: if the second of three has no "serverGen", one is
    // added and the result is still true.
    if (layers->TryGetObject(index, &layer) != S_OK || !layer ||
        layer->TryGetInteger(kLayerId, &layerId) != S_OK ||
        layer->TryGetString(kLayerServerGen, &layerGen) != S_OK)
      break;
    layerServerGens_.emplace_back(layerId, String(layerGen.View()));
  }
  return true;
}

String ReplicaOptions::GetJson() const {
  const auto root = CreateObject<IJSONObject>(kJSONObjectClass);
  if (!root) return {};

  if (!refReplicaId_.empty() && refReplicaServerGen_ >= 0) {
    IJSONObjectPtr existing;
    if (SUCCEEDED(root->CreateMemberObject(kRegisterExistingData, &existing))) {
      existing->AddString(kRefReplicaId, refReplicaId_);
      existing->AddInteger(kRefReplicaServerGen, refReplicaServerGen_);
    }
    IJSONArrayPtr layers;
    if (!layerServerGens_.empty() &&
        SUCCEEDED(root->CreateMemberArray(kRefLayerServerGens, &layers))) {
      for (const auto& [layerId, serverGen] : layerServerGens_) {
        IJSONObjectPtr layer;
        // A layer that can't be created ends the array, but those already added stay in the text.
        if (FAILED(layers->CreateMemberObject(&layer))) break;
        layer->AddInteger(kLayerId, layerId);
        layer->AddString(kLayerServerGen, serverGen);
      }
    }
  }
  // Since a word of 0 is left out, reading the text into an object that already has options leaves
  // them set unless Reset ran before.
  if (options_.GetBitFlags() != 0) root->AddInt64(kSyncDataOptions, options_.GetBitFlags());

  BString text;
  root->ToJSONString(&text);
  return String(text.View());
}

int32_t ReplicaOptions::GetRefLayerServerGenLayerId(uint64_t index) const {
  // The index is unsigned, so one comparison covers the whole range: with two layers held, index 2
  // gives -1.
  return index < layerServerGens_.size() ? layerServerGens_[index].first : -1;
}

String ReplicaOptions::GetRefLayerServerGenServerGen(uint64_t index) {
  return index < layerServerGens_.size() ? layerServerGens_[index].second : String();
}

uint64_t ReplicaOptions::AddRefLayerServerGen(int32_t layerId, const String& serverGen) {
  // No search for layerId is made, so adding the same id twice to an empty list gives two entries,
  // at 0 and 1.
  layerServerGens_.emplace_back(layerId, serverGen);
  return layerServerGens_.size() - 1;
}

}  // namespace morvath::KIVSyncReplicationUtil
