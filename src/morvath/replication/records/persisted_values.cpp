#include "morvath/replication/records/persisted_values.h"

#include "morvath/core/persistence/blobs.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/bytes/persistence.h"

namespace morvath::KIVReplicationUtil {
namespace {

/// The stream of a blob value, at its start; null when the value holds none.
IStreamPtr StreamOf(const VARIANT& value) {
  if (value.vt != VT_UNKNOWN && value.vt != VT_DISPATCH) return nullptr;
  IStreamPtr stream(value.punkVal);
  if (stream && FAILED(stream->Seek(0, STREAM_SEEK_SET, nullptr))) return nullptr;
  return stream;
}

}  // namespace

HRESULT ObjectToBlob(IUnknown* object, std::optional<int32_t> version, Variant& blob) {
  const IMemoryBlobStreamPtr stream = NewBlob();
  if (!stream) return REGDB_E_CLASSNOTREG;
  if (const IDocumentVersionPtr document(stream); document && version) {
    RETURN_IF_FAILED(document->put_DocumentVersion(*version));
  }
  if (object) RETURN_IF_FAILED(SaveObject(IStreamPtr(stream), object));
  blob = stream;
  return S_OK;
}

HRESULT PropertySetToBlob(IPropertySet* set, Variant& blob) {
  const IPersistStreamPtr persisted(set);
  if (!persisted) return E_NOINTERFACE;
  const IMemoryBlobStreamPtr stream = NewBlob();
  if (!stream) return REGDB_E_CLASSNOTREG;
  RETURN_IF_FAILED(persisted->Save(IStreamPtr(stream), true));
  blob = stream;
  return S_OK;
}

HRESULT PropertySetFromBlob(const VARIANT& value, IPropertySetPtr& set) {
  set = nullptr;
  const IStreamPtr stream = StreamOf(value);
  if (!stream) return S_FALSE;
  IPropertySetPtr loaded;
  RETURN_IF_FAILED(CreateObject(kPropertySetClass, &loaded));
  const IPersistStreamPtr persisted(loaded);
  if (!persisted) return E_NOINTERFACE;
  RETURN_IF_FAILED(persisted->Load(stream));
  set = loaded;
  return S_OK;
}

HRESULT ObjectFromBlob(const VARIANT& value, IUnknownPtr& object) {
  object = nullptr;
  const IStreamPtr stream = StreamOf(value);
  if (!stream) return S_FALSE;
  return LoadObject(stream, &object);
}

}  // namespace morvath::KIVReplicationUtil
