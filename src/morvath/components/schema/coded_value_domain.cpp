/*
 * Keeps a list of codes with a name for each, and tells whether a value is one of them. Codes and
 * names sit in two parallel vectors, while a hash set holds the codes' keys under the current
 * field type and serves the membership test of DomainBase. AddCode extends that set itself; a new
 * field type, a deletion or a whole new state rebuilds it.
 */
#include <algorithm>
#include <unordered_set>
#include <utility>
#include <vector>

#include "morvath/components/schema/domain_base.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/errors/domains.h"

namespace morvath {
namespace {

// Index i of `codes` belongs to index i of `codeNames`, so the two must grow and shrink together.
// TakeState refuses a state in which their sizes differ.
struct CodedValueDomainState : DomainState {
  std::vector<Variant> codes;
  std::vector<String> codeNames;

  static constexpr auto Members() {
    return std::tuple_cat(DomainState::Members(),
                          std::tuple{Member{u"Code", &CodedValueDomainState::codes},
                                     Member{u"CodeName", &CodedValueDomainState::codeNames}});
  }
};

class CodedValueDomain final
    : public DomainBase<CodedValueDomain, CodedValueDomainState, ICodedValueDomain> {
 public:
  static constexpr GUID kClassId = kCodedValueDomainClass;
  static constexpr TextView kTypeName = u"CodedValueDomain";
  static constexpr qeltDomainType kType = qeltDTCodedValue;

  using DomainBase::get_Name;

  HRESULT put_FieldType(qeltFieldType type) override {
    state_.fieldType = type;
    return RebuildKeys();
  }

  HRESULT get_CodeCount(int32_t* count) override { return AnswerCount(count, state_.codes); }

  // This overload would hide the one-argument get_Name of the base class, which the
  // using-declaration above keeps visible.
  HRESULT get_Name(int32_t index, BSTR* name) override {
    return AnswerAt(name, state_.codeNames, index);
  }

  HRESULT get_Value(int32_t index, VARIANT* value) override {
    return AnswerAt(value, state_.codes, index);
  }

  HRESULT AddCode(const VARIANT& value, TextView name) override {
    std::optional<ValueKey> key = KeyOf(value, state_.fieldType);
    if (!key || !keys_.insert(std::move(*key)).second) return E_INVALIDARG;
    state_.codes.emplace_back(value);
    state_.codeNames.emplace_back(name);
    return S_OK;
  }

  // A value without a key under the field type is compared as it stands, so a code that a change
  // of type left without a key can still be deleted.
  HRESULT DeleteCode(const VARIANT& value) override {
    const std::optional<ValueKey> key = KeyOf(value, state_.fieldType);
    const auto found = std::ranges::find_if(state_.codes, [&](const Variant& code) {
      return key ? KeyOf(code, state_.fieldType) == key : code == value;
    });
    if (found == state_.codes.end()) return S_FALSE;
    // The name goes first: erasing from `codes` invalidates `found`, from which the index is
    // worked out.
    state_.codeNames.erase(state_.codeNames.begin() + (found - state_.codes.begin()));
    state_.codes.erase(found);
    // TakeState does not look for duplicates, so a remaining code may share the deleted one's key.
    // Rebuilding keeps that key, where erasing it would lose it.
    return RebuildKeys();
  }

 private:
  bool Holds(const ValueKey& key) const override { return keys_.contains(key); }

  HRESULT TakeState(CodedValueDomainState state) override {
    if (state.codes.size() != state.codeNames.size()) return kErrorDomainCorrupt;
    state_ = std::move(state);
    return RebuildKeys();
  }

  HRESULT RebuildKeys() {
    keys_.clear();
    for (const Variant& code : state_.codes) {
      // A code that has no key under the field type stays in the list but does not count as a
      // member.
      if (auto key = KeyOf(code, state_.fieldType)) keys_.insert(std::move(*key));
    }
    return S_OK;
  }

  std::unordered_set<ValueKey> keys_;
};

const ValueClassRegistration<CodedValueDomain> kRegistered;

}  // namespace
}  // namespace morvath
