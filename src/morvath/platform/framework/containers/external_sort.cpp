/*
 * Collects records in memory and, whenever the budget would be exceeded, sorts the batch and
 * appends it to a temporary file as a run; `Sort` then merges the runs through a heap. If nothing
 * was spilled, no file exists, and `Next` walks the sorted batch instead, so `file_` decides
 * between the two ways. The heap and `current_` point into `runs_`, which must not grow once
 * merging has begun. A failed spill or merge shuts the sorter until the next `Init`.
 */
#include "morvath/platform/framework/containers/external_sort.h"

#include <algorithm>
#include <utility>

#include "morvath/platform/os/file_io.h"
#include "morvath/platform/os/file_system_util.h"
#include "morvath/platform/os/folders.h"

namespace morvath {
namespace {

constexpr size_t kWordBytes = sizeof(uint64_t);
constexpr size_t kWordsPerWrite = 32 * 1024;
constexpr size_t kMostWordsPerRead = 128 * 1024;
// Keeps the byte counts of single reads and writes, which may hold one such record and a little
// more, within 32 bits.
constexpr uint32_t kLargestRecord = 1u << 30;

/// Of a whole record, with the word for its size.
size_t WordsOf(uint64_t size) { return 1 + (size + kWordBytes - 1) / kWordBytes; }

ExternalSort::Element ElementAt(const uint64_t* words) {
  return {static_cast<uint32_t>(words[0]), words + 1};
}

HRESULT OpenNamelessFile(std::unique_ptr<FileIO>& file) {
  const FileSystemPath path = QeltOSDir::GetTempFileNameW(u"sort");
  if (path.IsEmpty()) return ToResult(kFileCannotMake);
  file = std::make_unique<FileIO>(path);
  file->Open(FileIO::kReadWrite, FileIO::kShareDelete);
  FileSystemUtil::DeleteFileW(path);
  return ToResult(file->GetLastError());
}

}  // namespace

/// A stretch of the file that holds sorted records, and a window on it.
class ExternalSort::Run {
 public:
  Run(int64_t begin, int64_t end) : unread_(begin), end_(end) {}

  void SetWindow(size_t words) { windowWords_ = words; }
  Element Current() const { return ElementAt(&window_[at_]); }

  /// Moves to the first or next record; S_FALSE when there is none.
  HRESULT Advance(FileIO& file) {
    // Before the first call the window is empty and there is nothing to step over. After S_FALSE
    // `at_` stands at the window's end, so the method must not be called again.
    if (!window_.empty()) at_ += WordsOf(window_[at_]);
    if (at_ == window_.size() && unread_ == end_) return S_FALSE;
    RETURN_IF_FAILED(Need(file, 1));
    return Need(file, WordsOf(window_[at_]));
  }

 private:
  HRESULT Need(FileIO& file, size_t words) {
    const size_t held = window_.size() - at_;
    if (held >= words) return S_OK;

    const size_t left = static_cast<size_t>(end_ - unread_) / kWordBytes;
    if (words - held > left) return ToResult(kFileUnexpectedEnd);
    // With a window of 1,000 words, 1 held and a record of 10, this reads 999 if the run has them;
    // a record of 3,000 overrides the window and reads 2,999.
    const size_t more = std::min(std::max(words, windowWords_) - held, left);
    window_.erase(window_.begin(), window_.begin() + std::exchange(at_, 0));
    window_.resize(held + more);

    const auto bytes = static_cast<uint32_t>(more * kWordBytes);
    // All runs share one file position, so each read seeks first.
    if (file.Seek(unread_) && file.ReadExactly(&window_[held], bytes)) unread_ += bytes;
    return ToResult(file.GetLastError());
  }

  int64_t unread_;
  int64_t end_;
  size_t windowWords_ = 0;
  std::vector<uint64_t> window_;
  size_t at_ = 0;
};

ExternalSort::ExternalSort() = default;
ExternalSort::~ExternalSort() = default;

HRESULT ExternalSort::Init(Comparison compare, size_t memoryBytes, size_t blockBytes) {
  if (!compare || memoryBytes == 0) return E_INVALIDARG;
  compare_ = std::move(compare);
  memoryBytes_ = memoryBytes;
  blockBytes_ = blockBytes;
  batch_.clear();
  order_.clear();
  next_ = 0;
  file_.reset();
  runs_.clear();
  heap_.clear();
  current_ = nullptr;
  stage_ = Stage::kAdding;
  return S_OK;
}

HRESULT ExternalSort::Add(uint32_t size, const void* record) {
  if (stage_ != Stage::kAdding) return E_UNEXPECTED;
  if (!record || size > kLargestRecord) return E_INVALIDARG;

  const size_t words = WordsOf(size);
  // The list of starts counts too. With a budget of 64 bytes, 8-byte records bring the sum to 16,
  // 40, 64 and then 88, so the fourth spills the first three. A record above the whole budget
  // still goes in, alone.
  const bool isFull = (batch_.size() + order_.size() + words) * kWordBytes > memoryBytes_;
  if (isFull) RETURN_IF_FAILED(Checked(SpillBatch()));

  const size_t start = batch_.size();
  order_.push_back(start);
  batch_.resize(start + words);
  batch_[start] = size;
  std::memcpy(batch_.data() + start + 1, record, size);
  return S_OK;
}

HRESULT ExternalSort::Sort() {
  if (stage_ != Stage::kAdding) return E_UNEXPECTED;
  stage_ = Stage::kReading;
  if (file_) return Checked(StartMerge());
  SortBatch();
  return S_OK;
}

HRESULT ExternalSort::Next(Element* element) {
  if (!element) return E_POINTER;
  *element = {};
  if (stage_ != Stage::kReading) return E_UNEXPECTED;
  if (file_) return Checked(NextMerged(element));

  if (next_ == order_.size()) return S_FALSE;
  *element = ElementAt(&batch_[order_[next_++]]);
  return S_OK;
}

HRESULT ExternalSort::Checked(HRESULT result) {
  if (FAILED(result)) stage_ = Stage::kUnready;
  return result;
}

void ExternalSort::SortBatch() {
  // Moves only the starts, not the records; a stable sort keeps equal ones as added.
  std::ranges::stable_sort(order_, [&](size_t a, size_t b) {
    return compare_(ElementAt(&batch_[a]), ElementAt(&batch_[b])) < 0;
  });
}

HRESULT ExternalSort::SpillBatch() {
  if (order_.empty()) return S_OK;
  if (!file_) RETURN_IF_FAILED(OpenNamelessFile(file_));
  SortBatch();

  int64_t begin = 0;
  file_->Tell(&begin);
  std::vector<uint64_t> pending;
  for (size_t start : order_) {
    const auto record = batch_.begin() + start;
    pending.insert(pending.end(), record, record + WordsOf(*record));
    if (pending.size() < kWordsPerWrite && start != order_.back()) continue;
    if (!file_->Write(pending.data(), static_cast<uint32_t>(pending.size() * kWordBytes))) {
      return ToResult(file_->GetLastError());
    }
    pending.clear();
  }
  runs_.emplace_back(begin, begin + batch_.size() * kWordBytes);
  batch_.clear();
  order_.clear();
  return S_OK;
}

/// The heap's order. Of two equal records, the one in the earlier run was added first.
auto ExternalSort::LaterRun() const {
  // A standard heap keeps its greatest element on top, so "greater" has to mean sorting later, and
  // the top is the record to hand out next. The pointers compare in the order of spilling, as all
  // lie in `runs_`.
  return [this](const Run* a, const Run* b) {
    const int order = compare_(a->Current(), b->Current());
    return order != 0 ? order > 0 : a > b;
  };
}

HRESULT ExternalSort::StartMerge() {
  RETURN_IF_FAILED(SpillBatch());
  batch_.shrink_to_fit();
  order_.shrink_to_fit();

  // A file means at least one run here, so the divisor isn't zero. For 64 MiB and 100 runs a
  // window gets 671,088 bytes, or 83,886 words, if the block size isn't larger.
  const size_t windowBytes = std::max(memoryBytes_ / runs_.size(), blockBytes_);
  for (Run& run : runs_) {
    run.SetWindow(std::min(windowBytes / kWordBytes, kMostWordsPerRead));
    RETURN_IF_FAILED(run.Advance(*file_));
    heap_.push_back(&run);
  }
  std::ranges::make_heap(heap_, LaterRun());
  return S_OK;
}

HRESULT ExternalSort::NextMerged(Element* element) {
  // The run moves on only now, not when its record was handed out, because advancing may shift the
  // window under that element.
  if (Run* run = std::exchange(current_, nullptr)) {
    const HRESULT advanced = run->Advance(*file_);
    RETURN_IF_FAILED(advanced);
    if (advanced == S_OK) {
      heap_.push_back(run);
      std::ranges::push_heap(heap_, LaterRun());
    }
  }
  if (heap_.empty()) return S_FALSE;

  std::ranges::pop_heap(heap_, LaterRun());
  current_ = heap_.back();
  heap_.pop_back();
  *element = current_->Current();
  return S_OK;
}

}  // namespace morvath
