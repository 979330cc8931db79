/*
 * Presents a kernel vertical coordinate system as an object that can be cloned, compared, and read
 * from or written as text. Creation, `Assign` and `ImportFromText` all pass the new kernel pointer
 * through `Required`, so the pointer held is never null and the getters use it without a check.
 */
#include "morvath/components/geometry/references/vertical_system.h"

#include <utility>

#include "morvath/components/geometry/references/spatial_reference.h"
#include "morvath/components/geometry/references/units.h"
#include "morvath/model/values/clone.h"
#include "morvath/platform/com/implements.h"

namespace morvath {
namespace {

using Frondel::Coordinate_system;
using Frondel::Coordinate_system_ptr;

// Throws from within the expression, so the assignment around it doesn't take place and the object
// keeps the system it had.
Coordinate_system_ptr Required(Coordinate_system_ptr system) {
  if (!system) throw ResultException(E_INVALIDARG);
  return system;
}

class VerticalSystem final : public Implements<IVerticalCoordinateSystem, IClone, IWellKnownText> {
 public:
  explicit VerticalSystem(Coordinate_system_ptr kernel) : kernel_(std::move(kernel)) {}

  static Coordinate_system_ptr KernelOf(IUnknown* object) {
    const auto* own = ImplementationOf<VerticalSystem>(object);
    return own ? own->kernel_ : nullptr;
  }

  HRESULT get_Name(BSTR* name) override { return Answer(name, FromUtf8(kernel_->name())); }
  HRESULT get_FactoryCode(int32_t* code) override {
    return CallKernel([&] { return Answer(code, kernel_->code()); });
  }
  HRESULT get_CoordinateUnit(ILinearUnit** unit) override {
    return Answer(unit, NewUnit(kernel_->unit()));
  }

  // The clone starts from the same kernel pointer. `Assign` and `ImportFromText` replace the
  // pointer, not the system behind it, so a later change to one object doesn't reach the other.
  HRESULT Clone(IClone** clone) override { return Answer(clone, NewVerticalSystem(kernel_)); }
  HRESULT Assign(IClone* source) override {
    return CallKernel([&] { kernel_ = Required(KernelOf(source)); });
  }
  HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override {
    return CallKernel(
        [&] { return Answer(equal, Coordinate_system::same(kernel_, KernelOf(other))); });
  }
  HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override {
    // Compares the objects and not their systems, so a clone is not identical to its source.
    return Answer(identical, other == this);
  }

  HRESULT get_TextSize(int32_t* size) override { return AnswerTextSize(kernel_->text(), size); }
  HRESULT ExportToText(BSTR* text, int32_t* written) override {
    return AnswerText(kernel_->text(), text, written);
  }
  HRESULT ImportFromText(TextView text, int32_t* read) override {
    return ReadText(text, read, [&](const std::string& utf8) {
      // Only the vertical part of the text is used; a text without one is refused.
      kernel_ = Required(Coordinate_system::from_text(utf8).vertical);
    });
  }

 private:
  Coordinate_system_ptr kernel_;
};

}  // namespace

IVerticalCoordinateSystemPtr NewVerticalSystem(Coordinate_system_ptr kernel) {
  return MakeObject<VerticalSystem>(Required(std::move(kernel)));
}

Coordinate_system_ptr KernelOf(IVerticalCoordinateSystem* system) {
  return VerticalSystem::KernelOf(system);
}

}  // namespace morvath
