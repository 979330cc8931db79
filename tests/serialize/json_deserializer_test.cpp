/*
 * Checks the deserializer that turns JSON into geometries, spatial references and record sets,
 * above all where a record set is named by a "url" member instead of being given in place. Such a
 * place is either a local file, which must be a regular file within a size bound and hold UTF-8,
 * or something that the host's downloader component fetches into a temporary file. One two-row
 * record set serves as the content throughout, so a count of 2 shows that the named file was
 * really read. Refusals are checked by result code, and for files also by their error
 * descriptions, which are taken before a call so that earlier ones don't mix in.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "morvath/components/json/external_serializer.h"
#include "morvath/core/settings/user_settings.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/class_ids/services.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/geometry/curve.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/json/json_reader.h"
#include "morvath/model/rows/record_set.h"
#include "morvath/model/server/downloader.h"
#include "morvath/model/streams/blob_stream.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/os/file_system_util.h"
#include "morvath/platform/os/folders.h"
#include "morvath/platform/os/settings_key.h"
#include "morvath/serialize/json/json_deserializer.h"
#include "morvath/serialize/json/query_parameters.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/json_objects.h"
#include "support/temp_folder.h"

namespace morvath {
namespace {

// The second feature has no geometry, so a count of 2 also shows that such a feature still gives a
// row.
constexpr char16_t kTwoParcels[] =
    uR"({"geometryType": "qeltGeometryPolygon", "spatialReference": {"wkid": 4326},
        "fields": [{"name": "OBJECTID", "type": "qeltFieldTypeOID"},
                   {"name": "name", "type": "qeltFieldTypeString", "length": 8}],
        "features": [{"attributes": {"OBJECTID": 1, "name": "a"},
                      "geometry": {"rings": [[[0, 0], [0, 1], [1, 1], [0, 0]]]}},
                     {"attributes": {"OBJECTID": 2, "name": "b"}}]})";

IJSONReaderPtr ReaderOf(TextView json) {
  const auto reader = CreateObject<IJSONReader>(kJSONReaderClass);
  EXPECT_OK(reader->ReadFromString(json));
  return reader;
}

// The count starts at -1, so a call that fails to set it can't pass for an empty record set.
int64_t CountOf(IRecordSet* records) {
  int64_t count = -1;
  EXPECT_OK(records->get_Count(&count));
  return count;
}

TEST(JsonDeserializer, ReadsValuesThroughItsReader) {
  // A deserializer holds no reader until Init gives it one, and Init refuses a null reader. The
  // second argument may be null.
  JSONDeserializerKivImpl reader;
  EXPECT_FALSE(reader.get_Reader());
  EXPECT_EQ(reader.Init(nullptr, nullptr), E_POINTER);
  ASSERT_OK(reader.Init(ReaderOf(uR"({"rings": [[[0, 0], [0, 2], [2, 2], [0, 0]]]})"), nullptr));
  EXPECT_TRUE(reader.get_Reader());
  IPolygonPtr polygon;
  ASSERT_OK(reader.ReadPolygon(&polygon));
  EXPECT_EQ(ExtentOf(polygon).XMax, 2);

  // Init may be called again on the same object: the new reader takes the place of the one that
  // the polygon was read from.
  ASSERT_OK(reader.Init(ReaderOf(uR"({"xmin": 1, "ymin": 2, "xmax": 3, "ymax": 4})"), nullptr));
  IEnvelopePtr envelope;
  ASSERT_OK(reader.ReadEnvelope(&envelope));
  EXPECT_EQ(ExtentOf(envelope).YMax, 4);

  // The To methods take a parsed object as their argument and leave the deserializer's own reader
  // out of it, unlike the Read methods above.
  const auto object = CreateObject<IJSONObject>(kJSONObjectClass);
  ASSERT_OK(object->ParseString(uR"({"paths": [[[0, 0], [5, 0]]]})"));
  IPolylinePtr line;
  ASSERT_OK(reader.ToPolyline(object, &line));
  EXPECT_EQ(ExtentOf(line).XMax, 5);
  ASSERT_OK(object->ParseString(uR"({"x": 7, "y": 8})"));
  IPointPtr point;
  ASSERT_OK(reader.ToPoint(object, &point));
  EXPECT_EQ(ExtentOf(point).XMin, 7);

  IExternalDeserializerKivPtr wrapped;
  EXPECT_EQ(MakeJSONDeserializer(nullptr, nullptr, &wrapped), E_POINTER);
  // The factory function gives the same kind of reading through an interface, and likewise refuses
  // a missing reader.
  ASSERT_OK(MakeJSONDeserializer(ReaderOf(uR"({"wkid": 3857})"), nullptr, &wrapped));
  ISpatialReferencePtr reference;
  ASSERT_OK(wrapped->ReadSpatialReference(&reference));
  EXPECT_EQ(ValueOf(reference, &ISpatialReferenceInfo::get_FactoryCode), 3857);
}

/// Writes the record set to a file in the folder, and gives the JSON that names it.
String UrlTo(const TempFolder& folder) {
  // The path is put into the JSON text without escaping, so it must hold no quote or backslash.
  // The member after "url" gives the reader something to pass over before it reaches the end of
  // the object.
  const String path = folder / u"parcels.json";
  EXPECT_TRUE(FileSystemUtil::WriteWholeFile(path, ToUtf8(kTwoParcels)));
  String json = uR"({"url": ")" + path + uR"(", "ignored": [1, 2]})";
  return json;
}

TEST(JsonDeserializer, ReadsARecordSetFromTheReaderOrTheFileItNames) {
  const TempFolder folder;
  const struct {
    String json;
    int64_t rows;
  } cases[] = {{kTwoParcels, 2}, {UrlTo(folder), 2}};
  for (const auto& [json, rows] : cases) {
    const IJSONReaderPtr reader = ReaderOf(json);
    IRecordSetPtr records;
    IPropertySetPtr mapping;
    // Both forms go through the same call: the record set stands in the reader's own text, or that
    // text only names a file. The mapping output is filled in either case.
    ASSERT_OK(JSONDeserializerKivImpl::ReadRecordSet(nullptr, reader, nullptr, nullptr, &records,
                                                     &mapping))
        << ToUtf8(json);
    EXPECT_EQ(CountOf(records), rows);
    EXPECT_TRUE(mapping);
    // The reader stands behind the record set.
    JSONToken token = JSONToken::kStartObject;
    // The token starts as something other than kEnd, so the check can't pass on an untouched
    // variable. For the form with a "url" it shows that the unknown member behind it was read too.
    ASSERT_OK(reader->get_CurrentToken(&token));
    EXPECT_EQ(token, JSONToken::kEnd);
  }
  IRecordSetPtr records;
  // A text that is JSON but no object gives E_FAIL, while a missing reader is an argument error.
  EXPECT_EQ(JSONDeserializerKivImpl::ReadRecordSet(nullptr, ReaderOf(u"[1]"), nullptr, nullptr,
                                                   &records, nullptr),
            E_FAIL);
  EXPECT_EQ(
      JSONDeserializerKivImpl::ReadRecordSet(nullptr, nullptr, nullptr, nullptr, &records, nullptr),
      E_INVALIDARG);
}

/// Reads the record set that `{"url": path}` names; `rows` gets its count.
HRESULT ReadUrl(TextView path, int64_t* rows = nullptr) {
  IRecordSetPtr records;
  const HRESULT read = JSONDeserializerKivImpl::ToRecordSet(
      nullptr, ParseJsonObject(uR"({"url": ")" + String(path) + u"\"}"), nullptr, nullptr, &records,
      nullptr);
  // The count is written only when a record set came back, so after a refusal the caller's number
  // stays as it was.
  if (rows && records) *rows = CountOf(records);
  return read;
}

TEST(JsonDeserializer, ReadsOnlyARegularFileOfBoundedSizeThatAUrlNames) {
  const TempFolder folder;
  const FreshSettings fresh;
  const String pipe = folder / u"pipe.json";
  // Opening a pipe that has no writer normally blocks, and /dev/zero has no end, so a reader that
  // looked at the kind of file too late would hang this test instead of failing it.
  ASSERT_EQ(::mkfifo(ToUtf8(pipe).c_str(), 0600), 0);
  // One byte more than the bound: the record set, and blanks after it.
  const String large = folder / u"large.json";
  // The bound is 64 MiB, 67,108,864 bytes, and the file has 67,108,865. Blanks after a JSON value
  // are legal, so size alone is the reason for its refusal, and the same file can be read once the
  // bound is raised.
  std::string bytes = ToUtf8(kTwoParcels);
  bytes.resize((int64_t{64} << 20) + 1, ' ');
  ASSERT_TRUE(FileSystemUtil::WriteWholeFile(large, bytes));
  // Names that lead to a device or a pipe are refused as those are.
  const String toDevice = folder / u"device.json", toPipe = folder / u"piped.json";
  ASSERT_EQ(::symlink("/dev/zero", ToUtf8(toDevice).c_str()), 0);
  ASSERT_EQ(::symlink(ToUtf8(pipe).c_str(), ToUtf8(toPipe).c_str()), 0);

  const struct {
    String path;
    HRESULT result;
    const char* description;
  } refused[] = {
      {u"/dev/zero", HRESULT_FROM_WIN32(222), "The record set's file is not a regular file."},
      {pipe, HRESULT_FROM_WIN32(222), "The record set's file is not a regular file."},
      {toDevice, HRESULT_FROM_WIN32(222), "The record set's file is not a regular file."},
      {toPipe, HRESULT_FROM_WIN32(222), "The record set's file is not a regular file."},
      {large, HRESULT_FROM_WIN32(223),
       "The record set's file is larger than the RecordSetFileMegabytes setting allows."},
  };
  // Empties the list first, so that each comparison below sees exactly the one description that
  // its own call left.
  TakeErrorDescriptions();
  for (const auto& [path, result, description] : refused) {
    EXPECT_EQ(ReadUrl(path), result) << ToUtf8(path);
    EXPECT_EQ(TakeErrorDescriptions(), std::vector<std::string>{description}) << ToUtf8(path);
  }

  // The setting raises the bound, and a smaller number leaves it as it is.
  CRegKey key;
  // With 1 the file is refused just as before. With 65 the bound is 68,157,440 bytes, which takes
  // in the 67,108,865 of the file, and both rows are read.
  ASSERT_TRUE(key.Create(KivCoreUtil::kVornastSettingsKey) &&
              key.SetDWORDValue(u"RecordSetFileMegabytes", 1));
  EXPECT_EQ(ReadUrl(large), HRESULT_FROM_WIN32(223));
  ASSERT_TRUE(key.SetDWORDValue(u"RecordSetFileMegabytes", 65));
  int64_t rows = 0;
  ASSERT_OK(ReadUrl(large, &rows));
  EXPECT_EQ(rows, 2);
}

TEST(JsonDeserializer, RefusesAFileThatIsNotUtf8AsTheReaderDoesItsBytes) {
  const TempFolder folder;
  const String path = folder / u"latin.json";
  // "é" in Latin-1, which is no UTF-8.
  const std::string bytes = "{\"features\": [],\n \"name\": \"caf\xE9\"}";
  ASSERT_TRUE(FileSystemUtil::WriteWholeFile(path, bytes));
  IRecordSetPtr records;
  TakeErrorDescriptions();  // what earlier calls left
  EXPECT_EQ(JSONDeserializerKivImpl::ToRecordSet(nullptr,
                                                 ParseJsonObject(uR"({"url": ")" + path + u"\"}"),
                                                 nullptr, nullptr, &records, nullptr),
            kErrorInvalidJson);
  EXPECT_FALSE(records);
  // Taking the descriptions also clears the way for the second read, whose own list is compared
  // with this one.
  const std::vector<std::string> fromFile = TakeErrorDescriptions();
  EXPECT_EQ(fromFile, std::vector<std::string>{
                          "The JSON holds bytes that are not UTF-8 at line 2, position 10."});

  // The same bytes are given straight to a reader through a stream. Code and description must be
  // equal, so a caller can't tell from the error whether a file stood between.
  const auto stream = CreateObject<IMemoryBlobStream>(kMemoryBlobStreamClass);
  ASSERT_OK(stream->ImportFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size())));
  const auto reader = CreateObject<IJSONReader>(kJSONReaderClass);
  EXPECT_EQ(reader->ReadFrom(IStreamPtr(stream)), kErrorInvalidJson);
  EXPECT_EQ(TakeErrorDescriptions(), fromFile);
}

/// A host's downloader that "downloads" one text, and remembers where it put it.
class TextDownloader final : public Implements<IDownloader> {
 public:
  // The deserializer creates the downloader itself from the registered class, so the test has no
  // instance to ask. What it wants to set or see is therefore static, and outlasts each instance.
  static inline String lastPath;
  static inline int32_t timeoutDuringDownload = 0;
  static inline HRESULT answer = S_OK;

  HRESULT get_TimeoutSeconds(int32_t* seconds) override {
    *seconds = timeout_;
    return S_OK;
  }
  HRESULT put_TimeoutSeconds(int32_t seconds) override {
    timeout_ = seconds;
    return S_OK;
  }
  HRESULT DownloadToFile(TextView url, TextView path) override {
    // Any other address is refused, so a successful read also shows that the address was handed on
    // unchanged.
    if (url != u"https://example.test/parcels") return E_INVALIDARG;
    lastPath = String(path);
    // Path and timeout are noted before the prepared answer is looked at, so a download that is
    // made to fail records them as well.
    timeoutDuringDownload = timeout_;
    if (FAILED(answer)) return answer;
    return FileSystemUtil::WriteWholeFile(path, ToUtf8(kTwoParcels)) ? S_OK : E_FAIL;
  }

 private:
  // The starting value differs from the one that the test expects during the download, which shows
  // that the deserializer sets the timeout itself.
  int32_t timeout_ = 30;
};

TEST(JsonDeserializer, DownloadsOtherPlacesOnlyThroughTheHostsComponent) {
  const auto object = CreateObject<IJSONObject>(kJSONObjectClass);
  ASSERT_OK(object->ParseString(uR"({"url": "https://example.test/parcels"})"));
  IRecordSetPtr records;
  // With no downloader registered, an address that is no local file can't be fetched, and the
  // error of the missing class comes back as it is.
  EXPECT_EQ(
      JSONDeserializerKivImpl::ToRecordSet(nullptr, object, nullptr, nullptr, &records, nullptr),
      REGDB_E_CLASSNOTREG);
  EXPECT_FALSE(records);

  const auto registered = RegisterClass<TextDownloader>(kDownloaderClass);
  ASSERT_OK(
      JSONDeserializerKivImpl::ToRecordSet(nullptr, object, nullptr, nullptr, &records, nullptr));
  EXPECT_EQ(CountOf(records), 2);
  // 864,000 seconds are ten days, set on the component before the download starts.
  EXPECT_EQ(TextDownloader::timeoutDuringDownload, 864000);
  // The file goes straight into the temporary folder. Its name has 34 characters: "rs" and 32
  // more.
  const FileSystemPath taken(TextDownloader::lastPath);
  EXPECT_EQ(taken.GetPath(), String(QeltOSDir::GetTempPathW()));
  const String name = taken.GetFile();
  EXPECT_TRUE(name.size() == 34 && name.starts_with(u"rs")) << ToUtf8(name);
  EXPECT_FALSE(FileSystemUtil::FileExists(TextDownloader::lastPath));  // deleted once read

  // The downloader's own error must reach the caller. The record set is cleared first, because it
  // still holds the result of the successful read and the check for null would be about that one.
  TextDownloader::answer = E_ACCESSDENIED;
  records = nullptr;
  EXPECT_EQ(
      JSONDeserializerKivImpl::ToRecordSet(nullptr, object, nullptr, nullptr, &records, nullptr),
      E_ACCESSDENIED);
  EXPECT_FALSE(records);
  // The answer is static, so it is put back for whatever uses the class afterwards.
  TextDownloader::answer = S_OK;

  // Two names made one after the other differ, and making a name does not create the file.
  BString first, second;
  ASSERT_OK(JSONHandlerHelpersKIV::GenerateTempFileName(&first));
  ASSERT_OK(JSONHandlerHelpersKIV::GenerateTempFileName(&second));
  EXPECT_NE(first.View(), second.View());
  EXPECT_FALSE(FileSystemUtil::FileExists(first));
}

}  // namespace
}  // namespace morvath
