#include "morvath/serialize/json/asset_mapping.h"

#include "morvath/core/names/guid_braces.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/json/json_writer.h"
#include "morvath/model/rows/row.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/variant.h"
#include "morvath/serialize/json/json_names.h"

namespace morvath {

namespace {

using Names = JSONVornastNames;

constexpr struct {
  int32_t bit;
  const char16_t* name;
} kFlagNames[] = {
    {AssetMapping::F_DERIVED, u"DERIVED"}, {AssetMapping::F_TRANSIENT, u"TRANSIENT"},
    {AssetMapping::F_PART, u"PART"},       {AssetMapping::F_PROJECT_VERTICES, u"PROJECT_VERTICES"},
    {AssetMapping::F_ERROR, u"ERROR"},     {AssetMapping::F_GCS, u"GCS"}};
constexpr const char16_t* kStatusTexts[] = {u"SUBMITTED", u"INPROGRESS", u"COMPLETED", u"ERROR"};

HRESULT WriteIfSet(IJSONWriter* writer, TextView key, const BString& text) {
  return text.IsNull() ? S_OK : writer->WriteString(key, text);
}

HRESULT ReadText(IJSONObject* source, TextView key, BString& text, String& failedKey) {
  failedKey = key;
  BString read;
  if (source->TryGetString(key, &read) != S_OK) return E_FAIL;
  text = std::move(read);
  return S_OK;
}

HRESULT ReadGuid(IJSONObject* source, TextView key, BString& text, String& failedKey) {
  RETURN_IF_FAILED(ReadText(source, key, text, failedKey));
  // The GUID parser takes the text with braces only, so they are added first.
  KIVReplicationUtil::EnsureGuidBraces(text);
  return AssetMapping::IsGUIDValid(text);
}

}  // namespace

HRESULT AssetMapping::IsGUIDValid(TextView text) {
  GUID guid{};
  return QELT_CLSIDFromString(text, &guid);
}

HRESULT AssetMapping::SerializeJSON(IJSONWriter* writer) const {
  if (!writer) return E_POINTER;
  RETURN_IF_FAILED(WriteIfSet(writer, Names::gGlobalID, globalId));
  RETURN_IF_FAILED(WriteIfSet(writer, Names::gParentGlobalId, parentGlobalId));
  RETURN_IF_FAILED(WriteIfSet(writer, Names::gAssetName, assetName));
  RETURN_IF_FAILED(WriteIfSet(writer, Names::gAssetHash, assetHash));
  RETURN_IF_FAILED(WriteIfSet(writer, Names::gAssetType, assetType));
  RETURN_IF_FAILED(writer->StartArray(Names::gFlags));
  for (const auto& [bit, name] : kFlagNames) {
    if (flags & bit) RETURN_IF_FAILED(writer->WriteString(u"", name));
  }
  RETURN_IF_FAILED(writer->EndArray());
  if (conversionStatus >= 0 && conversionStatus < std::ssize(kStatusTexts)) {
    RETURN_IF_FAILED(writer->WriteString(Names::gConversionStatus, kStatusTexts[conversionStatus]));
  } else {
    RETURN_IF_FAILED(writer->WriteInteger(Names::gConversionStatus, conversionStatus));
  }
  RETURN_IF_FAILED(writer->WriteInteger(Names::gSize, size));
  RETURN_IF_FAILED(writer->WriteInteger(Names::gComplexity, complexity));
  RETURN_IF_FAILED(WriteIfSet(writer, Names::gSourceHash, sourceHash));
  RETURN_IF_FAILED(WriteIfSet(writer, Names::gAssetURL, assetURL));
  return writer->WriteInteger(Names::gSeqNo, seqNo);
}

HRESULT AssetMapping::DeserializeJSON(IJSONObject* source, String& failedKey) {
  if (!source) return E_POINTER;
  RETURN_IF_FAILED(ReadGuid(source, Names::gGlobalID, globalId, failedKey));
  RETURN_IF_FAILED(ReadGuid(source, Names::gParentGlobalId, parentGlobalId, failedKey));
  RETURN_IF_FAILED(ReadText(source, Names::gAssetName, assetName, failedKey));
  RETURN_IF_FAILED(ReadText(source, Names::gAssetHash, assetHash, failedKey));
  failedKey = Names::gFlags;
  IJSONArrayPtr names;
  int32_t count = 0;
  if (source->TryGetArray(Names::gFlags, &names) == S_OK && names &&
      SUCCEEDED(names->get_Count(&count))) {
    for (int32_t i = 0; i < count; ++i) {
      Variant name;
      if (FAILED(names->get_Value(i, &name)) || name.vt != VT_BSTR) continue;
      for (const auto& [bit, known] : kFlagNames) {
        if (BstrView(name.bstrVal) == known) flags |= bit;
      }
    }
  }
  return S_OK;
}

HRESULT AssetMapping::FromRow(const Positions& positions, IRowBuffer* row) {
  if (!row) return E_POINTER;
  const auto value = [&](TextView key, Variant& read) {
    const auto found = positions.find(String(key));
    return found != positions.end() && SUCCEEDED(row->get_Value(found->second, &read));
  };
  const auto text = [&](TextView key, BString& field) {
    Variant read;
    if (value(key, read) && read.vt == VT_BSTR) field = BString(BstrView(read.bstrVal));
  };
  const auto number = [&](TextView key, int32_t& field) {
    Variant read;
    if (value(key, read) && read.vt == VT_I4 && read.lVal != 0) field = read.lVal;
  };
  text(Names::gGlobalID, globalId);
  text(Names::gParentGlobalId, parentGlobalId);
  text(Names::gAssetName, assetName);
  text(Names::gAssetType, assetType);
  number(Names::gFlags, flags);
  number(Names::gConversionStatus, conversionStatus);
  number(Names::gSize, size);
  number(Names::gComplexity, complexity);
  text(Names::gSourceHash, sourceHash);
  text(Names::gAssetHash, assetHash);
  number(Names::gSeqNo, seqNo);
  return S_OK;
}

}  // namespace morvath
