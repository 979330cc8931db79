/*
 * Implements the unknown, geographic and projected coordinate systems as one COM class whose
 * constant `ReferenceClass` tells which of the three an object is. That choice is fixed when the
 * object is made: it decides which interfaces are handed out, which systems `Become` accepts and
 * under which class id and type name the object is saved. Loading, importing text and assigning
 * all end in `Become`, which keeps kind and content in step. Kernel references from elsewhere
 * enter through `WrapSpatialReference`, which picks the class to suit the system.
 */
#include "morvath/components/geometry/references/spatial_reference.h"

#include <numbers>
#include <optional>

#include "morvath/components/geometry/references/precision_object.h"
#include "morvath/components/geometry/references/reference_forms.h"
#include "morvath/components/geometry/references/transformations.h"
#include "morvath/components/geometry/references/units.h"
#include "morvath/components/geometry/references/vertical_system.h"
#include "morvath/components/values/accessors.h"
#include "morvath/core/geometry/frondel_converter.h"
#include "morvath/core/persistence/type_names.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"

namespace morvath {
namespace {

using Frondel::Coordinate_system;
using Kind = Coordinate_system::Kind;

// What sets the three classes apart. `kind` is empty for the unknown one, so it equals no kind of
// a real system.
struct ReferenceClass {
  std::optional<Kind> kind;
  GUID classId;
  const char16_t* typeName;
};

constexpr ReferenceClass kUnknown{std::nullopt, kUnknownCoordinateSystemClass,
                                  u"UnknownCoordinateSystem"};
constexpr ReferenceClass kGeographic{Kind::geographic, kGeographicCoordinateSystemClass,
                                     u"GeographicCoordinateSystem"};
constexpr ReferenceClass kProjected{Kind::projected, kProjectedCoordinateSystemClass,
                                    u"ProjectedCoordinateSystem"};

// An interface can be known by two ids; a check of only one would let the other slip past
// `InternalQueryInterface`.
template <class Interface>
bool IsIdOf(const GUID& iid) {
  return iid == Interface::kId || iid == Interface::kAlsoId;
}

/// All three classes. One that is made by class id has the unknown system until it is given one.
class SpatialReference
    : public Implements<PrecisionObject, IGeographicCoordinateSystem, IProjectedCoordinateSystem,
                        ICoordinateSystemCompare, IVerticalSystemCompare, IHorizon,
                        ISpatialReferenceExtensions, IWellKnownText, ISpatialReferenceUsage> {
 public:
  // Keeps a reference to `own`, which must outlive the object; the constants above do. The kernel
  // is taken without the check that `Become` makes, so the caller has to pass a class that suits
  // it.
  explicit SpatialReference(const ReferenceClass& own,
                            const Frondel::Spatial_reference& kernel = {})
      : class_(own) {
    kernel_ = kernel;
  }

  // The C++ class has every interface, so those of another kind must be withheld by hand. A
  // geographic object refuses the projected interface and the horizon, a projected one refuses the
  // geographic interface, and an unknown one refuses all three. Callers can thus tell the kind of
  // an object by asking for an interface.
  HRESULT InternalQueryInterface(const GUID& iid, void** object) override {
    const bool isWithheld =
        (IsIdOf<IGeographicCoordinateSystem>(iid) && class_.kind != Kind::geographic) ||
        ((IsIdOf<IProjectedCoordinateSystem>(iid) || iid == IHorizon::kId) &&
         class_.kind != Kind::projected);
    return isWithheld ? NoInterface(object) : Implements::InternalQueryInterface(iid, object);
  }

  HRESULT GetCLSID(GUID* classId) override { return Answer(classId, class_.classId); }

  HRESULT get_Name(BSTR* name) override {
    return Answer(name, FromUtf8(System() ? System()->name() : "Unknown"));
  }
  // An unknown system answers 0, not an error.
  HRESULT get_FactoryCode(int32_t* code) override {
    return CallKernel([&] { return Answer(code, System() ? System()->code() : 0); });
  }

  HRESULT HasXYPrecision(VARIANT_BOOL* has) override { return HasGrid(kXY, has); }
  HRESULT HasZPrecision(VARIANT_BOOL* has) override { return HasGrid(kZ, has); }
  HRESULT HasMPrecision(VARIANT_BOOL* has) override { return HasGrid(kM, has); }

  HRESULT GetFalseOriginAndUnits(double* falseX, double* falseY, double* units) override {
    return GetGrid(kXY, falseX, falseY, units);
  }
  HRESULT SetFalseOriginAndUnits(double falseX, double falseY, double units) override {
    return SetGrid(kXY, {{falseX, falseY}, units});
  }
  HRESULT GetZFalseOriginAndUnits(double* falseZ, double* units) override {
    return GetGrid(kZ, falseZ, units);
  }
  HRESULT SetZFalseOriginAndUnits(double falseZ, double units) override {
    // The single axis is kept as x, and y stays 0, which is also what a reference read back from a
    // stream or XML has.
    return SetGrid(kZ, {{falseZ, 0}, units});
  }
  HRESULT GetMFalseOriginAndUnits(double* falseM, double* units) override {
    return GetGrid(kM, falseM, units);
  }
  HRESULT SetMFalseOriginAndUnits(double falseM, double units) override {
    return SetGrid(kM, {{falseM, 0}, units});
  }

  HRESULT GetDomain(double* xMin, double* xMax, double* yMin, double* yMax) override {
    return GetSpan(kXY, xMin, xMax, yMin, yMax);
  }
  HRESULT SetDomain(double xMin, double xMax, double yMin, double yMax) override {
    // The arguments come in pairs per axis, but the envelope wants both minimums before both
    // maximums.
    return SetSpan(kXY, {xMin, yMin, xMax, yMax});
  }
  HRESULT GetZDomain(double* zMin, double* zMax) override { return GetSpan(kZ, zMin, zMax); }
  HRESULT SetZDomain(double zMin, double zMax) override { return SetSpan(kZ, {zMin, 0, zMax, 0}); }
  HRESULT GetMDomain(double* mMin, double* mMax) override { return GetSpan(kM, mMin, mMax); }
  HRESULT SetMDomain(double mMin, double mMax) override { return SetSpan(kM, {mMin, 0, mMax, 0}); }

  HRESULT SnapEnvelope(WKSEnvelope* bounds) override {
    if (!bounds) return E_POINTER;
    const auto& grid = kernel_.precision.get_grid(kXY);
    // Without a grid there is nothing to snap to, so the envelope stays as it is and the call
    // succeeds.
    if (!grid) return S_OK;
    const auto snap = [&](double value, double origin) {
      // Rounds to the nearest grid line, halves upwards. With origin 0 and 10 units, 1.26 becomes
      // floor(12.6 + 0.5) / 10 = 1.3, and -1.25 becomes floor(-12.5 + 0.5) / 10 = -1.2.
      return std::floor((value - origin) * grid->units + 0.5) / grid->units + origin;
    };
    const auto [x, y] = grid->origin;
    return Answer(bounds, {snap(bounds->XMin, x), snap(bounds->YMin, y), snap(bounds->XMax, x),
                           snap(bounds->YMax, y)});
  }

  HRESULT get_CoordinateUnit(IAngularUnit** unit) override {
    return AnswerKnown(unit, [&] { return NewUnit(System()->unit()); });
  }
  HRESULT get_CoordinateUnit(ILinearUnit** unit) override {
    return AnswerKnown(unit, [&] { return NewUnit(System()->unit()); });
  }
  HRESULT get_DatumName(BSTR* name) override {
    return AnswerKnown(name, [&] { return FromUtf8(System()->datum_name()); });
  }
  // Wraps the base system alone in a new object; the grids, the tolerances and the vertical system
  // of this one do not go along.
  HRESULT get_GeographicCoordinateSystem(IGeographicCoordinateSystem** system) override {
    return AnswerKnown(system, [&] { return NewSpatialReference({System()->base()}); });
  }

  // The hint affects only `QueryHintedHorizon`. It is not saved with the reference, but `Assign`
  // copies it.
  HRESULT PutExtentHint(const WKSEnvelope& extent) override {
    hint_ = extent;
    return S_OK;
  }

  HRESULT QueryHintedHorizon(WKSEnvelope* horizon) override {
    return AnswerKnown(horizon, [&] {
      // Half a turn in the system's own unit: for degrees the factor is pi / 180, which gives 180.
      const double half = std::numbers::pi / System()->unit()->get_factor();
      // The horizon is centred on 0 unless the hint reaches past half a turn on either side. In
      // degrees, a hint from 170 to 200 has its middle at 185 and gives a horizon from 5 to 365,
      // while one from -10 to 10 gives -180 to 180. The y range is -90 to 90 either way.
      const bool isShifted = hint_.XMin < -half || hint_.XMax > half;
      const double middle = isShifted ? (hint_.XMin + hint_.XMax) / 2 : 0;
      return WKSEnvelope{middle - half, -half / 2, middle + half, half / 2};
    });
  }

  HRESULT QueryHorizon(WKSEnvelope* horizon) override {
    return AnswerKnown(horizon, [&] {
      const auto [xMin, yMin, xMax, yMax] = horizon_of(System());
      return WKSEnvelope{xMin, yMin, xMax, yMax};
    });
  }

  HRESULT IsSameCoordinateSystem(ISpatialReference* other, VARIANT_BOOL* same) override {
    return CompareSystems(&Frondel::Spatial_reference::horizontal, other, same);
  }
  HRESULT IsSameVerticalSystem(ISpatialReference* other, VARIANT_BOOL* same) override {
    return CompareSystems(&Frondel::Spatial_reference::vertical, other, same);
  }
  HRESULT IsSameCoordinateSystemEx(ISpatialReference* other, VARIANT_BOOL verticalToo,
                                   VARIANT_BOOL* same) override {
    RETURN_IF_FAILED(IsSameCoordinateSystem(other, same));
    // The vertical systems are compared only if the horizontal ones agree; their result then
    // replaces the first.
    return *same && verticalToo ? IsSameVerticalSystem(other, same) : S_OK;
  }

  HRESULT get_VerticalCoordinateSystem(IVerticalCoordinateSystem** system) override {
    // Having no vertical system is a valid state, answered with null and success.
    return Answer(system, kernel_.vertical ? NewVerticalSystem(kernel_.vertical) : nullptr);
  }
  HRESULT putref_VerticalCoordinateSystem(IVerticalCoordinateSystem* system) override {
    const Frondel::Coordinate_system_ptr vertical = KernelOf(system);
    // Null takes the vertical system away. An object without a kernel system is refused, and the
    // present one stays.
    if (system && !vertical) return E_INVALIDARG;
    kernel_.vertical = vertical;
    return S_OK;
  }
  HRESULT get_ApplyVerticalProjection(VARIANT_BOOL* apply) override {
    return Answer(apply, appliesVerticalProjection_);
  }
  HRESULT put_ApplyVerticalProjection(VARIANT_BOOL apply) override {
    return Keep(appliesVerticalProjection_, apply);
  }

  // Finds the datum transformation from this system to that of `target`. Finding none is no
  // failure: the call succeeds with a null transformation, and `hint` tells whether the systems or
  // their datums are the same or nothing is known.
  HRESULT FindTransformation(IEnvelope* extent, ISpatialReference* target,
                             qeltTransformDirection* direction, IGeoTransformation** transformation,
                             int32_t* hint) override {
    RETURN_IF_FAILED(ClearOut(direction, transformation, hint));
    const Frondel::Spatial_reference* to = KernelOf(target);
    if (!to) return E_INVALIDARG;
    const Frondel::Geometry* area = KernelOf(extent);
    return CallKernel([&] {
      *hint = HintWithoutTransformation(to->horizontal);
      // The extent is optional; without one the search gets a default envelope.
      auto shift = find_datum_shift(System(), to->horizontal,
                                    area ? area->get_extent() : Frondel::Envelope_2D());
      if (!shift) return;
      *hint = qeltProjectionHintTransformation;
      *direction = shift->is_reversed ? qeltTransformReverse : qeltTransformForward;
      *transformation = NewGeoTransformation(std::move(shift->transformation)).Detach();
    });
  }

  HRESULT get_TextSize(int32_t* size) override { return AnswerTextSize(Text(), size); }
  HRESULT ExportToText(BSTR* text, int32_t* written) override {
    return AnswerText(Text(), text, written);
  }
  HRESULT ImportFromText(TextView text, int32_t* read) override {
    return ReadText(text, read, [&](const std::string& utf8) {
      // The unknown system's text is a class id, which is no coordinate system to parse. An
      // unknown object that reads back its own export stays as it is.
      if (!class_.kind && utf8 == UnknownSystemText()) return;
      const auto [horizontal, vertical] = Coordinate_system::from_text(utf8);
      // The text replaces both systems, so a vertical one is lost if the text has none, while
      // grids and tolerances are carried over. A text without a horizontal system is refused, and
      // so is one of another kind, by `Become`.
      ThrowIfFailed(horizontal ? Become({horizontal, vertical, kernel_.precision}) : E_INVALIDARG);
    });
  }

  HRESULT get_IsUsedByClass(VARIANT_BOOL* used) override { return Answer(used, isUsedByClass_); }
  HRESULT put_IsUsedByClass(VARIANT_BOOL used) override { return Keep(isUsedByClass_, used); }

  HRESULT Assign(IClone* source) override {
    const auto* other = ImplementationOf<SpatialReference>(source);
    // Null and unsuitable sources get different errors. Only an object of the same kind will do,
    // and nothing has been changed up to here.
    if (!other || other->class_.kind != class_.kind) return source ? E_INVALIDARG : E_POINTER;
    hint_ = other->hint_;
    appliesVerticalProjection_ = other->appliesVerticalProjection_;
    return Become(other->kernel_);
  }

  // Only the horizontal systems count. Objects that differ in grids, tolerances or vertical system
  // are still equal.
  HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override {
    return IsSameCoordinateSystem(ISpatialReferencePtr(other), equal);
  }

  HRESULT Save(IStream* stream, bool) override { return SaveReference(kernel_, stream); }
  HRESULT Load(IStream* stream) override {
    // Read into a local first, so that a broken stream or a system of the wrong kind leaves this
    // object untouched.
    Frondel::Spatial_reference loaded;
    RETURN_IF_FAILED(LoadReference(stream, loaded));
    return Become(loaded);
  }

  HRESULT Serialize(IXMLSerializeData* data) override {
    return SerializeReference(kernel_, class_.typeName, data);
  }
  HRESULT Deserialize(IXMLSerializeData* data) override {
    Frondel::Spatial_reference read;
    RETURN_IF_FAILED(DeserializeReference(data, read));
    return Become(read);
  }

 private:
  // Null for the unknown system, and also for a geographic or projected object that has not been
  // given one yet.
  const Frondel::Coordinate_system_ptr& System() const { return kernel_.horizontal; }
  const std::string& Text() const { return System() ? System()->text() : UnknownSystemText(); }

  // Replaces the whole kernel reference if its horizontal system suits the class. A reference
  // without a horizontal system suits all three classes; an unknown object accepts no other, as
  // its empty `kind` differs from every real one.
  HRESULT Become(const Frondel::Spatial_reference& kernel) {
    if (kernel.horizontal && kernel.horizontal->kind() != class_.kind) return E_INVALIDARG;
    kernel_ = kernel;
    return S_OK;
  }

  /// Answers what `make` works out of a coordinate system that is known.
  template <class T, class Make>
  HRESULT AnswerKnown(T* out, Make make) const {
    RETURN_IF_FAILED(ClearOut(out));
    return System() ? CallKernel([&] { return Answer(out, make()); }) : kErrorNoSpatialReference;
  }

  // The member pointer picks the horizontal or the vertical system on both sides. An `other`
  // without a kernel reference answers false.
  HRESULT CompareSystems(Frondel::Coordinate_system_ptr Frondel::Spatial_reference::*system,
                         ISpatialReference* other, VARIANT_BOOL* same) const {
    const Frondel::Spatial_reference* theirs = KernelOf(other);
    return CallKernel([&] {
      return Answer(same, theirs && Coordinate_system::same(kernel_.*system, theirs->*system));
    });
  }

  qeltProjectionHint HintWithoutTransformation(const Frondel::Coordinate_system_ptr& to) const {
    // Has to come first: equal systems also share their geographic system and would otherwise be
    // reported as having merely the same datum.
    if (Coordinate_system::same(System(), to)) return qeltProjectionHintSameSystem;
    return Coordinate_system::same(geographic_of(System()), geographic_of(to))
               ? qeltProjectionHintSameDatum
               : qeltProjectionHintUnknown;
  }

  // Never changes during the object's life, as the answers of `InternalQueryInterface` depend on
  // it.
  const ReferenceClass& class_;
  WKSEnvelope hint_;
  bool appliesVerticalProjection_ = true;
  // Belongs to this one object: neither saved nor copied by `Assign`.
  bool isUsedByClass_ = false;
};

// Creating by class id needs a constructor without arguments, so each class gets a type of its own
// with its constant built in.
template <const ReferenceClass& kClass>
struct EmptyReference final : SpatialReference {
  EmptyReference() : SpatialReference(kClass) {}

  static ClassRegistration Register() {
    // The type name leads to the same class id, and it is the name `Serialize` writes.
    RegisterTypeName(kClass.typeName, kClass.classId);
    return RegisterClass<EmptyReference>(kClass.classId);
  }
};

// These run when the module's static objects are set up, and so register the three classes without
// a call from elsewhere.
const auto kUnknownRegistered = EmptyReference<kUnknown>::Register();
const auto kGeographicRegistered = EmptyReference<kGeographic>::Register();
const auto kProjectedRegistered = EmptyReference<kProjected>::Register();

}  // namespace

ISpatialReferencePtr WrapSpatialReference(const Frondel::Spatial_reference& kernel) {
  const auto& system = kernel.horizontal;
  // A system with a base is projected, one without is geographic. All branches name constants, so
  // `own` refers to the constant itself and not to a copy, which the new object's `class_` would
  // outlive.
  const ReferenceClass& own = !system ? kUnknown : system->base() ? kProjected : kGeographic;
  return ISpatialReferencePtr(MakeObject<SpatialReference>(own, kernel));
}

ISpatialReferencePtr NewSpatialReference(const Coordinate_system::Parts& systems) {
  // The new object copies the kernel reference, so the created one is needed only during this
  // call.
  return WrapSpatialReference(*Frondel::Spatial_reference::create(systems));
}

// The unknown system has no text of its own, so its class id stands in for it in export and
// import. The string is built on first use and lives until the program ends, which lets `Text`
// hand out a reference to it.
const std::string& UnknownSystemText() {
  static const std::string text = ToUtf8(GuidToText(kUnknownCoordinateSystemClass));
  return text;
}

}  // namespace morvath
