#pragma once

#include <cstdint>
#include <vector>

#include "morvath/model/enums/field_types.h"
#include "morvath/model/schema/field.h"
#include "morvath/platform/com/interface.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct IFields;
struct IGeometry;
struct IJSONObject;
struct IPropertySet;
struct IRowBuffer;
struct ISpatialReference;

/// The fields whose values `ReadAttributes` stores, with their keys, types and defaults, resolved
/// once for all the rows of a record set.
struct AttributeFields {
  struct Entry {
    int32_t index;
    qeltFieldType type;
    String key;  ///< the member that holds the value
    IFieldPtr field;
    Variant fallback;  ///< the field's default, or empty
    bool nullable;
    int32_t length;  ///< of a text field; 0 for none
  };

  /// Every field but the geometry fields, by the names that `mapping` (which may be null) gives.
  static HRESULT Resolve(IFields* fields, IPropertySet* mapping, AttributeFields& resolved);

  std::vector<Entry> entries;
  /// Whether `ReadAttributes` refuses a text longer than its field with kErrorFieldValueTooLong,
  /// which a record set would otherwise hold as it is.
  bool checkLengths = false;
};

HRESULT ReadAttributes(IJSONObject* attributes, const AttributeFields& fields, IRowBuffer* buffer,
                       int32_t defaultObjectId, bool useDefaults, bool addGuidBraces);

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
