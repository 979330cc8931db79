// What the relationship class base does not do yet.

#include "morvath/datasets/relationships/fdb_relationship_class.h"
#include "morvath/platform/framework/not_built_yet.h"

namespace morvath {

HRESULT FdbRelationshipClass::AlterKeys(TextView, TextView, TextView, TextView) {
  return NotBuiltYet(u"relationship class base");
}

HRESULT FdbRelationshipClass::AlterForwardPathLabel(TextView) {
  return NotBuiltYet(u"relationship class base");
}

HRESULT FdbRelationshipClass::AlterBackwardPathLabel(TextView) {
  return NotBuiltYet(u"relationship class base");
}

HRESULT FdbRelationshipClass::AlterIsComposite(VARIANT_BOOL) {
  return NotBuiltYet(u"relationship class base");
}

HRESULT FdbRelationshipClass::put_SplitPolicy(qeltRelationshipSplitPolicy) {
  return NotBuiltYet(u"relationship class base");
}

HRESULT FdbRelationshipClass::SupportsSplitPolicy(qeltRelationshipSplitPolicy) {
  return NotBuiltYet(u"relationship class base");
}

HRESULT FdbRelationshipClass::HasCustomSplitPolicy(IObjectClass*, VARIANT_BOOL*) {
  return NotBuiltYet(u"relationship class base");
}

bool FdbRelationshipClass::IsSplittable(IObjectClass*) { return false; }

HRESULT FdbRelationshipClass::get_Metadata(IPropertySet**) {
  return NotBuiltYet(u"relationship class base");
}

HRESULT FdbRelationshipClass::put_Metadata(IPropertySet*) {
  return NotBuiltYet(u"relationship class base");
}

HRESULT FdbRelationshipClass::Synchronize(qeltMetadataSyncAction, int32_t) {
  return NotBuiltYet(u"relationship class base");
}

HRESULT FdbRelationshipClass::get_CanEditMetadata(VARIANT_BOOL*) {
  return NotBuiltYet(u"relationship class base");
}

HRESULT FdbRelationshipClass::ValidateWorkspace(IWorkspace*) {
  return NotBuiltYet(u"relationship class base");
}

HRESULT FdbRelationshipClass::put_FeatureDataset(TextView, int32_t) {
  return NotBuiltYet(u"relationship class base");
}

HRESULT FdbRelationshipClass::get_RelationshipRules(IEnumRule**) {
  return NotBuiltYet(u"relationship class base");
}

HRESULT FdbRelationshipClass::AddRelationshipRule(IRule*) {
  return NotBuiltYet(u"relationship class base");
}

HRESULT FdbRelationshipClass::DeleteRelationshipRule(IRule*) {
  return NotBuiltYet(u"relationship class base");
}

HRESULT FdbRelationshipClass::ValidateRelationshipRule(IRule*) {
  return NotBuiltYet(u"relationship class base");
}

HRESULT FdbRelationshipClass::DeleteRelationshipRuleEx(int32_t) {
  return NotBuiltYet(u"relationship class base");
}

HRESULT FdbRelationshipClass::DeleteRelationshipRuleEntry(int32_t) {
  return NotBuiltYet(u"relationship class base");
}

HRESULT FdbRelationshipClass::AddRelationshipRecord(IRule*, ITable*) {
  return NotBuiltYet(u"relationship class base");
}

HRESULT FdbRelationshipClass::AddSystemRecord(IRule*, VARIANT*) {
  return NotBuiltYet(u"relationship class base");
}

}  // namespace morvath
