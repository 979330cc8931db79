#include "morvath/core/workspaces/releases.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "morvath/core/settings/user_settings.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/catalog/catalog_workspace.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/server/server_environment.h"
#include "morvath/model/workspace/release.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/framework/text/number_text.h"
#include "morvath/platform/services/service_locator.h"

namespace morvath::KivCoreUtil {

namespace {

struct Release {
  int32_t major;
  int32_t minor;
  int32_t bugfix;
  qeltPallyxVersion product;
  bool released = true;
};

/// A release's position is its rank.
constexpr Release kReleases[] = {
    {0, 0, 2, qeltPallyxVersionNone},       {1, 0, 0, qeltPallyxVersionNone},
    {1, 1, 0, qeltPallyxVersionNone},       {1, 2, 0, qeltPallyxVersionNone},
    {1, 3, -1, qeltPallyxVersion83},        {1, 3, 0, qeltPallyxVersion83},
    {2, 0, -1, qeltPallyxVersion90},        {2, 0, 0, qeltPallyxVersion90},
    {2, 0, 1, qeltPallyxVersion90},         {2, 2, -1, qeltPallyxVersion92},
    {2, 2, -2, qeltPallyxVersion92},        {2, 2, -3, qeltPallyxVersion92},
    {2, 2, -4, qeltPallyxVersion92},        {2, 2, 0, qeltPallyxVersion92},
    {2, 3, 0, qeltPallyxVersion92},         {2, 4, -1, qeltPallyxVersion10, false},
    {2, 4, -2, qeltPallyxVersion10, false}, {2, 4, -3, qeltPallyxVersion10, false},
    {2, 4, -4, qeltPallyxVersion10, false}, {2, 4, -5, qeltPallyxVersion10, false},
    {3, 0, -1, qeltPallyxVersion10},        {3, 0, 0, qeltPallyxVersion10},
};
constexpr int32_t kUnknownRank = -1;
constexpr int32_t kNewestRank = std::size(kReleases) - 1;

constexpr int32_t RankOf(int32_t major, int32_t minor, int32_t bugfix) {
  for (int32_t rank = kNewestRank; rank >= 0; --rank) {
    const Release& known = kReleases[rank];
    if (known.major == major && known.minor == minor && known.bugfix == bugfix) return rank;
  }
  return kUnknownRank;
}

/// A product release for which a workspace can be created.
struct CreatableRelease {
  int32_t key;
  const char16_t* text;
  int32_t rank;
};

constexpr CreatableRelease kCreatableReleases[] = {
    {83, u"8.3", RankOf(1, 3, 0)}, {90, u"9.0", RankOf(2, 0, 1)}, {91, u"9.1", RankOf(2, 0, 1)},
    {92, u"9.2", RankOf(2, 2, 0)}, {93, u"9.3", RankOf(2, 3, 0)}, {100, u"10.0", RankOf(3, 0, 0)},
};
constexpr char16_t kNewestText[] = u"CURRENT";
constexpr int32_t kOldestKey = 80;

HRESULT ReadRank(IWorkspace* workspace, int32_t& rank) {
  const IVornastReleasePtr release(workspace);
  if (!release) return E_POINTER;

  int32_t major = 0, minor = 0, bugfix = 0;
  RETURN_IF_FAILED(release->get_MajorVersion(&major));
  RETURN_IF_FAILED(release->get_MinorVersion(&minor));
  RETURN_IF_FAILED(release->get_BugfixVersion(&bugfix));
  rank = RankOf(major, minor, bugfix);
  return S_OK;
}

void Unpack(const Release& release, int32_t& major, int32_t& minor, int32_t& bugfix) {
  major = release.major;
  minor = release.minor;
  bugfix = release.bugfix;
}

Variant Setting(TextView name) {
  Variant value;
  QueryVornastRegistry(name, value);
  return value;
}

int32_t ConfiguredRank(int32_t minimumKey) {
  int32_t rank = kUnknownRank;
  ParseReleaseToCreate(minimumKey, TextOf(Setting(u"KIVVersionToCreate")), &rank);
  return rank == kUnknownRank ? kNewestRank : rank;
}

/// The key of a text that begins with two numbers and a point between them.
std::optional<double> KeyOf(TextView text) {
  size_t used = 0;
  const auto major = static_cast<double>(LeadingInteger(text, &used));
  if (used == 0 || !text.substr(used).starts_with(u'.')) return std::nullopt;
  const auto minor = static_cast<double>(LeadingInteger(text.substr(used + 1), &used));
  return used == 0 ? std::nullopt : std::optional(major * 10 + minor);
}

/// A remote database goes on changing within the newest release, and says in its own catalog item
/// whether it has kept up.
HRESULT IsMarkedCurrent(IWorkspace* workspace, VARIANT_BOOL* isCurrent) {
  const IWorkspaceCatalogManagerImplPtr manager(workspace);
  ICatalogDatasetPtr catalog;
  if (manager) RETURN_IF_FAILED(manager->get_VornastCatalog(&catalog));
  const ICatalogSearchPtr search(catalog);
  if (!search) return E_NOINTERFACE;

  CatalogItems items;
  RETURN_IF_FAILED(search->GetItemsByType(kWorkspaceItemType, &items));
  if (items.empty()) return kErrorItemNotFound;
  return Answer(isCurrent, ValueOf(items.front(), &ICatalogItem::get_DatasetSubtype1) == 1);
}

template <class Compare>
HRESULT CompareWithRank(IWorkspace* workspace, int32_t rank, Compare compare,
                        VARIANT_BOOL* result) {
  RETURN_IF_FAILED(ClearOut(result));
  if (!workspace) return E_POINTER;
  if (rank == kUnknownRank) return E_INVALIDARG;

  int32_t own = kUnknownRank;
  RETURN_IF_FAILED(ReadRank(workspace, own));
  return own == kUnknownRank ? E_INVALIDARG : Answer(result, compare(own, rank));
}

}  // namespace

int32_t GetReleaseIndex(int32_t major, int32_t minor, int32_t bugfix) {
  return RankOf(major, minor, bugfix);
}

HRESULT CanRunOnRelease(IWorkspace* workspace, VARIANT_BOOL* canRun) {
  RETURN_IF_FAILED(ClearOut(canRun));

  int32_t rank = kUnknownRank;
  RETURN_IF_FAILED(ReadRank(workspace, rank));
  // The very first release is known, but too old to open.
  return Answer(canRun,
                rank > 0 && (kReleases[rank].released || Setting(u"OpenDevKIVs").AsInt32() == 1));
}

HRESULT IsCurrentRelease(IWorkspace* workspace, VARIANT_BOOL* isCurrent) {
  if (!workspace) return E_INVALIDARG;
  RETURN_IF_FAILED(ClearOut(isCurrent));

  int32_t rank = kUnknownRank;
  RETURN_IF_FAILED(ReadRank(workspace, rank));
  const int32_t target = ConfiguredRank(kOldestKey);
  if (rank < target) return S_OK;

  const bool isRemote = ValueOf(workspace, &IWorkspace::get_Type) == qeltRemoteDatabaseWorkspace;
  return target == kNewestRank && isRemote ? IsMarkedCurrent(workspace, isCurrent)
                                           : Answer(isCurrent, true);
}

HRESULT IsAtOrAboveRelease(IWorkspace* workspace, int32_t major, int32_t minor, int32_t bugfix,
                           VARIANT_BOOL* result) {
  return CompareWithRank(workspace, RankOf(major, minor, bugfix), std::greater_equal(), result);
}

HRESULT IsAtOrBelowRelease(IWorkspace* workspace, int32_t major, int32_t minor, int32_t bugfix,
                           VARIANT_BOOL* result) {
  return CompareWithRank(workspace, RankOf(major, minor, bugfix), std::less_equal(), result);
}

HRESULT IsAtOrAboveRelease(int32_t major1, int32_t minor1, int32_t bugfix1, int32_t major2,
                           int32_t minor2, int32_t bugfix2, VARIANT_BOOL* result) {
  RETURN_IF_FAILED(ClearOut(result));

  const int32_t first = RankOf(major1, minor1, bugfix1);
  const int32_t second = RankOf(major2, minor2, bugfix2);
  if (first == kUnknownRank || second == kUnknownRank) return E_INVALIDARG;
  return Answer(result, first >= second);
}

HRESULT ParseReleaseToCreate(int32_t minimumKey, TextView text, int32_t* rank) {
  RETURN_IF_FAILED(Answer(rank, kUnknownRank));
  if (EqualsNoCase(text, kNewestText)) return Answer(rank, kNewestRank);

  const std::optional<double> key = KeyOf(text);
  for (const CreatableRelease& creatable : kCreatableReleases) {
    if (creatable.key == key && creatable.key >= minimumKey) return Answer(rank, creatable.rank);
  }
  return kErrorInvalidRelease;
}

HRESULT GetReleaseToCreate(int32_t minimumKey, TextView text, int32_t& major, int32_t& minor,
                           int32_t& bugfix) {
  int32_t rank = kUnknownRank;
  if (text.empty()) {
    rank = ConfiguredRank(minimumKey);
  } else {
    RETURN_IF_FAILED(ParseReleaseToCreate(minimumKey, text, &rank));
  }
  Unpack(kReleases[rank], major, minor, bugfix);
  return S_OK;
}

HRESULT GetReleaseToCreate(int32_t minimumKey, int32_t& major, int32_t& minor, int32_t& bugfix) {
  return GetReleaseToCreate(minimumKey, {}, major, minor, bugfix);
}

HRESULT GetCreatableReleases(StringArray& releases) {
  releases.Add(kNewestText);
  for (size_t left = std::size(kCreatableReleases); left > 0; --left)
    releases.Add(kCreatableReleases[left - 1].text);
  return S_OK;
}

qeltPallyxVersion CurrentPallyxVersionForPersistence(IWorkspace* workspace) {
  int32_t rank = kUnknownRank;
  ReadRank(workspace, rank);
  return rank == kUnknownRank ? qeltPallyxVersionCurrent : kReleases[rank].product;
}

bool GetKIVVersionForPallyxVersion(qeltPallyxVersion version, int32_t& major, int32_t& minor,
                                   int32_t& bugfix) {
  const Release* tooNew = std::ranges::upper_bound(kReleases, version, {}, &Release::product);
  if (tooNew == std::begin(kReleases)) return false;
  Unpack(tooNew[-1], major, minor, bugfix);
  return true;
}

qeltVornastVersion GetVornastVersion(qeltPallyxVersion version) {
  if (version == qeltPallyxVersion10) return qeltVornastVersion10;
  return version == qeltPallyxVersion101 ? qeltVornastVersion101 : qeltVornastVersionNone;
}

String GetZinDisplayVersion() {
  return TextOf(MivCore::FindService<IProductInfo>(), &IProductInfo::GetProductDisplayVersion);
}

}  // namespace morvath::KivCoreUtil
