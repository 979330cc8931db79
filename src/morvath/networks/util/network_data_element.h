#pragma once

// The network data element of a table that takes part in a network, the test for the object
// sources of a utility network, and the system tables of a network left out of a copy's name
// mappings.

#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct IArray;
struct IDEBaseNetwork;
struct IEnumNameMapping;
struct ITable;

// Names of a network's diagram tables, formatted with the network's dataset ID, and of its
// network-index tables.
extern const String c_fmtNDgTemplate;
extern const String c_fmtNDgDiagram;
extern const String c_fmtNDgEdge;
extern const String c_fmtNDgJunction;
extern const String c_fmtNDgContainer;
extern const String c_fmtNDgAggregation;
extern const String c_fmtNDgRelation;
extern const String c_fmtNDgTmpDiagram;
extern const String c_fmtNDgTmpEdge;
extern const String c_fmtNDgTmpJunction;
extern const String c_fmtNDgTmpContainer;
extern const String c_fmtNDgTmpAggregation;
extern const String c_fmtNDgTmpRelation;
extern const String c_NDgAssociatedObjectID;
extern const String c_NIProps;
extern const String c_NIEIDMappings;
extern const String c_NIWeightDefs;
extern const String c_NITopology;
extern const String c_NIElementAssociations;
extern const String c_NIJunctionWeights;
extern const String c_NIEdgeWeights;

namespace UtilityNetworkUtil {

/// The data element of the network that the table's first utility or trace network membership
/// names: the network of that name, not merely the first of its kind. kErrorDatasetNotFound when
/// the table belongs to no network.
HRESULT GetBaseNetworkDataElement(ITable* table, IDEBaseNetwork** network);

/// Whether the table is a non-spatial source (junction, edge or structure object) of its utility
/// network.
bool IsUtilityNetworkObjectSourceTable(ITable* table);

/// Moves the mappings of the network's system tables from the list to `removed`.
HRESULT RemoveSystemTablesFromNameMapping(IEnumNameMapping* mappings, IArray* removed,
                                          IDEBaseNetwork* network);

}  // namespace UtilityNetworkUtil
}  // namespace morvath
