#pragma once

#include "morvath/model/xml/xml_property_set.h"

namespace morvath::FdaCoreUtil {

/// Sets an attribute of the metadata elements at `path` that synchronization wrote, and leaves
/// those that a person wrote. Where there is no element it makes one, marked as synchronized.
HRESULT UpdateAttributeX(IXmlPropertySet* metadata, TextView path, TextView attribute,
                         const VARIANT& value);

}  // namespace morvath::FdaCoreUtil
