#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/settings/user_settings.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/class_ids/services.h"
#include "morvath/model/geometry/curve.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/point.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/json/json_reader.h"
#include "morvath/model/rows/record_set.h"
#include "morvath/model/server/downloader.h"
#include "morvath/model/streams/blob_stream.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/os/file_system_util.h"
#include "morvath/platform/os/folders.h"
#include "morvath/serialize/json/json_deserializer.h"
#include "morvath/serialize/json/query_parameters.h"

namespace morvath {

namespace {

/// The time that a download of a record set may take.
constexpr int32_t kDownloadTimeoutSeconds = 864000;

/// The geometry of `type`, asked for as the interface the caller wants.
template <class Interface, class Read>
HRESULT GeometryAs(Read read, Interface** result) {
  if (!result) return E_POINTER;
  *result = nullptr;
  IGeometryPtr geometry;
  const HRESULT got = read(&geometry);
  if (got != S_OK || !geometry) return got;
  ComPtr<Interface> wanted(geometry);
  if (!wanted) return E_NOINTERFACE;
  *result = wanted.Detach();
  return S_OK;
}

/// Copies what `url` names into a new temporary file, through the host's downloader.
HRESULT Download(TextView url, BString& path) {
  RETURN_IF_FAILED(JSONHandlerHelpersKIV::GenerateTempFileName(&path));
  IDownloaderPtr downloader;
  RETURN_IF_FAILED(CreateObject(kDownloaderClass, &downloader));
  int32_t timeout = 0;
  RETURN_IF_FAILED(downloader->get_TimeoutSeconds(&timeout));
  RETURN_IF_FAILED(downloader->put_TimeoutSeconds(kDownloadTimeoutSeconds));
  const HRESULT downloaded = downloader->DownloadToFile(url, path);
  downloader->put_TimeoutSeconds(timeout);
  if (FAILED(downloaded)) FileSystemUtil::DeleteFileW(path);
  return downloaded;
}

/// The largest file that a record set's "url" may name, in megabytes. The setting of this name
/// can raise it; a smaller number in it leaves it as it is.
constexpr int64_t kRecordSetFileMegabytes = 64;
constexpr char16_t kRecordSetFileMegabytesSetting[] = u"RecordSetFileMegabytes";

int64_t RecordSetFileLimit() {
  int64_t megabytes = kRecordSetFileMegabytes;
  Variant setting;
  if (SUCCEEDED(KivCoreUtil::QueryVornastRegistry(kRecordSetFileMegabytesSetting, setting)) &&
      setting.vt == VT_I4) {
    megabytes = std::max<int64_t>(megabytes, static_cast<uint32_t>(setting.lVal));
  }
  return megabytes << 20;
}

/// The bytes of the file that a record set's "url" names, or of the copy that was downloaded.
HRESULT ReadRecordSetFile(TextView path, std::string& bytes) {
  if (FileSystemUtil::ReadRegularFile(path, RecordSetFileLimit(), &bytes)) return S_OK;
  const FileError error = FileSystemUtil::GetError();
  const GUID& source = IJSONReader::kId;
  switch (error) {
    case kFileNotRegular:
      return FdaCoreUtil::ChainError(ToResult(error), source,
                                     u"The record set's file is not a regular file.");
    case kFileTooLarge:
      return FdaCoreUtil::ChainError(
          ToResult(error), source,
          u"The record set's file is larger than the RecordSetFileMegabytes setting allows.");
    default:
      return FdaCoreUtil::ChainError(ToResult(error), source,
                                     u"The record set's file could not be read.");
  }
}

/// The object that a file's bytes hold. The bytes go to the reader as they stand, so that bytes
/// that are not UTF-8 are refused as they are from any other stream, rather than becoming U+FFFD.
HRESULT ParseFileBytes(const std::string& bytes, IJSONObjectPtr& object) {
  if (bytes.size() > std::numeric_limits<uint32_t>::max()) return E_OUTOFMEMORY;
  const auto blob = CreateObject<IMemoryBlobStream>(kMemoryBlobStreamClass);
  const auto reader = CreateObject<IJSONReader>(kJSONReaderClass);
  if (!blob || !reader) return E_OUTOFMEMORY;
  RETURN_IF_FAILED(blob->ImportFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size())));
  RETURN_IF_FAILED(reader->ReadFrom(IStreamPtr(blob)));
  return reader->ReadObject(&object);
}

}  // namespace

JSONDeserializerKivImpl::JSONDeserializerKivImpl()
    : converter_(CreateObject<IJSONConverterGeometry>(kJSONConverterGeometryClass)) {}

HRESULT JSONDeserializerKivImpl::Init(IJSONReader* reader, IPropertySet*) {
  if (!reader) return E_POINTER;
  reader_ = reader;
  return converter_ ? S_OK : E_FAIL;
}

HRESULT JSONDeserializerKivImpl::ReadSpatialReference(ISpatialReference** reference) {
  if (!converter_) return E_FAIL;
  return converter_->ReadSpatialReference(reader_, reference);
}

HRESULT JSONDeserializerKivImpl::ReadGeometry(qeltGeometryType type, IGeometry** geometry) {
  if (!converter_) return E_FAIL;
  return converter_->ReadGeometry(reader_, type, VARIANT_FALSE, VARIANT_FALSE, geometry);
}

HRESULT JSONDeserializerKivImpl::ReadEnvelope(IEnvelope** envelope) {
  return GeometryAs(
      [&](IGeometry** geometry) { return ReadGeometry(qeltGeometryEnvelope, geometry); }, envelope);
}

HRESULT JSONDeserializerKivImpl::ReadMultipoint(IMultipoint** multipoint) {
  return GeometryAs(
      [&](IGeometry** geometry) { return ReadGeometry(qeltGeometryMultipoint, geometry); },
      multipoint);
}

HRESULT JSONDeserializerKivImpl::ReadPolyline(IPolyline** polyline) {
  return GeometryAs(
      [&](IGeometry** geometry) { return ReadGeometry(qeltGeometryPolyline, geometry); }, polyline);
}

HRESULT JSONDeserializerKivImpl::ReadPolygon(IPolygon** polygon) {
  return GeometryAs(
      [&](IGeometry** geometry) { return ReadGeometry(qeltGeometryPolygon, geometry); }, polygon);
}

HRESULT JSONDeserializerKivImpl::ToSpatialReference(IJSONObject* source,
                                                    ISpatialReference** reference) {
  if (!converter_) return E_FAIL;
  return converter_->ToSpatialReference(source, reference);
}

HRESULT JSONDeserializerKivImpl::ToGeometry(IJSONObject* source, qeltGeometryType type,
                                            IGeometry** geometry) {
  if (!converter_) return E_FAIL;
  return converter_->ToGeometry(source, type, VARIANT_FALSE, VARIANT_FALSE, geometry);
}

HRESULT JSONDeserializerKivImpl::ToEnvelope(IJSONObject* source, IEnvelope** envelope) {
  return GeometryAs(
      [&](IGeometry** geometry) { return ToGeometry(source, qeltGeometryEnvelope, geometry); },
      envelope);
}

HRESULT JSONDeserializerKivImpl::ToPoint(IJSONObject* source, IPoint** point) {
  return GeometryAs(
      [&](IGeometry** geometry) { return ToGeometry(source, qeltGeometryPoint, geometry); }, point);
}

HRESULT JSONDeserializerKivImpl::ToMultipoint(IJSONObject* source, IMultipoint** multipoint) {
  return GeometryAs(
      [&](IGeometry** geometry) { return ToGeometry(source, qeltGeometryMultipoint, geometry); },
      multipoint);
}

HRESULT JSONDeserializerKivImpl::ToPolyline(IJSONObject* source, IPolyline** polyline) {
  return GeometryAs(
      [&](IGeometry** geometry) { return ToGeometry(source, qeltGeometryPolyline, geometry); },
      polyline);
}

HRESULT JSONDeserializerKivImpl::ToPolygon(IJSONObject* source, IPolygon** polygon) {
  return GeometryAs(
      [&](IGeometry** geometry) { return ToGeometry(source, qeltGeometryPolygon, geometry); },
      polygon);
}

HRESULT JSONDeserializerKivImpl::ToRecordSet(IJSONObject* source, IFields* inputFields,
                                             IPropertySet* options, IRecordSet** records,
                                             IPropertySet** mapping) {
  return ToRecordSet(converter_, source, inputFields, options, records, mapping);
}

HRESULT JSONDeserializerKivImpl::ToRecordSetImpl(IJSONConverterGeometry* converter,
                                                 TextView location, IFields* inputFields,
                                                 IPropertySet* options, IRecordSet** records,
                                                 IPropertySet** mapping) {
  BString downloaded;
  const bool local = FileSystemUtil::FileExists(location);
  if (!local) RETURN_IF_FAILED(Download(location, downloaded));
  const TextView path = local ? location : TextView(downloaded);
  std::string bytes;
  const HRESULT read = ReadRecordSetFile(path, bytes);
  if (!local) FileSystemUtil::DeleteFileW(path);
  RETURN_IF_FAILED(read);
  IJSONObjectPtr object;
  RETURN_IF_FAILED(ParseFileBytes(bytes, object));
  return ToRecordSetImpl(converter, object, inputFields, options, records, mapping);
}

HRESULT JSONDeserializerKivImpl::ReadRecordSet(IJSONConverterGeometry* converter,
                                               IJSONReader* reader, IFields* inputFields,
                                               IPropertySet* options, IRecordSet** records,
                                               IPropertySet** mapping) {
  if (!reader || !records) return E_INVALIDARG;
  RETURN_IF_FAILED(ClearOut(records));
  if (mapping) RETURN_IF_FAILED(ClearOut(mapping));
  IJSONConverterGeometryPtr own(converter);
  if (!own) own = CreateObject<IJSONConverterGeometry>(kJSONConverterGeometryClass);
  if (!own) return E_OUTOFMEMORY;
  return ReadRecordSetImpl(own, reader, inputFields, options, records, mapping);
}

HRESULT JSONDeserializerKivImpl::ReadRecordSetImpl(IJSONConverterGeometry* converter,
                                                   IJSONReader* reader, IFields* inputFields,
                                                   IPropertySet* options, IRecordSet** records,
                                                   IPropertySet** mapping) {
  const IJSONReaderBookmarksPtr bookmarks(reader);
  if (bookmarks) {
    // A first member "url" names the place of the record set, and the rest of the object is
    // passed over; any other object is the record set itself.
    RETURN_IF_FAILED(bookmarks->SetBookmark(u"begin_recordset"));
    JSONToken token = JSONToken::kEnd;
    RETURN_IF_FAILED(reader->get_CurrentToken(&token));
    if (token != JSONToken::kStartObject) return E_FAIL;
    RETURN_IF_FAILED(reader->Read());
    BString name;
    RETURN_IF_FAILED(reader->get_Name(&name));
    if (EqualsNoCase(name, u"url")) {
      BString location;
      RETURN_IF_FAILED(reader->get_ValueAsString(&location));
      RETURN_IF_FAILED(reader->FinishObject());
      return ToRecordSetImpl(converter, TextView(location), inputFields, options, records, mapping);
    }
    RETURN_IF_FAILED(bookmarks->GoToBookmark(u"begin_recordset"));
  }
  IJSONObjectPtr object;
  RETURN_IF_FAILED(reader->ReadObject(&object));
  if (!object) return E_FAIL;
  BString location;
  if (!bookmarks && object->TryGetString(u"url", &location) == S_OK)
    return ToRecordSetImpl(converter, TextView(location), inputFields, options, records, mapping);
  return ToRecordSetImpl(converter, object, inputFields, options, records, mapping);
}

HRESULT JSONHandlerHelpersKIV::GenerateTempFileName(BSTR* path) {
  if (!path) return E_POINTER;
  String digits;
  for (const char16_t c : GuidToText(NewGuid())) {
    if (c != u'{' && c != u'}' && c != u'-') digits += c;
  }
  const FileSystemPath name = QeltOSDir::GetTempPathW() / (u"rs" + digits);
  *path = SysAllocString(name);
  return S_OK;
}

}  // namespace morvath
