#pragma once

#include <cstdint>
#include <memory>

#include "morvath/core/logging/call_stack_formats.h"
#include "morvath/core/logging/call_stack_item.h"
#include "morvath/platform/com/text_view.h"

namespace morvath::KivCallStackLogger {

/// Times the scope that it lives in, as one call in a tree of calls that each thread writes to a
/// file of its own. Every such object logs: its maker decides whether to make one.
///
/// A call is written when it begins, so that the file shows where a crash or a hang happened. Its
/// figures have fixed widths and are filled in, in place, when it and its caller end. The logger's
/// own work is kept out of them.
class KivCallStackLogger {
 public:
  KivCallStackLogger(TextView function, TextView contents);
  KivCallStackLogger(const KivCallStackLogger&) = delete;
  KivCallStackLogger& operator=(const KivCallStackLogger&) = delete;
  ~KivCallStackLogger();

  /// Chooses the format for the whole process, once, before the first call is logged; that call
  /// would choose XML. Later, the formatter stays with the caller.
  static void SetFormatter(std::unique_ptr<Formatter>&& formatter);

  /// Whether the thread's innermost open call, or outside all calls the thread, has made a call.
  static bool HasItemsLogged();

 private:
  class ThreadLocalObject;
  static ThreadLocalObject& ThisThread();

  static std::shared_ptr<LogItem> CreateLogItem(TextView function, TextView contents);
  void UpdateElapsed(int64_t elapsed);
  /// Adds a last child for the time that the other children don't cover.
  void WriteFillerItem(Formatter& formatter);
  void RewriteItem(Formatter& formatter);

  static String TimeToStringForLog();
  static constexpr int GetElapsedLength() { return 24; }
  static constexpr int GetPercentageLength() { return 9; }
  static String GetDefaultElapsedValue();
  static String GetDefaultPercentageValue();
  static String GetElapsed(int64_t nanoseconds);
  static String GetPercentange(double percent);

  std::shared_ptr<LogItem> item_;
  int64_t start_ = 0;
};

}  // namespace morvath::KivCallStackLogger
