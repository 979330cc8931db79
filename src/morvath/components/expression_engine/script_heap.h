#pragma once

#include <cstddef>
#include <cstdint>

#include "morvath/components/expression_engine/script_limits.h"

struct duk_hthread;

namespace morvath {

struct ScriptRun;

/// One heap of the script interpreter, the only owner of the interpreter's state. Its memory is
/// counted against a limit, and a run ends with a script error when its time is up.
class ScriptHeap {
 public:
  /// Check `Context` for null: a heap that can't be made has none.
  ScriptHeap();
  ScriptHeap(const ScriptHeap&) = delete;
  ScriptHeap& operator=(const ScriptHeap&) = delete;
  ~ScriptHeap();

  duk_hthread* Context() const { return context_; }

  /// Takes the current limits and starts the clock. Between runs there is no time limit, so that
  /// values can be read out of the heap.
  void BeginRun();
  void EndRun();

  bool IsOverTime() const;
  /// Frees what earlier runs left, once it has grown as large as what the heap keeps. Counting
  /// frees acyclic garbage at once; a run's global environment is cyclic and waits for this.
  void CollectIfGrown();
  /// Whether an allocation was refused during the run, which tells a memory error from others. It
  /// is also set when the time was up.
  bool WasMemoryRefused() const { return refused_; }

  /// What the host functions of the run under way reach; null between runs.
  ScriptRun* CurrentRun() const { return run_; }
  void SetCurrentRun(ScriptRun* run) { run_ = run; }
  /// The heap of a context of the interpreter; null for a context that no ScriptHeap made.
  static ScriptHeap* Of(duk_hthread* context);

  // The interpreter's allocator; `heap` is the ScriptHeap.
  static void* Allocate(void* heap, size_t size);
  static void* Reallocate(void* heap, void* block, size_t size);
  static void Free(void* heap, void* block);

 private:
  bool Admit(size_t more);

  duk_hthread* context_ = nullptr;
  size_t used_ = 0;
  /// What the heap held after its last full collection.
  size_t usedAfterCollection_ = 0;
  size_t limit_ = 0;
  int64_t deadline_ = 0;
  bool isRunning_ = false;
  bool refused_ = false;
  ScriptRun* run_ = nullptr;
};

}  // namespace morvath
