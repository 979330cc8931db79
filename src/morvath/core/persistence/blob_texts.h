#pragma once

#include "morvath/platform/com/variant.h"

namespace morvath::KivCoreUtil {

/// E_INVALIDARG for a value that is no object, and E_POINTER for one that is no memory blob.
HRESULT BlobToBase64(const VARIANT& blob, Variant& text);
/// E_INVALIDARG for a value that is not Base64 text.
HRESULT Base64ToBlob(const VARIANT& text, Variant& blob);

}  // namespace morvath::KivCoreUtil
