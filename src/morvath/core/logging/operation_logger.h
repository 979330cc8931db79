#pragma once

#include <cstdint>
#include <memory>

#include "morvath/model/server/messages.h"
#include "morvath/model/values/progress.h"
#include "morvath/model/xml/xml_streams.h"
#include "morvath/platform/com/stream.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/platform/framework/time/ole_date.h"
#include "morvath/platform/os/file_system_path.h"

namespace morvath {

/// The logger that a long operation carries with it. Each message goes to every channel attached
/// at that moment: a text or an XML file, a host's log, a progressor and a tool's messages. A
/// channel that fails is passed over, and the operation goes on. Copies share the channels; an XML
/// log ends when the last copy that writes to it closes its file.
class KivLogger {
 public:
  /// Inside a server, attaches the log of the current request. `name` heads an XML log.
  explicit KivLogger(TextView name = {}, bool flag = false);
  KivLogger(const KivLogger&) = default;
  KivLogger& operator=(const KivLogger&) = default;
  ~KivLogger() { CloseFile(); }

  /// Whether a file is open.
  bool IsLogging() const { return stream_ != nullptr; }

  HRESULT SetLogger(ILog* log);
  /// Opens a UTF-8 text log in place of the present file. A null path only closes that.
  HRESULT SetLogPath(TextView path, bool append);
  /// Starts an XML log in place of the present file.
  HRESULT SetXMLLogPath(TextView path);
  /// Attaches the tracker's progressor. Null changes nothing.
  HRESULT SetTracker(ITrackCancel* tracker);
  /// Null detaches.
  HRESULT SetGPMessages(IGPMessages* messages);

  void LogMessage(TextView text) { LogMessage(phase_, text, qeltJobMessageInformative); }
  void LogWarning(TextView text) { LogWarningEx(text, false, false); }
  void LogError(TextView text) { LogErrorEx(text, false, false); }
  void LogAbort(TextView text) { LogAbortEx(text, false, false); }

  // `appendErrorRecords` adds the thread's error information to the text, and uses it up.
  void LogWarningEx(TextView text, bool appendErrorRecords, bool keepOutOfGPMessages) {
    LogMessage(phase_, text, qeltJobMessageWarning, 0, appendErrorRecords, keepOutOfGPMessages);
  }
  void LogErrorEx(TextView text, bool appendErrorRecords, bool keepOutOfGPMessages) {
    LogMessage(phase_, text, qeltJobMessageError, 0, appendErrorRecords, keepOutOfGPMessages);
  }
  void LogAbortEx(TextView text, bool appendErrorRecords, bool keepOutOfGPMessages) {
    LogMessage(phase_, text, qeltJobMessageAbort, 0, appendErrorRecords, keepOutOfGPMessages);
  }

  /// Logs the text with the present time; only to the host's log, when there is one.
  void LogTime(TextView text);

  void SetCurrentPhase(TextView phase);

  /// Aborts count as errors.
  HRESULT GetErrorCount(int32_t* errors, int32_t* warnings) const;
  void ResetErrorCount() { errorCount_ = warningCount_ = 0; }

  void SetRange(int32_t minimum, int32_t maximum, int32_t step);
  bool IsCanceled() const;
  /// Whether each `IsCanceled` also steps the progressor.
  void SetStepOnContinue(bool on);

  /// Takes back what was written to the open file: cuts one that was appended to, and closes and
  /// deletes one that held nothing else.
  HRESULT RollbackLog();

 protected:
  void CloseFile();

  void LogMessage(TextView phase, TextView message, qeltJobMessageType type, int32_t code = 0,
                  bool appendErrorRecords = false, bool keepOutOfGPMessages = false);

  void LogToText(TextView phase, TextView message, TextView severity, const SYSTEMTIME& time,
                 bool informative);
  void LogToXML(TextView phase, TextView message, TextView severity, const SYSTEMTIME& time,
                double elapsedMinutes);
  void LogToProgressor(TextView phase, TextView message, TextView severity, bool informative);
  void LogToGP(TextView phase, TextView message, qeltJobMessageType type, int32_t code);

  static String GetSeverityText(qeltJobMessageType type);
  static String GetFormattedTime(const SYSTEMTIME& time);

  /// The constructor's flag, which means something only to a derived logger.
  bool flag_;

 private:
  void WriteToFile(TextView text);

  String name_;
  String phase_;
  SYSTEMTIME previousTime_;
  int32_t errorCount_ = 0;
  int32_t warningCount_ = 0;

  ILogPtr log_;
  IStreamPtr stream_;
  std::shared_ptr<IXMLWriter> xmlWriter_;  ///< when set, it alone writes to the file
  IProgressorPtr progressor_;
  IGPMessagesPtr gpMessages_;

  FileSystemPath logPath_;
  uint64_t rollbackLength_ = 0;  ///< what the file held when it was opened for appending
};

}  // namespace morvath
