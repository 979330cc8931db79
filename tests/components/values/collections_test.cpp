/*
 * Checks the value objects that others are built from: arrays, sets, dictionaries, property sets,
 * UIDs, timestamps and the cancel tracker. Several tests share the same idea: make an object, send
 * it through a copy, stream or XML, and compare it with the first by value. The object set is
 * instead run beside a plain vector that acts as its model, so order and cursor are checked after
 * long random sequences.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "morvath/core/persistence/blobs.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/core/values/timestamps.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/values/progress.h"
#include "morvath/platform/framework/bytes/persistence.h"
#include "support/errors.h"
#include "support/round_trip.h"

namespace morvath {
namespace {

using Texts = std::vector<String>;

TEST(Arrays, InsertAndRemoveCheckTheirIndex) {
  const auto array = CreateObject<IStringArray>(kNameArrayClass);
  EXPECT_OK(array->Add(u"b"));
  EXPECT_OK(array->Insert(0, u"a"));
  // Index 2 equals the number of elements, so this insertion appends. Removing index 1 then takes
  // out the b and leaves two elements, which makes 3 too large even for an insertion.
  EXPECT_OK(array->Insert(2, u"c"));
  EXPECT_OK(array->Remove(1));
  BString element;
  for (const int32_t bad : {-1, 3}) {
    EXPECT_EQ(array->Insert(bad, u"x"), E_INVALIDARG);
    EXPECT_EQ(array->Remove(bad), E_INVALIDARG);
    EXPECT_EQ(array->get_Element(bad, &element), E_INVALIDARG);
  }
  Texts texts;
  EXPECT_OK(ReadAll(array, texts));
  EXPECT_EQ(texts, (Texts{u"a", u"c"}));
}

TEST(Values, SurviveCopying) {
  const auto wide = CreateObject<ILongLongArray>(kLongLongArrayClass);
  wide->Add(INT64_MAX);
  const auto doubles = CreateObject<IDoubleArray>(kDoubleArrayClass);
  // NaN does not equal itself under ==, so the copy check below can pass only if doubles are
  // compared in another way.
  for (const double number : {0.1, -1e300, std::nan("")}) doubles->Add(number);
  const std::vector<Variant> values = {Variant(),
                                       Variant::Null(),
                                       INT64_MIN + 1,
                                       u"\U0001F600 <&>",
                                       true,
                                       Variant::Date(45000.5),
                                       MakeTimestampOffset(45000.25, -330)};
  const std::vector<IUnknownPtr> objects = {
      wide,
      doubles,
      MakeStringArray(Texts{u"", u" \U00020000 "}),
      MakeLongArray(std::vector{1, -2}),
      MakeLongArray(),
      MakeVariantArray(values),
      MakeUID(kSetClass),
      MakePropertySet({{u"a", 1}, {u"inner", MakePropertySet({{u"b", u"x"}})}})};
  // Covers empty lists, an empty text, outer spaces and a property set inside another, which are
  // easily lost on the way through a text form.
  for (size_t i = 0; i < objects.size(); ++i) EXPECT_TRUE(SurvivesCopying(objects[i])) << i;
  EXPECT_TRUE(SurvivesCopying(MakeArray(objects)));

  for (const auto through : {ThroughStream, ThroughXml}) {
    std::vector<Variant> read;
    EXPECT_OK(ReadAll(IVariantArrayPtr(through(MakeVariantArray(values))), read));
    // Compares the type tags alone. Equality of values can look past a type, as the property set
    // test below shows with 3 and 3.0, so a changed type might otherwise go unseen.
    EXPECT_TRUE(std::ranges::equal(values, read, {}, &VARIANT::vt, &VARIANT::vt));
  }
}

TEST(ObjectSet, KeepsOrderAndItsCursorWhileMembersComeAndGo) {
  std::vector<IUnknownPtr> objects(200);
  std::ranges::generate(objects, [] { return MakeUID(GUID_NULL); });
  const ISetPtr set = MakeSet();
  std::vector<IUnknown*> model;
  // Counts the members already handed out, and so is the index in the model of the one that Next
  // must give.
  size_t cursor = 0;
  // The fixed seed makes each run take the same steps, so a failure can be repeated.
  std::mt19937 random(1);
  for (int step = 0; step < 20000; ++step) {
    IUnknown* object = objects[random() % objects.size()];
    const auto place = std::ranges::find(model, object);
    if (const unsigned action = random() % 3; action == 0) {
      set->Add(IUIDValuePtr(object));  // another interface of the same object
      // Adding a member again must not move it, so the model changes only for a new object.
      if (place == model.end()) model.push_back(object);
    } else if (action == 1) {
      ASSERT_EQ(set->Remove(object), place == model.end() ? S_FALSE : S_OK);
      if (place == model.end()) continue;
      // Taking out a member that was already handed out shifts the rest down by one. With the
      // cursor at 5 and index 2 removed, the next one due is now at 4. This must come before the
      // erase, which makes the iterator invalid.
      if (place < model.begin() + cursor) --cursor;
      model.erase(place);
    } else if (IUnknownPtr next; set->Next(&next) == S_OK) {
      ASSERT_TRUE(IsSameObject(next, model.at(cursor++)));
    } else {
      // Next may fail only when every member was handed out. The exchange puts the model's cursor
      // back to 0 together with the Reset of the set.
      ASSERT_EQ(std::exchange(cursor, 0), model.size());
      set->Reset();
    }
    ASSERT_EQ(CountOf(set), std::ssize(model));
  }
}

TEST(ObjectDictionary, KeepsTheFirstObjectAndWalksASnapshotById) {
  const auto rows = CreateObject<IIndexedObjectSet>(kObjectDictionaryClass);
  const IUIDPtr first = MakeUID(GUID_NULL), second = MakeUID(GUID_NULL);
  // This id does not fit into 32 bits. It is added first, yet the walk below has to begin with 7,
  // because entries come in the order of their ids.
  EXPECT_EQ(rows->Add(5'000'000'000, second), S_OK);
  EXPECT_EQ(rows->Add(7, first), S_OK);
  EXPECT_EQ(rows->Add(7, second), S_FALSE);
  // Taken before the removal, so the walk still gives id 7 although a search for it in the
  // dictionary finds nothing.
  const auto entries = ObjectOf(rows, &IIndexedObjectSet::get_Entries);
  EXPECT_EQ(rows->Remove(7), S_OK);

  int64_t id = 0;
  IUnknownPtr object;
  EXPECT_EQ(rows->Find(7, &object), S_FALSE);
  EXPECT_EQ(entries->Next(&id, &object), S_OK);
  EXPECT_TRUE(id == 7 && IsSameObject(object, first));
}

TEST(PropertySet, IgnoresCaseAndKeepsTheOrderOfFirstSetting) {
  // The last name matches the first without regard to case, beyond ASCII letters too. It replaces
  // the value with 4 but keeps the first spelling and place.
  const auto set = MakePropertySet({{u"Über", 1}, {u"gone", 2}, {u"last", 3}, {u"üBER", 4}});
  EXPECT_EQ(set->RemoveProperty(u"GONE"), S_OK);
  EXPECT_EQ(set->RemoveProperty(u"gone"), S_FALSE);
  Variant value;
  EXPECT_EQ(set->GetProperty(u"gone", &value), E_FAIL);
  EXPECT_EQ(PropertyOf(set, u"LAST"), Variant(3));
  std::vector<NamedValue> all;
  EXPECT_OK(ReadAll(set, all));
  EXPECT_EQ(all, (std::vector<NamedValue>{{u"Über", 4}, {u"last", 3}}));

  // Order and case do not matter, and 3 equals 3.0, but the number 4 is not the text "4".
  EXPECT_TRUE(AreEqualObjects(set, MakePropertySet({{u"LAST", 3.0}, {u"über", 4}})));
  EXPECT_FALSE(AreEqualObjects(set, MakePropertySet({{u"last", 3}, {u"über", u"4"}})));
}

TEST(PropertySet, ClonesTheObjectsInIt) {
  const auto inner = MakePropertySet({{u"a", 1}});
  IPropertySetPtr clone;
  ASSERT_OK(CloneObject(MakePropertySet({{u"inner", inner}}), &clone));
  // Changes the original after cloning. A clone that merely shared the inner set would show 2.
  inner->SetProperty(u"a", Variant(2));
  EXPECT_EQ(PropertyOf(ObjectOf<IPropertySet>(PropertyOf(clone, u"inner")), u"a"), Variant(1));
}

TEST(PropertySet, RefusesAStreamWithMoreNamesThanValuesAndStaysAsItWas) {
  const auto blob = NewBlob();
  // A version, two names and a single value. The mismatch shows only after both lists were read,
  // which is why the error below names the position at the very end of the stream.
  StreamWriter(blob).Write(int16_t{1}, Texts{u"a", u"b"}, std::vector<Variant>{1});
  const auto set = MakePropertySet({{u"kept", 1}});
  EXPECT_EQ(IPersistStreamPtr(set)->Load(NewBlob(BlobBytes(blob))), E_INVALIDARG);
  // Loading must therefore check what it read before it replaces the properties that the set
  // already has.
  EXPECT_EQ(PropertyOf(set, u"kept"), Variant(1));
  const std::string error = TakeErrorText();
  EXPECT_NE(error.find("at byte " + std::to_string(BlobBytes(blob).size())), std::string::npos)
      << error;
}

TEST(UID, TakesGuidTextOrAProgIdAndRemembersWhich) {
  // The creator is never meant to succeed; the registration only ties the ProgID to the class for
  // as long as this object lives.
  const ClassRegistration named(kSetClass, [](IUnknown*, const GUID&, void**) { return E_NOTIMPL; },
                                {.progId = u"Test.Named"});
  const IUIDPtr uid = MakeUID(GUID_NULL);
  EXPECT_EQ(uid->put_Value(Variant(u"Test.Unknown")), E_INVALIDARG);
  for (const char16_t* text : {u"Test.Named", u"{33848e03-983b-11d1-8463-0000f875b9c6}"}) {
    ASSERT_OK(uid->put_Value(Variant(text)));
    Variant value;
    uid->get_Value(&value);
    // Both texts lead to the same class, yet the value comes back in the form in which it was
    // given.
    EXPECT_EQ(value, Variant(text));
    EXPECT_TRUE(AreEqualObjects(uid, MakeUID(kSetClass)));
  }
  uint64_t size = 99;
  EXPECT_EQ(IPersistStreamPtr(uid)->GetSizeMax(&size), E_NOTIMPL) << "no estimate";
  EXPECT_EQ(size, 0u);
}

TEST(TimestampOffset, GivesTheInstantInUtc) {
  const auto utcOf = [](DATE local, int16_t offset) {
    return ValueOf(MakeTimestampOffset(local, offset), &ITimestampOffset::get_UtcDateTime);
  };
  // The offset is minutes ahead of UTC and is subtracted: -360 minutes is -0.25 of a day, so
  // 45000.25 becomes 45000.5.
  EXPECT_EQ(utcOf(45000.25, -360), 45000.5);
  // Twelve hours before 6 a.m. on day 0. In a DATE before the epoch the whole part counts days
  // back, while the fraction still runs forward from midnight, so the result is day -1 with .75,
  // not -0.25.
  EXPECT_EQ(utcOf(0.25, 720), -1.75);  // 6 p.m. on the day before the epoch
  // An offset of a whole day is out of range, and no object is made.
  EXPECT_FALSE(MakeTimestampOffset(0, 24 * 60));

  int16_t hours = 0, minutes = 0;
  MakeTimestampOffset(0, -210)->GetOffsetParts(&hours, &minutes);
  // -210 minutes is -3 * 60 - 30, so both parts carry the sign.
  EXPECT_TRUE(hours == -3 && minutes == -30);
}

TEST(CancelTracker, ContinuesUntilCancelledAndAgainAfterReset) {
  const auto tracker = CreateObject<ITrackCancel>(kCancelTrackerClass);
  EXPECT_TRUE(FlagOf(tracker, &ITrackCancel::Continue));
  tracker->Cancel();
  EXPECT_FALSE(FlagOf(tracker, &ITrackCancel::Continue));
  tracker->Reset();
  EXPECT_TRUE(FlagOf(tracker, &ITrackCancel::Continue));
}

}  // namespace
}  // namespace morvath
