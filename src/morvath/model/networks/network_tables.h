#pragma once

// The system tables that an open utility or trace network hands out, besides its associations.

#include <cstdint>

#include "morvath/platform/com/interface.h"

namespace morvath {

struct ITable;

/// The tables of a network diagram, by their kind. The second group (5 to 7 and 13 to 15) holds
/// what a diagram keeps while it is being built.
enum qeltNetworkDiagramTable : int32_t {
  qeltNDTDiagrams = 1,
  qeltNDTTemplates = 2,
  qeltNDTAggregations = 3,
  qeltNDTRelations = 4,
  qeltNDTTmpDiagrams = 5,
  qeltNDTTmpAggregations = 6,
  qeltNDTTmpRelations = 7,
  qeltNDTEdges = 10,
  qeltNDTJunctions = 11,
  qeltNDTContainers = 12,
  qeltNDTTmpEdges = 13,
  qeltNDTTmpJunctions = 14,
  qeltNDTTmpContainers = 15,
};

/// The tables that every kind of network keeps.
struct IBaseNetworkTables : IUnknown {
  static constexpr GUID kId = "{97E376D1-C5DF-41E8-B39D-2C8135D0E9A3}"_guid;

  /// A failure when the network's schema generation keeps none.
  virtual HRESULT get_TraceConfigurationsTable(ITable** table) = 0;
  /// E_INVALIDARG for a number that is no kind of diagram table.
  virtual HRESULT get_DiagramTable(qeltNetworkDiagramTable kind, ITable** table) = 0;
};
using IBaseNetworkTablesPtr = ComPtr<IBaseNetworkTables>;

}  // namespace morvath
