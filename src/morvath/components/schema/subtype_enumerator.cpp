// The list of a class's subtypes that it hands out.

#include <vector>

#include "morvath/model/class_ids/schema.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {
namespace {

class SubtypeEnumerator final : public Implements<IEnumSubtype, IEnumSubtypeEdit> {
 public:
  HRESULT Add(int32_t code, TextView name) override {
    subtypes_.push_back({code, String(name)});
    return S_OK;
  }

  HRESULT Next(int32_t* code, BSTR* name) override {
    if (!code || !name) return E_POINTER;
    *name = nullptr;
    if (position_ >= subtypes_.size()) {
      *code = 0;
      return S_FALSE;
    }
    const Subtype& subtype = subtypes_[position_++];
    *code = subtype.code;
    return Answer(name, subtype.name);
  }

  HRESULT Reset() override {
    position_ = 0;
    return S_OK;
  }

 private:
  struct Subtype {
    int32_t code;
    String name;
  };

  std::vector<Subtype> subtypes_;
  size_t position_ = 0;
};

const auto kRegistered = RegisterClass<SubtypeEnumerator>(kSubtypeEnumeratorClass);

}  // namespace
}  // namespace morvath
