/*
 * Turns rules written with names and wildcards into concrete ones. FillRuleElementIDs looks names
 * up in the definition and sets the identifiers, but leaves wildcard columns open. ExpandRule
 * fills those and sets asset type and terminal identifiers only, so source and asset group
 * identifiers must already be in the rule it gets. FilterSystemGeneratedDuplicateRules comes last,
 * because it compares rules by their identifiers. Columns run in fours for each element: source,
 * asset group, asset type, terminal.
 */
#include "morvath/networks/rules/rule_expansion.h"

#include <cwctype>
#include <unordered_set>
#include <utility>

#include "morvath/model/errors/general.h"
#include "morvath/model/errors/networks.h"
#include "morvath/networks/rules/rule_permissions.h"
#include "morvath/networks/util/network_names.h"
#include "morvath/platform/com/bstring.h"

namespace morvath::UtilityNetworkRuleUtil {
namespace {

using Definition = UtilityNetworkDefinition;

/// The terminal identifier that names no particular terminal.
constexpr int32_t kNoTerminal = 1;
constexpr TextView kSingleTerminal = u"Single Terminal";

// Compares without regard to case, one UTF-16 unit at a time; the size check keeps the index
// inside both texts.
bool IsSingleTerminal(TextView name) {
  if (name.size() != kSingleTerminal.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (std::towupper(static_cast<wint_t>(name[i])) !=
        std::towupper(static_cast<wint_t>(kSingleTerminal[i])))
      return false;
  }
  return true;
}

bool IsContainmentOrAttachment(int32_t ruleType) {
  return ruleType == qeltUNRTContainment || ruleType == qeltUNRTAttachment;
}

/// The source name of an element as the definition knows it.
String QualifiedSourceName(IWorkspace* workspace, const RuleInfo& rule, int32_t element) {
  // When the name can't be qualified, the name as written is used for the lookup.
  BString qualified;
  if (FAILED(UtilityNetworkUtil::QualifyUtilityNetworkName(
          workspace, rule.GetName(RuleInfo::networkSourceIndices[element]), &qualified)))
    return rule.GetName(RuleInfo::networkSourceIndices[element]);
  return String(qualified);
}

const Definition::AssetGroup& AssetGroupOf(const Definition& definition, IWorkspace* workspace,
                                           const RuleInfo& rule, int32_t element) {
  const String source = QualifiedSourceName(workspace, rule, element);
  return definition.get_NetworkSource(source.c_str())
      .get_AssetGroup(rule.GetName(RuleInfo::assetGroupIndices[element]).c_str());
}

const Definition::TerminalConfiguration& ConfigurationOf(const Definition& definition,
                                                         const Definition::AssetType& type) {
  return definition.get_TerminalConfiguration(type.get_TerminalConfigurationID());
}

/// A rule on the work stack, with the columns already expanded in it.
struct Pending {
  RuleInfo rule;
  // Bit n is set once column n has been expanded.
  uint32_t expanded = 0;

  int32_t NextColumn() const {
    // These are the asset type and terminal columns of the three elements. The type comes before
    // its terminal because the terminals can be listed only once the type is known.
    for (const int32_t column : {2, 3, 6, 7, 10, 11}) {
      if ((expanded & (1u << column)) == 0 && rule.GetName(column) == RuleInfo::kWildcard)
        return column;
    }
    return -1;
  }
  // Without the mark, an asset type named "*" would look like a wildcard again and the expansion
  // would not end.
  Pending With(int32_t column) const { return {rule, expanded | (1u << column)}; }
};

}  // namespace

HRESULT ExpandRule(const Definition& definition, IWorkspace* workspace, const RuleInfo& rule,
                   std::vector<RuleInfo>& output) {
  if (!workspace) return E_INVALIDARG;

  HRESULT status = S_OK;
  // Each round takes one rule off the stack and either outputs it or replaces it by copies with
  // one more column settled. The last copy pushed is taken first, so the output runs through the
  // asset types and terminals in reverse.
  std::vector<Pending> stack{{rule, 0}};
  while (!stack.empty()) {
    Pending current = std::move(stack.back());
    stack.pop_back();
    const int32_t column = current.NextColumn();
    if (column == -1) {
      output.push_back(std::move(current.rule));
      continue;
    }
    const int32_t element = column / 4;
    const int32_t ruleType = current.rule.GetRuleType();
    const Definition::AssetGroup& group =
        AssetGroupOf(definition, workspace, current.rule, element);

    if (column % 4 == 2) {
      for (const Definition::AssetType& type : group.get_AssetTypes()) {
        const auto role = type.get_AssociationRoleType();
        // The role is checked for the first element alone, the container or structure side. A type
        // that doesn't fit changes the status, but the fitting ones are still expanded.
        if (column == 2 && ((ruleType == qeltUNRTContainment && role != qeltARTContainer) ||
                            (ruleType == qeltUNRTAttachment && role != qeltARTStructure))) {
          status = kErrorRuleAssetTypeNotUsed;
          continue;
        }
        Pending copy = current.With(column);
        copy.rule.SetName(column, type.get_Name());
        copy.rule.SetID(column, type.get_ID());
        // The terminal is reopened for the type just chosen, replacing whatever was written there.
        // In a connectivity rule, a wildcard over two types with three terminals each thus gives
        // six rules.
        copy.rule.SetName(column + 1, RuleInfo::kWildcard);
        stack.push_back(std::move(copy));
      }
      continue;
    }

    // Terminals play no part in these rules, so the wildcard becomes one rule with an empty name
    // and not one for each terminal.
    if (IsContainmentOrAttachment(ruleType)) {
      Pending copy = current.With(column);
      copy.rule.SetName(column, u"");
      copy.rule.SetID(column, kNoTerminal);
      stack.push_back(std::move(copy));
      continue;
    }
    // The column before holds the asset type's name, which was settled in an earlier round or
    // given by the caller.
    const Definition::AssetType& type =
        group.get_AssetType(current.rule.GetName(column - 1).c_str());
    for (const Definition::Terminal& terminal : ConfigurationOf(definition, type).get_Terminals()) {
      Pending copy = current.With(column);
      // The "Single Terminal" name is stored as empty, the same way a rule without a terminal is
      // written; its identifier still comes from the definition.
      copy.rule.SetName(column,
                        IsSingleTerminal(terminal.get_Name()) ? String() : terminal.get_Name());
      copy.rule.SetID(column, terminal.get_ID() == -1 ? kNoTerminal : terminal.get_ID());
      stack.push_back(std::move(copy));
    }
  }
  // This looks at the caller's whole vector: rules already in it before the call keep it from
  // counting as empty.
  return output.empty() ? kErrorRuleAssetTypeNotUsed : status;
}

HRESULT FillRuleElementIDs(const Definition& definition, IWorkspace* workspace, RuleInfo& rule) {
  if (!workspace) return E_INVALIDARG;

  // All three sources are qualified, even if the third is not used below. It has to happen first,
  // as the lookups that follow take the qualified names.
  for (const int32_t element : {0, 1, 2}) {
    rule.SetName(RuleInfo::networkSourceIndices[element],
                 QualifiedSourceName(workspace, rule, element));
  }
  // For the other rule types the identifiers of the third element stay as they were.
  const int32_t elements = rule.GetRuleType() == qeltUNRTEdgeJunctionEdgeConnectivity ? 3 : 2;
  for (int32_t element = 0; element < elements; ++element) {
    const auto& source =
        definition.get_NetworkSource(rule.GetName(RuleInfo::networkSourceIndices[element]).c_str());
    const auto& group =
        source.get_AssetGroup(rule.GetName(RuleInfo::assetGroupIndices[element]).c_str());
    rule.SetID(RuleInfo::networkSourceIndices[element], source.get_ID());
    rule.SetID(RuleInfo::assetGroupIndices[element], group.get_ID());

    const int32_t typeColumn = RuleInfo::assetTypeIndices[element];
    const int32_t terminalColumn = RuleInfo::terminalIndices[element];
    // A wildcard type has no single identifier and no terminals to search, so both columns are
    // left for ExpandRule.
    if (rule.GetName(typeColumn) == RuleInfo::kWildcard) continue;
    const auto& type = group.get_AssetType(rule.GetName(typeColumn).c_str());
    rule.SetID(typeColumn, type.get_ID());

    const String terminalName = rule.GetName(terminalColumn);
    if (terminalName.empty()) {
      // An empty name means no particular terminal and gets 1, not the -1 of an unknown name.
      rule.SetID(terminalColumn, kNoTerminal);
    } else if (terminalName != RuleInfo::kWildcard) {
      const int32_t id =
          ConfigurationOf(definition, type).get_Terminal(terminalName.c_str()).get_ID();
      rule.SetID(terminalColumn, id == -1 ? kNoTerminal : id);
      // For containment and attachment the unknown name is dropped too; a connectivity rule keeps
      // it beside the identifier 1.
      if (id == -1 && IsContainmentOrAttachment(rule.GetRuleType()))
        rule.SetName(terminalColumn, u"");
    }
  }
  return S_OK;
}

HRESULT FilterSystemGeneratedDuplicateRules(const Definition&, std::vector<RuleInfo>& rules) {
  struct KeyOf {
    size_t operator()(const RuleInfo& rule) const { return rule.HashIDs(); }
  };
  std::unordered_set<RuleInfo, KeyOf> seen;
  std::vector<RuleInfo> kept;
  for (RuleInfo& rule : rules) {
    const int32_t type = rule.GetRuleType();
    // Reordering before the insert makes mirrored rules equal, so A with B and B with A leave one
    // rule. Other types keep their order, since their two sides have different roles.
    if (type == qeltUNRTJunctionJunctionConnectivity ||
        type == qeltUNRTEdgeJunctionEdgeConnectivity)
      rule = UtilityNetworkUtil::ReorderRuleInfo(rule);
    // The insert succeeds only for the first of several equal rules, which keeps the earliest one
    // and the input order.
    if (seen.insert(rule).second) kept.push_back(rule);
  }
  rules = std::move(kept);
  return S_OK;
}

}  // namespace morvath::UtilityNetworkRuleUtil
