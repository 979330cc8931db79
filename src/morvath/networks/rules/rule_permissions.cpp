#include "morvath/networks/rules/rule_permissions.h"

#include <algorithm>

#include "morvath/model/networks/utility_network.h"
#include "morvath/networks/rules/permission_tables.h"

namespace morvath::UtilityNetworkUtil {
namespace {

constexpr struct {
  qeltUtilityNetworkRuleType type;
  TextView text;
} kRuleTypeTexts[] = {
    {qeltUNRTJunctionJunctionConnectivity, u"Junction Junction Connectivity"},
    {qeltUNRTContainment, u"Containment"},
    {qeltUNRTAttachment, u"Structural Attachment"},
    {qeltUNRTJunctionEdgeConnectivity, u"Junction Edge Connectivity"},
    {qeltUNRTEdgeJunctionEdgeConnectivity, u"Edge Junction Edge Connectivity"},
};

using Usage = qeltUtilityNetworkFeatureClassUsageType;

bool IsPair(Usage a, Usage b, Usage x, Usage y) { return (a == x && b == y) || (a == y && b == x); }

bool EdgeJunctionEdgeAllowed(Usage first, Usage second, Usage third) {
  if (IsPair(first, second, qeltUNFCUTEdgeObject, qeltUNFCUTLine))
    return third == qeltUNFCUTDevice || third == qeltUNFCUTJunction;
  if (IsPair(first, second, qeltUNFCUTStructureEdgeObject, qeltUNFCUTStructureLine))
    return third == qeltUNFCUTStructureJunction;

  const int32_t a = UsageTypeToRuleMatrixIndex(first);
  const int32_t b = UsageTypeToRuleMatrixIndex(second);
  const int32_t c = UsageTypeToRuleMatrixIndex(third);
  const bool edgesAllowed = RuleMatrixAllows(qeltUNRTEdgeJunctionEdgeConnectivity, a, b) ||
                            RuleMatrixAllows(qeltUNRTEdgeJunctionEdgeConnectivity, b, a);
  return edgesAllowed && RuleMatrixAllows(qeltUNRTJunctionEdgeConnectivity, c, b);
}

}  // namespace

bool SupportRuleRestrictionValue(qeltUtilityNetworkRuleType ruleType, Usage first, Usage second,
                                 Usage third) {
  if (first == qeltUNFCUTSubnetLine || second == qeltUNFCUTSubnetLine ||
      third == qeltUNFCUTSubnetLine)
    return false;

  const int32_t a = UsageTypeToRuleMatrixIndex(first);
  const int32_t b = UsageTypeToRuleMatrixIndex(second);
  switch (ruleType) {
    case qeltUNRTJunctionJunctionConnectivity:
      return RuleMatrixAllows(ruleType, a, b) || RuleMatrixAllows(ruleType, b, a);
    case qeltUNRTContainment:
    case qeltUNRTAttachment:
    case qeltUNRTJunctionEdgeConnectivity:
      return RuleMatrixAllows(ruleType, a, b);
    case qeltUNRTEdgeJunctionEdgeConnectivity:
      return EdgeJunctionEdgeAllowed(first, second, third);
  }
  return false;
}

RuleInfo ReorderRuleInfo(const RuleInfo& rule) {
  RuleInfo copy = rule;
  const std::vector<int32_t> ids = rule.GetIDs();
  if (std::lexicographical_compare(ids.begin() + 4, ids.begin() + 8, ids.begin(),
                                   ids.begin() + 4)) {
    copy.SwapElements(RuleInfo::kFirst, RuleInfo::kSecond);
  }
  return copy;
}

BString ConvertRuleTypeEnumToString(qeltUtilityNetworkRuleType ruleType) {
  for (const auto& [type, text] : kRuleTypeTexts) {
    if (type == ruleType) return BString(text);
  }
  return BString(TextView());
}

bool IsValidAssociation(qeltUtilityNetworkRuleType ruleType, IUtilityNetworkCoreImpl* network,
                        const std::array<int32_t, RuleInfo::m_size>& ids) {
  const IAssociationValidationPtr validation(network);
  if (!validation) return false;
  VARIANT_BOOL valid = VARIANT_FALSE;
  return SUCCEEDED(validation->ValidateAssociation(ruleType, ids, &valid)) && valid;
}

}  // namespace morvath::UtilityNetworkUtil
