#include "morvath/objectclass/fdb_class.h"
#include "morvath/platform/framework/not_built_yet.h"

namespace morvath {
namespace {

constexpr TextView kArea = u"aliases and model names";

}  // namespace

HRESULT FdbClass::get_AliasName(BSTR* alias) {
  return Answer(alias, identity_.aliasName.empty() ? identity_.name : identity_.aliasName);
}

HRESULT FdbClass::get_ModelName(BSTR* name) { return Answer(name, identity_.modelName); }

HRESULT FdbClass::put_ModelName(TextView name) {
  if (name.empty()) return E_INVALIDARG;
  identity_.modelName = name;
  return S_OK;
}

HRESULT FdbClass::AlterAliasName(TextView) { return NotBuiltYet(kArea); }

HRESULT FdbClass::AlterModelName(TextView) { return NotBuiltYet(kArea); }

HRESULT FdbClass::AlterFieldAliasName(TextView, TextView) { return NotBuiltYet(kArea); }

HRESULT FdbClass::AlterFieldModelName(TextView, TextView) { return NotBuiltYet(kArea); }

}  // namespace morvath
