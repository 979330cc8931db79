// The extent of an open network: that of the sources that are feature classes, together.

#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/storage/network/network_dataset.h"

namespace morvath::network {

// Creates an envelope, gives it the network's spatial reference if there is one, and widens it by
// the extent of each source's table in turn. A source whose table can't be had, or whose extent
// fails, ends the walk with that error, so the caller gets an envelope only after a full pass.
template <bool kIsUtility>
HRESULT NetworkDataset<kIsUtility>::get_Extent(IEnvelope** extent) {
  RETURN_IF_FAILED(ClearOut(extent));
  IEnvelopePtr whole;
  RETURN_IF_FAILED(CreateObject(kEnvelopeClass, &whole));
  ISpatialReferencePtr reference;
  RETURN_IF_FAILED(get_SpatialReference(&reference));
  if (reference) RETURN_IF_FAILED(whole->putref_SpatialReference(reference));
  const IArrayPtr sources = ObjectOf(IDEBaseNetworkPtr(element_), &IDEBaseNetwork::get_Sources);
  RETURN_IF_FAILED(ForEachElement<INetworkSource>(sources, [&](INetworkSource* source) -> HRESULT {
    ITablePtr table;
    RETURN_IF_FAILED(GetSourceTable(ValueOf(source, &INetworkSource::get_ID, -1), &table));
    const IGeoDatasetPtr located(table);
    // A source table without IGeoDataset has no extent to add. It is passed over and doesn't fail
    // the call.
    if (!located) return S_OK;
    IEnvelopePtr part;
    RETURN_IF_FAILED(located->get_Extent(&part));
    return part ? whole->Union(part) : S_OK;
  }));
  return Answer(extent, whole);
}

template HRESULT NetworkDataset<true>::get_Extent(IEnvelope**);
template HRESULT NetworkDataset<false>::get_Extent(IEnvelope**);

}  // namespace morvath::network
