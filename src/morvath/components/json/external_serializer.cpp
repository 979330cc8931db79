/*
 * Puts the library's JSON serializer and deserializer behind COM-style interfaces. Both factory
 * functions go through MakeBoundObject, which gets the class to create, the reader or writer to
 * bind, and the properties. After that each call goes to the wrapped `impl_`, whose result is
 * handed back unchanged, so the wrappers keep no state of their own.
 */
#include "morvath/components/json/external_serializer.h"

#include "morvath/components/json/serializer_forwarding.h"
#include "morvath/serialize/json/json_deserializer.h"
#include "morvath/serialize/json/json_serializer.h"

namespace morvath {

namespace {

/// The serializer interfaces over the library's JSON serializer.
class JSONSerializer final : public ForwardingSerializer<JSONSerializerKivImpl> {
 public:
  // The overloads differ only in how many trailing arguments they pass. Without a reference or a
  // transform, the defaults of `impl_.WriteRecordSet` apply.
  HRESULT WriteRecordSetEx(TextView name, IRecordSet* records, IGeometryResultOptions* options,
                           int32_t* rowCount) override {
    return impl_.WriteRecordSet(name, records, options, rowCount);
  }
  HRESULT WriteRecordSetEx2(TextView name, IRecordSet* records, IGeometryResultOptions* options,
                            ISpatialReference* outputReference, int32_t* rowCount) override {
    return impl_.WriteRecordSet(name, records, options, rowCount, outputReference);
  }
  HRESULT GetQuantizationTransform(IJSONObject** transform) override {
    // The check comes before the take, so a call with a null pointer leaves the transform where it
    // is. Detach then passes the reference on without releasing it, and the caller has to release
    // it.
    if (!transform) return E_POINTER;
    *transform = impl_.TakeQuantizationTransform().Detach();
    return S_OK;
  }
  HRESULT WriteRecordSetEx3(TextView name, IRecordSet* records, IGeometryResultOptions* options,
                            ISpatialReference* outputReference, IJSONObject* transform,
                            int32_t* rowCount) override {
    return impl_.WriteRecordSet(name, records, options, rowCount, outputReference, transform);
  }
  // Has the same arguments and the same result as WriteRecordSetEx3, so a change made there takes
  // effect here too.
  HRESULT WriteRecordSetEx4(TextView name, IRecordSet* records, IGeometryResultOptions* options,
                            ISpatialReference* outputReference, IJSONObject* transform,
                            int32_t* rowCount) override {
    return WriteRecordSetEx3(name, records, options, outputReference, transform, rowCount);
  }
};

/// The deserializer interface over the library's JSON deserializer.
class JSONDeserializer final : public Implements<IExternalDeserializerKiv> {
 public:
  // Not part of the interface: it is there for creation, to bind `impl_` to the reader before the
  // first read.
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
  return MakeBoundObject<JSONSerializer>(writer, properties, serializer);
}

HRESULT MakeJSONDeserializer(IJSONReader* reader, IPropertySet* properties,
                             IExternalDeserializerKiv** deserializer) {
  return MakeBoundObject<JSONDeserializer>(reader, properties, deserializer);
}

}  // namespace morvath
