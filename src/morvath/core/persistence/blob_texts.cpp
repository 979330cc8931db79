#include "morvath/core/persistence/blob_texts.h"

#include "morvath/core/persistence/blobs.h"
#include "morvath/platform/framework/bytes/base64.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath::KivCoreUtil {

HRESULT BlobToBase64(const VARIANT& blob, Variant& text) {
  if (blob.vt != VT_UNKNOWN) return E_INVALIDARG;
  const auto stream = ObjectOf<IMemoryBlobStream>(blob);
  if (!stream) return E_POINTER;
  text = BString::FromUtf8(EncodeBase64(BlobBytes(stream)));
  return S_OK;
}

HRESULT Base64ToBlob(const VARIANT& text, Variant& blob) {
  if (text.vt != VT_BSTR) return E_INVALIDARG;
  const auto bytes = DecodeBase64(ToUtf8(TextOf(text)));
  blob.Clear();
  if (!bytes) return E_INVALIDARG;
  const IMemoryBlobStreamPtr stream = NewBlob(*bytes);
  if (!stream) return E_OUTOFMEMORY;
  blob = stream;
  return S_OK;
}

}  // namespace morvath::KivCoreUtil
