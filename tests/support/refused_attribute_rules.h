/*
 * Puts a layer of E_NOTIMPL answers between a double's base and the double itself, so that the
 * double compiles as a complete class while it writes out just the operations its test calls.
 */
#pragma once

// The operations of IAttributeRules, refused, for a double that answers only some of them.

#include "morvath/model/classes/attribute_rules.h"

namespace morvath {

// Base must already declare these methods as virtual, or the overrides don't compile. An answer
// that Base gives to one of them is replaced by the refusal, so a test's own answers belong in a
// class derived from this one.
template <class Base>
class RefusesAttributeRules : public Base {
 public:
  using Base::Base;

  HRESULT get_AttributeRuleCount(int32_t*) override { return E_NOTIMPL; }
  HRESULT get_AttributeRuleCountByType(qeltAttributeRuleType, VARIANT_BOOL, int32_t*) override {
    return E_NOTIMPL;
  }
  // EvaluateInEngine returns this failure as its own when it asks such a dataset for its rules,
  // whereas S_OK with a null enumerator makes it skip the dataset.
  HRESULT get_AttributeRulesByEvaluationOrder(IEnumRule**) override { return E_NOTIMPL; }
  HRESULT get_AttributeRulesByType(qeltAttributeRuleType, VARIANT_BOOL, IEnumRule**) override {
    return E_NOTIMPL;
  }
  HRESULT get_EnabledAttributeRulesByType(qeltAttributeRuleType, VARIANT_BOOL,
                                          IEnumRule**) override {
    return E_NOTIMPL;
  }
  HRESULT get_HasAttributeRulesByType(qeltAttributeRuleType, VARIANT_BOOL, VARIANT_BOOL*) override {
    return E_NOTIMPL;
  }
  HRESULT get_HasEnabledAttributeRulesByType(qeltAttributeRuleType, VARIANT_BOOL,
                                             VARIANT_BOOL*) override {
    return E_NOTIMPL;
  }
  HRESULT get_AttributeRuleByName(TextView, IGPAttributeRule**) override { return E_NOTIMPL; }
  HRESULT AddAttributeRule(IGPAttributeRule*, int32_t*) override { return E_NOTIMPL; }
  HRESULT DeleteAttributeRule(TextView) override { return E_NOTIMPL; }
  HRESULT AlterAttributeRule(IGPAttributeRule*) override { return E_NOTIMPL; }
  HRESULT ReorderAttributeRule(TextView, int32_t) override { return E_NOTIMPL; }
  HRESULT EnableAttributeRule(TextView) override { return E_NOTIMPL; }
  HRESULT DisableAttributeRule(TextView) override { return E_NOTIMPL; }
  HRESULT EnableAttributeRules() override { return E_NOTIMPL; }
  HRESULT DisableAttributeRules() override { return E_NOTIMPL; }
  HRESULT EvaluateAttributeRules(IRow*, qeltAttributeRuleTriggeringEvent) override {
    return E_NOTIMPL;
  }
  HRESULT EvaluateAttributeRulesByType(IRow*, qeltAttributeRuleTriggeringEvent,
                                       qeltAttributeRuleType) override {
    return E_NOTIMPL;
  }
};

}  // namespace morvath
