#pragma once

#include "morvath/model/json/external_serializer.h"

namespace morvath {

struct IAMFWriter;
struct IPropertySet;

/// An AMF serializer bound to `writer`, with the options of `properties` (which may be null).
/// Null, with E_POINTER, when `writer` is null.
HRESULT MakeAMFSerializer(IAMFWriter* writer, IPropertySet* properties,
                          IExternalSerializerKiv2** serializer);

}  // namespace morvath
