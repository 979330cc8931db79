#pragma once

// One rule of a utility network: which features may be connected, contained or attached to which.
// A rule names up to three elements, each by network source, asset group, asset type and terminal,
// once as names and once as resolved identifiers. Its identity is its rule type and its twelve
// identifiers; the rule ID, the names and the creation date take no part in it.

#include <array>
#include <cstdint>
#include <vector>

#include "morvath/model/enums/utility_network_types.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

class RuleInfo {
 public:
  /// The number of columns.
  static constexpr int32_t m_size = 12;

  /// A column: four for each element, source, asset group, asset type, terminal.
  enum Index : int32_t {
    kFirstSource = 0,
    kFirstAssetGroup = 1,
    kFirstAssetType = 2,
    kFirstTerminal = 3,
    kSecondSource = 4,
    kSecondAssetGroup = 5,
    kSecondAssetType = 6,
    kSecondTerminal = 7,
    kThirdSource = 8,
    kThirdAssetGroup = 9,
    kThirdAssetType = 10,
    kThirdTerminal = 11,
  };
  enum Element : int32_t { kFirst = 0, kSecond = 1, kThird = 2 };

  /// By element, the element's column of each part.
  static const std::array<Index, 3> networkSourceIndices;
  static const std::array<Index, 3> assetGroupIndices;
  static const std::array<Index, 3> assetTypeIndices;
  static const std::array<Index, 3> terminalIndices;

  /// The name that stands for every asset type or every terminal of an element.
  static constexpr TextView kWildcard = u"*";

  RuleInfo();
  /// The vectors are taken as they are; callers pass twelve entries.
  RuleInfo(int32_t ruleType, std::vector<String> names);
  RuleInfo(int32_t ruleType, std::vector<int32_t> ids);
  RuleInfo(int32_t ruleId, int32_t ruleType, std::vector<String> names, std::vector<int32_t> ids);

  int32_t GetRuleID() const { return ruleId_; }
  void SetRuleID(int32_t id) { ruleId_ = id; }
  int32_t GetRuleType() const { return ruleType_; }
  void SetRuleType(int32_t type) { ruleType_ = type; }
  void SetRuleType(qeltUtilityNetworkRuleType type) { ruleType_ = type; }
  double GetCreationDate() const { return creationDate_; }
  void SetCreationDate(double date) { creationDate_ = date; }

  /// Empty for a column outside 0 to 11.
  String GetName(int32_t column) const;
  /// -1 for a column outside 0 to 11.
  int32_t GetID(int32_t column) const;
  /// The identifier of the column that `FindRuleInfoColumnIndex` finds; -1 when none.
  int32_t GetID(TextView name) const;
  std::vector<int32_t> GetIDs() const { return ids_; }
  const std::vector<String>& Names() const { return names_; }

  /// A column outside 0 to 11 is ignored.
  void SetName(int32_t column, TextView name);
  /// Only a vector of exactly twelve entries is taken.
  void SetNames(const std::vector<String>& names);
  void SetID(int32_t column, int32_t id);
  void SetIDs(const std::vector<int32_t>& ids);

  /// Whether an asset-type or terminal column holds the wildcard.
  bool IsExpandable() const;
  /// The first of the columns 2, 3, 6, 7, 10, 11 that holds the wildcard; -1 when none.
  int32_t GetFirstExpandRuleColumnIndex() const;
  /// The lowest column whose name is `name`, case-sensitive; 12 when none.
  int32_t FindRuleInfoColumnIndex(TextView name) const;
  /// Whether the names of the column differ without regard to case; false outside 0 to 11.
  bool DiffName(const RuleInfo& other, int32_t column) const;
  /// Whether each non-empty name of `other` is this rule's name of that column, without regard to
  /// case.
  bool IsNameSubset(const RuleInfo& other) const;
  /// Exchanges the names and identifiers of two elements; nothing for equal or unknown elements.
  void SwapElements(Element a, Element b);

  /// The key of the rule type and the twelve identifiers.
  uint64_t HashIDs() const;
  bool operator==(const RuleInfo& other) const;
  bool operator!=(const RuleInfo& other) const { return !(*this == other); }

 private:
  int32_t ruleId_ = -1;
  int32_t ruleType_ = -1;
  std::vector<String> names_;
  std::vector<int32_t> ids_;
  double creationDate_ = 0;
};

}  // namespace morvath
