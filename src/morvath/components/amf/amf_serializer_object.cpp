#include "morvath/components/amf/amf_serializer_object.h"

#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/serialize/amf/amf_serializer.h"

namespace morvath {

namespace {

/// The serializer interfaces over the library's AMF serializer.
class AMFSerializer final : public Implements<IExternalSerializerKiv, IExternalSerializerKiv2> {
 public:
  HRESULT Init(IAMFWriter* writer, IPropertySet* properties) {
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

 private:
  AMFSerializerKivImpl impl_;
};

}  // namespace

HRESULT MakeAMFSerializer(IAMFWriter* writer, IPropertySet* properties,
                          IExternalSerializerKiv2** serializer) {
  if (!serializer) return E_POINTER;
  *serializer = nullptr;
  const auto created = MakeObject<AMFSerializer>();
  RETURN_IF_FAILED(created->Init(writer, properties));
  *serializer = IExternalSerializerKiv2Ptr(created).Detach();
  return S_OK;
}

}  // namespace morvath
