// Checking the names of network parts, and the texts of network errors and message lists.

#include <gtest/gtest.h>

#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/networks.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/values/progress.h"
#include "morvath/networks/util/element_names.h"
#include "morvath/networks/util/error_messages.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/error_info.h"

namespace morvath {
namespace {

using namespace UtilityNetworkUtil;

// Checks the text helpers of the network module: which names are allowed, how a cancelled
// operation and the thread's last error are told, and how message lists and JSON arrays are turned
// into text. Most tests run a table of inputs with the exact result expected. The validators
// differ in strictness, so a name refused by one may pass another. The error text lives on the
// thread and outlasts a test, which is why that test clears it first.
TEST(NetworkNames, DropWhatADiagramNameCantHold) {
  EXPECT_EQ(GetValidNameForDiagram(u"Main/North:Feeder#1,2&3"), u"MainNorthFeeder123");
  EXPECT_EQ(GetValidNameForDiagram(u"Main North"), u"Main North");
}

TEST(NetworkNames, OfSubnetworksAreCheckedTrimmedForLengthCharactersAndColons) {
  // Exactly 64 characters pass and 65 fail. The error text for length names the label and the
  // limit, while the other errors give the label alone.
  const String longest(64, u'a');
  // The name is trimmed first, so "   " counts as empty and is malformed. Invalid characters are
  // checked before colons: ":North's" breaks both rules and is reported for its apostrophe. Colons
  // at either end or doubled are refused for subnetwork and controller names only, with the label
  // compared without case, so "North::Main" passes as a tier name.
  const struct {
    String name;
    const char16_t* label;
    HRESULT code;
    const char16_t* error;
  } cases[] = {
      {u"  North  ", u"Subnetwork name", S_OK, nullptr},
      {u"   ", u"Subnetwork name", kErrorNetworkNameMalformed, u"Subnetwork name"},
      {longest, u"Subnetwork name", S_OK, nullptr},
      {longest + u"a", u"Subnetwork name", kErrorFieldValueTooLong,
       u"field name: Subnetwork name (64)"},
      {u"North::Main", u"subnetwork NAME", kErrorNetworkNameMalformed, u"subnetwork NAME"},
      {u":North", u"Subnetwork controller name", kErrorNetworkNameMalformed,
       u"Subnetwork controller name"},
      {u"North:", u"Subnetwork name", kErrorNetworkNameMalformed, u"Subnetwork name"},
      {u"North::Main", u"Tier name", S_OK, nullptr},
      {u":North's", u"Subnetwork name", kErrorNetworkNameHasInvalidCharacter, u"Subnetwork name"},
      {u"a`b", u"Tier name", kErrorNetworkNameHasInvalidCharacter, u"Tier name"},
      {u"a\nb", u"Tier name", kErrorNetworkNameHasInvalidCharacter, u"Tier name"},
      {u"North-1 (east)", u"Subnetwork name", S_OK, nullptr},
  };
  for (const auto& [name, label, code, error] : cases) {
    BString message;
    EXPECT_EQ(ValidateSubnetworkRelatedName(name, label, &message), code) << ToUtf8(name);
    EXPECT_EQ(message, error ? error : u"") << ToUtf8(name);
  }
  // Both validators must refuse each character of the shared list, so a character added to it is
  // tested here at once.
  for (const char16_t c : c_invalidNameCharacters) {
    BString message;
    EXPECT_EQ(ValidateSubnetworkRelatedName(String(u"a") + c, u"Tier name", &message),
              kErrorNetworkNameHasInvalidCharacter);
    EXPECT_FALSE(ValidateTraceConfigurationName(String(u"a") + c));
  }
}

TEST(NetworkNames, OfTraceConfigurationsAreTakenAsTheyStand) {
  EXPECT_FALSE(ValidateTraceConfigurationName(u""));
  EXPECT_FALSE(ValidateTraceConfigurationName(u"Feeder.1"));
  EXPECT_FALSE(ValidateTraceConfigurationName(u"Feeder\r"));
  // Nothing is trimmed and no length is checked, so blanks alone and 200 characters pass here,
  // though a subnetwork name of either sort would fail.
  EXPECT_TRUE(ValidateTraceConfigurationName(u"   "));
  EXPECT_TRUE(ValidateTraceConfigurationName(String(200, u'x')));
}

TEST(NetworkMessages, TellACancelledOperation) {
  // A null tracker means the operation can't be cancelled, so callers may pass none.
  EXPECT_EQ(CheckTrackCancel(nullptr), S_OK);
  const auto cancel = CreateObject<ITrackCancel>(kCancelTrackerClass);
  ASSERT_TRUE(cancel);
  EXPECT_EQ(CheckTrackCancel(cancel), S_OK);
  cancel->Cancel();
  EXPECT_EQ(CheckTrackCancel(cancel), E_ABORT);
}

TEST(NetworkMessages, TakeTheThreadsErrorText) {
  SetErrorInfo(0, nullptr);  // an earlier test of this program may have left one
  // The old text must be replaced even when the thread has no error to give.
  BString text(u"stale");
  EXPECT_EQ(PopChainedErrorMessage(&text), S_OK);
  EXPECT_EQ(text, u"");

  // Two errors are reported before the first is taken. One call returns the second and empties the
  // thread; the first isn't kept for the next call.
  ReportError(E_FAIL, GUID{}, u"The store failed.");
  ReportError(E_FAIL, GUID{}, u"The split failed.");
  EXPECT_EQ(PopChainedErrorMessage(&text), S_OK);
  EXPECT_EQ(text, u"The split failed.") << "the latest record of the chain";
  EXPECT_EQ(PopChainedErrorMessage(&text), S_OK);
  EXPECT_EQ(text, u"") << "the error was taken from the thread";
}

TEST(NetworkMessages, FindTheArgumentBetweenTheFirstBrackets) {
  // The argument runs from after the first "[" to the first "]" that follows it. Without a "[" it
  // starts at the beginning, and without a later "]" it goes to the end, so "a ] b [c" gives "c".
  // With no brackets the whole message comes back.
  const struct {
    const char16_t* message;
    const char16_t* argument;
  } cases[] = {
      {u"no brackets", u"no brackets"},
      {u"Tier [Pressure] of [Gas]", u"Pressure"},
      {u"a ] b [c", u"c"},
      {u"open [only", u"only"},
      {u"close] only", u"close"},
      {u"ends [", u""},
  };
  for (const auto& [message, argument] : cases) {
    BString parsed;
    EXPECT_EQ(ParseOutChainedErrorArg(message, &parsed), S_OK);
    EXPECT_EQ(parsed, argument) << ToUtf8(message);
  }
}

TEST(NetworkMessages, KeepAListWithinItsLengthAtMessageBoundaries) {
  const struct {
    const char16_t* list;
    // A message already in the list isn't added twice, yet the length is still judged with it:
    // "one;" brings the eight characters of "one;two;" over a limit of 8, and the list is cut.
    const char16_t* message;
    // The limit includes the marker. "one;two;three;" has 14 characters; a limit of 12 leaves 9
    // beside "...", enough for "one;two;", while 10 leaves 7, which cuts into "two;" and keeps
    // only "one;". Text without a ";" is cut anywhere, and a limit shorter than the marker gives
    // nothing.
    int32_t maxLength;
    // A marker at the end of the incoming list is taken off before the message is added, so
    // repeated calls don't pile up markers in the middle.
    const char16_t* marker;
    const char16_t* result;
  } cases[] = {
      {u"", u"0123456789;", 100, u"...", u"0123456789;"},
      {u"abcdefghijklmnop", u"", 10, u"...", u"abcdefg..."},
      {u"abc;", u"x;", 2, u"...", u""},
      {u"one;two;", u"three;", 12, u"...", u"one;two;..."},
      {u"one;two;", u"three;", 10, u"...", u"one;..."},
      {u"one;two;...", u"two;", 100, u"...", u"one;two;"},
      {u"one;two;", u"one;", 8, u"..", u"one;.."},
      {u";abcdef", u"", 5, u"..", u";.."},
      {u"abc;def", u"", 6, u"..", u".."},  // no ";" before the last: nothing is left
  };
  for (const auto& [list, message, maxLength, marker, result] : cases) {
    BString populated;
    EXPECT_EQ(PopulateErrorMessage(list, message, maxLength, marker, &populated), S_OK);
    EXPECT_EQ(populated, result) << ToUtf8(list) << " + " << ToUtf8(message);
  }
}

TEST(NetworkMessages, TakeTheTextsOfAJsonArray) {
  const auto array = CreateObject<IJSONArray>(kJSONArrayClass);
  ASSERT_TRUE(array);
  // The empty text is valid but is left out of the result.
  ASSERT_EQ(array->ParseString(u"[\"Feeder\", \"\", \"Tap\"]"), S_OK);
  IStringArrayPtr texts;
  ASSERT_EQ(JsonArrayToStringArray(array, &texts), S_OK);
  std::vector<String> read;
  ReadAll(texts, read);
  EXPECT_EQ(read, (std::vector<String>{u"Feeder", u"Tap"}));

  // One element that isn't text fails the whole array. The out pointer is cleared as well, though
  // it still held the two texts read before.
  ASSERT_EQ(array->ParseString(u"[\"Feeder\", 5]"), S_OK);
  EXPECT_EQ(JsonArrayToStringArray(array, &texts), kErrorInvalidJson);
  EXPECT_FALSE(texts);
  EXPECT_EQ(JsonArrayToStringArray(nullptr, &texts), E_INVALIDARG);
  EXPECT_EQ(JsonArrayToStringArray(array, nullptr), E_POINTER);
}

}  // namespace
}  // namespace morvath
