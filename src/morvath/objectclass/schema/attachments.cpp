#include "morvath/objectclass/schema/attachments.h"

#include "morvath/objectclass/fdb_class.h"
#include "morvath/platform/framework/not_built_yet.h"

namespace morvath {
namespace {

constexpr TextView kArea = u"attachments";

}  // namespace

HRESULT FdbClass::get_HasAttachments(VARIANT_BOOL*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::get_AttachmentManager(IAttachmentManager**) { return NotBuiltYet(kArea); }

HRESULT FdbClass::AddAttachments() { return NotBuiltYet(kArea); }

HRESULT FdbClass::DeleteAttachments() { return NotBuiltYet(kArea); }

HRESULT FdbClass::UpgradeAttachments() { return NotBuiltYet(kArea); }

HRESULT FdbClass::DowngradeAttachments() { return NotBuiltYet(kArea); }

HRESULT FdbClass::UpgradeAttachmentsTableDefinition() { return NotBuiltYet(kArea); }

HRESULT FdbClass::DowngradeAttachmentsTableDefinition() { return NotBuiltYet(kArea); }

}  // namespace morvath
