#pragma once

// The snapshot of a trace network's definition: what every network has, and its sources, each
// with the connectivity policy of its class.

#include "morvath/networks/definitions/base_network_definition.h"

namespace morvath {

struct IDETraceNetwork;

class TraceNetworkDefinition : public BaseNetworkDefinition {
 public:
  class NetworkSource final : public BaseNetworkSource {
    MORVATH_NETWORK_FIELD(qeltNetworkEdgeConnectivityPolicy, ClassConnectivityPolicy,
                          qeltNECPEndVertex)

   public:
    int32_t get_ID() const override { return ID_; }
    void put_ID(int32_t id) { ID_ = id; }
    String get_Name() const override { return Name_; }
    void put_Name(String name) { Name_ = std::move(name); }
    String get_NameLowerCase() const override { return LowerCaseName(Name_); }

    /// The other source's ID and name are read through its own operations.
    bool operator==(const BaseNetworkSource& other) const {
      return ID_ == other.get_ID() && Name_ == other.get_Name();
    }

   private:
    int32_t ID_ = -1;
    String Name_;
  };

  using NetworkSources = KeyedCollection<NetworkSource>;

  TraceNetworkDefinition() = default;
  explicit TraceNetworkDefinition(IDEDataset* dataset) { Initialize(dataset); }

  /// Fills the definition from the data element; null does nothing, and nothing is reported.
  void Initialize(IDEDataset* dataset);

  const NetworkSources& get_NetworkSources() const { return networkSources_; }
  /// Keeps the first of two sources with one ID or one lower-cased name.
  void put_NetworkSource(const NetworkSource& source) { networkSources_.Insert(source); }
  void resetNetworkSources(uint64_t count) { networkSources_.Reset(count); }
  /// `c_NULL_TRACE_NETWORK_SOURCE` on a miss.
  const NetworkSource& get_NetworkSource(int32_t id) const;
  const NetworkSource& get_NetworkSource(const char16_t* name) const;

 private:
  void InitializeNetworkSources(IDETraceNetwork* network);

  NetworkSources networkSources_;
};

extern const TraceNetworkDefinition::NetworkSource c_NULL_TRACE_NETWORK_SOURCE;

}  // namespace morvath
