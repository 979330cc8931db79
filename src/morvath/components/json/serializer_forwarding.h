#pragma once

#include <cstdint>
#include <vector>

#include "morvath/model/json/external_serializer.h"
#include "morvath/platform/com/implements.h"

namespace morvath {

struct IPropertySet;

/// The serializer interfaces over one of the library's serializers, `Impl`, which `Init` binds to
/// its writer. The operations that every format has pass straight through; the record-set
/// variants, in which the formats differ, are the derived object's.
template <class Impl>
class ForwardingSerializer : public Implements<IExternalSerializerKiv, IExternalSerializerKiv2> {
 public:
  template <class Writer>
  HRESULT Init(Writer* writer, IPropertySet* properties) {
    return impl_.Init(writer, properties);
  }

  HRESULT WriteSpatialReference(TextView name, ISpatialReference* reference) override {
    return impl_.WriteSpatialReference(name, reference);
  }
  HRESULT WriteGeometry(TextView name, IGeometry* geometry) override {
    return impl_.WriteGeometry(name, geometry);
  }
  HRESULT WriteRow(TextView name, IRow* row, IFields* fields, const std::vector<int32_t>* positions,
                   IGeometryResultOptions* options) override {
    return impl_.WriteRow(name, row, fields, positions, options);
  }
  HRESULT WriteRecordSet(TextView name, IRecordSet* records,
                         IGeometryResultOptions* options) override {
    return impl_.WriteRecordSet(name, records, options);
  }
  HRESULT WriteErrorObject(TextView name, int32_t code, TextView message,
                           IStringArray* details) override {
    return impl_.WriteErrorObject(name, code, message, details);
  }
  HRESULT GetErrorObject(TextView name, int32_t code, TextView message, IStringArray* details,
                         VARIANT* bytes) override {
    return impl_.GetErrorObject(name, code, message, details, bytes);
  }

 protected:
  Impl impl_;
};

/// Makes an `Object` bound by its `Init` to `source`, or answers null with the failure.
template <class Object, class Interface, class Source>
HRESULT MakeBoundObject(Source* source, IPropertySet* properties, Interface** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  const auto created = MakeObject<Object>();
  RETURN_IF_FAILED(created->Init(source, properties));
  *object = ComPtr<Interface>(created).Detach();
  return S_OK;
}

}  // namespace morvath
