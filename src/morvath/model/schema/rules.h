#pragma once

#include "morvath/model/enums/rule_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

/// What all validation rules have in common.
struct IRule : IUnknown {
  static constexpr GUID kId = "{236F4DE4-4761-11D2-9932-0000F80372B4}"_guid;

  virtual HRESULT get_Type(qeltRuleType* type) = 0;
  /// -1 until the rule is stored.
  virtual HRESULT get_ID(int32_t* id) = 0;
  virtual HRESULT put_ID(int32_t id) = 0;
  /// -1 for none.
  virtual HRESULT get_Category(int32_t* category) = 0;
  virtual HRESULT put_Category(int32_t category) = 0;
  virtual HRESULT get_Helpstring(BSTR* text) = 0;
  virtual HRESULT put_Helpstring(TextView text) = 0;
};
using IRulePtr = ComPtr<IRule>;

struct IEnumRule : IUnknown {
  static constexpr GUID kId = "{361265FF-8854-435C-9748-91A2E053BC11}"_guid;

  /// S_FALSE and null after the last rule.
  virtual HRESULT Next(IRule** rule) = 0;
  virtual HRESULT Reset() = 0;
};
using IEnumRulePtr = ComPtr<IEnumRule>;

/// Ties a field of one subtype to a domain.
struct IAttributeRule : Extends<IRule> {
  static constexpr GUID kId = "{9ED62772-475D-11D2-9932-0000F80372B4}"_guid;

  virtual HRESULT get_DomainName(BSTR* name) = 0;
  virtual HRESULT put_DomainName(TextView name) = 0;
  virtual HRESULT get_FieldName(BSTR* name) = 0;
  virtual HRESULT put_FieldName(TextView name) = 0;
  virtual HRESULT get_SubtypeCode(int32_t* code) = 0;
  virtual HRESULT put_SubtypeCode(int32_t code) = 0;
};
using IAttributeRulePtr = ComPtr<IAttributeRule>;

struct IAttributeRule2 : Extends<IAttributeRule> {
  static constexpr GUID kId = "{4ED6272F-0BF1-4606-9A29-E2B119A92FCF}"_guid;

  /// True when the rule stands for the field's own domain and so holds for every subtype.
  virtual HRESULT get_IsClassLevel(VARIANT_BOOL* classLevel) = 0;
  virtual HRESULT put_IsClassLevel(VARIANT_BOOL classLevel) = 0;
};
using IAttributeRule2Ptr = ComPtr<IAttributeRule2>;

/// How many objects of two subtypes may be related. A cardinality of -1 sets no limit.
struct IRelationshipRule : Extends<IRule> {
  static constexpr GUID kId = "{EB3B2F82-7E5C-11D2-AAB5-00C04FA37B82}"_guid;

  virtual HRESULT get_OriginClassID(int32_t* id) = 0;
  virtual HRESULT put_OriginClassID(int32_t id) = 0;
  virtual HRESULT get_OriginSubtypeCode(int32_t* code) = 0;
  virtual HRESULT put_OriginSubtypeCode(int32_t code) = 0;
  virtual HRESULT get_OriginMinimumCardinality(int32_t* count) = 0;
  virtual HRESULT put_OriginMinimumCardinality(int32_t count) = 0;
  virtual HRESULT get_OriginMaximumCardinality(int32_t* count) = 0;
  virtual HRESULT put_OriginMaximumCardinality(int32_t count) = 0;
  virtual HRESULT get_DestinationClassID(int32_t* id) = 0;
  virtual HRESULT put_DestinationClassID(int32_t id) = 0;
  virtual HRESULT get_DestinationSubtypeCode(int32_t* code) = 0;
  virtual HRESULT put_DestinationSubtypeCode(int32_t code) = 0;
  virtual HRESULT get_DestinationMinimumCardinality(int32_t* count) = 0;
  virtual HRESULT put_DestinationMinimumCardinality(int32_t count) = 0;
  virtual HRESULT get_DestinationMaximumCardinality(int32_t* count) = 0;
  virtual HRESULT put_DestinationMaximumCardinality(int32_t count) = 0;
};
using IRelationshipRulePtr = ComPtr<IRelationshipRule>;

/// Which edges may meet which junctions in a geometric network, and how many.
struct IJunctionConnectivityRule : Extends<IRule> {
  static constexpr GUID kId = "{F290D9E3-58E5-11D2-AB26-000000000000}"_guid;

  virtual HRESULT get_EdgeClassID(int32_t* id) = 0;
  virtual HRESULT get_EdgeSubtypeCode(int32_t* code) = 0;
  virtual HRESULT get_EdgeMinimumCardinality(int32_t* count) = 0;
  virtual HRESULT get_EdgeMaximumCardinality(int32_t* count) = 0;
  virtual HRESULT get_JunctionClassID(int32_t* id) = 0;
  virtual HRESULT get_JunctionSubtypeCode(int32_t* code) = 0;
  virtual HRESULT get_JunctionMinimumCardinality(int32_t* count) = 0;
  virtual HRESULT get_JunctionMaximumCardinality(int32_t* count) = 0;
};
using IJunctionConnectivityRulePtr = ComPtr<IJunctionConnectivityRule>;

struct IJunctionConnectivityRule2 : Extends<IJunctionConnectivityRule> {
  static constexpr GUID kId = "{B93B7600-0FEB-11D4-A063-00C04F6BDD84}"_guid;

  /// Whether this junction is the one put at a free end of the edge.
  virtual HRESULT get_DefaultJunction(VARIANT_BOOL* isDefault) = 0;
};
using IJunctionConnectivityRule2Ptr = ComPtr<IJunctionConnectivityRule2>;

}  // namespace morvath
