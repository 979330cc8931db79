/*
 * Checks the transformers that move date values from one time zone to another, including their
 * JSON form and the choice of fields that they apply to. Small helpers build a time reference, run
 * one date through a transformer and list its fields. Since transformers are created from a pair
 * of references, the tests also check when two references count as equal and no transformer is
 * needed.
 */
#include "morvath/core/server/time_transformers.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/json/json_object.h"
#include "morvath/platform/framework/time/datetime_format.h"
#include "support/errors.h"
#include "support/round_trip.h"
#include "support/stub_class.h"

namespace morvath {
namespace {

using namespace KivCoreUtil;

ITimeReferencePtr Zone(TextView id, bool daylightSaving = true) {
  const auto reference = CreateObject<ITimeReference>(kTimeReferenceClass);
  EXPECT_OK(reference->put_TimeZoneID(id));
  reference->put_RespectsDaylightSaving(ToVariantBool(daylightSaving));
  return reference;
}

String Transformed(ITimeValueTransformer* transformer, TextView time) {
  DATE result = 0;
  EXPECT_OK(
      transformer->Transform(DatetimeFormat::DateStringToVariantDate(time).value().date, &result));
  return DatetimeFormat::VariantDateToDateStringISO(result);
}

// Sorts the names so that the comparisons don't depend on the order in which a transformer lists
// them.
String FieldsOf(ITimeValueTransformer* transformer) {
  std::vector<String> names;
  ReadAll(ObjectOf(transformer, &ITimeValueTransformer::get_FieldNames), names);
  std::ranges::sort(names);
  return Join(names, u",");
}

TEST(TimeTransformers, ConvertAcrossADaylightSavingChange) {
  const ITimeReferencePtr utc = Zone(u"UTC", false), newYork = Zone(u"America/New_York"),
                          moscow = Zone(u"Europe/Moscow");
  // Applies today's offset to past dates too. In January 2012 Moscow was four hours ahead of UTC
  // and now it is three, so midnight becomes 04:00 without this setting and 03:00 with it.
  moscow->put_KeepsPresentOffset(VARIANT_TRUE);
  const struct {
    ITimeReferencePtr from, to;
    const char16_t *given, *expected;
  } cases[] = {
      {newYork, utc, u"2021-03-14T01:59:59.250", u"2021-03-14T06:59:59.250"},
      {newYork, utc, u"2021-03-14T03:00:00", u"2021-03-14T07:00:00"},
      {newYork, utc, u"2021-11-07T01:30:00", u"2021-11-07T06:30:00"},
      {utc, newYork, u"2021-11-07T05:30:00", u"2021-11-07T01:30:00"},
      {Zone(u"Eastern Standard Time", false), utc, u"2021-07-01T12:00:00", u"2021-07-01T17:00:00"},
      {Zone(u"Europe/Paris"), newYork, u"2021-03-20T12:00:00", u"2021-03-20T07:00:00"},
      {utc, Zone(u"Europe/Moscow"), u"2012-01-01T00:00:00", u"2012-01-01T04:00:00"},
      {utc, moscow, u"2012-01-01T00:00:00", u"2012-01-01T03:00:00"},
  };
  for (const auto& c : cases) {
    ITimeValueTransformerPtr made, read;
    ASSERT_OK(CreateTimeValueTransformer(c.from, c.to,
                                         MakeStringArray(std::vector<TextView>{u"When"}), &made));
    IJSONObjectPtr json;
    // The transformer read back from JSON must convert just like the one that was made directly.
    ASSERT_OK(SerializeTimeValueTransformer(made, &json));
    ASSERT_OK(DeserializeTimeValueTransformer(json, &read));
    EXPECT_EQ(Transformed(made, c.given), c.expected);
    EXPECT_EQ(Transformed(read, c.given), c.expected);
    EXPECT_EQ(FieldsOf(read), u"When");
    // The list of fields is a required part of the JSON form.
    json->RemoveMember(u"dateFields");
    EXPECT_EQ(DeserializeTimeValueTransformer(json, &read), E_FAIL);
  }
}

TEST(TimeTransformers, AReferenceIsAValueWithAKnownZone) {
  const ITimeReferencePtr tokyo = Zone(u"Asia/Tokyo");
  EXPECT_EQ(tokyo->put_TimeZoneID(u"Atlantis/Centre"), E_INVALIDARG);
  EXPECT_TRUE(SurvivesCopying(tokyo));

  ITimeReferencePtr copy;
  ASSERT_OK(CloneObject(tokyo, &copy));
  DATE reading = 0;
  ASSERT_OK(copy->FromUtc(44000, &reading));
  // Tokyo is nine hours ahead of UTC, and 9 / 24 of a day is 0.375.
  EXPECT_EQ(reading, 44000.375);
  ITimeValueTransformerPtr none;
  // The copy is another object with the same value, so there is nothing to convert and the call
  // says so with S_FALSE.
  EXPECT_EQ(CreateTimeValueTransformer(tokyo, copy, MakeStringArray(), &none), S_FALSE);
}

TEST(TimeTransformers, ShareOutTheDateFields) {
  struct Tracked : StubClass {
    using StubClass::StubClass;
    // Hands out a data element that the test can change, so the table reports which field tracks
    // edits and whether it is in UTC.
    HRESULT get_CatalogDefinition(IDataElement** answer) override {
      return Answer(answer, tracking);
    }
    IDEEditorTrackingPtr tracking = CreateObject<IDEEditorTracking>(kDETableClass);
  };
  const auto table = MakeObject<Tracked>(MakeFields(
      {MakeField(u"Built", qeltFieldTypeDate), MakeField(u"Edited", qeltFieldTypeDate),
       MakeField(u"Seen", qeltFieldTypeDate), MakeField(u"Day", qeltFieldTypeDateOnly)}));
  table->tracking->put_EditedAtFieldName(u"Edited");

  const ITimeReferencePtr utc = Zone(u"UTC", false), paris = Zone(u"Europe/Paris"),
                          tokyo = Zone(u"Asia/Tokyo");
  // Listed fields use the first reference and other date fields the second. "Edited" drops out
  // while it is tracked in UTC, and the date-only "Day" has no time to convert. A reference that
  // is UTC already needs no fields. When the listed reference is null or equals the other, "Built"
  // joins the others.
  const struct {
    ITimeReferencePtr listed, other;
    bool trackedInUtc;
    const char16_t *forListed, *forOthers;
  } cases[] = {
      {paris, tokyo, true, u"BUILT", u"Seen"},    {paris, tokyo, false, u"BUILT", u"Edited,Seen"},
      {paris, paris, true, u"", u"Built,Seen"},   {utc, tokyo, true, u"", u"Seen"},
      {nullptr, tokyo, true, u"", u"Built,Seen"}, {utc, utc, true, u"", u""},
  };
  for (const auto& c : cases) {
    table->tracking->put_IsTimeInUTC(ToVariantBool(c.trackedInUtc));
    ITimeValueTransformerPtr forListed, forOthers;
    EXPECT_EQ(
        GetTimeValueTransformers(IClassPtr(table), MakeStringArray(std::vector<TextView>{u"BUILT"}),
                                 c.listed, c.other, &forListed, &forOthers),
        S_OK);
    // The listed field keeps the spelling of the caller's list, while the others have the table's.
    EXPECT_EQ(FieldsOf(forListed), c.forListed);
    EXPECT_EQ(FieldsOf(forOthers), c.forOthers);
  }
}

}  // namespace
}  // namespace morvath
