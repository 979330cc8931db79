#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "morvath/sql/tree/node.h"

namespace morvath {

enum class SqlTypeCode : int32_t {
  kUnknown = -1,
  kSmallInt,
  kInteger,
  kBigInt,
  kNumeric,
  kDecimal,
  kReal,
  kDouble,
  kFloat,
  kChar,
  kVarChar,
  kDate,
  kTime,
  kTimestamp,
  kObjectId,
  kVarBinary,
  kGuid,
  kGlobalId,
  kXml,
  kGeometry,
};

/// The type of a column or of a CAST. The node's own types are those that it stands for.
class SqlNodeDataType final : public SqlNode {
 public:
  /// The most digits that a single holds, and the precision of a plain FLOAT.
  static constexpr int32_t kSinglePrecision = 7;

  SqlNodeDataType() : SqlNode(eNodeDataType, eDataUnknown) {}

  /// The type of that name, before any length or precision is applied; null when there is none.
  static std::unique_ptr<SqlNodeDataType> Named(TextView name);

  bool Write(String& out, bool qualify, SqlFormatHelper* helper) const override;

  SqlTypeCode code = SqlTypeCode::kUnknown;
  int32_t precision = 0;
  int32_t scale = 0;
};

class SqlNodeColumnDefinition final : public SqlNode {
 public:
  SqlNodeColumnDefinition() : SqlNode(eNodeColumnDefinition, eDataNone) {}

  /// A default value must be of the column's data type, which NULL is not.
  SqlReturnCode SemanticCheck();
  bool Write(String& out, bool qualify, SqlFormatHelper* helper) const override;

  String name;
  std::unique_ptr<SqlNodeDataType> type;
  bool nullable = true;
  SqlNodePtr defaultValue;  ///< A literal, or null.
};

/// It writes its own parentheses.
class SqlNodeColumnDefinitions final : public SqlNode {
 public:
  SqlNodeColumnDefinitions() : SqlNode(eNodeColumnDefinition, eDataNone) {}

  SqlReturnCode SemanticCheck();
  bool Write(String& out, bool qualify, SqlFormatHelper* helper) const override;

  std::vector<std::unique_ptr<SqlNodeColumnDefinition>> definitions;
};

}  // namespace morvath
