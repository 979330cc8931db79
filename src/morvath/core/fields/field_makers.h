#pragma once

// Making definitions in one call. Each gives null when a class is not available or a part is null.
//
//     auto fields = MakeFields({MakeOIDField(u"OBJECTID"),
//                               MakeField(u"Name", qeltFieldTypeString, {.length = 50})});

#include <cstdint>
#include <vector>

#include "morvath/model/schema/fields.h"
#include "morvath/model/schema/geometry_def.h"
#include "morvath/model/schema/indexes.h"

namespace morvath {

struct FieldOptions {
  int32_t length = 0;
  bool nullable = true;
  bool editable = true;
  bool required = false;
};

IFieldEditPtr MakeField(TextView name, qeltFieldType type, const FieldOptions& options = {});

/// Required, and neither nullable nor editable. The length is 8 for 64-bit ids.
IFieldEditPtr MakeOIDField(TextView name, int32_t length = 4);

/// Required and nullable, with one grid of size 0. `reference` may be null.
IFieldEditPtr MakeGeometryField(TextView name, qeltGeometryType type, ISpatialReference* reference,
                                bool hasZ = false, bool hasM = false);

IFieldsEditPtr MakeFields(const std::vector<IFieldPtr>& fields = {});

IIndexEditPtr MakeIndex(TextView name, const std::vector<IFieldPtr>& fields, bool unique = false);

}  // namespace morvath
