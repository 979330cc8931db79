#pragma once

#include <iosfwd>

#include "morvath/core/logging/call_stack_item.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath::KivCallStackLogger {

/// Writes a thread's calls as UTF-8. One formatter serves all threads at once, so it keeps no
/// state. An item's open text is written over itself later, and so must keep its length as long as
/// the item's attributes keep theirs.
class Formatter {
 public:
  virtual ~Formatter() = default;

  /// A new path for the calling thread in "Pallyx/Diagnostics" of the user's documents, here
  /// without an extension. Empty when the folder can't be made.
  virtual String GetLogFileName();

  virtual void WriteHeader(std::ostream&) {}
  virtual void WriteFooter(std::ostream&) {}
  virtual void WriteOpen(std::ostream& stream, const LogItem& item) = 0;
  virtual void WriteClose(std::ostream& stream, const LogItem& item) = 0;

 protected:
  Formatter() = default;

 private:
  static String TimeToStringForFileName();
};

/// Each call is an element, which holds the calls made inside it.
class XMLFormatter : public Formatter {
 public:
  String GetLogFileName() override;
  void WriteHeader(std::ostream& stream) override;
  void WriteFooter(std::ostream& stream) override;
  void WriteOpen(std::ostream& stream, const LogItem& item) override;
  void WriteClose(std::ostream& stream, const LogItem& item) override;
};

/// Each call is a line, indented by its depth.
class PlainTextFormatter : public Formatter {
 public:
  String GetLogFileName() override;
  void WriteHeader(std::ostream& stream) override;
  void WriteFooter(std::ostream& stream) override;
  void WriteOpen(std::ostream& stream, const LogItem& item) override;
  void WriteClose(std::ostream&, const LogItem&) override {}
};

/// Each call is an object, with an array of the calls made inside it.
class JSONFormatter : public Formatter {
 public:
  String GetLogFileName() override;
  void WriteHeader(std::ostream& stream) override;
  void WriteFooter(std::ostream& stream) override;
  void WriteOpen(std::ostream& stream, const LogItem& item) override;
  void WriteClose(std::ostream& stream, const LogItem& item) override;
};

}  // namespace morvath::KivCallStackLogger
