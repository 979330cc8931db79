/*
 * Gives the demo programs checked library calls, progress lines on standard output, a new SQLite
 * workspace and a GeoJSON export. The helpers pass the HRESULT of their library calls through
 * Check, which turns a failure into a std::runtime_error and clears the error information after a
 * success. That information is state shared between calls, so a caller that handles a failure
 * itself has to take the description before its next successful Check.
 */
#include "demo/demo_steps.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "morvath/components/json/external_serializer.h"
#include "morvath/core/errors/chained_description.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/json/external_serializer.h"
#include "morvath/model/json/json_writer.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/record_set.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/workspace/workspace_factory.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/storage/sqlite/connection_properties.h"

namespace morvath::demo {

String TakeErrorDescription() {
  BString description;
  KivCoreUtil::GetChainedErrorDescription(&description, VARIANT_FALSE, VARIANT_FALSE);
  return String(TextView(description));
}

// SUCCEEDED also accepts codes such as S_FALSE, so a caller for whom only S_OK will do must
// compare the result itself.
void Check(HRESULT result, const char* what) {
  if (SUCCEEDED(result)) {
    SetErrorInfo(0, nullptr);
    return;
  }
  const String description = TakeErrorDescription();
  throw std::runtime_error(ToUtf8(Format(u"%s failed (0x%08X): %s", TextView(FromUtf8(what)),
                                         static_cast<uint32_t>(result), TextView(description))));
}

// Flushed, so that it keeps its place among the progress that goes to the error stream.
void Say(TextView line) {
  std::printf("%s\n", ToUtf8(line).c_str());
  std::fflush(stdout);
}

int32_t IndexOf(ITable* table, TextView field) {
  IFieldsPtr fields;
  Check(table->get_Fields(&fields), "get_Fields");
  int32_t index = -1;
  Check(fields->FindField(field, &index), "FindField");
  // A missing field can come back as a success with a negative index, which Check alone would let
  // through.
  if (index < 0) throw std::runtime_error("no field " + ToUtf8(field));
  return index;
}

IWorkspacePtr CreateWorkspace(const std::filesystem::path& file) {
  // An absent file is no error here, but one that can't be deleted throws, before the factory is
  // asked for anything.
  std::filesystem::remove(file);
  IWorkspaceFactoryPtr factory;
  Check(CreateObject(kSqliteWorkspaceFactoryClass, &factory), "the SQLite module");
  const auto properties = MakePropertySet({{sqlite::kSchemaProperty, sqlite::kCatalogSchema}});
  IWorkspaceNamePtr name;
  // Folder and file name go in apart. A bare file name would give an empty folder, which the
  // programs avoid by passing absolute paths.
  Check(factory->Create(FromUtf8(file.parent_path().string()), FromUtf8(file.filename().string()),
                        properties, &name),
        "Create");
  IWorkspacePtr workspace;
  Check(factory->OpenFromFile(FromUtf8(file.string()), &workspace), "Open");
  return workspace;
}

int32_t WriteGeoJson(ITable* table, IQueryFilter* filter, ISpatialReference* reference,
                     const std::filesystem::path& path) {
  ICursorPtr cursor;
  Check(table->Search(filter, VARIANT_FALSE, &cursor), "Search");
  const auto records = CreateObject<IRecordSetFill>(kRecordSetClass);
  Check(records->FillFromCursor(cursor, ObjectOf(cursor, &ICursor::get_Fields)), "FillFromCursor");
  const auto writer = CreateObject<IJSONWriter>(kJSONWriterClass);
  IExternalSerializerKiv2Ptr serializer;
  Check(MakeJSONSerializer(writer, MakePropertySet({{u"format", u"geoJSON"}}), &serializer),
        "MakeJSONSerializer");
  // The collection names its coordinate system when it is given one.
  int32_t written = 0;
  Check(serializer->WriteRecordSetEx2({}, IRecordSetPtr(records), nullptr, reference, &written),
        "WriteRecordSet");
  // The serializer wrote into `writer`, and the text is read from that same object. It is a view,
  // so the writer must outlive its use below.
  std::string_view text;
  Check(IJSONWriterOutputPtr(writer)->get_Utf8(&text), "get_Utf8");
  std::ofstream file(path, std::ios::binary);
  file << text;
  // One test covers opening, writing and flushing, since a stream that has failed stays failed.
  if (!file.flush()) throw std::runtime_error("can't write " + path.string());
  return written;
}

}  // namespace morvath::demo
