/*
 * Defines the elements for topologies and geometric networks, the two kinds that are built over a
 * group of feature classes. Both keep the names of those classes, not the classes themselves, next
 * to their own tolerances, ids and rules. DescribeDataset creates them by class id, and
 * DescribeController then fills them through the interfaces declared here. Setters store single
 * values without comparing them with other fields, so keeping related values consistent is up to
 * the caller.
 */
#include "morvath/model/data_elements/controller_elements.h"
#include "morvath/components/data_elements/element_bases.h"
#include "morvath/model/class_ids/data_elements.h"

namespace morvath {
namespace {

// DescribeController fills the two tolerances, the error limit, the topology id and the class
// names. The rules and controllerDatasetId keep their defaults on that route, so an empty rule
// list there doesn't show that the topology has no rules.
struct TopologyState : GeoDatasetState {
  double clusterTolerance = 0;
  double zClusterTolerance = 0;
  // The same -1 is the fallback that DescribeController passes when it reads this limit and the
  // topology id, so an element with no value from the dataset looks like a new one. Change the
  // default and the fallback together.
  int32_t maxGeneratedErrorCount = -1;
  // The initialiser runs for each new state, so an element begins with an array of its own and a
  // caller can add to the list without first setting one.
  IStringArrayPtr featureClassNames = MakeStringArray();
  IArrayPtr topologyRules = MakeArray();
  int32_t topologyId = -1;
  int32_t controllerDatasetId = -1;

  // The geo dataset entries come first and these seven follow. The text in an entry is the public
  // name and may differ from the field in case, as TopologyID does from topologyId, so renaming a
  // field needn't touch the text.
  static constexpr auto Members() {
    using S = TopologyState;
    return std::tuple_cat(GeoDatasetState::Members(),
                          std::tuple{Member{u"ClusterTolerance", &S::clusterTolerance},
                                     Member{u"ZClusterTolerance", &S::zClusterTolerance},
                                     Member{u"MaxGeneratedErrorCount", &S::maxGeneratedErrorCount},
                                     Member{u"FeatureClassNames", &S::featureClassNames},
                                     Member{u"TopologyRules", &S::topologyRules},
                                     Member{u"TopologyID", &S::topologyId},
                                     Member{u"ControllerDatasetID", &S::controllerDatasetId}});
  }
};

// DescribeController finds a topology element by asking for IDETopology and then uses
// IDETopologyImpl on it without a check, so the class has to keep offering both.
class DETopology final
    : public GeoDatasetElement<DETopology, TopologyState, IDETopology, IDETopologyImpl> {
 public:
  static constexpr GUID kClassId = kDETopologyClass;
  static constexpr TextView kTypeName = u"DETopology";
  static constexpr TextView kKind = u"Topology";
  // Has to agree with the kElementClasses entry that leads from this type to kDETopologyClass.
  static constexpr qeltDatasetType kDatasetType = qeltDTTopology;

  // IDETopology
  HRESULT get_ClusterTolerance(double* tolerance) override {
    return Answer(tolerance, state_.clusterTolerance);
  }
  HRESULT put_ClusterTolerance(double tolerance) override {
    return Keep(state_.clusterTolerance, tolerance);
  }
  HRESULT get_ZClusterTolerance(double* tolerance) override {
    return Answer(tolerance, state_.zClusterTolerance);
  }
  HRESULT put_ZClusterTolerance(double tolerance) override {
    return Keep(state_.zClusterTolerance, tolerance);
  }
  HRESULT get_MaxGeneratedErrorCount(int32_t* count) override {
    return Answer(count, state_.maxGeneratedErrorCount);
  }
  HRESULT put_MaxGeneratedErrorCount(int32_t count) override {
    return Keep(state_.maxGeneratedErrorCount, count);
  }
  HRESULT get_FeatureClassNames(IStringArray** names) override {
    return Answer(names, state_.featureClassNames);
  }
  // Replaces the list as a whole. DescribeController builds a complete array first and hands it
  // over here as its last step, so a failure while collecting names leaves the earlier list in
  // place.
  HRESULT putref_FeatureClassNames(IStringArray* names) override {
    return Keep(state_.featureClassNames, names);
  }
  HRESULT get_TopologyRules(IArray** rules) override { return Answer(rules, state_.topologyRules); }
  HRESULT putref_TopologyRules(IArray* rules) override { return Keep(state_.topologyRules, rules); }

  // IDETopologyImpl
  HRESULT get_TopologyID(int32_t* id) override { return Answer(id, state_.topologyId); }
  HRESULT put_TopologyID(int32_t id) override { return Keep(state_.topologyId, id); }
  HRESULT get_ControllerDatasetID(int32_t* id) override {
    return Answer(id, state_.controllerDatasetId);
  }
  HRESULT put_ControllerDatasetID(int32_t id) override {
    return Keep(state_.controllerDatasetId, id);
  }
};

// For a network, DescribeController sets the feature class names and nothing else. An element from
// that route therefore still says unspecified type, logical network -1 and snapping off, which are
// defaults and not findings about the network.
struct GeometricNetworkState : GeoDatasetState {
  qeltNetworkType networkType = qeltNTUnspecified;
  IStringArrayPtr featureClassNames = MakeStringArray();
  int32_t logicalNetworkId = -1;
  int32_t networkOptions = 0;
  // Held apart from the tolerances, so a tolerance of 0 and snapping being off are two different
  // statements. Turning snapping off keeps the tolerances that were set.
  bool snapping = false;
  double snapTolerance = 0;
  double zSnapTolerance = 0;
  // Three separate arrays, one for each call, so adding a weight doesn't add a rule or an
  // association. Nothing here checks that an association refers to a weight in the list.
  IArrayPtr connectivityRules = MakeArray();
  IArrayPtr weights = MakeArray();
  IArrayPtr weightAssociations = MakeArray();

  // Entries from GeoDatasetState come before these ten. Leaving out that call would still compile
  // but would drop the inherited values from the list.
  static constexpr auto Members() {
    using S = GeometricNetworkState;
    return std::tuple_cat(
        GeoDatasetState::Members(),
        std::tuple{Member{u"NetworkType", &S::networkType},
                   Member{u"FeatureClassNames", &S::featureClassNames},
                   Member{u"LogicalNetworkID", &S::logicalNetworkId},
                   Member{u"NetworkOptions", &S::networkOptions}, Member{u"Snapping", &S::snapping},
                   Member{u"SnapTolerance", &S::snapTolerance},
                   Member{u"ZSnapTolerance", &S::zSnapTolerance},
                   Member{u"ConnectivityRules", &S::connectivityRules},
                   Member{u"Weights", &S::weights},
                   Member{u"WeightAssociations", &S::weightAssociations}});
  }
};

// Four interfaces divide one state_ by subject: the network and its classes, the logical network,
// snapping, and rules with weights. A caller that holds one can query for another and sees the
// same values. The base template takes the class itself as its first argument, so the constants
// below have to keep the names the base expects.
class DEGeometricNetwork final
    : public GeoDatasetElement<DEGeometricNetwork, GeometricNetworkState, IDEGeometricNetwork,
                               IDELogicalNetwork, IDENetworkSnapping, IDENetworkRules> {
 public:
  static constexpr GUID kClassId = kDEGeometricNetworkClass;
  static constexpr TextView kTypeName = u"DEGeometricNetwork";
  static constexpr TextView kKind = u"Geometric Network";
  static constexpr qeltDatasetType kDatasetType = qeltDTGeometricNetwork;

  // IDEGeometricNetwork
  HRESULT get_NetworkType(qeltNetworkType* type) override {
    return Answer(type, state_.networkType);
  }
  HRESULT put_NetworkType(qeltNetworkType type) override { return Keep(state_.networkType, type); }
  HRESULT get_FeatureClassNames(IStringArray** names) override {
    return Answer(names, state_.featureClassNames);
  }
  HRESULT putref_FeatureClassNames(IStringArray* names) override {
    return Keep(state_.featureClassNames, names);
  }

  // IDELogicalNetwork
  HRESULT get_LogicalNetworkID(int32_t* id) override { return Answer(id, state_.logicalNetworkId); }
  HRESULT put_LogicalNetworkID(int32_t id) override { return Keep(state_.logicalNetworkId, id); }
  // The options travel as one plain integer that is stored whole, so to change a part of it a
  // caller reads the value, alters it and writes all of it back.
  HRESULT get_NetworkOptions(int32_t* options) override {
    return Answer(options, state_.networkOptions);
  }
  HRESULT put_NetworkOptions(int32_t options) override {
    return Keep(state_.networkOptions, options);
  }

  // IDENetworkSnapping
  HRESULT get_Snapping(VARIANT_BOOL* snapping) override {
    return Answer(snapping, state_.snapping);
  }
  // The interface uses VARIANT_BOOL, where true is -1, while the state holds a C++ bool.
  // VARIANT_TRUE comes in as -1 and is held as true, so the stored value mustn't be compared with
  // the number itself.
  HRESULT put_Snapping(VARIANT_BOOL snapping) override { return Keep(state_.snapping, snapping); }
  HRESULT get_SnapTolerance(double* tolerance) override {
    return Answer(tolerance, state_.snapTolerance);
  }
  HRESULT put_SnapTolerance(double tolerance) override {
    return Keep(state_.snapTolerance, tolerance);
  }
  HRESULT get_ZSnapTolerance(double* tolerance) override {
    return Answer(tolerance, state_.zSnapTolerance);
  }
  HRESULT put_ZSnapTolerance(double tolerance) override {
    return Keep(state_.zSnapTolerance, tolerance);
  }

  // IDENetworkRules
  HRESULT get_ConnectivityRules(IArray** rules) override {
    return Answer(rules, state_.connectivityRules);
  }
  HRESULT putref_ConnectivityRules(IArray* rules) override {
    return Keep(state_.connectivityRules, rules);
  }
  HRESULT get_Weights(IArray** weights) override { return Answer(weights, state_.weights); }
  HRESULT putref_Weights(IArray* weights) override { return Keep(state_.weights, weights); }
  HRESULT get_WeightAssociations(IArray** associations) override {
    return Answer(associations, state_.weightAssociations);
  }
  HRESULT putref_WeightAssociations(IArray* associations) override {
    return Keep(state_.weightAssociations, associations);
  }
};

// Static initialisation runs these constructors. The order between them doesn't matter to the code
// here, as neither class refers to the other.
const ValueClassRegistration<DETopology> kTopologyRegistered;
const ValueClassRegistration<DEGeometricNetwork> kGeometricNetworkRegistered;

}  // namespace
}  // namespace morvath
