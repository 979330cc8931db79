/*
 * Holds a message's type, code and description as independent properties that are stored
 * unchecked; a new message is informative, with code 0.
 */
#include "morvath/components/values/accessors.h"
#include "morvath/model/class_ids/services.h"
#include "morvath/model/server/messages.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {
namespace {

class GPMessage final : public Implements<IGPMessage> {
 public:
  HRESULT GetCLSID(GUID* classId) override { return Answer(classId, kGPMessageClass); }

  HRESULT get_Type(qeltGPMessageType* type) override { return Answer(type, type_); }
  // The code doesn't follow the type: a message turned into an error keeps code 0 until
  // `put_ErrorCode` is called.
  HRESULT put_Type(qeltGPMessageType type) override { return Keep(type_, type); }

  HRESULT get_ErrorCode(int32_t* code) override { return Answer(code, code_); }
  HRESULT put_ErrorCode(int32_t code) override { return Keep(code_, code); }

  HRESULT get_Description(BSTR* description) override { return Answer(description, description_); }
  // `description_` is a `BString`, so this picks the general `Keep`, which assigns, and not the
  // overload for `String`.
  HRESULT put_Description(TextView description) override { return Keep(description_, description); }

 private:
  qeltGPMessageType type_ = qeltGPMessageTypeInformative;
  int32_t code_ = 0;
  BString description_;
};

const auto kRegistered = RegisterClass<GPMessage>(kGPMessageClass);

}  // namespace
}  // namespace morvath
