#pragma once

#include "morvath/model/enums/geometry_types.h"
#include "morvath/model/enums/sql_syntax.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IEnumBSTR;

/// The SQL dialect of a workspace.
struct ISQLSyntax : IUnknown {
  static constexpr GUID kId = "{18E2854E-EDC8-11D2-AAEF-00C04FA37849}"_guid;

  /// Empty parts are left out.
  virtual HRESULT QualifyTableName(TextView database, TextView owner, TextView table,
                                   BSTR* fullName) = 0;
  virtual HRESULT QualifyColumnName(TextView table, TextView column, BSTR* fullName) = 0;
  /// A part that the name lacks comes back null. `database` and `owner` may be null pointers.
  virtual HRESULT ParseTableName(TextView fullName, BSTR* database, BSTR* owner, BSTR* table) = 0;
  virtual HRESULT ParseColumnName(TextView fullName, BSTR* database, BSTR* owner, BSTR* table,
                                  BSTR* column) = 0;
  /// S_FALSE and null when the database lacks the function.
  virtual HRESULT GetFunctionName(qeltSQLFunctionName function, BSTR* name) = 0;
  virtual HRESULT GetSpecialCharacter(qeltSQLSpecialCharacters kind, BSTR* character) = 0;
  /// Bits of qeltSQLPredicates.
  virtual HRESULT GetSupportedPredicates(int32_t* predicates) = 0;
  virtual HRESULT GetSupportedClauses(int32_t* clauses) = 0;
  /// Whether case matters in plain names, in delimited names and in comparisons of text.
  virtual HRESULT GetIdentifierCase(VARIANT_BOOL* caseSensitive) = 0;
  virtual HRESULT GetDelimitedIdentifierCase(VARIANT_BOOL* caseSensitive) = 0;
  virtual HRESULT GetStringComparisonCase(VARIANT_BOOL* caseSensitive) = 0;
  virtual HRESULT GetKeywords(IEnumBSTR** keywords) = 0;
  virtual HRESULT GetInvalidCharacters(BSTR* characters) = 0;
  virtual HRESULT GetInvalidStartingCharacters(BSTR* characters) = 0;
};
using ISQLSyntaxPtr = ComPtr<ISQLSyntax>;

struct ISQLSyntax2 : Extends<ISQLSyntax> {
  static constexpr GUID kId = "{27EAC2DF-89C1-496D-88BA-7A82C2DDBA05}"_guid;

  /// The literal for a VT_DATE.
  virtual HRESULT FormatDatetime(const VARIANT& date, qeltSQLDatetimeType type, BSTR* literal) = 0;
  virtual HRESULT GetOperator(qeltSQLOperator op, BSTR* text) = 0;
  virtual HRESULT GetSQLInfo(qeltSQLInfo info, VARIANT* answer) = 0;
};
using ISQLSyntax2Ptr = ComPtr<ISQLSyntax2>;

struct ISQLSyntax3 : Extends<ISQLSyntax2> {
  static constexpr GUID kId = "{9CDF6D01-F191-5569-93CC-9E59BCC80D48}"_guid;

  /// The name cut to the length that the database allows for its kind.
  virtual HRESULT TruncateToLimit(qeltIdentifierType kind, TextView name, BSTR* truncated) = 0;
};
using ISQLSyntax3Ptr = ComPtr<ISQLSyntax3>;

struct ISQLSyntax4 : Extends<ISQLSyntax3> {
  static constexpr GUID kId = "{CBED73D1-CEBB-5E7C-BD6A-CBD13766CABD}"_guid;

  /// The pattern of a spatial function, with "{geom}" for its argument; S_FALSE when there is none.
  virtual HRESULT GetFunctionFormat(qeltSQLFunctionName function, qeltGeometryStorage storage,
                                    int32_t argumentCount, BSTR* format) = 0;
};
using ISQLSyntax4Ptr = ComPtr<ISQLSyntax4>;

struct ISQLSyntax5 : Extends<ISQLSyntax4> {
  static constexpr GUID kId = "{BC5D89E8-1ADD-5F64-A905-3CA53D66B326}"_guid;

  /// The literal for a date, a time or a timestamp with offset.
  virtual HRESULT FormatVariantAsDatetime(const VARIANT& value, qeltSQLDatetimeType type,
                                          BSTR* literal) = 0;
  /// Whether EXTRACT of this part ("YEAR") must be written by BuildCustomizedExtract.
  virtual HRESULT NeedCustomizedExtract(TextView part, VARIANT_BOOL* needed) = 0;
  virtual HRESULT BuildCustomizedExtract(TextView part, TextView source, BSTR* expression) = 0;
};
using ISQLSyntax5Ptr = ComPtr<ISQLSyntax5>;

struct ISQLSyntaxImpl : IUnknown {
  static constexpr GUID kId = "{9C0C944E-6ECB-55F9-A02E-FDE5DB4068C2}"_guid;

  /// The field's name as a query must spell it.
  virtual HRESULT GetQueryFieldName(TextView fieldName, BSTR* queryName) = 0;
};
using ISQLSyntaxImplPtr = ComPtr<ISQLSyntaxImpl>;

/// Marks a workspace whose database runs SQL itself.
struct ISQLImpl : IUnknown {
  static constexpr GUID kId = "{1E072F37-7C63-53EA-9EAC-469D3F22427B}"_guid;
};
using ISQLImplPtr = ComPtr<ISQLImpl>;

}  // namespace morvath
