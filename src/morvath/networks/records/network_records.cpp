/*
 * Builds and combines the records of network edits and errors. An error record starts with one
 * plain code; EncodeErrorCodeAndMessage turns it into a bit mask plus a text list, the form in
 * which several errors fit into one record. The error Merge relies on that form, so it encodes its
 * own record before it adds the other's. GetDecodedErrors reads either form back as a set of
 * codes, and isEncoded tells the methods which form they face.
 */
#include "morvath/networks/records/network_records.h"

#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath {
namespace {

constexpr int32_t kHighestReportedBit = 62;  // bit 63 is the sign, never a code

// The mask keeps the shift below 64, where it would become undefined. Code 3 gives 8.
int64_t BitOf(int64_t code) { return static_cast<int64_t>(uint64_t{1} << (code & 63)); }

bool IsKnown(const BaseNetworkRecord& record) {
  return record.networkSourceID != -1 && record.globalID != GUID{};
}

/// Whether the list holds the entry as a whole entry: at its start or right after a ";".
bool HoldsEntry(TextView list, TextView entry) {
  // An entry carries its own closing ";", so only its start needs a check. "5,a;" is found inside
  // "15,a;" at position 1, but a "1" stands before it, so the search goes on.
  for (size_t at = list.find(entry); at != TextView::npos; at = list.find(entry, at + 1)) {
    if (at == 0 || list[at - 1] == u';') return true;
  }
  return false;
}

}  // namespace

BaseNetworkRecord::BaseNetworkRecord(int32_t sourceId, TextView globalIdText)
    : networkSourceID(sourceId) {
  QELT_CLSIDFromString(globalIdText, &globalID);
}

BaseNetworkEditRecord::BaseNetworkEditRecord(int32_t sourceId, const GUID& id, int32_t flags,
                                             IGeometry* first, IGeometry* geometry)
    : BaseNetworkRecord(sourceId, id), flags(flags), geometry(geometry) {
  if (first) otherGeometries.emplace_back(first);
}

void BaseNetworkEditRecord::Merge(const BaseNetworkEditRecord& other) {
  flags |= other.flags;
  if (!geometry) {
    // An empty main slot takes the other's geometry; a filled one is kept, and the other's
    // geometry joins the list.
    geometry = other.geometry;
  } else if (other.geometry) {
    otherGeometries.push_back(other.geometry);
  }
  for (const IGeometryPtr& each : other.otherGeometries) {
    if (each) otherGeometries.push_back(each);
  }
}

BaseNetworkErrorRecord::BaseNetworkErrorRecord(int32_t sourceId, const GUID& id, int64_t errorCode,
                                               String errorMessage, String contextualMessage)
    : BaseNetworkEditRecord(BaseNetworkRecord(sourceId, id)),
      errorCode(errorCode),
      errorMessage(std::move(errorMessage)),
      contextualErrorMessage(std::move(contextualMessage)) {}

BaseNetworkErrorRecord::BaseNetworkErrorRecord(int32_t sourceId, const GUID& id,
                                               int32_t relatedSourceId, const GUID& relatedId,
                                               int64_t errorCode, String errorMessage)
    : BaseNetworkEditRecord(BaseNetworkRecord(sourceId, id)),
      relatedRecord(relatedSourceId, relatedId),
      errorCode(errorCode),
      errorMessage(std::move(errorMessage)) {}

std::unordered_set<int32_t> BaseNetworkErrorRecord::GetDecodedErrors() const {
  std::unordered_set<int32_t> codes;
  if (!isEncoded) {
    if (errorCode >= 0) codes.insert(static_cast<int32_t>(errorCode));
    return codes;
  }
  for (int32_t bit = 0; bit <= kHighestReportedBit; ++bit) {
    // Mask 40 has bits 3 and 5 set and yields the codes 3 and 5.
    if ((static_cast<uint64_t>(errorCode) >> bit) & 1) codes.insert(bit);
  }
  return codes;
}

String BaseNetworkErrorRecord::GetEncodedContextualMessage() const {
  if (isEncoded) return contextualErrorMessage;
  const bool hasText = !contextualErrorMessage.empty();
  const bool hasRelated = IsKnown(relatedRecord);
  if (hasText && hasRelated) {
    return Format(u"%lld,%s,%d,%s;", errorCode, Trim(contextualErrorMessage),
                  relatedRecord.networkSourceID, GuidToText(relatedRecord.globalID));
  }
  if (hasText) return Format(u"%lld,%s;", errorCode, Trim(contextualErrorMessage));
  if (hasRelated) {
    return Format(u"%lld,%d,%s;", errorCode, relatedRecord.networkSourceID,
                  GuidToText(relatedRecord.globalID));
  }
  // With neither text nor a related feature there is no entry, so after encoding the error shows
  // in the mask alone.
  return {};
}

void BaseNetworkErrorRecord::EncodeErrorCodeAndMessage() {
  // A second pass would take the mask for a code, and a negative code has no bit.
  if (isEncoded || errorCode < 0) return;
  // The entry must be built while errorCode is still the plain number and isEncoded is false: code
  // 3 with the text "x" gives "3,x;", and then the mask 8.
  contextualErrorMessage = GetEncodedContextualMessage();
  errorCode = BitOf(errorCode);
  isEncoded = true;
}

// Hides the base Merge and does not override it, so the static type decides which one runs. This
// one takes over no geometries, and errorMessage stays the record's own.
void BaseNetworkErrorRecord::Merge(const BaseNetworkErrorRecord& other) {
  if (!isEncoded) EncodeErrorCodeAndMessage();
  flags |= other.flags;
  String entry;
  if (other.isEncoded) {
    errorCode |= other.errorCode;
    entry = other.contextualErrorMessage;
  } else {
    errorCode |= BitOf(other.errorCode);
    entry = other.GetEncodedContextualMessage();
  }
  if (entry.empty()) return;
  if (contextualErrorMessage.empty() || !HoldsEntry(contextualErrorMessage, entry)) {
    contextualErrorMessage += entry;
  }
}

}  // namespace morvath
