/*
 * Handles texts that travel with errors, cancellation and string lists. A chained message is taken
 * from the thread's error object, its bracketed argument can be cut out, and messages can be
 * gathered in a list of limited length whose entries end in ";". The functions do not call each
 * other, so the caller passes the text from one to the next.
 */
#include "morvath/networks/util/error_messages.h"

#include "morvath/core/values/lists.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/values/progress.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath::UtilityNetworkUtil {
namespace {

String TextOfLatestRecord(IErrorRecords& records) {
  IErrorInfoPtr record;
  BString description;
  if (SUCCEEDED(records.GetErrorInfo(0, 0, &record)) && record) {
    record->GetDescription(&description);
  }
  return String(description.View());
}

String TextOfChain(IErrorCollection& chain) {
  int32_t count = 0;
  if (FAILED(chain.get_ErrorCount(&count))) return {};
  String text;
  for (int32_t index = 0; index < count; ++index) {
    BString description;
    // A description that cannot be read is skipped; the others are still joined, with no separator
    // added.
    if (SUCCEEDED(chain.get_ErrorDescription(index, &description))) text += description.View();
  }
  return text;
}

/// Drops the last message of a list that holds a ";": the list ends after the ";" before its last
/// one, or is empty when there is none; a list whose only ";" is its first character keeps it.
void DropLastMessage(String& list) {
  const size_t last = list.rfind(u';');
  if (last == 0) {
    list.resize(1);
    return;
  }
  const size_t before = list.rfind(u';', last - 1);
  list.resize(before == String::npos ? 0 : before + 1);
}

}  // namespace

HRESULT CheckTrackCancel(ITrackCancel* trackCancel) {
  if (!trackCancel) return S_OK;
  // Starts as true, so a Continue call that fails without writing it counts as permission to go
  // on.
  VARIANT_BOOL keepGoing = VARIANT_TRUE;
  trackCancel->Continue(&keepGoing);
  return keepGoing ? S_OK : E_ABORT;
}

HRESULT PopChainedErrorMessage(BSTR* message) {
  if (!message) return E_POINTER;
  IErrorInfoPtr error;
  // Fetching the error object also clears it for the thread, so a second call does not find the
  // same error.
  GetErrorInfo(0, &error);
  String text;
  if (const IErrorRecordsPtr records(error); records) {
    text = TextOfLatestRecord(*records);
  } else if (const IErrorCollectionPtr chain(error); chain) {
    text = TextOfChain(*chain);
  }
  return Answer(message, text);
}

HRESULT ParseOutChainedErrorArg(TextView message, BSTR* argument) {
  if (!argument) return E_POINTER;
  // "Field [NAME] missing" has "[" at 6 and "]" at 11, which gives "NAME". Without brackets the
  // whole message is the argument.
  const size_t open = message.find(u'[');
  const size_t start = open == TextView::npos ? 0 : open + 1;
  size_t end = message.find(u']');
  if (end == TextView::npos || end < start) end = message.size();
  return Answer(argument, message.substr(start, end - start));
}

HRESULT PopulateErrorMessage(TextView list, TextView message, int32_t maxLength, TextView marker,
                             BSTR* result) {
  if (!result) return E_POINTER;
  String text(list);
  if (!marker.empty()) {
    // An earlier marker goes first, so that the new message does not land behind it.
    if (const size_t at = text.find(marker); at != String::npos) text.erase(at, marker.size());
  }
  if (!message.empty() && !Contains(text, message)) text += message;
  // Compared as signed numbers, so a negative length ends here and the cast below cannot wrap.
  if (maxLength < static_cast<int64_t>(marker.size())) return Answer(result, u"");

  const size_t room = static_cast<size_t>(maxLength) - marker.size();
  if (text.size() <= room) return Answer(result, text);
  // With a length of 10 and the marker "...", the room is 7: "aaa;bbb;ccc;" shrinks to "aaa;bbb;",
  // then to "aaa;", and the result is "aaa;...".
  while (text.size() >= room) {
    const size_t before = text.size();
    if (Contains(text, u';')) {
      DropLastMessage(text);
    } else {
      text.resize(room);
    }
    // A text cut to exactly the room gets no shorter, and without this exit the loop would not
    // end.
    if (text.size() == before) break;
  }
  text += marker;
  return Answer(result, text);
}

HRESULT JsonArrayToStringArray(IJSONArray* array, IStringArray** strings) {
  if (!array) return E_INVALIDARG;
  if (!strings) return E_POINTER;
  *strings = nullptr;
  const IStringArrayPtr texts = MakeStringArray();
  if (!texts) return E_OUTOFMEMORY;
  int32_t count = 0;
  RETURN_IF_FAILED(array->get_Count(&count));
  for (int32_t index = 0; index < count; ++index) {
    Variant value;
    // One element that is not a string fails the whole call, and `*strings` stays null.
    if (FAILED(array->get_Value(index, &value)) || value.vt != VT_BSTR) return kErrorInvalidJson;
    // Empty strings are left out, so positions in the result can differ from those in the JSON
    // array.
    if (TextOf(value).empty()) continue;
    RETURN_IF_FAILED(texts->Add(TextOf(value)));
  }
  return Answer(strings, texts);
}

}  // namespace morvath::UtilityNetworkUtil
