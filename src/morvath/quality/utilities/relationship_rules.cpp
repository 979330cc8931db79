/*
 * Translates the error kinds of a relationship rule to and from text, and finds the relationship
 * class that a rule names as seen from one dataset. Both translations share one name table, so a
 * name written by one is read back by the other. The lookup stands apart from them and reports no
 * error code: when the classes cannot be listed or none fits, the caller gets the default info.
 */
#include "morvath/quality/utilities/relationship_rules.h"

#include "morvath/core/values/getters.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/platform/framework/text/case_folding.h"

namespace morvath::VettorUtilities {
namespace {

// The position of a name is the numeric value of its enumerator, so both must keep the same order:
// kNames[4] belongs to OriginTooManyOnCardinality = 4. Unknown = 12 equals the length of the table
// and therefore turns into empty text.
constexpr TextView kNames[] = {
    u"OriginKeyNull",
    u"DestinationKeyNull",
    u"OriginKeyOrphan",
    u"DestinationKeyOrphan",
    u"OriginTooManyOnCardinality",
    u"DestinationTooManyOnCardinality",
    u"OriginTooManyKeysOnRules",
    u"OriginTooLessKeysOnRules",
    u"DestinationTooManyKeysOnRules",
    u"DestinationTooLessKeysOnRules",
    u"OriginSubtypeNoRelatedOnRules",
    u"DestinationSubtypeNoRelatedOnRules",
};

}  // namespace

String RelationshipRuleErrorTypeToString(VettorRelationshipRuleValidationErrorType type) {
  const auto index = static_cast<int32_t>(type);
  return index >= 0 && index < static_cast<int32_t>(std::size(kNames)) ? String(kNames[index])
                                                                       : String();
}

VettorRelationshipRuleValidationErrorType StringToRelationshipRuleErrorType(const String& name) {
  for (size_t i = 0; i < std::size(kNames); ++i) {
    if (EqualsNoCase(kNames[i], name)) {
      return static_cast<VettorRelationshipRuleValidationErrorType>(i);
    }
  }
  return VettorRelationshipRuleValidationErrorType::Unknown;
}

VettorRelationshipClassInfo GetRelationshipClassInfo(IDataset* dataset, String name) {
  VettorRelationshipClassInfo info;
  const String own = NameOf(dataset);
  const IObjectClassPtr table(dataset);
  if (!table) return info;
  IEnumRelationshipClassPtr classes;
  if (FAILED(table->get_RelationshipClasses(qeltRelRoleAny, &classes)) || !classes ||
      FAILED(classes->Reset())) {
    return info;
  }
  for (IRelationshipClassPtr relationship; classes->Next(&relationship) == S_OK && relationship;) {
    if (!EqualsNoCase(NameOf(IDatasetPtr(relationship)), name)) continue;
    const String origin =
        NameOf(IDatasetPtr(ObjectOf(relationship, &IRelationshipClass::get_OriginClass)));
    const String destination =
        NameOf(IDatasetPtr(ObjectOf(relationship, &IRelationshipClass::get_DestinationClass)));
    const auto cardinality =
        ValueOf(relationship, &IRelationshipClass::get_Cardinality, qeltRelCardinalityOneToOne);
    // For the dataset "Roads" and a class from "Roads" to "Signs", relatedClassName is "Signs" and
    // ownClassName "Roads". The members after these three keep their defaults. If neither end is
    // the dataset, the search goes on.
    if (EqualsNoCase(own, origin)) return {cardinality, destination, origin};
    if (EqualsNoCase(own, destination)) return {cardinality, origin, destination};
  }
  return info;
}

}  // namespace morvath::VettorUtilities
