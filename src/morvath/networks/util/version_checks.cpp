/*
 * Decides whether a workspace's server and its release are recent enough, by comparing numbers
 * rather than text. The database check reads the connection's kind and version, picks the minimum
 * from a table, and turns both versions into 64-bit integers with VersionToNumber. The release
 * check compares one integer that the enterprise workspace reports. Both pass a workspace that
 * lacks the interface they start from, hand on failures to read a value, and put the reason for a
 * refusal in the message, if one is wanted, and in the error chain.
 */
#include "morvath/networks/util/version_checks.h"

#include <cmath>
#include <limits>

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/workspace.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/model/workspace/database_connection.h"
#include "morvath/model/workspace/storage_kinds.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_properties.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/text/message.h"

namespace morvath::UtilityNetworkUtil {
namespace {

constexpr int64_t kLargest = std::numeric_limits<int64_t>::max();
constexpr int64_t kSmallest = std::numeric_limits<int64_t>::min();

constexpr TextView kServerTooOld = u"%s current version: %s, required version: %s";
constexpr Message kReleaseTooOld{1435, u"current: %d.%d.%d, required: %s Vornast"};
// The refusal prints kMinimumReleaseText instead of this number, so the two have to change
// together.
constexpr int32_t kMinimumRelease = 108101;
constexpr TextView kMinimumReleaseText = u"10.8.1";
/// The data model's release is too old; the code's name in the model is that of its first use.
constexpr HRESULT kErrorReleaseTooOld = kErrorDatasetNamesUnavailable;

// A minimum needs as many parts as the version its server reports, because a part's weight depends
// on how many dots follow it: "13.0" is only 130,000, far below "13.0.1601.5".
constexpr struct {
  int32_t kind;
  TextView name;
  TextView minimum;
  TextView minimumWithFlag;  ///< for SQL Server, when either of its flags is set
} kServers[] = {
    {1, u"Oracle", u"12.1.0.2.0", u"12.1.0.2.0"},
    {3, u"SQLServer", u"13.0.1601.5", u"12.0.2000.8"},
    {5, u"PostgreSQL", u"90503", u"90503"},
    {9, u"Hana", u"02.00.0040", u"02.00.0040"},
};
constexpr int32_t kSqlServer = 3;

/// The leading decimal integer of the text, as the C library reads one; 0 without digits.
int64_t LeadingInteger(TextView text) {
  size_t at = 0;
  while (at < text.size() && (text[at] == u' ' || (text[at] >= u'\t' && text[at] <= u'\r'))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) negative = text[at++] == u'-';
  int64_t value = 0;
  for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
    const int64_t digit = text[at] - u'0';
    // Tests before multiplying, since signed overflow is undefined. After 922337203685477580 a 7
    // still fits and gives the largest value; an 8 makes the bound one lower, and the limit for
    // the sign is returned.
    if (value > (kLargest - digit) / 10) return negative ? kSmallest : kLargest;
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

int64_t Saturated(double value) {
  // The bound is 2 to the 63rd, one more than the largest integer; converting a double that big
  // would be undefined.
  if (value >= 9.2233720368547758e18) return kLargest;
  if (value <= -9.2233720368547758e18) return kSmallest;
  return static_cast<int64_t>(value);
}

int64_t AddSaturated(int64_t sum, int64_t term) {
  int64_t result = 0;
  if (!__builtin_add_overflow(sum, term, &result)) return result;
  // A sum overflows only when both terms have the same sign, so the sign of one tells which limit
  // was passed.
  return term > 0 ? kLargest : kSmallest;
}

HRESULT ServerVersion(IWorkspace* workspace, Variant& version) {
  const IWorkspacePropertiesPtr properties(workspace);
  // A version that can't be found is an error, so the database check fails instead of passing
  // unchecked.
  if (!properties) return kErrorPropertyNotFound;
  IWorkspacePropertyPtr property;
  RETURN_IF_FAILED(properties->get_Property(qeltWorkspacePropertyGroup,
                                            kWorkspacePropertyServerVersion, &property));
  if (!property) return kErrorPropertyNotFound;
  return property->get_PropertyValue(&version);
}

}  // namespace

int64_t VersionToNumber(TextView version) {
  int64_t dots = 0;
  for (const char16_t c : version) dots += c == u'.';
  int64_t sum = 0;
  for (size_t dot = version.find(u'.'); dot != TextView::npos; dot = version.find(u'.')) {
    const double part = static_cast<double>(LeadingInteger(version.substr(0, dot)));
    // The weight is 10,000 to the power of the dots still ahead, this one included. For
    // "12.1.0.2.0" the 12 is multiplied by 10,000 four times and the 2 once, which gives
    // 120,001,000,000,020,000.
    sum = AddSaturated(sum, Saturated(part * std::pow(10000.0, static_cast<double>(dots))));
    version.remove_prefix(dot + 1);
    --dots;
  }
  // What follows the last dot has weight one; a text without dots, such as "90503", is read here
  // alone.
  return AddSaturated(sum, LeadingInteger(version));
}

HRESULT CheckDatabaseVersion(IWorkspace* workspace, BSTR* message) {
  const IDatabaseConnectionViewPtr connection(workspace);
  if (KivCoreUtil::IsSqliteKIVWorkspace(workspace) || !connection) return S_OK;
  int32_t kind = 0;
  RETURN_IF_FAILED(connection->get_DatabaseKind(&kind));
  Variant current;
  RETURN_IF_FAILED(ServerVersion(workspace, current));
  // A version that is not a string becomes empty text, which counts as 0 and so falls below every
  // minimum in the table.
  const String currentText = current.vt == VT_BSTR ? String(current.bstrVal) : String();

  const auto* server = std::begin(kServers);
  while (server != std::end(kServers) && server->kind != kind) ++server;
  // A kind missing from the table is refused without filling in the message.
  if (server == std::end(kServers))
    return FdaCoreUtil::ChainError(kErrorDatabaseKindUnsupported, INetworkDeletionChecker::kId,
                                   nullptr);
  TextView minimum = server->minimum;
  if (kind == kSqlServer) {
    const IStorageWorkspaceImplPtr storage(workspace);
    if (!storage) return E_NOINTERFACE;
    VARIANT_BOOL isSqlServer = VARIANT_FALSE, isHosted = VARIANT_FALSE;
    RETURN_IF_FAILED(storage->get_IsSqlServer(&isSqlServer));
    RETURN_IF_FAILED(storage->get_IsHostedSqlServer(&isHosted));
    // Either flag lowers the minimum from 13.0.1601.5 to 12.0.2000.8.
    if (isSqlServer || isHosted) minimum = server->minimumWithFlag;
  }
  if (VersionToNumber(minimum) <= VersionToNumber(currentText)) return S_OK;

  const String text = Format(kServerTooOld, server->name, currentText, minimum);
  if (message) Answer(message, text);
  return FdaCoreUtil::ChainError(kErrorServerVersionTooOld, INetworkDeletionChecker::kId, text);
}

HRESULT CheckVornastVersion(IWorkspace* workspace, BSTR* message) {
  const IEnterpriseWorkspaceImplPtr enterprise(workspace);
  if (!enterprise) return S_OK;
  int32_t major = 0, minor = 0, bugfix = 0, release = 0;
  RETURN_IF_FAILED(enterprise->GetServerRelease(&major, &minor, &bugfix, &release));
  // Only the combined number decides; major, minor and bugfix serve the message.
  if (release >= kMinimumRelease) return S_OK;

  const String text = Format(kReleaseTooOld, major, minor, bugfix, kMinimumReleaseText);
  if (message) Answer(message, text);
  return FdaCoreUtil::ChainError(kErrorReleaseTooOld, INetworkDeletionChecker::kId, text);
}

}  // namespace morvath::UtilityNetworkUtil
