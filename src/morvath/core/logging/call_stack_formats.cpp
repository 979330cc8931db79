/*
 * Turns a thread's nested calls into XML, plain text or JSON. The header comes first, then the
 * open text of a call, the texts of the calls inside it and its close text, and the footer last.
 * Depth and place among siblings come from the `LogItem`, as the formatters remember nothing
 * between calls. File names and headers take their ids and name from the current thread, so they
 * must be asked for on the thread being logged.
 */
#include "morvath/core/logging/call_stack_formats.h"

#include <algorithm>
#include <ostream>
#include <string>

#include "morvath/core/logging/call_stack_logger.h"
#include "morvath/core/logging/local_time_text.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/text/json_text.h"
#include "morvath/platform/os/file_system_util.h"
#include "morvath/platform/os/folders.h"
#include "morvath/platform/os/process.h"
#include "morvath/platform/services/thread_services.h"

namespace morvath::KivCallStackLogger {
namespace {

std::string Tabs(int count) { return std::string(std::max(count, 0), '\t'); }

// As texts, so that no locale groups their digits.
std::string ProcessId() { return std::to_string(GetCurrentProcessId()); }
std::string ThreadId() { return std::to_string(GetCurrentThreadId()); }

String ThreadName() { return FromUtf8(MivThreading::GetThreadName(MivThreading::kCallingThread)); }

String WithExtension(String path, TextView extension) {
  // An empty path means that there is no folder, and must not turn into a file called ".xml".
  return path.empty() ? path : path + extension;
}

/// What XML can't hold at all becomes U+FFFD.
String XmlAttributeText(TextView text) {
  String escaped;
  for (char16_t unit : text) {
    // Tested before the control characters below, since tab and line breaks belong to both groups.
    // A tab becomes "&#9;", because an XML reader would turn a raw one in an attribute into a
    // space.
    if (Contains(u"\"&<>\t\n\r", unit)) {
      AppendFormat(escaped, u"&#%d;", int32_t{unit});
    } else {
      escaped.push_back(unit < u' ' || unit >= 0xFFFE ? u'\uFFFD' : unit);
    }
  }
  return escaped;
}

/// Of the braces of an item's object.
int JsonIndentation(const LogItem& item) { return 2 * item.GetIndentation() + 2; }

}  // namespace

String Formatter::GetLogFileName() {
  const FileSystemPath documents = QeltOSDir::GetDocumentsDir();
  const FileSystemPath folder = documents / u"Pallyx" / u"Diagnostics";
  if (documents.IsEmpty() || !FileSystemUtil::CreateFolder(folder)) return {};

  String threadName = ThreadName();
  // A slash in the thread name would be taken for a folder, and a null character could cut the
  // path short: "net/io" becomes "net_io".
  threadName.Replace(u'/', u'_');
  threadName.Replace(u'\0', u'_');
  return folder / Format(u"CallStackLog_pid%s_tid%s_%s_%s", ProcessId(), ThreadId(),
                         TimeToStringForFileName(), threadName);
}

String Formatter::TimeToStringForFileName() { return LocalTimeText("%Y%m%d%H%M%S"); }

String XMLFormatter::GetLogFileName() {
  return WithExtension(Formatter::GetLogFileName(), u".xml");
}

void XMLFormatter::WriteHeader(std::ostream& stream) {
  stream << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         << "<CallLog>\n"
         << "<Process id=\"" << ProcessId() << "\"/>\n"
         << "<Thread id=\"" << ThreadId() << "\" name=\"" << XmlAttributeText(ThreadName())
         << "\"/>\n";
}

void XMLFormatter::WriteFooter(std::ostream& stream) { stream << "</CallLog>"; }

void XMLFormatter::WriteOpen(std::ostream& stream, const LogItem& item) {
  // Names go out unescaped, unlike values, so they must already be valid in XML.
  stream << Tabs(item.GetIndentation()) << "<" << item.GetName();
  for (const auto& [name, value] : item.GetAttributes()) {
    stream << " " << name << "=\"" << XmlAttributeText(value) << "\"";
  }
  stream << ">\n";
}

void XMLFormatter::WriteClose(std::ostream& stream, const LogItem& item) {
  stream << Tabs(item.GetIndentation()) << "</" << item.GetName() << ">\n";
}

String PlainTextFormatter::GetLogFileName() {
  return WithExtension(Formatter::GetLogFileName(), u".log");
}

void PlainTextFormatter::WriteHeader(std::ostream& stream) {
  stream << "StartLog\n"
         << "Process id=\"" << ProcessId() << "\"\n"
         << "Thread id=\"" << ThreadId() << "\" name=\"" << ThreadName() << "\"\n";
}

void PlainTextFormatter::WriteFooter(std::ostream& stream) { stream << "EndLog"; }

void PlainTextFormatter::WriteOpen(std::ostream& stream, const LogItem& item) {
  stream << Tabs(item.GetIndentation());
  for (const auto& [name, value] : item.GetAttributes()) stream << name << "=\"" << value << "\" ";
  stream << "\n";
}

String JSONFormatter::GetLogFileName() {
  return WithExtension(Formatter::GetLogFileName(), u".json");
}

// Ends without a comma or line break, because `WriteOpen` starts with both. A log without calls
// thus needs only the closing brace.
void JSONFormatter::WriteHeader(std::ostream& stream) {
  stream << "{\n"
         << "\t\"Process\":{\n\t\t\"id\":" << ProcessId() << "\n\t},\n"
         << "\t\"Thread\":{\n\t\t\"id\":" << ThreadId() << ",\n\t\t\"name\":\""
         << escapeJSONString(ThreadName()) << "\"\n\t}";
}

void JSONFormatter::WriteFooter(std::ostream& stream) {
  // Closes the array that the first top-level call opened; without calls there is none.
  if (KivCallStackLogger::HasItemsLogged()) stream << "\n\t]";
  stream << "\n}";
}

void JSONFormatter::WriteOpen(std::ostream& stream, const LogItem& item) {
  const int indentation = JsonIndentation(item);
  stream << ",\n";
  // The first child opens the array, under its own name, and later siblings join it. At depth 0
  // the braces stand at 2 tabs and the array's name at 1.
  if (item.IsFirstChild()) stream << Tabs(indentation - 1) << "\"" << item.GetName() << "\": [\n";
  stream << Tabs(indentation) << "{\n";

  const char* separator = "";
  // Empty before the first attribute only, so no comma trails the last one.
  for (const auto& [name, value] : item.GetAttributes()) {
    stream << std::exchange(separator, ",\n") << Tabs(indentation + 1) << "\""
           << escapeJSONString(name) << "\":\"" << escapeJSONString(value) << "\"";
  }
}

void JSONFormatter::WriteClose(std::ostream& stream, const LogItem& item) {
  const std::string tabs = Tabs(JsonIndentation(item));
  stream << "\n" << tabs;
  // Closes the array that the first child opened, one tab deeper than this item's braces. No comma
  // follows the brace, since a next sibling writes its own.
  if (!item.GetChildren().empty()) stream << "\t]\n" << tabs;
  stream << "}";
}

}  // namespace morvath::KivCallStackLogger
