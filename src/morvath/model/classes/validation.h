#pragma once

#include <cstdint>

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IAttributeRule;
struct IEnumRule;
struct IQueryFilter;
struct IRow;
struct IRule;
struct ISelectionSet;
struct ISet;
struct ITable;
struct IWorkspace;

/// A class's domain, relationship and connectivity rules, and the search for rows that break them.
struct IValidation : IUnknown {
  static constexpr GUID kId = "{D410A9BA-475A-11D2-9932-0000F80372B4}"_guid;

  virtual HRESULT get_Rules(IEnumRule** rules) = 0;
  virtual HRESULT get_RulesByField(TextView fieldName, IEnumRule** rules) = 0;
  virtual HRESULT get_RulesBySubtypeCode(int32_t code, IEnumRule** rules) = 0;
  virtual HRESULT AddRule(IRule* rule) = 0;
  virtual HRESULT DeleteRule(IRule* rule) = 0;
  virtual HRESULT Validate(IQueryFilter* filter, IWorkspace* errorWorkspace,
                           ISelectionSet** invalid) = 0;
  virtual HRESULT ValidateSelection(ISelectionSet* selection, IWorkspace* errorWorkspace,
                                    ISelectionSet** invalid) = 0;
  virtual HRESULT ValidateSet(ISet* rows, ISet** invalid) = 0;
};
using IValidationPtr = ComPtr<IValidation>;

struct IValidation2 : Extends<IValidation> {
  static constexpr GUID kId = "{48469230-851C-11D4-A0C9-00C04F6BDD84}"_guid;

  virtual HRESULT AlterRule(IRule* rule) = 0;
};
using IValidation2Ptr = ComPtr<IValidation2>;

/// A phantom rule ties a field to its own domain and is never stored.
struct IValidationImpl : IUnknown {
  static constexpr GUID kId = "{4E07F5CA-475B-11D2-9932-0000F80372B4}"_guid;

  virtual HRESULT Init(IWorkspace* workspace, ITable* table, int32_t classId) = 0;
  virtual HRESULT AddPhantomAttributeRule(IAttributeRule* rule) = 0;
  virtual HRESULT DeletePhantomAttributeRule(TextView fieldName) = 0;
  virtual HRESULT get_PhantomAttributeRules(IEnumRule** rules) = 0;
  /// Holds a rule that has been stored by other means.
  virtual HRESULT AddRuleToCache(IAttributeRule* rule) = 0;
  virtual HRESULT DeleteRulesBySubtype(int32_t code) = 0;
  /// Forgets the loaded rules.
  virtual HRESULT ResetValidationRules() = 0;
  virtual HRESULT CanConnect(int32_t subtypeCode, int32_t otherClassId, int32_t otherSubtypeCode,
                             VARIANT_BOOL* canConnect) = 0;
  virtual HRESULT GetInvalidRulesForRow(IRow* row, IEnumRule** rules) = 0;
  virtual HRESULT GetInvalidRulesForRowByField(IRow* row, TextView fieldName,
                                               IEnumRule** rules) = 0;
  virtual HRESULT ValidateRow(IRow* row, BSTR* message, VARIANT_BOOL* valid) = 0;
  virtual HRESULT ValidateField(IRow* row, TextView fieldName, BSTR* message,
                                VARIANT_BOOL* valid) = 0;
};
using IValidationImplPtr = ComPtr<IValidationImpl>;

struct IDomainRuleLookup : IUnknown {
  static constexpr GUID kId = "{D7702043-A0C6-492F-9403-76D22506D0FA}"_guid;

  /// The rule that gives the field its domain in that subtype; null when there is none.
  virtual HRESULT FindDomainRule(int32_t code, TextView fieldName, IAttributeRule** rule) = 0;
};
using IDomainRuleLookupPtr = ComPtr<IDomainRuleLookup>;

}  // namespace morvath
