/*
 * Turns the calling thread's error information into one text: the joined descriptions of an error
 * collection, or the one description of a plain error object.
 */
#include "morvath/core/errors/chained_description.h"

#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath::KivCoreUtil {
namespace {

constexpr int32_t kMostDescriptionsWhenLimited = 3;

String Describe(IErrorInfo* error, int32_t mostDescriptions) {
  BString description;
  const IErrorCollectionPtr chain(error);
  if (!chain) {
    if (error) error->GetDescription(&description);
    return description;
  }

  String text;
  int32_t count = 0;
  chain->get_ErrorCount(&count);
  for (int32_t index = 0; index < count && mostDescriptions > 0; ++index) {
    chain->get_ErrorDescription(index, &description);
    // The comparison is by substring and ignores case: after `Cannot open table`, a later `open
    // TABLE` is skipped. What is skipped doesn't count towards the limit.
    if (description.empty() || ContainsNoCase(text, description)) continue;
    text.append(text.empty() ? u"" : u", ").append(description.View());
    --mostDescriptions;
  }
  return text;
}

}  // namespace

HRESULT GetChainedErrorDescription(BSTR* description, VARIANT_BOOL limit, VARIANT_BOOL restore) {
  if (!description) return E_POINTER;
  IErrorInfoPtr error;
  // This call also takes the error object off the thread, so `restore` has to set it again below.
  GetErrorInfo(0, &error);
  const String text = Describe(error, limit ? kMostDescriptionsWhenLimited : INT32_MAX);
  if (restore) SetErrorInfo(0, error);
  return Answer(description, text);
}

}  // namespace morvath::KivCoreUtil
