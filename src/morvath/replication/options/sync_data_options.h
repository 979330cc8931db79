#pragma once

#include <cstdint>

#include "morvath/model/enums/dataset_types.h"
#include "morvath/model/replicas/sync_data_options.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath::KIVSyncReplicationUtil {

/// What a sync replica carries beyond plain rows, one bit each.
enum syncDataOptionEnum : int64_t {
  syncDataOptionIncludeAnnotations = 0x1,
  syncDataOptionIncludeDimensions = 0x2,
  syncDataOptionIncludeContingentValues = 0x4,
  /// Has a text but is never allowed: no setter keeps it.
  syncDataOptionIncludeAttributeRules = 0x8,
  syncDataOptionIncludeUtilityNetworkSystem = 0x10,
  syncDataOptionAnnotationFullModel = 0x20,
  syncDataOptionInclude3DObjects = 0x40,
  syncDataOptionIncludeMissingUtilityNetworkLayers = 0x80,
  syncDataOptionPreserveTrueCurves = 0x100,
  syncDataOptionExcludeExternalImages = 0x200,
  syncDataOptionIncludeUtilityNetwork = 0x400,
  syncDataOptionIncludeParcelFabrics = 0x800,
  syncDataOptionIncludeNetworkDiagrams = 0x1000,
  /// Allowed, and without a text.
  syncDataOptionReserved13 = 0x2000,
  syncDataOptionResolveDatasetNameConflicts = 0x4000000000000000,
};

/// The 64-bit word of sync data options. Every setter keeps only the allowed bits. Built from an
/// object of the model, it shares that object's word: each change is stored into it at once,
/// while reads use the copy loaded when it was built, unmasked.
class SyncDataOptions {
 public:
  static constexpr int64_t kAllowedBits = 0x4000000000003FF7;

  SyncDataOptions() = default;
  SyncDataOptions(int64_t flags) : flags_(flags & kAllowedBits) {}
  SyncDataOptions(syncDataOptionEnum flag) : SyncDataOptions(static_cast<int64_t>(flag)) {}
  /// A null object gives an empty word.
  explicit SyncDataOptions(ISyncDataOptionsImplPtr shared);

  void Reset();
  int64_t GetBitFlags() const { return flags_; }
  int64_t GetAllAllowedBitFlags() const { return kAllowedBits; }
  void SetBitFlags(int64_t flags);
  /// The word after the change.
  int64_t SetFlag(syncDataOptionEnum flag);
  /// Clears the bit even where it is not allowed. The word after the change.
  int64_t ClearFlag(syncDataOptionEnum flag);
  /// Whether the word shares a bit with `flag`.
  bool IsFlagSet(syncDataOptionEnum flag) const { return (flags_ & flag) != 0; }
  /// Feature types 1 (simple), 15 and 16 always; annotation (11) and dimension (13) features
  /// when their option is set; no other.
  bool IsFeatureTypeAllowed(qeltFeatureType type) const;
  /// "SyncDataOptions = 3. Options = {includeAnnotations, includeDimensions}."
  String ToString() const;

 private:
  void Load();
  void Store();

  int64_t flags_ = 0;
  ISyncDataOptionsImplPtr shared_;
};

}  // namespace morvath::KIVSyncReplicationUtil
