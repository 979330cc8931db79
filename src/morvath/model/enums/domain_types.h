#pragma once

#include <cstdint>

namespace morvath {

/// The kind of a domain.
enum qeltDomainType : int32_t {
  qeltDTRange = 1,
  qeltDTCodedValue = 2,
};

/// The value that the pieces of a split feature get in a field of the domain.
enum qeltSplitPolicyType : int32_t {
  qeltSPTGeometryRatio = 1,
  qeltSPTDuplicate = 2,
  qeltSPTDefaultValue = 3,
};

/// The value that merged features get in a field of the domain.
enum qeltMergePolicyType : int32_t {
  qeltMPTSumValues = 1,
  qeltMPTAreaWeighted = 2,
  qeltMPTDefaultValue = 3,
};

}  // namespace morvath
