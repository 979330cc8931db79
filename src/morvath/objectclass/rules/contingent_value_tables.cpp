/*
 * Formats the messages about rows of a text table and opens the folder such a table lies in as a
 * workspace. ContingentValueMessages collects its texts in a string array that Create makes, so
 * Create has to succeed before Add or HandOut is called. Each Add formats one message through
 * PackageCAVImportExportErrorMessage, and HandOut passes the collected array to the caller.
 */
#include "morvath/objectclass/rules/contingent_value_tables.h"

#include "morvath/core/names/catalog_path.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_factory.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath {

/// "7: <description>"FIELD_GROUP"", or without the id or the extra text when there is none.
String PackageCAVImportExportErrorMessage(int32_t id, HRESULT code, TextView extra) {
  String message;
  if (id != kNoRowId) message = Format(u"%d: ", id);
  BString description;
  // The description is optional: if the error chain object can't be created, the message still
  // carries the id and the extra text.
  if (const IErrorChainPtr chain = CreateObject<IErrorChain>(kErrorChainClass)) {
    chain->GetDescription(code, &description);
  }
  message += description;
  if (!extra.empty()) message += Format(u"\"%s\"", extra);
  return message;
}

HRESULT ContingentValueMessages::Create() { return CreateObject(kStringArrayClass, &list_); }

void ContingentValueMessages::Add(int32_t id, HRESULT code, TextView extra) {
  list_->Add(PackageCAVImportExportErrorMessage(id, code, extra));
}

HRESULT ContingentValueMessages::HandOut(IStringArray** messages) {
  return Answer(messages, list_);
}

String NumberedColumn(TextView stem, int32_t k) { return Format(u"%s%d", stem, k); }

HRESULT OpenTextTableFolder(TextView path, IFeatureWorkspace** workspace, String* file) {
  const GPCatalogPath place(path);
  *file = place.GetFile();
  IWorkspaceFactoryPtr factory;
  RETURN_IF_FAILED(CreateObject(kTextFileWorkspaceFactoryClass, &factory));
  IWorkspacePtr opened;
  RETURN_IF_FAILED(factory->OpenFromFile(place.GetPath(true), &opened));
  *workspace = IFeatureWorkspacePtr(opened).Detach();
  // A workspace that opened but doesn't offer IFeatureWorkspace ends here as E_FAIL, with a null
  // result.
  return *workspace ? S_OK : E_FAIL;
}

}  // namespace morvath
