#include "morvath/components/json/external_serializer.h"

#include "morvath/platform/com/implements.h"
#include "morvath/serialize/json/json_deserializer.h"
#include "morvath/serialize/json/json_serializer.h"

namespace morvath {

namespace {

/// The serializer interfaces over the library's JSON serializer.
class JSONSerializer final : public Implements<IExternalSerializerKiv, IExternalSerializerKiv2> {
 public:
  HRESULT Init(IJSONWriter* writer, IPropertySet* properties) {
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
    return impl_.WriteRecordSet(name, records, options, rowCount);
  }
  HRESULT WriteRecordSetEx2(TextView name, IRecordSet* records, IGeometryResultOptions* options,
                            ISpatialReference* outputReference, int32_t* rowCount) override {
    return impl_.WriteRecordSet(name, records, options, rowCount, outputReference);
  }
  HRESULT GetQuantizationTransform(IJSONObject** transform) override {
    if (!transform) return E_POINTER;
    *transform = impl_.TakeQuantizationTransform().Detach();
    return S_OK;
  }
  HRESULT WriteRecordSetEx3(TextView name, IRecordSet* records, IGeometryResultOptions* options,
                            ISpatialReference* outputReference, IJSONObject* transform,
                            int32_t* rowCount) override {
    return impl_.WriteRecordSet(name, records, options, rowCount, outputReference, transform);
  }
  HRESULT WriteRecordSetEx4(TextView name, IRecordSet* records, IGeometryResultOptions* options,
                            ISpatialReference* outputReference, IJSONObject* transform,
                            int32_t* rowCount) override {
    return WriteRecordSetEx3(name, records, options, outputReference, transform, rowCount);
  }

 private:
  JSONSerializerKivImpl impl_;
};

/// The deserializer interface over the library's JSON deserializer.
class JSONDeserializer final : public Implements<IExternalDeserializerKiv> {
 public:
  HRESULT Init(IJSONReader* reader, IPropertySet* properties) {
    return impl_.Init(reader, properties);
  }

  HRESULT ReadSpatialReference(ISpatialReference** reference) override {
    return impl_.ReadSpatialReference(reference);
  }
  HRESULT ReadGeometry(qeltGeometryType type, IGeometry** geometry) override {
    return impl_.ReadGeometry(type, geometry);
  }

 private:
  JSONDeserializerKivImpl impl_;
};

}  // namespace

HRESULT MakeJSONSerializer(IJSONWriter* writer, IPropertySet* properties,
                           IExternalSerializerKiv2** serializer) {
  if (!serializer) return E_POINTER;
  *serializer = nullptr;
  const auto created = MakeObject<JSONSerializer>();
  RETURN_IF_FAILED(created->Init(writer, properties));
  *serializer = IExternalSerializerKiv2Ptr(created).Detach();
  return S_OK;
}

HRESULT MakeJSONDeserializer(IJSONReader* reader, IPropertySet* properties,
                             IExternalDeserializerKiv** deserializer) {
  if (!deserializer) return E_POINTER;
  *deserializer = nullptr;
  const auto created = MakeObject<JSONDeserializer>();
  RETURN_IF_FAILED(created->Init(reader, properties));
  *deserializer = IExternalDeserializerKivPtr(created).Detach();
  return S_OK;
}

}  // namespace morvath
