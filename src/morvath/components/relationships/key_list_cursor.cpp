// The rows of a table whose key field holds one of a list of keys, searched in batches.

#include <unordered_set>
#include <vector>

#include "morvath/core/cursors/feature_cursor_adapter.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/queries/query_names.h"
#include "morvath/core/values/cloning.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/relationships/related_queries.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/sql/workspace/key_literals.h"

namespace morvath {
namespace {

/// Keys per search, so that no statement grows without bound.
constexpr size_t kKeysPerSearch = 100;

/// Whether `text` is one whole SQL text literal: in single quotes, with those inside doubled.
bool IsTextLiteral(TextView text) {
  if (text.size() < 2 || text.front() != u'\'' || text.back() != u'\'') return false;
  for (size_t i = 1; i + 1 < text.size(); ++i) {
    if (text[i] != u'\'') continue;
    if (i + 2 >= text.size() || text[i + 1] != u'\'') return false;
    ++i;
  }
  return true;
}

/// A key list cursor: each batch of keys is one search of the table, and the rows of the searches
/// follow one another. A key that the key field cannot hold, and a null key, are left out; a key
/// given twice is searched once, so that no row comes twice.
class KeyListCursor final : public Implements<FeatureCursorAdapter, IKeyListCursorInit> {
 public:
  HRESULT InitFromTexts(ITable* table, IStringArray* keys, TextView keyField, VARIANT_BOOL quote,
                        VARIANT_BOOL recycling, TextView subFields, TextView whereClause) override {
    if (!table || !keys) return E_POINTER;
    std::optional<KeyLiteralWriter> writer;
    RETURN_IF_FAILED(Prepare(table, keyField, recycling, writer));
    filter_ = MakeQueryFilter(whereClause, subFields.empty() ? TextView(u"*") : subFields);
    if (!filter_) return REGDB_E_CLASSNOTREG;
    whereClause_ = String(whereClause);

    int32_t count = 0;
    RETURN_IF_FAILED(keys->get_Count(&count));
    for (int32_t i = 0; i < count; ++i) {
      BString key;
      RETURN_IF_FAILED(keys->get_Element(i, &key));
      String literal;
      const bool written =
          quote ? writer->FromText(key, literal) : FromLiteral(*writer, key, literal);
      if (written) AddKey(std::move(literal));
    }
    return S_OK;
  }

  HRESULT InitFromValues(ITable* table, IVariantArray* keys, TextView keyField,
                         VARIANT_BOOL /*quote*/, VARIANT_BOOL recycling,
                         IQueryFilter* filter) override {
    if (!table || !keys) return E_POINTER;
    std::optional<KeyLiteralWriter> writer;
    RETURN_IF_FAILED(Prepare(table, keyField, recycling, writer));
    if (filter) {
      RETURN_IF_FAILED(CloneObject(filter, &filter_));
      BString where;
      RETURN_IF_FAILED(filter->get_WhereClause(&where));
      whereClause_ = String(where);
    } else {
      filter_ = MakeQueryFilter();
      if (!filter_) return REGDB_E_CLASSNOTREG;
    }

    int32_t count = 0;
    RETURN_IF_FAILED(keys->get_Count(&count));
    for (int32_t i = 0; i < count; ++i) {
      Variant key;
      RETURN_IF_FAILED(keys->get_Element(i, &key));
      String literal;
      if (writer->FromValue(key, literal)) AddKey(std::move(literal));
    }
    return S_OK;
  }

  HRESULT get_Fields(IFields** fields) override { return table_->get_Fields(fields); }

  HRESULT FindField(TextView name, int32_t* index) override {
    return table_->FindField(name, index);
  }

  HRESULT NextRow(IRow** row) override {
    RETURN_IF_FAILED(ClearOut(row));
    if (!table_) return E_UNEXPECTED;
    for (;;) {
      if (current_) {
        const HRESULT result = current_->NextRow(row);
        if (FAILED(result) || *row) return FAILED(result) ? result : S_OK;
        current_ = nullptr;
      }
      if (nextKey_ >= keys_.size()) return S_FALSE;
      RETURN_IF_FAILED(SearchNextBatch());
    }
  }

  HRESULT UpdateRow(IRow*) override { return kErrorCursorInvalidOperation; }
  HRESULT DeleteRow() override { return kErrorCursorInvalidOperation; }
  HRESULT InsertRow(IRowBuffer*, VARIANT*) override { return kErrorCursorInvalidOperation; }
  HRESULT Flush() override { return S_OK; }

 private:
  bool HasFeatures() const override { return hasFeatures_; }

  HRESULT Prepare(ITable* table, TextView keyField, VARIANT_BOOL recycling,
                  std::optional<KeyLiteralWriter>& writer) {
    int32_t index = -1;
    RETURN_IF_FAILED(table->FindField(keyField, &index));
    if (index < 0) return E_INVALIDARG;
    IFieldsPtr fields;
    RETURN_IF_FAILED(table->get_Fields(&fields));
    IFieldPtr field;
    RETURN_IF_FAILED(fields->get_Field(index, &field));
    qeltFieldType type = qeltFieldTypeUnknown;
    RETURN_IF_FAILED(field->get_Type(&type));
    writer.emplace(type, WorkspaceDateFormatHelper(table));
    keyType_ = type;

    table_ = table;
    keyField_ = FdaCoreUtil::QueryFieldNameOf(table, keyField);
    recycling_ = recycling;
    hasFeatures_ = Supports<IFeatureClass>(table);
    return S_OK;
  }

  /// A key that is an SQL literal already. A whole text literal is safe for any field; other
  /// literals must be what a numeric or date field holds.
  bool FromLiteral(const KeyLiteralWriter& writer, TextView key, String& literal) const {
    if (IsTextLiteral(key)) {
      literal = String(key);
      return true;
    }
    return !IsTextKeyType(keyType_) && writer.FromText(key, literal);
  }

  void AddKey(String literal) {
    if (seen_.insert(literal).second) keys_.push_back(std::move(literal));
  }

  HRESULT SearchNextBatch() {
    const size_t end = std::min(keys_.size(), nextKey_ + kKeysPerSearch);
    String list;
    for (size_t i = nextKey_; i < end; ++i) {
      if (i > nextKey_) list += u", ";
      list += keys_[i];
    }
    nextKey_ = end;
    String where = Format(u"%s IN ( %s )", keyField_, list);
    if (!Trim(whereClause_).empty()) where = Format(u"(%s) AND %s", whereClause_, where);
    RETURN_IF_FAILED(filter_->put_WhereClause(where));
    return table_->Search(filter_, recycling_, &current_);
  }

  ITablePtr table_;
  IQueryFilterPtr filter_;
  /// As the table's SQL spells it.
  String keyField_;
  qeltFieldType keyType_ = qeltFieldTypeUnknown;
  String whereClause_;
  VARIANT_BOOL recycling_ = 0;
  bool hasFeatures_ = false;
  std::vector<String> keys_;
  std::unordered_set<String, TextHash, TextHash> seen_;
  size_t nextKey_ = 0;
  ICursorPtr current_;
};

const auto kRegistered = RegisterClass<KeyListCursor>(kKeyListCursorClass);

}  // namespace
}  // namespace morvath
