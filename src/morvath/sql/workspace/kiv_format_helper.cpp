/*
 * Answers what a writer of SQL must know about one workspace, such as names, functions, operators,
 * date literals and dialect flags, by asking its ISQLSyntax. syntax_ is null when there is no
 * workspace or it lacks that interface; the methods then answer false, an empty name or a default.
 * A table is optional: it supplies the area and length field names that GetAlternateColumnName
 * puts in place of the standard ones. When the table is a join, QualifyTableName first looks for
 * the member table's own workspace.
 */
#include "morvath/sql/workspace/kiv_format_helper.h"

#include "morvath/core/fields/geometry_attributes.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/names/shape_attributes.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/case_folding.h"

namespace morvath {
using DEConstants::c_StandardAreaFieldName;
using DEConstants::c_StandardLengthFieldName;

namespace {

// Callers make the syntax call in the same argument list that passes `text`. That works because
// `text` is a reference and is read only here, after the call has filled it. On failure `out`
// keeps its old value.
bool TakeText(HRESULT result, const BString& text, String& out) {
  if (FAILED(result)) return false;
  out = text.View();
  return true;
}

}  // namespace

// On success the caller owns the reference in *workspace and must release it; on false nothing is
// written there.
bool FindJoinedTableWorkspace(ITable* table, TextView database, TextView owner, TextView tableName,
                              IWorkspace** workspace) {
  if (!table || !workspace) return false;
  // Joins may nest, so the search goes depth first, source before destination, and the first match
  // wins. When the source of a join is itself A joined to B and its destination is C, the tables
  // are tried as A, B, C. A source that can't be read doesn't stop the search of the destination.
  if (const IRelQueryTablePtr join{table}) {
    ComPtr<ITable> source, destination;
    if (SUCCEEDED(join->get_SourceTable(&source)) &&
        FindJoinedTableWorkspace(source, database, owner, tableName, workspace)) {
      return true;
    }
    return SUCCEEDED(join->get_DestinationTable(&destination)) &&
           FindJoinedTableWorkspace(destination, database, owner, tableName, workspace);
  }

  const IDatasetPtr dataset(table);
  if (!dataset) return false;
  BString name;
  IWorkspacePtr member;
  if (FAILED(dataset->get_Name(&name)) || FAILED(dataset->get_Workspace(&member))) return false;
  // The member's own syntax splits the name, as workspaces may differ in how they write qualified
  // names.
  const ISQLSyntaxPtr syntax(member);
  BString parts[3];
  if (!syntax || FAILED(syntax->ParseTableName(name, &parts[0], &parts[1], &parts[2]))) {
    return false;
  }
  // All three parts must match, apart from case. A table whose name carries an owner is therefore
  // not found with an empty owner.
  if (!EqualsNoCase(parts[0], database) || !EqualsNoCase(parts[1], owner) ||
      !EqualsNoCase(parts[2], tableName)) {
    return false;
  }
  *workspace = member.Detach();
  return true;
}

KivSqlFormatHelper::KivSqlFormatHelper(IWorkspace* workspace, ITable* table)
    : syntax_(workspace), table_(table) {
  // Without a table both special names stay empty, and GetAlternateColumnName then answers false
  // for every column.
  if (!table) return;
  KivCoreUtil::GetSpecialFields(table, areaFieldName_, lengthFieldName_);
  // No table kind here tells its geometry storage, so spatial functions are asked for with the
  // unknown kind.
}

String KivSqlFormatHelper::GetStandardAreaFieldName() { return c_StandardAreaFieldName; }

String KivSqlFormatHelper::GetStandardLengthFieldName() { return c_StandardLengthFieldName; }

bool KivSqlFormatHelper::QualifyTableName(TextView database, TextView owner, TextView table,
                                          String& name) {
  BString qualified;
  IWorkspacePtr member;
  // A local copy, so that the syntax of a joined table serves this call only and syntax_ stays as
  // it is.
  ISQLSyntaxPtr syntax = syntax_;
  if (IRelQueryTablePtr(table_.Get()) &&
      FindJoinedTableWorkspace(table_, database, owner, table, &member)) {
    syntax = ISQLSyntaxPtr(member);
  }
  if (syntax) syntax->QualifyTableName(database, owner, table, &qualified);
  // The answer is true even if no syntax could qualify the name, which is then empty.
  name = qualified.View();
  return true;
}

bool KivSqlFormatHelper::QualifyColumnName(TextView table, TextView column, String& name) {
  BString qualified;
  return syntax_ &&
         TakeText(syntax_->QualifyColumnName(table, column, &qualified), qualified, name);
}

bool KivSqlFormatHelper::GetAlternateColumnName(TextView column, String& alternate) {
  // False means that the column has no substitute and `alternate` is untouched. The test for an
  // empty name keeps a table without such a field from turning the standard name into nothing.
  if (!areaFieldName_.empty() && EqualsNoCase(column, c_StandardAreaFieldName)) {
    alternate = areaFieldName_.View();
    return true;
  }
  if (!lengthFieldName_.empty() && EqualsNoCase(column, c_StandardLengthFieldName)) {
    alternate = lengthFieldName_.View();
    return true;
  }
  return false;
}

bool KivSqlFormatHelper::GetFunctionName(qeltSQLFunctionName function, String& name) {
  BString text;
  return syntax_ && TakeText(syntax_->GetFunctionName(function, &text), text, name);
}

bool KivSqlFormatHelper::GetFunctionFormat(qeltSQLFunctionName function, int32_t argumentCount,
                                           String& pattern) {
  if (!syntax_) return false;
  BString text;
  // The call's result isn't examined, so true says only that there is a syntax, and the caller
  // must be ready for an empty pattern.
  syntax_->GetFunctionFormat(function, geometryStorage_, argumentCount, &text);
  pattern = text.View();
  return true;
}

bool KivSqlFormatHelper::GetOperator(qeltSQLOperator op, String& text) {
  BString answer;
  return syntax_ && TakeText(syntax_->GetOperator(op, &answer), answer, text);
}

bool KivSqlFormatHelper::NationalStringPrefix(String& prefix) {
  if (!syntax_) return false;
  Variant answer;
  syntax_->GetSQLInfo(qeltSQLInfoNationalStringPrefix, &answer);
  // The variant starts as VT_EMPTY, so this also covers a call that gave no answer.
  if (answer.vt != VT_BSTR) return false;
  prefix = BstrView(answer.bstrVal);
  return true;
}

bool KivSqlFormatHelper::FormatDatetime(double date, qeltSQLDatetimeType type, String& literal) {
  if (!syntax_) return false;
  BString text;
  return TakeText(syntax_->FormatDatetime(Variant::Date(date), type, &text), text, literal);
}

bool KivSqlFormatHelper::FormatVariantAsDatetime(const VARIANT& value, qeltSQLDatetimeType type,
                                                 String& literal) {
  if (!syntax_) return false;
  BString text;
  return TakeText(syntax_->FormatVariantAsDatetime(value, type, &text), text, literal);
}

bool KivSqlFormatHelper::NeedCustomizedExtract(TextView part) {
  // Starts as false, so without a syntax the answer is no.
  VARIANT_BOOL needed = VARIANT_FALSE;
  if (syntax_) syntax_->NeedCustomizedExtract(part, &needed);
  return needed != VARIANT_FALSE;
}

String KivSqlFormatHelper::BuildCustomizedExtract(TextView part, TextView operand) {
  // This test also guards the call below, since NeedCustomizedExtract is true only when syntax_ is
  // set. Without customizing, the part comes back alone and `operand` goes unused.
  if (!NeedCustomizedExtract(part)) return String(part);
  BString text;
  syntax_->BuildCustomizedExtract(part, operand, &text);
  return String(text.View());
}

// The default serves both when there is no syntax and when the answer is not a boolean, so each
// caller below passes what should hold for a database that doesn't say.
bool KivSqlFormatHelper::AskInfo(qeltSQLInfo info, bool byDefault) {
  Variant answer;
  if (syntax_) syntax_->GetSQLInfo(info, &answer);
  if (answer.vt != VT_BOOL) return byDefault;
  // VARIANT_TRUE is -1, not 1, so the value is compared with VARIANT_FALSE.
  return answer.boolVal != VARIANT_FALSE;
}

bool KivSqlFormatHelper::CurrentDateRequiresParentheses() {
  return AskInfo(qeltSQLInfoCurrentDateRequiresParentheses, false);
}
bool KivSqlFormatHelper::ExtractRequiresCommas() {
  return AskInfo(qeltSQLInfoExtractRequiresCommas, false);
}
bool KivSqlFormatHelper::PositionRequiresCommas() {
  return AskInfo(qeltSQLInfoPositionRequiresCommas, false);
}
bool KivSqlFormatHelper::SubstringRequiresCommas() {
  return AskInfo(qeltSQLInfoSubstringRequiresCommas, false);
}
bool KivSqlFormatHelper::CorrelationNameAllowsASKeyword() {
  // Here the default is true: AS is taken as allowed unless the database denies it.
  return AskInfo(qeltSQLInfoCorrelationNameAllowsASKeyword, true);
}
bool KivSqlFormatHelper::CastAVGParameterToDouble() {
  return AskInfo(qeltSQLInfoCastAVGParameterToDouble, false);
}
bool KivSqlFormatHelper::SupportsInterval() { return AskInfo(qeltSQLInfoSupportsInterval, false); }
bool KivSqlFormatHelper::NeedsDateTimeCast() {
  return AskInfo(qeltSQLInfoNeedsDateTimeCast, false);
}
bool KivSqlFormatHelper::NeedsOverForPercentile() {
  return AskInfo(qeltSQLInfoNeedsOverForPercentile, false);
}
bool KivSqlFormatHelper::NeedsWithinGroupForPercentile() {
  // With this default and the false of NeedsOverForPercentile, a database that answers neither
  // question is taken to want PERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY x), with no OVER.
  return AskInfo(qeltSQLInfoNeedsWithinGroupForPercentile, true);
}

}  // namespace morvath
