/*
 * Keeps a shared list of message tables and builds texts from it. Sources add their tables through
 * RegisterMessages; loading by id and the id form of FormatIndexedMessage both search that list
 * through FindMessage. Nothing here locks the list, so registration has to be over before several
 * threads use it.
 */
#include "morvath/quality/utilities/messages.h"

#include <algorithm>
#include <vector>

#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/number_text.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath::VettorUtilities {
namespace {

std::vector<std::span<const Message>>& MessageTables() {
  // Created at first use, so a source can register during static initialisation, whichever source
  // is initialised first.
  static std::vector<std::span<const Message>> tables;
  return tables;
}

// Tables are searched in the order of their registration, so the first message with the id wins.
const Message* FindMessage(uint32_t id) {
  for (const auto& table : MessageTables()) {
    for (const Message& message : table) {
      if (static_cast<uint32_t>(message.id) == id) return &message;
    }
  }
  return nullptr;
}

/// Replaces each occurrence, left to right; what was put in is not searched again.
void ReplaceAll(String& text, TextView placeholder, TextView value) {
  for (size_t at = text.find(placeholder); at != String::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
}

}  // namespace

bool RegisterMessages(std::span<const Message> messages) {
  MessageTables().push_back(messages);
  return true;
}

HRESULT LoadStringResource(uint32_t id, BSTR* text) {
  if (!text) return S_OK;
  const Message* message = FindMessage(id);
  *text = message ? SysAllocString(message->text) : nullptr;
  return S_OK;
}

HRESULT FormatIndexedMessage(TextView messageTemplate, std::map<int32_t, BString> values,
                             BSTR* result, VARIANT_BOOL* mismatch) {
  bool mismatched = false;
  String message(messageTemplate);
  const size_t count = values.size();
  if (static_cast<size_t>(std::ranges::count(message, u'%')) != count) mismatched = true;
  for (size_t i = 0; i < count; ++i) {
    // Indexing the map adds an empty value for a missing key, which then reads as "Null". The
    // count was taken before, so the loop doesn't grow with the map.
    const BString& value = values[static_cast<int32_t>(i)];
    const TextView text =
        value.empty() || EqualsNoCase(value.View(), u"<NULL>") ? TextView(u"Null") : value.View();
    ReplaceAll(message, u"%" + NumberToText(i), text);
  }
  // Catches what the count alone misses: "%0 and %2" with two values has the right count, but "%2"
  // is still there after the loop.
  if (Contains(message, u'%')) mismatched = true;
  if (mismatch) *mismatch = mismatched ? VARIANT_TRUE : VARIANT_FALSE;
  if (result) *result = SysAllocString(message);
  return S_OK;
}

HRESULT FormatIndexedMessage(uint32_t templateId, std::map<int32_t, BString> values, BSTR* result,
                             VARIANT_BOOL* mismatch) {
  const Message* message = FindMessage(templateId);
  return FormatIndexedMessage(message ? message->text : TextView(), std::move(values), result,
                              mismatch);
}

}  // namespace morvath::VettorUtilities
