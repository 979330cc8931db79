#pragma once

#include <cstdint>

#include "morvath/model/enums/sql_syntax.h"
#include "morvath/sql/tree/node.h"

namespace morvath {

/// A string literal. Its text is `value.text`, of which it keeps a copy.
class SqlNodeString final : public SqlNode {
 public:
  explicit SqlNodeString(TextView text = {}, bool national = false);

  bool Write(String& out, bool qualify, SqlFormatHelper* helper) const override;

  bool national;

 private:
  const String text_;
};

/// A whole number of up to 31 bits.
class SqlNodeInteger final : public SqlNode {
 public:
  explicit SqlNodeInteger(int32_t number = 0);

  bool Write(String& out, bool qualify, SqlFormatHelper* helper) const override;
};

/// Any other number.
class SqlNodeNumeric final : public SqlNode {
 public:
  explicit SqlNodeNumeric(double number = 0, TextView text = {});

  bool Write(String& out, bool qualify, SqlFormatHelper* helper) const override;
  double Epsilon() const override;

  void Negate();

  /// As it was read, with its sign. When empty, the shortest text of the number is written.
  String text;
};

/// A DATE, TIME or TIMESTAMP literal. Only a timestamp keeps an offset in its value.
class SqlNodeDatetime final : public SqlNode {
 public:
  explicit SqlNodeDatetime(DATE date = 0, qeltSQLDatetimeType kind = qeltSQLDatetimeTimestamp);
  SqlNodeDatetime(qeltSQLDatetimeType kind, DATE date, TextView text, bool hasOffset,
                  int16_t offsetMinutes);
  /// From an ITimestampOffset, which it shares.
  explicit SqlNodeDatetime(IUnknown* timestamp);

  bool Write(String& out, bool qualify, SqlFormatHelper* helper) const override;
  double Epsilon() const override;

  /// For a minus before the literal. A timestamp with offset has no negative, so it can't be.
  void Negate();

  qeltSQLDatetimeType kind;
  String text;
  bool hasOffset = false;
  int16_t offsetMinutes = 0;
  /// A minus stood before the literal. The value is negative, and is written as the literal of the
  /// date with a minus before it, since the date of a negative value may be another day.
  bool negated = false;
};

class SqlNodeNull final : public SqlNode {
 public:
  SqlNodeNull() : SqlNode(eNodeNull, eDataUnknown) { value.SetNull(); }

  bool Write(String& out, bool qualify, SqlFormatHelper* helper) const override;
};

/// A "?". It is null until it is given a value, and takes its data type from what it is compared
/// with.
class SqlNodeParameter final : public SqlNode {
 public:
  SqlNodeParameter() : SqlNode(eNodeParameter, eDataUnknown) { value.SetNull(); }

  SqlReturnCode BuildSymbolTable(SqlSymbolTable& table, bool having) override;
  SqlReturnCode SemanticCheck(SqlSymbolTable& table, bool having) override;
  bool Write(String& out, bool qualify, SqlFormatHelper* helper) const override;

  /// Makes the value a copy of `text`.
  void KeepText(TextView text);

  int32_t index = -1;  ///< Counted from 1.
  bool isSet = false;

 private:
  String text_;
};

/// The literal for a null, a number, a date or a text; null for any other value.
SqlNodePtr MakeSqlLiteral(const VARIANT& value);

}  // namespace morvath
