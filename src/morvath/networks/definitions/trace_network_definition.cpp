/*
 * Fills a trace network's definition from its data element and answers lookups of its sources.
 * Initialize runs the shared base part first, then walks the element's source list, building one
 * record for each element and handing it to the keyed collection that both lookups read. The
 * sources are cleared before each fill, so a second Initialize replaces them and does not add to
 * them.
 */
#include "morvath/networks/definitions/trace_network_definition.h"

#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/networks/network_definition_elements.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/networks/definitions/element_reading.h"

namespace morvath {

using namespace NetworkElementReading;

const TraceNetworkDefinition::NetworkSource c_NULL_TRACE_NETWORK_SOURCE;

namespace {

/// The edges of a trace network, whose class has a connectivity policy of its own.
constexpr int32_t kEdgeSourceType = 3;

}  // namespace

void TraceNetworkDefinition::Initialize(IDEDataset* dataset) {
  if (!dataset) return;
  BaseNetworkDefinition::Initialize(dataset);
  InitializeNetworkSources(IDETraceNetworkPtr(dataset));
}

void TraceNetworkDefinition::InitializeNetworkSources(IDETraceNetwork* network) {
  const IArrayPtr sources = ObjectOf(IDEBaseNetworkPtr(network), &IDEBaseNetwork::get_Sources);
  resetNetworkSources(CountOf(sources));
  ForEachPart(sources, [&](IUnknown* element) {
    const INetworkSourcePtr view(element);
    NetworkSource source;
    source.put_ID(ValueOf(view, &INetworkSource::get_ID, -1));
    source.put_Name(TextOf(view, &INetworkSource::get_Name));
    source.put_ClassID(ValueOf(view, &INetworkSource::get_ObjectClassID, -1));
    const int32_t type = ValueOf(view, &INetworkSource::get_SourceType);
    source.put_Type(static_cast<qeltNetworkSourceType>(type));
    source.put_GeometryType(static_cast<qeltGeometryType>(ValueOf(
        INetworkSourceDefinitionPtr(element), &INetworkSourceDefinition::get_GeometryType)));
    // Sources of other types are not asked for a policy and keep the record's default,
    // qeltNECPEndVertex.
    if (type == kEdgeSourceType) {
      source.put_ClassConnectivityPolicy(ValueOf(ITraceNetworkEdgeSourcePtr(element),
                                                 &ITraceNetworkEdgeSource::get_ConnectivityPolicy,
                                                 qeltNECPEndVertex));
    }
    // The ID and name must be set by now, because the collection takes its keys from them. A
    // source whose ID or lower-cased name is already there is dropped: after 4 "Mains", a 5
    // "MAINS" is not kept, and a lookup of 5 misses.
    put_NetworkSource(source);
  });
}

const TraceNetworkDefinition::NetworkSource& TraceNetworkDefinition::get_NetworkSource(
    int32_t id) const {
  const NetworkSource* found = networkSources_.FindByID(id);
  return found ? *found : c_NULL_TRACE_NETWORK_SOURCE;
}

const TraceNetworkDefinition::NetworkSource& TraceNetworkDefinition::get_NetworkSource(
    const char16_t* name) const {
  const NetworkSource* found = networkSources_.FindByName(name);
  return found ? *found : c_NULL_TRACE_NETWORK_SOURCE;
}

}  // namespace morvath
