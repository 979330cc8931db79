#include "morvath/model/catalog/client_version.h"

#include <algorithm>
#include <vector>

#include "morvath/model/class_ids/workspaces.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/number_text.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {
namespace {

class ClientVersion final : public Implements<IClientVersion> {
 public:
  HRESULT IsAtLeast(TextView required) override {
    std::vector<int32_t> numbers;
    for (const String& part : Split(required, u'.')) {
      const auto number = ParseInt32(part);
      if (!number) return E_INVALIDARG;
      numbers.push_back(*number);
    }
    if (numbers.empty()) return E_INVALIDARG;

    // In definitions the product versions from 3.0 on continue the older count as 13.0. A part
    // that one side leaves out is 0, so 13.2 is 13.2.0 and older than 13.2.1.
    std::vector<int32_t> ours = {13, 2};
    const size_t parts = std::max(ours.size(), numbers.size());
    ours.resize(parts);
    numbers.resize(parts);
    return numbers <= ours ? S_OK : S_FALSE;
  }
};

const auto kRegistered = RegisterClass<ClientVersion>(kClientVersionClass);

}  // namespace
}  // namespace morvath
