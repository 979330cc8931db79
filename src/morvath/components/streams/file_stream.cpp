/*
 * Implements a stream over a file on disk by passing calls to one `FileIO` and turning its success
 * flags into an HRESULT through `Outcome`. `Open` replaces the `FileIO`; reads, writes and seeks
 * then share the position that it keeps.
 */
#include "morvath/model/streams/file_stream.h"

#include <optional>
#include <utility>

#include "morvath/model/class_ids/serialization.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/platform/os/file_error.h"
#include "morvath/platform/os/file_io.h"

namespace morvath {
namespace {

class FileStream final : public Implements<IFileStream> {
 public:
  HRESULT Open(TextView path, FileStreamMode mode) override {
    // `emplace` destroys the previous `FileIO` first, so a second `Open` gives up the earlier file
    // even when the new one can't be opened.
    file_.emplace(path);
    if (mode == FileStreamMode::kRead) {
      return Outcome(file_->Open(FileIO::kRead, FileIO::kShareAll));
    }
    return Outcome(file_->Open(FileIO::kReadWrite, FileIO::kShareRead | FileIO::kShareDelete,
                               FileIO::kOpenAlways));
  }

  HRESULT Read(void* buffer, uint32_t size, uint32_t* bytesRead) override {
    uint32_t count = 0;
    const HRESULT result = buffer ? Outcome(file_->Read(buffer, size, &count)) : E_POINTER;
    // Handed out after a failure too, and 0 for a null buffer, so the caller never reads a stale
    // count.
    if (bytesRead) *bytesRead = count;
    return result;
  }

  HRESULT Write(const void* buffer, uint32_t size, uint32_t* bytesWritten) override {
    if (bytesWritten) *bytesWritten = 0;
    return buffer ? Outcome(file_->Write(buffer, size, bytesWritten)) : E_POINTER;
  }

  HRESULT Seek(int64_t offset, STREAM_SEEK origin, uint64_t* position) override {
    if (origin > STREAM_SEEK_END) return STG_E_INVALIDFUNCTION;
    // Indexed by `origin`, so the order must be that of STREAM_SEEK_SET, STREAM_SEEK_CUR and
    // STREAM_SEEK_END (0, 1, 2).
    constexpr FileIO::MoveMethod kMethods[] = {FileIO::kFromStart, FileIO::kFromPosition,
                                               FileIO::kFromEnd};
    int64_t reached = 0;
    RETURN_IF_FAILED(Outcome(file_->Seek(offset, kMethods[origin]) && file_->Tell(&reached)));
    if (position) *position = static_cast<uint64_t>(reached);
    return S_OK;
  }

  HRESULT SetSize(uint64_t size) override {
    if (!std::in_range<int64_t>(size)) return STG_E_MEDIUMFULL;
    int64_t position = 0;
    // The length is set between reading the position and restoring it, because a stream's position
    // must survive a resize. Cutting a file to 100 bytes at position 500 leaves the position at
    // 500, past the end.
    return Outcome(file_->Tell(&position) && file_->SetLength(static_cast<int64_t>(size)) &&
                   file_->Seek(position));
  }

  HRESULT Stat(STATSTG* status) override {
    int64_t length = 0;
    RETURN_IF_FAILED(Outcome(file_->GetLength(&length)));
    return Answer(status, {static_cast<uint64_t>(length)});
  }

 private:
  HRESULT Outcome(bool done) const { return done ? S_OK : ToResult(file_->GetLastError()); }

  /// Never empty: before `Open` it is a file that is not open, and says so.
  std::optional<FileIO> file_{std::in_place, TextView()};
};

const auto kRegistered = RegisterClass<FileStream>(kFileStreamClass);

}  // namespace
}  // namespace morvath
