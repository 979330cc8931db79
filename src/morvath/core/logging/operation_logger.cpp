#include "morvath/core/logging/operation_logger.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "morvath/core/logging/local_time_text.h"
#include "morvath/core/server/server_environment.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/class_ids/services.h"
#include "morvath/model/streams/file_stream.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/time/clock.h"
#include "morvath/platform/framework/time/datetime_format.h"
#include "morvath/platform/os/file.h"

namespace morvath {
namespace {

constexpr Message kInfo{1418, u"Info"};
constexpr Message kWarning{1419, u"Warning"};
constexpr Message kError{1420, u"Error"};
constexpr Message kAbort{1421, u"Abort"};

constexpr struct Severity {
  qeltJobMessageType type;
  TextView text;
  qeltGPMessageType gpType;
} kSeverities[] = {
    {qeltJobMessageInformative, kInfo, qeltGPMessageTypeInformative},
    {qeltJobMessageWarning, kWarning, qeltGPMessageTypeWarning},
    {qeltJobMessageError, kError, qeltGPMessageTypeError},
    {qeltJobMessageEmpty, {}, qeltGPMessageTypeEmpty},
    {qeltJobMessageAbort, kAbort, qeltGPMessageTypeAbort},
};

const Severity* SeverityOf(qeltJobMessageType type) {
  const Severity* found = std::ranges::find(kSeverities, type, &Severity::type);
  return found != std::end(kSeverities) ? found : nullptr;
}

DATE ToDate(const SYSTEMTIME& time) {
  DATE date = 0;
  JoinDate(time, &date);
  return date;
}

double MinutesBetween(const SYSTEMTIME& from, const SYSTEMTIME& to) {
  const int64_t milliseconds = DateToMilliseconds(ToDate(to)) - DateToMilliseconds(ToDate(from));
  return static_cast<double>(milliseconds) / kMillisecondsPerMinute;
}

/// The descriptions of the thread's error records in brackets; empty when there are none.
String TakeErrorRecords() {
  IErrorInfoPtr error;
  GetErrorInfo(0, &error);
  const IErrorRecordsPtr records(error);
  uint32_t count = 0;
  if (!records || FAILED(records->GetRecordCount(&count)) || count == 0) return {};

  String text = u"[";
  for (uint32_t index = 0; index < count; ++index) {
    IErrorInfoPtr record;
    BString description;
    records->GetErrorInfo(index, 0, &record);
    if (record) record->GetDescription(&description);
    text.append(count > 1 ? u"\n\t" : u"").append(description.View());
  }
  return text + u']';
}

/// The writer of an XML log, which copies of a logger share. The document ends when the last of
/// them lets go, so that no copy cuts off the messages of the others.
std::shared_ptr<IXMLWriter> SharedDocument(const IXMLWriterPtr& writer) {
  return {writer.Get(), [writer](IXMLWriter*) { writer->EndDocument(); }};
}

/// The text that a progressor shows.
String ProgressText(TextView phase, TextView message, TextView severity, bool informative) {
  if (informative) return Format(u"%s\r\n", message);
  if (phase.empty()) return Format(u"%s: %s\r\n", severity, message);
  return Format(u"%s(%s): %s\r\n", severity, phase, message);
}

}  // namespace

KivLogger::KivLogger(TextView name, bool flag)
    : flag_(flag), name_(name), previousTime_(GetLocalTime()) {
  IServerEnvironmentPtr environment;
  IUnknownPtr log;
  if (SUCCEEDED(KivCoreUtil::GetServerEnvironment(&environment))) environment->get_Log(&log);
  log_ = ILogPtr(log);
}

void KivLogger::CloseFile() {
  xmlWriter_.reset();
  stream_.Reset();
}

HRESULT KivLogger::SetLogger(ILog* log) {
  if (!log) return E_POINTER;
  log_ = log;
  return S_OK;
}

HRESULT KivLogger::SetLogPath(TextView path, bool append) {
  CloseFile();
  if (path.IsNull()) return S_OK;
  logPath_ = FileSystemPath(path);

  IFileStreamPtr file;
  RETURN_IF_FAILED(CreateObject(kFileStreamClass, &file));
  RETURN_IF_FAILED(file->Open(path, FileStreamMode::kOpenOrCreate));
  stream_ = file;
  rollbackLength_ = 0;
  if (append) {
    stream_->Seek(0, STREAM_SEEK_END, &rollbackLength_);
  } else {
    stream_->SetSize(0);
  }
  return S_OK;
}

HRESULT KivLogger::SetXMLLogPath(TextView path) {
  RETURN_IF_FAILED(SetLogPath(path, false));
  IXMLWriterPtr writer;
  RETURN_IF_FAILED(CreateObject(kXmlWriterClass, &writer));
  RETURN_IF_FAILED(writer->WriteTo(stream_));

  const XmlAttribute attributes[] = {{u"Name", name_}};
  writer->WriteStartTag(u"Log", attributes, VARIANT_FALSE);
  writer->Flush();
  xmlWriter_ = SharedDocument(writer);
  return S_OK;
}

HRESULT KivLogger::SetTracker(ITrackCancel* tracker) {
  if (tracker) tracker->get_Progressor(&progressor_);
  return S_OK;
}

HRESULT KivLogger::SetGPMessages(IGPMessages* messages) {
  gpMessages_ = messages;
  return S_OK;
}

void KivLogger::LogTime(TextView text) {
  if (log_) {
    log_->AddMessage(0, 1, text);
  } else {
    LogMessage(Format(u"%s at %s\r\n", text, LocalTimeText("%c")));
  }
}

void KivLogger::SetCurrentPhase(TextView phase) {
  if (!phase_.empty() && !xmlWriter_) WriteToFile(u"\n");
  phase_ = phase;
}

HRESULT KivLogger::GetErrorCount(int32_t* errors, int32_t* warnings) const {
  if (!errors || !warnings) return E_POINTER;
  *errors = errorCount_;
  *warnings = warningCount_;
  return S_OK;
}

void KivLogger::SetRange(int32_t minimum, int32_t maximum, int32_t step) {
  const IStepProgressorPtr steps(progressor_);
  if (!steps) return;
  steps->put_MinRange(minimum);
  steps->put_MaxRange(maximum);
  steps->put_StepValue(step);
  steps->put_Position(0);
}

bool KivLogger::IsCanceled() const {
  VARIANT_BOOL keepGoing = VARIANT_TRUE;
  if (const ITrackCancelPtr tracker{progressor_}) tracker->Continue(&keepGoing);
  return !keepGoing;
}

void KivLogger::SetStepOnContinue(bool on) {
  const ITrackCancelPtr tracker(progressor_);
  if (tracker) tracker->putref_Progressor(on ? progressor_.Get() : nullptr);
}

HRESULT KivLogger::RollbackLog() {
  if (!stream_) return S_OK;
  if (rollbackLength_ > 0) {
    stream_->SetSize(rollbackLength_);
    stream_->Seek(0, STREAM_SEEK_END, nullptr);
  } else {
    stream_.Reset();
    File::DeleteFileW(logPath_);
  }
  return S_OK;
}

void KivLogger::LogMessage(TextView phase, TextView message, qeltJobMessageType type, int32_t code,
                           bool appendErrorRecords, bool keepOutOfGPMessages) {
  const SYSTEMTIME now = GetLocalTime();
  const double elapsedMinutes = MinutesBetween(std::exchange(previousTime_, now), now);
  const String severity = GetSeverityText(type);
  const String text = appendErrorRecords ? message + TakeErrorRecords() : String(message);
  const bool informative = type == qeltJobMessageInformative;

  if (log_) log_->AddTimedMessage(type, phase, code, elapsedMinutes, text);
  if (xmlWriter_) {
    LogToXML(phase, text, severity, now, elapsedMinutes);
  } else if (stream_) {
    LogToText(phase, text, severity, now, informative);
  }
  if (!keepOutOfGPMessages) LogToGP(phase, text, type, code);
  LogToProgressor(phase, text, severity, informative);

  if (type == qeltJobMessageWarning) ++warningCount_;
  if (type == qeltJobMessageError || type == qeltJobMessageAbort) ++errorCount_;
}

void KivLogger::LogToText(TextView phase, TextView message, TextView severity,
                          const SYSTEMTIME& time, bool informative) {
  const String when = GetFormattedTime(time);
  if (informative) return WriteToFile(Format(u"[%s] %s\r\n", when, message));
  if (phase.empty()) return WriteToFile(Format(u"[%s] %s: %s\r\n", when, severity, message));
  WriteToFile(Format(u"[%s] %s(%s): %s\r\n", when, severity, phase, message));
}

void KivLogger::LogToXML(TextView phase, TextView message, TextView severity,
                         const SYSTEMTIME& time, double elapsedMinutes) {
  if (!xmlWriter_) return;
  const String completed = GetFormattedTime(time);
  const String elapsed = Format(u"%f minutes", elapsedMinutes);
  std::vector<XmlAttribute> attributes = {{u"OperationName", phase},
                                          {u"Message", message},
                                          {u"Severity", severity},
                                          {u"Completed", completed},
                                          {u"TimeElapsed", elapsed}};
  std::erase_if(attributes, [](const XmlAttribute& each) { return each.value.empty(); });
  if (SUCCEEDED(xmlWriter_->WriteStartTag(u"LogMessage", attributes, VARIANT_TRUE))) {
    xmlWriter_->Flush();
  }
}

void KivLogger::LogToProgressor(TextView phase, TextView message, TextView severity,
                                bool informative) {
  if (!progressor_) return;
  progressor_->put_Message(ProgressText(phase, message, severity, informative));
  progressor_->Step();
}

void KivLogger::LogToGP(TextView, TextView message, qeltJobMessageType type, int32_t code) {
  const auto entry = gpMessages_ ? CreateObject<IGPMessage>(kGPMessageClass) : nullptr;
  if (!entry) return;
  if (const Severity* severity = SeverityOf(type)) entry->put_Type(severity->gpType);
  entry->put_ErrorCode(code);
  entry->put_Description(message);
  gpMessages_->Add(entry);
}

String KivLogger::GetSeverityText(qeltJobMessageType type) {
  const Severity* severity = SeverityOf(type);
  return severity ? severity->text : TextView();
}

String KivLogger::GetFormattedTime(const SYSTEMTIME& time) {
  DATE date = 0;
  SystemTimeToVariantTime(time, &date);
  return Format(u"%s %s", DatetimeFormat::VariantDateToDateString(date),
                DatetimeFormat::VariantDateToTimeString(date));
}

void KivLogger::WriteToFile(TextView text) {
  const std::string bytes = ToUtf8(text);
  if (stream_) stream_->Write(bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr);
}

}  // namespace morvath
