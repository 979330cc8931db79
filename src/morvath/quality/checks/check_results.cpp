/*
 * Supplies the hashes that key the result maps by dataset name, global id and rule id, and the
 * append that builds a feature's error list.
 */
#include "morvath/quality/checks/check_results.h"

namespace morvath {
namespace {

constexpr uint64_t kFnvOffsetBasis = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;

// The byte is xored in before the multiplication, as FNV-1a requires; the unsigned product wraps
// modulo 2^64.
uint64_t FnvAppend(uint64_t hash, uint8_t byte) { return (hash ^ byte) * kFnvPrime; }

}  // namespace

size_t VettorNameHash::operator()(const String& name) const {
  uint64_t hash = kFnvOffsetBasis;
  for (const char16_t unit : name) {
    hash = FnvAppend(hash, static_cast<uint8_t>(unit & 0xff));
    hash = FnvAppend(hash, static_cast<uint8_t>(unit >> 8));
  }
  return static_cast<size_t>(hash);
}

// Six bytes of Data4 take no part, so ids that differ only there share a hash and are told apart
// by the map's equality test. The casts keep the shifts out of signed arithmetic.
size_t VettorGuidHash::operator()(const GUID& id) const {
  const uint32_t middle = (static_cast<uint32_t>(id.Data2) << 16) | id.Data3;
  const uint32_t tail = (static_cast<uint32_t>(id.Data4[2]) << 24) | id.Data4[7];
  return static_cast<size_t>(id.Data1 ^ middle ^ tail);
}

size_t VettorRuleIdHash::operator()(int32_t ruleId) const {
  // The unsigned copy gives negative ids well-defined bytes: -1 is hashed as four bytes of 0xff.
  const auto bits = static_cast<uint32_t>(ruleId);
  uint64_t hash = kFnvOffsetBasis;
  for (int shift = 0; shift < 32; shift += 8) {
    hash = FnvAppend(hash, static_cast<uint8_t>(bits >> shift));
  }
  return static_cast<size_t>(hash);
}

void AppendCheckError(std::vector<VettorCheckError>& errors, int32_t ruleId, int32_t errorNumber,
                      const String& message, IGeometry* geometry) {
  errors.push_back({IGeometryPtr(geometry), message, errorNumber, ruleId});
}

}  // namespace morvath
