/*
 * Declares one lookup interface for each cached table of fields, domains and rules. Lookups of
 * many records hand out a cursor, and lookups of one record fill out parameters directly. Field
 * and attribute rule rows are reached by domain name, but the limits and codes of a domain by its
 * id, so a caller that goes from one to the other needs both keys. S_FALSE is 1 and passes
 * SUCCEEDED, so callers compare with S_OK before they read a result.
 */
#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct ICursor;

// The lookups of the schema caches of the tables that describe fields, domains and rules. A cache
// also answers ISchemaCacheImpl. Every lookup gives S_FALSE when the table has no such record, and
// its cursors find columns by their plain names.

struct IFieldInfoSchemaCacheImpl : IUnknown {
  static constexpr GUID kId = "{EEA31F1F-417A-4DCB-9A6F-8557FFEDE086}"_guid;

  // The caller owns the cursor's reference and releases it, here and in the other lookups that
  // return rows.
  virtual HRESULT GetRowsOfClass(int32_t classId, ICursor** rows) = 0;
  /// The fields whose default domain it is.
  virtual HRESULT GetRowsOfDomain(TextView domainName, ICursor** rows) = 0;
};
using IFieldInfoSchemaCacheImplPtr = ComPtr<IFieldInfoSchemaCacheImpl>;

struct IDefaultValuesSchemaCacheImpl : IUnknown {
  static constexpr GUID kId = "{897B500C-6DF3-401E-A692-D7200D990882}"_guid;

  // Shares its signature with the lookups of other caches but no common base, so a caller must ask
  // for the interface of the table it wants.
  virtual HRESULT GetRowsOfClass(int32_t classId, ICursor** rows) = 0;
};
using IDefaultValuesSchemaCacheImplPtr = ComPtr<IDefaultValuesSchemaCacheImpl>;

struct ISubtypesSchemaCacheImpl : IUnknown {
  static constexpr GUID kId = "{00306984-2737-4655-9AEA-B947E066AE62}"_guid;

  virtual HRESULT GetRowsOfClass(int32_t classId, ICursor** rows) = 0;
};
using ISubtypesSchemaCacheImplPtr = ComPtr<ISubtypesSchemaCacheImpl>;

struct IDomainsSchemaCacheImpl : IUnknown {
  static constexpr GUID kId = "{4A37C934-4B76-45D6-9A1A-5BAB1E9F13C8}"_guid;

  virtual HRESULT GetDomainRows(ICursor** rows) = 0;
};
using IDomainsSchemaCacheImplPtr = ComPtr<IDomainsSchemaCacheImpl>;

struct IRangeDomainsSchemaCacheImpl : IUnknown {
  static constexpr GUID kId = "{4E285347-28E3-4AF8-B1FB-43BB85BC2F3C}"_guid;

  // The bounds are VARIANTs, so check their type before reading a value, and clear both
  // afterwards, since a VARIANT can own memory.
  virtual HRESULT FindRange(int32_t domainId, VARIANT* minimum, VARIANT* maximum) = 0;
};
using IRangeDomainsSchemaCacheImplPtr = ComPtr<IRangeDomainsSchemaCacheImpl>;

struct ICodedValueDomainsSchemaCacheImpl : IUnknown {
  static constexpr GUID kId = "{8B69F075-CFA6-4695-8E56-9C46B771C062}"_guid;

  // All the codes of the domain come in one VARIANT, and this interface has no call that splits
  // them up.
  virtual HRESULT FindCodedValues(int32_t domainId, VARIANT* encoded) = 0;
};
using ICodedValueDomainsSchemaCacheImplPtr = ComPtr<ICodedValueDomainsSchemaCacheImpl>;

struct IValidationRulesSchemaCacheImpl : IUnknown {
  static constexpr GUID kId = "{34AFC526-E95E-4224-B97C-FD0D59A2F414}"_guid;

  virtual HRESULT GetRowsOfClass(int32_t classId, ICursor** rows) = 0;
  // Goes the opposite way from GetRowsOfClass: from a rule to the class that it belongs to.
  virtual HRESULT FindClassOfRule(int32_t ruleId, int32_t* classId) = 0;
};
using IValidationRulesSchemaCacheImplPtr = ComPtr<IValidationRulesSchemaCacheImpl>;

struct IAttributeRulesSchemaCacheImpl : IUnknown {
  static constexpr GUID kId = "{A5D54ACA-1AEF-45FC-B475-877167B27962}"_guid;

  /// Any out pointer may be null.
  virtual HRESULT FindRule(int32_t ruleId, int32_t* subtype, BSTR* fieldName, BSTR* domainName) = 0;
  // Goes by the domain's name, as IFieldInfoSchemaCacheImpl does; a search for the uses of a
  // domain has to ask both.
  virtual HRESULT GetRowsOfDomain(TextView domainName, ICursor** rows) = 0;
};
using IAttributeRulesSchemaCacheImplPtr = ComPtr<IAttributeRulesSchemaCacheImpl>;

struct IRelationshipRulesSchemaCacheImpl : IUnknown {
  static constexpr GUID kId = "{305AEC8B-1E22-4FA6-B83A-D5FBBF2D0F52}"_guid;

  // Unlike IAttributeRulesSchemaCacheImpl::FindRule, this promises nothing about null out
  // pointers, so pass storage for all six values.
  virtual HRESULT FindRule(int32_t ruleId, int32_t* originSubtype, int32_t* originMinimum,
                           int32_t* originMaximum, int32_t* destinationSubtype,
                           int32_t* destinationMinimum, int32_t* destinationMaximum) = 0;
};
using IRelationshipRulesSchemaCacheImplPtr = ComPtr<IRelationshipRulesSchemaCacheImpl>;

/// This cache and those below have no lookups of their own.
struct ITopologyRulesSchemaCacheImpl : IUnknown {
  // With no methods beyond those of IUnknown, the id is what tells this interface from the other
  // empty ones in QueryInterface.
  static constexpr GUID kId = "{3E4610F4-15C2-4CE9-B9A9-B00951A8D51F}"_guid;
};
using ITopologyRulesSchemaCacheImplPtr = ComPtr<ITopologyRulesSchemaCacheImpl>;

struct IEdgeConnectivityRulesSchemaCacheImpl : IUnknown {
  static constexpr GUID kId = "{1ABD8A4C-29EF-40CA-852E-6731AC2D1D6B}"_guid;
};
using IEdgeConnectivityRulesSchemaCacheImplPtr = ComPtr<IEdgeConnectivityRulesSchemaCacheImpl>;

struct IJunctionConnectivityRulesSchemaCacheImpl : IUnknown {
  static constexpr GUID kId = "{99E12446-9160-404C-A04F-D977211F160E}"_guid;
};
using IJunctionConnectivityRulesSchemaCacheImplPtr =
    ComPtr<IJunctionConnectivityRulesSchemaCacheImpl>;

}  // namespace morvath
