#pragma once

// The fields that a trace request wants of the features it reaches: the sub-fields of one search
// per network source, the values read from each row, and the part of an edge's line between its
// end junctions.

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "morvath/platform/com/interface.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct IArray;
struct IFeatureClass;
struct IGeometry;
struct IRow;
struct ITable;

namespace UtilityNetworkUtil {

/// One requested field value read for one feature: the value, then the field's name as it was
/// requested.
struct ResultTypeFieldInfo {
  Variant value;
  String name;

  ResultTypeFieldInfo() = default;
  ResultTypeFieldInfo(Variant fieldValue, String fieldName)
      : value(std::move(fieldValue)), name(std::move(fieldName)) {}
  ResultTypeFieldInfo(const ResultTypeFieldInfo&) = default;
  ResultTypeFieldInfo& operator=(const ResultTypeFieldInfo&) = default;
  /// Leaves the source with an empty value and an empty name.
  ResultTypeFieldInfo(ResultTypeFieldInfo&& other) noexcept
      : value(std::move(other.value)), name(std::exchange(other.name, {})) {}
  ResultTypeFieldInfo& operator=(ResultTypeFieldInfo&& other) noexcept {
    value = std::move(other.value);
    name = std::exchange(other.name, {});
    return *this;
  }
};

/// The field values of each feature read, by (network source ID, object ID), in the order the
/// fields were requested.
using ResultFieldValues = std::map<std::pair<int32_t, int64_t>, std::vector<ResultTypeFieldInfo>>;

/// The class's own name of its length or area field for the standard name of either;
/// E_INVALIDARG for any other name, or a class without that field.
HRESULT GetLengthAreaFieldName(IFeatureClass* featureClass, TextView standardName, BSTR* name);

/// The sub-fields of a search of the source's table: the requested fields of that source that the
/// table has, the shape field when `includeShape` and the table is a feature class, and the
/// object-ID field. S_FALSE, with nothing written, when neither a field nor the shape is wanted.
/// `hasFields` is set when a field is requested of the source, whether or not the table has it.
HRESULT GetSubFields(ITable* table, IFeatureClass* featureClass, int32_t networkSourceId,
                     IArray* resultFields, int16_t includeShape, bool& hasFields, BSTR* subFields);

/// Reads the requested fields of the source from the row into `values`, under (source ID, object
/// ID). A field that the table lacks gives a null value. Dates of date-only and time-only fields
/// and timestamps with an offset become ISO text.
void CollectResultTypeFieldValues(int32_t networkSourceId, int64_t objectId, ITable* table,
                                  IRow* row, IArray* resultFields, ResultFieldValues& values);

/// The part of an edge's line between the vertices at which its two junctions lie, running from
/// the from junction's vertex to the to junction's.
HRESULT GetEdgePartBetweenJunctions(IGeometry* edgeLine, IGeometry* fromJunction,
                                    IGeometry* toJunction, IGeometry** part);

}  // namespace UtilityNetworkUtil
}  // namespace morvath
