// Any bytes either fail to load as an in-memory workspace, or load as one that survives being
// saved again with as many datasets.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "morvath/core/persistence/blobs.h"
#include "morvath/inmemory/workspace/in_memory_workspace.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/error_info.h"

namespace morvath {
namespace {

int32_t CountDatasets(IWorkspace* workspace) {
  IEnumDatasetPtr datasets;
  if (FAILED(workspace->get_Datasets(qeltDTAny, &datasets))) return -1;
  int32_t count = 0;
  IDatasetPtr dataset;
  while (datasets->Next(&dataset) == S_OK) ++count;
  return count;
}

void LoadAndSaveAgain(std::span<const uint8_t> form) {
  // The factory is held, so that every workspace loaded shares its cache and goes with it.
  const auto factory = CreateObject<IWorkspaceFactoryImpl>(kInMemoryWorkspaceFactoryClass);
  const auto loaded = MakeObject<InMemoryWorkspace>();
  const HRESULT result = loaded->Load(NewBlob(form));
  SetErrorInfo(0, nullptr);
  if (SUCCEEDED(result)) {
    const int32_t count = CountDatasets(loaded);
    const auto blob = NewBlob();
    const auto again = MakeObject<InMemoryWorkspace>();
    if (FAILED(loaded->Save(blob, true)) || FAILED(again->Load(NewBlob(BlobBytes(blob)))) ||
        CountDatasets(again) != count) {
      std::abort();
    }
  }
  SetErrorInfo(0, nullptr);
  if (factory) factory->RemoveAllFromCache();
}

}  // namespace
}  // namespace morvath

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morvath::LoadAndSaveAgain({data, size});
  return 0;
}
