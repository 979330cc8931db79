#include <utility>
#include <vector>

#include "morvath/components/values/value_object.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/schema/geometry_def.h"

namespace morvath {
namespace {

constexpr size_t kMaxGrids = 3;

struct GeometryDefState {
  qeltGeometryType type = qeltGeometryNull;
  bool hasZ = false;
  bool hasM = false;
  int32_t avgNumPoints = 0;
  std::vector<double> gridSizes;
  ISpatialReferencePtr reference;

  static constexpr auto Members() {
    using S = GeometryDefState;
    return std::tuple{
        Member{u"GeometryType", &S::type},  Member{u"HasZ", &S::hasZ},
        Member{u"HasM", &S::hasM},          Member{u"AvgNumPoints", &S::avgNumPoints},
        Member{u"GridSize", &S::gridSizes}, Member{u"SpatialReference", &S::reference}};
  }
};

class GeometryDef final : public ValueObject<GeometryDef, GeometryDefState, IGeometryDefEdit> {
 public:
  static constexpr GUID kClassId = kGeometryDefClass;
  static constexpr TextView kTypeName = u"GeometryDef";

  HRESULT get_GeometryType(qeltGeometryType* type) override { return Answer(type, state_.type); }
  HRESULT put_GeometryType(qeltGeometryType type) override { return Keep(state_.type, type); }
  HRESULT get_HasZ(VARIANT_BOOL* hasZ) override { return Answer(hasZ, state_.hasZ); }
  HRESULT put_HasZ(VARIANT_BOOL hasZ) override { return Keep(state_.hasZ, hasZ); }
  HRESULT get_HasM(VARIANT_BOOL* hasM) override { return Answer(hasM, state_.hasM); }
  HRESULT put_HasM(VARIANT_BOOL hasM) override { return Keep(state_.hasM, hasM); }
  HRESULT get_AvgNumPoints(int32_t* count) override { return Answer(count, state_.avgNumPoints); }
  HRESULT put_AvgNumPoints(int32_t count) override { return Keep(state_.avgNumPoints, count); }

  HRESULT get_SpatialReference(ISpatialReference** reference) override {
    return Answer(reference, state_.reference);
  }

  HRESULT putref_SpatialReference(ISpatialReference* reference) override {
    return Keep(state_.reference, reference);
  }

  HRESULT get_GridCount(int32_t* count) override { return AnswerCount(count, state_.gridSizes); }

  HRESULT put_GridCount(int32_t count) override {
    if (count < 0 || std::cmp_greater(count, kMaxGrids)) return E_INVALIDARG;
    state_.gridSizes.resize(count);
    return S_OK;
  }

  HRESULT get_GridSize(int32_t index, double* size) override {
    return AnswerAt(size, state_.gridSizes, index);
  }

  HRESULT put_GridSize(int32_t index, double size) override {
    return HasIndex(state_.gridSizes, index) ? Keep(state_.gridSizes[index], size) : E_INVALIDARG;
  }

 private:
  HRESULT TakeState(GeometryDefState state) override {
    if (state.gridSizes.size() > kMaxGrids) return E_INVALIDARG;
    return ValueObject::TakeState(std::move(state));
  }
};

const ValueClassRegistration<GeometryDef> kRegistered;

}  // namespace
}  // namespace morvath
