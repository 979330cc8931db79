/*
 * Wraps a field collection together with the map of what a cursor fetched. Lookups go straight to
 * the wrapped collection, so field indexes are the same as in the full one, and a reader needs the
 * map to get from a field index to a value record.
 */
#include "morvath/core/rows/fields_subset.h"

#include <utility>

#include "morvath/core/fields/field_access.h"
#include "morvath/core/values/cloning.h"
#include "morvath/platform/com/implements.h"

namespace morvath {
namespace {

class FieldsSubset final : public Implements<IFields, IFieldsSubset, IClone> {
 public:
  FieldsSubset(IFields* fields, std::vector<int32_t> map) : fields_(fields), map_(std::move(map)) {}

  HRESULT get_FieldCount(int32_t* count) override { return fields_->get_FieldCount(count); }

  HRESULT get_Field(int32_t index, IField** field) override {
    return fields_->get_Field(index, field);
  }

  HRESULT FindField(TextView name, int32_t* index) override {
    return fields_->FindField(name, index);
  }

  HRESULT FindFieldByAliasName(TextView alias, int32_t* index) override {
    return fields_->FindFieldByAliasName(alias, index);
  }

  HRESULT FindFieldIgnoreQualification(ISQLSyntax* syntax, TextView name, int32_t* index) override {
    return fields_->FindFieldIgnoreQualification(syntax, name, index);
  }

  // The pointer belongs to this object, and a later call that has to grow the map may move it, so
  // it should be asked for again rather than kept. With 5 fields, a map of {0, -1, 1} grows to {0,
  // -1, 1, -1, -1}.
  HRESULT get_FieldMap(const int32_t** map) override {
    RETURN_IF_FAILED(ClearOut(map));
    // Fields that were added to the class since are not fetched.
    if (const size_t count = FieldCountOf(fields_); count > map_.size()) map_.resize(count, -1);
    *map = map_.data();
    return S_OK;
  }

  /// The copy is a plain collection: what was fetched is a property of the cursor.
  HRESULT Clone(IClone** clone) override { return CloneObject(fields_, clone); }

  HRESULT Assign(IClone*) override { return E_NOTIMPL; }

  // Another subset is unwrapped first, so that its fields are compared with these. The maps play
  // no part: two subsets of the same fields are equal whatever they fetched.
  HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override {
    const auto* subset = ImplementationOf<FieldsSubset>(other);
    return Answer(equal, subset ? AreEqualObjects(fields_, subset->fields_)
                                : AreEqualObjects(fields_, other));
  }

  HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override {
    return Answer(identical, IsSameObject(this, other));
  }

 private:
  const IFieldsPtr fields_;
  std::vector<int32_t> map_;
};

}  // namespace

IFieldsPtr MakeFieldsSubset(IFields* fields, std::vector<int32_t> map) {
  if (!fields) return nullptr;
  return MakeObject<FieldsSubset>(fields, std::move(map));
}

}  // namespace morvath
