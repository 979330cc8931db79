// The extension of an in-memory class: made by its class id, initialised through a host that
// stands between it and the class, and replaced or freed with the class's behaviour.

#include "morvath/inmemory/class/class_extension.h"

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

// Changes nothing in this object, so it serves both Load, which keeps the result, and
// CoCreateExtension, which gives it away. Whatever code the creation failed with, the caller gets
// kErrorClassExtensionCreateFailed with the class name; a creation that succeeds but yields null
// counts as failed too.
HRESULT InMemoryClassExtension::Create(TextView className, IClassExtension** extension) const {
  RETURN_IF_FAILED(ClearOut(extension));
  if (classId_ == kNoExtensionClass) return S_FALSE;
  if (SUCCEEDED(CreateObject(classId_, extension)) && *extension) return S_OK;
  return FdaCoreUtil::ChainError(kErrorClassExtensionCreateFailed, IObjectClass::kId, className);
}

// The host is told first, while the extension is still held here, and only then are the references
// dropped. With nothing loaded this does nothing, so Load and Free call it without asking.
void InMemoryClassExtension::ShutDown() {
  if (host_) host_->ShutdownExtension();
  host_.Reset();
  object_.Reset();
  extension_.Reset();
}

// Starts by shutting down what was loaded before, so loading again replaces the extension, and a
// class id of kNoExtensionClass leaves the class with none.
HRESULT InMemoryClassExtension::Load(ITable* table, TextView className, IWorkspace* workspace) {
  ShutDown();
  if (classId_ == kNoExtensionClass) return S_FALSE;

  if (const HRESULT made = Create(className, &extension_); FAILED(made)) {
    const IVornastReleaseImplPtr release(workspace);
    if (!FlagOf(release, &IVornastReleaseImpl::get_CurrentlyUpgrading)) return made;
    // The failed creation may have left error information on the thread; it is cleared because the
    // caller is told S_OK. Object() and Loaded() stay null, so S_OK from here doesn't prove that
    // an extension exists.
    SetErrorInfo(0, nullptr);
    return S_OK;
  }
  object_ = IUnknownPtr(extension_.Get());
  host_ = CreateObject<IClassExtensionHostInit>(kClassExtensionHostClass);
  if (host_ && SUCCEEDED(host_->InitExtension(table, extension_, properties_))) return S_OK;
  // A half-made extension is dropped without ShutDown, since its initialisation never succeeded. A
  // missing host ends here as well.
  host_.Reset();
  object_.Reset();
  extension_.Reset();
  return FdaCoreUtil::ChainError(kErrorClassExtensionInitFailed, IObjectClass::kId, className);
}

void InMemoryClassExtension::Free() {
  ShutDown();
  properties_.Reset();
  classId_ = kNoExtensionClass;
}

// ---- The class's operations on it

HRESULT InMemoryClassBase::CoCreateExtension(IClassExtension** extension) {
  // Gives the caller a separate extension that no host has initialised; the loaded one is left as
  // it is.
  return extension_->Create(identity_.name, extension);
}

HRESULT InMemoryClassBase::LoadExtension() {
  return extension_->Load(static_cast<ITable*>(this), identity_.name, workspace_.Get());
}

void InMemoryClassBase::FreeExtension() { extension_->Free(); }

HRESULT InMemoryClassBase::put_EXTCLSID(IUID* classId) {
  if (!classId) return E_POINTER;
  extension_->SetClassId(GuidOf(classId));
  return S_OK;
}

// A null class id means no change and succeeds, unlike in put_EXTCLSID, which refuses it. The
// properties are set before loading because Load hands them to the host when it initialises the
// extension.
HRESULT InMemoryClassBase::AlterClassExtensionCLSID(IUID* classId, IPropertySet* properties) {
  if (!classId) return S_OK;
  if (const HRESULT put = put_EXTCLSID(classId); FAILED(put)) {
    return FdaCoreUtil::ChainError(put, IClassSchemaEdit::kId);
  }
  extension_->SetProperties(properties);
  if (const HRESULT loaded = LoadExtension(); FAILED(loaded)) {
    return FdaCoreUtil::ChainError(loaded, IClassSchemaEdit::kId);
  }
  // Sent after the load, so that a sink asking for the extension gets the new one. Load's S_FALSE
  // is no failure, so sinks also hear of it when the class ends up without an extension.
  ForEachSink<IObjectClassSchemaEvents>(
      [](IObjectClassSchemaEvents& sink) { sink.OnBehaviorChanged(); });
  return S_OK;
}

HRESULT InMemoryClassBase::get_Extension(IUnknown** extension) {
  return Answer(extension, extension_->Object());
}

HRESULT InMemoryClassBase::get_ExtensionProperties(IPropertySet** properties) {
  return Answer(properties, extension_->Properties());
}

// A class without an extension answers null with S_OK, so callers must test the pointer and not
// just the result.
HRESULT InMemoryClassBase::get_EXTCLSID(IUID** classId) {
  RETURN_IF_FAILED(ClearOut(classId));
  if (extension_->ClassId() == kNoExtensionClass) return S_OK;
  const IUIDPtr made = MakeUID(extension_->ClassId());
  return made ? Answer(classId, made) : REGDB_E_CLASSNOTREG;
}

HRESULT InMemoryClassBase::get_CLSID(IUID** classId) {
  RETURN_IF_FAILED(ClearOut(classId));
  const IUIDPtr made = MakeUID(identity_.rowClassId);
  return made ? Answer(classId, made) : REGDB_E_CLASSNOTREG;
}

HRESULT InMemoryClassBase::AlterClassExtensionProperties(IPropertySet* properties) {
  return properties ? E_NOTIMPL : E_POINTER;
}
HRESULT InMemoryClassBase::AlterInstanceCLSID(IUID* classId) {
  return classId ? E_NOTIMPL : E_POINTER;
}

}  // namespace morvath
