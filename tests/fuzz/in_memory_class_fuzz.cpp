// Any bytes either fail to load as an in-memory class, or load as one whose rows can all be read
// and that survives being saved again, with its rows unless it keeps them out.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "morvath/core/persistence/blobs.h"
#include "morvath/inmemory/class/in_memory_class.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/row.h"
#include "morvath/platform/com/error_info.h"

namespace morvath {
namespace {

int64_t CountRows(InMemoryClass& loaded) {
  ICursorPtr cursor;
  if (FAILED(loaded.Search(nullptr, VARIANT_FALSE, &cursor))) return -1;
  int64_t count = 0;
  IRowPtr row;
  HRESULT next;
  while ((next = cursor->NextRow(&row)) == S_OK) ++count;
  return FAILED(next) ? -1 : count;
}

void LoadAndSaveAgain(std::span<const uint8_t> form) {
  const auto loaded = MakeObject<InMemoryClass>();
  const HRESULT result = loaded->Load(NewBlob(form));
  SetErrorInfo(0, nullptr);
  if (FAILED(result)) return;

  const int64_t count = CountRows(*loaded);
  SetErrorInfo(0, nullptr);
  if (count < 0) return;  // a shape that its codec refuses is reported, not trusted
  // A class that keeps its rows out of its saved form comes back without them.
  VARIANT_BOOL savesRows = VARIANT_TRUE;
  loaded->get_SaveRowsOnPersist(&savesRows);
  const auto blob = NewBlob();
  const auto again = MakeObject<InMemoryClass>();
  if (FAILED(loaded->Save(blob, true)) || FAILED(again->Load(NewBlob(BlobBytes(blob)))) ||
      CountRows(*again) != (savesRows ? count : 0)) {
    std::abort();
  }
}

}  // namespace
}  // namespace morvath

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morvath::LoadAndSaveAgain({data, size});
  return 0;
}
