#include "morvath/core/server/json_responses.h"

#include <algorithm>

#include "morvath/core/errors/chained_description.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/errors/dynamic_texts.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/json/json_writer.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/message.h"

namespace morvath::KivCoreUtil {

namespace {

constexpr Message kDatabaseErrorMessage{3567,
                                        u"A database error was encountered. Please contact your "
                                        u"system administrator to review the server logs."};

template <class Json>
String FormattedText(Json* json, int32_t indent) {
  const auto writer = CreateObject<IJSONWriter>(kJSONWriterClass);
  if (!json || !writer) return {};

  writer->put_Formatted(VARIANT_TRUE);
  writer->put_Indent(indent);
  if (FAILED(json->ToJSON({}, writer))) return {};
  return TextOf(IJSONWriterOutputPtr(writer), &IJSONWriterOutput::get_Text);
}

String MessageFor(HRESULT code, bool dynamicText) {
  BString message;
  if (dynamicText || IsDynamicErrorStringRequired(code))
    GetChainedErrorDescription(&message, VARIANT_TRUE, VARIANT_FALSE);
  if (code == kErrorDatabaseError || code == kErrorUnderlyingDatabase) return kDatabaseErrorMessage;
  if (!message.empty()) return message;

  if (const auto chain = CreateObject<IErrorChain>(kErrorChainClass))
    chain->GetDescription(code, &message);
  return message;
}

void AddError(IJSONObject& response, HRESULT code, TextView message) {
  IJSONObjectPtr error;
  if (FAILED(response.CreateMemberObject(c_error, &error))) return;

  error->AddInteger(c_extendedCode, code);
  error->AddString(c_message, message);
  IJSONArrayPtr details;
  error->CreateMemberArray(c_details, &details);
}

}  // namespace

String ConvertJsonToString(IJSONObject* object, int32_t indentLevel) {
  return FormattedText(object, indentLevel);
}

String ConvertJsonArrayToString(IJSONArray* array, int32_t indentLevel) {
  return FormattedText(array, indentLevel);
}

bool IsDynamicErrorStringRequired(HRESULT code) {
  return std::ranges::count(kErrorsWithDynamicText, code) > 0;
}

HRESULT SerializeJSONErrorResponse(HRESULT code, bool dynamicText, IJSONObject* response,
                                   VARIANT* result) {
  if (!response || !result) return E_POINTER;

  response->AddBoolean(c_success, ToVariantBool(SUCCEEDED(code)));
  if (FAILED(code)) AddError(*response, code, MessageFor(code, dynamicText));
  return Answer(result, response);
}

}  // namespace morvath::KivCoreUtil
