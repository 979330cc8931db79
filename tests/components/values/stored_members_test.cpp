/*
 * Saves one of two small states and loads the bytes into the same or the other one, to show how a
 * table of members copes with versions. The two tables agree in their first members, which is what
 * lets older bytes be read into the grown state. The other direction is refused.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>

#include "morvath/components/values/members.h"
#include "morvath/core/persistence/blobs.h"
#include "morvath/platform/framework/text/string.h"
#include "support/errors.h"

namespace morvath {
namespace {

// One state as it was first stored, and as it is once a member was added at its end.

struct FirstState {
  int32_t count = 0;
  String name;

  static constexpr auto Members() {
    return std::tuple{Member{u"Count", &FirstState::count}, Member{u"Name", &FirstState::name}};
  }
};

struct GrownState {
  int32_t count = 0;
  String name;
  double weight = 0.5;

  static constexpr auto Members() {
    // The 2 is the version that brought this member. The other members name none and belong to the
    // first version.
    return std::tuple{Member{u"Count", &GrownState::count}, Member{u"Name", &GrownState::name},
                      Member{u"Weight", &GrownState::weight, kOwned, 2}};
  }
};

template <class State>
IMemoryBlobStreamPtr Stored(const State& state) {
  const IMemoryBlobStreamPtr blob = NewBlob();
  EXPECT_OK(SaveMembers(state, blob));
  // The new blob holds the same bytes but starts at position 0, ready for loading.
  return NewBlob(BlobBytes(blob));
}

TEST(StoredMembers, OfAnOlderVersionLeaveTheLaterMembersAtTheirDefaults) {
  GrownState read;
  // Differs from the initializer's 0.5, so the check below shows that loading leaves an absent
  // member as it finds it.
  read.weight = 0.25;
  ASSERT_OK(LoadMembers(read, Stored(FirstState{7, u"Pipes"})));
  EXPECT_EQ(read.count, 7);
  EXPECT_EQ(read.name, u"Pipes");
  EXPECT_EQ(read.weight, 0.25);
}

TEST(StoredMembers, OfTheNewestVersionKeepEveryMember) {
  GrownState read;
  ASSERT_OK(LoadMembers(read, Stored(GrownState{3, u"Valves", 2.5})));
  EXPECT_EQ(read.count, 3);
  EXPECT_EQ(read.name, u"Valves");
  EXPECT_EQ(read.weight, 2.5);
}

TEST(StoredMembers, OfAVersionNewerThanTheTableAreRefused) {
  FirstState read;
  EXPECT_EQ(LoadMembers(read, Stored(GrownState{3, u"Valves", 2.5})), E_FAIL);
  EXPECT_NE(TakeErrorText().find("version 2 is not known"), std::string::npos);
}

}  // namespace
}  // namespace morvath
