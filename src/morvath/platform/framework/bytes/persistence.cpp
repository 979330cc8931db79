#include "morvath/platform/framework/bytes/persistence.h"

#include <algorithm>
#include <limits>

#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/com/safe_array.h"
#include "morvath/platform/framework/errors/nesting_guard.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath {
namespace {

constexpr uint32_t kNullText = std::numeric_limits<uint32_t>::max();
constexpr size_t kLargestTransfer = std::numeric_limits<uint32_t>::max();

}  // namespace

HRESULT BytesLeft(IStream* stream, uint64_t* left) {
  if (!stream || !left) return E_POINTER;
  uint64_t position = 0;
  STATSTG status{};
  RETURN_IF_FAILED(stream->Seek(0, STREAM_SEEK_CUR, &position));
  RETURN_IF_FAILED(stream->Stat(&status));
  *left = status.cbSize - std::min(position, status.cbSize);
  return S_OK;
}

namespace {

HRESULT ReportDamage(IStream* stream, HRESULT code, TextView problem) {
  uint64_t position = 0;
  stream->Seek(0, STREAM_SEEK_CUR, &position);
  return ReportError(code, IPersistStream::kId,
                     Format(u"The stream cannot be read at byte %d: %s.", position, problem));
}

bool IsObjectType(VARTYPE type) { return type == VT_UNKNOWN || type == VT_DISPATCH; }

/// Whether a variant of this type has a content that fits in the variant itself.
bool IsScalarType(VARTYPE type) {
  return type != VT_VARIANT && VarTypeSize(type) > 0 && VarTypeSize(type) <= sizeof(int64_t);
}

}  // namespace

int32_t PumStreamGetDocumentVersion(IStream* stream) {
  int32_t version = kCurrentDocumentVersion;
  if (const IDocumentVersionPtr document{stream}) document->get_DocumentVersion(&version);
  return version;
}

int16_t PumStreamGetSaveVersion(int32_t documentVersion, std::span<const int16_t> versions) {
  if (versions.empty()) return -1;
  const bool listed = documentVersion >= 0 && documentVersion < std::ssize(versions);
  return listed ? versions[documentVersion] : versions.back();
}

int16_t PumStreamGetZinSaveVersion(int32_t documentVersion, std::span<const int16_t> olderLine,
                                   std::span<const int16_t> newerLine) {
  return documentVersion < kNewerLineDocumentVersion
             ? PumStreamGetSaveVersion(documentVersion, olderLine)
             : PumStreamGetSaveVersion(documentVersion - kNewerLineDocumentVersion, newerLine);
}

HRESULT PumStreamRead(IStream* stream, void* buffer, size_t size) {
  if (!stream) return E_POINTER;
  if (size == 0) return S_OK;
  if (size > kLargestTransfer) return STG_E_READFAULT;
  uint32_t read = 0;
  RETURN_IF_FAILED(stream->Read(buffer, static_cast<uint32_t>(size), &read));
  return read == size ? S_OK : STG_E_READFAULT;
}

HRESULT PumStreamWrite(IStream* stream, const void* buffer, size_t size) {
  if (!stream) return E_POINTER;
  if (size == 0) return S_OK;
  if (size > kLargestTransfer) return STG_E_MEDIUMFULL;
  uint32_t written = 0;
  RETURN_IF_FAILED(stream->Write(buffer, static_cast<uint32_t>(size), &written));
  return written == size ? S_OK : STG_E_WRITEFAULT;
}

HRESULT ReadToEnd(IStream* stream, std::string* bytes) {
  if (!stream || !bytes) return E_POINTER;
  uint64_t left = 0;
  RETURN_IF_FAILED(BytesLeft(stream, &left));
  if (left > kLargestTransfer) return E_OUTOFMEMORY;
  bytes->resize(left);
  return PumStreamRead(stream, bytes->data(), bytes->size());
}

HRESULT SaveObject(IStream* stream, IUnknown* object, bool clearDirty) {
  if (!object) return PumStreamWrite(stream, &GUID_NULL, sizeof(GUID));
  const IPersistStreamPtr persistent(object);
  if (!persistent) return E_NOINTERFACE;
  const NestingGuard nesting;
  if (nesting.TooDeep()) {
    return ReportError(E_FAIL, IPersistStream::kId, u"The objects are nested too deeply.");
  }

  GUID classId{};
  RETURN_IF_FAILED(persistent->GetClassID(&classId));
  RETURN_IF_FAILED(PumStreamWrite(stream, &classId, sizeof classId));
  const HRESULT saved = persistent->Save(stream, clearDirty);
  if (saved != S_FALSE) return saved;
  RETURN_IF_FAILED(stream->Seek(-int64_t{sizeof classId}, STREAM_SEEK_CUR, nullptr));
  return SaveObject(stream, nullptr);
}

HRESULT LoadObject(IStream* stream, IUnknown** object) {
  RETURN_IF_FAILED(ClearOut(object));
  GUID classId{};
  RETURN_IF_FAILED(StreamReader(stream).Read(classId).Result());
  if (classId == GUID_NULL) return S_OK;
  const NestingGuard nesting;
  if (nesting.TooDeep()) return ReportDamage(stream, E_FAIL, u"objects are nested too deeply");

  IPersistStreamPtr persistent;
  if (const HRESULT made = CreateObject(classId, &persistent); FAILED(made)) {
    return ReportDamage(stream, made, Format(u"%s is no persistent class", classId));
  }
  RETURN_IF_FAILED(persistent->Load(stream));
  return Answer(object, persistent);
}

StreamWriter& StreamWriter::WriteBytes(const void* bytes, size_t size) {
  if (SUCCEEDED(result_)) Fail(PumStreamWrite(stream_, bytes, size));
  return *this;
}

StreamWriter& StreamWriter::WriteCount(size_t count) {
  if (count >= kNullText) Fail(STG_E_MEDIUMFULL);
  return Write(static_cast<uint32_t>(count));
}

void StreamWriter::PutText(TextView text) {
  if (text.IsNull()) return Put(kNullText);
  WriteCount(text.size()).WriteBytes(text.data(), text.size() * sizeof(char16_t));
}

void StreamWriter::PutObject(IUnknown* object) {
  if (SUCCEEDED(result_)) Fail(SaveObject(stream_, object, clearDirty_));
}

void StreamWriter::PutVariant(const VARIANT& value) {
  const NestingGuard nesting;
  if (nesting.TooDeep()) return Fail(E_FAIL);
  if (value.vt & VT_BYREF) return PutVariant(Variant(value));

  Put(value.vt);
  if (IsNullOrEmpty(value)) return;
  if (IsScalarType(value.vt)) return PutElements(value.vt, &value.llVal, 1);
  const SAFEARRAY* array = ArrayOf(value);
  if (!array) return Fail(DISP_E_BADVARTYPE);
  Put(array->cDims);
  WriteBytes(array->rgsabound, array->cDims * sizeof(SAFEARRAYBOUND));
  PutElements(array->vt, array->pvData, ElementCount(array));
}

void StreamWriter::PutElements(VARTYPE type, const void* elements, size_t count) {
  if (type == VT_BSTR) {
    for (BSTR text : std::span(static_cast<const BSTR*>(elements), count)) PutText(BstrView(text));
  } else if (IsObjectType(type)) {
    for (auto* each : std::span(static_cast<IUnknown* const*>(elements), count)) PutObject(each);
  } else if (type == VT_VARIANT) {
    for (auto& each : std::span(static_cast<const VARIANT*>(elements), count)) PutVariant(each);
  } else {
    WriteBytes(elements, count * VarTypeSize(type));
  }
}

void StreamReader::Fail(HRESULT code, TextView problem) {
  if (Ok() && FAILED(code)) result_ = ReportDamage(stream_, code, problem);
}

StreamReader& StreamReader::ReadBytes(void* bytes, size_t size) {
  if (Ok()) Fail(PumStreamRead(stream_, bytes, size), u"it ends too soon");
  return *this;
}

int16_t StreamReader::ReadVersion(int16_t newest) {
  int16_t version = 0;
  Get(version);
  if (version < 0 || version > newest) Fail(E_FAIL, Format(u"version %d is not known", version));
  return version;
}

bool StreamReader::Holds(uint64_t count, size_t bytesEach) {
  uint64_t left = 0;
  if (Ok()) Fail(BytesLeft(stream_, &left), u"its size is not known");
  if (count > left / std::max<size_t>(bytesEach, 1)) {
    Fail(STG_E_READFAULT, Format(u"the count %d exceeds what is left", count));
  }
  return Ok();
}

size_t StreamReader::ReadCount(size_t bytesEach) {
  uint32_t count = 0;
  Get(count);
  return Holds(count, bytesEach) ? count : 0;
}

void StreamReader::Get(bool& value) {
  uint8_t byte = value;
  Get(byte);
  value = byte != 0;
}

void StreamReader::Get(BString& text) {
  uint32_t length = kNullText;
  Get(length);
  BString read;
  if (length != kNullText && Holds(length, sizeof(char16_t))) {
    read = BString::Adopt(SysAllocStringLen(nullptr, length));
    ReadBytes(read.Get(), length * sizeof(char16_t));
  }
  if (Ok()) text = std::move(read);
}

void StreamReader::Get(std::u16string& text) {
  BString read;
  Get(read);
  if (Ok()) text = read.View();
}

IUnknownPtr StreamReader::GetObject() {
  IUnknownPtr object;
  if (Ok()) result_ = LoadObject(stream_, &object);
  return object;
}

void StreamReader::Get(Variant& value) {
  const NestingGuard nesting;
  if (nesting.TooDeep()) return Fail(E_FAIL, u"values are nested too deeply");

  VARTYPE type = VT_EMPTY;
  Get(type);
  Variant read;
  if (type <= VT_NULL || IsScalarType(type)) {
    read.vt = type;
    if (type > VT_NULL) GetElements(type, &read.llVal, 1);
  } else if ((type & ~VT_TYPEMASK) == VT_ARRAY && VarTypeSize(type & VT_TYPEMASK) > 0) {
    read = GetArray(type & VT_TYPEMASK);
  } else {
    Fail(DISP_E_BADVARTYPE, Format(u"%d is no type of value", type));
  }
  if (Ok()) value = std::move(read);
}

Variant StreamReader::GetArray(VARTYPE elementType) {
  uint16_t dimensions = 1;
  SAFEARRAYBOUND bounds[] = {{0, 0}, {1, 0}};
  Get(dimensions);
  if (dimensions < 1 || dimensions > std::size(bounds)) Fail(E_FAIL);
  ReadBytes(bounds, dimensions * sizeof(SAFEARRAYBOUND));
  const uint64_t count = uint64_t{bounds[0].cElements} * bounds[1].cElements;
  const bool sizeVaries = OwnsContent(elementType) || elementType == VT_VARIANT;
  if (!Holds(count, sizeVaries ? sizeof(VARTYPE) : VarTypeSize(elementType))) return {};

  SafeArrayPtr array(SafeArrayCreate(elementType, dimensions, bounds));
  if (array) {
    GetElements(elementType, array.Get()->pvData, count);
  } else {
    Fail(E_FAIL);
  }
  return array;
}

/// The elements are zeroed on entry, and own what they receive.
void StreamReader::GetElements(VARTYPE type, void* elements, size_t count) {
  if (!OwnsContent(type) && type != VT_VARIANT) {
    ReadBytes(elements, count * VarTypeSize(type));
    return;
  }
  for (size_t i = 0; i < count && Ok(); ++i) {
    if (type == VT_BSTR) {
      BString text;
      Get(text);
      static_cast<BSTR*>(elements)[i] = text.Detach();
    } else if (type == VT_VARIANT) {
      Variant value;
      Get(value);
      static_cast<VARIANT*>(elements)[i] = value.Detach();
    } else {
      static_cast<IUnknown**>(elements)[i] = GetObject().Detach();
    }
  }
}

}  // namespace morvath
