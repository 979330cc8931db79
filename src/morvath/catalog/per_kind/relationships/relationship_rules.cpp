#include "morvath/catalog/per_kind/relationships/relationship_rules.h"

#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/catalog/per_kind/validation_rule_ids.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/catalog/dataset_schema_caches.h"
#include "morvath/model/catalog/rule_schema_caches.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/relationship_class_element.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath::KivCoreUtil {
namespace {

struct RuleEnd {
  int32_t classId = -1;
  int32_t subtype = 0;
  int32_t minimum = -1;
  int32_t maximum = -1;
};

/// `row` has the rule's columns of KIV_ValidRules.
HRESULT AppendRule(const SystemRow& row, const RuleEnd& origin, const RuleEnd& destination,
                   RelationshipRules& rules) {
  IRelationshipRulePtr rule;
  RETURN_IF_FAILED(CreateObject(kRelationshipRuleClass, &rule));
  rule->put_ID(row.Int(c_fnValidationRulesID));
  rule->put_Category(row.Int(c_fnValidationRulesRuleCategory));
  rule->put_Helpstring(row.Text(c_fnValidationRulesHelpString));
  rule->put_OriginClassID(origin.classId);
  rule->put_OriginSubtypeCode(origin.subtype);
  rule->put_OriginMinimumCardinality(origin.minimum);
  rule->put_OriginMaximumCardinality(origin.maximum);
  rule->put_DestinationClassID(destination.classId);
  rule->put_DestinationSubtypeCode(destination.subtype);
  rule->put_DestinationMinimumCardinality(destination.minimum);
  rule->put_DestinationMaximumCardinality(destination.maximum);
  rules.push_back(std::move(rule));
  return S_OK;
}

HRESULT QueryRules(IWorkspace* workspace, int32_t relationshipClassId, RelationshipRules& rules) {
  SystemTable valid(workspace, c_tnValidationRules);
  SystemTable bounds(workspace, c_tnRelationshipRules);
  SystemTable classes(workspace, c_tnRelationshipClasses);
  const String classId = classes.Column(c_fnRelationshipClassesID);
  const SystemQuery query{
      .columns = {valid.Column(c_fnValidationRulesID),
                  valid.Column(c_fnValidationRulesRuleCategory),
                  valid.Column(c_fnValidationRulesHelpString),
                  bounds.Column(c_fnRelationshipRulesOriginSubtype),
                  bounds.Column(c_fnRelationshipRulesOriginMinCard),
                  bounds.Column(c_fnRelationshipRulesOriginMaxCard),
                  bounds.Column(c_fnRelationshipRulesDestSubtype),
                  bounds.Column(c_fnRelationshipRulesDestMinCard),
                  bounds.Column(c_fnRelationshipRulesDestMaxCard),
                  classes.Column(c_fnRelationshipClassesOriginClassID),
                  classes.Column(c_fnRelationshipClassesDestClassID)},
      .where =
          Format(u"%s = %s AND %s = %s AND %s = %d", bounds.Column(c_fnRelationshipRulesRuleID),
                 valid.Column(c_fnValidationRulesID), classId,
                 valid.Column(c_fnValidationRulesClassID), classId, relationshipClassId),
      .from = Format(u"%s, %s, %s", valid.Name(), bounds.Name(), classes.Name())};
  RETURN_IF_FAILED(bounds.Status());
  RETURN_IF_FAILED(classes.Status());
  return valid.Select(query, [&](const SystemRow& row) {
    const RuleEnd origin{
        row.Int(c_fnRelationshipClassesOriginClassID), row.Int(c_fnRelationshipRulesOriginSubtype),
        row.Int(c_fnRelationshipRulesOriginMinCard), row.Int(c_fnRelationshipRulesOriginMaxCard)};
    const RuleEnd destination{
        row.Int(c_fnRelationshipClassesDestClassID), row.Int(c_fnRelationshipRulesDestSubtype),
        row.Int(c_fnRelationshipRulesDestMinCard), row.Int(c_fnRelationshipRulesDestMaxCard)};
    return AppendRule(row, origin, destination, rules);
  });
}

/// Gives the caller what `read` appends, also when that fails halfway.
template <class Read>
HRESULT HandOver(BaseArray<IRelationshipRule*>& counted, Read read) {
  RelationshipRules rules;
  const HRESULT result = read(rules);
  for (IRelationshipRulePtr& rule : rules) counted.Add(rule.Detach());
  return result;
}

}  // namespace

HRESULT ReadRelationshipRulesUsingSchemaCache(IWorkspace* workspace, int32_t relationshipClassId,
                                              RelationshipRules& rules) {
  const auto classes =
      SchemaCacheOf<IRelationshipClassSchemaCacheImpl>(workspace, qeltSystemTableRelClasses);
  const auto valid =
      SchemaCacheOf<IValidationRulesSchemaCacheImpl>(workspace, qeltSystemTableValidRules);
  const auto bounds =
      SchemaCacheOf<IRelationshipRulesSchemaCacheImpl>(workspace, qeltSystemTableRelRules);
  if (!classes || !valid || !bounds) return E_FAIL;

  BString name;
  CachedRelationshipClass record;
  if (classes->GetNameByID(relationshipClassId, &name) == S_OK) classes->FindByName(name, &record);
  ICursorPtr rows;
  RETURN_IF_FAILED(valid->GetRowsOfClass(relationshipClassId, &rows));
  return ForEachSystemRow(
      rows, {c_fnValidationRulesID, c_fnValidationRulesRuleCategory, c_fnValidationRulesHelpString},
      [&](const SystemRow& row) {
        RuleEnd origin{record.originClassId};
        RuleEnd destination{record.destinationClassId};
        // Rules of other kinds, whose class happens to have the same id, have no such row.
        const HRESULT found = bounds->FindRule(
            row.Int(c_fnValidationRulesID), &origin.subtype, &origin.minimum, &origin.maximum,
            &destination.subtype, &destination.minimum, &destination.maximum);
        return found == S_OK ? AppendRule(row, origin, destination, rules) : S_OK;
      });
}

HRESULT ReadRelationshipRules(IWorkspace* workspace, int32_t relationshipClassId,
                              RelationshipRules& rules) {
  const size_t known = rules.size();
  if (SUCCEEDED(ReadRelationshipRulesUsingSchemaCache(workspace, relationshipClassId, rules))) {
    return S_OK;
  }
  rules.resize(known);
  return QueryRules(workspace, relationshipClassId, rules);
}

HRESULT ReadRelationshipRulesFromItem(IGPValue* definition, RelationshipRules& rules) {
  const IDERelationshipClassExPtr element(definition);
  if (!element) return E_NOINTERFACE;
  IArrayPtr array;
  RETURN_IF_FAILED(element->get_RelationshipRules(&array));
  return ReadAll(array, rules);
}

HRESULT InstantiateRelationshipRules(IWorkspace* workspace, int32_t relationshipClassId,
                                     BaseArray<IRelationshipRule*>& rules) {
  return HandOver(rules, [&](RelationshipRules& read) {
    return ReadRelationshipRules(workspace, relationshipClassId, read);
  });
}

HRESULT InstantiateRelationshipRulesUsingSchemaCache(IWorkspace* workspace,
                                                     int32_t relationshipClassId,
                                                     BaseArray<IRelationshipRule*>& rules) {
  return HandOver(rules, [&](RelationshipRules& read) {
    return ReadRelationshipRulesUsingSchemaCache(workspace, relationshipClassId, read);
  });
}

HRESULT InstantiateRelationshipRulesUsingDefinition(IGPValue* definition,
                                                    BaseArray<IRelationshipRule*>& rules) {
  return HandOver(rules, [&](RelationshipRules& read) {
    return ReadRelationshipRulesFromItem(definition, read);
  });
}

HRESULT DeleteRelationshipRules(IWorkspace* workspace, int32_t relationshipClassId) {
  String ids;
  RETURN_IF_FAILED(
      GetValidationRulesIdList(workspace, qeltRTRelationship, relationshipClassId, ids));
  if (ids.empty()) return S_OK;
  RETURN_IF_FAILED(SystemTable(workspace, c_tnRelationshipRules)
                       .Delete(SqlIn(c_fnRelationshipRulesRuleID, ids)));
  return SystemTable(workspace, c_tnValidationRules).Delete(SqlIn(c_fnValidationRulesID, ids));
}

}  // namespace morvath::KivCoreUtil
