#include "morvath/rules/validation_error_tables.h"

#include "morvath/model/names/system_tables.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/framework/format.h"

namespace morvath::AttributeRuleUtil {
namespace {

struct ErrorTable {
  TextView word;
  Message alias;
};

/// In the order of qeltValidationErrorType.
constexpr ErrorTable kErrorTables[] = {
    {u"Object", {3436, u"Validation Object Errors"}},
    {u"Point", {3437, u"Validation Point Errors"}},
    {u"Line", {3438, u"Validation Line Errors"}},
    {u"Polygon", {3439, u"Validation Polygon Errors"}},
};

}  // namespace

HRESULT GetValidationErrorTableName(IWorkspace* workspace, qeltValidationErrorType type,
                                    BSTR* tableName, BSTR* aliasName) {
  if (type < qeltVETObject || type > qeltVETPolygon) return E_UNEXPECTED;
  const IWorkspaceSchemaImplPtr schema(workspace);
  if (!schema) return E_NOINTERFACE;
  const ErrorTable& table = kErrorTables[type];
  RETURN_IF_FAILED(schema->GetSystemTableName(Format(c_tnValidationErrors, table.word), tableName));
  return aliasName ? Answer(aliasName, TextView(table.alias)) : S_OK;
}

bool IsValidationErrorTable(IWorkspace* workspace, TextView tableName) {
  for (const auto type : {qeltVETObject, qeltVETPoint, qeltVETLine, qeltVETPolygon}) {
    BString name;
    if (SUCCEEDED(GetValidationErrorTableName(workspace, type, &name, nullptr)) &&
        CompareNoCase(name.View(), tableName) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace morvath::AttributeRuleUtil
