// Creating relationship classes.

#include "morvath/platform/framework/not_built_yet.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {

HRESULT FdbWorkspace::CreateRelationshipClass(TextView, IObjectClass*, IObjectClass*, TextView,
                                              TextView, qeltRelCardinality, qeltRelNotification,
                                              VARIANT_BOOL, VARIANT_BOOL, IFields*, TextView,
                                              TextView, TextView, TextView, IRelationshipClass**) {
  return NotBuiltYet(u"relationship classes");
}

HRESULT FdbWorkspace::WriteRelationshipInCatalog(IDERelationshipClassEx*, TextView, VARIANT_BOOL,
                                                 const GUID&) {
  return NotBuiltYet(u"relationship classes");
}

HRESULT FdbWorkspace::CreateRelationshipTableFieldSet(IObjectClass*, IObjectClass*, IFields*,
                                                      TextView, TextView, TextView, TextView,
                                                      IFields**) {
  return NotBuiltYet(u"relationship classes");
}

}  // namespace morvath
