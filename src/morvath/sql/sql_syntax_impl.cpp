/*
 * Answers three SQL syntax calls in a standard form, turning input it cannot use into E_INVALIDARG
 * and handing results out through Answer.
 */
#include "morvath/sql/sql_syntax_impl.h"

#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/sql/parser/sql_parse.h"

namespace morvath::KivCoreUtil {

HRESULT SQLSyntaxImpl::FormatVariantAsDatetime(const VARIANT& value, qeltSQLDatetimeType type,
                                               BSTR* literal) {
  // This comes before any formatting, so a failure here returns at once and no text is built.
  RETURN_IF_FAILED(ClearOut(literal));
  String text;
  if (!SqlParse::FormatDatetime(value, type, text, true, false)) return E_INVALIDARG;
  return Answer(literal, text);
}

HRESULT SQLSyntaxImpl::NeedCustomizedExtract(TextView part, VARIANT_BOOL* needed) {
  if (part.empty()) return E_INVALIDARG;
  // Every nonempty part gets the same answer, so no part calls for a customized extract here.
  return Answer(needed, false);
}

HRESULT SQLSyntaxImpl::BuildCustomizedExtract(TextView part, TextView source, BSTR* expression) {
  if (part.empty() || source.empty()) return E_INVALIDARG;
  return Answer(expression, part);
}

}  // namespace morvath::KivCoreUtil
