/*
 * Decides which end of a relationship class a query starts from and fills a RelationshipSides to
 * match. Both forms of AnalyseRelationship open the two classes with OpenEnds and then let Orient
 * assign the keys by role. One form is told the role; the other finds it by comparing the class
 * name of the first object with the names of the two ends. The opening has to come before Orient,
 * which reads the key field indexes. Orient writes to the caller's structure only after its last
 * check, so a failed call leaves it as it was.
 */
#include "morvath/datasets/relationships/attributed/relationship_sides.h"

#include "morvath/core/values/getters.h"
#include "morvath/model/errors/relationships.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/relationships/relationship_class_impl.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/platform/framework/text/case_folding.h"

namespace morvath {
namespace {

struct Ends {
  IObjectClassPtr origin;
  IObjectClassPtr destination;
};

/// Opens both classes, as every query does first: that they open is what makes the keys usable.
HRESULT OpenEnds(IRelationshipClass* relationshipClass, Ends& ends) {
  RETURN_IF_FAILED(relationshipClass->get_OriginClass(&ends.origin));
  return relationshipClass->get_DestinationClass(&ends.destination);
}

HRESULT Orient(IRelationshipClass* relationshipClass, Ends& ends, qeltRelRole role,
               RelationshipSides& sides) {
  const bool fromOrigin = role == qeltRelRoleOrigin;
  // Past this line a role that is not the origin must be the destination, which the choices below
  // rely on.
  if (!fromOrigin && role != qeltRelRoleDestination) return E_FAIL;

  int32_t originPrimaryKey = -1;
  int32_t destinationPrimaryKey = -1;
  // Without this interface both indexes stay -1; callers that need the index test for a negative
  // value.
  if (IRelationshipClassKeyImplPtr keys{relationshipClass}) {
    RETURN_IF_FAILED(
        keys->GetKeyFieldIndexes(&originPrimaryKey, &destinationPrimaryKey, nullptr, nullptr));
  }
  const String originKey = TextOf(relationshipClass, &IRelationshipClass::get_OriginPrimaryKey);
  const String destinationKey =
      TextOf(relationshipClass, &IRelationshipClass::get_DestinationPrimaryKey);
  const String originForeignKey =
      TextOf(relationshipClass, &IRelationshipClass::get_OriginForeignKey);
  const String destinationForeignKey =
      TextOf(relationshipClass, &IRelationshipClass::get_DestinationForeignKey);

  sides.sourceRole = role;
  // For the destination role everything is swapped: the source becomes the destination class with
  // its primary and foreign key, and the target becomes the origin with the origin's keys.
  sides.source = fromOrigin ? ends.origin : ends.destination;
  sides.target = fromOrigin ? ends.destination : ends.origin;
  sides.sourcePrimaryKey = fromOrigin ? originKey : destinationKey;
  sides.sourceForeignKey = fromOrigin ? originForeignKey : destinationForeignKey;
  sides.targetPrimaryKey = fromOrigin ? destinationKey : originKey;
  sides.targetForeignKey = fromOrigin ? destinationForeignKey : originForeignKey;
  sides.sourcePrimaryKeyIndex = fromOrigin ? originPrimaryKey : destinationPrimaryKey;
  return S_OK;
}

/// The object itself, or the first member of a set, which is left reset.
IObjectPtr FirstObjectOf(IUnknown* data) {
  if (IObjectPtr object{data}) return object;
  ISetPtr set{data};
  if (!set) return nullptr;
  ComPtr<IUnknown> first;
  if (FAILED(set->Reset()) || FAILED(set->Next(&first))) return nullptr;
  // Callers walk the same set after the analysis, as the IN form does to collect keys, and must
  // not miss the first member.
  set->Reset();
  return IObjectPtr(first);
}

}  // namespace

HRESULT AnalyseRelationship(IRelationshipClass* relationshipClass, qeltRelRole role,
                            RelationshipSides& sides) {
  if (!relationshipClass || role == qeltRelRoleAny) return E_POINTER;
  Ends ends;
  RETURN_IF_FAILED(OpenEnds(relationshipClass, ends));
  return Orient(relationshipClass, ends, role, sides);
}

HRESULT AnalyseRelationship(IRelationshipClass* relationshipClass, IUnknown* data,
                            RelationshipSides& sides) {
  if (!relationshipClass || !data) return E_POINTER;
  const IObjectPtr object = FirstObjectOf(data);
  if (!object) return E_INVALIDARG;

  Ends ends;
  RETURN_IF_FAILED(OpenEnds(relationshipClass, ends));
  IObjectClassPtr objectClass;
  RETURN_IF_FAILED(object->get_Class(&objectClass));
  const String className = NameOf(IDatasetPtr(objectClass));
  if (!objectClass || className.empty()) return kErrorNotInRelationshipClass;

  const IRelationshipClassImpl2Ptr names{relationshipClass};
  qeltRelRole role = qeltRelRoleAny;
  if (EqualsNoCase(className, TextOf(names, &IRelationshipClassImpl2::get_OriginClassName))) {
    role = qeltRelRoleOrigin;
  } else if (EqualsNoCase(className,
                          TextOf(names, &IRelationshipClassImpl2::get_DestinationClassName))) {
    role = qeltRelRoleDestination;
  } else {
    return kErrorNotInRelationshipClass;
  }
  RETURN_IF_FAILED(Orient(relationshipClass, ends, role, sides));
  // Orient put in the class that the relationship class opened. The object's own class replaces
  // it, so that fields looked up in the source later match the objects given.
  sides.source = objectClass;
  return S_OK;
}

}  // namespace morvath
