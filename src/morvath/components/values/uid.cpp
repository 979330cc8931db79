/*
 * Wraps a GUID that is set either directly or from text, which may be a GUID or a ProgID. Only the
 * GUID counts in comparisons; the text is remembered so that it can be given back as it was set.
 */
#include <optional>

#include "morvath/components/values/value_object.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/values/uid.h"
#include "morvath/platform/com/guid_text.h"

namespace morvath {
namespace {

struct UIDState {
  GUID guid{};
  String text;  ///< empty when set from a GUID

  static constexpr auto Members() {
    return std::tuple{Member{u"GUID", &UIDState::guid},
                      Member{u"Text", &UIDState::text, kUncompared}};
  }
};

class UID final : public ValueObject<UID, UIDState, IUID, IUIDValue> {
 public:
  static constexpr GUID kClassId = kUIDClass;
  static constexpr TextView kTypeName = u"UID";

  HRESULT get_Value(VARIANT* value) override {
    return Answer(value, state_.text.empty() ? GuidToText(state_.guid) : state_.text);
  }

  HRESULT put_Value(const VARIANT& value) override {
    const TextView text = TextOf(value);
    GUID guid{};
    // The text is tried as a GUID first and looked up as a ProgID only if that fails.
    const bool known = !text.empty() && (SUCCEEDED(CLSIDFromString(text, &guid)) ||
                                         SUCCEEDED(CLSIDFromProgID(text, &guid)));
    return known ? TakeState({guid, text}) : E_INVALIDARG;
  }

  HRESULT Compare(IUID* other, VARIANT_BOOL* equal) override {
    // A null object is unequal, not an error.
    return Answer(equal, other && GuidOf(other) == state_.guid);
  }

  HRESULT get_GUID(GUID* guid) override { return Answer(guid, state_.guid); }
  // The empty text replaces any earlier one, so get_Value writes out the new GUID.
  HRESULT put_GUID(const GUID& guid) override { return TakeState({guid, {}}); }
};

const ValueClassRegistration<UID> kRegistered;

}  // namespace
}  // namespace morvath
