// Any bytes, as a workspace file, either fail to open or open as a workspace whose datasets can be
// listed, whose rows can all be read, and to which a row can be written and saved; a file that
// took the save opens again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/model/workspace/workspace_factory.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/os/file_system_util.h"
#include "support/fuzz_files.h"

namespace morvath {
namespace {

constexpr int32_t kMostDatasets = 64;
constexpr int32_t kMostRows = 2000;

/// The datasets of the workspace and of its containers, as far as they can be listed.
void ListDatasets(IEnumDataset* datasets, std::vector<IDatasetPtr>& found) {
  if (!datasets) return;
  IDatasetPtr dataset;
  while (std::ssize(found) < kMostDatasets && datasets->Next(&dataset) == S_OK && dataset) {
    found.push_back(dataset);
    IEnumDatasetPtr subsets;
    if (SUCCEEDED(dataset->get_Subsets(&subsets))) ListDatasets(subsets, found);
    dataset = nullptr;
  }
}

/// Reads every value of every row, as far as the table lets it be read.
void ReadRows(ITable* table) {
  ICursorPtr cursor;
  if (FAILED(table->Search(nullptr, VARIANT_FALSE, &cursor)) || !cursor) return;
  IRowPtr row;
  for (int32_t read = 0; read < kMostRows && cursor->NextRow(&row) == S_OK && row; ++read) {
    IFieldsPtr fields;
    int32_t count = 0;
    if (SUCCEEDED(row->get_Fields(&fields)) && fields) fields->get_FieldCount(&count);
    for (int32_t field = 0; field < count; ++field) {
      Variant value;
      row->get_Value(field, &value);
    }
    row = nullptr;
  }
}

/// Writes an empty row to the first table that takes one, in an edit session that is saved.
/// Answers whether the session was saved.
bool WriteOneRow(IWorkspace* workspace, const std::vector<ITablePtr>& tables) {
  const IWorkspaceEditPtr edit(workspace);
  if (!edit || FAILED(edit->StartEditing(VARIANT_FALSE))) return false;
  if (SUCCEEDED(edit->StartEditOperation())) {
    for (const ITablePtr& table : tables) {
      IRowPtr row;
      if (SUCCEEDED(table->CreateRow(&row)) && row && SUCCEEDED(row->Store())) break;
    }
    edit->StopEditOperation();
  }
  return SUCCEEDED(edit->StopEditing(VARIANT_TRUE));
}

IWorkspacePtr Open(const String& path) {
  const auto factory = CreateObject<IWorkspaceFactory>(kSqliteWorkspaceFactoryClass);
  IWorkspacePtr workspace;
  if (!factory || FAILED(factory->OpenFromFile(path, &workspace))) return nullptr;
  return workspace;
}

void OpenReadAndWrite(const uint8_t* data, size_t size) {
  const String path = WriteFuzzFiles(data, size, {u"fuzzed.sqlite"});
  // A journal that an earlier input left would be played back into this one.
  for (const TextView suffix : {u"-journal", u"-wal", u"-shm"}) {
    FileSystemUtil::DeleteFileW(path + String(suffix));
  }
  bool saved = false;
  if (const IWorkspacePtr workspace = Open(path)) {
    std::vector<IDatasetPtr> datasets;
    IEnumDatasetPtr top;
    if (SUCCEEDED(workspace->get_Datasets(qeltDTAny, &top))) ListDatasets(top, datasets);
    std::vector<ITablePtr> tables;
    for (const IDatasetPtr& dataset : datasets) {
      if (const ITablePtr table{dataset}) {
        ReadRows(table);
        tables.push_back(table);
      }
    }
    saved = WriteOneRow(workspace, tables);
  }
  SetErrorInfo(0, nullptr);
  if (saved && !Open(path)) std::abort();
  SetErrorInfo(0, nullptr);
}

}  // namespace
}  // namespace morvath

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morvath::OpenReadAndWrite(data, size);
  return 0;
}
