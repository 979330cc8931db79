/*
 * Drives one logger against its two kinds of output: a file, as text lines or XML, and the
 * channels of a host. The fixture supplies a temporary folder and a logger, and the tests read the
 * file back after logging. Host stands in for every channel at once and notes each call as a line
 * of text, so one list shows both what was sent and in which order. Pending chained errors are
 * shared state that some log calls add to their message, so each test starts by clearing them.
 */
#include "morvath/core/logging/operation_logger.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>
#include <vector>

#include "morvath/core/errors/chain_error.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/framework/text/format.h"
#include "support/errors.h"
#include "support/fake_server.h"
#include "support/temp_folder.h"

namespace morvath {
namespace {

using testing::ElementsAre;
using testing::MatchesRegex;

/// Every channel that a host can attach, noting what it is told.
struct Host final : Implements<ILog, IGPMessages, IStepProgressor, ITrackCancel> {
  // Formats the arguments into one line and reports success, so the logger carries on as with a
  // working channel.
  template <class... Arguments>
  HRESULT Note(TextView pattern, const Arguments&... arguments) {
    calls.push_back(ToUtf8(Format(pattern, arguments...)));
    return S_OK;
  }

  HRESULT AddMessage(int32_t type, int32_t code, TextView message) override {
    return Note(u"time %d %d %s", type, code, message);
  }
  HRESULT AddTimedMessage(qeltJobMessageType type, TextView phase, int32_t, double,
                          TextView message) override {
    return Note(u"log %d %s %s", type, phase, message);
  }
  HRESULT Add(IGPMessage* message) override {
    qeltGPMessageType type{};
    BString description;
    message->get_Type(&type);
    message->get_Description(&description);
    // The type and description are read back through the message's own properties, as a real
    // receiver would do.
    return Note(u"gp %d %s", type, description);
  }

  HRESULT get_Message(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_Message(TextView message) override { return Note(u"show %s", message); }
  HRESULT Step() override { return Note(u"step"); }
  HRESULT put_MinRange(int32_t value) override { return Note(u"min %d", value); }
  HRESULT put_MaxRange(int32_t value) override { return Note(u"max %d", value); }
  HRESULT put_StepValue(int32_t value) override { return Note(u"by %d", value); }
  HRESULT put_Position(int32_t value) override { return Note(u"at %d", value); }

  // Answers that work should stop, which is what makes IsCanceled true. The question itself is not
  // noted, so it leaves no entry in calls.
  HRESULT Continue(VARIANT_BOOL* keepGoing) override { return Answer(keepGoing, false); }
  HRESULT Cancel() override { return E_NOTIMPL; }
  HRESULT Reset() override { return E_NOTIMPL; }
  // Hands out the host itself, so progress calls land in the same list as the messages.
  HRESULT get_Progressor(IProgressor** progressor) override { return Answer(progressor, this); }
  // Notes only whether a progressor was passed: 1 for an object, 0 for null.
  HRESULT putref_Progressor(IProgressor* steps) override { return Note(u"steps %d", !!steps); }

  std::vector<std::string> calls;
};

struct OperationLogger : testing::Test {
  void SetUp() override { TakeErrorText(); }

  // The order of these members matters: path is built from folder, and logger is destroyed before
  // the folder that holds its file.
  TempFolder folder;
  const String path = folder / u"log";
  KivLogger logger{u"Com<pact"};
};

TEST_F(OperationLogger, WritesLinesAndCounts) {
  ASSERT_OK(logger.SetLogPath(path, false));
  logger.LogWarning(u"größe");
  logger.SetCurrentPhase(u"Copy");
  logger.LogMessage(u"fine");
  FdaCoreUtil::ChainError(E_FAIL, GUID_NULL, u"A");
  // With true as the second argument the chained error text follows the message in brackets,
  // giving bad[A].
  logger.LogErrorEx(u"bad", true, false);
  logger.SetCurrentPhase(u"");
  FdaCoreUtil::ChainError(E_FAIL, GUID_NULL, u"B");
  FdaCoreUtil::ChainError(E_FAIL, GUID_NULL, u"A");
  logger.LogAbortEx(u"end", true, false);

  // Matches one bracketed time stamp. Excluding the closing bracket from the character classes
  // keeps a match from running on into the next line's stamp.
  const std::string time = "\\[[^]]+ [0-9]+:[0-9]+:[^]]+\\] ";
  // The phase Copy appears on the error but not on the plain message. A single cause stays on the
  // line, while two causes go on tabbed lines of their own with the latest first.
  EXPECT_THAT(FileBytes(path), MatchesRegex(time + "Warning: größe\r\n" + time + "fine\r\n" + time +
                                            "Error\\(Copy\\): bad\\[A\\]\r\n\n" + time +
                                            "Abort: end\\[\n\tA\n\tB\\]\r\n"));
  EXPECT_EQ(TakeErrorText(), "");
  int32_t errors = 0, warnings = 0;
  ASSERT_OK(logger.GetErrorCount(&errors, &warnings));
  // The abort counts as an error, so the two are bad and end.
  EXPECT_EQ(std::pair(errors, warnings), std::pair(2, 1));
}

TEST_F(OperationLogger, WritesAnXmlLogThatParses) {
  ASSERT_OK(logger.SetXMLLogPath(path));
  logger.LogMessage(u"");
  logger.SetCurrentPhase(u"Copy");
  logger.LogError(u"\"größe\" <&>\n");
  // A null path closes the log, which completes the document so that it can be parsed.
  logger.SetLogPath(nullptr, false);
  EXPECT_FALSE(logger.IsLogging());

  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(FileBytes(path).c_str()));
  const pugi::xml_node log = document.child("Log");
  EXPECT_STREQ(log.attribute("Name").value(), "Com<pact");
  // With no phase set the first attribute reads Info; once a phase is set it holds the phase.
  EXPECT_STREQ(log.first_child().first_attribute().value(), "Info");
  EXPECT_STREQ(log.last_child().first_attribute().value(), "Copy");
  EXPECT_STREQ(log.last_child().attribute("Message").value(), "\"größe\" <&>\n");
  EXPECT_THAT(log.last_child().attribute("TimeElapsed").value(),
              MatchesRegex("[0-9]+\\.[0-9]{6} minutes"));
}

TEST_F(OperationLogger, EndsAnXmlLogWhenTheLastCopyLetsGo) {
  ASSERT_OK(logger.SetXMLLogPath(path));
  {
    // The copy writes to the same log. If its destruction closed the root element, the message
    // logged afterwards would fall outside Log and be missing below.
    KivLogger copy = logger;
    copy.LogMessage(u"from the copy");
  }
  logger.LogMessage(u"from the original");
  logger.SetLogPath(nullptr, false);

  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(FileBytes(path).c_str()));
  std::vector<std::string> messages;
  for (const pugi::xml_node message : document.child("Log").children("LogMessage")) {
    messages.emplace_back(message.attribute("Message").value());
  }
  EXPECT_THAT(messages, ElementsAre("from the copy", "from the original"));
}

TEST_F(OperationLogger, ReachesTheHostsChannels) {
  const auto host = MakeObject<Host>();
  FakeServer server;
  server.requestLog = host;
  KivLogger inServer;
  EXPECT_FALSE(inServer.IsCanceled());
  inServer.SetTracker(host);
  // A null tracker does not detach the host: progress calls still reach it and IsCanceled turns
  // true later on.
  inServer.SetTracker(nullptr);
  inServer.SetGPMessages(host);

  inServer.SetRange(1, 9, 2);
  inServer.SetStepOnContinue(true);
  inServer.LogWarning(u"w");
  inServer.SetCurrentPhase(u"P");
  // These arguments leave out the chained text, and the error yields no gp entry, unlike the
  // warning before it.
  inServer.LogErrorEx(u"e", false, true);
  inServer.LogTime(u"t");
  EXPECT_TRUE(inServer.IsCanceled());
  // The phase is still empty for the warning, hence the two spaces in "log 1  w". The warning and
  // the error are each followed by a step because of SetStepOnContinue, while LogTime reaches only
  // AddMessage and takes no step.
  EXPECT_THAT(host->calls, ElementsAre("min 1", "max 9", "by 2", "at 0", "steps 1", "log 1  w",
                                       "gp 50 w", "show Warning: w\r\n", "step", "log 2 P e",
                                       "show Error(P): e\r\n", "step", "time 0 1 t"));
}

TEST_F(OperationLogger, RollsBackOnlyWhatItWroteToAFileThatItHolds) {
  PutFileBytes(path, "kept");
  // With true the existing content stays and new lines go after it, so a rollback returns the file
  // to "kept".
  ASSERT_OK(logger.SetLogPath(path, true));
  logger.LogMessage(u"dropped");
  EXPECT_OK(logger.RollbackLog());
  // The log remains open after a rollback and goes on from the restored end.
  logger.LogMessage(u"later");
  EXPECT_THAT(FileBytes(path), MatchesRegex("kept\\[[^]]+\\] later\r\n"));

  KivLogger lockedOut;
  // The path cannot be opened by a second logger while the first one holds it.
  EXPECT_TRUE(FAILED(lockedOut.SetLogPath(path, false)));
  logger.SetLogPath(nullptr, false);
  // Neither logger holds the file now, so both rollbacks succeed without touching it.
  EXPECT_OK(lockedOut.RollbackLog());
  EXPECT_OK(logger.RollbackLog());
  EXPECT_THAT(FileBytes(path), testing::EndsWith("later\r\n"));

  // With false nothing earlier is kept, so this rollback leaves no file at all.
  ASSERT_OK(logger.SetLogPath(path, false));
  EXPECT_OK(logger.RollbackLog());
  EXPECT_THAT(folder.Names(), ElementsAre());
}

}  // namespace
}  // namespace morvath
