// The extension of an in-memory class: made by its class id, initialised through a host that
// stands between it and the class, and replaced or freed with the class's behaviour.

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/uids.h"
#include "morvath/inmemory/class/in_memory_class.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/errors/object_classes.h"
#include "morvath/model/workspace/release.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/error_info.h"

namespace morvath {

HRESULT InMemoryClassBase::CoCreateExtension(IClassExtension** extension) {
  RETURN_IF_FAILED(ClearOut(extension));
  if (extensionClassId_ == kNoExtensionClass) return S_FALSE;
  if (SUCCEEDED(CreateObject(extensionClassId_, extension)) && *extension) return S_OK;
  return FdaCoreUtil::ChainError(kErrorClassExtensionCreateFailed, IObjectClass::kId, name_);
}

void InMemoryClassBase::ShutDownExtension() {
  if (extensionHost_) extensionHost_->ShutdownExtension();
  extensionHost_.Reset();
  extension_.Reset();
  classExtension_.Reset();
}

HRESULT InMemoryClassBase::LoadExtension() {
  ShutDownExtension();
  if (extensionClassId_ == kNoExtensionClass) return S_FALSE;

  if (const HRESULT made = CoCreateExtension(&classExtension_); FAILED(made)) {
    // A workspace that is being upgraded gets through classes whose extension is missing.
    const IVornastReleaseImplPtr release(workspace_.Get());
    if (!FlagOf(release, &IVornastReleaseImpl::get_CurrentlyUpgrading)) return made;
    SetErrorInfo(0, nullptr);
    return S_OK;
  }
  extension_ = IUnknownPtr(classExtension_.Get());
  extensionHost_ = CreateObject<IClassExtensionHostInit>(kClassExtensionHostClass);
  if (extensionHost_ && SUCCEEDED(extensionHost_->InitExtension(
                            static_cast<ITable*>(this), classExtension_, extensionProperties_))) {
    return S_OK;
  }
  extensionHost_.Reset();
  extension_.Reset();
  classExtension_.Reset();
  return FdaCoreUtil::ChainError(kErrorClassExtensionInitFailed, IObjectClass::kId, name_);
}

void InMemoryClassBase::FreeExtension() {
  ShutDownExtension();
  extensionProperties_.Reset();
  extensionClassId_ = kNoExtensionClass;
}

HRESULT InMemoryClassBase::put_EXTCLSID(IUID* classId) {
  if (!classId) return E_POINTER;
  const GUID guid = GuidOf(classId);
  extensionClassId_ = guid == GUID{} ? kNoExtensionClass : guid;
  return S_OK;
}

HRESULT InMemoryClassBase::AlterClassExtensionCLSID(IUID* classId, IPropertySet* properties) {
  if (!classId) return S_OK;
  if (const HRESULT put = put_EXTCLSID(classId); FAILED(put)) {
    return FdaCoreUtil::ChainError(put, IClassSchemaEdit::kId);
  }
  extensionProperties_ = properties;
  if (const HRESULT loaded = LoadExtension(); FAILED(loaded)) {
    return FdaCoreUtil::ChainError(loaded, IClassSchemaEdit::kId);
  }
  ForEachSink<IObjectClassSchemaEvents>(
      [](IObjectClassSchemaEvents& sink) { sink.OnBehaviorChanged(); });
  return S_OK;
}

HRESULT InMemoryClassBase::get_Extension(IUnknown** extension) {
  return Answer(extension, extension_);
}

HRESULT InMemoryClassBase::get_ExtensionProperties(IPropertySet** properties) {
  return Answer(properties, extensionProperties_);
}

HRESULT InMemoryClassBase::get_EXTCLSID(IUID** classId) {
  RETURN_IF_FAILED(ClearOut(classId));
  if (extensionClassId_ == kNoExtensionClass) return S_OK;
  const IUIDPtr made = MakeUID(extensionClassId_);
  return made ? Answer(classId, made) : REGDB_E_CLASSNOTREG;
}

HRESULT InMemoryClassBase::get_CLSID(IUID** classId) {
  RETURN_IF_FAILED(ClearOut(classId));
  const IUIDPtr made = MakeUID(rowClassId_);
  return made ? Answer(classId, made) : REGDB_E_CLASSNOTREG;
}

HRESULT InMemoryClassBase::AlterClassExtensionProperties(IPropertySet* properties) {
  return properties ? E_NOTIMPL : E_POINTER;
}
HRESULT InMemoryClassBase::AlterInstanceCLSID(IUID* classId) {
  return classId ? E_NOTIMPL : E_POINTER;
}

}  // namespace morvath
