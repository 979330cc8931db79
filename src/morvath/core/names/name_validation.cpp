/*
 * Decides whether a name may be used in a workspace, partly by fixed character tests and partly by
 * asking the workspace. ValidateNewName joins the two: a character test comes first, then the
 * field checker, and last a comparison of the database and owner in the new and the old name. The
 * other HRESULT checks answer S_FALSE for a name that is not valid and keep failures for a check
 * that could not be made; ValidateNewName turns that S_FALSE into an error.
 */
#include "morvath/core/names/name_validation.h"

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/names/server_names.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/schema/field_checker.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/storage_kinds.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_properties.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/code_points.h"

namespace morvath::KivCoreUtil {

namespace {

// The blank is not among them, so a name that holds one fails when the rule is enforced.
constexpr std::u32string_view kAsciiSymbols = U"!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";

bool ContainsAny(TextView text, TextView characters) {
  return text.find_first_of(characters) != text.npos;
}

struct QualifiedName {
  BString full, database, owner, table;
};

HRESULT Qualify(IWorkspaceSchemaImpl& schema, ISQLSyntax& syntax, TextView name,
                QualifiedName& result) {
  RETURN_IF_FAILED(schema.GetFullyQualifiedName(name, &result.full));
  return syntax.ParseTableName(result.full, &result.database, &result.owner, &result.table);
}

HRESULT RefuseName(TextView name) {
  return FdaCoreUtil::ChainError(kErrorDatasetInvalidName, IDataset::kId,
                                 GetUnQualifiedNameForServer(name));
}

std::optional<int32_t> MaxFieldNameLength(IWorkspace* workspace) {
  IWorkspacePropertyPtr limit;
  if (const IWorkspacePropertiesPtr properties{workspace}) {
    properties->get_Property(kWorkspaceTablePropertyGroup, kTablePropertyMaxFieldNameLength,
                             &limit);
  }
  Variant value;
  // A limit that is not supported, can't be read or is empty counts as none, and the caller then
  // leaves the name whole.
  if (!FlagOf(limit, &IWorkspaceProperty::get_IsSupported) ||
      FAILED(limit->get_PropertyValue(&value)))
    return std::nullopt;
  return value.IsEmpty() ? std::nullopt : ToInt32(value);
}

}  // namespace

bool IsValidObjectName(TextView name) { return !name.empty() && !ContainsAny(name, u" \b\t\n"); }

bool ValidateName(TextView name, TextView invalidStartingCharacters, TextView invalidCharacters,
                  bool asciiSymbolsOnly) {
  // The test for an empty name must come first, because front needs at least one unit.
  return !name.empty() && !Contains(invalidStartingCharacters, name.front()) &&
         IsAlphaNumericAndAsciiSymbols(name, asciiSymbolsOnly) &&
         !ContainsAny(name, invalidCharacters);
}

bool IsAlphaNumericAndAsciiSymbols(TextView name, bool enforce) {
  if (!enforce) return true;

  const char16_t* const end = name.data() + name.size();
  for (const char16_t* position = name.data(); position != end;) {
    char32_t c = 0;
    // The result can be ignored: an ill-formed surrogate gives code point 0, which is in none of
    // the allowed groups. Whole code points are read so that a letter of two units is judged as
    // one.
    DecodeCodePoint(position, end, c);
    if (!IsLetterOrDigit(c) && !IsNonSpacingMark(c) && kAsciiSymbols.find(c) == kAsciiSymbols.npos)
      return false;
  }
  return true;
}

HRESULT IsValidNameString(IWorkspace* workspace, TextView name) {
  if (!workspace) return E_POINTER;

  IFieldCheckerPtr checker;
  RETURN_IF_FAILED(CreateObject(kFieldCheckerClass, &checker));
  RETURN_IF_FAILED(checker->putref_ValidateWorkspace(workspace));

  auto type = qeltFileSystemWorkspace;
  RETURN_IF_FAILED(workspace->get_Type(&type));
  // The whole name is tested unless the workspace is a database; then parsing replaces it with the
  // table part, so of GIS.ROADS only ROADS is tested.
  BString database, owner, table(name);
  if (type == qeltRemoteDatabaseWorkspace || Supports<IEnterpriseWorkspaceImpl>(workspace)) {
    const ISQLSyntaxPtr syntax(workspace);
    if (!syntax) return E_NOINTERFACE;
    RETURN_IF_FAILED(syntax->ParseTableName(name, &database, &owner, &table));
  }

  int32_t errors = qeltNameErrorNone;
  RETURN_IF_FAILED(checker->ValidateTableName(table, nullptr, &errors));
  return errors == qeltNameErrorNone ? S_OK : S_FALSE;
}

HRESULT IsValidDomainName(TextView name) {
  // Blanks inside a name are allowed, but a name of nothing but blanks is not.
  return Trim(name).empty() || ContainsAny(name, u"`'") ? S_FALSE : S_OK;
}

HRESULT ValidateNewName(IWorkspace* workspace, TextView newName, TextView oldName) {
  const ISQLSyntaxPtr syntax(workspace);
  if (!syntax) return E_NOINTERFACE;
  const HRESULT valid =
      IsValidObjectName(newName) ? IsValidNameString(workspace, newName) : S_FALSE;
  // A failure of the check goes back unchanged; only S_FALSE becomes the error for an invalid
  // name.
  if (valid != S_OK) return FAILED(valid) ? valid : RefuseName(newName);

  const IWorkspaceSchemaImplPtr schema(workspace);
  if (!schema) return E_NOINTERFACE;
  QualifiedName wanted, present;
  RETURN_IF_FAILED(Qualify(*schema, *syntax, newName, wanted));
  RETURN_IF_FAILED(Qualify(*schema, *syntax, oldName, present));

  // A part that is still empty after qualifying is not compared. Case does not count: with
  // GIS.ROADS as the old name, gis.STREETS passes and EDIT.STREETS is refused.
  if (!wanted.database.empty() && !EqualsNoCase(wanted.database, present.database))
    return RefuseName(newName);
  if (!wanted.owner.empty() && !EqualsNoCase(wanted.owner, present.owner))
    return RefuseName(wanted.full);
  return S_OK;
}

HRESULT TruncateFieldNameByCharacterLength(IWorkspace* workspace, TextView name, BSTR* truncated) {
  const std::optional<int32_t> limit = MaxFieldNameLength(workspace);
  return Answer(truncated, limit ? String(name).Left(*limit) : String(name));
}

}  // namespace morvath::KivCoreUtil
