#include "morvath/core/fields/fields_view.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/case_folding.h"

namespace morvath::QELT {
namespace {

enum Key { kName, kAlias, kColumn, kKeyCount };

/// Keys match when they are equal but for the case of ASCII letters, as the C run time's wide
/// comparison has it in its default locale; other letters must match exactly.
struct AsciiKey {
  using is_transparent = void;

  uint64_t operator()(TextView text) const {
    uint64_t hash = 10294;
    for (const char16_t unit : text) hash = 34 * hash + AsciiLower(unit);
    return hash == 0 ? 1 : hash;
  }
  bool operator()(TextView a, TextView b) const {
    return a.size() == b.size() && std::ranges::equal(a, b, [](char16_t x, char16_t y) {
             return AsciiLower(x) == AsciiLower(y);
           });
  }
};

HRESULT ParseColumn(ISQLSyntax& syntax, TextView name, BSTR* column) {
  BString database, owner, table;
  return syntax.ParseColumnName(name, &database, &owner, &table, column);
}

HRESULT ReadKey(Key key, ISQLSyntax* syntax, IField& field, BSTR* text) {
  if (key == kAlias) return field.get_AliasName(text);
  if (key == kName) return field.get_Name(text);
  BString name;
  RETURN_IF_FAILED(field.get_Name(&name));
  return ParseColumn(*syntax, name, text);
}

}  // namespace

class FieldsView::Impl {
 public:
  explicit Impl(IFields* parent) : collection(parent), editor(parent) {}

  /// Loads the fields and builds the index of `key`, or else falls back on the collection. Fails
  /// only when that would lose changes.
  HRESULT Prepare(std::optional<Key> key = {}) {
    if (fallenBack || (SUCCEEDED(Load()) && (!key || SUCCEEDED(Index(*key))))) return S_OK;
    return FallBack();
  }

  int32_t Find(Key key, TextView text) const {
    const auto found = indexes_[key].positions.find(text);
    return found == indexes_[key].positions.end() ? -1 : found->second;
  }

  bool Holds(IField* field) const { return objects_.contains(field); }

  /// False when the field is held already.
  bool Append(IField* field) {
    if (!objects_.insert(field).second) return false;
    fields.emplace_back(field);
    return true;
  }

  void Remove(IField* field) {
    objects_.erase(field);
    std::erase_if(fields, [&](const IFieldPtr& held) { return held.Get() == field; });
    for (const Key key : {kName, kAlias, kColumn}) DropIndex(key);
  }

  void DropIndex(Key key) { indexes_[key] = {}; }

  void Clear() {
    fields.clear();
    objects_.clear();
    for (const Key key : {kName, kAlias, kColumn}) DropIndex(key);
    syntax.Reset();
    loaded_ = dirty = fallenBack = false;
  }

  HRESULT WriteBack() {
    if (!dirty) return S_OK;
    if (!editor) return E_NOINTERFACE;
    const auto count = static_cast<int32_t>(fields.size());
    RETURN_IF_FAILED(editor->put_FieldCount(count));
    RETURN_IF_FAILED(
        ForEachIndex(count, [&](int32_t i) { return editor->putref_Field(i, fields[i]); }));
    dirty = false;
    return S_OK;
  }

  HRESULT FallBack() {
    RETURN_IF_FAILED(WriteBack());
    Clear();
    fallenBack = true;
    return S_OK;
  }

  const IFieldsPtr collection;
  const IFieldsEditPtr editor;
  ISQLSyntaxPtr syntax;
  std::vector<IFieldPtr> fields;
  int32_t editDepth = 0;
  bool dirty = false;
  bool fallenBack = false;

 private:
  struct TextIndex {
    std::unordered_map<String, int32_t, AsciiKey, AsciiKey> positions;
    int32_t covered = 0;  // fields entered so far
  };

  HRESULT Load() {
    if (loaded_) return S_OK;
    RETURN_IF_FAILED(ForEachField(
        collection, [&](int32_t, IField* field) { return Append(field) ? S_OK : E_FAIL; }));
    loaded_ = true;
    return S_OK;
  }

  HRESULT Index(Key key) {
    for (TextIndex& index = indexes_[key]; index.covered < std::ssize(fields); ++index.covered) {
      BString text;
      RETURN_IF_FAILED(ReadKey(key, syntax, *fields[index.covered], &text));
      if (!text.empty()) index.positions.emplace(text, index.covered);
    }
    return S_OK;
  }

  std::unordered_set<IField*> objects_;
  TextIndex indexes_[kKeyCount];
  bool loaded_ = false;
};

FieldsView::FieldsView(IFields* fields) { reset(fields); }

FieldsView::~FieldsView() = default;

void FieldsView::reset(IFields* fields) {
  impl_ = fields ? std::make_unique<Impl>(fields) : nullptr;
}

HRESULT FieldsView::reset() {
  IFieldsPtr fields;
  RETURN_IF_FAILED(CreateObject(kFieldsClass, &fields));
  reset(fields);
  return S_OK;
}

HRESULT FieldsView::FindField(TextView name, int32_t* index) {
  RETURN_IF_FAILED(Answer(index, -1));
  RETURN_IF_FAILED(impl_ ? impl_->Prepare(kName) : E_UNEXPECTED);
  if (impl_->fallenBack) return impl_->collection->FindField(name, index);
  return Answer(index, impl_->Find(kName, name));
}

HRESULT FieldsView::FindFieldByAliasName(TextView alias, int32_t* index) {
  RETURN_IF_FAILED(Answer(index, -1));
  RETURN_IF_FAILED(impl_ ? impl_->Prepare(kAlias) : E_UNEXPECTED);
  if (impl_->fallenBack) return impl_->collection->FindFieldByAliasName(alias, index);
  return Answer(index, impl_->Find(kAlias, alias));
}

HRESULT FieldsView::FindFieldIgnoreQualification(ISQLSyntax* syntax, TextView name,
                                                 int32_t* index) {
  RETURN_IF_FAILED(Answer(index, -1));
  if (!impl_) return E_UNEXPECTED;
  const bool isIndexed = syntax && IsSameObject(syntax, impl_->syntax);
  RETURN_IF_FAILED(isIndexed ? impl_->Prepare(kColumn) : impl_->Prepare());
  if (impl_->fallenBack)
    return impl_->collection->FindFieldIgnoreQualification(syntax, name, index);
  if (!syntax) return FindField(name, index);
  if (impl_->fields.empty()) return S_OK;

  BString sought;
  RETURN_IF_FAILED(ParseColumn(*syntax, name, &sought));
  if (isIndexed) return Answer(index, impl_->Find(kColumn, sought));
  for (int32_t position = 0; position < std::ssize(impl_->fields); ++position) {
    BString column;
    RETURN_IF_FAILED(ReadKey(kColumn, syntax, *impl_->fields[position], &column));
    if (column.CompareNoCase(sought) == 0) return Answer(index, position);
  }
  return S_OK;
}

void FieldsView::putref_SQLSyntax(ISQLSyntax* syntax) {
  if (!impl_ || IsSameObject(syntax, impl_->syntax)) return;
  impl_->syntax = syntax;
  impl_->DropIndex(kColumn);
}

HRESULT FieldsView::get_FieldCount(int32_t* count) {
  RETURN_IF_FAILED(ClearOut(count));
  RETURN_IF_FAILED(impl_ ? impl_->Prepare() : E_UNEXPECTED);
  if (impl_->fallenBack) return impl_->collection->get_FieldCount(count);
  return Answer(count, static_cast<int32_t>(impl_->fields.size()));
}

HRESULT FieldsView::get_Field(int32_t index, IField** field) {
  RETURN_IF_FAILED(ClearOut(field));
  RETURN_IF_FAILED(impl_ ? impl_->Prepare() : E_UNEXPECTED);
  if (impl_->fallenBack) return impl_->collection->get_Field(index, field);
  if (index < 0 || index >= std::ssize(impl_->fields)) return E_INVALIDARG;
  return Answer(field, impl_->fields[index]);
}

HRESULT FieldsView::StartEditting() {
  if (!impl_) return E_UNEXPECTED;
  ++impl_->editDepth;
  return S_OK;
}

HRESULT FieldsView::EndEditting() {
  if (!impl_) return E_UNEXPECTED;
  if (impl_->editDepth > 0) --impl_->editDepth;
  return S_OK;
}

HRESULT FieldsView::AddField(IField* field) {
  if (!impl_) return E_UNEXPECTED;
  if (impl_->editDepth == 0) return E_FAIL;
  if (!field) return E_POINTER;
  RETURN_IF_FAILED(impl_->Prepare());

  if (!impl_->fallenBack) {
    const auto isObjectId = [](IField* candidate) { return TypeOf(candidate) == qeltFieldTypeOID; };
    if (isObjectId(field) && std::ranges::any_of(impl_->fields, isObjectId)) {
      return FdaCoreUtil::ChainError(kErrorMultipleObjectIdFields, IFieldsEdit::kId);
    }
    if (impl_->Append(field)) {
      impl_->dirty = true;
      return S_OK;
    }
    RETURN_IF_FAILED(impl_->FallBack());
  }
  return impl_->editor ? impl_->editor->AddField(field) : E_NOINTERFACE;
}

HRESULT FieldsView::DeleteField(IField* field) {
  if (!impl_) return E_UNEXPECTED;
  if (impl_->editDepth == 0) return E_FAIL;
  RETURN_IF_FAILED(impl_->Prepare());
  if (impl_->fallenBack) return impl_->editor ? impl_->editor->DeleteField(field) : E_NOINTERFACE;

  if (!impl_->Holds(field)) return E_FAIL;
  impl_->Remove(field);
  impl_->dirty = true;
  return S_OK;
}

HRESULT FieldsView::DeleteAllFields() {
  if (!impl_) return E_UNEXPECTED;
  RETURN_IF_FAILED(impl_->editor ? impl_->editor->DeleteAllFields() : E_NOINTERFACE);
  impl_->Clear();
  return S_OK;
}

HRESULT FieldsView::GetParentFields(IFields** fields) {
  RETURN_IF_FAILED(ClearOut(fields));
  if (!impl_) return S_OK;
  if (impl_->editDepth > 0) return E_FAIL;
  RETURN_IF_FAILED(impl_->WriteBack());
  return Answer(fields, impl_->collection);
}

}  // namespace morvath::QELT
