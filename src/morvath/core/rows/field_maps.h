#pragma once

// A field map has, for each field of a target, the index of its source field, or -1.

#include <cstdint>
#include <span>
#include <vector>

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
}  // namespace morvath
