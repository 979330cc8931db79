#include "support/attributed_relationships.h"

#include "morvath/model/classes/object_class.h"
#include "support/errors.h"

namespace morvath {

IRelationshipClassPtr MakeAttributedClass(const TempWorkspace& workspace, TextView name,
                                          TextView origin, TextView destination,
                                          qeltRelCardinality cardinality,
                                          const AttributedClassKeys& keys,
                                          const std::vector<IFieldPtr>& attributes) {
  const IObjectClassPtr originClass(workspace.OpenTable(origin));
  const IObjectClassPtr destinationClass(workspace.OpenTable(destination));
  const IFieldsEditPtr fields = MakeFields(
      attributes.empty() ? std::vector<IFieldPtr>{MakeField(u"Share", qeltFieldTypeDouble)}
                         : attributes);
  IRelationshipClassPtr made;
  Must(workspace.Features()->CreateRelationshipClass(
      name, originClass, destinationClass, u"forward", u"backward", cardinality,
      qeltRelNotificationNone, VARIANT_FALSE, VARIANT_TRUE, fields, keys.originPrimaryKey,
      keys.destinationPrimaryKey, keys.originForeignKey, keys.destinationForeignKey, &made));
  return made;
}

IRelationshipClassPtr OpenAttributedClass(const TempWorkspace& workspace, TextView name) {
  IRelationshipClassPtr opened;
  Must(workspace.Features()->OpenRelationshipClass(name, &opened));
  return opened;
}

}  // namespace morvath
