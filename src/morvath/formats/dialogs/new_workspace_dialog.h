#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "morvath/platform/framework/text/string.h"
#include "morvath/platform/os/file_system_path.h"

namespace morvath {

/// A window of the host, which the library only passes back to it.
using QELT_OLE_HANDLE = uint32_t;

/// What the host shows to ask for a name.
struct NamePrompt {
  QELT_OLE_HANDLE parent = 0;
  TextView caption;
  TextView label = u"Name:";
  TextView confirmButton = u"OK";
  TextView cancelButton = u"Cancel";
  TextView refusal;  ///< why the previous answer was refused; empty the first time
};

/// Answers the typed name, or nothing when the user cancels.
using NamePromptHandler = std::function<std::optional<String>(const NamePrompt&)>;

/// Asks the user for the name of a workspace that does not exist yet in a folder.
class NewWorkspaceDlg {
 public:
  /// Sets how the process asks its user. Without a handler every dialog counts as cancelled.
  static void InstallHandler(NamePromptHandler handler);

  /// `defaultExtension` is added to a name that has none; `title` replaces the usual caption.
  NewWorkspaceDlg(TextView folder, TextView defaultExtension, TextView title,
                  QELT_OLE_HANDLE parent);

  /// Asks until the name is acceptable (true) or the user cancels.
  bool DoModal();

  /// Empty unless the last dialog was confirmed.
  String GetPathName() const { return chosen_; }

 private:
  FileSystemPath PathFor(TextView name) const;

  FileSystemPath folder_;
  String defaultExtension_;
  String title_;
  QELT_OLE_HANDLE parent_;
  String chosen_;
};

}  // namespace morvath
