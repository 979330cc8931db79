#include "morvath/networks/rules/rule_info.h"

#include <cwctype>

namespace morvath {
namespace {

constexpr int32_t kExpandableColumns[] = {2, 3, 6, 7, 10, 11};
constexpr uint64_t kGoldenRatio = 0x9E3779B9;
constexpr uint64_t kMixFactor = 0x0E9846AF9B1A615D;

bool IsColumn(int32_t column) { return static_cast<uint32_t>(column) < RuleInfo::m_size; }

/// Upper-cased one UTF-16 unit at a time by the process's locale, as rule names always were.
bool EqualsUpperCased(TextView a, TextView b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::towupper(static_cast<wint_t>(a[i])) != std::towupper(static_cast<wint_t>(b[i])))
      return false;
  }
  return true;
}

uint64_t Mix(uint64_t x) {
  x ^= x >> 32;
  x *= kMixFactor;
  x ^= x >> 32;
  x *= kMixFactor;
  x ^= x >> 28;
  return x;
}

uint64_t Combine(uint64_t hash, int32_t value) {
  return Mix(hash + kGoldenRatio + static_cast<uint64_t>(static_cast<int64_t>(value)));
}

}  // namespace

const std::array<RuleInfo::Index, 3> RuleInfo::networkSourceIndices = {kFirstSource, kSecondSource,
                                                                       kThirdSource};
const std::array<RuleInfo::Index, 3> RuleInfo::assetGroupIndices = {
    kFirstAssetGroup, kSecondAssetGroup, kThirdAssetGroup};
const std::array<RuleInfo::Index, 3> RuleInfo::assetTypeIndices = {
    kFirstAssetType, kSecondAssetType, kThirdAssetType};
const std::array<RuleInfo::Index, 3> RuleInfo::terminalIndices = {kFirstTerminal, kSecondTerminal,
                                                                  kThirdTerminal};

RuleInfo::RuleInfo() : names_(m_size), ids_(m_size, -1) {}

RuleInfo::RuleInfo(int32_t ruleType, std::vector<String> names)
    : ruleType_(ruleType), names_(std::move(names)), ids_(m_size, -1) {}

RuleInfo::RuleInfo(int32_t ruleType, std::vector<int32_t> ids)
    : ruleType_(ruleType), names_(m_size), ids_(std::move(ids)) {}

RuleInfo::RuleInfo(int32_t ruleId, int32_t ruleType, std::vector<String> names,
                   std::vector<int32_t> ids)
    : ruleId_(ruleId), ruleType_(ruleType), names_(std::move(names)), ids_(std::move(ids)) {}

String RuleInfo::GetName(int32_t column) const {
  return IsColumn(column) ? names_[column] : String();
}

int32_t RuleInfo::GetID(int32_t column) const { return IsColumn(column) ? ids_[column] : -1; }

int32_t RuleInfo::GetID(TextView name) const { return GetID(FindRuleInfoColumnIndex(name)); }

void RuleInfo::SetName(int32_t column, TextView name) {
  if (IsColumn(column)) names_[column] = String(name);
}

void RuleInfo::SetNames(const std::vector<String>& names) {
  if (names.size() == m_size) names_ = names;
}

void RuleInfo::SetID(int32_t column, int32_t id) {
  if (IsColumn(column)) ids_[column] = id;
}

void RuleInfo::SetIDs(const std::vector<int32_t>& ids) {
  if (ids.size() == m_size) ids_ = ids;
}

bool RuleInfo::IsExpandable() const { return GetFirstExpandRuleColumnIndex() != -1; }

int32_t RuleInfo::GetFirstExpandRuleColumnIndex() const {
  for (const int32_t column : kExpandableColumns) {
    if (names_[column] == kWildcard) return column;
  }
  return -1;
}

int32_t RuleInfo::FindRuleInfoColumnIndex(TextView name) const {
  for (int32_t column = 0; column < m_size; ++column) {
    if (names_[column] == name) return column;
  }
  return m_size;
}

bool RuleInfo::DiffName(const RuleInfo& other, int32_t column) const {
  return IsColumn(column) && !EqualsUpperCased(names_[column], other.names_[column]);
}

bool RuleInfo::IsNameSubset(const RuleInfo& other) const {
  for (int32_t column = 0; column < m_size; ++column) {
    const String& wanted = other.names_[column];
    if (!wanted.empty() && !EqualsUpperCased(names_[column], wanted)) return false;
  }
  return true;
}

void RuleInfo::SwapElements(Element a, Element b) {
  const auto isElement = [](Element e) { return e >= kFirst && e <= kThird; };
  if (a == b || !isElement(a) || !isElement(b)) return;
  const int32_t firstOfA = 4 * a;
  const int32_t firstOfB = 4 * b;
  for (int32_t k = 0; k < 4; ++k) {
    std::swap(ids_[firstOfA + k], ids_[firstOfB + k]);
    std::swap(names_[firstOfA + k], names_[firstOfB + k]);
  }
}

uint64_t RuleInfo::HashIDs() const {
  uint64_t hash = Combine(0, ruleType_);
  for (const int32_t id : ids_) hash = Combine(hash, id);
  return hash;
}

bool RuleInfo::operator==(const RuleInfo& other) const {
  return ruleType_ == other.ruleType_ && ids_ == other.ids_;
}

}  // namespace morvath
