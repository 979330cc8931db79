#pragma once

#include "morvath/model/values/clone.h"
#include "morvath/model/xml/xml_serialize.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/stream.h"

namespace morvath {

/// The operations that geometries and spatial references, as objects that are copied and saved,
/// all answer alike. A derived class gives its class id in `GetCLSID`.
class CopyableObject : public Implements<IClone, IPersistStream, IXMLSerialize> {
 public:
  HRESULT Clone(IClone** clone) override;
  HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override;

  HRESULT GetClassID(GUID* classId) override { return GetCLSID(classId); }
  /// Changes are not tracked, so there may always be some.
  HRESULT IsDirty() override { return S_OK; }
  HRESULT GetSizeMax(uint64_t* size) override;
};

}  // namespace morvath
