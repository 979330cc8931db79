/*
 * Checks how messages reach a server's log and how pending chained errors are turned into text.
 * Fail sets up the chain, and FakeServer provides the environment and records what arrives.
 * Without a FakeServer the logging calls have no effect.
 */
#include "morvath/core/logging/server_log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <initializer_list>

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/errors/chained_description.h"
#include "morvath/core/server/server_environment.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/framework/time/clock.h"
#include "support/errors.h"
#include "support/fake_server.h"

namespace morvath::KivCoreUtil {
namespace {

using testing::ElementsAre;
using testing::FieldsAre;

// Discards any pending error first, so the chain holds only these texts. Each ChainError call
// wraps the one before, which makes the last text the outermost.
void Fail(std::initializer_list<TextView> innermostFirst) {
  TakeErrorText();
  for (TextView text : innermostFirst) FdaCoreUtil::ChainError(E_FAIL, GUID_NULL, text);
}

TEST(ServerLog, DoesNothingOutsideAServer) {
  Fail({u"Cause"});
  IServerEnvironmentPtr environment;
  EXPECT_TRUE(FAILED(GetServerEnvironment(&environment)));
  AddServerLog(kServerLogError, u"M", qeltServerMessageError, u"text");
  EXPECT_FALSE(WillLog(kServerLogError) || IsDiagnosticLoggingEnabled());
  // The error is still there and nothing was chained onto it, so a failed lookup of the
  // environment leaves the caller's error alone.
  EXPECT_THAT(TakeErrorDescriptions(), ElementsAre("Cause"));
}

TEST(ServerLog, AddsTheErrorTextOnlyToFailures) {
  FakeServer server;
  server.mostDetailedLevel = 7;
  EXPECT_TRUE(WillLog(7) && !WillLog(kServerLogDebug) && IsDiagnosticLoggingEnabled());

  Fail({u"Cannot open table"});
  String message = u"Open failed";
  // The message is passed as a variable and extended in place, so the caller sees the text that
  // was logged.
  AddServerLog(1, u"M", message, kNotTimed);
  EXPECT_EQ(message, u"Open failed Cannot open table");
  // The error text already contains this message, so it is logged once as "Cannot open table".
  AddServerLog(1, u"M", u"Cannot open", kNotTimed);
  AddServerLog(2, u"M", u"warned", kNotTimed);
  // A start time 5000 ms in the past gives at least 5 seconds. The check accepts 5 to 105, which
  // leaves room for a slow run.
  AddServerLog(7, u"M", u"timed", SteadyMilliseconds() - 5000.0);
  AddServerLog(1, u"M", qeltServerMessageSchemaLockFailed, 0.5, u"Locked");
  // The earlier calls left the error pending, since the last one could still append it; that last
  // call clears it.
  EXPECT_EQ(TakeErrorText(), "");

  EXPECT_THAT(server.log,
              ElementsAre(FieldsAre(1, u"M", 102000, -1, message),
                          FieldsAre(1, u"M", 102000, -1, u"Cannot open table"),
                          FieldsAre(2, u"M", 102001, -1, u"warned"),
                          FieldsAre(7, u"M", 102002, testing::DoubleNear(55, 50), u"timed"),
                          FieldsAre(1, u"M", 102006, 0.5, u"Locked Cannot open table")));
}

TEST(ChainedErrorDescription, LeavesOutRepeatsAndCanStopAtThree) {
  Fail({u"D", u"C", u"B", u"a", u"A"});
  BString text;
  ASSERT_OK(GetChainedErrorDescription(&text, VARIANT_TRUE, VARIANT_TRUE));
  // Reading from the outermost, "a" is dropped as a repeat of "A" whatever its case, and the list
  // stops after three texts. The error stays pending for the next call.
  EXPECT_EQ(text, u"A, B, C");
  ASSERT_OK(GetChainedErrorDescription(&text, VARIANT_FALSE, VARIANT_FALSE));
  // Now D is included and the error is cleared, so the call after this one succeeds with an empty
  // text.
  EXPECT_EQ(text, u"A, B, C, D");
  ASSERT_OK(GetChainedErrorDescription(&text, VARIANT_FALSE, VARIANT_FALSE));
  EXPECT_EQ(text, u"");
}

}  // namespace
}  // namespace morvath::KivCoreUtil
