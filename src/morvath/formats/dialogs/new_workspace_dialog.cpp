/*
 * Asks for a workspace name through a handler that the host installs for the whole process.
 * DoModal repeats one NamePrompt, with the reason for the last refusal, until PathFor yields a
 * path that does not exist or the handler answers nothing.
 */
#include "morvath/formats/dialogs/new_workspace_dialog.h"

#include <mutex>
#include <utility>

#include "morvath/platform/framework/text/message.h"

namespace morvath {
namespace {

constexpr Message kCaption{1400, u"New Workspace"};
constexpr Message kAlreadyExists{1409,
                                 u"The specified database already exists. Please enter the name of "
                                 u"a database that does not exist."};
constexpr Message kNameMissing{1410, u"Enter a workspace name"};

constexpr int32_t kLongestName = 79;

std::mutex handlerMutex;
NamePromptHandler installedHandler;

// Returns a copy, so the mutex is free while the user is being asked and a handler may itself call
// InstallHandler.
NamePromptHandler Handler() {
  std::lock_guard lock(handlerMutex);
  return installedHandler;
}

}  // namespace

void NewWorkspaceDlg::InstallHandler(NamePromptHandler handler) {
  std::lock_guard lock(handlerMutex);
  installedHandler = std::move(handler);
}

NewWorkspaceDlg::NewWorkspaceDlg(TextView folder, TextView defaultExtension, TextView title,
                                 QELT_OLE_HANDLE parent)
    : folder_(folder), defaultExtension_(defaultExtension), title_(title), parent_(parent) {}

bool NewWorkspaceDlg::DoModal() {
  chosen_.clear();
  const NamePromptHandler ask = Handler();
  if (!ask) return false;

  NamePrompt prompt{parent_, title_.empty() ? TextView(kCaption) : TextView(title_)};
  // No value means cancel, while an empty string is a confirmed but missing name.
  while (const std::optional<String> name = ask(prompt)) {
    if (name->empty()) {
      prompt.refusal = kNameMissing;
    } else if (const FileSystemPath path = PathFor(name->Left(kLongestName)); path.Exists()) {
      prompt.refusal = kAlreadyExists;
    } else {
      chosen_ = path.GetPathName();
      return true;
    }
  }
  return false;
}

// The extension is added before DoModal looks at the disk, so roads with a default extension of
// dat is refused when roads.dat exists.
FileSystemPath NewWorkspaceDlg::PathFor(TextView name) const {
  FileSystemPath path = folder_ / name;
  if (path.GetExtension().empty() && !defaultExtension_.empty()) {
    path.SetExtension(defaultExtension_);
  }
  return path;
}

}  // namespace morvath
