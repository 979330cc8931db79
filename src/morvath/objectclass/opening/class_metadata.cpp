#include "morvath/objectclass/opening/class_metadata.h"

#include "morvath/objectclass/fdb_class.h"
#include "morvath/platform/framework/not_built_yet.h"

namespace morvath {

HRESULT ClassMetadata::ReadRasterMetadata() { return NotBuiltYet(u"class metadata"); }

HRESULT ClassMetadata::ReadObjectClassFieldInfo() { return NotBuiltYet(u"field information"); }

HRESULT ClassMetadata::CachePropertiesFromDataElement() {
  if (!owner_.Identity().catalogDefinition) return S_OK;
  return NotBuiltYet(u"class metadata");
}

HRESULT FdbClass::get_IsValidateErrorClass(VARIANT_BOOL* isErrorClass) {
  return Answer(isErrorClass, metadata_->isValidateErrorClass);
}

HRESULT FdbClass::put_IsValidateErrorClass(VARIANT_BOOL isErrorClass) {
  metadata_->isValidateErrorClass = isErrorClass;
  return S_OK;
}

}  // namespace morvath
