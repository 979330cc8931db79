#pragma once

#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/string.h"

// Preparing the XML that the item catalog stores.

namespace morvath {

struct IRow;

namespace KivCoreUtil {

/// True, with the document minus its document type declaration in `result`, when it has one.
/// Otherwise, also for a text that is no XML, `result` is left as it is.
bool RemoveDTD(TextView xml, String& result);

/// Removes the XML declaration, the other processing instructions and the document type declaration
/// from a document held as a text or a byte array; changed bytes come back as UTF-8. Any other
/// value, and the document after a failure, is left as it is.
HRESULT PrepareXml(VARIANT& xml);

/// The value of the first element of that name, whatever its case. Without such an element the
/// answer is S_OK and `value` is left as it is.
HRESULT GetElementValue(TextView xml, TextView elementName, VARIANT* value);

/// Replaces the first 9.4 schema namespace in the 8-bit XML of a field by that of 10.0. The caller
/// stores the row.
HRESULT UpgradeDefinitionNamespace(IRow* row, int32_t fieldIndex);

}  // namespace KivCoreUtil
}  // namespace morvath
