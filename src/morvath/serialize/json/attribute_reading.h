#pragma once

#include <cstdint>

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IFields;
struct IGeometry;
struct IJSONObject;
struct IPropertySet;
struct IRowBuffer;
struct ISpatialReference;

/// Stores the members of a feature's attributes or properties in `buffer`, by the field names
/// that `mapping` (which may be null) gives. `attributes` may be null: every value is then
/// missing. A missing value takes the field's default when `useDefaults` is set; an object id that
/// is missing or negative becomes `defaultObjectId`.
HRESULT ReadAttributes(IJSONObject* attributes, IFields* fields, IPropertySet* mapping,
                       IRowBuffer* buffer, int32_t defaultObjectId, bool useDefaults,
                       bool addGuidBraces);

/// Makes `geometry`, which may be null, the buffer's shape: given `reference` when that is not
/// null, and simplified when asked.
HRESULT StoreShape(IGeometry* geometry, ISpatialReference* reference, bool simplify,
                   IFields* fields, IRowBuffer* buffer);

}  // namespace morvath
