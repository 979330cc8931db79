/*
 * Turns a failed HRESULT into a readable message from its code, its known text and the
 * descriptions of the thread's pending COM error. Succeeded reports it as an assertion result, and
 * Must throws it for helpers that can't assert.
 */
#include "support/errors.h"

#include <stdexcept>

#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/com/error_texts.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

std::vector<std::string> TakeErrorDescriptions() {
  IErrorInfoPtr error;
  // GetErrorInfo also takes the error off the thread, so a second call in a row returns an empty
  // list.
  if (GetErrorInfo(0, &error) != S_OK) return {};

  BString text;
  const IErrorCollectionPtr chain(error);
  if (!chain) {
    error->GetDescription(&text);
    return {ToUtf8(text)};
  }
  std::vector<std::string> descriptions;
  // The first index that doesn't answer S_OK ends the chain.
  for (int32_t i = 0; chain->get_ErrorDescription(i, &text) == S_OK; ++i) {
    descriptions.push_back(ToUtf8(text));
  }
  return descriptions;
}

std::string TakeErrorText() {
  std::string text;
  for (const std::string& description : TakeErrorDescriptions()) text += description + "\n";
  return text;
}

testing::AssertionResult Succeeded(HRESULT result) {
  // A success returns before the pending error is touched.
  if (SUCCEEDED(result)) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << Format(u"0x%08X %s\n", static_cast<uint32_t>(result), TextView(FindErrorText(result)))
         << TakeErrorText();
}

void Must(HRESULT result) {
  const testing::AssertionResult outcome = Succeeded(result);
  if (!outcome) throw std::runtime_error(outcome.message());
}

}  // namespace morvath
