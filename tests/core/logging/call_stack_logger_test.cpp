/*
 * Runs nested logged calls in a child process and reads back the file they leave, as XML, JSON or
 * plain text. A Call object covers the time from its construction to its destruction, so C++
 * scopes give the nesting that the tests look for. Run supplies the formatter, a temporary home
 * folder and a named thread, then returns the file's bytes and keeps its path in the fixture.
 */
#include "morvath/core/logging/call_stack_logger.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <simdjson.h>

#include <filesystem>
#include <functional>
#include <pugixml.hpp>
#include <string>
#include <thread>

#include "morvath/platform/services/thread_services.h"
#include "support/child_process.h"
#include "support/temp_folder.h"

namespace morvath::KivCallStackLogger {
namespace {

namespace fs = std::filesystem;
using Call = KivCallStackLogger;
using testing::MatchesRegex;

// Mixes non-ASCII letters, quotes, markup, a backslash, a newline and path characters, because the
// text ends up in attributes, in JSON strings and, as the thread's name, in the file name.
constexpr char kAwkward[] = "größe \"<&>\\\n/..";

void MakeCalls() {
  EXPECT_FALSE(Call::HasItemsLogged());
  {
    const Call outer(u"outer", FromUtf8(kAwkward));
    // Each inner call ends with its iteration, so the two are siblings under outer. A raw U+0001
    // is not allowed in a JSON string, so the JSON log parses only if it is escaped.
    for (auto name : {u"first", u"second"}) const Call inner(name, u"\x01");
    // Spends time in outer that neither inner call covers, which shows up as the entry named
    // filler.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(Call::HasItemsLogged());
  const Call last(u"last", u"");
}

struct CallStackLog : testing::Test {
  /// The format is chosen once for a process, and a file is completed when its thread ends.
  std::string Run(std::unique_ptr<Formatter> format, const std::function<void()>& calls) {
    EXPECT_TRUE(RunInChildProcess([&] {
      const ScopedEnvironment variable("HOME", home.Path());
      Call::SetFormatter(std::move(format));
      // The join ends the thread, and so completes the file, before the child process exits and
      // the parent reads it.
      std::jthread([&] {
        MivThreading::SetThreadName(kAwkward);
        calls();
      }).join();

      std::unique_ptr<Formatter> tooLate = std::make_unique<XMLFormatter>();
      Call::SetFormatter(std::move(tooLate));
      // SetFormatter leaves a pointer that it does not accept with the caller, so it is still set
      // after the std::move.
      EXPECT_TRUE(tooLate);
    }));
    // Takes the first entry of the folder, which relies on one thread having logged in a fresh
    // home.
    file = *fs::directory_iterator(ToUtf8(home / u"Documents/Pallyx/Diagnostics"));
    return FileBytes(FromUtf8(file.native()));
  }

  TempFolder home;
  fs::path file;
};

TEST_F(CallStackLog, IsXmlByDefaultWithFiguresThatAddUp) {
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(Run(nullptr, MakeCalls).c_str()));
  EXPECT_THAT(file.filename(), MatchesRegex("CallStackLog_pid[0-9]+_tid[0-9]+_[0-9]{14}_gr.*xml"));
  const pugi::xml_node log = document.child("CallLog"), outer = log.child("call");
  EXPECT_STREQ(log.child("Thread").attribute("name").value(), kAwkward);
  // An XML parser turns a raw newline in an attribute into a space, so this matches only if the
  // newline was written as a character reference.
  EXPECT_STREQ(outer.attribute("contents").value(), kAwkward);
  EXPECT_STREQ(outer.attribute("percentage").value(), "100.0000%");
  EXPECT_FALSE(outer.next_sibling().first_child()) << "a call without children has no filler";

  std::string names;
  int64_t elapsed = 0;
  double percentage = 0;
  for (const pugi::xml_node inner : outer.children()) {
    names += inner.attribute("function").value();
    // The number is padded with spaces and followed by ns; the conversion skips the padding and
    // stops at the unit.
    elapsed += inner.attribute("elapsed").as_llong();
    percentage += inner.attribute("percentage").as_double();
    EXPECT_THAT(inner.attribute("elapsed").value(), MatchesRegex("[ 0-9]{22}ns"));
  }
  EXPECT_EQ(names, "firstsecondfiller");
  // The match is exact because filler holds what first and second leave of outer's time.
  EXPECT_EQ(elapsed, outer.attribute("elapsed").as_llong());
  EXPECT_NEAR(percentage, 100, 0.001);
}

// Returns the string at a JSON pointer, or the parser's error message, so that a failed comparison
// shows the reason. The text is copied because the view points into the local parser.
std::string TextAt(const std::string& json, std::string_view pointer) {
  simdjson::dom::parser parser;
  std::string_view text;
  const auto error = parser.parse(json).at_pointer(pointer).get(text);
  return error ? simdjson::error_message(error) : std::string(text);
}

TEST_F(CallStackLog, CanBeJson) {
  const std::string json = Run(std::make_unique<JSONFormatter>(), MakeCalls);
  EXPECT_EQ(file.extension(), ".json");
  EXPECT_EQ(TextAt(json, "/Thread/name"), kAwkward);
  EXPECT_EQ(TextAt(json, "/call/0/contents"), kAwkward);
  // Index 2 follows first and second, so the filler is written after the real children.
  EXPECT_EQ(TextAt(json, "/call/0/call/2/function"), "filler");
  EXPECT_EQ(TextAt(json, "/call/1/function"), "last");
}

TEST_F(CallStackLog, CanBePlainText) {
  const std::string text = Run(std::make_unique<PlainTextFormatter>(), MakeCalls);
  // The pattern has to match the whole file, and its .* runs across line breaks. Eight characters
  // are what 100.0000 needs, and smaller percentages are padded to that width.
  EXPECT_THAT(text, MatchesRegex("StartLog\nProcess id=.*\n\tfunction=\"second\" percentage=\""
                                 "[ .0-9]{8}%\" .*contents=\"\" \nEndLog"));
}

TEST_F(CallStackLog, StaysWellFormedWhenItsFileOpensLate) {
  // A plain file where the Documents folder belongs keeps the log from being created until it is
  // removed.
  PutFileBytes(home / u"Documents", "in the way");
  const std::string json = Run(std::make_unique<JSONFormatter>(), [&] {
    { const Call lost(u"lost", u""); }
    const Call outer(u"outer", u"");
    fs::remove(ToUtf8(home / u"Documents"));
    // The first call to start once the path is free. It must still appear inside outer, which
    // began while no file could be opened, whereas lost had already ended and is left out.
    const Call inner(u"inner", u"");
  });
  EXPECT_EQ(TextAt(json, "/call/0/call/0/function"), "inner");
}

}  // namespace
}  // namespace morvath::KivCallStackLogger
