#pragma once

#include <cstdint>
#include <map>

#include "morvath/model/enums/sql_syntax.h"
#include "morvath/platform/com/automation.h"
#include "morvath/platform/com/text_view.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// What a tree asks about the target database while it writes itself. This class answers for the
/// library's own, neutral dialect; another dialect overrides what differs. An operation with an out
/// text tells whether that text is to be used.
class SqlFormatHelper {
 public:
  virtual ~SqlFormatHelper() = default;

  // The parts come with the quotes that they need.
  virtual bool QualifyTableName(TextView database, TextView owner, TextView table, String& name);
  virtual bool QualifyColumnName(TextView table, TextView column, String& name);
  /// The text that stands in place of a whole column reference, which is given as it was written.
  virtual bool GetAlternateColumnName(TextView column, String& alternate);

  /// An empty name leaves the function its neutral one.
  virtual bool GetFunctionName(qeltSQLFunctionName function, String& name);
  /// The pattern of a spatial function, with "{geom}" for its geometry. `argumentCount` counts the
  /// other arguments.
  virtual bool GetFunctionFormat(qeltSQLFunctionName function, int32_t argumentCount,
                                 String& pattern);
  virtual bool GetOperator(qeltSQLOperator op, String& text);
  virtual bool NationalStringPrefix(String& prefix);
  virtual bool FormatDatetime(double date, qeltSQLDatetimeType type, String& literal);
  virtual bool FormatVariantAsDatetime(const VARIANT& value, qeltSQLDatetimeType type,
                                       String& literal);

  /// Whether the arguments of EXTRACT for this date part ("YEAR") come from BuildCustomizedExtract.
  virtual bool NeedCustomizedExtract(TextView part);
  /// What stands between the call's parentheses. `operand` comes in parentheses of its own.
  virtual String BuildCustomizedExtract(TextView part, TextView operand);

  virtual bool CurrentDateRequiresParentheses() { return false; }
  virtual bool ExtractRequiresCommas() { return false; }
  virtual bool PositionRequiresCommas() { return false; }
  virtual bool SubstringRequiresCommas() { return false; }
  virtual bool CorrelationNameAllowsASKeyword() { return true; }
  virtual bool CastAVGParameterToDouble() { return false; }
  /// Without intervals, a number of days is written.
  virtual bool SupportsInterval() { return true; }
  /// Whether a date in arithmetic must be cast to DATETIME.
  virtual bool NeedsDateTimeCast() { return false; }
  virtual bool NeedsOverForPercentile() { return false; }
  virtual bool NeedsWithinGroupForPercentile() { return true; }
  /// Whether an IN list stands in square brackets.
  virtual bool IsWritingOpenCypher() { return false; }

 protected:
  /// Makes GetAlternateColumnName answer `alternate` for `column`, in any letter case.
  void SetAlternateColumnName(TextView column, TextView alternate);

 private:
  std::map<String, String, NoCaseLess> alternateNames_;
};

}  // namespace morvath
