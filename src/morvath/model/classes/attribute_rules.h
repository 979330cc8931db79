#pragma once

#include <cstdint>

#include "morvath/model/enums/rule_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IEnumRule;
struct IGPAttributeRule;
struct IRow;

/// A class's calculation, constraint and validation scripts. `batch` tells the calculation rules
/// that run in a batch from those that run on each edit; the other types ignore it.
struct IAttributeRules : IUnknown {
  static constexpr GUID kId = "{E475A45E-5490-4B01-96BC-F79CE5E85870}"_guid;

  virtual HRESULT get_AttributeRuleCount(int32_t* count) = 0;
  virtual HRESULT get_AttributeRuleCountByType(qeltAttributeRuleType type, VARIANT_BOOL batch,
                                               int32_t* count) = 0;
  virtual HRESULT get_AttributeRulesByEvaluationOrder(IEnumRule** rules) = 0;
  virtual HRESULT get_AttributeRulesByType(qeltAttributeRuleType type, VARIANT_BOOL batch,
                                           IEnumRule** rules) = 0;
  virtual HRESULT get_EnabledAttributeRulesByType(qeltAttributeRuleType type, VARIANT_BOOL batch,
                                                  IEnumRule** rules) = 0;
  virtual HRESULT get_HasAttributeRulesByType(qeltAttributeRuleType type, VARIANT_BOOL batch,
                                              VARIANT_BOOL* has) = 0;
  virtual HRESULT get_HasEnabledAttributeRulesByType(qeltAttributeRuleType type, VARIANT_BOOL batch,
                                                     VARIANT_BOOL* has) = 0;
  /// The class's own object: to alter a rule, pass a clone.
  virtual HRESULT get_AttributeRuleByName(TextView name, IGPAttributeRule** rule) = 0;

  virtual HRESULT AddAttributeRule(IGPAttributeRule* rule, int32_t* id) = 0;
  virtual HRESULT DeleteAttributeRule(TextView name) = 0;
  virtual HRESULT AlterAttributeRule(IGPAttributeRule* rule) = 0;
  virtual HRESULT ReorderAttributeRule(TextView name, int32_t evaluationOrder) = 0;
  virtual HRESULT EnableAttributeRule(TextView name) = 0;
  virtual HRESULT DisableAttributeRule(TextView name) = 0;
  /// Switch the evaluation on edits for this class object only; nothing is stored.
  virtual HRESULT EnableAttributeRules() = 0;
  virtual HRESULT DisableAttributeRules() = 0;

  /// These pass over the rules that are excluded from evaluation by clients.
  virtual HRESULT EvaluateAttributeRules(IRow* row, qeltAttributeRuleTriggeringEvent event) = 0;
  virtual HRESULT EvaluateAttributeRulesByType(IRow* row, qeltAttributeRuleTriggeringEvent event,
                                               qeltAttributeRuleType type) = 0;
};
using IAttributeRulesPtr = ComPtr<IAttributeRules>;

struct IAttributeRulesImpl : Extends<IAttributeRules> {
  static constexpr GUID kId = "{2AB01B1E-04F4-43B4-B3EA-1A2A6CB93ABC}"_guid;

  virtual HRESULT AddAttributeRuleEx(IGPAttributeRule* rule, VARIANT_BOOL takeSchemaLock,
                                     int32_t* id) = 0;
  virtual HRESULT EvaluateAttributeRulesEx(IRow* row, qeltAttributeRuleTriggeringEvent event,
                                           VARIANT_BOOL skipExcluded) = 0;
  virtual HRESULT EvaluateAttributeRulesByTypeEx(IRow* row, qeltAttributeRuleTriggeringEvent event,
                                                 qeltAttributeRuleType type,
                                                 VARIANT_BOOL skipExcluded) = 0;
};
using IAttributeRulesImplPtr = ComPtr<IAttributeRulesImpl>;

}  // namespace morvath
