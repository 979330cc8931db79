#pragma once

#include "morvath/model/classes/table.h"
#include "morvath/model/enums/geometry_types.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/sql/dialect/format_helper.h"

namespace morvath {

struct IWorkspace;

/// Writes trees in the dialect of a workspace, as its SQL syntax object spells things. Names of
/// tables in a join are qualified by the workspace of the member that bears them, and the standard
/// area and length names stand for the class's own derived fields. Either argument may be null;
/// what can't be read stays empty, and without a syntax object every question answers false.
class KivSqlFormatHelper : public SqlFormatHelper {
 public:
  KivSqlFormatHelper(IWorkspace* workspace, ITable* table);

  bool QualifyTableName(TextView database, TextView owner, TextView table, String& name) override;
  bool QualifyColumnName(TextView table, TextView column, String& name) override;
  bool GetAlternateColumnName(TextView column, String& alternate) override;
  bool GetFunctionName(qeltSQLFunctionName function, String& name) override;
  bool GetFunctionFormat(qeltSQLFunctionName function, int32_t argumentCount,
                         String& pattern) override;
  bool GetOperator(qeltSQLOperator op, String& text) override;
  bool NationalStringPrefix(String& prefix) override;
  bool FormatDatetime(double date, qeltSQLDatetimeType type, String& literal) override;
  bool FormatVariantAsDatetime(const VARIANT& value, qeltSQLDatetimeType type,
                               String& literal) override;
  bool NeedCustomizedExtract(TextView part) override;
  String BuildCustomizedExtract(TextView part, TextView operand) override;

  bool CurrentDateRequiresParentheses() override;
  bool ExtractRequiresCommas() override;
  bool PositionRequiresCommas() override;
  bool SubstringRequiresCommas() override;
  bool CorrelationNameAllowsASKeyword() override;
  bool CastAVGParameterToDouble() override;
  bool SupportsInterval() override;
  bool NeedsDateTimeCast() override;
  bool NeedsOverForPercentile() override;
  bool NeedsWithinGroupForPercentile() override;

  static String GetStandardAreaFieldName();
  static String GetStandardLengthFieldName();

 private:
  /// True only for an answer of VT_BOOL true, or with `byDefault` for anything but VT_BOOL false.
  bool AskInfo(qeltSQLInfo info, bool byDefault);

  ISQLSyntax5Ptr syntax_;
  BString areaFieldName_;
  BString lengthFieldName_;
  qeltGeometryStorage geometryStorage_ = qeltGeometryStorage(0);
  ComPtr<ITable> table_;
};

/// Searches a join, depth first, for the member dataset whose name has these three parts, in any
/// letter case, and hands out that member's workspace.
bool FindJoinedTableWorkspace(ITable* table, TextView database, TextView owner, TextView tableName,
                              IWorkspace** workspace);

}  // namespace morvath
