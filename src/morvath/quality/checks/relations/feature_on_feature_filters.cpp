/*
 * Narrows a list of related primary and secondary features. The attribute filter stages the pairs
 * in a SQLite working table, joins it with the rows of both datasets and refills the same list
 * with the pairs that pass; the rule type decides what passes. Two more filters work in memory:
 * one drops repeated and reversed pairs, the other totals intersection points per primary and
 * keeps the pairs of those that meet the goal. The working tables have fixed names, so two
 * attribute filters must not overlap on one database.
 */
#include <algorithm>
#include <set>
#include <unordered_set>

#include "morvath/linearref/queries/select_queries.h"
#include "morvath/linearref/queries/string_utils.h"
#include "morvath/model/errors/tables.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/sqlite/sql_names.h"
#include "morvath/quality/checks/count_checks.h"
#include "morvath/quality/checks/relations/feature_on_feature_check.h"
#include "morvath/quality/manager/data_manager.h"
#include "morvath/quality/utilities/common_fields.h"
#include "morvath/quality/utilities/evaluation_goals.h"
#include "morvath/quality/utilities/feature_sets.h"
#include "morvath/quality/utilities/quality_names.h"
#include "morvath/quality/utilities/rule_parameters.h"
#include "morvath/quality/utilities/shape_buffers.h"
#include "morvath/quality/utilities/spatial_references.h"

namespace morvath {
namespace {

constexpr TextView kRelationTable = u"relationIDTable";
constexpr TextView kOutputTable = u"outputTableFOF";

// Both working tables share this layout, and its order is a contract: StageRelationTable fills
// rows by position, and the readers take primary id, GUID and secondary id from positions 0, 1 and
// 2.
const std::vector<VettorDataManager::ColumnDeclaration>& RelationColumns() {
  static const std::vector<VettorDataManager::ColumnDeclaration> columns{
      {u"primaryID", qeltFieldTypeOID},
      {u"Guid", qeltFieldTypeString},
      {u"secondaryID", qeltFieldTypeOID}};
  return columns;
}

String Quoted(TextView name) { return FromUtf8(sqlite::QuoteName(name)); }

/// The rows of the secondary dataset that the join compares with: its staged table, together with
/// the rows staged beside it for the rules that read beyond the validated selection.
String SecondaryRowSource(VettorDataManager& manager, TextView table) {
  // For a table Roads this looks for Roads_Extended. UNION ALL matches columns by position, so
  // both tables need the same columns in the same order. It doesn't merge equal rows, so a feature
  // staged in both would join twice.
  const String extended = String(table) + u"_Extended";
  if (!manager.TableExists(BString(extended), true)) return Quoted(table);
  return u"(SELECT * FROM " + Quoted(table) + u" UNION ALL SELECT * FROM " + Quoted(extended) +
         u")";
}

/// Only S_FALSE ends the rows; a failed step fails the read.
HRESULT ReadPairs(VettorSelectCursor& cursor, std::vector<VettorRelatedPair>& pairs) {
  // Rows are added to what the list already holds, and those read before a failure stay in it.
  for (;;) {
    const HRESULT step = cursor.Next();
    if (step == S_FALSE) return S_OK;
    if (step != S_OK) return E_FAIL;
    int64_t primaryId = 0, secondaryId = 0;
    BString globalId;
    if (FAILED(cursor.GetInteger64(0, &primaryId)) || FAILED(cursor.GetString(1, &globalId)) ||
        FAILED(cursor.GetInteger64(2, &secondaryId))) {
      return E_FAIL;
    }
    pairs.push_back({static_cast<uint64_t>(primaryId),
                     VettorUtilities::StringToGuid(globalId.View()),
                     static_cast<uint64_t>(secondaryId)});
  }
}

/// The comparable columns of the dataset, less those that the rule ignores.
std::vector<String> ComparedColumns(const VettorDataManager& manager, TextView dataset,
                                    const String& ignored) {
  std::vector<String> columns = manager.GetJoinQueryFieldsForTable(dataset, BString(ignored), true);
  std::unordered_set<String> leftOut;
  // Both sides are lowered before the match, so an ignored name Status also removes a column
  // STATUS.
  for (const String& name : VettorUtilities::SplitNameList(ignored)) leftOut.insert(ToLower(name));
  std::erase_if(columns, [&](const String& column) { return leftOut.contains(ToLower(column)); });
  return columns;
}

}  // namespace

// Rebuilds the working table from nothing, so that rows of an earlier rule can't join in. The list
// isn't changed here; FilterRelationsByAttributes empties it only after this has succeeded.
HRESULT VettorFeatureOnFeatureCheck::StageRelationTable(
    const BString& table, const std::vector<VettorRelatedPair>& pairs) {
  if (FAILED(dataManager_->DropTable(table))) return E_FAIL;
  if (FAILED(dataManager_->CreateTable(table, RelationColumns()))) return E_FAIL;
  std::vector<VettorDataManager::Row> rows;
  rows.reserve(pairs.size());
  for (const VettorRelatedPair& pair : pairs) {
    // SQLite integers are signed, hence the casts; casting back on reading restores the unsigned
    // ids.
    rows.push_back(
        {{Variant(static_cast<int64_t>(pair.primaryObjectId)), qeltFieldTypeOID},
         {Variant(VettorLocationReferencing::StringUtils::GuidToString(pair.primaryGlobalId)),
          qeltFieldTypeString},
         {Variant(static_cast<int64_t>(pair.secondaryObjectId)), qeltFieldTypeOID}});
  }
  return FAILED(dataManager_->InsertRows(table, rows)) ? E_FAIL : S_OK;
}

// Three rule types compare column values, the spatial relation type applies its own clause, and
// other types leave the list as it is. Once staged, the list stays empty until the results are
// read, so its content means nothing after E_FAIL. A missing table is reported by an exception
// rather than the return code, so callers have to handle both.
HRESULT VettorFeatureOnFeatureCheck::FilterRelationsByAttributes(
    const String& primaryDataset, const String& secondaryDataset, const String& attributeParameter,
    int32_t ruleType, int32_t ruleId, std::vector<VettorRelatedPair>& pairs) {
  if (!dataManager_) return E_FAIL;
  const String primaryTable(dataManager_->GetSQLiteTableName(BString(primaryDataset)).View());
  const String secondaryTable(dataManager_->GetSQLiteTableName(BString(secondaryDataset)).View());
  if (primaryTable.empty() || secondaryTable.empty()) throw fdoError{kErrorTableNotFound};
  const BString relationTable(kRelationTable);

  const bool equalAttributes = ruleType == qeltVettorFeatureOnFeature ||
                               ruleType == qeltVettorUnnecessaryPolygonBoundary ||
                               ruleType == qeltVettorUnnecessaryNode;
  if (equalAttributes) {
    std::vector<String> primaryColumns =
        ComparedColumns(*dataManager_, primaryDataset, attributeParameter);
    std::vector<String> secondaryColumns =
        ComparedColumns(*dataManager_, secondaryDataset, attributeParameter);
    // With no column left on one side there is nothing to compare, and every pair stays. This has
    // to come before the list is cleared.
    if (primaryColumns.empty() || secondaryColumns.empty()) return S_OK;
    if (FAILED(StageRelationTable(relationTable, pairs))) return E_FAIL;
    pairs.clear();

    const String primarySource = Quoted(primaryTable);
    const String secondarySource = SecondaryRowSource(*dataManager_, secondaryTable);
    std::vector<VettorAttributeComparisonHelper> comparisons{
        {String(kRelationTable), u"s", primarySource, u"a", {{u"primaryID", u"objectid"}}},
        {String(kRelationTable), u"s", secondarySource, u"b", {{u"secondaryID", u"objectid"}}}};
    VettorUtilities::GetCommonFieldNames(primarySource, u"a", primaryColumns, secondarySource, u"b",
                                         secondaryColumns, comparisons);
    // Quoting lets column names that are reserved words or hold unusual characters pass through
    // the SQL.
    for (auto& [left, right] : comparisons.back().fieldPairs) {
      left = Quoted(left);
      right = Quoted(right);
    }
    // ReadPairs reads by position, so the three working table columns must stay first and in this
    // order.
    const std::vector<VettorLocationReferencing::QueryUtils::AliasedColumn> select{
        {u"primaryID", u"s", String(kRelationTable)},
        {u"Guid", u"s", String(kRelationTable)},
        {u"secondaryID", u"s", String(kRelationTable)},
        {String(), u"a", primarySource},
        {String(), u"b", secondarySource}};
    const String sql =
        VettorLocationReferencing::QueryUtils::CreateSelectQuery(select, comparisons);
    std::shared_ptr<VettorSelectCursor> cursor;
    if (FAILED(dataManager_->Select(BString(sql), cursor)) || !cursor) return E_FAIL;
    if (FAILED(ReadPairs(*cursor, pairs))) return E_FAIL;
    // SQLite refuses to drop a table that a statement is still reading, so the cursor is let go
    // first.
    cursor.reset();
    return FAILED(dataManager_->DropTable(relationTable)) ? E_FAIL : S_OK;
  }

  if (ruleType != qeltVettorSpatialRelation) return S_OK;
  if (attributeParameter.empty()) return S_OK;
  if (FAILED(StageRelationTable(relationTable, pairs))) return E_FAIL;
  pairs.clear();
  std::vector<QueryBuilderClause> comparisons;
  if (FAILED(VettorUtilities::ExtractWhereClauseComparisons(attributeParameter, comparisons))) {
    return E_FAIL;
  }
  // In each comparison, field is a column of the primary and value one of the secondary. Each name
  // enters its index once: A = B AND A < C gives A on the left, and B and C on the right.
  std::vector<String> leftFields, rightFields;
  for (const QueryBuilderClause& comparison : comparisons) {
    if (std::ranges::find(leftFields, comparison.field) == leftFields.end()) {
      leftFields.push_back(comparison.field);
    }
    if (std::ranges::find(rightFields, comparison.value) == rightFields.end()) {
      rightFields.push_back(comparison.value);
    }
  }
  // Named for the rule, since an index of the name that exists already is kept as it is.
  std::vector<String> relationColumns{u"primaryID", u"Guid", u"secondaryID"};
  // The third index can have a fixed name, because its table has just been rebuilt and SQLite
  // drops a table's indexes with the table.
  if (FAILED(dataManager_->CreateIndex(primaryDataset, Format(u"primaryFieldIdx%d", ruleId),
                                       leftFields)) ||
      FAILED(dataManager_->CreateIndex(secondaryDataset, Format(u"secondaryFieldIdx%d", ruleId),
                                       rightFields)) ||
      FAILED(dataManager_->CreateIndex(kRelationTable, u"spatialRelationIdx", relationColumns))) {
    return E_FAIL;
  }
  // Qualifying edits the text in place, so it works on a copy. Its prefixes must match the aliases
  // a and b below, or a column that both tables have would be ambiguous.
  String clause = attributeParameter;
  QualifyAttributeComparisonClause(clause, comparisons);
  const BString outputTable(kOutputTable);
  if (FAILED(dataManager_->DropTable(outputTable)) ||
      FAILED(dataManager_->CreateTable(outputTable, RelationColumns()))) {
    return E_FAIL;
  }
  // The brackets around the clause matter: AND binds tighter than OR, so in a.X = b.X OR a.Y = b.Y
  // the second half would otherwise escape the id joins. The clause is passed as an argument, so a
  // percent sign in it stays plain text. No order is requested, so the pairs may come back in a
  // different one.
  const String insert = Format(
      u"INSERT INTO %s (primaryID, Guid, secondaryID) SELECT s.primaryID, s.Guid, "
      u"s.secondaryID FROM %s a, %s b, %s s WHERE s.primaryID = a.objectid AND "
      u"s.secondaryID = b.objectid AND (%s)",
      String(kOutputTable), Quoted(primaryTable), SecondaryRowSource(*dataManager_, secondaryTable),
      String(kRelationTable), clause);
  if (FAILED(dataManager_->ExecuteSql(BString(insert)))) return E_FAIL;
  std::vector<std::vector<Variant>> rows;
  if (FAILED(dataManager_->ReadTableRows(
          outputTable, {qeltFieldTypeOID, qeltFieldTypeString, qeltFieldTypeOID}, rows))) {
    return E_FAIL;
  }
  for (const auto& row : rows) {
    pairs.push_back({static_cast<uint64_t>(ToInt64(row[0]).value_or(0)),
                     VettorUtilities::StringToGuid(TextOf(row[1])),
                     static_cast<uint64_t>(ToInt64(row[2]).value_or(0))});
  }
  return FAILED(dataManager_->DropTable(relationTable)) ? E_FAIL : S_OK;
}

// Keeps the first pair for each two features, whichever way round: (1,2), (2,1), (1,2), (3,3)
// becomes (1,2), (3,3). Only object ids are compared, so both sides must come from one dataset;
// across two, (1,2) and (2,1) name different features and the second would be lost.
std::vector<VettorRelatedPair> VettorFeatureOnFeatureCheck::RemoveReversedPairs(
    const std::vector<VettorRelatedPair>& pairs) {
  std::vector<VettorRelatedPair> kept;
  std::set<std::pair<uint64_t, uint64_t>> seen;
  for (const VettorRelatedPair& pair : pairs) {
    const std::pair<uint64_t, uint64_t> forward{pair.primaryObjectId, pair.secondaryObjectId};
    const std::pair<uint64_t, uint64_t> reversed{pair.secondaryObjectId, pair.primaryObjectId};
    if (seen.contains(forward) || seen.contains(reversed)) continue;
    seen.insert(forward);
    seen.insert(reversed);
    kept.push_back(pair);
  }
  return kept;
}

// Adds up the points where a primary meets its secondaries: 2 on one and 1 on another make 3, and
// that total is held against the goal. A primary without a pair isn't evaluated. Results are
// appended to countGeometries, which isn't cleared here.
std::vector<VettorRelatedPair> VettorFeatureOnFeatureCheck::EvaluateIntersectionCounts(
    const std::vector<VettorRelatedPair>& pairs, const FeaturesById& primaryById,
    const FeaturesById& secondaryById, const VettorFeatureOnFeatureRule& rule,
    const VettorSpatialJoinConfig& settings, ISpatialReference* reference,
    std::vector<VettorErrorGeometryResult>& countGeometries) {
  // The primaries in the order first met, each with the secondaries related to it.
  std::vector<uint64_t> order;
  // A hash map has no fixed order, so the sequence is kept apart: pairs (5,8), (5,9), (7,8) give 5
  // with 8 and 9, then 7 with 8.
  std::unordered_map<uint64_t, std::pair<GUID, std::vector<uint64_t>>> groups;
  for (const VettorRelatedPair& pair : pairs) {
    auto [entry, added] = groups.try_emplace(pair.primaryObjectId);
    if (added) {
      entry->second.first = pair.primaryGlobalId;
      order.push_back(pair.primaryObjectId);
    }
    entry->second.second.push_back(pair.secondaryObjectId);
  }
  VettorCountRuleParameters limits;
  limits.goal = VettorUtilities::GetEvaluationGoalFromString(rule.evaluationGoal);
  limits.valueLimit = rule.intersectionCountValueLimit;
  limits.lowerLimit = rule.intersectionCountLowerLimit;
  limits.upperLimit = rule.intersectionCountUpperLimit;
  Frondel::Smart_ptr<Frondel::Spatial_reference> kernel;
  VettorUtilities::ConvertSpatialReference(settings.searchTolerance, reference, kernel);

  std::unordered_set<uint64_t> met;
  for (const uint64_t primaryId : order) {
    const auto& [globalId, secondaryIds] = groups.at(primaryId);
    const auto found = primaryById.find(primaryId);
    // A primary missing from the map never enters met, so its pairs are dropped too.
    if (found == primaryById.end()) continue;
    VettorFeature& feature = *found->second;
    int32_t count = 0;
    for (const uint64_t secondaryId : secondaryIds) {
      const auto other = secondaryById.find(secondaryId);
      if (other == secondaryById.end()) continue;
      VettorFeature& candidate = *other->second;
      // Both ids are compared, because features of different classes may share an object id.
      if (candidate.objectId == feature.objectId && candidate.classId == feature.classId) continue;
      try {
        // Declared anew for each candidate, so a failed call can't add the points of the one
        // before.
        Frondel::Smart_ptr<Frondel::Multi_point> points;
        if (SUCCEEDED(VettorUtilities::GenerateIntersectionGeometry(
                feature.GetGeometry(), candidate.GetGeometry(), kernel, points)) &&
            points && points->get_point_count() > 0) {
          count += points->get_point_count();
        }
      } catch (const std::exception&) {
        // A shape that can't be read adds no point.
      }
    }
    if (!CountMeetsGoal(count, limits)) continue;
    IGeometryPtr geometry;
    if (FAILED(VettorUtilities::CreateGeometryFromShapeBuffer(
            feature.shape.get(), feature.geometryType, reference, &geometry))) {
      continue;
    }
    // A total of zero can meet the goal too; such a result carries a null geometry but still names
    // the primary.
    countGeometries.push_back({count > 0 ? geometry : IGeometryPtr(), globalId, primaryId});
    met.insert(primaryId);
  }
  std::vector<VettorRelatedPair> kept;
  // All pairs of a primary that met the goal stay, even those whose secondary gave no point.
  for (const VettorRelatedPair& pair : pairs) {
    if (met.contains(pair.primaryObjectId)) kept.push_back(pair);
  }
  return kept;
}

}  // namespace morvath
