#include <algorithm>
#include <mutex>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

#include "morvath/components/schema/field.h"
#include "morvath/core/names/name_maps.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/workspace/sql_syntax.h"

namespace morvath {
namespace {

struct FieldsState {
  std::vector<IFieldPtr> fields;  ///< null for a place that is not filled yet

  static constexpr auto Members() { return std::tuple{Member{u"Field", &FieldsState::fields}}; }
};

/// Finds fields by name in constant time, although they are shared objects that anyone may rename.
/// Searching is safe from several threads, as the other ways of reading a collection are.
class NameLookup {
 public:
  void Invalidate() {
    builtAt_.reset();
    ForgetRecent();
  }

  void Appended(IField* field, size_t index) {
    // A name that was not there may be now.
    ForgetRecent();
    if (builtAt_) Enter(field, index);
  }

  /// Nothing when the table cannot tell: fields of other classes do not report being renamed.
  std::optional<int32_t> Find(const std::vector<IFieldPtr>& fields, TextView name) {
    const std::lock_guard lock(mutex_);
    if (const uint64_t now = Field::RenameCount(); builtAt_ != now) {
      builtAt_ = now;
      hasForeignField_ = false;
      positions_.clear();
      ForgetRecent();
      for (size_t i = 0; i < fields.size(); ++i) Enter(fields[i], i);
    }
    if (hasForeignField_) return std::nullopt;
    for (const Recent& recent : recent_) {
      if (recent.held && TextView(recent.name) == name) return recent.index;
    }
    const auto found = positions_.find(name);
    const int32_t index = found == positions_.end() ? -1 : found->second;
    Recent& replaced = recent_[nextRecent_];
    replaced.name = name;
    replaced.index = index;
    replaced.held = true;
    nextRecent_ = (nextRecent_ + 1) % std::size(recent_);
    return index;
  }

 private:
  /// A name asked for lately, as it was spelled, and its answer. Callers on a row's road ask for
  /// the same few names over and over, and an exact comparison costs less than a hash of the name
  /// without its case. Good while the table is.
  struct Recent {
    String name;
    int32_t index = -1;
    bool held = false;
  };

  void ForgetRecent() {
    for (Recent& recent : recent_) recent.held = false;
  }

  void Enter(IField* field, size_t index) {
    if (auto* own = ImplementationOf<Field>(field)) {
      positions_.try_emplace(own->NameForLookup(), static_cast<int32_t>(index));
    } else if (field) {
      hasForeignField_ = true;
    }
  }

  std::mutex mutex_;
  NameMap<int32_t> positions_;
  std::optional<uint64_t> builtAt_;
  bool hasForeignField_ = false;
  Recent recent_[4];
  size_t nextRecent_ = 0;
};

String ColumnPartOf(ISQLSyntax* syntax, TextView name) {
  if (!syntax) return TextView(name.substr(name.rfind(u'.') + 1));
  BString database, owner, table, column;
  const HRESULT parsed = syntax->ParseColumnName(name, &database, &owner, &table, &column);
  return SUCCEEDED(parsed) ? String(column) : String(name);
}

class Fields final
    : public ValueObject<Fields, FieldsState, IFieldsEdit, IFieldsSubset, IFieldsChangeCount> {
 public:
  static constexpr GUID kClassId = kFieldsClass;
  static constexpr TextView kTypeName = u"Fields";

  HRESULT get_FieldCount(int32_t* count) override { return AnswerCount(count, state_.fields); }

  HRESULT get_Field(int32_t index, IField** field) override {
    RETURN_IF_FAILED(AnswerAt(field, state_.fields, index));
    return *field ? S_OK : kErrorFieldNotFound;
  }

  HRESULT FindField(TextView name, int32_t* index) override { return Answer(index, Find(name)); }

  HRESULT FindFieldByAliasName(TextView alias, int32_t* index) override {
    return Answer(index, FindFirst([&](IField* field) {
                    return EqualsNoCase(TextOf(field, &IField::get_AliasName), alias);
                  }));
  }

  HRESULT FindFieldIgnoreQualification(ISQLSyntax* syntax, TextView name, int32_t* index) override {
    // In a join two fields can have one column part; the name as it stands then tells them apart.
    if (const int32_t exact = Find(name); exact >= 0) return Answer(index, exact);
    const String column = ColumnPartOf(syntax, name);
    return Answer(index, FindFirst([&](IField* field) {
                    return EqualsNoCase(ColumnPartOf(syntax, NameOf(field)), column);
                  }));
  }

  HRESULT put_FieldCount(int32_t count) override {
    if (count < 0) return E_INVALIDARG;
    state_.fields.resize(count);
    return Changed();
  }

  HRESULT putref_Field(int32_t index, IField* field) override {
    if (!field) return E_POINTER;
    if (!HasIndex(state_.fields, index)) return E_INVALIDARG;
    state_.fields[index] = field;
    return Changed();
  }

  HRESULT AddField(IField* field) override {
    if (!field) return E_POINTER;
    lookup_.Appended(field, state_.fields.size());
    identityMap_.push_back(static_cast<int32_t>(state_.fields.size()));
    state_.fields.emplace_back(field);
    ++changes_;
    ownFieldsOnly_.reset();
    return S_OK;
  }

  HRESULT DeleteField(IField* field) override {
    if (!field) return E_POINTER;
    int32_t index = FindFirst([&](IField* held) { return IsSameObject(held, field); });
    if (index < 0) index = Find(NameOf(field));
    if (index < 0) return kErrorFieldNotFound;
    state_.fields.erase(state_.fields.begin() + index);
    return Changed();
  }

  HRESULT DeleteAllFields() override { return put_FieldCount(0); }

  HRESULT get_FieldMap(const int32_t** map) override {
    if (!map) return E_POINTER;
    *map = identityMap_.data();
    return S_OK;
  }

  HRESULT get_ChangeCount(uint64_t* count) override { return Answer(count, changes_); }

  HRESULT get_DescriptionCount(uint64_t* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    if (!FieldsCountTheirEdits()) return S_FALSE;
    *count = changes_ + Field::DescribingEditCount();
    return S_OK;
  }

 private:
  HRESULT TakeState(FieldsState state) override {
    state_ = std::move(state);
    return Changed();
  }

  HRESULT Changed() {
    ++changes_;
    ownFieldsOnly_.reset();
    lookup_.Invalidate();
    identityMap_.resize(state_.fields.size());
    std::iota(identityMap_.begin(), identityMap_.end(), 0);
    return S_OK;
  }

  /// Whether every place holds a field of ours, which counts its edits.
  bool FieldsCountTheirEdits() {
    if (!ownFieldsOnly_) {
      ownFieldsOnly_ = std::ranges::all_of(
          state_.fields, [](IField* field) { return ImplementationOf<Field>(field) != nullptr; });
    }
    return *ownFieldsOnly_;
  }

  int32_t Find(TextView name) {
    if (const std::optional<int32_t> index = lookup_.Find(state_.fields, name)) return *index;
    return FindFirst([&](IField* field) { return EqualsNoCase(NameOf(field), name); });
  }

  template <class Matches>
  int32_t FindFirst(Matches matches) const {
    const auto& fields = state_.fields;
    const auto found = std::ranges::find_if(fields, [&](IField* f) { return f && matches(f); });
    return found == fields.end() ? -1 : static_cast<int32_t>(found - fields.begin());
  }

  NameLookup lookup_;
  std::vector<int32_t> identityMap_;
  uint64_t changes_ = 0;
  std::optional<bool> ownFieldsOnly_;
};

const ValueClassRegistration<Fields> kRegistered;

}  // namespace
}  // namespace morvath
