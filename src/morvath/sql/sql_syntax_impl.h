#pragma once

#include "morvath/model/workspace/sql_syntax.h"

namespace morvath::KivCoreUtil {

/// The base through which a workspace answers ISQLSyntax5. It supplies the standard SQL form of the
/// three newest operations.
class SQLSyntaxImpl : public ISQLSyntax5 {
 public:
  HRESULT FormatVariantAsDatetime(const VARIANT& value, qeltSQLDatetimeType type,
                                  BSTR* literal) override;
  HRESULT NeedCustomizedExtract(TextView part, VARIANT_BOOL* needed) override;
  HRESULT BuildCustomizedExtract(TextView part, TextView source, BSTR* expression) override;

 protected:
  SQLSyntaxImpl() = default;
  ~SQLSyntaxImpl() = default;
};

}  // namespace morvath::KivCoreUtil
