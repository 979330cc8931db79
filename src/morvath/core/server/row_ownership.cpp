#include "morvath/core/server/row_ownership.h"

#include "morvath/core/queries/sql_literals.h"
#include "morvath/core/server/user_identity.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath::KivCoreUtil {

HRESULT GetOwnershipClause(IWorkspace* workspace, TextView fieldName, TextView user, bool owned,
                           BSTR* clause) {
  RETURN_IF_FAILED(ClearOut(clause));
  if (fieldName.IsNull()) return E_INVALIDARG;

  const String ownName = IsUserAnonymous(user) ? String() : StringLiteral(user) + u", ";
  String owners = Format(u"(%s'%s', '')", ownName, kAnonymousUser);
  String column = fieldName;

  const ISQLSyntaxPtr syntax(workspace);
  BString upper;
  if (FlagOf(syntax, &ISQLSyntax::GetStringComparisonCase))
    RETURN_IF_FAILED(syntax->GetFunctionName(qeltSQL_UPPER, &upper));
  if (!upper.empty()) {
    column = Format(u"%s(%s)", upper, fieldName);
    owners.MakeUpper();
  }
  return Answer(clause,
                owned ? Format(u"%s IN %s", column, owners)
                      : Format(u"((%s IS NULL) OR (%s NOT IN %s))", fieldName, column, owners));
}

HRESULT CanLoggedInUserAccessFeature(IRow* row, TextView user, int32_t ownerIndex,
                                     bool& canAccess) {
  if (!row) return E_POINTER;

  Variant owner;
  if (ownerIndex != -1) RETURN_IF_FAILED(row->get_Value(ownerIndex, &owner));
  canAccess = owner.vt == VT_BSTR
                  ? EqualsNoCase(TextOf(owner), user) || IsUserAnonymous(TextOf(owner))
                  : owner.IsEmpty();
  return S_OK;
}

}  // namespace morvath::KivCoreUtil
