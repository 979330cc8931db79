/*
 * Checks how query filters treat field names and whether a spatial filter is copied in full. The
 * first two tests compare a filter's answers for field names that differ in case, spacing or
 * ending, and the last one changes an original after cloning to show that the clone shares no id
 * set with it.
 */
#include <gtest/gtest.h>

#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/values/id_sets.h"
#include "morvath/platform/com/class_registry.h"
#include "support/errors.h"
#include "support/round_trip.h"

namespace morvath {
namespace {

TEST(QueryFilter, AddsASubFieldOnlyWhenItIsNotIncluded) {
  // Matching is by whole name, ignoring case and surrounding spaces: SHAPE with a space after it
  // counts as Shape and the text stays untouched, while Shape_Area merely begins with it, so Shape
  // is appended.
  const std::pair<TextView, TextView> cases[] = {
      {u"*", u"*"}, {u"", u""}, {u"a, SHAPE ", u"a, SHAPE "}, {u"Shape_Area", u"Shape_Area,Shape"}};
  for (const auto& [before, after] : cases) {
    const IQueryFilterPtr filter = MakeQueryFilter({}, before);
    EXPECT_OK(filter->AddField(u"Shape"));
    EXPECT_EQ(TextOf(filter, &IQueryFilter::get_SubFields), String(after));
  }
}

TEST(QueryFilter, GivesItsOutputReferenceOnlyForItsField) {
  const IQueryFilterPtr filter = MakeQueryFilter();
  filter->putref_OutputSpatialReference(
      u"Shape", CreateObject<ISpatialReference>(kUnknownCoordinateSystemClass));
  // A field without a reference is no error: the call succeeds and leaves the pointer null.
  for (const auto& [field, found] : {std::pair{u"SHAPE", true}, {u"", true}, {u"Other", false}}) {
    ISpatialReferencePtr reference;
    EXPECT_OK(filter->get_OutputSpatialReference(field, &reference));
    EXPECT_EQ(reference != nullptr, found);
  }
}

TEST(SpatialFilter, ACopyHasEveryPartAndAnIdSetOfItsOwn) {
  const auto envelope = CreateObject<IEnvelope>(kEnvelopeClass);
  ASSERT_TRUE(envelope);
  envelope->PutCoords(0, 0, 2, 3);
  const auto ids = CreateObject<IFIDSet>(kFIDSetClass);
  // This id needs more than 32 bits, so a copy that narrows ids would not equal the original.
  ids->Add(5'000'000'000);
  const ISpatialFilterPtr filter = MakeSpatialFilter(envelope, qeltSpatialRelWithin, u"a < 1");
  IQueryFilterIDSetPtr(filter)->putref_FIDSet(ids);
  IQueryFilterPropertiesPtr(filter)->putref_Properties(MakePropertySet({{u"hint", true}}));
  const IQueryFilterDefinition2Ptr definition(filter);
  definition->put_PostfixClause(u"ORDER BY a");
  definition->SetPagination(10, 5);
  EXPECT_TRUE(SurvivesCopying(filter));

  ISpatialFilterPtr clone;
  ASSERT_OK(CloneObject(filter, &clone));
  // The filter refers to this very set, so the added id shows in the filter. A clone that shared
  // the set would change along with it and still compare equal.
  ids->Add(1);
  EXPECT_FALSE(AreEqualObjects(filter, clone));
}

}  // namespace
}  // namespace morvath
