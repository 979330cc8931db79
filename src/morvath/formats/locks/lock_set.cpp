/*
 * Turns the locks on one name into files in a folder, where a file that is held open means a live
 * lock and one that can be deleted is a leftover. Acquire first creates its own file, then looks
 * for rivals, and removes the file if it finds one; of two contenders at least one therefore sees
 * the other. Further holds only raise a count, and SetHolds deletes the file when the count
 * reaches zero. Shared kinds have a file name per holder, from which SchemaHolders reads back who
 * is there.
 */
#include "morvath/formats/locks/lock_set.h"

#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

#include "morvath/formats/locks/schema_lock_info.h"
#include "morvath/model/errors/locks.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/text/number_text.h"
#include "morvath/platform/os/directory_cursor.h"
#include "morvath/platform/os/file_system_util.h"
#include "morvath/platform/os/process.h"

namespace morvath {
namespace {

using namespace std::chrono_literals;

constexpr Message kLocalHolder{1415, u"Computer: %1, Process: %2!d! (%3)"};
constexpr Message kRemoteHolder{1416, u"Computer: %1, Process: %2!d!"};

constexpr TextView kWorkspaceName = u"_kiv";
constexpr TextView kWorkspaceReadLocks = u"_kiv.*.rd.lock";
constexpr size_t kLongPath = 260;

/// Other systems that share the folder can't make files under the names of their devices.
bool IsDeviceName(TextView name) {
  const TextView stem = name.substr(0, 3);
  const auto is = [&](TextView device) { return EqualsNoCase(stem, device); };
  if (name.size() == 3) return is(u"aux") || is(u"con") || is(u"nul") || is(u"prn");
  return name.size() == 4 && name[3] >= u'1' && name[3] <= u'9' && (is(u"com") || is(u"lpt"));
}

/// Whether each holder has a file of its own; otherwise all compete for one.
bool IsShared(qeltLockMgrType kind) {
  return kind == qeltLockMgrRead || kind == qeltLockMgrSchemaShared;
}

bool RemoveIfStale(TextView path) {
  // A failed deletion still counts as stale when the file is gone by then, as another process may
  // have removed it in between.
  return FileSystemUtil::DeleteFileW(path) || !FileSystemUtil::FileExists(path);
}

/// Removes the stale files that match, and tells whether a live one is among them.
bool AnyIsHeld(TextView folder, TextView pattern,
               const std::function<bool(TextView fileName)>& exempt = nullptr) {
  for (DirectoryCursor files(folder, pattern); files.Next();) {
    // The exemption is tested first, so no attempt is made to delete an exempt file.
    if (!(exempt && exempt(files.GetName())) && !RemoveIfStale(files.GetPathName())) return true;
  }
  return false;
}

/// The holder of a shared schema lock, as its file's name tells.
struct SchemaHolder {
  String path;
  String computerName;
  String threadId;
  String processId;

  // The process is not compared, as Windows gives a thread id to one running thread at a time
  // across the system.
  bool IsCallingThread(const LockContext& context) const {
    return EqualsNoCase(computerName, context.computerName) &&
           LeadingInteger(threadId) == GetCurrentThreadId();
  }
};

std::vector<SchemaHolder> SchemaHolders(TextView folder, TextView baseName) {
  std::vector<SchemaHolder> holders;
  for (DirectoryCursor files(folder, Format(u"%s.*.sr.lock", baseName)); files.Next();) {
    // A table's name may hold dots, so the fields are counted from the end.
    const std::vector<String> fields = Split(files.GetName(), u'.');
    // roads.v2.PC7.1234.5678.sr.lock has seven fields, and counted from the end PC7 is the
    // computer, 1234 the thread and 5678 the process.
    if (fields.size() < 6) continue;
    const auto end = fields.end();
    holders.push_back({files.GetPathName(), end[-5], end[-4], end[-3]});
  }
  return holders;
}

String Describe(const SchemaHolder& holder, const LockContext& context) {
  const int32_t processId = ParseInt32(holder.processId).value_or(0);
  const bool isLocal = EqualsNoCase(holder.computerName, context.computerName);
  if (!isLocal && processId < 1) return {};

  const String program = isLocal ? GetExecutablePath(processId) : String();
  return u"\n" + FormatNumbered(program.empty() ? kRemoteHolder : kLocalHolder, holder.computerName,
                                processId, FileSystemPath(program).GetBaseName());
}

}  // namespace

// CON becomes $CON and COM1 becomes $COM1, but in baseName_ alone; reports use the name as it was
// given.
LockSet::LockSet(TextView name, const LockContext& context)
    : context_(context), name_(name), baseName_(IsDeviceName(name) ? u"$" + name : String(name)) {
  Record(qeltLockMgrRead).fileName =
      Format(u"%s.%s.%d.rd.lock", baseName_, context.computerName, context.threadId);
  Record(qeltLockMgrWrite).fileName = Format(u"%s.wr.lock", baseName_);
  Record(qeltLockMgrEdit).fileName = Format(u"%s.ed.lock", baseName_);
  Record(qeltLockMgrSchemaShared).fileName = Format(
      u"%s.%s.%d.%d.sr.lock", baseName_, context.computerName, context.threadId, context.processId);
  Record(qeltLockMgrSchemaExclusive).fileName = Format(u"%s.sw.lock", baseName_);
}

LockSet::~LockSet() {
  // The shared schema file goes last, as it alone names the holder of an exclusive schema lock.
  for (const auto kind : {qeltLockMgrSchemaExclusive, qeltLockMgrWrite, qeltLockMgrEdit,
                          qeltLockMgrRead, qeltLockMgrSchemaShared}) {
    RemoveLockFile(kind);
  }
}

HRESULT LockSet::Acquire(qeltLockMgrType kind) {
  LockRecord& record = Record(kind);
  HRESULT result = S_OK;
  if (context_.noLockFiles) {
    // Without lock files a shared lock is merely counted, since S_FALSE passes the SUCCEEDED test
    // below, while the other kinds are refused.
    result = IsShared(kind) ? S_FALSE : E_ACCESSDENIED;
  } else if (record.holds == 0) {
    result = CreateLockFile(kind);
    // The file stays in place during the wait, so a waiting writer already keeps new readers out.
    // A lock that does without a file is not checked against others.
    if (record.file && !WaitUntilCompatible(kind)) {
      RemoveLockFile(kind);
      result = kErrorLockConflict;
    }
  }
  if (SUCCEEDED(result)) ++record.holds;
  return result;
}

HRESULT LockSet::Release(qeltLockMgrType kind) {
  if (Holds(kind) < 1) return kErrorSchemaLockNotHeld;
  SetHolds(kind, Holds(kind) - 1);
  return S_OK;
}

void LockSet::SetHolds(qeltLockMgrType kind, int32_t holds) {
  LockRecord& record = Record(kind);
  record.holds = holds;
  // A positive count never creates a file, so the first hold has to come from Acquire.
  if (holds > 0 || !record.file) return;

  RemoveLockFile(kind);
  if (kind == qeltLockMgrWrite || kind == qeltLockMgrSchemaExclusive) {
    record.releasedAt = std::chrono::steady_clock::now();
  }
}

/// A success without a file means that the lock must do without one.
HRESULT LockSet::CreateLockFile(qeltLockMgrType kind) {
  const auto create = [&](FileIO& file) {
    return file.Create(FileIO::kRead, FileIO::kShareRead,
                       IsShared(kind) ? FileIO::kOpenAlways : FileIO::kCreateAlways,
                       context_.fileFlag);
  };
  LockRecord& record = Record(kind);
  auto file = std::make_unique<FileIO>(context_.folder / record.fileName);
  if (!create(*file)) {
    if (IsShared(kind) && file->GetFilePath().size() >= kLongPath) return S_OK;

    // Either the folder can't be written, or somebody holds the file.
    FileIO scratch(FileSystemUtil::GenerateFileName(context_.folder, u"x", u"tmp"));
    // A failed probe means that the folder can't be written. If the probe succeeds, the lock file
    // itself is blocked, and five tries 10 ms apart give a brief holder time to let go.
    if (!create(scratch)) return IsShared(kind) ? S_FALSE : ToResult(scratch.GetLastError());
    scratch.Delete();

    for (int retry = 0; retry < 5 && !file->IsOpen(); ++retry) {
      std::this_thread::sleep_for(10ms);
      create(*file);
    }
    if (!file->IsOpen()) return ToResult(file->GetLastError());
  }
  record.file = std::move(file);
  return S_OK;
}

void LockSet::RemoveLockFile(qeltLockMgrType kind) {
  LockRecord& record = Record(kind);
  if (!record.file) return;
  // The handle must be closed first, as the file can't be deleted while it is open without delete
  // sharing.
  record.file.reset();
  FileSystemUtil::DeleteFileW(context_.folder / record.fileName);
}

bool LockSet::WaitUntilCompatible(qeltLockMgrType kind) const {
  const int32_t retries = kind == qeltLockMgrWrite ? context_.waitCount : 0;
  for (int64_t retry = 0; !IsCompatible(kind); ++retry) {
    if (retries != -1 && retry >= retries) return false;
    // A count of 2 with delays of 10, 20 and 50 checks at about 0, 10 and 30 ms and then gives up.
    // Kinds other than write are checked once.
    const int32_t pause = context_.waitMilliseconds[std::min<int64_t>(retry, 2)];
    std::this_thread::sleep_for(std::chrono::milliseconds(pause));
  }
  return true;
}

bool LockSet::IsCompatible(qeltLockMgrType kind) const {
  // Here file names tell case apart, so a rival may hold the same lock under another spelling.
  const String& ownFile = Record(kind).fileName;
  const auto isOwn = [&](TextView fileName) { return fileName == ownFile; };
  if (!IsShared(kind) && AnyIsHeld(context_.folder, ownFile, isOwn)) return false;

  if (!IsCompatibleWithTable(kind)) return false;
  if (!EqualsNoCase(baseName_, kWorkspaceName)) return true;

  // A workspace read lock yields to a write lock on any table, while a write or edit lock on the
  // whole workspace is never compatible.
  if (kind == qeltLockMgrRead) {
    return !AnyIsHeld(context_.folder, u"*.wr.lock") && !IsAnySchemaBeingChangedByOthers();
  }
  return kind != qeltLockMgrWrite && kind != qeltLockMgrEdit;
}

bool LockSet::IsCompatibleWithTable(qeltLockMgrType kind) const {
  const auto othersHold = [this](TextView pattern) {
    // The set's own files are exempt, so its read lock does not hinder its write lock.
    return AnyIsHeld(context_.folder, Format(pattern, baseName_),
                     [this](TextView fileName) { return IsOwnFile(fileName); });
  };
  const auto workspaceIsRead = [this] { return AnyIsHeld(context_.folder, kWorkspaceReadLocks); };

  switch (kind) {
    case qeltLockMgrWrite:
      return IsFree(qeltLockMgrSchemaExclusive) &&
             (context_.editLockBypass || IsFree(qeltLockMgrEdit)) && !othersHold(u"%s.*.rd.lock") &&
             !workspaceIsRead();
    case qeltLockMgrSchemaShared:
      return IsFree(qeltLockMgrSchemaExclusive);
    case qeltLockMgrSchemaExclusive:
      return !workspaceIsRead() && !othersHold(u"%s.*.lock");
    default:
      return IsFree(qeltLockMgrWrite) && IsFree(qeltLockMgrSchemaExclusive);
  }
}

/// Whether nobody else holds the one file of a kind.
bool LockSet::IsFree(qeltLockMgrType kind) const {
  const LockRecord& record = Record(kind);
  if (record.holds > 0 || !AnyIsHeld(context_.folder, record.fileName)) return true;

  // On a shared folder, the file that we released just now may linger.
  if (!record.releasedAt || std::chrono::steady_clock::now() - *record.releasedAt >= 5s) {
    return false;
  }
  // The pauses double from 10 ms to 5120 ms, 10.23 s in all, and end as soon as the file is no
  // longer listed.
  for (int sleeps = 0; sleeps < 10; ++sleeps) {
    std::this_thread::sleep_for(10ms * (1 << sleeps));
    if (!DirectoryCursor(context_.folder, record.fileName).Next()) return true;
  }
  return false;
}

bool LockSet::IsOwnFile(TextView fileName) const {
  return std::ranges::any_of(
      records_, [&](const LockRecord& record) { return EqualsNoCase(record.fileName, fileName); });
}

// The name of a .sw.lock file doesn't tell its holder, so the .sr.lock files of the same name do.
// One from another thread is enough to make the change somebody else's.
bool LockSet::IsAnySchemaBeingChangedByOthers() const {
  const auto isOurs = [this](TextView fileName) {
    return std::ranges::all_of(
        SchemaHolders(context_.folder, fileName.substr(0, fileName.find(u'.'))),
        [this](const SchemaHolder& holder) { return holder.IsCallingThread(context_); });
  };
  return AnyIsHeld(context_.folder, u"*.sw.lock", isOurs);
}

String LockSet::DescribeOtherHolders() const {
  String lines;
  for (const SchemaHolder& holder : SchemaHolders(context_.folder, baseName_)) {
    // Stale files are removed on the way, so the text lists live holders only; it is empty when
    // the calling thread is the only one.
    if (!RemoveIfStale(holder.path) && !holder.IsCallingThread(context_)) {
      lines += Describe(holder, context_);
    }
  }
  return lines;
}

void LockSet::ReportSchemaLocks(SchemaLockInfoEnum& reports) const {
  if (DirectoryCursor(context_.folder, Record(qeltLockMgrSchemaExclusive).fileName).Next()) {
    // An exclusive lock is reported alone, with an empty user because its file's name holds none.
    reports.AddBasic(qeltExclusiveSchemaLock, u"", name_);
    return;
  }
  for (const SchemaHolder& holder : SchemaHolders(context_.folder, baseName_)) {
    const String user = Format(u"%s.%s.%s", holder.computerName, holder.threadId, holder.processId);
    reports.AddBasic(qeltSharedSchemaLock, user, name_);
  }
}

}  // namespace morvath
