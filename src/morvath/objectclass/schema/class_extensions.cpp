#include "morvath/objectclass/schema/class_extensions.h"

#include "morvath/core/values/uids.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/platform/framework/not_built_yet.h"

namespace morvath {
namespace {

constexpr TextView kArea = u"class extensions";

}  // namespace

HRESULT ClassExtensions::LoadExtension() {
  host_.Reset();
  return classId == kNoExtensionClass ? S_FALSE : NotBuiltYet(kArea);
}

HRESULT ClassExtensions::FreeExtension() {
  if (host_) host_->ShutdownExtension();
  extension.Reset();
  properties.Reset();
  host_.Reset();
  classId = kNoExtensionClass;
  return S_OK;
}

HRESULT FdbClass::get_Extension(IUnknown** extension) {
  return Answer(extension, extensions_->extension);
}

HRESULT FdbClass::get_ExtensionProperties(IPropertySet** properties) {
  return Answer(properties, extensions_->properties);
}

HRESULT FdbClass::get_CLSID(IUID** classId) {
  return Answer(classId, MakeUID(identity_.instanceClassId));
}

HRESULT FdbClass::get_EXTCLSID(IUID** classId) {
  RETURN_IF_FAILED(ClearOut(classId));
  if (extensions_->classId == kNoExtensionClass) return S_OK;
  return Answer(classId, MakeUID(extensions_->classId));
}

HRESULT FdbClass::AlterInstanceCLSID(IUID*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::AlterClassExtensionCLSID(IUID*, IPropertySet*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::AlterClassExtensionProperties(IPropertySet*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::RereadExtensionProperties(IPropertySet**) { return NotBuiltYet(kArea); }

HRESULT FdbClass::AddActivationExtension(const GUID&) { return NotBuiltYet(kArea); }

HRESULT FdbClass::RemoveActivationExtension(const GUID&) { return NotBuiltYet(kArea); }

HRESULT FdbClass::HasActivationExtension(const GUID&, VARIANT_BOOL*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::GetActivationExtensions(IStringArray**) { return NotBuiltYet(kArea); }

}  // namespace morvath
