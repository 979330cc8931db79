// The where clauses with which the rows that the rules need are chosen in the source dataset, and
// the relationship classes that the dataset takes part in.

#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/names/validation_names.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/schema/rules.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/quality/manager/data_manager_record.h"

namespace morvath {
namespace {

// Builds the SQL conditions that choose the source rows to stage, and caches what the relationship
// rules need to know of the dataset's relationship classes. Both clause methods first check the
// dataset, then join the needs of the rules by OR in UnionOfRules, and narrow that union with AND.
// Throughout, an empty condition means that every row is wanted, so one unrestricted rule empties
// the whole union. The relationship cache is separate and is filled on first request.
String Text(const VettorDataManagerRecord::ClauseMap& clauses, int32_t ruleId) {
  const auto found = clauses.find(ruleId);
  return found == clauses.end() ? String() : String(found->second.View());
}

/// What one primary rule needs: its where clause and its subtype restriction.
String PartOfRule(const String& where, const String& subtype) {
  // With both texts empty the result is empty too, which UnionOfRules takes as a need for every
  // row. The where clause gets brackets of its own, the subtype text does not: A > 1 with T = 2
  // gives ((A > 1) AND T = 2).
  if (where.empty()) return subtype;
  if (subtype.empty()) return u"(" + where + u")";
  return u"((" + where + u") AND " + subtype + u")";
}

String NameOf(IUnknown* object) {
  BString name;
  if (const IDatasetPtr dataset{object}) dataset->get_Name(&name);
  return String(name.View());
}

void ReadSubtypeFacts(IUnknown* objectClass, bool& hasSubtype, String& fieldName) {
  const ISubtypesPtr subtypes(objectClass);
  // An object without subtype support leaves both outputs as the caller set them.
  if (!subtypes) return;
  VARIANT_BOOL has = VARIANT_FALSE;
  subtypes->get_HasSubtype(&has);
  hasSubtype = has != VARIANT_FALSE;
  BString name;
  subtypes->get_SubtypeFieldName(&name);
  fieldName = String(name.View());
}

/// What both staging filters need of the dataset: a class with a validation status.
HRESULT CheckSyncSource(IDataset* dataset, BSTR* clause) {
  // The pointers are tested first and the output is cleared next, so a later error leaves a null
  // clause and not an old one.
  if (!clause || !dataset) return E_POINTER;
  *clause = nullptr;
  const IClassPtr schema(dataset);
  if (!schema) return kErrorTableNotFound;
  // Starting at -1 makes a failed lookup count as a missing field.
  int32_t status = -1;
  schema->FindField(c_fnValidationStatus, &status);
  return status < 0 ? kErrorFieldNotFound : S_OK;
}

}  // namespace

/// The union of what the rules (all of them, or those of `only`) need; empty when one needs every
/// row.
static String UnionOfRules(const VettorDataManagerRecord& record,
                           const std::vector<int32_t>* only) {
  const auto wanted = [&](int32_t ruleId) {
    return !only || std::ranges::find(*only, ruleId) != only->end();
  };
  // The map chosen here supplies the rule ids. Once any subtype restriction is held, an id must be
  // in that map to be taken up, even if its restriction is empty.
  const auto& rules =
      record.m_SubtypeWhereClauses.empty() ? record.m_WhereClauses : record.m_SubtypeWhereClauses;
  String result;
  for (const auto& [ruleId, unused] : rules) {
    if (!wanted(ruleId)) continue;
    const String part =
        PartOfRule(Text(record.m_WhereClauses, ruleId), Text(record.m_SubtypeWhereClauses, ruleId));
    // One rule that needs every row makes the union unrestricted, whatever the others ask for.
    // Parts (A = 1) and (B = 2) give (A = 1) OR (B = 2), but a third, empty part gives an empty
    // result.
    if (part.empty()) return {};
    result += result.empty() ? part : String(u" OR " + part);
  }
  // Without a primary part the secondary clauses are not read, and the result stays empty.
  if (result.empty()) return result;
  for (const auto& [ruleId, text] : record.m_SecondaryWhereClauses) {
    if (!wanted(ruleId)) continue;
    if (text.empty()) return {};
    result += u" OR (" + String(text.View()) + u")";
  }
  return result;
}

HRESULT VettorDataManagerRecord::GetSyncWhereClause(TextView extra, BSTR* clause) const {
  RETURN_IF_FAILED(CheckSyncSource(m_Dataset, clause));
  const String all = UnionOfRules(*this, nullptr);
  if (all.empty()) return Answer(clause, extra);
  if (extra.empty()) return Answer(clause, all);
  // The union can hold OR at its top level and AND binds tighter, so both sides need brackets: ((A
  // = 1) OR (B = 2)) AND (C = 3).
  return Answer(clause, u"(" + all + u") AND (" + String(extra) + u")");
}

HRESULT VettorDataManagerRecord::GetNullGeometrySyncWhereClause(TextView extra,
                                                                BSTR* clause) const {
  RETURN_IF_FAILED(CheckSyncSource(m_Dataset, clause));
  // Only the rules listed in m_NullGeometryRuleIds count here, unlike in GetSyncWhereClause.
  const String all = UnionOfRules(*this, &m_NullGeometryRuleIds);

  String geometry;
  BString area, length;
  GetAreaAndLengthFieldNames(&area, &length);
  // The geometry test needs an area or length field and a line or polygon shape; otherwise it
  // stays empty and adds nothing. For a polygon with shape S, area A and length L it reads ((S IS
  // NULL) OR (A = 0) OR (A IS NULL) OR (L = 0) OR (L IS NULL)). A line leaves out the area terms.
  if ((!area.empty() || !length.empty()) &&
      (m_ShapeType == qeltGeometryPolyline || m_ShapeType == qeltGeometryPolygon)) {
    BString shape;
    if (const IFeatureClassPtr features{m_Dataset}) features->get_ShapeFieldName(&shape);
    geometry = u"((" + String(shape.View()) + u" IS NULL)";
    if (!area.empty() && m_ShapeType == qeltGeometryPolygon) {
      geometry +=
          u" OR (" + String(area.View()) + u" = 0) OR (" + String(area.View()) + u" IS NULL)";
    }
    if (!length.empty()) {
      geometry +=
          u" OR (" + String(length.View()) + u" = 0) OR (" + String(length.View()) + u" IS NULL)";
    }
    geometry += u")";
  }
  String result;
  if (!all.empty()) result = u"(" + all + u")";
  // Whichever part comes first opens without AND, so any of the three may be empty.
  if (!geometry.empty()) result += (result.empty() ? u"(" : u" AND (") + geometry + u")";
  if (!extra.empty()) result += (result.empty() ? u"(" : u" AND (") + String(extra) + u")";
  return Answer(clause, result);
}

std::unordered_map<String, VettorRelationshipClassInfo>
VettorDataManagerRecord::GetRelationshipClassCache() {
  // An empty map stands for not yet read, so a dataset without relationship classes is asked again
  // on each call. The caller receives a copy of the map.
  if (m_RelationshipClassCache.empty()) CacheAllRelationshipClsses();
  return m_RelationshipClassCache;
}

HRESULT VettorDataManagerRecord::CacheAllRelationshipClsses() {
  // Tested before the cache is cleared, so this error keeps the earlier entries.
  if (!m_Dataset) return kErrorNotInitialized;
  m_RelationshipClassCache.clear();
  const IObjectClassPtr objectClass(m_Dataset);
  if (!objectClass) return S_OK;
  IEnumRelationshipClassPtr classes;
  objectClass->get_RelationshipClasses(qeltRelRoleAny, &classes);
  if (!classes) return S_OK;
  classes->Reset();
  for (;;) {
    IRelationshipClassPtr relationship;
    if (classes->Next(&relationship) != S_OK || !relationship) break;
    const String name = NameOf(relationship);
    // Ignored classes are matched by the value of each entry, without regard to case.
    if (std::ranges::any_of(m_IgnoredRelationshipClasses, [&](const auto& entry) {
          return EqualsNoCase(entry.second.View(), name);
        })) {
      continue;
    }
    VettorRelationshipClassInfo info;
    IObjectClassPtr origin, destination;
    relationship->get_OriginClass(&origin);
    relationship->get_DestinationClass(&destination);
    int32_t originId = -1, destinationId = -1;
    if (origin) origin->get_ObjectClassID(&originId);
    if (destination) destination->get_ObjectClassID(&destinationId);
    info.OriginClassName = NameOf(origin);
    info.DestinationClassName = NameOf(destination);
    ReadSubtypeFacts(origin, info.OriginHasSubtype, info.OriginSubtypeFieldName);
    ReadSubtypeFacts(destination, info.DestinationHasSubtype, info.DestinationSubtypeFieldName);
    // The origin end is tested first, so a class that relates the dataset to itself is recorded
    // with the origin role only.
    if (originId == m_DatasetID) {
      info.Role = qeltRelRoleOrigin;
    } else if (destinationId == m_DatasetID) {
      info.Role = qeltRelRoleDestination;
    } else {
      continue;  // the dataset takes neither end
    }
    qeltRelCardinality cardinality = qeltRelCardinalityOneToOne;
    relationship->get_Cardinality(&cardinality);
    // Two fields hold the same cardinality and must be set together.
    info.Cardinality = cardinality;
    info.cardinality = cardinality;
    BString key;
    relationship->get_OriginPrimaryKey(&key);
    info.OriginPrimaryKey = String(key.View());
    relationship->get_OriginForeignKey(&key);
    info.OriginForeignKey = String(key.View());
    relationship->get_DestinationForeignKey(&key);
    info.DestinationForeignKey = String(key.View());
    relationship->get_DestinationPrimaryKey(&key);
    info.DestinationPrimaryKey = String(key.View());
    info.ownClassName =
        info.Role == qeltRelRoleOrigin ? info.OriginClassName : info.DestinationClassName;
    info.relatedClassName =
        info.Role == qeltRelRoleOrigin ? info.DestinationClassName : info.OriginClassName;

    IEnumRulePtr rules;
    relationship->get_RelationshipRules(&rules);
    if (rules) {
      rules->Reset();
      for (;;) {
        IRulePtr rule;
        if (rules->Next(&rule) != S_OK || !rule) break;
        const IRelationshipRulePtr relationshipRule(rule);
        // Other kinds of rule are passed over without ending the loop.
        if (!relationshipRule) continue;
        VettorRelationshipRuleInfo ruleInfo;
        rule->get_ID(&ruleInfo.RuleID);
        relationshipRule->get_OriginSubtypeCode(&ruleInfo.OriginSubtype);
        relationshipRule->get_OriginMinimumCardinality(&ruleInfo.OriginMinimumCardinality);
        relationshipRule->get_OriginMaximumCardinality(&ruleInfo.OriginMaximumCardinality);
        relationshipRule->get_DestinationSubtypeCode(&ruleInfo.DestinationSubtype);
        relationshipRule->get_DestinationMinimumCardinality(
            &ruleInfo.DestinationMinimumCardinality);
        relationshipRule->get_DestinationMaximumCardinality(
            &ruleInfo.DestinationMaximumCardinality);
        ruleInfo.OriginSubtypeFieldName = info.OriginSubtypeFieldName;
        ruleInfo.DestinationSubtypeFieldName = info.DestinationSubtypeFieldName;
        info.Rules.push_back(std::move(ruleInfo));
      }
    }
    // The key is the name as the class itself spells it; GetRelationshipQueryExpression falls back
    // to a search that ignores case.
    m_RelationshipClassCache[name] = std::move(info);
  }
  return S_OK;
}

}  // namespace morvath
