#include "morvath/core/logging/call_stack_logger.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <fstream>
#include <vector>

#include "morvath/core/logging/local_time_text.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath::KivCallStackLogger {
namespace {

constexpr TextView kItemName = u"call";
constexpr TextView kElapsed = u"elapsed";
constexpr TextView kPercentage = u"percentage";

struct ProcessFormatter {
  ~ProcessFormatter() { delete installed.exchange(nullptr); }

  std::atomic<Formatter*> installed = nullptr;
};
constinit ProcessFormatter processFormatter;

int64_t Nanoseconds() {
  return std::chrono::nanoseconds(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int64_t ElapsedOf(const LogItem& item) {
  String text;
  item.GetAttribute(kElapsed, text);
  return text.AsInt64();
}

double Percent(int64_t part, int64_t whole) {
  return whole != 0 ? static_cast<double>(part) * 100.0 / static_cast<double>(whole) : 0;
}

}  // namespace

class KivCallStackLogger::ThreadLocalObject {
 public:
  ~ThreadLocalObject() {
    Formatter* formatter = processFormatter.installed;
    if (formatter && file.is_open()) formatter->WriteFooter(file);
  }

  /// When the file opens only after calls were made, it begins with those that are still open.
  void OpenFile(Formatter& formatter) {
    file.open(ToUtf8(formatter.GetLogFileName()), std::ios::binary | std::ios::trunc);
    if (!file.is_open()) return;

    formatter.WriteHeader(file);
    for (const auto& item : stack) item->RemoveChildren();
    for (size_t depth = 1; depth < stack.size(); ++depth) {
      stack[depth - 1]->AddChild(stack[depth]);
      WriteOpenAtEnd(formatter, *stack[depth]);
    }
  }

  void WriteOpenAtEnd(Formatter& formatter, LogItem& item) {
    item.SetFilePosition(file.tellp());
    formatter.WriteOpen(file, item);
  }

  std::ofstream file;

  /// A root that is never written, then the open calls, the innermost last.
  std::vector<std::shared_ptr<LogItem>> stack = {std::make_shared<LogItem>(kItemName)};
};

KivCallStackLogger::ThreadLocalObject& KivCallStackLogger::ThisThread() {
  thread_local ThreadLocalObject state;
  return state;
}

KivCallStackLogger::KivCallStackLogger(TextView function, TextView contents) {
  const int64_t begun = Nanoseconds();
  if (!processFormatter.installed) SetFormatter(std::make_unique<XMLFormatter>());
  Formatter& formatter = *processFormatter.installed;
  ThreadLocalObject& thread = ThisThread();
  if (!thread.file.is_open()) thread.OpenFile(formatter);

  item_ = CreateLogItem(function, contents);
  thread.WriteOpenAtEnd(formatter, *item_);
  thread.file.flush();
  thread.stack.push_back(item_);

  start_ = Nanoseconds();
  item_->SetTimeForLogging(start_ - begun);
}

KivCallStackLogger::~KivCallStackLogger() {
  const int64_t ended = Nanoseconds();
  ThreadLocalObject& thread = ThisThread();
  Formatter* formatter = processFormatter.installed;
  if (formatter && thread.file.is_open()) {
    try {
      UpdateElapsed(ended - start_);
      WriteFillerItem(*formatter);
      formatter->WriteClose(thread.file, *item_);
      RewriteItem(*formatter);
      thread.file.flush();
      item_->SetTimeForLogging(item_->GetTimeForLogging() + Nanoseconds() - ended);
    } catch (const std::exception&) {
      // A log that fails must not disturb the operation that it describes.
    }
  }
  thread.stack.pop_back();
}

void KivCallStackLogger::SetFormatter(std::unique_ptr<Formatter>&& formatter) {
  Formatter* none = nullptr;
  if (processFormatter.installed.compare_exchange_strong(none, formatter.get()))
    formatter.release();
}

bool KivCallStackLogger::HasItemsLogged() {
  return !ThisThread().stack.back()->GetChildren().empty();
}

std::shared_ptr<LogItem> KivCallStackLogger::CreateLogItem(TextView function, TextView contents) {
  const auto& stack = ThisThread().stack;
  auto item = std::make_shared<LogItem>(kItemName);
  item->SetParent(stack.back());
  stack.back()->AddChild(item);
  item->SetIndentation(static_cast<int16_t>(stack.size() - 1));

  item->AddAttribute(u"function", function);
  item->AddAttribute(kPercentage, GetDefaultPercentageValue());
  item->AddAttribute(kElapsed, GetDefaultElapsedValue());
  item->AddAttribute(u"time", TimeToStringForLog());
  item->AddAttribute(u"contents", contents);
  return item;
}

void KivCallStackLogger::UpdateElapsed(int64_t elapsed) {
  int64_t childrenLogging = 0;
  for (const auto& child : item_->GetChildren()) childrenLogging += child->GetTimeForLogging();
  item_->SetTimeForLogging(item_->GetTimeForLogging() + childrenLogging);

  const int64_t net = elapsed - childrenLogging;
  item_->UpdateAttribute(kElapsed, GetElapsed(net));
  for (const auto& child : item_->GetChildren()) {
    child->UpdateAttribute(kPercentage, GetPercentange(Percent(ElapsedOf(*child), net)));
  }
}

void KivCallStackLogger::WriteFillerItem(Formatter& formatter) {
  if (item_->GetChildren().empty()) return;
  const int64_t whole = ElapsedOf(*item_);
  int64_t uncovered = whole;
  for (const auto& child : item_->GetChildren()) uncovered -= ElapsedOf(*child);
  const double percent = Percent(uncovered, whole);
  if (percent <= 0) return;

  const std::shared_ptr<LogItem> filler = CreateLogItem(u"filler", {});
  filler->UpdateAttribute(kPercentage, GetPercentange(percent));
  filler->UpdateAttribute(kElapsed, GetElapsed(uncovered));
  ThisThread().WriteOpenAtEnd(formatter, *filler);
  formatter.WriteClose(ThisThread().file, *filler);
}

void KivCallStackLogger::RewriteItem(Formatter& formatter) {
  std::ofstream& file = ThisThread().file;
  const std::streampos end = file.tellp();
  formatter.WriteOpen(file.seekp(item_->GetFilePosition()), *item_);
  for (const auto& child : item_->GetChildren()) {
    formatter.WriteOpen(file.seekp(child->GetFilePosition()), *child);
  }
  file.seekp(end);
}

String KivCallStackLogger::TimeToStringForLog() { return LocalTimeText("%c"); }

String KivCallStackLogger::GetDefaultElapsedValue() {
  return Format(u"%*s", GetElapsedLength(), u"ns");
}

String KivCallStackLogger::GetDefaultPercentageValue() { return u"100.0000%"; }

String KivCallStackLogger::GetElapsed(int64_t nanoseconds) {
  return Format(u"%*lldns", GetElapsedLength() - 2, nanoseconds);
}

String KivCallStackLogger::GetPercentange(double percent) {
  constexpr double kWidest = 999.9999;
  return Format(u"%*.4f%%", GetPercentageLength() - 1, std::clamp(percent, 0.0, kWidest));
}

}  // namespace morvath::KivCallStackLogger
