/*
 * Lists the relationship classes that a class takes part in, with their cardinality and the names
 * of the classes at both ends, keyed by the name of the relationship class.
 */
#include "morvath/rules/quality/quality_utilities.h"

#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/workspace/dataset.h"

namespace morvath::VettorUtilities {

HRESULT CollectRelationshipClassNames(IObjectClass* table, NameMap<RelationshipClassNames>& found) {
  if (!table) return E_INVALIDARG;
  IEnumRelationshipClassPtr classes;
  RETURN_IF_FAILED(table->get_RelationshipClasses(qeltRelRoleAny, &classes));
  const String own = NameOf(IDatasetPtr(table));
  // A cardinality that cannot be read stops the walk with its error; entries added before that
  // stay in `found`.
  return ForEach(classes, [&](IRelationshipClass* relationship) -> HRESULT {
    RelationshipClassNames names;
    RETURN_IF_FAILED(relationship->get_Cardinality(&names.cardinality));
    const String origin =
        NameOf(IDatasetPtr(ObjectOf(relationship, &IRelationshipClass::get_OriginClass)));
    const String destination =
        NameOf(IDatasetPtr(ObjectOf(relationship, &IRelationshipClass::get_DestinationClass)));
    const bool isOrigin = CompareNoCase(origin, own) == 0;
    // Callers take the front element as the other class, so the order matters. For a relationship
    // from A to B, asking for A stores {B, A} and asking for B stores {A, B}; a class related to
    // itself is stored twice.
    names.relatedClassNames = {isOrigin ? destination : origin, isOrigin ? origin : destination};
    // emplace keeps an entry that the map already holds under this name.
    found.emplace(NameOf(IDatasetPtr(relationship)), std::move(names));
    return S_OK;
  });
}

}  // namespace morvath::VettorUtilities
