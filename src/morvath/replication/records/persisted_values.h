#pragma once

// Objects kept in the blobs of replica rows.

#include <optional>

#include "morvath/model/values/property_set.h"
#include "morvath/platform/com/variant.h"

namespace morvath::KIVReplicationUtil {

/// A new memory blob that holds the object, written with `SaveObject` so that it loads by itself;
/// an empty blob for null. `version` is the stream's persistence version.
HRESULT ObjectToBlob(IUnknown* object, std::optional<int32_t> version, Variant& blob);
/// The set as it writes itself.
HRESULT PropertySetToBlob(IPropertySet* set, Variant& blob);

/// S_FALSE and null when the value holds no stream, or an empty one.
HRESULT PropertySetFromBlob(const VARIANT& value, IPropertySetPtr& set);
HRESULT ObjectFromBlob(const VARIANT& value, IUnknownPtr& object);

}  // namespace morvath::KIVReplicationUtil
