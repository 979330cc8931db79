/*
 * Checks that the replica clock gives milliseconds since 1970 in whole seconds, by taking it
 * between two readings of the system clock.
 */
#include "morvath/replication/replica_clock.h"

#include <chrono>

#include "support/errors.h"

namespace morvath {
namespace {

TEST(ReplicaClock, CountsWholeSecondsSince1970) {
  const auto secondsNow = [] {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
  const int64_t before = secondsNow();
  // Since -1 % 1000 is -1, a call that writes nothing fails the first check.
  int64_t milliseconds = -1;
  ASSERT_OK(KIVReplicationUtil::GetCurrentSystemTimeInUtc(&milliseconds));
  const int64_t after = secondsNow();

  EXPECT_EQ(milliseconds % 1000, 0);
  EXPECT_GE(milliseconds / 1000, before);
  EXPECT_LE(milliseconds / 1000, after);
}

}  // namespace
}  // namespace morvath
