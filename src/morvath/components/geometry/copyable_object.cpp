/*
 * Copies an object by creating another of the same class id and assigning to it, and finds its
 * saved size by saving it.
 */
#include "morvath/components/geometry/copyable_object.h"

#include "morvath/components/streams/memory_blob_stream.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {

HRESULT CopyableObject::Clone(IClone** clone) {
  RETURN_IF_FAILED(ClearOut(clone));
  GUID classId;
  RETURN_IF_FAILED(GetCLSID(&classId));
  IClonePtr copy;
  RETURN_IF_FAILED(CreateObject(classId, &copy));
  RETURN_IF_FAILED(copy->Assign(this));
  return Answer(clone, copy);
}

HRESULT CopyableObject::IsIdentical(IClone* other, VARIANT_BOOL* identical) {
  return Answer(identical, other == this);
}

HRESULT CopyableObject::GetSizeMax(uint64_t* size) {
  RETURN_IF_FAILED(ClearOut(size));
  // The save goes to memory, and the stream's position afterwards is the number of bytes written.
  const IStreamPtr trial(MakeObject<MemoryBlobStream>());
  RETURN_IF_FAILED(Save(trial, false));
  return trial->Seek(0, STREAM_SEEK_CUR, size);
}

}  // namespace morvath
