// Any bytes, as a file of a folder of comma-separated text, either fail to open as a table or open
// as one whose rows can all be read, that takes one more row, and that opens again with it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_factory.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/com/variant.h"
#include "support/fuzz_files.h"

namespace morvath {
namespace {

/// The rows that a search of the whole table gives, each value read; -1 when it fails.
int64_t ReadRows(ITable* table) {
  ICursorPtr cursor;
  if (FAILED(table->Search(nullptr, VARIANT_FALSE, &cursor)) || !cursor) return -1;
  int64_t count = 0;
  IRowPtr row;
  HRESULT next;
  while ((next = cursor->NextRow(&row)) == S_OK && row) {
    IFieldsPtr fields;
    int32_t fieldCount = 0;
    if (SUCCEEDED(row->get_Fields(&fields)) && fields) fields->get_FieldCount(&fieldCount);
    for (int32_t field = 0; field < fieldCount; ++field) {
      Variant value;
      if (FAILED(row->get_Value(field, &value))) return -1;
    }
    ++count;
    row = nullptr;
  }
  return FAILED(next) ? -1 : count;
}

ITablePtr OpenTable(const String& folder) {
  const auto factory = CreateObject<IWorkspaceFactory>(kTextFileWorkspaceFactoryClass);
  IWorkspacePtr workspace;
  if (!factory || FAILED(factory->OpenFromFile(folder, &workspace))) std::abort();
  ITablePtr table;
  IFeatureWorkspacePtr(workspace)->OpenTable(u"fuzzed", &table);
  SetErrorInfo(0, nullptr);
  return table;
}

void ReadAndAppend(const uint8_t* data, size_t size) {
  const String path = WriteFuzzFiles(data, size, {u"fuzzed.csv"});
  const String folder = path.substr(0, path.rfind(u'/'));
  const ITablePtr table = OpenTable(folder);
  if (!table) return;
  const int64_t count = ReadRows(table);
  int64_t counted = -1;
  if (count < 0 || FAILED(table->RowCount(nullptr, &counted)) || counted != count) std::abort();

  // A row of nulls is stored, and the file holds it when read again.
  IRowBufferPtr buffer;
  ICursorPtr inserting;
  if (FAILED(table->CreateRowBuffer(&buffer)) || FAILED(table->Insert(VARIANT_FALSE, &inserting))) {
    std::abort();
  }
  Variant id;
  if (FAILED(inserting->InsertRow(buffer, &id))) {
    SetErrorInfo(0, nullptr);
    return;
  }
  const ITablePtr again = OpenTable(folder);
  if (!again || ReadRows(again) != count + 1) std::abort();
}

}  // namespace
}  // namespace morvath

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morvath::ReadAndAppend(data, size);
  return 0;
}
