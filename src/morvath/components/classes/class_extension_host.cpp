#include "morvath/model/class_ids/schema.h"
#include "morvath/model/classes/class_extension.h"
#include "morvath/model/classes/table.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/out_params.h"

namespace morvath {
namespace {

/// Stands between a class and its extension, so that the extension need not hold the class.
class ClassExtensionHost final : public Implements<IClassExtensionHost, IClassExtensionHostInit> {
 public:
  HRESULT get_Class(IClass** owner) override { return Answer(owner, owner_); }

  HRESULT InitExtension(IClass* owner, IClassExtension* extension,
                        IPropertySet* properties) override {
    if (!owner || !extension) return E_POINTER;
    owner_ = owner;
    const HRESULT result = extension->Init(this, properties);
    if (FAILED(result)) {
      owner_ = nullptr;
    } else {
      extension_ = extension;
    }
    return result;
  }

  HRESULT ShutdownExtension() override {
    const IClassExtensionPtr extension = std::move(extension_);
    const HRESULT result = extension ? extension->Shutdown() : S_FALSE;
    owner_ = nullptr;
    return result;
  }

 private:
  IClass* owner_ = nullptr;  // not held
  IClassExtensionPtr extension_;
};

const auto kRegistered = RegisterClass<ClassExtensionHost>(kClassExtensionHostClass);

}  // namespace
}  // namespace morvath
