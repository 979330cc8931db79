/*
 * Wraps two kinds of kernel transformation in COM objects: a planar affine one that callers build
 * up step by step, and a geographic one that is given whole or read from text. Both write their
 * results back into the caller's points and do the kernel's work inside `CallKernel`. The free
 * functions at the end make a geographic object, or lead from an interface back to the kernel
 * value that the object owns.
 */
#include "morvath/components/geometry/references/transformations.h"

#include <utility>

#include "morvath/components/geometry/references/spatial_reference.h"
#include "morvath/components/values/object_list.h"
#include "morvath/core/geometry/kernel_calls.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {
namespace {

using Frondel::Transformation_2D;

class AffineTransformation final : public Implements<IAffineTransformation2D> {
 public:
  const Transformation_2D& Kernel() const { return kernel_; }

  HRESULT TransformPoints(qeltTransformDirection direction, std::span<WKSPoint> points) override {
    return CallKernel([&] {
      // Settled once for all the points and before the first is written, so a throw from
      // `inverse()` leaves them as they were.
      const Transformation_2D way = direction == qeltTransformReverse ? kernel_.inverse() : kernel_;
      for (WKSPoint& point : points) {
        const auto [x, y] = way.apply({point.X, point.Y});
        point = {x, y};
      }
    });
  }

  HRESULT Move(double dx, double dy) override { return Then(Transformation_2D::shift({dx, dy})); }
  HRESULT Scale(double sx, double sy) override { return Then(Transformation_2D::scale(sx, sy)); }
  HRESULT Rotate(double angle) override { return Then(Transformation_2D::rotation(angle)); }

 private:
  // Joins the step to those already there instead of replacing them, so the order of calls
  // matters: moving by 10 and then doubling takes x = 1 to 22, while doubling first takes it to
  // 12.
  HRESULT Then(const Transformation_2D& step) {
    kernel_ = kernel_.then(step);
    return S_OK;
  }

  Transformation_2D kernel_;
};

class GeoTransformation final : public Implements<IGeoTransformation, IWellKnownText> {
 public:
  explicit GeoTransformation(Frondel::Geographic_transformation kernel)
      : kernel_(std::move(kernel)) {}

  const Frondel::Geographic_transformation& Kernel() const { return kernel_; }

  HRESULT TransformPoints(qeltTransformDirection direction, std::span<WKSPoint> points) override {
    const bool back = direction == qeltTransformReverse;
    return CallKernel([&] {
      // The two systems and the flag must turn round together: in reverse the projector goes from
      // `to` to `from`, and `back` makes it use the transformation backwards.
      const Frondel::Projector projector(back ? kernel_.to : kernel_.from,
                                         back ? kernel_.from : kernel_.to, &kernel_, back);
      return WithPointsAs<Frondel::Point_2D>(points, [&](std::span<Frondel::Point_2D> copies) {
        projector.project(copies);
        return S_OK;
      });
    });
  }

  HRESULT get_Name(BSTR* name) override { return Answer(name, FromUtf8(kernel_.name)); }
  HRESULT get_FactoryCode(int32_t* code) override { return Answer(code, kernel_.code); }

  HRESULT GetSpatialReferences(ISpatialReference** from, ISpatialReference** to) override {
    // Both outputs are cleared before either is filled, so a failure over the first can't leave a
    // stale pointer in the second.
    RETURN_IF_FAILED(ClearOut(from, to));
    RETURN_IF_FAILED(Answer(from, NewSpatialReference({kernel_.from})));
    return Answer(to, NewSpatialReference({kernel_.to}));
  }

  HRESULT get_TextSize(int32_t* size) override { return AnswerTextSize(kernel_.text, size); }
  HRESULT ExportToText(BSTR* text, int32_t* written) override {
    return AnswerText(kernel_.text, text, written);
  }
  HRESULT ImportFromText(TextView text, int32_t* read) override {
    return ReadText(text, read, [&](const std::string& utf8) {
      // The assignment happens only after `create` has returned, so a text that it throws for
      // leaves the present transformation in place. Name, code, systems and text all come from
      // `kernel_` and change together.
      kernel_ = Frondel::Geographic_transformation::create(utf8);
    });
  }

 private:
  Frondel::Geographic_transformation kernel_;
};

using GeoTransformationArray = ObjectList<IArrayOfGeoTransformation, IGeoTransformation>;

const auto kAffineRegistered = RegisterClass<AffineTransformation>(kAffineTransformation2DClass);
const auto kArrayRegistered = RegisterClass<GeoTransformationArray>(kGeoTransformationArrayClass);

}  // namespace

IGeoTransformationPtr NewGeoTransformation(Frondel::Geographic_transformation kernel) {
  return MakeObject<GeoTransformation>(std::move(kernel));
}

// The pointer aims into the object, so it is good only while the object lives, and a later
// `ImportFromText` changes what it points to.
const Frondel::Geographic_transformation* KernelOf(IGeoTransformation* transformation) {
  const auto* own = transformation ? ImplementationOf<GeoTransformation>(transformation) : nullptr;
  return own ? &own->Kernel() : nullptr;
}

const Transformation_2D* AffineOf(ITransformation* transformation) {
  const auto* own = ImplementationOf<AffineTransformation>(transformation);
  return own ? &own->Kernel() : nullptr;
}

}  // namespace morvath
