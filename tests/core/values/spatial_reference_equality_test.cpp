/*
 * Compares two spatial references made from the same code after changing one of them. The quick
 * form answers through its return code, the thorough form through an output argument.
 */
#include "morvath/core/values/spatial_reference_equality.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/model/geometry/precision.h"
#include "support/errors.h"

namespace morvath {
namespace {

using namespace KivCoreUtil;

TEST(SpatialReferenceEquality, TheQuickFormLooksOnlyAtTheSystemAndTheXYGrid) {
  using Change = void (*)(ISpatialReferencePtr&);
  // A new Z grid or XY tolerance is noticed only by the thorough form. A new XY grid or another
  // system is noticed by both.
  const struct {
    Change change;
    bool quick, thorough;
  } cases[] = {
      {[](ISpatialReferencePtr&) {}, true, true},
      {[](ISpatialReferencePtr& r) { r->SetZFalseOriginAndUnits(-5, 7); }, true, false},
      {[](ISpatialReferencePtr& r) { ISpatialReferenceToleranceInfoPtr(r)->put_XYTolerance(0.5); },
       true, false},
      {[](ISpatialReferencePtr& r) { r->SetFalseOriginAndUnits(-200, -200, 1000); }, false, false},
      {[](ISpatialReferencePtr& r) { r = MakeSpatialReference(3857); }, false, false},
  };
  const ISpatialReferencePtr plain = MakeSpatialReference(4326);
  for (const auto& [change, quick, thorough] : cases) {
    // Each case needs a fresh copy, because the change edits it in place or replaces the pointer.
    ISpatialReferencePtr changed = MakeSpatialReference(4326);
    change(changed);
    EXPECT_EQ(SpatialReferencesEqual(changed, plain), quick ? S_OK : S_FALSE);
    VARIANT_BOOL equal = VARIANT_FALSE;
    ASSERT_OK(SpatialReferencesEqualEx(changed, plain, &equal));
    EXPECT_EQ(equal != 0, thorough);
  }
}

}  // namespace
}  // namespace morvath
