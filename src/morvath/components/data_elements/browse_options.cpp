#include "morvath/components/values/value_object.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/data_elements/data_element_mapper.h"

namespace morvath {
namespace {

struct BrowseOptionsState {
  ExpandType expandType = ExpandType::kNone;
  bool retrieveFullProperties = false;
  bool retrieveMetadata = false;
  bool retrieveContingentValues = false;

  static constexpr auto Members() {
    using S = BrowseOptionsState;
    return std::tuple{Member{u"ExpandType", &S::expandType},
                      Member{u"RetrieveFullProperties", &S::retrieveFullProperties},
                      Member{u"RetrieveMetadata", &S::retrieveMetadata},
                      Member{u"RetrieveContingentValues", &S::retrieveContingentValues}};
  }
};

class DEBrowseOptions final
    : public ValueObject<DEBrowseOptions, BrowseOptionsState, IDEBrowseOptions> {
 public:
  static constexpr GUID kClassId = kDEBrowseOptionsClass;
  static constexpr TextView kTypeName = u"DEBrowseOptions";

  HRESULT get_ExpandType(ExpandType* type) override { return Answer(type, state_.expandType); }
  HRESULT put_ExpandType(ExpandType type) override { return Keep(state_.expandType, type); }
  HRESULT get_RetrieveFullProperties(VARIANT_BOOL* retrieve) override {
    return Answer(retrieve, state_.retrieveFullProperties);
  }
  HRESULT put_RetrieveFullProperties(VARIANT_BOOL retrieve) override {
    return Keep(state_.retrieveFullProperties, retrieve);
  }
  HRESULT get_RetrieveMetadata(VARIANT_BOOL* retrieve) override {
    return Answer(retrieve, state_.retrieveMetadata);
  }
  HRESULT put_RetrieveMetadata(VARIANT_BOOL retrieve) override {
    return Keep(state_.retrieveMetadata, retrieve);
  }
  HRESULT get_RetrieveContingentValues(VARIANT_BOOL* retrieve) override {
    return Answer(retrieve, state_.retrieveContingentValues);
  }
  HRESULT put_RetrieveContingentValues(VARIANT_BOOL retrieve) override {
    return Keep(state_.retrieveContingentValues, retrieve);
  }
};

const ValueClassRegistration<DEBrowseOptions> kRegistered;

}  // namespace
}  // namespace morvath
