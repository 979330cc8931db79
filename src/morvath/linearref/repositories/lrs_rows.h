#pragma once

// The rows of the linear-referencing tables, as their repositories read them from the staged
// copies: the raw values of the columns read, and the typed fields filled from them.

#include <cstdint>
#include <limits>

#include "morvath/linearref/definition/lrs_object.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/platform/com/guid.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath::VettorLocationReferencing {

// Dates are OLE dates; 0 is an open start or end.

class VettorLrsCenterline : public VettorLrsBaseKivObject {
 public:
  GUID CenterlineId{};
  IGeometryPtr Shape;
};

/// Ties a centerline to a route of a network for a period.
class VettorLrsCenterlineSequence : public VettorLrsBaseKivObject {
 public:
  GUID CenterlineId{};
  /// -1 for no network.
  int32_t NetworkId = -1;
  String RouteId;
  double FromDate = 0;
  double ToDate = 0;
};

class VettorLrsEvent : public VettorLrsBaseKivObject {
 public:
  /// The route that the event lies on; for a line event, the route where it starts.
  String RouteId;
  String EventId;
  double FromDate = 0;
  double ToDate = 0;
  IGeometryPtr Shape;
  String LocError;
};

/// An event that covers a stretch of a route, or of routes one after another.
class VettorLrsLineEvent : public VettorLrsEvent {
 public:
  double FromMeasure = std::numeric_limits<double>::quiet_NaN();
  double ToMeasure = std::numeric_limits<double>::quiet_NaN();
  /// The route where the event ends, when it may end on another one.
  String ToRouteId;
};

class VettorLrsNetworkRoute : public VettorLrsBaseKivObject {
 public:
  String RouteId;
  String RouteName;
  /// Of a network whose routes form lines.
  String LineId;
  String LineName;
  /// Set when all columns were read and the table has no line-order column.
  bool LineOrderIsNull = false;
  /// The route's place on its line.
  int32_t LineOrder = 0;
  double FromDate = 0;
  double ToDate = 0;
  /// A polyline with measures.
  IGeometryPtr Shape;
};

// The conversions of a raw value into a typed field. Text and measures go through
// StringUtils::VariantToString and VariantToDouble.

/// A date value as it is; a text parsed as a date. A text that is no date is the date 0 when it
/// came from a column of dates, and throws E_FAIL otherwise. Null and other values are 0.
double DateFromValue(const VARIANT& value, bool fromDateColumn);

/// The GUID of a text value; the null GUID for anything else.
GUID GuidFromValue(const VARIANT& value);

/// The network id of an integer value; -1, no network, for null and for values that are no
/// integer.
int32_t NetworkIdFromValue(const VARIANT& value);

/// 0 for null; an integer as it is; anything else converted, or 0 when it does not convert.
int32_t LineOrderFromValue(const VARIANT& value);

}  // namespace morvath::VettorLocationReferencing
