#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "morvath/platform/framework/text/string.h"
#include "morvath/replication/options/sync_data_options.h"

namespace morvath::KIVSyncReplicationUtil {

/// The options of a sync replica that travel as one JSON text: its sync data options and, for a
/// replica registered over existing data, the replica it was made from with the server
/// generations of that replica and of each of its layers.
///
///     {"registerExistingData":{"refReplicaId":"...","refReplicaServerGen":4},
///      "refLayerServerGens":[{"id":0,"serverGen":"7"}],"syncDataOptions":3}
class ReplicaOptions {
 public:
  /// Empties the word and the layers and forgets the server generation; the reference replica's
  /// id stays.
  void Reset();

  /// Reads what the text holds over what is held: members that are missing keep their values,
  /// and layers are appended. False when the text does not parse (the parser's error then stands)
  /// or when it holds neither the options nor a whole reference replica. The layers are read
  /// from "registerExistingData", or from the top level, where `GetJson` writes them, when that
  /// object has none; the first incomplete layer ends them.
  bool SetFromJson(const String& json);
  /// The reference replica is written only with an id and a server generation of 0 or more, and
  /// the layers only with it; the options only when they are not 0.
  String GetJson() const;

  SyncDataOptions& GetSyncDataOptions() { return options_; }
  const SyncDataOptions& GetSyncDataOptions() const { return options_; }

  String GetRefReplicaId() const { return refReplicaId_; }
  void SetRefReplicaId(const String& id) { refReplicaId_ = id; }
  /// Negative while there is none.
  int32_t GetRefReplicaServerGen() const { return refReplicaServerGen_; }
  void SetRefReplicaServerGen(int32_t gen) { refReplicaServerGen_ = gen; }

  uint64_t GetRefLayerServerGensCount() const { return layerServerGens_.size(); }
  /// -1 for an index past the end.
  int32_t GetRefLayerServerGenLayerId(uint64_t index) const;
  /// Empty for an index past the end.
  String GetRefLayerServerGenServerGen(uint64_t index);
  /// The index of the new pair.
  uint64_t AddRefLayerServerGen(int32_t layerId, const String& serverGen);

 private:
  SyncDataOptions options_;
  String refReplicaId_;
  int32_t refReplicaServerGen_ = -1;
  std::vector<std::pair<int32_t, String>> layerServerGens_;
};

}  // namespace morvath::KIVSyncReplicationUtil
