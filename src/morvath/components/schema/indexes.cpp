#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "morvath/components/values/value_object.h"
#include "morvath/core/enumerators/simple_enumerator.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/schema/indexes.h"

namespace morvath {
namespace {

struct IndexState {
  String name;
  bool unique = false;
  bool ascending = true;
  IFieldsPtr fields = MakeFields();

  static constexpr auto Members() {
    using S = IndexState;
    return std::tuple{Member{u"Name", &S::name, kCaseless}, Member{u"IsUnique", &S::unique},
                      Member{u"IsAscending", &S::ascending}, Member{u"Fields", &S::fields}};
  }
};

class Index final : public ValueObject<Index, IndexState, IIndexEdit> {
 public:
  static constexpr GUID kClassId = kIndexClass;
  static constexpr TextView kTypeName = u"Index";

  HRESULT get_Name(BSTR* name) override { return Answer(name, state_.name); }
  HRESULT put_Name(TextView name) override { return Keep(state_.name, name); }
  HRESULT get_IsUnique(VARIANT_BOOL* flag) override { return Answer(flag, state_.unique); }
  HRESULT put_IsUnique(VARIANT_BOOL flag) override { return Keep(state_.unique, flag); }
  HRESULT get_IsAscending(VARIANT_BOOL* flag) override { return Answer(flag, state_.ascending); }
  HRESULT put_IsAscending(VARIANT_BOOL flag) override { return Keep(state_.ascending, flag); }
  HRESULT get_Fields(IFields** fields) override { return Answer(fields, state_.fields); }

  HRESULT putref_Fields(IFields* fields) override {
    return fields ? Keep(state_.fields, fields) : E_POINTER;
  }

 private:
  HRESULT TakeState(IndexState state) override {
    return state.fields ? ValueObject::TakeState(std::move(state)) : E_INVALIDARG;
  }
};

struct IndexesState {
  std::vector<IIndexPtr> indexes;

  static constexpr auto Members() { return std::tuple{Member{u"Index", &IndexesState::indexes}}; }
};

class Indexes final : public ValueObject<Indexes, IndexesState, IIndexesEdit> {
 public:
  static constexpr GUID kClassId = kIndexesClass;
  static constexpr TextView kTypeName = u"Indexes";

  HRESULT get_IndexCount(int32_t* count) override { return AnswerCount(count, state_.indexes); }

  HRESULT get_Index(int32_t position, IIndex** index) override {
    return AnswerAt(index, state_.indexes, position);
  }

  HRESULT FindIndex(TextView name, int32_t* position) override {
    const auto found = Named(name);
    const bool absent = found == state_.indexes.end();
    return Answer(position, absent ? -1 : static_cast<int32_t>(found - state_.indexes.begin()));
  }

  HRESULT FindIndexesByFieldName(TextView fieldName, IEnumIndex** indexes) override {
    std::vector<IIndexPtr> holding;
    std::ranges::copy_if(state_.indexes, std::back_inserter(holding), [&](IIndex* index) {
      return IndexOfField(ObjectOf(index, &IIndex::get_Fields), fieldName) >= 0;
    });
    return Answer(indexes, MakeObject<SimpleEnumerator2<IEnumIndex, IIndex>>(std::move(holding)));
  }

  HRESULT AddIndex(IIndex* index) override {
    if (!index) return E_POINTER;
    state_.indexes.emplace_back(index);
    return S_OK;
  }

  HRESULT DeleteIndex(IIndex* index) override {
    if (!index) return E_POINTER;
    auto found = std::ranges::find_if(state_.indexes,
                                      [&](IIndex* held) { return IsSameObject(held, index); });
    if (found == state_.indexes.end()) found = Named(NameOf(index));
    if (found == state_.indexes.end()) return E_INVALIDARG;
    state_.indexes.erase(found);
    return S_OK;
  }

  HRESULT DeleteAllIndexes() override { return TakeState({}); }

 private:
  HRESULT TakeState(IndexesState state) override {
    if (std::ranges::any_of(state.indexes, [](IIndex* index) { return !index; })) {
      return E_INVALIDARG;
    }
    return ValueObject::TakeState(std::move(state));
  }

  std::vector<IIndexPtr>::iterator Named(TextView name) {
    return std::ranges::find_if(state_.indexes,
                                [&](IIndex* index) { return EqualsNoCase(NameOf(index), name); });
  }
};

const ValueClassRegistration<Index> kIndex;
const ValueClassRegistration<Indexes> kIndexes;

}  // namespace
}  // namespace morvath
