#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "morvath/model/enums/sql_syntax.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

class SqlNode;
class SqlNodeComparison;
class SqlNodeWhere;

/// One comparison of a where clause that has a column, or a function of a column, on one side.
/// Storage that can answer it faster than row by row marks it extracted, and the clause then
/// counts it as TRUE.
class SqlSubClause2 {
 public:
  SqlSubClause2(SqlNodeComparison* comparison, bool extractable, bool negated);

  const String& GetFieldName() const { return fieldName_; }
  const String& GetFieldNameQualifier() const { return qualifier_; }
  bool HasFunction() const { return hasFunction_; }
  int32_t GetFunctionName() const { return functionId_; }
  /// The comparison stays the clause's.
  bool GetComparisonNode(SqlNodeComparison** comparison) const;

  bool IsValid() const { return valid_; }
  bool IsNegated() const { return negated_; }
  bool IsColumnOnLeft() const { return columnOnLeft_; }

  /// The predicate as the column sees it, a qeltSQLPredicates bit.
  uint32_t GetClauseType() const;
  /// VT_R8, VT_DATE, VT_UNKNOWN for a timestamp with offset, or VT_BSTR; VT_NULL for a NULL.
  VARTYPE GetVariantType() const;
  bool IsLike(const String& value, bool caseSensitive) const;

  // The values one by one, after Reset, or all at once.
  void Reset();
  bool Next(Variant& value);
  void GetValues(std::vector<Variant>& values) const;

  /// Valid, simple, and reached from the top through AND and at most one NOT.
  bool CanExtract() const { return valid_ && IsSimple() && extractable_; }
  /// E_FAIL when it can't be extracted.
  HRESULT Extract();
  void UnExtract();
  bool IsExtracted() const;

 protected:
  bool IsSimple() const;

 private:
  const SqlNode* ValueOperand() const;
  static Variant ValueOf(const SqlNode& node);

  SqlNodeComparison* comparison_;
  String fieldName_;
  String qualifier_;
  bool negated_;
  bool extractable_;
  bool columnOnLeft_ = true;
  bool valid_ = false;
  bool hasFunction_ = false;
  int32_t functionId_ = -1;
  const SqlNode* values_ = nullptr;
  size_t valueCount_ = 0;
  size_t cursor_ = 0;
};

/// The comparisons of a where clause, each once, from the left. The enumerator owns them.
class SqlSubClauseEnumerator {
 public:
  explicit SqlSubClauseEnumerator(SqlNodeWhere* where) : where_(where) {}
  /// Given a condition in place of a clause, it starts there.
  explicit SqlSubClauseEnumerator(SqlNode* condition) : start_(condition) {}
  virtual ~SqlSubClauseEnumerator() = default;
  SqlSubClauseEnumerator(const SqlSubClauseEnumerator&) = delete;
  SqlSubClauseEnumerator& operator=(const SqlSubClauseEnumerator&) = delete;

  HRESULT Reset();
  /// S_FALSE after the last.
  HRESULT Next(SqlSubClause2** subClause);

 protected:
  virtual void CreateSubClause(SqlNodeComparison* comparison, bool extractable, bool negated);
  /// `nots` counts the NOTs above, of which a comparison that is to be extracted bears one at most.
  void Traverse(SqlNode* node, bool extractable, bool negated, int32_t nots = 0);

  std::vector<std::unique_ptr<SqlSubClause2>> subClauses_;

 private:
  SqlNodeWhere* where_ = nullptr;
  SqlNode* start_ = nullptr;
  int32_t cursor_ = -1;
};

/// The nodes of a where clause, each with its parent, in pre-order through NOT, AND and OR.
class WhereClauseWalker {
 public:
  struct Node {
    SqlNode* node = nullptr;
    SqlNode* parent = nullptr;  ///< null for the start
  };

  explicit WhereClauseWalker(SqlNodeWhere* where) : start_(where) {}

  HRESULT Reset();
  /// S_FALSE after the last.
  HRESULT Next(Node& entry);

 private:
  Node& Add(SqlNode* node, SqlNode* parent);
  void Traverse(Node entry);

  SqlNodeWhere* start_;
  std::vector<Node> nodes_;
  int32_t cursor_ = -1;
};

}  // namespace morvath
