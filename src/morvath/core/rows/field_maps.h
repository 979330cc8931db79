#pragma once

// A field map has, for each field of a target, the index of its source field, or -1.

#include <cstdint>
#include <span>
#include <vector>

#include "morvath/model/classes/table.h"
#include "morvath/model/rows/row.h"

namespace morvath {

struct ISQLSyntax;

namespace FdaCoreUtil {

HRESULT SetupIdentityFieldMap(IFields* fields, std::vector<int32_t>& map);

/// Matches the fields by name, whatever their qualification. Either syntax may be null.
HRESULT SetupFieldMap(IFields* source, ISQLSyntax* sourceSyntax, IFields* target,
                      ISQLSyntax* targetSyntax, std::vector<int32_t>& map);

/// Copies the mapped values, also into fields that are not editable.
HRESULT CopyRowBuffer(IRowBuffer* source, IRowBuffer* target, std::span<const int32_t> map);

}  // namespace FdaCoreUtil

namespace KivCopyUtil {

/// Gives each field of `target`, in order, the index of the field of that name in `source`, or -1.
HRESULT BuildFieldMappings(std::vector<int32_t>& map, ITable* target, ITable* source);

/// Copies the mapped values of `source` into `target`: the object id and the global id at their
/// indexes through the target's own setters, the other fields through `put_Value`, or through the
/// setter that writes any field when `internal` is true. A field that refuses to be written is
/// passed over; any other failure ends the copy.
HRESULT CopyRow(IRow* target, IRow* source, const std::vector<int32_t>& map, int32_t oidIndex,
                int32_t globalIdIndex, bool internal);

}  // namespace KivCopyUtil
}  // namespace morvath
