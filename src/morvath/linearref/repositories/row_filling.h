#pragma once

// Filling the typed fields of the rows of the linear-referencing tables from the raw values read
// for them, through the field infos of their repository.
//
// With a list of the fields that were read, the i-th value belongs to the i-th name: the first
// field info of that name, without regard to case, takes it, and the name "geometry" is the
// shape. A name without a value throws std::out_of_range. With all columns read, each field info
// takes the value at its index, when it has one there, and the shape is always decoded.

#include <vector>

#include "morvath/linearref/repositories/field_info.h"
#include "morvath/linearref/repositories/lrs_rows.h"
#include "morvath/model/enums/geometry_types.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/quality/store/blob_buffer.h"

namespace morvath::VettorLocationReferencing {

/// The shape bytes of the current row, and how to decode them.
struct ShapeSource {
  /// Null when the row has no shape, which leaves the row without one.
  const BlobBuffer* blob = nullptr;
  qeltGeometryType type = qeltGeometryNull;
  ISpatialReference* reference = nullptr;
};

/// The geometry of the shape bytes; null for no bytes. Bytes that do not decode throw E_FAIL.
IGeometryPtr DecodeShape(const ShapeSource& source);

void FillCenterline(VettorLrsCenterline& row, const std::vector<String>& requested,
                    const VettorLrsFieldInfo& centerlineId, const ShapeSource& shape);

void FillCenterlineSequence(VettorLrsCenterlineSequence& row, const std::vector<String>& requested,
                            const VettorLrsFieldInfo& networkId, const VettorLrsFieldInfo& routeId,
                            const VettorLrsFieldInfo& centerlineId,
                            const VettorLrsFieldInfo& fromDate, const VettorLrsFieldInfo& toDate);

struct LineEventFields {
  const VettorLrsFieldInfo& routeId;
  const VettorLrsFieldInfo& toRouteId;
  const VettorLrsFieldInfo& eventId;
  const VettorLrsFieldInfo& locError;
  const VettorLrsFieldInfo& fromMeasure;
  const VettorLrsFieldInfo& toMeasure;
  const VettorLrsFieldInfo& fromDate;
  const VettorLrsFieldInfo& toDate;
};

void FillLineEvent(VettorLrsLineEvent& row, const std::vector<String>& requested,
                   const LineEventFields& fields, const ShapeSource& shape);

struct NetworkRouteFields {
  const VettorLrsFieldInfo& routeId;
  const VettorLrsFieldInfo& routeName;
  const VettorLrsFieldInfo& lineId;
  const VettorLrsFieldInfo& lineName;
  const VettorLrsFieldInfo& lineOrder;
  const VettorLrsFieldInfo& fromDate;
  const VettorLrsFieldInfo& toDate;
};

/// With all columns read, a table without a line-order column leaves `LineOrderIsNull` set.
void FillNetworkRoute(VettorLrsNetworkRoute& row, const std::vector<String>& requested,
                      const NetworkRouteFields& fields, const ShapeSource& shape);

}  // namespace morvath::VettorLocationReferencing
