#pragma once

#include "morvath/model/json/external_serializer.h"

namespace morvath {

struct IJSONReader;
struct IJSONWriter;
struct IPropertySet;

/// A JSON serializer bound to `writer`, with the options of `properties` (which may be null).
/// Null, with the failure, when `writer` is null or can't be bound.
HRESULT MakeJSONSerializer(IJSONWriter* writer, IPropertySet* properties,
                           IExternalSerializerKiv2** serializer);

/// A JSON deserializer bound to `reader`. Null, with E_POINTER, when `reader` is null.
HRESULT MakeJSONDeserializer(IJSONReader* reader, IPropertySet* properties,
                             IExternalDeserializerKiv** deserializer);

}  // namespace morvath
