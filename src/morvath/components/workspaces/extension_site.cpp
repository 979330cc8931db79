// The site through which a workspace holds an extension.

#include "morvath/model/class_ids/extensions.h"
#include "morvath/model/workspace/extensions.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {
namespace {

class ExtensionSite final : public Implements<IWorkspaceExtensionSite> {
 public:
  HRESULT Bind(IWorkspace* workspace, IWorkspaceExtension* extension) override {
    if (!workspace || !extension) return E_POINTER;
    // A site is bound once. Shutdown keeps the extension, so binding again fails even after it.
    if (extension_) return E_UNEXPECTED;
    // The control interface is optional; without it there is nothing to start or stop.
    IWorkspaceExtensionControlPtr control(extension);
    // Runs before the members are set, so a failed Init leaves the site unbound.
    if (control) RETURN_IF_FAILED(control->Init(workspace));
    extension_ = extension;
    running_ = std::move(control);
    return S_OK;
  }

  HRESULT get_Extension(IWorkspaceExtension** extension) override {
    return Answer(extension, extension_);
  }

  HRESULT Shutdown() override {
    // A failure keeps the pointer, so Shutdown can be called again. After a success, further calls
    // just answer S_OK.
    if (running_) RETURN_IF_FAILED(running_->Shutdown());
    running_.Reset();
    return S_OK;
  }

 private:
  IWorkspaceExtensionPtr extension_;
  IWorkspaceExtensionControlPtr running_;  ///< null once it is shut down
};

const auto kRegistered = RegisterClass<ExtensionSite>(kWorkspaceExtensionSiteClass);

}  // namespace
}  // namespace morvath
