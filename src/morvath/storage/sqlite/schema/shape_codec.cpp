#include "morvath/storage/sqlite/schema/shape_codec.h"

#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/geometry_environment.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath::sqlite {
namespace {

class PlainShapeCodec final : public ShapeCodec {
 public:
  HRESULT EncodeShape(IGeometry* shape, std::string& stored) override {
    if (FlagOf(shape, &IGeometry::get_IsEmpty)) return S_FALSE;
    const IShapeBufferPtr buffer(shape);
    if (!buffer) return kErrorValueTypeMismatch;
    qeltGeometryType type{};
    int32_t size = 0;
    RETURN_IF_FAILED(shape->get_GeometryType(&type));
    RETURN_IF_FAILED(buffer->get_ShapeSize(kShapeExportPlain, &size));

    stored.assign(1 + static_cast<size_t>(size), static_cast<char>(type));
    return buffer->ExportToShape(kShapeExportPlain, size, reinterpret_cast<uint8_t*>(&stored[1]),
                                 nullptr);
  }

  HRESULT DecodeShape(std::span<const uint8_t> stored, IGeometry** shape) override {
    RETURN_IF_FAILED(ClearOut(shape));
    if (stored.empty()) return kErrorValueTypeMismatch;
    IGeometryEnvironmentPtr factory;
    RETURN_IF_FAILED(CreateObject(kGeometryEnvironmentClass, &factory));
    IGeometryPtr made;
    RETURN_IF_FAILED(factory->CreateEmptyGeometryByType(qeltGeometryType{stored[0]}, &made));

    const IShapeBufferPtr buffer(made);
    if (!buffer) return kErrorValueTypeMismatch;
    RETURN_IF_FAILED(buffer->ImportFromShape(
        kShapeImportStored, static_cast<int32_t>(stored.size() - 1), stored.data() + 1, nullptr));
    return Answer(shape, made);
  }
};

}  // namespace

ComPtr<ShapeCodec> MakePlainShapeCodec() { return MakeObject<PlainShapeCodec>(); }

}  // namespace morvath::sqlite
