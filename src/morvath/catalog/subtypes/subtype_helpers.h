#pragma once

// Stored values of fields as people read them, and back: a subtype's code as its name, and a coded
// value as the name of its code in the domain that the class gives the field for the row's
// subtype. For plain tables and for relationship query tables, whose field names carry the name of
// the table that they come from. None of these reports a failure: what can't be found or converted
// gives the empty answer, an empty text, a VT_BSTR variant holding an empty text, or false.

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>

#include "morvath/model/classes/table.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// A field name is as the bound table knows it; a field index is a position in the bound table, -1
/// for unknown; a subtype code is the value of the row's subtype field.
class ISubtypeHelper {
 public:
  virtual ~ISubtypeHelper() = default;

  /// Binds the helper to the table and takes a snapshot of its subtypes. `filter`, which may be
  /// null, receives the subtype field among its sub-fields.
  virtual void CreateSubtypeHelper(ITable* table, IQueryFilter* filter) = 0;
  virtual String GetSubtypeField() const = 0;
  /// The display text of one field of the row.
  virtual String GetSubtypeValue(IRowPtr row, const String& fieldName, int32_t fieldIndex) = 0;
  /// Whether the field is the subtype field, or has a coded-value domain of its own or in a
  /// subtype.
  virtual bool HasSubtypeOrDomain(const String& fieldName) = 0;
};

class RelSubtypeHelper;

/// The helper of one plain table.
class SubtypeHelper : public ISubtypeHelper {
 public:
  SubtypeHelper() = default;
  SubtypeHelper(ITable* table, IQueryFilter* filter) { CreateSubtypeHelper(table, filter); }

  void CreateSubtypeHelper(ITable* table, IQueryFilter* filter) override;
  String GetSubtypeField() const override { return subtypeFieldName_; }
  String GetSubtypeValue(IRowPtr row, const String& fieldName, int32_t fieldIndex) override;
  bool HasSubtypeOrDomain(const String& fieldName) override;

  String GetSubtypeValue(const Variant& value, const String& fieldName, int32_t fieldIndex,
                         Variant subtypeCode);
  /// The stored value of typed text; a subtype's code is a VT_I4.
  Variant GetSubtypeCode(const BString& text, const String& fieldName, int32_t fieldIndex,
                         Variant subtypeCode);

  ITable* Table() const { return table_; }

 protected:
  void CreateSubtypeMap();

 private:
  friend class RelSubtypeHelper;

  ICodedValueDomainPtr DomainFor(int32_t code, const String& fieldName) const;

  ITablePtr table_;
  std::unordered_map<int32_t, String> namesByCode_;
  std::map<String, int32_t, NoCaseLess> codesByName_;
  String subtypeFieldName_;
  int32_t subtypeFieldIndex_ = -1;
};

/// The helper of a relationship query table: one helper for the source side of the join, which in
/// a join of joins is its innermost source table, and one for the destination side.
class RelSubtypeHelper : public ISubtypeHelper {
 public:
  void CreateSubtypeHelper(ITable* table, IQueryFilter* filter) override;
  String GetSubtypeField() const override { return subtypeField_; }
  String GetSubtypeValue(IRowPtr row, const String& fieldName, int32_t fieldIndex) override;
  bool HasSubtypeOrDomain(const String& fieldName) override;

  String GetSubtypeValue(const Variant& value, const String& fieldName, int32_t fieldIndex,
                         Variant subtypeCode);
  Variant GetSubtypeCode(const BString& text, const String& fieldName, int32_t fieldIndex,
                         Variant subtypeCode);

  IRelQueryTable* Join() const { return join_; }

 protected:
  /// Binds a side's helper, and gives the side's dataset name; empty when the side's subtype field
  /// is not among the join's fields, so that no field is taken for that side.
  String PrepareSubtypeHelper(ITable* table, SubtypeHelper& helper, IQueryFilter* filter);

 private:
  /// The side of the join that a field comes from, and the field's bare name; null for neither.
  SubtypeHelper* SideOf(const String& fieldName, String& column);

  SubtypeHelper source_;
  String sourceName_;
  SubtypeHelper destination_;
  String destinationName_;
  IRelQueryTablePtr join_;
  ISQLSyntaxPtr syntax_;
  String subtypeField_;
};

/// Makes the helper that fits a table, and answers through it.
class SubtypeHelperEx {
 public:
  /// Keeps the helper when it is for the same table already, and the filter is then not touched.
  void CreateSubtypeHelper(ITable* table, IQueryFilter* filter);
  String GetSubtypeValue(IRowPtr row, const String& fieldName, int32_t fieldIndex);
  String GetSubtypeValue(const Variant& value, const String& fieldName, int32_t fieldIndex,
                         Variant subtypeCode);
  Variant GetSubtypeCode(const BString& text, const String& fieldName, int32_t fieldIndex,
                         const Variant& subtypeCode);
  bool HasSubtypeOrDomain(const String& fieldName);
  String GetSubtypeField() const;

 private:
  std::unique_ptr<RelSubtypeHelper> relHelper_;
  std::unique_ptr<SubtypeHelper> helper_;
};

/// The field name qualified with the table's name, unless it has a table part already. `qualified`
/// receives a new text, which the caller frees; it stays null for a null table.
void QualifyFieldName(ITable* table, const char16_t* fieldName, BSTR* qualified);

/// Adds the table's subtype field to the filter's sub-fields.
void AddSubtype(ITable* table, IQueryFilter* filter);

}  // namespace morvath
