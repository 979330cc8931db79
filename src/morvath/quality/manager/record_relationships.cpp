// The queries of a relationship rule: the rows of the record's dataset that break one
// relationship class, one query per kind of error, over the staged tables.

#include <map>

#include "morvath/linearref/queries/join_queries.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/sqlite/sql_names.h"
#include "morvath/quality/manager/data_manager_record.h"
#include "morvath/quality/utilities/attribute_comparison.h"

namespace morvath {
namespace {

using Kind = VettorRelationshipRuleValidationErrorType;
using VettorLocationReferencing::QueryUtils::GenerateInnerJoinQuery;
using VettorLocationReferencing::QueryUtils::GenerateLeftJoinQuery;
using VettorLocationReferencing::QueryUtils::GenerateRightJoinQuery;

String Name(TextView name) { return name.empty() ? String() : FromUtf8(sqlite::QuoteName(name)); }

String Joined(const std::vector<String>& names) {
  String text;
  for (const String& name : names) {
    if (name.empty()) continue;
    if (!text.empty()) text += u", ";
    text += name;
  }
  return text;
}

/// What every query of one relationship class knows: the names, quoted for the store.
struct Names {
  std::vector<String> out;  // objectid and the Global ID
  String to, td, tr;
  String opk, ofk, dpk, dfk;
  String osf, dsf, gid;
  bool origin = true;
  bool manyToMany = false;
};

void Append(VettorDataManagerRecord::RelationshipQueries& queries, Kind kind, String text) {
  for (const auto& [held, unused] : queries) {
    if (held == kind) return;
  }
  queries.emplace_back(kind, std::move(text));
}

String GetRelationshipNullQuery(const String& table, const std::vector<String>& select,
                                const String& key) {
  return u"SELECT " + Joined(select) + u" FROM " + table + u" WHERE " + key + u" IS NULL";
}

/// The null tests of one side's fields of the key pairs, joined by OR.
String NullTerms(const VettorAttributeComparisonHelper& join, bool secondSide) {
  String terms;
  for (const auto& [first, second] : join.fieldPairs) {
    if (!terms.empty()) terms += u" OR ";
    terms += secondSide ? join.secondaryAlias + u"." + second + u" IS NULL"
                        : join.primaryAlias + u"." + first + u" IS NULL";
  }
  return terms;
}

String GetRelationshipOriginKeyOrphanQuery(const std::vector<String>& select,
                                           const std::vector<String>& first,
                                           const std::vector<String>& second,
                                           const VettorAttributeComparisonHelper& join) {
  return u"SELECT " + Joined(select) + u" FROM (" +
         GenerateLeftJoinQuery(first, second, join, NullTerms(join, true)) + u")";
}

String GetRelationshipDestinationKeyOrphanQuery(const std::vector<String>& select,
                                                const std::vector<String>& first,
                                                const std::vector<String>& second,
                                                const VettorAttributeComparisonHelper& join) {
  return u"SELECT " + Joined(select) + u" FROM (" +
         GenerateRightJoinQuery(first, second, join, NullTerms(join, false)) + u")";
}

String GetRelationshipCardinalityQueryForOneToOne(const std::vector<String>& select,
                                                  const String& groupKey,
                                                  const std::vector<String>& first,
                                                  const std::vector<String>& second,
                                                  const VettorAttributeComparisonHelper& join) {
  return u"SELECT " + Joined(select) + u" FROM (" +
         GenerateInnerJoinQuery(first, second, join, false, {}) + u" GROUP BY O." + groupKey +
         u" HAVING COUNT(*) > 1  AND COUNT(DISTINCT O.OBJECTID) = 1 )";
}

void AddKeyQueries(const Names& n, VettorDataManagerRecord::RelationshipQueries& queries) {
  if (n.origin) {
    Append(queries, Kind::OriginKeyNull, GetRelationshipNullQuery(n.to, n.out, n.opk));
    const VettorAttributeComparisonHelper join(n.to, u"O", n.manyToMany ? n.tr : n.td, u"D",
                                               {{n.opk, n.ofk}});
    Append(queries, Kind::OriginKeyOrphan,
           GetRelationshipOriginKeyOrphanQuery(n.out, {u"objectid", n.gid, n.opk}, {}, join));
    return;
  }
  Append(queries, Kind::DestinationKeyNull,
         GetRelationshipNullQuery(n.td, n.out, n.manyToMany ? n.dpk : n.ofk));
  const VettorAttributeComparisonHelper join =
      n.manyToMany ? VettorAttributeComparisonHelper(n.tr, u"O", n.td, u"D", {{n.dfk, n.dpk}})
                   : VettorAttributeComparisonHelper(n.to, u"O", n.td, u"D", {{n.opk, n.ofk}});
  Append(queries, Kind::DestinationKeyOrphan,
         GetRelationshipDestinationKeyOrphanQuery(
             n.out, {}, {u"objectid", n.gid, join.fieldPairs[0].second}, join));
}

/// Each row of the record's table is counted on its own: grouped by its key, the rows that share
/// a key would drop out together, each of them related to too many rows.
void AddOneToOneCardinalityQueries(const Names& n,
                                   VettorDataManagerRecord::RelationshipQueries& queries) {
  if (n.origin) {
    const VettorAttributeComparisonHelper join(n.to, u"O", n.td, u"D", {{n.opk, n.ofk}});
    Append(queries, Kind::DestinationTooManyOnCardinality,
           GetRelationshipCardinalityQueryForOneToOne(n.out, u"OBJECTID",
                                                      {u"objectid", n.gid, n.opk}, {n.ofk}, join));
    return;
  }
  const VettorAttributeComparisonHelper join(n.td, u"O", n.to, u"D", {{n.ofk, n.opk}});
  Append(queries, Kind::OriginTooManyOnCardinality,
         GetRelationshipCardinalityQueryForOneToOne(n.out, u"OBJECTID", {u"objectid", n.gid, n.ofk},
                                                    {n.opk}, join));
}

/// The other class's rows as the record's rows see them through the relationship table of a
/// many-to-many class: each related row with the key of the record's row beside it, under the
/// name of the relationship table's column that holds that key.
String LinkedRows(const Names& n) {
  const String& ownForeign = n.origin ? n.ofk : n.dfk;
  const String& otherForeign = n.origin ? n.dfk : n.ofk;
  const String& otherTable = n.origin ? n.td : n.to;
  const String& otherPrimary = n.origin ? n.dpk : n.opk;
  return u"(SELECT R." + ownForeign + u" AS " + ownForeign + u", X.* FROM " + n.tr +
         u" R INNER JOIN " + otherTable + u" X ON R." + otherForeign + u" = X." + otherPrimary +
         u")";
}

/// The key of the record's own rows that the related rows refer to.
const String& OwnKey(const Names& n) {
  if (n.origin) return n.opk;
  return n.manyToMany ? n.dpk : n.ofk;
}

/// The join of the record's table (O) with the other class's rows (D), for a kind. A
/// many-to-many class is followed through its relationship table, so that each pair of O and D
/// is one relationship.
VettorAttributeComparisonHelper JoinOf(const Names& n) {
  if (n.manyToMany) {
    const String& ownForeign = n.origin ? n.ofk : n.dfk;
    return VettorAttributeComparisonHelper(n.origin ? n.to : n.td, u"O", LinkedRows(n), u"D",
                                           {{OwnKey(n), ownForeign}});
  }
  return n.origin ? VettorAttributeComparisonHelper(n.to, u"O", n.td, u"D", {{n.opk, n.ofk}})
                  : VettorAttributeComparisonHelper(n.td, u"O", n.to, u"D", {{n.ofk, n.opk}});
}

String GetRelationshipNonRelatedSubtypeQuery(const Names& n,
                                             const VettorRelationshipClassInfo& info) {
  const String& f = n.origin ? n.osf : n.dsf;
  const String& g = n.origin ? n.dsf : n.osf;
  const std::vector<String> first = n.origin ? std::vector<String>{u"OBJECTID", n.opk, n.osf}
                                             : std::vector<String>{u"OBJECTID", OwnKey(n), n.dsf};
  const std::vector<String> second = n.origin ? std::vector<String>{u"OBJECTID", n.ofk, n.dsf}
                                              : std::vector<String>{u"OBJECTID", n.opk, n.osf};
  std::vector<String> firstFields = n.out;
  firstFields.insert(firstFields.end(), first.begin(), first.end());
  const String join = GenerateInnerJoinQuery(firstFields, second, JoinOf(n), false, {});

  // Each subtype of the record's side with the subtypes of the other side that a rule allows.
  std::map<int32_t, std::vector<int32_t>> pairs;
  for (const auto& rule : info.Rules) {
    const int32_t key = n.origin ? rule.OriginSubtype : rule.DestinationSubtype;
    pairs[key].push_back(n.origin ? rule.DestinationSubtype : rule.OriginSubtype);
  }
  String condition;
  for (const auto& [key, codes] : pairs) {
    if (g.empty() || codes.empty()) continue;
    String tests;
    for (size_t i = 0; i < codes.size(); ++i) {
      if (i) tests += u" OR ";
      tests += u"D." + g + Format(u" = %d", codes[i]);
    }
    if (!f.empty()) {
      condition += condition.empty() ? u"(" : u"OR (";
      condition += u"O." + f + Format(u" = %d", key) + u" AND NOT (" + tests + u")) ";
    } else {
      condition += (condition.empty() ? u"" : u" AND") + String(u" NOT (") + tests + u")";
    }
  }
  if (!f.empty() && !pairs.empty()) {
    String keys;
    for (const auto& [key, codes] : pairs) keys += (keys.empty() ? u"" : u",") + Format(u"%d", key);
    if (!condition.empty()) condition += u"OR ";
    condition += u"O." + f + u" NOT IN (" + keys + u") OR O." + f + u" IS NULL ";
  }
  String query = u"SELECT DISTINCT " + Joined(n.out) + u" FROM (" + join;
  if (!condition.empty()) query += u" WHERE " + condition;
  return query + u")";
}

/// The rows with more (maximum) or fewer (minimum) related rows than a rule of their subtypes
/// permits; empty when no rule gives such a bound. One builder serves both ends: the origin end
/// counts related destination rows, the destination end related origin rows.
String RuleCardinalityQuery(const Names& n, const VettorRelationshipClassInfo& info, bool minimum) {
  const std::vector<String> first = n.origin
                                        ? std::vector<String>{u"OBJECTID", n.gid, n.opk, n.osf}
                                        : std::vector<String>{u"OBJECTID", n.gid, OwnKey(n), n.dsf};
  const std::vector<String> second =
      n.origin ? std::vector<String>{n.ofk, n.dsf} : std::vector<String>{u"OBJECTID", n.opk, n.osf};
  const String join = GenerateInnerJoinQuery(first, second, JoinOf(n), true, {});
  std::vector<String> select{u"count"};
  select.insert(select.end(), n.out.begin(), n.out.end());
  // The rows of the record's own table are counted, so the destination side groups by its own
  // rows, not by a key of the origin's.
  const String group = n.origin ? u"O." + n.opk : String(u"O.OBJECTID");
  const bool firstFilter = n.origin ? info.OriginHasSubtype && !n.osf.empty()
                                    : info.DestinationHasSubtype && !n.dsf.empty();
  const bool secondFilter = n.origin ? info.DestinationHasSubtype && !n.dsf.empty()
                                     : info.OriginHasSubtype && !n.osf.empty();
  const String& f = n.origin ? n.osf : n.dsf;
  const String& g = n.origin ? n.dsf : n.osf;
  std::vector<String> parts;
  for (const auto& rule : info.Rules) {
    const int32_t bound =
        n.origin
            ? (minimum ? rule.DestinationMinimumCardinality : rule.DestinationMaximumCardinality)
            : (minimum ? rule.OriginMinimumCardinality : rule.OriginMaximumCardinality);
    if (bound < 0) continue;
    const int32_t own = n.origin ? rule.OriginSubtype : rule.DestinationSubtype;
    const int32_t other = n.origin ? rule.DestinationSubtype : rule.OriginSubtype;
    String clause;
    if (firstFilter) clause += u"O." + f + Format(u" = %d", own);
    if (secondFilter)
      clause += (firstFilter ? u" AND " : u"") + String(u"D.") + g + Format(u" = %d", other);
    String having = u" GROUP BY " + group +
                    (minimum ? u" HAVING COUNT(*) < " : u" HAVING COUNT(*) > ") +
                    Format(u"%d", bound);
    // Each part names its own limit, since the parts of one statement test different rules.
    std::vector<String> tagged = select;
    tagged.push_back(Format(u"%d AS ", bound) + String(kVettorRelationshipLimitColumn));
    String part =
        (n.origin ? u"SELECT " : u"SELECT DISTINCT ") + Joined(tagged) + u" FROM (" + join;
    if (!clause.empty()) part += u" WHERE " + clause;
    parts.push_back(part + having + u" )");
  }
  String text;
  for (size_t i = 0; i < parts.size(); ++i) text += (i ? u" UNION ALL " : u"") + parts[i];
  return text;
}

void AddSubtypeRuleQueries(const Names& n, const VettorRelationshipClassInfo& info,
                           VettorDataManagerRecord::RelationshipQueries& queries) {
  if (!(info.OriginHasSubtype && !n.osf.empty()) &&
      !(info.DestinationHasSubtype && !n.dsf.empty())) {
    return;
  }
  Append(queries,
         n.origin ? Kind::OriginSubtypeNoRelatedOnRules : Kind::DestinationSubtypeNoRelatedOnRules,
         GetRelationshipNonRelatedSubtypeQuery(n, info));
}

void AddRuleCardinalityQueries(const Names& n, const VettorRelationshipClassInfo& info,
                               VettorDataManagerRecord::RelationshipQueries& queries) {
  const String tooMany = RuleCardinalityQuery(n, info, false);
  const String tooFew = RuleCardinalityQuery(n, info, true);
  if (!tooMany.empty()) {
    Append(queries, n.origin ? Kind::DestinationTooManyKeysOnRules : Kind::OriginTooManyKeysOnRules,
           tooMany);
  }
  if (!tooFew.empty()) {
    Append(queries, n.origin ? Kind::DestinationTooLessKeysOnRules : Kind::OriginTooLessKeysOnRules,
           tooFew);
  }
}

}  // namespace

std::unordered_map<String, VettorDataManagerRecord::RelationshipQueries>
VettorDataManagerRecord::GetRelationshipQueryExpression(
    const BString& relationshipClass, bool unreferencedOrNull, bool orphanOrNull, bool cardinality,
    bool relationshipRule,
    const std::map<String, std::shared_ptr<VettorDataManagerRecord>>& records) {
  if (m_RelationshipClassCache.empty()) CacheAllRelationshipClsses();
  m_RelationshipQueryCache.clear();
  RelationshipQueries queries;
  const String className(relationshipClass.View());
  // A rule may spell the class otherwise than the class does: names of datasets do not tell case
  // apart, and the rule's fields were staged under its class found so.
  auto entry = m_RelationshipClassCache.find(className);
  if (entry == m_RelationshipClassCache.end()) {
    entry = std::ranges::find_if(m_RelationshipClassCache, [&](const auto& cached) {
      return EqualsNoCase(cached.first, className);
    });
  }
  const auto tableOf = [&](const String& name) -> std::optional<String> {
    const auto found = records.find(name);
    if (found == records.end() || !found->second) return std::nullopt;
    return Name(found->second->m_SQLiteTableName);
  };
  if (entry != m_RelationshipClassCache.end()) {
    const VettorRelationshipClassInfo& info = entry->second;
    Names n;
    n.manyToMany = info.Cardinality == qeltRelCardinalityManyToMany;
    n.origin = info.Role == qeltRelRoleOrigin;
    const auto to = tableOf(info.OriginClassName);
    const auto td = tableOf(info.DestinationClassName);
    const auto tr = n.manyToMany ? tableOf(entry->first) : std::optional<String>(String());
    // A class whose tables are not staged in this run gives no queries.
    if (to && td && tr) {
      n.to = *to;
      n.td = *td;
      n.tr = *tr;
      n.opk = Name(info.OriginPrimaryKey);
      n.ofk = Name(info.OriginForeignKey);
      n.dpk = Name(info.DestinationPrimaryKey);
      n.dfk = Name(info.DestinationForeignKey);
      n.osf = Name(info.OriginSubtypeFieldName);
      n.dsf = Name(info.DestinationSubtypeFieldName);
      n.gid = Name(m_GlobalIDFieldName);
      n.out = {u"objectid", n.gid};
      if (unreferencedOrNull || orphanOrNull) AddKeyQueries(n, queries);
      // A many-to-many class permits many rows at either end, so it has no one-to-one count.
      if (cardinality && !n.manyToMany) AddOneToOneCardinalityQueries(n, queries);
      if (relationshipRule && !info.Rules.empty()) {
        AddSubtypeRuleQueries(n, info, queries);
        AddRuleCardinalityQueries(n, info, queries);
      }
    }
  }
  m_RelationshipQueryCache[className] = queries;
  return m_RelationshipQueryCache;
}

}  // namespace morvath
