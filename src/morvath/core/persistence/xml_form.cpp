#include "morvath/core/persistence/xml_form.h"

#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/xml/xml_streams.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath {

XmlFormWriter::XmlFormWriter(IXMLSerializeData* data, TextView typeName) : XmlFormWriter(data) {
  if (data) result_ = data->put_TypeName(typeName);
}

HRESULT XmlFormWriter::AddGuid(TextView name, const GUID& value) {
  return data_->AddString(name, GuidToText(value));
}

void XmlFormReader::Fail(TextView problem) {
  if (SUCCEEDED(result_)) result_ = ReportError(E_FAIL, IXMLSerialize::kId, problem);
}

HRESULT XmlFormReader::Refuse(TextView problem, int32_t index) {
  Fail(Format(u"The element %s (child %d of its parent) %s.", sought_, index + 1, problem));
  return result_;
}

int32_t XmlFormReader::Find(TextView name) {
  int32_t index = -1;
  sought_ = name;
  if (SUCCEEDED(result_)) result_ = data_->Find(name, &index);
  return SUCCEEDED(result_) ? index : -1;
}

int32_t XmlFormReader::FindNext(int32_t index) {
  if (SUCCEEDED(result_)) result_ = data_->FindNext(index, &index);
  return SUCCEEDED(result_) ? index : -1;
}

HRESULT XmlFormReader::Get(int32_t index, bool& value) {
  VARIANT_BOOL read = VARIANT_FALSE;
  RETURN_IF_FAILED(data_->GetBoolean(index, &read));
  value = read != VARIANT_FALSE;
  return S_OK;
}

HRESULT XmlFormReader::Get(int32_t index, std::u16string& value) {
  BString text;
  RETURN_IF_FAILED(Get(index, text));
  value = text.View();
  return S_OK;
}

HRESULT XmlFormReader::Get(int32_t index, GUID& value) {
  BString text;
  RETURN_IF_FAILED(Get(index, text));
  const std::optional<GUID> read = ParseGuid(text);
  if (!read) return Refuse(u"is no GUID", index);
  value = *read;
  return S_OK;
}

String XmlNamespaceUtil::GetDocumentNamespace(IXMLSerializeData* data) {
  BString uri;
  if (!data || FAILED(data->get_DocumentNamespace(&uri))) return c_bstr_xml_ns_qelt;
  return uri;
}

qeltPallyxVersion XmlNamespaceUtil::MapNamespaceToVersion(TextView uri) {
  if (uri == c_bstr_xml_ns_qelt) return qeltPallyxVersionCurrent;
  return uri == kXmlNamespace94 ? qeltPallyxVersion10 : qeltPallyxVersionNone;
}

HRESULT ObjectToXml(IUnknown* object, BSTR* xml) {
  RETURN_IF_FAILED(ClearOut(xml));
  IXMLSerializerPtr serializer;
  RETURN_IF_FAILED(CreateObject(kXmlSerializerClass, &serializer));
  return serializer->SaveToString(object, xml);
}

HRESULT ObjectToStoredXml(IUnknown* object, VARIANT* stored) {
  RETURN_IF_FAILED(ClearOut(stored));
  BString xml;
  RETURN_IF_FAILED(ObjectToXml(object, &xml));
  const auto* bytes = reinterpret_cast<const uint8_t*>(xml.c_str());
  return Answer(stored, Variant::Bytes({bytes, xml.size() * sizeof(char16_t)}));
}

HRESULT ObjectFromXml(const VARIANT& xml, IUnknown** object) {
  RETURN_IF_FAILED(ClearOut(object));
  IXMLStreamPtr stream;
  RETURN_IF_FAILED(CreateObject(kXmlStreamClass, &stream));
  RETURN_IF_FAILED(stream->LoadFromBytes(xml));
  BString text;
  RETURN_IF_FAILED(stream->SaveToString(&text));
  IXMLSerializerPtr serializer;
  RETURN_IF_FAILED(CreateObject(kXmlSerializerClass, &serializer));
  return serializer->LoadFromString(text, object);
}

}  // namespace morvath
