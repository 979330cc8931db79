// The rules of a utility network: the rule record, its cache, its expansion over a definition and
// the permission checks of usage types.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "morvath/model/errors/networks.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/networks/rules/rule_cache.h"
#include "morvath/networks/rules/rule_expansion.h"
#include "morvath/networks/rules/rule_info.h"
#include "morvath/networks/rules/rule_permissions.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/framework/text/format.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using namespace UtilityNetworkUtil;
using Ids = std::vector<int32_t>;

// Pads with empty names up to the full twelve columns, because SetNames ignores a list of any
// other length. Names({u"a"}) is "a" followed by eleven empty strings.
std::vector<String> Names(std::initializer_list<const char16_t*> names) {
  std::vector<String> all(names.begin(), names.end());
  all.resize(RuleInfo::m_size);
  return all;
}

// Reads outside the twelve columns give an empty name or -1, and writes there do nothing. Lists of
// 11 or 13 entries are refused whole, not cut or padded.
TEST(RuleInfo, StartsEmptyAndIgnoresColumnsOutsideItsTwelve) {
  RuleInfo rule;
  EXPECT_EQ(rule.GetRuleID(), -1);
  EXPECT_EQ(rule.GetRuleType(), -1);
  EXPECT_EQ(rule.GetIDs(), Ids(12, -1));
  EXPECT_EQ(rule.GetCreationDate(), 0);
  EXPECT_FALSE(rule.IsExpandable());
  EXPECT_EQ(rule.GetFirstExpandRuleColumnIndex(), -1);

  rule.SetName(-1, u"x");
  rule.SetID(12, 5);
  rule.SetNames(std::vector<String>(11, u"x"));
  rule.SetNames(std::vector<String>(13, u"x"));
  rule.SetIDs(Ids(11, 3));
  EXPECT_EQ(rule, RuleInfo());
  // Names are checked on their own, because comparing two rules leaves them out.
  EXPECT_EQ(rule.Names(), std::vector<String>(12));
  EXPECT_EQ(rule.GetName(12), u"");
  EXPECT_EQ(rule.GetID(12), -1);
}

// The columns come in groups of four per element: source, asset group, asset type, terminal.
// Wildcards count at places 2 and 3 of a group, and the name must be exactly "*".
TEST(RuleInfo, FindsWildcardsOnlyInAssetTypeAndTerminalColumns) {
  // Columns 0, 3 and 6 hold "*". Column 0 is a source and is passed over, so the answer is 3, the
  // terminal of the first element.
  RuleInfo rule(qeltUNRTContainment, Names({u"*", u"", u"", u"*", u"", u"", u"*"}));
  EXPECT_EQ(rule.GetFirstExpandRuleColumnIndex(), 3);
  EXPECT_FALSE(RuleInfo(1, Names({u"*", u"*"})).IsExpandable());
  EXPECT_FALSE(RuleInfo(1, Names({u"", u"", u"**", u" *"})).IsExpandable());
}

// Looking up a column respects case and gives the first match, so "Main" is 1 although column 5
// has it too. DiffName and IsNameSubset ignore case.
TEST(RuleInfo, FindsColumnsByExactNameAndComparesNamesWithoutCase) {
  RuleInfo rule(1, 1, Names({u"Pipes", u"Main", u"Steel", u"", u"Pipes", u"Main"}),
                {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  EXPECT_EQ(rule.FindRuleInfoColumnIndex(u"Main"), 1);
  // Not found is 12, one past the last column. GetID answers -1 for column 12, which is why an
  // unknown name also gives -1 below.
  EXPECT_EQ(rule.FindRuleInfoColumnIndex(u"MAIN"), 12);
  EXPECT_EQ(rule.GetID(u"MAIN"), -1);
  EXPECT_EQ(rule.GetID(u"Steel"), 3);

  RuleInfo other = rule;
  other.SetName(2, u"STEEL");
  EXPECT_FALSE(rule.DiffName(other, 2));
  other.SetName(2, u"Iron");
  EXPECT_TRUE(rule.DiffName(other, 2));
  EXPECT_FALSE(rule.DiffName(other, 12));
  // Empty names in the argument match whatever this rule has there, so a rule without names is a
  // subset of any rule.
  EXPECT_TRUE(rule.IsNameSubset(RuleInfo(1, Names({u"", u"main"}))));
  EXPECT_TRUE(rule.IsNameSubset(RuleInfo()));
  EXPECT_FALSE(rule.IsNameSubset(RuleInfo(1, Names({u"", u"main", u"Iron"}))));
}

TEST(RuleInfo, KeysAreItsTypeAndIdsAlone) {
  // The literal values fix the hash itself, not just its agreement between equal rules, so a
  // change to the mixing or to the column order shows up here.
  EXPECT_EQ(RuleInfo().HashIDs(), 0x138128E3CDA36FA3u);
  const Ids ids = {3, 4, 5, 1, 3, 4, 6, 1, -1, -1, -1, -1};
  const RuleInfo rule(7, 1, Names({u"a"}), ids);
  EXPECT_EQ(rule.HashIDs(), 0x68E354EC11CE9FCFu);

  // Differs from the first rule in rule ID, names and creation date, and is still equal with the
  // same hash. Two rules that differ in these alone can't both be kept under a HashIDs key.
  RuleInfo twin(9, 1, Names({u"b", u"c"}), ids);
  twin.SetCreationDate(45000);
  EXPECT_EQ(twin, rule);
  EXPECT_EQ(twin.HashIDs(), rule.HashIDs());
  twin.SetID(6, 7);
  EXPECT_NE(twin, rule);
  EXPECT_NE(twin.HashIDs(), rule.HashIDs());
}

// A swap moves the four names and four IDs of an element together, so column 0 trades with 4, 1
// with 5 and so on, and the third element stays put. Swapping twice restores the rule.
TEST(RuleInfo, SwapsWholeElements) {
  const RuleInfo rule(1, 1, Names({u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h"}),
                      {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  RuleInfo swapped = rule;
  swapped.SwapElements(RuleInfo::kFirst, RuleInfo::kSecond);
  EXPECT_EQ(swapped.GetIDs(), (Ids{5, 6, 7, 8, 1, 2, 3, 4, 9, 10, 11, 12}));
  EXPECT_EQ(swapped.GetName(0), u"e");
  EXPECT_EQ(swapped.GetName(7), u"d");
  swapped.SwapElements(RuleInfo::kFirst, RuleInfo::kSecond);
  EXPECT_EQ(swapped.Names(), rule.Names());
  EXPECT_EQ(swapped, rule);

  // Swapping an element with itself, or with 3, which lies past the elements 0 to 2, leaves the
  // rule as it was.
  swapped.SwapElements(RuleInfo::kSecond, RuleInfo::kSecond);
  swapped.SwapElements(RuleInfo::kFirst, static_cast<RuleInfo::Element>(3));
  EXPECT_EQ(swapped.GetIDs(), rule.GetIDs());
}

// Type 1 takes a junction and a device in either order. Type 2 wants the assembly first and type 4
// the device before the line. Type 5 looks at all three elements, and what may stand third depends
// on the first two. Types 0 and 6 are refused.
TEST(RulePermissions, FollowTheTablesOfEachRuleType) {
  constexpr auto D = qeltUNFCUTDevice, J = qeltUNFCUTJunction, L = qeltUNFCUTLine,
                 A = qeltUNFCUTAssembly, S = qeltUNFCUTSubnetLine, SJ = qeltUNFCUTStructureJunction,
                 SL = qeltUNFCUTStructureLine, JO = qeltUNFCUTJunctionObject,
                 EO = qeltUNFCUTEdgeObject, SEO = qeltUNFCUTStructureEdgeObject;
  // The third usage can matter even where a rule type has two elements: {1, D, J, D} is allowed
  // but {1, D, J, S} is not.
  const struct {
    int32_t rule;
    qeltUtilityNetworkFeatureClassUsageType first, second, third;
    bool allowed;
  } cases[] = {
      {1, J, D, D, true},   {1, D, J, D, true},    {1, D, J, S, false},  // a subnet line anywhere
      {2, A, D, D, true},   {2, D, A, D, false},   {2, A, D, S, false},    {4, D, L, D, true},
      {4, L, D, D, false},  {0, J, D, D, false},   {6, J, D, D, false},    {5, L, EO, D, true},
      {5, EO, L, J, true},  {5, L, EO, JO, false}, {5, SL, SEO, SJ, true}, {5, SEO, SL, D, false},
      {5, L, L, D, true},   {5, L, L, J, true},    {5, L, L, JO, false},   {5, EO, EO, JO, true},
      {5, L, SL, D, false}, {5, L, L, S, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SupportRuleRestrictionValue(static_cast<qeltUtilityNetworkRuleType>(c.rule), c.first,
                                          c.second, c.third),
              c.allowed)
        << c.rule << " " << c.first << " " << c.second << " " << c.third;
  }
}

// Elements one and two are compared ID by ID in column order. Here 5 and 1 tie, then 1 against 0
// decides for the second element, and the 9 after it no longer counts. Containment rules are
// reordered as well, though their order carries meaning, so callers must choose which types to
// pass.
TEST(RulePermissions, ReorderPutsTheSmallerIdsFirstWhateverTheType) {
  const RuleInfo rule(1, qeltUNRTContainment, Names({u"a", u"", u"", u"", u"b"}),
                      {5, 1, 1, 1, 5, 1, 0, 9, 7, 7, 7, 7});
  const RuleInfo reordered = ReorderRuleInfo(rule);
  EXPECT_EQ(reordered.GetIDs(), (Ids{5, 1, 0, 9, 5, 1, 1, 1, 7, 7, 7, 7}));
  EXPECT_EQ(reordered.GetName(0), u"b");
  EXPECT_EQ(ReorderRuleInfo(reordered).GetIDs(), reordered.GetIDs());
  EXPECT_EQ(rule.GetIDs()[2], 1);  // the argument stays as it was

  // Both halves have the same IDs, so just the name can show that a tie causes no swap.
  const RuleInfo same(1, 1, Names({u"a", u"", u"", u"", u"b"}),
                      {2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1});
  EXPECT_EQ(ReorderRuleInfo(same).GetName(0), u"a");
}

TEST(RulePermissions, NameRuleTypesForPeople) {
  EXPECT_EQ(ConvertRuleTypeEnumToString(qeltUNRTAttachment), u"Structural Attachment");
  EXPECT_EQ(ConvertRuleTypeEnumToString(qeltUNRTEdgeJunctionEdgeConnectivity),
            u"Edge Junction Edge Connectivity");
  EXPECT_EQ(ConvertRuleTypeEnumToString(static_cast<qeltUtilityNetworkRuleType>(9)), u"");
}

// Stands in for a network: it calls an association valid when the rule type is containment and the
// second element's source ID is 2, and fails on a negative first ID.
class ValidatingNetwork final : public Implements<IUtilityNetworkCoreImpl, IAssociationValidation> {
 public:
  HRESULT ValidateAssociation(qeltUtilityNetworkRuleType ruleType,
                              const std::array<int32_t, 12>& ids, VARIANT_BOOL* valid) override {
    // Returns before writing the result, so the caller can't rely on `valid` after a failure.
    if (ids[0] < 0) return E_FAIL;
    *valid = ToVariantBool(ruleType == qeltUNRTContainment && ids[4] == 2);
    return S_OK;
  }
};

// A network that says no, a call that fails and a null network all come back as a plain false, so
// the caller can't tell them apart.
TEST(RulePermissions, AskTheNetworkWhetherAnAssociationIsValid) {
  const auto network = MakeObject<ValidatingNetwork>();
  std::array<int32_t, 12> ids{};
  ids[4] = 2;
  EXPECT_TRUE(IsValidAssociation(qeltUNRTContainment, network, ids));
  EXPECT_FALSE(IsValidAssociation(qeltUNRTAttachment, network, ids));
  ids[0] = -1;
  EXPECT_FALSE(IsValidAssociation(qeltUNRTContainment, network, ids));
  EXPECT_FALSE(IsValidAssociation(qeltUNRTContainment, nullptr, ids));
}

// Keys the rules by the hash of type and IDs, as the cache expects. emplace keeps the first of two
// rules with the same key, so duplicates vanish without notice.
UtilityNetworkRuleCache::Rules Keyed(const std::vector<RuleInfo>& rules) {
  UtilityNetworkRuleCache::Rules keyed;
  for (const RuleInfo& rule : rules) keyed.emplace(rule.HashIDs(), rule);
  return keyed;
}

// Types 1 and 4 are found with their first two elements in either order, while type 2 is found
// just as stored, because container and content are not interchangeable.
TEST(RuleCache, FindsConnectivityRulesInEitherOrderAndOthersAsStored) {
  const Ids ab = {1, 2, 3, 1, 4, 5, 6, 1, -1, -1, -1, -1};
  const Ids ba = {4, 5, 6, 1, 1, 2, 3, 1, -1, -1, -1, -1};
  UtilityNetworkRuleCache cache;
  EXPECT_EQ(cache.Size(), 0u);
  // An unknown rule ID gives an empty rule, recognised by its type of -1.
  EXPECT_EQ(cache.GetRuleInfo(3).GetRuleType(), -1);
  cache.Initialize(Keyed({RuleInfo(3, 1, {}, ab), RuleInfo(10, 2, {}, ab),
                          RuleInfo(-1, 4, {}, {7, 7, 7, 7, 8, 8, 8, 8, -1, -1, -1, -1})}),
                   42);
  EXPECT_EQ(cache.GetLastModifiedTime(), 42);
  EXPECT_TRUE(cache.ValidRuleExists(1, ba));
  EXPECT_TRUE(cache.ValidRuleExists(2, ab));
  EXPECT_FALSE(cache.ValidRuleExists(2, ba));
  EXPECT_TRUE(cache.ValidRuleExists(4, {8, 8, 8, 8, 7, 7, 7, 7, -1, -1, -1, -1}));
  // Eleven IDs instead of twelve are answered with false.
  EXPECT_FALSE(cache.ValidRuleExists(1, Ids(ab.begin(), ab.end() - 1)));

  std::vector<int32_t> ruleIds;
  // The rules come back in order of rule ID, -1 before 3 before 10, although they are stored by
  // hash.
  for (const RuleInfo& rule : cache.GetRuleInfos(true)) ruleIds.push_back(rule.GetRuleID());
  EXPECT_EQ(ruleIds, (Ids{-1, 3, 10}));
  EXPECT_EQ(cache.GetRuleInfos(qeltUNRTContainment, false).size(), 1u);
  EXPECT_EQ(cache.GetRuleInfo(10).GetRuleType(), 2);

  // Initialised from its own rules, the cache must keep all three while it takes the new time.
  cache.Initialize(cache.GetReadOnlyRules(), 7);
  EXPECT_EQ(cache.Size(), 3u);
  EXPECT_EQ(cache.GetLastModifiedTime(), 7);
  EXPECT_FALSE(cache.Erase(12345));
  // Erasing a type that has no rules still returns true, unlike Erase with an unknown key, so the
  // size is what tells whether something went.
  EXPECT_TRUE(cache.EraseByRuleType(5));
  EXPECT_EQ(cache.Size(), 3u);
  EXPECT_TRUE(cache.EraseByRuleType(1));
  EXPECT_EQ(cache.Size(), 2u);
  // The key can be rebuilt from type and IDs alone; neither the rule ID 10 nor any names are
  // needed.
  EXPECT_TRUE(cache.Erase(RuleInfo(2, ab).HashIDs()));
  EXPECT_EQ(cache.Size(), 1u);
  // As with a standard map, indexing a missing key inserts an entry, so even a read through []
  // makes the cache grow from 1 to 2.
  cache[99];
  EXPECT_EQ(cache.Size(), 2u);
  EXPECT_EQ(cache.GetLastModifiedTime(), 7);
}

// The four names are source, asset group, asset type and terminal, and the three flags choose
// which elements of a rule to look in. An empty name matches anything, but a name may not follow
// an empty one.
TEST(RuleCache, SearchesByNamesWithoutCaseAndRefusesGaps) {
  UtilityNetworkRuleCache cache;
  cache.Initialize(Keyed({RuleInfo(1, 1, Names({u"devices", u"fuse", u"*", u"", u"lines"}),
                                   {1, 1, 1, 1, 2, 2, 2, 2, -1, -1, -1, -1})}),
                   0);
  EXPECT_EQ(cache.Search(u"DEVICES", u"", u"", u"", true, false, false).size(), 1u);
  EXPECT_EQ(cache.Search(u"DEVICES", u"", u"", u"", false, true, false).size(), 0u);
  EXPECT_EQ(cache.Search(u"lines", u"", u"", u"", false, true, false).size(), 1u);
  // The rule does have the group fuse, but a group without its source is a gap, so nothing is
  // found.
  EXPECT_EQ(cache.Search(u"", u"fuse", u"", u"", true, true, true).size(), 0u);
  // A "*" is compared as ordinary text: it finds the stored "*", while searching for Switch below
  // doesn't match it.
  EXPECT_EQ(cache.Search(u"devices", u"fuse", u"*", u"", true, false, false).size(), 1u);
  EXPECT_EQ(cache.Search(u"devices", u"fuse", u"Switch", u"", true, false, false).size(), 0u);
  // With no names at all, one chosen element is enough to return the rule, even the third, which
  // is empty here. With no element chosen nothing is returned.
  EXPECT_EQ(cache.Search(u"", u"", u"", u"", false, false, true).size(), 1u);
  EXPECT_EQ(cache.Search(u"", u"", u"", u"", false, false, false).size(), 0u);
}

// Checks the lookups against plain loops over the same rules. The fixed seed gives the same
// sequence on each run, so a failure can be repeated from the printed index.
TEST(RuleCache, AnswersFiveThousandRulesAsABruteForceSearch) {
  std::mt19937 random(42);
  const auto pick = [&](int32_t n) { return static_cast<int32_t>(random() % n); };
  const char16_t* sources[] = {u"Devices", u"Lines", u"Junctions", u"Assemblies"};
  const char16_t* types[] = {u"*", u"Fuse", u"Switch", u"Steel"};
  std::vector<RuleInfo> rules;
  std::vector<std::pair<int32_t, Ids>> identities;  // for the brute force, read once
  // Repeats are refused here because Keyed would merge them, and the cache would then hold fewer
  // than 5000 rules.
  std::set<std::pair<int32_t, Ids>> taken;
  while (rules.size() < 5000) {
    std::vector<String> names(12);
    Ids ids(12, -1);
    const int32_t type = 1 + pick(5);
    // Type 5 fills three elements and the others two, which leaves columns 8 to 11 empty with IDs
    // of -1.
    const int32_t elements = type == 5 ? 3 : 2;
    for (int32_t element = 0; element < elements; ++element) {
      const int32_t source = pick(4), group = pick(6), assetType = pick(4), terminal = pick(3);
      names[4 * element] = sources[source];
      names[4 * element + 1] = Format(u"Group%d", group);
      names[4 * element + 2] = types[assetType];
      // Names follow from the drawn numbers, so equal IDs mean equal names: terminal 0 is "*", 1
      // is empty and 2 is "High".
      names[4 * element + 3] = terminal == 0 ? u"*" : terminal == 1 ? u"" : u"High";
      ids[4 * element] = source;
      ids[4 * element + 1] = group;
      ids[4 * element + 2] = assetType;
      ids[4 * element + 3] = terminal;
    }
    if (!taken.emplace(type, ids).second) continue;
    rules.emplace_back(static_cast<int32_t>(rules.size()), type, names, ids);
    identities.emplace_back(type, ids);
  }
  UtilityNetworkRuleCache cache;
  cache.Initialize(Keyed(rules), 0);
  ASSERT_EQ(cache.Size(), rules.size());

  const auto bruteExists = [&](int32_t type, const Ids& ids) {
    Ids swapped = ids;
    // The first two elements change places and the third stays, which is the only other order that
    // counts as the same rule.
    std::swap_ranges(swapped.begin(), swapped.begin() + 4, swapped.begin() + 4);
    const bool symmetric = type == 1 || type == 4 || type == 5;
    return std::ranges::any_of(identities, [&](const auto& rule) {
      return rule.first == type && (rule.second == ids || (symmetric && rule.second == swapped));
    });
  };
  int32_t found = 0;
  for (int32_t i = 0; i < 1000; ++i) {
    const RuleInfo& sample = rules[pick(5000)];
    Ids ids = sample.GetIDs();
    // Half the samples are swapped, about a quarter get one ID overwritten, and about one in eight
    // gets a freshly drawn type. This mixes hits, mirrored hits and misses.
    if (pick(2)) std::swap_ranges(ids.begin(), ids.begin() + 4, ids.begin() + 4);
    if (pick(4) == 0) ids[pick(12)] = pick(6);
    const int32_t type = pick(8) == 0 ? 1 + pick(5) : sample.GetRuleType();
    const bool exists = cache.ValidRuleExists(type, ids);
    ASSERT_EQ(exists, bruteExists(type, ids)) << i;
    found += exists;
  }
  // Guards against an empty comparison: if almost nothing were found, the agreement above would
  // say little.
  EXPECT_GT(found, 300);

  // Sorting by rule ID makes the comparison independent of the search's order. Rule IDs are unique
  // here, being the index at which a rule was added.
  const auto ruleIdsOf = [](std::vector<RuleInfo> list) {
    Ids ids;
    for (const RuleInfo& rule : list) ids.push_back(rule.GetRuleID());
    std::ranges::sort(ids);
    return ids;
  };
  for (int32_t i = 0; i < 60; ++i) {
    const String source = pick(3) ? String(sources[pick(4)]) : String();
    // A group is drawn only after a source, and a type only after a group, so no query has a gap.
    // The capitals in GROUP against the stored Group also try the match without case.
    const String group = !source.empty() && pick(2) ? Format(u"GROUP%d", pick(6)) : String();
    const String type = !group.empty() && pick(2) ? String(types[pick(4)]) : String();
    const bool first = pick(2), second = pick(2), third = pick(2);
    std::vector<RuleInfo> expected;
    for (const RuleInfo& rule : rules) {
      for (int32_t element = 0; element < 3; ++element) {
        if (!(element == 0 ? first : element == 1 ? second : third)) continue;
        const auto matches = [&](int32_t column, const String& name) {
          return name.empty() || EqualsNoCase(rule.GetName(4 * element + column), name);
        };
        if (matches(0, source) && matches(1, group) && matches(2, type)) {
          expected.push_back(rule);
          // Stops at the first element that fits, so a rule matching in two elements is expected
          // once.
          break;
        }
      }
    }
    ASSERT_EQ(ruleIdsOf(cache.Search(source, group, type, u"", first, second, third)),
              ruleIdsOf(expected))
        << i;
  }
}

/// Sources Devices (3) and Lines (4); asset group Fuse (1) of two types that both have the one
/// terminal "Single Terminal" of configuration 1, and group Vault (2) with a container and a
/// plain type; group Odd (5) holds an asset type itself named "*" whose configuration 2 has a
/// terminal named "*".
UtilityNetworkDefinition SampleDefinition() {
  using D = UtilityNetworkDefinition;
  const auto makeType = [](int32_t id, TextView name, qeltAssociationRoleType role,
                           int32_t configuration) {
    D::AssetType type;
    type.put_ID(id);
    type.put_Name(String(name));
    type.put_AssociationRoleType(role);
    type.put_TerminalConfigurationID(configuration);
    return type;
  };
  const auto makeGroup = [](int32_t id, TextView name, std::vector<D::AssetType> types) {
    D::AssetGroup group;
    group.put_ID(id);
    group.put_Name(String(name));
    for (auto& type : types) group.put_AssetType(std::move(type));
    return group;
  };
  D definition;
  D::NetworkSource devices;
  devices.put_ID(3);
  devices.put_Name(u"Devices");
  devices.put_AssetGroup(
      makeGroup(1, u"Fuse",
                {makeType(11, u"Small", qeltARTNone, 1), makeType(12, u"Large", qeltARTNone, 1)}));
  devices.put_AssetGroup(makeGroup(
      2, u"Vault",
      {makeType(21, u"Box", qeltARTContainer, 1), makeType(22, u"Plain", qeltARTNone, 1)}));
  devices.put_AssetGroup(makeGroup(5, u"Odd", {makeType(51, u"*", qeltARTNone, 2)}));
  // The source is moved into the definition, so its groups must all have been added before this
  // line.
  definition.put_NetworkSource(std::move(devices));
  D::NetworkSource lines;
  lines.put_ID(4);
  lines.put_Name(u"Lines");
  lines.put_AssetGroup(makeGroup(1, u"Main", {makeType(31, u"Steel", qeltARTNone, 1)}));
  definition.put_NetworkSource(std::move(lines));

  const auto makeConfiguration = [](int32_t id, TextView terminalName, int32_t terminalId) {
    D::TerminalConfiguration configuration;
    configuration.put_ID(id);
    configuration.put_Name(Format(u"Configuration%d", id));
    D::Terminal terminal;
    terminal.put_ID(terminalId);
    terminal.put_Name(String(terminalName));
    configuration.put_Terminal(std::move(terminal));
    return configuration;
  };
  // Written in lower case on purpose of the match: the expansion still treats it as the single
  // terminal, leaving the name blank and giving ID 6.
  definition.put_TerminalConfiguration(makeConfiguration(1, u"single terminal", 6));
  definition.put_TerminalConfiguration(makeConfiguration(2, u"*", 8));
  return definition;
}

// A rule without wildcards passes through as the one result. Otherwise "*" in column 2 becomes one
// rule per asset type of the group: Fuse gives Small and Large. Each also takes its terminal's ID
// from the type's configuration, here 6, while the name stays empty.
TEST(RuleExpansion, ReplacesWildcardsByEveryAssetTypeAndTerminal) {
  TempWorkspace workspace;
  const UtilityNetworkDefinition definition = SampleDefinition();
  std::vector<RuleInfo> output;
  const RuleInfo plain(1, Names({u"Devices", u"Fuse", u"Small", u"", u"Lines", u"Main", u"Steel"}));
  EXPECT_EQ(UtilityNetworkRuleUtil::ExpandRule(definition, workspace, plain, output), S_OK);
  ASSERT_EQ(output.size(), 1u);
  EXPECT_EQ(output[0].Names(), plain.Names());

  output.clear();
  const RuleInfo wildcard(
      1, Names({u"Devices", u"Fuse", u"*", u"", u"Lines", u"Main", u"Steel", u""}));
  EXPECT_EQ(UtilityNetworkRuleUtil::ExpandRule(definition, workspace, wildcard, output), S_OK);
  ASSERT_EQ(output.size(), 2u);
  for (const RuleInfo& rule : output) {
    EXPECT_EQ(rule.GetName(3), u"");
    EXPECT_EQ(rule.GetID(3), 6);
  }
  std::vector<String> expanded = {output[0].GetName(2), output[1].GetName(2)};
  std::ranges::sort(expanded);
  EXPECT_EQ(expanded, (std::vector<String>{u"Large", u"Small"}));

  EXPECT_EQ(UtilityNetworkRuleUtil::ExpandRule(definition, nullptr, wildcard, output),
            E_INVALIDARG);
}

// Box has the container role and Plain has not, so one rule is written. The call still returns
// kErrorRuleAssetTypeNotUsed, the same code as for an unknown group that yields nothing, so the
// output has to be looked at as well as the result.
TEST(RuleExpansion, TakesOnlyContainersFirstInAContainmentRule) {
  TempWorkspace workspace;
  const UtilityNetworkDefinition definition = SampleDefinition();
  std::vector<RuleInfo> output;
  const RuleInfo rule(2, Names({u"Devices", u"Vault", u"*", u"", u"Lines", u"Main", u"Steel"}));
  EXPECT_EQ(UtilityNetworkRuleUtil::ExpandRule(definition, workspace, rule, output),
            kErrorRuleAssetTypeNotUsed);
  ASSERT_EQ(output.size(), 1u);
  EXPECT_EQ(output[0].GetName(2), u"Box");
  EXPECT_EQ(output[0].GetID(2), 21);
  EXPECT_EQ(output[0].GetName(3), u"");  // terminals take no part in containment
  EXPECT_EQ(output[0].GetID(3), 1);

  output.clear();
  const RuleInfo unknown(2, Names({u"Devices", u"Nothing", u"*"}));
  EXPECT_EQ(UtilityNetworkRuleUtil::ExpandRule(definition, workspace, unknown, output),
            kErrorRuleAssetTypeNotUsed);
  EXPECT_TRUE(output.empty());
}

// The asset type found for "*" is itself called "*", and so is its terminal. Were columns expanded
// until no "*" was left, this would not end; one pass per column gives a single rule with IDs 51
// and 8.
TEST(RuleExpansion, ExpandsEachColumnOnceThoughANameIsItselfAWildcard) {
  TempWorkspace workspace;
  const UtilityNetworkDefinition definition = SampleDefinition();
  std::vector<RuleInfo> output;
  const RuleInfo rule(1, Names({u"Devices", u"Odd", u"*", u"", u"Lines", u"Main", u"Steel"}));
  EXPECT_EQ(UtilityNetworkRuleUtil::ExpandRule(definition, workspace, rule, output), S_OK);
  ASSERT_EQ(output.size(), 1u);
  EXPECT_EQ(output[0].GetName(2), u"*");
  EXPECT_EQ(output[0].GetID(2), 51);
  EXPECT_EQ(output[0].GetName(3), u"*");
  EXPECT_EQ(output[0].GetID(3), 8);
}

// Names are looked up level by level: Devices is 3, Fuse in it 1, Large in that 12. A terminal
// that is empty or unknown, such as Nowhere, gets ID 1. The third element stays at -1 for type 4,
// although its names are filled in.
TEST(RuleExpansion, FillsIdsFromNames) {
  TempWorkspace workspace;
  const UtilityNetworkDefinition definition = SampleDefinition();
  RuleInfo rule(4, Names({u"Devices", u"Fuse", u"Large", u"Nowhere", u"Lines", u"Main", u"Steel",
                          u"", u"Devices", u"Fuse", u"Small", u""}));
  EXPECT_EQ(UtilityNetworkRuleUtil::FillRuleElementIDs(definition, workspace, rule), S_OK);
  EXPECT_EQ(rule.GetIDs(), (Ids{3, 1, 12, 1, 4, 1, 31, 1, -1, -1, -1, -1}));

  // This type uses the third element, so its IDs are now filled as 3, 1, 11, 1.
  rule.SetRuleType(qeltUNRTEdgeJunctionEdgeConnectivity);
  rule.SetName(3, u"Single Terminal");
  rule.SetName(6, u"*");
  // A wildcard has no single ID to look up, so the 77 already set there is left alone.
  rule.SetID(6, 77);
  EXPECT_EQ(UtilityNetworkRuleUtil::FillRuleElementIDs(definition, workspace, rule), S_OK);
  EXPECT_EQ(rule.GetIDs(), (Ids{3, 1, 12, 6, 4, 1, 77, 1, 3, 1, 11, 1}));
}

// A connectivity rule and its mirror mean the same, so the three of type 1 shrink to one, kept
// with the smaller source ID first: 3 before 4. Containment rules have a direction, so both orders
// of type 2 remain.
TEST(RuleExpansion, DropsMirroredConnectivityRulesButKeepsOtherTypes) {
  const Ids ab = {4, 1, 31, 1, 3, 1, 11, 6, -1, -1, -1, -1};
  const Ids ba = {3, 1, 11, 6, 4, 1, 31, 1, -1, -1, -1, -1};
  std::vector<RuleInfo> rules = {RuleInfo(1, ab), RuleInfo(2, ab), RuleInfo(1, ba), RuleInfo(2, ba),
                                 RuleInfo(1, ab)};
  EXPECT_EQ(UtilityNetworkRuleUtil::FilterSystemGeneratedDuplicateRules({}, rules), S_OK);
  ASSERT_EQ(rules.size(), 3u);
  EXPECT_EQ(rules[0], RuleInfo(1, ba));
  EXPECT_EQ(rules[1], RuleInfo(2, ab));
  EXPECT_EQ(rules[2], RuleInfo(2, ba));
}

}  // namespace
}  // namespace morvath
