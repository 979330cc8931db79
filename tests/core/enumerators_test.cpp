/*
 * Checks the enumerators for objects and strings, and the records that describe invalid objects.
 * An enumerator gives S_OK with each item and S_FALSE with an empty result after the last one,
 * until Reset starts it again. The records keep a 64-bit id and also offer it through an older
 * 32-bit getter, which has to refuse ids that do not fit.
 */
#include <gtest/gtest.h>

#include "morvath/core/enumerators/enum_bstr.h"
#include "morvath/core/enumerators/invalid_objects.h"
#include "morvath/core/enumerators/simple_enumerator.h"
#include "morvath/core/idsets/fid_set.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/errors/rows.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {
namespace {

TEST(Enumerators, GiveTheirItemsInOrderAndAgainAfterReset) {
  // The two records have the same content, so the test compares pointers to see that the order is
  // kept.
  const std::vector<IInvalidObjectInfoPtr> items = {MakeObject<InvalidObjectInfo>(),
                                                    MakeObject<InvalidObjectInfo>()};
  const auto objects = MakeObject<SimpleEnumerator2<IEnumInvalidObject, IInvalidObjectInfo>>(items);
  const auto texts = MakeObject<EnumBSTR>(std::vector<String>{u"a", u""});

  // The second pass must match the first, which shows that Reset goes back to the start.
  for (int pass = 0; pass < 2; ++pass) {
    IInvalidObjectInfoPtr item;
    for (const auto& expected : items) {
      EXPECT_EQ(objects->Next(&item), S_OK);
      EXPECT_EQ(item.Get(), expected.Get());
    }
    EXPECT_EQ(objects->Next(&item), S_FALSE);
    EXPECT_FALSE(item);

    BString text;
    for (const char16_t* expected : {u"a", u""}) {
      EXPECT_EQ(texts->Next(&text), S_OK);
      EXPECT_TRUE(text == expected);
    }
    EXPECT_EQ(texts->Next(&text), S_FALSE);
    // An empty string is a real item in this list, so the end has to be told by a null string and
    // by S_FALSE.
    EXPECT_TRUE(text.IsNull());

    objects->Reset();
    texts->Reset();
  }
}

TEST(InvalidObjects, MayBeAddedAfterTheEndAndKeepBigIds) {
  const auto objects = MakeObject<InvalidObjectEnum>();
  IInvalidObjectInfoPtr info;
  // Reaching the end of the empty list is not final: the record added next is given without a
  // Reset.
  EXPECT_EQ(objects->Next(&info), S_FALSE);

  // Detach gives up the test's reference together with the pointer, so nothing here releases it
  // afterwards.
  objects->AddInvalidObject(MakeObject<InvalidObjectInfo>(nullptr, 5'000'000'000, u"bad").Detach());
  ASSERT_EQ(objects->Next(&info), S_OK);

  int32_t narrow = 0;
  int64_t wide = 0;
  EXPECT_EQ(info->get_InvalidObjectID(&narrow), kErrorObjectIdOverflow);
  EXPECT_EQ(narrow, -1);
  EXPECT_EQ(IInvalidObjectInfo64Ptr(info)->get_InvalidObjectID64(&wide), S_OK);
  EXPECT_EQ(wide, 5'000'000'000);
}

TEST(InvalidObjects, GiveTheNarrowIdOnlyWhenItFits) {
  // The last id is one below the smallest 32-bit number. An id of -1 is also what a refused call
  // writes, so only the result tells the two apart.
  const struct {
    int64_t id;
    HRESULT narrowResult;
    int32_t narrow;
  } cases[] = {
      {-1, S_OK, -1},
      {2'147'483'647, S_OK, 2'147'483'647},
      {-5, S_OK, -5},
      {-2'147'483'649, kErrorObjectIdOverflow, -1},
  };
  for (const auto& [id, narrowResult, narrow] : cases) {
    const IInvalidObjectInfo64Ptr info(MakeObject<InvalidObjectInfo>(nullptr, id, u"why"));
    int32_t narrowId = 0;
    int64_t wideId = 0;
    EXPECT_EQ(info->get_InvalidObjectID(&narrowId), narrowResult) << id;
    EXPECT_EQ(narrowId, narrow);
    EXPECT_EQ(info->get_InvalidObjectID64(&wideId), S_OK);
    EXPECT_EQ(wideId, id);
  }

  // A record created through its class id starts with id -1 and an empty description.
  const auto byClassId = CreateObject<IInvalidObjectInfo64>(kInvalidObjectInfoClass);
  ASSERT_TRUE(byClassId);
  int64_t id = 0;
  // Filled beforehand to show that the getter replaces the old text.
  BString description(u"stale");
  EXPECT_EQ(byClassId->get_InvalidObjectID64(&id), S_OK);
  EXPECT_EQ(id, -1);
  EXPECT_EQ(byClassId->get_ErrorDescription(&description), S_OK);
  EXPECT_EQ(description.GetLength(), 0);
}

TEST(ClassIds, AreToldThroughTheClassIdTearOff) {
  const struct {
    IUnknownPtr object;
    GUID classId;
  } cases[] = {
      {MakeObject<InvalidObjectInfo>(), kInvalidObjectInfoClass},
      {MakeObject<FIDSet>(), kFIDSetClass},
  };
  for (const auto& [object, expected] : cases) {
    GUID classId{};
    // The class id is asked for through a separate interface, which each of these objects has to
    // supply.
    ASSERT_EQ(IClassIDPtr(object)->GetCLSID(&classId), S_OK);
    EXPECT_EQ(classId, expected);
  }
}

}  // namespace
}  // namespace morvath
