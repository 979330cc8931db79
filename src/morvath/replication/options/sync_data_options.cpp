/*
 * Keeps the options word as a local copy and writes it through to a shared object when there is
 * one. Load takes the shared word once, at construction; after that each change ends in Store, and
 * queries look at the local copy alone. The table of texts serves only ToString.
 */
#include "morvath/replication/options/sync_data_options.h"

#include <utility>

#include "morvath/platform/framework/text/format.h"

namespace morvath::KIVSyncReplicationUtil {
namespace {

struct FlagText {
  syncDataOptionEnum flag;
  const char16_t* text;
};

// The order of the rows is the order of the names in ToString. A bit without a row shows in the
// number only: 0x2001 gives 8193 and the single name includeAnnotations.
constexpr FlagText kFlagTexts[] = {
    {syncDataOptionIncludeAnnotations, u"includeAnnotations"},
    {syncDataOptionIncludeDimensions, u"includeDimensions"},
    {syncDataOptionIncludeContingentValues, u"includeContingentValues"},
    {syncDataOptionIncludeAttributeRules, u"includeAttributeRules"},
    {syncDataOptionIncludeUtilityNetworkSystem, u"includeUtilityNetworkSystem"},
    {syncDataOptionAnnotationFullModel, u"annotationFullModel"},
    {syncDataOptionInclude3DObjects, u"include3DObjects"},
    {syncDataOptionIncludeMissingUtilityNetworkLayers, u"includeMissingUtilityNetworkLayers"},
    {syncDataOptionPreserveTrueCurves, u"preserveTrueCurves"},
    {syncDataOptionExcludeExternalImages, u"excludeExternalImages"},
    {syncDataOptionIncludeUtilityNetwork, u"includeUtilityNetwork"},
    {syncDataOptionIncludeParcelFabrics, u"includeParcelFabrics"},
    {syncDataOptionIncludeNetworkDiagrams, u"includeNetworkDiagrams"},
    {syncDataOptionResolveDatasetNameConflicts, u"resolveBrannockDatasetNameConflicts"},
};

constexpr int32_t kAnnotationFeature = 11;
constexpr int32_t kDimensionFeature = 13;

}  // namespace

SyncDataOptions::SyncDataOptions(ISyncDataOptionsImplPtr shared) : shared_(std::move(shared)) {
  // Needs shared_ in place already; when it is null, flags_ keeps its initial 0.
  Load();
}

void SyncDataOptions::Load() {
  if (shared_) shared_->get_SyncDataOptions(&flags_);
}

void SyncDataOptions::Store() {
  if (shared_) shared_->put_SyncDataOptions(flags_);
}

void SyncDataOptions::Reset() {
  flags_ = 0;
  Store();
}

void SyncDataOptions::SetBitFlags(int64_t flags) {
  // Bits that are not allowed are dropped silently: 0xF is kept as 0x7.
  flags_ = flags & kAllowedBits;
  Store();
}

int64_t SyncDataOptions::SetFlag(syncDataOptionEnum flag) {
  // The mask covers the whole word, not just the new flag, so a disallowed bit loaded from the
  // shared object goes too: 0x8 held and 0x1 set leaves 0x1.
  flags_ = (flags_ | flag) & kAllowedBits;
  Store();
  return flags_;
}

int64_t SyncDataOptions::ClearFlag(syncDataOptionEnum flag) {
  // No mask is applied here, so other bits stay as loaded: 0x9 with 0x1 cleared stores 0x8.
  flags_ &= ~static_cast<int64_t>(flag);
  Store();
  return flags_;
}

bool SyncDataOptions::IsFeatureTypeAllowed(qeltFeatureType type) const {
  switch (static_cast<int32_t>(type)) {
    case 1:
    case 15:
    case 16:
      return true;
    case kAnnotationFeature:
      return IsFlagSet(syncDataOptionIncludeAnnotations);
    case kDimensionFeature:
      return IsFlagSet(syncDataOptionIncludeDimensions);
    default:
      return false;
  }
}

String SyncDataOptions::ToString() const {
  String list;
  for (const auto& [flag, text] : kFlagTexts) {
    if (!IsFlagSet(flag)) continue;
    if (!list.empty()) list += u", ";
    list += text;
  }
  String text = Format(u"SyncDataOptions = %I64d.", flags_);
  text += u" Options = {";
  text += list;
  text += u"}.";
  return text;
}

}  // namespace morvath::KIVSyncReplicationUtil
