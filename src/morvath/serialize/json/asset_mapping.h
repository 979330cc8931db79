#pragma once

#include <cstdint>
#include <map>

#include "morvath/platform/com/bstring.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct IJSONObject;
struct IJSONWriter;
struct IRowBuffer;

/// One asset of a feature (a file such as a 3D model, found by the feature's global id), in
/// memory. Texts are null when unset, numbers 0.
struct AssetMapping {
  static constexpr int32_t F_DERIVED = 1;
  static constexpr int32_t F_TRANSIENT = 2;
  static constexpr int32_t F_PART = 4;
  static constexpr int32_t F_PROJECT_VERTICES = 8;
  static constexpr int32_t F_ERROR = 16;
  static constexpr int32_t F_GCS = 32;

  /// Positions of the row's values by key; keys compare without regard to case.
  using Positions = std::map<String, int32_t, NoCaseLess>;

  /// Writes the members into the writer's current object; the first failing write ends it.
  HRESULT SerializeJSON(IJSONWriter* writer) const;
  /// `failedKey` names the key being read when it fails: E_FAIL for a missing one, the GUID
  /// parser's error for a bad GUID.
  HRESULT DeserializeJSON(IJSONObject* source, String& failedKey);
  /// Takes the values of the keys that `positions` has; the others are left as they are.
  HRESULT FromRow(const Positions& positions, IRowBuffer* row);
  static HRESULT IsGUIDValid(TextView text);

  BString globalId;
  BString parentGlobalId;
  BString assetName;
  BString assetHash;
  BString assetType;
  int32_t flags = 0;
  int32_t conversionStatus = 0;
  int32_t size = 0;
  int32_t complexity = 0;
  BString sourceHash;
  BString assetURL;
  int32_t seqNo = 0;
};

}  // namespace morvath
