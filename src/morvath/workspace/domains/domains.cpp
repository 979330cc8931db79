// Adding, deleting, altering and listing domains.

#include "morvath/platform/framework/not_built_yet.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {

HRESULT FdbWorkspace::RefreshDomains() { return NotBuiltYet(u"workspace domains"); }

HRESULT FdbWorkspace::GetDatasetsUsingDomain(TextView, VARIANT_BOOL*, IEnumDatasetName**) {
  return NotBuiltYet(u"workspace domains");
}

HRESULT FdbWorkspace::AddDomain(IDomain*, int32_t*) { return NotBuiltYet(u"workspace domains"); }

HRESULT FdbWorkspace::get_CanDeleteDomain(TextView, VARIANT_BOOL*) {
  return NotBuiltYet(u"workspace domains");
}

HRESULT FdbWorkspace::DeleteDomain(TextView) { return NotBuiltYet(u"workspace domains"); }

HRESULT FdbWorkspace::get_Domains(IEnumDomain**) { return NotBuiltYet(u"workspace domains"); }

HRESULT FdbWorkspace::get_DomainByName(TextView, IDomain**) {
  return NotBuiltYet(u"workspace domains");
}

HRESULT FdbWorkspace::get_DomainsByFieldType(qeltFieldType, IEnumDomain**) {
  return NotBuiltYet(u"workspace domains");
}

HRESULT FdbWorkspace::AlterDomain(IDomain*) { return NotBuiltYet(u"workspace domains"); }

HRESULT FdbWorkspace::AlterDomainWithName(IDomain*, TextView) {
  return NotBuiltYet(u"workspace domains");
}

HRESULT FdbWorkspace::AlterDomainEx(IDomain*, TextView, BSTR*) {
  return NotBuiltYet(u"workspace domains");
}

HRESULT FdbWorkspace::ReplaceDomain(TextView, IDomain*) {
  return NotBuiltYet(u"workspace domains");
}

}  // namespace morvath
