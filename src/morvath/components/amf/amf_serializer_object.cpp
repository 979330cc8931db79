#include "morvath/components/amf/amf_serializer_object.h"

#include "morvath/components/json/serializer_forwarding.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/serialize/amf/amf_serializer.h"

namespace morvath {

namespace {

/// The serializer interfaces over the library's AMF serializer.
class AMFSerializer final : public ForwardingSerializer<AMFSerializerKivImpl> {
 public:
  HRESULT WriteRecordSetEx(TextView name, IRecordSet* records, IGeometryResultOptions* options,
                           int32_t* rowCount) override {
    return impl_.WriteRecordSetEx(name, records, options, rowCount);
  }
  /// AMF values carry the spatial reference that the rows have; `outputReference` is not used.
  HRESULT WriteRecordSetEx2(TextView name, IRecordSet* records, IGeometryResultOptions* options,
                            ISpatialReference*, int32_t* rowCount) override {
    return impl_.WriteRecordSetEx(name, records, options, rowCount);
  }
  // Quantized coordinates have no AMF form. An out argument that is given is cleared, and the
  // answer is E_NOTIMPL either way.
  HRESULT GetQuantizationTransform(IJSONObject** transform) override {
    ClearOut(transform);
    return E_NOTIMPL;
  }
  HRESULT WriteRecordSetEx3(TextView, IRecordSet*, IGeometryResultOptions*, ISpatialReference*,
                            IJSONObject*, int32_t* rowCount) override {
    ClearOut(rowCount);
    return E_NOTIMPL;
  }
  HRESULT WriteRecordSetEx4(TextView, IRecordSet*, IGeometryResultOptions*, ISpatialReference*,
                            IJSONObject*, int32_t* rowCount) override {
    ClearOut(rowCount);
    return E_NOTIMPL;
  }
};

}  // namespace

HRESULT MakeAMFSerializer(IAMFWriter* writer, IPropertySet* properties,
                          IExternalSerializerKiv2** serializer) {
  return MakeBoundObject<AMFSerializer>(writer, properties, serializer);
}

}  // namespace morvath
