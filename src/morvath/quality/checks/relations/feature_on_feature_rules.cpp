/*
 * Turns attribute rules into records for the check and sorts them into groups by the features to
 * compare. AddRule is the way in: it has ReadRuleParameters pick the reader for the rule type,
 * notes the name of the kind, then files the record under its group and dataset. Limits that can't
 * be read raise an exception, which AddRule turns into a log message and a refusal. The rest
 * prepares an attribute clause for SQL: the text is cut into tokens, and the fields of known
 * comparisons get the alias of their table.
 */
#include <boost/lexical_cast.hpp>

#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/time/clock.h"
#include "morvath/quality/checks/check_run.h"
#include "morvath/quality/checks/relations/feature_on_feature_check.h"
#include "morvath/quality/utilities/check_logging.h"
#include "morvath/quality/utilities/feature_sets.h"
#include "morvath/quality/utilities/rule_parameters.h"

namespace morvath {
namespace {

struct RuleKind {
  int32_t ruleType;
  TextView name;
};

// The intersection count type has no entry, so AddCheckKindName adds no name for it.
constexpr RuleKind kKindNames[] = {
    {qeltVettorFeatureOnFeature, u"Duplicate Feature"},
    {qeltVettorSpatialRelation, u"Feature On Feature"},
    {qeltVettorUnnecessaryPolygonBoundary, u"Unnecessary Polygon Boundaries"},
    {qeltVettorUnnecessaryNode, u"Unnecessary Nodes"},
};

// Maps a parameter word to the number stored as the record's relation. No entry uses 0, which
// stands for an unknown word.
struct RelationWord {
  TextView word;
  int32_t relation;
};

/// Matched exactly: "Touches" is no relation.
constexpr RelationWord kRelationWords[] = {
    {u"intersects", 1}, {u"touches", 4},  {u"overlaps", 5}, {u"crosses", 6},
    {u"within", 7},     {u"contains", 8}, {u"relation", 9},
};

/// The text of a parameter that holds a non-empty text; nothing otherwise.
std::optional<String> TextParameter(IGPAttributeRule* rule, TextView name) {
  // The variant stays in a local because text is only a view. A value of another type, such as a
  // number, counts as absent.
  const Variant value = VettorUtilities::GetRuleParameter(rule, name);
  const TextView text = TextOf(value);
  if (value.vt != VT_BSTR || text.empty()) return std::nullopt;
  return String(text);
}

// Leaves the field alone when the parameter is absent or empty, so whatever the record held before
// stands.
void ReadText(IGPAttributeRule* rule, TextView name, String& field) {
  if (auto text = TextParameter(rule, name)) field = std::move(*text);
}

int32_t RelationOfWord(TextView word) {
  for (const auto& [known, relation] : kRelationWords) {
    if (word == known) return relation;
  }
  return 0;
}

/// A signed decimal whole number of 32 bits, with an optional sign and nothing else.
int32_t ReadLimit(const String& text) { return boost::lexical_cast<int32_t>(ToUtf8(text)); }

}  // namespace

void VettorFeatureOnFeatureCheck::ReadFeatureOnFeatureParameters(
    IGPAttributeRule* rule, VettorFeatureOnFeatureRule& record) {
  // A rule without a parameter set gets -1, which differs from the 0 given below for a relation
  // that is missing or unknown.
  if (!VettorUtilities::GetRuleParameters(rule)) {
    record.relation = -1;
    return;
  }
  ReadText(rule, u"featurestocompare", record.featuresToCompare);
  const auto relation = TextParameter(rule, u"spatialrelation");
  record.relation = relation ? RelationOfWord(*relation) : 0;
  record.tolerance = ToDouble(VettorUtilities::GetRuleParameter(rule, u"tolerance")).value_or(0.0);
  // Code and factor stay 0 when no unit is given.
  record.unitFactor = 0;
  record.unitCode = 0;
  if (const auto unit = TextParameter(rule, u"unit")) {
    double factor = 0;
    record.unitCode = VettorUtilities::GetLinearUnitCode(*unit, &factor);
    record.unitFactor = factor;
  }
  record.invertRelation =
      ToBool(VettorUtilities::GetRuleParameter(rule, u"invertRelation")).value_or(false);
  // Holds a comparison clause here, while the duplicate and unnecessary feature readers put a list
  // of ignored names into the same field. The rule type tells FilterRelationsByAttributes which it
  // is.
  ReadText(rule, u"attributecomparison", record.attributeParameter);
  ReadText(rule, u"customrelation", record.customRelation);
}

void VettorFeatureOnFeatureCheck::ReadDuplicateFeatureParameters(
    IGPAttributeRule* rule, VettorFeatureOnFeatureRule& record) {
  ReadText(rule, u"featurestocompare", record.featuresToCompare);
  ReadText(rule, u"ignoreattributes", record.attributeParameter);
}

void VettorFeatureOnFeatureCheck::ReadUnnecessaryFeatureParameters(
    IGPAttributeRule* rule, VettorFeatureOnFeatureRule& record) {
  ReadText(rule, u"ignoreattributes", record.attributeParameter);
}

void VettorFeatureOnFeatureCheck::ReadIntersectionCountParameters(
    IGPAttributeRule* rule, VettorFeatureOnFeatureRule& record) {
  ReadText(rule, u"featurestocompare", record.featuresToCompare);
  ReadText(rule, u"evaluationgoal", record.evaluationGoal);
  // All three limits must be given, whatever the goal: an absent one leaves an empty text, which
  // ReadLimit rejects by throwing boost::bad_lexical_cast. So 12 and -3 are read, while 1.5 or
  // 3000000000, too large for 32 bits, end the read.
  String value, upper, lower;
  ReadText(rule, u"intersectioncountvaluelimit", value);
  ReadText(rule, u"intersectioncountupperlimit", upper);
  ReadText(rule, u"intersectioncountlowerlimit", lower);
  record.intersectionCountLowerLimit = ReadLimit(lower);
  record.intersectionCountUpperLimit = ReadLimit(upper);
  record.intersectionCountValueLimit = ReadLimit(value);
}

VettorFeatureOnFeatureRule VettorFeatureOnFeatureCheck::ReadRuleParameters(IGPAttributeRule* rule) {
  const VettorCheckRuleInfo info = GetRuleInfo(rule);
  const int32_t ruleType =
      ToInt32(VettorUtilities::GetRuleParameter(rule, u"VettorRuleType")).value_or(99);
  VettorFeatureOnFeatureRule record;
  switch (ruleType) {
    case qeltVettorSpatialRelation:
      ReadFeatureOnFeatureParameters(rule, record);
      break;
    case qeltVettorFeatureOnFeature:
      // The type fixes the relation here; only the spatial relation type reads it from a
      // parameter.
      record.relation = 0;
      ReadDuplicateFeatureParameters(rule, record);
      break;
    case qeltVettorUnnecessaryPolygonBoundary:
    case qeltVettorUnnecessaryNode:
      record.relation = qeltSpatialRelTouches;
      ReadUnnecessaryFeatureParameters(rule, record);
      break;
    case qeltVettorIntersectionCount:
      record.relation = qeltSpatialRelIntersects;
      ReadIntersectionCountParameters(rule, record);
      break;
    default:
      // A record that runs nothing: every number -1 and every text empty.
      return record;
  }
  record.ruleType = ruleType;
  record.compositeRuleId = info.compositeRuleId;
  record.isComposite = info.isComposite;
  record.errorMessage = info.errorMessage;
  record.errorNumber = info.errorNumber;
  record.ruleId = info.ruleId;
  return record;
}

// Returns false, with nothing filed, for a null rule, an empty dataset name or unreadable limits.
// Otherwise it returns true, even when the rule id was filed before and the record is dropped as a
// repeat.
bool VettorFeatureOnFeatureCheck::AddRule(const String& datasetName, IGPAttributeRule* rule) {
  if (!rule || datasetName.empty()) return false;
  VettorFeatureOnFeatureRule record;
  try {
    record = ReadRuleParameters(rule);
  } catch (const boost::bad_lexical_cast&) {
    int32_t ruleId = -1;
    rule->get_ID(&ruleId);
    VettorUtilities::AddLogMessage(
        Format(u"The intersection count limits of rule %d are not whole numbers; the rule is "
               u"not run",
               ruleId),
        SteadyMilliseconds());
    return false;
  }
  // Only these three types name the features to compare. For the others the dataset is set against
  // itself, so its own name becomes the group key.
  if (record.ruleType != qeltVettorFeatureOnFeature &&
      record.ruleType != qeltVettorSpatialRelation &&
      record.ruleType != qeltVettorIntersectionCount) {
    record.featuresToCompare = datasetName;
  }
  AddCheckKindName(record.ruleType);
  // Case is ignored and the first spelling stays: after Roads, a rule for ROADS joins the group
  // Roads. A new group is made only when none matches, so no two groups share a key.
  for (VettorFeatureOnFeatureRuleGroup& group : ruleGroups_) {
    if (EqualsNoCase(group.key, record.featuresToCompare)) {
      AddRuleToGroup(group, datasetName, record);
      return true;
    }
  }
  VettorFeatureOnFeatureRuleGroup group;
  group.key = record.featuresToCompare;
  group.rulesByDataset[datasetName] = {record};
  group.ruleIdsByDataset[datasetName] = {record.ruleId};
  ruleGroups_.push_back(std::move(group));
  return true;
}

// Keeps the records of a dataset and the list of their ids in step. If either map lacks the
// dataset, both entries are written afresh with this one record.
void VettorFeatureOnFeatureCheck::AddRuleToGroup(VettorFeatureOnFeatureRuleGroup& group,
                                                 const String& datasetName,
                                                 const VettorFeatureOnFeatureRule& record) {
  const auto rules = group.rulesByDataset.find(datasetName);
  const auto ids = group.ruleIdsByDataset.find(datasetName);
  if (rules == group.rulesByDataset.end() || ids == group.ruleIdsByDataset.end()) {
    group.rulesByDataset[datasetName] = {record};
    group.ruleIdsByDataset[datasetName] = {record.ruleId};
    return;
  }
  // The first record of a rule id wins; a later one is ignored even if its parameters differ.
  if (std::ranges::none_of(rules->second, [&](const VettorFeatureOnFeatureRule& filed) {
        return filed.ruleId == record.ruleId;
      })) {
    rules->second.push_back(record);
  }
  if (std::ranges::find(ids->second, record.ruleId) == ids->second.end()) {
    ids->second.push_back(record.ruleId);
  }
}

void VettorFeatureOnFeatureCheck::AddCheckKindName(int32_t ruleType) {
  for (const auto& [type, name] : kKindNames) {
    if (type != ruleType) continue;
    AppendCheckKindName(kindsText_, name);
    return;
  }
}

namespace {

/// A quoted name is in double quotes; a quoted text in single quotes.
enum class TokenKind { space, name, quotedName, quoted, other };

// A half-open stretch of the clause, begin included and end not. It holds positions, so it fits
// only the text it was cut from.
struct Token {
  TokenKind kind;
  size_t begin;
  size_t end;
};

// Code units above 0x7F count as letters, so accented names and both halves of a surrogate pair
// stay in one token.
bool IsNameStart(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c > 0x7F;
}

bool IsNamePart(char16_t c) { return IsNameStart(c) || (c >= u'0' && c <= u'9'); }

bool IsOperatorUnit(char16_t c) { return c == u'=' || c == u'<' || c == u'>' || c == u'!'; }

/// The clause cut into blanks, names (a dotted name is one), quoted texts and names, runs of
/// comparison operators, and single other characters, numbers among them.
std::vector<Token> Tokenize(const String& clause) {
  // Tokens cover the text without gaps, and each branch moves at least one character on, so the
  // loop ends. ROAD_ID<=B2 gives ROAD_ID, <= and B2; an operator run is taken whole, so <= is
  // never mistaken for <.
  std::vector<Token> tokens;
  size_t at = 0;
  while (at < clause.size()) {
    const size_t begin = at;
    const char16_t c = clause[at];
    TokenKind kind = TokenKind::other;
    if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
      kind = TokenKind::space;
      while (at < clause.size() && (clause[at] == u' ' || clause[at] == u'\t' ||
                                    clause[at] == u'\r' || clause[at] == u'\n')) {
        ++at;
      }
    } else if (c == u'\'' || c == u'"') {
      kind = c == u'"' ? TokenKind::quotedName : TokenKind::quoted;
      ++at;
      // A text that is never closed runs to the end of the clause.
      while (at < clause.size()) {
        if (clause[at] == c) {
          // A doubled quote stands for one and keeps the text open.
          if (at + 1 < clause.size() && clause[at + 1] == c) {
            at += 2;
            continue;
          }
          ++at;
          break;
        }
        ++at;
      }
    } else if (IsNameStart(c)) {
      // Dots belong to the token, so t.NAME doesn't match a field NAME, and a name that already
      // has a prefix gets no second one.
      kind = TokenKind::name;
      while (at < clause.size() && (IsNamePart(clause[at]) || clause[at] == u'.')) ++at;
    } else if (c >= u'0' && c <= u'9') {
      while (at < clause.size() && (IsNamePart(clause[at]) || clause[at] == u'.')) ++at;
    } else if (IsOperatorUnit(c)) {
      while (at < clause.size() && IsOperatorUnit(clause[at])) ++at;
    } else {
      ++at;
    }
    tokens.push_back({kind, begin, at});
  }
  return tokens;
}

TextView TokenText(const String& clause, const Token& token) {
  return TextView(clause).substr(token.begin, token.end - token.begin);
}

/// Whether the token is a name, bare or in double quotes, that names the field.
bool NamesField(const String& clause, const Token& token, TextView field) {
  const TextView text = TokenText(clause, token);
  if (token.kind == TokenKind::name) return EqualsNoCase(text, field);
  // The size check turns down a lone quote, which would otherwise pass as both the opening and the
  // closing one.
  if (token.kind != TokenKind::quotedName || text.size() < 2 || text.back() != u'"') return false;
  String name;
  const TextView inside = text.substr(1, text.size() - 2);
  for (size_t i = 0; i < inside.size(); ++i) {
    name += inside[i];
    // A doubled quote stands for one.
    if (inside[i] == u'"') ++i;
  }
  return EqualsNoCase(name, field);
}

/// Whether the token spells the comparison's operator; "!=" stands for "<>" too.
bool IsOperator(TextView text, int32_t comparison) {
  // A comparison that has no operator text matches nothing.
  const TextView wanted = VettorUtilities::GetSqlOperatorString(comparison);
  return !wanted.empty() && (text == wanted || (comparison == 2 && text == u"!="));
}

}  // namespace

// Lets the joined tables share column names: in ROAD = STREET the fields start at 0 and 7, and the
// result is a.ROAD = b.STREET. Only a field, its operator and its counterpart in a row, with
// blanks allowed between, are changed. Words in single quotes are left alone, and a comparison
// that isn't found changes nothing and is no failure.
HRESULT VettorFeatureOnFeatureCheck::QualifyAttributeComparisonClause(
    String& clause, const std::vector<QueryBuilderClause>& comparisons) {
  const std::vector<Token> tokens = Tokenize(clause);
  // The names to qualify, by their position in the clause: "a." before a left field, "b." before
  // a right one.
  std::vector<std::pair<size_t, TextView>> prefixes;
  std::vector<bool> taken(tokens.size(), false);
  for (const QueryBuilderClause& comparison : comparisons) {
    for (size_t i = 0; i < tokens.size(); ++i) {
      // The search goes on after a match, so repeats of a comparison in the text are qualified
      // too. Skipping taken tokens keeps a comparison listed twice from adding its prefixes twice.
      if (taken[i] || !NamesField(clause, tokens[i], comparison.field)) continue;
      size_t op = i + 1;
      while (op < tokens.size() && tokens[op].kind == TokenKind::space) ++op;
      if (op >= tokens.size() ||
          !IsOperator(TokenText(clause, tokens[op]), comparison.comparison)) {
        continue;
      }
      size_t right = op + 1;
      while (right < tokens.size() && tokens[right].kind == TokenKind::space) ++right;
      if (right >= tokens.size() || !NamesField(clause, tokens[right], comparison.value)) {
        continue;
      }
      taken[i] = taken[right] = true;
      prefixes.emplace_back(tokens[i].begin, u"a.");
      prefixes.emplace_back(tokens[right].begin, u"b.");
    }
  }
  // Matches come in the order of the comparisons, not of the text. Sorting and then inserting from
  // the end keeps the earlier positions valid; put in first at 0, "a." would move STREET from 7 to
  // 9.
  std::ranges::sort(prefixes);
  for (auto prefix = prefixes.rbegin(); prefix != prefixes.rend(); ++prefix) {
    clause.insert(prefix->first, prefix->second);
  }
  return S_OK;
}

}  // namespace morvath
