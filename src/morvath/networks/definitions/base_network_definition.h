#pragma once

// The snapshot of a network's definition that both kinds of network share: its identity, its
// top-level values and its network attributes, and the trace configuration and source records
// that the two kinds build on. A definition is filled once from the network's data element and
// then only read.

#include <cstdint>
#include <vector>

#include "morvath/model/enums/geometry_types.h"
#include "morvath/model/enums/network_types.h"
#include "morvath/model/enums/trace_types.h"
#include "morvath/model/enums/utility_network_types.h"
#include "morvath/networks/definitions/definition_fields.h"
#include "morvath/networks/definitions/keyed_collection.h"
#include "morvath/platform/com/guid.h"

namespace morvath {

struct IDEBaseNetwork;
struct IDEDataset;
struct ITraceConfiguration;

class BaseNetworkDefinition {
 public:
  static constexpr int32_t c_indexByID = 0;
  static constexpr int32_t c_indexByName = 1;

  class NetworkFieldEvaluator {
    MORVATH_NETWORK_TEXT(FieldName)
  };

  class NetworkAssignment {
    MORVATH_NETWORK_FIELD(int32_t, NetworkAttributeID, -1)
    MORVATH_NETWORK_TEXT(NetworkSourceName)
    MORVATH_NETWORK_FIELD(NetworkFieldEvaluator, NetworkFieldEvaluator, {})
  };

  class NetworkAttribute {
    MORVATH_NETWORK_VARIANT(CreationTime, Variant::Null())
    MORVATH_NETWORK_FIELD(int32_t, ID, -1)
    MORVATH_NETWORK_TEXT(Name)
    MORVATH_NETWORK_TEXT(NetworkAttributeToSubstitute)
    MORVATH_NETWORK_FIELD(qeltNetworkAttributeDataType, DataType, qeltNADTInteger)
    MORVATH_NETWORK_FIELD(qeltUtilityNetworkAttributeUsageType, UsageType, qeltUNAUTUnknown)
    MORVATH_NETWORK_FIELD(VARIANT_BOOL, IsEmbedded, VARIANT_FALSE)
    MORVATH_NETWORK_FIELD(VARIANT_BOOL, IsApportionable, VARIANT_FALSE)
    MORVATH_NETWORK_FIELD(VARIANT_BOOL, IsOverridable, VARIANT_FALSE)
    MORVATH_NETWORK_FIELD(VARIANT_BOOL, IsSubstitution, VARIANT_FALSE)
    MORVATH_NETWORK_TEXT(DomainName)
    MORVATH_NETWORK_FIELD(int32_t, BitPosition, 0)
    MORVATH_NETWORK_FIELD(int32_t, BitSize, 0)
    MORVATH_NETWORK_FIELD(int32_t, JunctionWeightID, -1)
    MORVATH_NETWORK_FIELD(int32_t, EdgeWeightID, -1)

   public:
    String get_NameLowerCase() const { return LowerCaseName(Name_); }
    const std::vector<NetworkAssignment>& get_Assignments() const { return assignments_; }
    void put_Assignment(NetworkAssignment assignment) {
      assignments_.push_back(std::move(assignment));
    }
    void resetNetworkAssignments(uint64_t count) {
      assignments_.clear();
      assignments_.reserve(count);
    }

    /// The IDs, and the names with regard to case.
    bool operator==(const NetworkAttribute& other) const {
      return ID_ == other.ID_ && Name_ == other.Name_;
    }

   private:
    std::vector<NetworkAssignment> assignments_;
  };

  class Condition {
    MORVATH_NETWORK_TEXT(Name)
    MORVATH_NETWORK_FIELD(qeltConditionType, Type, qeltCTNetworkAttribute)
    MORVATH_NETWORK_FIELD(qeltTraceOperator, Operator, qeltTOEqual)
    MORVATH_NETWORK_VARIANT(Value, Variant())
    MORVATH_NETWORK_FIELD(VARIANT_BOOL, CombineUsingOr, VARIANT_FALSE)
    MORVATH_NETWORK_FIELD(VARIANT_BOOL, IsSpecificValue, VARIANT_TRUE)
  };

  class FunctionBarrier {
    MORVATH_NETWORK_FIELD(qeltTraceFunctionType, TraceFunctionType, qeltTFTAdd)
    MORVATH_NETWORK_TEXT(NetworkAttributeName)
    MORVATH_NETWORK_FIELD(qeltTraceOperator, Operator, qeltTOEqual)
    MORVATH_NETWORK_VARIANT(Value, Variant())

   public:
    /// The use-local-values flag, whose getter has kept the name it was first given.
    VARIANT_BOOL get_IncludeStructures() const { return useLocalValues_; }
    void put_UseLocalValues(VARIANT_BOOL value) { useLocalValues_ = value; }

   private:
    VARIANT_BOOL useLocalValues_ = VARIANT_FALSE;
  };

  class Function {
    MORVATH_NETWORK_FIELD(qeltTraceFunctionType, TraceFunctionType, qeltTFTAdd)
    MORVATH_NETWORK_TEXT(NetworkAttributeName)
    MORVATH_NETWORK_TEXT(SummaryAttributeName)
  };

  class OutputFilter {
    MORVATH_NETWORK_FIELD(int32_t, NetworkSourceID, -1)
    MORVATH_NETWORK_FIELD(int32_t, AssetGroupCode, -1)
  };

  class Propagator {
    MORVATH_NETWORK_TEXT(NetworkAttributeName)
    MORVATH_NETWORK_TEXT(SubstitutionAttributeName)
    MORVATH_NETWORK_FIELD(qeltTracePropagatorFunctionType, TracePropagatorFunctionType,
                          qeltTPFTBitwiseAnd)
    MORVATH_NETWORK_FIELD(qeltTraceOperator, Operator, qeltTOEqual)
    MORVATH_NETWORK_VARIANT(Value, Variant())
    MORVATH_NETWORK_TEXT(PropagatedAttributeName)
  };

  class TraceConfiguration {
    MORVATH_NETWORK_FIELD(VARIANT_BOOL, IncludeContainers, VARIANT_FALSE)
    MORVATH_NETWORK_FIELD(VARIANT_BOOL, IncludeContent, VARIANT_FALSE)
    MORVATH_NETWORK_FIELD(VARIANT_BOOL, IncludeStructures, VARIANT_FALSE)
    MORVATH_NETWORK_FIELD(VARIANT_BOOL, IncludeBarriers, VARIANT_FALSE)
    MORVATH_NETWORK_TEXT(DomainNetworkName)
    MORVATH_NETWORK_TEXT(TierName)
    MORVATH_NETWORK_TEXT(TargetTierName)
    MORVATH_NETWORK_TEXT(SubnetworkName)
    MORVATH_NETWORK_TEXT(DiagramTemplateName)
    MORVATH_NETWORK_TEXT(TamzoExpressionBarrier)
    MORVATH_NETWORK_FIELD(qeltTraversabilityScope, TraversabilityScope, qeltTSJunctionsAndEdges)
    MORVATH_NETWORK_LIST(Condition, ConditionBarriers, ConditionBarrier)
    MORVATH_NETWORK_LIST(FunctionBarrier, FunctionBarriers, FunctionBarrier)
    MORVATH_NETWORK_LIST(Function, Functions, Function)
    MORVATH_NETWORK_LIST(OutputFilter, OutputFilters, OutputFilter)
    MORVATH_NETWORK_LIST(Propagator, Propagators, Propagator)

   public:
    /// Fills a default configuration from the data element's. Null leaves the defaults.
    static TraceConfiguration FromElement(ITraceConfiguration* element);
  };

  /// A network source; each kind of network derives its own record, which adds the ID and the
  /// name. It is never deleted through this base.
  class BaseNetworkSource {
   public:
    virtual int32_t get_ID() const = 0;
    virtual String get_Name() const = 0;
    virtual String get_NameLowerCase() const = 0;

    MORVATH_NETWORK_FIELD(int32_t, ClassID, -1)
    MORVATH_NETWORK_FIELD(qeltNetworkSourceType, Type, qeltNSTUnknown)
    MORVATH_NETWORK_FIELD(qeltGeometryType, GeometryType, qeltGeometryNull)
    MORVATH_NETWORK_FIELD(int32_t, LayerID, -1)

   protected:
    BaseNetworkSource() = default;
    BaseNetworkSource(const BaseNetworkSource&) = default;
    BaseNetworkSource& operator=(const BaseNetworkSource&) = default;
    ~BaseNetworkSource() = default;
  };

  using NetworkAttributes = KeyedCollection<NetworkAttribute>;

  BaseNetworkDefinition() = default;
  explicit BaseNetworkDefinition(IDEDataset* dataset) { Initialize(dataset); }
  BaseNetworkDefinition(const BaseNetworkDefinition&) = default;
  BaseNetworkDefinition& operator=(const BaseNetworkDefinition&) = default;
  virtual ~BaseNetworkDefinition() = default;

  /// Takes the name, the top-level values and the network attributes of the data element. Null
  /// does nothing; nothing is reported.
  void Initialize(IDEDataset* dataset);

  MORVATH_NETWORK_TEXT(Name)
  MORVATH_NETWORK_VARIANT(CreationTime, Variant::Null())
  MORVATH_NETWORK_TEXT(ZinVersion)
  MORVATH_NETWORK_FIELD(int32_t, SchemaGeneration, -1)
  MORVATH_NETWORK_TEXT(UserIdentity)
  MORVATH_NETWORK_FIELD(double, MinimalDirtyAreaSize, 0)
  MORVATH_NETWORK_FIELD(VARIANT_BOOL, CreateDirtyAreaForAnyAttributeUpdate, VARIANT_FALSE)

 public:
  const GUID& get_GlobalID() const { return globalId_; }
  void put_GlobalID(const GUID& id) { globalId_ = id; }

  const NetworkAttributes& get_NetworkAttributes() const { return networkAttributes_; }
  /// Keeps the first of two attributes with one ID or one lower-cased name.
  void put_NetworkAttribute(NetworkAttribute attribute) {
    networkAttributes_.Insert(std::move(attribute));
  }
  void resetNetworkAttributes(uint64_t count) { networkAttributes_.Reset(count); }
  /// `c_NULL_NETWORK_ATTRIBUTE` on a miss.
  const NetworkAttribute& get_NetworkAttribute(int32_t id) const;
  const NetworkAttribute& get_NetworkAttribute(const char16_t* name) const;

 private:
  void InitializeNetworkAttributes(IDEBaseNetwork* network);

  GUID globalId_{};
  NetworkAttributes networkAttributes_;
};

extern const BaseNetworkDefinition::NetworkAttribute c_NULL_NETWORK_ATTRIBUTE;

}  // namespace morvath
