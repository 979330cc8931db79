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
  HRESULT put_Type(qeltGPMessageType type) override {
    type_ = type;
    return S_OK;
  }

  HRESULT get_ErrorCode(int32_t* code) override { return Answer(code, code_); }
  HRESULT put_ErrorCode(int32_t code) override {
    code_ = code;
    return S_OK;
  }

  HRESULT get_Description(BSTR* description) override { return Answer(description, description_); }
  HRESULT put_Description(TextView description) override {
    description_ = description;
    return S_OK;
  }

 private:
  qeltGPMessageType type_ = qeltGPMessageTypeInformative;
  int32_t code_ = 0;
  BString description_;
};

const auto kRegistered = RegisterClass<GPMessage>(kGPMessageClass);

}  // namespace
}  // namespace morvath
