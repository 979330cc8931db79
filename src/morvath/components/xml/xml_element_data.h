#pragma once

#include <pugixml.hpp>

#include "morvath/platform/com/interface.h"
#include "morvath/platform/com/variant.h"

namespace morvath {

/// Lets an object, which may be null, write itself into an empty element.
HRESULT WriteXmlObject(pugi::xml_node element, IUnknown* object);

/// Makes the object of the type that the element names, or else of `typeName`, and lets it read
/// itself. No object is handed out unless all of it could be read.
HRESULT ReadXmlObject(pugi::xml_node element, TextView typeName, IUnknown** object);

/// The value or the object that an element holds.
HRESULT ReadXmlContent(pugi::xml_node element, VARIANT* value);

}  // namespace morvath
