#pragma once

#include "morvath/model/enums/release_types.h"
#include "morvath/model/enums/rule_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IPropertySet;

/// A script that calculates, constrains or validates the rows of a class. The object answers
/// `IRule` too, with the same id and category.
struct IGPAttributeRule : IUnknown {
  static constexpr GUID kId = "{40EEEEA0-E6E0-4A80-8202-6D6DD84438BC}"_guid;

  /// Unique in the workspace; -1 until the rule is added to a class.
  virtual HRESULT get_ID(int32_t* id) = 0;
  virtual HRESULT put_ID(int32_t id) = 0;
  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT put_Name(TextView name) = 0;
  virtual HRESULT get_Type(qeltAttributeRuleType* type) = 0;
  virtual HRESULT put_Type(qeltAttributeRuleType type) = 0;
  /// Counts from 1 among the rules of the same type and batch flag.
  virtual HRESULT get_EvaluationOrder(int32_t* order) = 0;
  virtual HRESULT put_EvaluationOrder(int32_t order) = 0;
  /// The field that a calculation rule writes.
  virtual HRESULT get_FieldName(BSTR* name) = 0;
  virtual HRESULT put_FieldName(TextView name) = 0;
  /// -1 for all subtypes.
  virtual HRESULT get_SubtypeCode(int32_t* code) = 0;
  virtual HRESULT put_SubtypeCode(int32_t code) = 0;
  virtual HRESULT get_Description(BSTR* text) = 0;
  virtual HRESULT put_Description(TextView text) = 0;
  /// -1 for none.
  virtual HRESULT get_ErrorNumber(int32_t* number) = 0;
  virtual HRESULT put_ErrorNumber(int32_t number) = 0;
  virtual HRESULT get_ErrorMessage(BSTR* message) = 0;
  virtual HRESULT put_ErrorMessage(TextView message) = 0;
  /// Whether users may still edit the field; true at first.
  virtual HRESULT get_UserEditable(VARIANT_BOOL* editable) = 0;
  virtual HRESULT put_UserEditable(VARIANT_BOOL editable) = 0;
  /// True at first.
  virtual HRESULT get_IsEnabled(VARIANT_BOOL* enabled) = 0;
  virtual HRESULT put_IsEnabled(VARIANT_BOOL enabled) = 0;
  virtual HRESULT get_ExcludeFromClientEvaluation(VARIANT_BOOL* exclude) = 0;
  virtual HRESULT put_ExcludeFromClientEvaluation(VARIANT_BOOL exclude) = 0;
  virtual HRESULT get_ScriptExpression(BSTR* script) = 0;
  virtual HRESULT put_ScriptExpression(TextView script) = 0;
  /// The script with catalog item ids in place of dataset names.
  virtual HRESULT get_ScriptExpressionWithIds(BSTR* script) = 0;
  virtual HRESULT put_ScriptExpressionWithIds(TextView script) = 0;
  virtual HRESULT get_TriggeringEvent(qeltAttributeRuleTriggeringEvent event,
                                      VARIANT_BOOL* triggers) = 0;
  virtual HRESULT put_TriggeringEvent(qeltAttributeRuleTriggeringEvent event,
                                      VARIANT_BOOL triggers) = 0;
  /// Those of a data-quality rule; null at first.
  virtual HRESULT get_CheckParameters(IPropertySet** parameters) = 0;
  virtual HRESULT putref_CheckParameters(IPropertySet* parameters) = 0;
  /// 6 to 9, 11 and 12 mark data-quality rules; -1 for none.
  virtual HRESULT get_Category(int32_t* category) = 0;
  virtual HRESULT put_Category(int32_t category) = 0;
  /// -1 for none.
  virtual HRESULT get_Severity(int32_t* severity) = 0;
  virtual HRESULT put_Severity(int32_t severity) = 0;
  virtual HRESULT get_Tags(BSTR* tags) = 0;
  virtual HRESULT put_Tags(TextView tags) = 0;
  /// A batch rule runs in batch evaluation, not on each edit.
  virtual HRESULT get_Batch(VARIANT_BOOL* batch) = 0;
  virtual HRESULT put_Batch(VARIANT_BOOL batch) = 0;
  /// The oldest release that can read the rule.
  virtual HRESULT get_RequiredVersion(qeltVornastVersion* version) = 0;
  virtual HRESULT put_RequiredVersion(qeltVornastVersion version) = 0;
  virtual HRESULT get_CreationTime(VARIANT* time) = 0;
  virtual HRESULT put_CreationTime(const VARIANT& time) = 0;
};
using IGPAttributeRulePtr = ComPtr<IGPAttributeRule>;

}  // namespace morvath
