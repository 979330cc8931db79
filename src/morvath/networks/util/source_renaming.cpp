/*
 * Changes a source's name in the places where a network's data element holds it. For a utility
 * network the name is found in a domain network's list first, and the ID read there leads to the
 * matching entry in the network's own list; a trace network has one list to change. Attribute
 * assignments refer to their source by name and are renamed by a separate function that the other
 * two don't call, so a complete rename needs both calls. Changed lists are handed back through
 * their setters.
 */
#include "morvath/networks/util/source_renaming.h"

#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/errors/networks.h"
#include "morvath/model/networks/network_definition_elements.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/model/values/collections.h"
#include "morvath/platform/framework/text/case_folding.h"

namespace morvath::UtilityNetworkUtil {
namespace {

/// Renames the first source of the list with the old name, and gives its ID; S_FALSE when none
/// has it.
HRESULT RenameInList(IArray* sources, TextView oldName, TextView newName, int32_t* id = nullptr) {
  // Holds its own reference, so the source can still be used after the walk has ended.
  INetworkSourcePtr found;
  RETURN_IF_FAILED(ForEachElement<INetworkSource>(sources, [&](INetworkSource* source) {
    if (!EqualsNoCase(NameOf(source), oldName)) return S_OK;
    found = source;
    return kStopLoop;
  }));
  if (!found) return S_FALSE;
  // The ID is read before the new name is put, so a failure to read it leaves the source
  // unchanged.
  if (id) RETURN_IF_FAILED(found->get_ID(id));
  return found->put_Name(newName);
}

/// The network's own list holds every source again, and the network's definition reads its
/// sources from there: the source of that ID follows its rename in the domain network. A stored
/// network keeps the two lists apart, so the source is a second object there.
HRESULT RenameInOwnList(IDEUtilityNetwork* network, int32_t id, TextView oldName,
                        TextView newName) {
  const IDEBaseNetworkPtr base(network);
  const IArrayPtr sources = ObjectOf(base, &IDEBaseNetwork::get_Sources);
  if (!sources) return S_OK;
  bool renamed = false;
  RETURN_IF_FAILED(ForEachElement<INetworkSource>(sources, [&](INetworkSource* source) -> HRESULT {
    if (ValueOf(source, &INetworkSource::get_ID, -1) != id) return S_OK;
    // If both lists share one object, it already has the new name here; the test then fails and
    // the list isn't put back a second time. An entry with the right ID but some other name is
    // also left alone.
    if (EqualsNoCase(NameOf(source), oldName)) {
      RETURN_IF_FAILED(source->put_Name(newName));
      renamed = true;
    }
    return kStopLoop;
  }));
  return renamed ? base->putref_Sources(sources) : S_OK;
}

}  // namespace

HRESULT RenameNetworkSourceInUtilityNetwork(IDEUtilityNetwork* network, TextView oldName,
                                            TextView newName) {
  if (!network) return E_INVALIDARG;
  bool renamed = false;
  RETURN_IF_FAILED(ForEachElement<IDomainNetwork>(
      ObjectOf(network, &IDEUtilityNetwork::get_DomainNetworks).Get(),
      [&](IDomainNetwork* domainNetwork) -> HRESULT {
        const IArrayPtr sources = ObjectOf(domainNetwork, &IDomainNetwork::get_Sources);
        int32_t id = -1;
        const HRESULT result = RenameInList(sources, oldName, newName, &id);
        // S_FALSE means that this domain network lacks the name, and it becomes S_OK so that the
        // walk goes on to the next one.
        if (result != S_OK) return FAILED(result) ? result : S_OK;
        renamed = true;
        const IDEDomainNetworkEditPtr edit(domainNetwork);
        // A domain network without the edit interface is no failure; its list just isn't put back.
        if (edit) RETURN_IF_FAILED(edit->putref_Sources(sources));
        RETURN_IF_FAILED(RenameInOwnList(network, id, oldName, newName));
        return kStopLoop;
      }));
  // The walk succeeds whether or not a source was found, so the flag has to tell the two apart.
  return renamed ? S_OK : kErrorNetworkSourceNameNotFound;
}

HRESULT RenameNetworkSourceInTraceNetwork(IDETraceNetwork* network, TextView oldName,
                                          TextView newName) {
  if (!network) return E_INVALIDARG;
  const IArrayPtr sources = ObjectOf(network, &IDETraceNetwork::get_Sources);
  const HRESULT result = RenameInList(sources, oldName, newName);
  if (FAILED(result)) return result;
  // S_FALSE is a success code and gets past the FAILED test, so the missing name needs a check of
  // its own before the list is put back.
  if (result == S_FALSE) return kErrorNetworkSourceNameNotFound;
  return network->putref_Sources(sources);
}

HRESULT RenameNetworkSourceInAttributeAssignments(IDENetworkCoreImpl* network, TextView oldName,
                                                  TextView newName) {
  if (!network) return E_INVALIDARG;
  RETURN_IF_FAILED(ForEachElement<IUtilityNetworkAttributeWeights>(
      ObjectOf(network, &IDENetworkCoreImpl::get_Attributes).Get(),
      [&](IUtilityNetworkAttributeWeights* attribute) -> HRESULT {
        const IArrayPtr assignments =
            ObjectOf(attribute, &IUtilityNetworkAttributeWeights::get_Assignments);
        RETURN_IF_FAILED(ForEachElement<IUtilityNetworkAssignment>(
            assignments, [&](IUtilityNetworkAssignment* assignment) -> HRESULT {
              if (!EqualsNoCase(
                      TextOf(assignment, &IUtilityNetworkAssignment::get_NetworkSourceName),
                      oldName))
                return S_OK;
              // Returning S_OK keeps the walk going, since several assignments of one attribute
              // can name the same source.
              return assignment->put_NetworkSourceName(newName);
            }));
        // Put back for each attribute, including those in which no assignment matched.
        return attribute->putref_Assignments(assignments);
      }));
  return S_OK;
}

}  // namespace morvath::UtilityNetworkUtil
