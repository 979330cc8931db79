#include "morvath/core/persistence/metadata_attributes.h"

#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath::FdaCoreUtil {

HRESULT UpdateAttributeX(IXmlPropertySet* metadata, TextView path, TextView attribute,
                         const VARIANT& value) {
  const IXmlPropertySet2Ptr document(metadata);
  if (!document) return metadata ? E_NOINTERFACE : E_POINTER;

  int32_t count = 0;
  RETURN_IF_FAILED(document->get_CountX(path, &count));
  if (count == 0) {
    RETURN_IF_FAILED(document->SetAttribute(path, attribute, value));
    return document->SetAttribute(path, u"Sync", Variant(u"TRUE"));
  }

  const String synchronized = Format(u"%s[@Sync='TRUE']", path);
  RETURN_IF_FAILED(document->get_CountX(synchronized, &count));
  return count > 0 ? document->SetAttribute(synchronized, attribute, value) : S_OK;
}

}  // namespace morvath::FdaCoreUtil
