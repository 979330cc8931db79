/*
 * Maps statistic types to SQL functions and rewrites field text into what the storage can compute.
 * The statement builder first has the raw field text prepared here, sanitises the result, and then
 * looks up the function for the type. The Oracle rewriting comes last, on text that is already
 * sanitised, and puts expressions over the shape in place of a feature class's area and length
 * fields. Apart from two constant tables, no state is kept between calls.
 */
#include "morvath/sql/statistics/statistic_types.h"
#include "morvath/model/workspace/workspace.h"

#include <algorithm>
#include <set>

#include "morvath/core/names/name_comparison.h"
#include "morvath/core/names/name_rewriting.h"
#include "morvath/core/names/text_editing.h"
#include "morvath/core/queries/query_names.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/storage_kinds.h"
#include "morvath/sql/parser/sql_parse.h"
#include "morvath/sql/statistics/query_helpers.h"
#include "morvath/sql/statistics/statistics_request.h"
#include "morvath/sql/workspace/kiv_format_helper.h"

namespace morvath {
namespace {

// Indexed directly by the value of StatisticType, so the entries must keep the order of that enum
// and cover 0 to 22 without a gap. COUNT stands twice: at 0, and at 9 for kStatisticExceedsLimit.
constexpr qeltSQLFunctionName kStatisticFunctions[] = {
    qeltSQL_COUNT,
    qeltSQL_SUM,
    qeltSQL_MIN,
    qeltSQL_MAX,
    qeltSQL_AVG,
    qeltSQL_STDDEV,
    qeltSQL_VAR,
    qeltSQL_PERCENTILE_CONT,
    qeltSQL_PERCENTILE_DISC,
    qeltSQL_COUNT,
    qeltSQL_FIRST_VALUE,
    qeltSQL_LAST_VALUE,
    qeltSQL_LAG,
    qeltSQL_LEAD,
    qeltSQL_PERCENT_RANK,
    qeltSQL_RANK,
    qeltSQL_NTILE,
    qeltSQL_CUME_DIST,
    qeltSQL_ROW_NUMBER,
    qeltSQL_DENSE_RANK,
    qeltSQL_REGR_SLOPE,
    qeltSQL_REGR_INTERCEPT,
    qeltSQL_REGR_R2,
};

// The comparator ignores case, so "eminx" finds EMINX. The set is built on the first call and
// shared by later ones.
const std::set<String, KivCoreUtil::iless>& SpecialColumnNames() {
  static const std::set<String, KivCoreUtil::iless> names = {
      u"FID",   u"AREA",  u"LEN",   u"POINTS", u"NUMOFPTS", u"ENTITY",      u"EMINX",
      u"EMINY", u"EMAXX", u"EMAXY", u"EMINZ",  u"EMAXZ",    u"MIN_MEASURE", u"MAX_MEASURE"};
  return names;
}

struct MeasureFields {
  String shape;
  String area;
  String length;
};

// A null class, or a field that can't be read, gives empty names. The replacing lambdas below take
// an empty name as nothing to replace.
MeasureFields MeasureFieldsOf(IFeatureClass* featureClass) {
  MeasureFields names;
  if (!featureClass) return names;
  BString shape;
  featureClass->get_ShapeFieldName(&shape);
  names.shape = shape.View();
  const auto nameOf = [](IField* field) {
    BString name;
    if (field) field->get_Name(&name);
    return String(name.View());
  };
  IFieldPtr area, length;
  featureClass->get_AreaField(&area);
  featureClass->get_LengthField(&length);
  names.area = nameOf(area);
  names.length = nameOf(length);
  return names;
}

}  // namespace

std::optional<qeltSQLFunctionName> FunctionOfStatistic(int32_t statisticType) {
  // The type comes in as a plain integer, so the range is tested before it is used as an index: -1
  // and 23 both give no function, which StatisticFieldOf answers with E_INVALIDARG.
  if (statisticType < 0 || statisticType >= static_cast<int32_t>(std::size(kStatisticFunctions))) {
    return std::nullopt;
  }
  return kStatisticFunctions[statisticType];
}

bool IsFieldOptional(int32_t statisticType) {
  switch (statisticType) {
    case kStatisticPercentRank:
    case kStatisticRank:
    case kStatisticCumeDist:
    case kStatisticRowNumber:
    case kStatisticDenseRank:
      return true;
    default:
      return false;
  }
}

bool IsPercentile(int32_t statisticType) {
  return statisticType == kStatisticPercentileCont || statisticType == kStatisticPercentileDisc;
}

bool IsSpecialColumnName(TextView name) { return SpecialColumnNames().contains(String(name)); }

String PrepareStatisticField(ITable* table, IWorkspace* workspace, const String& field) {
  // Joins and tables outside an enterprise workspace keep their field text unchanged.
  if (IRelQueryTablePtr(table) || !IEnterpriseWorkspaceImplPtr(workspace)) return field;
  const MeasureFields measures = MeasureFieldsOf(IFeatureClassPtr(table));
  String text = field;
  KivCoreUtil::ReplaceSpecialFields(text, measures.area, measures.length, true);
  if (const ISQLSyntaxPtr syntax(workspace); syntax) {
    BString database, owner, tableName, column;
    // Only special columns lose their qualifiers: if the text parses into owner, table and the
    // column AREA, just AREA is left, while a qualified ordinary column stays whole. Text that
    // doesn't parse as a column name, such as an expression, is also left alone.
    if (SUCCEEDED(syntax->ParseColumnName(text, &database, &owner, &tableName, &column)) &&
        IsSpecialColumnName(column.View())) {
      text = column.View();
    }
  }
  KivCoreUtil::ReplaceSpecialFields(text, measures.area, measures.length, false);
  return text;
}

HRESULT ReplaceShapeMeasureFields(ITable* table, String& text) {
  if (!WorkspaceOf(table)) return E_FAIL;
  const MeasureFields measures = MeasureFieldsOf(IFeatureClassPtr(table));
  const String shape = FdaCoreUtil::QueryFieldNameOf(table, measures.shape);
  const auto replace = [&](const String& field, qeltSQLFunctionName function) {
    if (field.empty()) return;
    String keyword;
    SqlParse::GetFunctionName(function, keyword);
    // With an area field Shape_Area and a shape column Shape, "Shape_Area > 10" becomes
    // "ST_AREA(Shape) > 10".
    text = KivCoreUtil::ReplaceIdentifier(text, field, keyword + u"(" + shape + u")");
  };
  replace(measures.area, qeltSQL_ST_AREA);
  replace(measures.length, qeltSQL_ST_LENGTH);
  return S_OK;
}

HRESULT ReplaceShapeMeasureFieldsForDatabase(ITable* table, String& text) {
  const IWorkspacePtr workspace = WorkspaceOf(table);
  if (!workspace) return E_FAIL;
  // The missing workspace is tested first, so it fails for any database, while a table that needs
  // no rewriting succeeds with its text untouched.
  if (!IsOracleDataset(IDatasetPtr(table)) || !IFeatureClassPtr(table)) return S_OK;
  KivSqlFormatHelper helper(workspace, table);
  const MeasureFields measures = MeasureFieldsOf(IFeatureClassPtr(table));
  const auto replace = [&](const String& field, qeltSQLFunctionName function) {
    String pattern;
    // Without a format for the function the field name stays in the text, and the call still
    // succeeds.
    if (field.empty() || !helper.GetFunctionFormat(function, 0, pattern)) return;
    // The pattern is completed before it goes into the text, so a pattern F({geom}) over the
    // column SHAPE is inserted as F(SHAPE).
    KivCoreUtil::FindReplace(pattern, u"{geom}",
                             FdaCoreUtil::QueryFieldNameOf(table, measures.shape));
    text = KivCoreUtil::ReplaceIdentifier(text, field, pattern);
  };
  replace(measures.area, qeltSQL_ST_AREA);
  replace(measures.length, qeltSQL_ST_LENGTH);
  return S_OK;
}

}  // namespace morvath
