#pragma once

// The dynamic-segmentation table of the local store: one row per measure piece of every period of
// every route, with the route's columns and those of the event of each table that covers it.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "morvath/linearref/dynseg/dynseg_request.h"
#include "morvath/linearref/dynseg/route_segmentation.h"
#include "morvath/linearref/repositories/field_info.h"

namespace morvath::VettorLocationReferencing {

class EventCache;
class RouteCache;

/// An output column: its name and its kind (`VettorColumnKind`).
using DynSegColumn = std::pair<String, int32_t>;

/// The columns of a staged table that the segmentation carries, without the staging's bounds and
/// shape columns (any whose name holds one of their names); for a dataset name, or a local table
/// with `isLocalTableName`. The list is empty when the columns can't be listed; `listing`, when
/// given, then receives the code of the failed listing (S_OK otherwise).
std::vector<VettorColumnDescription> DynSegSourceColumns(VettorDataManager* dataManager,
                                                         const String& table,
                                                         bool isLocalTableName = false,
                                                         HRESULT* listing = nullptr);

/// Fills the request's column positions and maps and creates its output table; true when the
/// table exists afterwards. A table that exists already is left as it is.
bool CreateDynSegTable(DynSegRequest& request);
/// Appends the leading columns and records their positions in the request.
HRESULT AppendDynSegBaseColumns(DynSegRequest& request, std::vector<DynSegColumn>& columns);
HRESULT AddColumn(std::vector<DynSegColumn>& columns, const String& name, int32_t kind);
/// Appends the source's columns under names that no column has yet, and the source's maps; blob
/// columns only with `includeBlobs`. `positions` gives each source column's place in the values
/// of the rows read from it.
void AppendSourceColumns(DynSegRequest& request, const std::vector<DynSegColumn>& sourceColumns,
                         std::vector<DynSegColumn>& columns, const std::vector<int32_t>& positions,
                         std::vector<String>& usedNames, bool includeBlobs);

/// Appends the rows of one batch in one transaction. E_POINTER for no table name; E_INVALIDARG
/// when the table does not exist, a position is missing or a mapped column holds blobs; the
/// failure of a bind, an export, an insert or the commit otherwise. The transaction is ended
/// whatever happens; what a failed batch wrote stays, and the caller does not use the table.
HRESULT WriteDynSegRows(VettorDataManager* dataManager, const String& outputTableName,
                        const RouteSliceMap& sliceMap, const RouteCache& routeCache,
                        const std::vector<std::unique_ptr<EventCache>>& eventCaches,
                        const DynSegRequest& request);

/// The measure rounded to the network's display precision (0 to 15 places, 15 otherwise);
/// NaN, infinities and values of 1e16 and more as they are.
double RoundMeasure(double measure, int32_t precision);

}  // namespace morvath::VettorLocationReferencing
