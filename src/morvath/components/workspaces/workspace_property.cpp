/*
 * Registers a COM class that holds one variant and two flags, which callers set and read back one
 * by one. The setters work independently: put_PropertyValue stores its value whatever the flags
 * say.
 */
#include "morvath/components/values/accessors.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/workspace/workspace_properties.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/variant.h"

namespace morvath {
namespace {

class WorkspaceProperty final : public Implements<IWorkspaceProperty> {
 public:
  HRESULT get_PropertyValue(VARIANT* value) override { return Answer(value, value_); }
  HRESULT get_IsReadOnly(VARIANT_BOOL* readOnly) override { return Answer(readOnly, readOnly_); }
  HRESULT get_IsSupported(VARIANT_BOOL* supported) override {
    return Answer(supported, supported_);
  }

  HRESULT put_PropertyValue(const VARIANT& value) override { return Keep(value_, value); }

  HRESULT put_IsReadOnly(VARIANT_BOOL readOnly) override {
    // Any value but zero counts as set, so 1 works as well as VARIANT_TRUE, which is -1.
    readOnly_ = readOnly != VARIANT_FALSE;
    return S_OK;
  }

  HRESULT put_IsSupported(VARIANT_BOOL supported) override {
    supported_ = supported != VARIANT_FALSE;
    return S_OK;
  }

 private:
  Variant value_;
  // A new object thus starts out as writable and unsupported.
  bool readOnly_ = false;
  bool supported_ = false;
};

const auto kRegistered = RegisterClass<WorkspaceProperty>(kWorkspacePropertyClass);

}  // namespace
}  // namespace morvath
