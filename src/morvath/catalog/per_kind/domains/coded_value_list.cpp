#include "morvath/catalog/per_kind/domains/coded_value_list.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/persistence/blobs.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/variant_text.h"
#include "morvath/model/errors/domains.h"
#include "morvath/model/schema/domain.h"
#include "morvath/platform/framework/bytes/byte_reader.h"
#include "morvath/platform/framework/bytes/byte_writer.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath::KivCoreUtil {
namespace {

/// VT_EMPTY for a field type whose values cannot be stored.
VARTYPE StoredTypeOf(qeltFieldType type) {
  switch (type) {
    case qeltFieldTypeSmallInteger:
      return VT_I2;
    case qeltFieldTypeInteger:
      return VT_I4;
    case qeltFieldTypeBigInteger:
      return VT_I8;
    case qeltFieldTypeSingle:
      return VT_R4;
    case qeltFieldTypeDouble:
    case qeltFieldTypeDate:
    case qeltFieldTypeDateOnly:
    case qeltFieldTypeTimeOnly:
      return VT_R8;
    case qeltFieldTypeString:
      return VT_BSTR;
    default:
      return VT_EMPTY;
  }
}

/// A text ends at its first zero, here as when it is read.
void WriteText(ByteWriter& out, TextView text) {
  out.WriteArray(ToUtf8(text.substr(0, text.find(u'\0'))));
  out.Write<uint8_t>(0);
}

/// Takes up the value's room even when it cannot be converted, which false tells.
bool WriteValue(ByteWriter& out, const Variant& value, VARTYPE type) {
  Variant stored;
  const bool converted = SUCCEEDED(ChangeVariantType(&stored, value, LOCALE_USER_DEFAULT, 0, type));
  switch (type) {
    case VT_I2:
      out.Write<int16_t>(stored.iVal);
      break;
    case VT_I4:
      out.Write<int32_t>(stored.lVal);
      break;
    case VT_I8:
      out.Write<int64_t>(stored.llVal);
      break;
    case VT_R4:
      out.Write<float>(stored.fltVal);
      break;
    case VT_R8:
      out.Write<double>(stored.dblVal);
      break;
    default:
      WriteText(out, TextOf(stored));
  }
  return converted;
}

String ReadText(ByteReader& in) {
  std::string utf8;
  while (const char byte = in.Read<char>()) utf8 += byte;
  return FromUtf8(utf8);
}

/// The types of value that a list can hold, which ReadValue reads.
constexpr VARTYPE kStoredValueTypes[] = {VT_I2, VT_I4, VT_I8, VT_R4, VT_R8, VT_DATE, VT_BSTR};

bool IsStoredValueType(VARTYPE type) {
  return std::ranges::find(kStoredValueTypes, type) != std::end(kStoredValueTypes);
}

Variant ReadValue(ByteReader& in, VARTYPE type) {
  switch (type) {
    case VT_I2:
      return in.Read<int16_t>();
    case VT_I4:
      return in.Read<int32_t>();
    case VT_I8:
      return in.Read<int64_t>();
    case VT_R4:
      return in.Read<float>();
    case VT_R8:
      return in.Read<double>();
    case VT_DATE:
      return Variant::Date(in.Read<double>());
    case VT_BSTR:
      return ReadText(in);
    default:
      in.Fail();
      return {};
  }
}

}  // namespace

HRESULT EncodeCodedValueDomainInfo(ICodedValueDomain* domain, std::vector<uint8_t>& bytes) {
  bytes.clear();
  const IDomainPtr header(domain);
  if (!header) return E_INVALIDARG;
  int32_t count = 0;
  RETURN_IF_FAILED(domain->get_CodeCount(&count));
  const VARTYPE type = StoredTypeOf(ValueOf(header, &IDomain::get_FieldType, qeltFieldTypeUnknown));

  ByteWriter out;
  out.Write<int32_t>(count);
  out.Write<uint16_t>(type);
  std::optional<size_t> firstUnconverted;
  for (int32_t i = 0; i < count; ++i) {
    BString name;
    RETURN_IF_FAILED(domain->get_Name(i, &name));
    if (name.empty()) {
      return FdaCoreUtil::ChainError(kErrorCodedValueNameEmpty, IDomain::kId,
                                     Format(u"domain name: %s", NameOf(header)));
    }
    if (type == VT_EMPTY) return E_FAIL;
    Variant value;
    RETURN_IF_FAILED(domain->get_Value(i, &value));
    const size_t start = out.Size();
    if (!WriteValue(out, value, type) && !firstUnconverted) firstUnconverted = start;
    WriteText(out, name);
  }
  bytes = out.TakeBytes();
  if (!firstUnconverted) return S_OK;
  std::fill(bytes.begin() + *firstUnconverted, bytes.end(), 0);
  return S_FALSE;
}

HRESULT DecodeCodedValueDomainInfo(const VARIANT& stored, ICodedValueDomain* domain) {
  if (!domain) return E_POINTER;
  const auto blob = ObjectOf<IMemoryBlobStream>(stored);
  if (!blob) return E_FAIL;
  // A list that is there but can't be read says why, so that the domain can be told apart as
  // damaged and deleted all the same.
  ByteReader in(BlobBytes(blob));
  const auto count = in.Read<int32_t>();
  const auto type = in.Read<uint16_t>();
  constexpr size_t kShortestEntry = 2;
  if (!in.Ok() || !in.Require(count, kShortestEntry)) return kErrorCodedValueListTruncated;
  if (count > 0 && !IsStoredValueType(type)) return kErrorCodedValueListInvalidType;

  std::vector<std::pair<Variant, String>> codes;
  for (int32_t i = 0; i < count && in.Ok(); ++i) {
    Variant value = ReadValue(in, type);
    codes.emplace_back(std::move(value), ReadText(in));
  }
  if (!in.Ok()) return kErrorCodedValueListTruncated;
  for (const auto& [value, name] : codes) RETURN_IF_FAILED(domain->AddCode(value, name));
  return S_OK;
}

}  // namespace morvath::KivCoreUtil
