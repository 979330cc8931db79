#include "morvath/components/expression_engine/script_heap.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "duktape.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/platform/framework/time/clock.h"
#include "morvath/platform/services/service_locator.h"

namespace morvath {
namespace {

/// Each block begins with its size, so that the heap can count what it frees.
struct alignas(std::max_align_t) BlockHeader {
  size_t size;
};

constexpr size_t kLargeBlock = size_t{64} << 10;
/// The garbage that a heap may gather before it is collected, however little the heap keeps.
constexpr size_t kLeastGarbage = size_t{4} << 20;

BlockHeader* HeaderOf(void* block) { return static_cast<BlockHeader*>(block) - 1; }

struct SharedLimits {
  std::mutex guard;
  ScriptLimits limits;
};

SharedLimits& TheLimits() {
  static auto* limits = new SharedLimits;
  return *limits;
}

/// Reached only when an error escapes every protected call, which the engine never lets happen.
void OnFatalError(void*, const char* message) {
  MivCore::FailFast(u"The script interpreter failed: " + FromUtf8(message ? message : ""));
}

}  // namespace

ScriptLimits GetScriptLimits() {
  auto& [guard, limits] = TheLimits();
  const std::lock_guard lock(guard);
  return limits;
}

void SetScriptLimits(const ScriptLimits& limits) {
  auto& shared = TheLimits();
  const std::lock_guard lock(shared.guard);
  shared.limits = limits;
}

bool IsScriptRunOver(void* heapData) noexcept {
  return heapData && static_cast<const ScriptHeap*>(heapData)->IsOverTime();
}

ScriptHeap::ScriptHeap() {
  limit_ = GetScriptLimits().bytes;
  context_ = duk_create_heap(&Allocate, &Reallocate, &Free, this, &OnFatalError);
}

ScriptHeap::~ScriptHeap() {
  if (context_) duk_destroy_heap(context_);
}

ScriptHeap* ScriptHeap::Of(duk_hthread* context) {
  duk_memory_functions functions{};
  duk_get_memory_functions(context, &functions);
  return functions.alloc_func == &Allocate ? static_cast<ScriptHeap*>(functions.udata) : nullptr;
}

void ScriptHeap::BeginRun() {
  const ScriptLimits limits = GetScriptLimits();
  limit_ = limits.bytes;
  deadline_ = SteadyMilliseconds() + limits.milliseconds;
  refused_ = false;
  isRunning_ = true;
}

void ScriptHeap::EndRun() {
  isRunning_ = false;
  run_ = nullptr;
}

void ScriptHeap::CollectIfGrown() {
  if (!context_) return;
  const size_t garbage = used_ - std::min(used_, usedAfterCollection_);
  // Garbage that would crowd the next run's limit is collected too, so that a run is not refused
  // memory that the heap could have freed.
  if (garbage < std::max(usedAfterCollection_, kLeastGarbage) && used_ <= limit_ / 2) return;
  duk_gc(context_, 0);
  usedAfterCollection_ = used_;
}

bool ScriptHeap::IsOverTime() const { return isRunning_ && SteadyMilliseconds() >= deadline_; }

/// Once the time is up no large block is allocated, which also ends a long native operation of the
/// interpreter, such as joining a large array, that asks for no time itself. Small blocks are still
/// given, so that the error that ends the run can be made.
bool ScriptHeap::Admit(size_t more) {
  if (more >= kLargeBlock && IsOverTime()) {
    refused_ = true;
    return false;
  }
  if (more <= limit_ && used_ <= limit_ - more) return true;
  refused_ = true;
  return false;
}

void* ScriptHeap::Allocate(void* heap, size_t size) {
  auto& self = *static_cast<ScriptHeap*>(heap);
  if (size == 0 || !self.Admit(size)) return nullptr;
  auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
  if (!header) return nullptr;
  header->size = size;
  self.used_ += size;
  return header + 1;
}

void* ScriptHeap::Reallocate(void* heap, void* block, size_t size) {
  if (!block) return Allocate(heap, size);
  auto& self = *static_cast<ScriptHeap*>(heap);
  if (size == 0) {
    Free(heap, block);
    return nullptr;
  }
  BlockHeader* header = HeaderOf(block);
  const size_t old = header->size;
  if (size > old && !self.Admit(size - old)) return nullptr;
  auto* moved = static_cast<BlockHeader*>(std::realloc(header, sizeof(BlockHeader) + size));
  if (!moved) return nullptr;
  moved->size = size;
  self.used_ = self.used_ - old + size;
  return moved + 1;
}

void ScriptHeap::Free(void* heap, void* block) {
  if (!block) return;
  BlockHeader* header = HeaderOf(block);
  static_cast<ScriptHeap*>(heap)->used_ -= header->size;
  std::free(header);
}

}  // namespace morvath
