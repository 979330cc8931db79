#pragma once

#include "morvath/model/xml/xml_serialize.h"
#include "morvath/platform/com/stream.h"
#include "morvath/platform/frondel/projection/spatial_reference.h"

// A spatial reference in a stream and in XML. A system that a code defines is read back by that
// code. Reading changes the reference only when it succeeds.

namespace morvath {

HRESULT SaveReference(const Frondel::Spatial_reference& reference, IStream* stream);
HRESULT LoadReference(IStream* stream, Frondel::Spatial_reference& reference);

HRESULT SerializeReference(const Frondel::Spatial_reference& reference, TextView typeName,
                           IXMLSerializeData* data);
HRESULT DeserializeReference(IXMLSerializeData* data, Frondel::Spatial_reference& reference);

}  // namespace morvath
