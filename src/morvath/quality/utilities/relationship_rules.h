#pragma once

// The kinds of error of the data-quality relationship rule, by their names, and the relationship
// class that such a rule names.

#include <cstdint>
#include <vector>

#include "morvath/model/enums/relationship_types.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct IDataset;

enum class VettorRelationshipRuleValidationErrorType : int32_t {
  OriginKeyNull = 0,
  DestinationKeyNull = 1,
  OriginKeyOrphan = 2,
  DestinationKeyOrphan = 3,
  OriginTooManyOnCardinality = 4,
  DestinationTooManyOnCardinality = 5,
  OriginTooManyKeysOnRules = 6,
  OriginTooLessKeysOnRules = 7,
  DestinationTooManyKeysOnRules = 8,
  DestinationTooLessKeysOnRules = 9,
  OriginSubtypeNoRelatedOnRules = 10,
  DestinationSubtypeNoRelatedOnRules = 11,
  /// A name that is none of the above.
  Unknown = 12,
};

/// One relationship rule of a relationship class, with the subtype fields of the two classes.
struct VettorRelationshipRuleInfo {
  int32_t DestinationMaximumCardinality = 0;
  int32_t DestinationMinimumCardinality = 0;
  int32_t DestinationSubtype = 0;
  String DestinationSubtypeFieldName;
  int32_t OriginMaximumCardinality = 0;
  int32_t OriginMinimumCardinality = 0;
  int32_t OriginSubtype = 0;
  String OriginSubtypeFieldName;
  int32_t RuleID = 0;
};

/// A relationship class of a dataset as a relationship rule reads it. The first three members are
/// what a check finds by name; the others, what the data manager's records cache of each class.
struct VettorRelationshipClassInfo {
  qeltRelCardinality cardinality = qeltRelCardinalityOneToOne;
  /// The class at the other end.
  String relatedClassName;
  /// The dataset's own class, as the relationship class names it.
  String ownClassName;

  std::vector<VettorRelationshipRuleInfo> Rules;
  String DestinationSubtypeFieldName;
  bool DestinationHasSubtype = false;
  String OriginSubtypeFieldName;
  bool OriginHasSubtype = false;
  String DestinationForeignKey;
  String DestinationPrimaryKey;
  String OriginForeignKey;
  String OriginPrimaryKey;
  int32_t Cardinality = 0;
  String DestinationClassName;
  String OriginClassName;
  /// The end that the dataset takes: 2 origin, 3 destination.
  int32_t Role = 0;
};

/// The column in which each part of a key-count query gives the limit of the relationship rule
/// that it tests, beside the count and the ids.
inline constexpr char16_t kVettorRelationshipLimitColumn[] = u"rulelimit";

namespace VettorUtilities {

/// The name of the kind; empty for any other value.
String RelationshipRuleErrorTypeToString(VettorRelationshipRuleValidationErrorType type);
/// The kind that the name gives, without regard to case; Unknown for none.
VettorRelationshipRuleValidationErrorType StringToRelationshipRuleErrorType(const String& name);

/// The relationship class of that name, in any case, among those of the dataset in any role,
/// with the names of its two ends seen from the dataset; the origin wins when both ends are the
/// dataset. Cardinality one to one and empty names when there is none, or nothing can be read.
VettorRelationshipClassInfo GetRelationshipClassInfo(IDataset* dataset, String name);

}  // namespace VettorUtilities
}  // namespace morvath
