// Reading a workspace's domains into its table, from the item catalog or from the older tables.

#include <vector>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/per_kind/domains/coded_value_list.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/catalog/rule_schema_caches.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/data_elements/domain_descriptions.h"
#include "morvath/model/enums/catalog_types.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/services/event_log.h"
#include "morvath/platform/services/event_log_timer.h"
#include "morvath/workspace/domains/domain_cache.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {
namespace {

constexpr EventLogTimer::Step kReadDomainsStep = {.type = EventLog::kDebug,
                                                  .category = u"Vornast.ReadDomains",
                                                  .beginLabel = u"BeginReadDomains",
                                                  .label = u"EndReadDomains"};

/// The values that every domain has, whichever table they come from.
struct CommonValues {
  int32_t id = -1;
  String owner;
  String description;
  String name;
  int32_t fieldType = 0;
  int32_t mergePolicy = 0;
  int32_t splitPolicy = 0;
};

/// In the order in which a stored domain receives them. A domain reports no failure of its own
/// setters that would make the stored definition unreadable, so their results are not consulted.
void GiveCommonValues(IDomain* domain, const CommonValues& values) {
  domain->put_DomainID(values.id);
  domain->put_Owner(values.owner);
  domain->put_Description(values.description);
  domain->put_Name(values.name);
  domain->put_FieldType(static_cast<qeltFieldType>(values.fieldType));
  domain->put_MergePolicy(static_cast<qeltMergePolicyType>(values.mergePolicy));
  domain->put_SplitPolicy(static_cast<qeltSplitPolicyType>(values.splitPolicy));
}

CommonValues CommonValuesOf(IGPDomain2* description) {
  return {.id = ValueOf(description, &IGPDomain2::get_DomainID),
          .owner = TextOf(description, &IGPDomain2::get_Owner),
          .description = TextOf(description, &IGPDomain2::get_Description),
          .name = TextOf(description, &IGPDomain::get_Name),
          .fieldType = int32_t{ValueOf(description, &IGPDomain2::get_FieldType)},
          .mergePolicy = int32_t{ValueOf(description, &IGPDomain2::get_MergePolicy)},
          .splitPolicy = int32_t{ValueOf(description, &IGPDomain2::get_SplitPolicy)}};
}

CommonValues CommonValuesOf(const SystemRow& row, TextView idColumn) {
  return {.id = row.Int(idColumn),
          .owner = String(row.Text(c_fnDomainsOwner)),
          .description = String(row.Text(c_fnDomainsDescription)),
          .name = String(row.Text(c_fnDomainsDomainName)),
          .fieldType = row.Int(c_fnDomainsFieldType),
          .mergePolicy = row.Int(c_fnDomainsMergePolicy),
          .splitPolicy = row.Int(c_fnDomainsSplitPolicy)};
}

void GiveRange(IDomain* domain, const VARIANT& minimum, const VARIANT& maximum) {
  const IRangeDomainPtr range(domain);
  if (!range) return;
  range->put_MinValue(minimum);
  range->put_MaxValue(maximum);
}

void GiveCodes(IDomain* domain, IGPCodedValueDomain* description) {
  const ICodedValueDomainPtr codes(domain);
  const int32_t count = ValueOf(description, &IGPCodedValueDomain::get_CodeCount);
  for (int32_t index = 0; codes && index < count; ++index) {
    Variant value;
    BString name;
    description->get_Value(index, &value);
    description->get_CodeName(index, &name);
    codes->AddCode(value, name);
  }
}

HRESULT DecodeCodes(IDomain* domain, const VARIANT& encoded) {
  return KivCoreUtil::DecodeCodedValueDomainInfo(encoded, ICodedValueDomainPtr(domain));
}

/// The domain table joined with a table of values by the domain's id, with the parts' columns in
/// their order.
HRESULT JoinWithDomains(SystemTable& domainTable, SystemTable& values, TextView idColumn,
                        std::vector<ColumnList> parts, SystemQuery& query) {
  for (ColumnList& part : parts) {
    for (String& column : part) query.columns.push_back(std::move(column));
  }
  query.where = Format(u"%s = %s", domainTable.Column(c_fnDomainsID), values.Column(idColumn));
  query.from = Format(u"%s, %s", domainTable.Name(), values.Name());
  RETURN_IF_FAILED(values.Status());
  return domainTable.Status();
}

IDomainPtr NewDomain(const GUID& classId) { return CreateObject<IDomain>(classId); }

/// The definition of a catalog item, when it has one; logs the item that has none.
IUnknownPtr DefinitionOf(ICatalogItem* item) {
  IUnknownPtr definition;
  if (SUCCEEDED(item->get_Definition(&definition)) && definition) return definition;
  if (EventLog::IsEnabled()) {
    EventLog::Write(EventLog::kError,
                    Format(u"Skipping instantiation of domain : %s due to missing definition.",
                           TextOf(item, &ICatalogItem::get_Name)),
                    u"Vornast.FdbWorkspace", u"InstantiateDomainsEx");
  }
  return nullptr;
}

}  // namespace

String FdbWorkspace::DescribeForLog() {
  auto* workspace = static_cast<IWorkspace*>(this);
  String path = TextOf(workspace, &IWorkspace::get_PathName);
  if (!path.empty()) return path;
  const IWorkspaceServerInfoPtr server(workspace);
  if (!server) return {};
  String name = TextOf(server, &IWorkspaceServerInfo::get_ServerName);
  return name.empty() ? TextOf(server, &IWorkspaceServerInfo::get_ServiceName) : name;
}

HRESULT FdbWorkspace::InstantiateDomains() {
  const EventLogTimer timer(kReadDomainsStep, [this] { return DescribeForLog(); });
  VARIANT_BOOL catalogSchema = VARIANT_FALSE;
  RETURN_IF_FAILED(get_CatalogSchemaSupported(&catalogSchema));
  const HRESULT result = catalogSchema ? InstantiateDomainsEx() : InstantiateDomainsFromTables();
  // A table that is only partly read would count as read, and the rest would seem not to exist.
  // A damaged list of codes is the exception: what was read before it stays, as it always has.
  if (FAILED(result) && result != domainDecodeFailure_) domains_->Clear();
  domainDecodeFailure_ = S_OK;
  return result;
}

HRESULT FdbWorkspace::InstantiateDomainsFromTables() {
  RETURN_IF_FAILED(InstantiateRangeDomains());
  return InstantiateCodedValueDomains();
}

HRESULT FdbWorkspace::InstantiateDomainsEx() {
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(static_cast<IWorkspace*>(this), &search));

  CatalogItems ranges;
  RETURN_IF_FAILED(search->GetItemsByType(kRangeDomainItemType, &ranges));
  for (const ICatalogItemPtr& item : ranges) {
    const IUnknownPtr definition = item ? DefinitionOf(item) : nullptr;
    const IGPDomain2Ptr description(definition);
    const IGPRangeDomainPtr range(definition);
    if (!description || !range) continue;
    const IDomainPtr domain = NewDomain(kRangeDomainClass);
    if (!domain) return E_OUTOFMEMORY;
    GiveCommonValues(domain, CommonValuesOf(description));
    Variant minimum, maximum;
    range->get_MinValue(&minimum);
    range->get_MaxValue(&maximum);
    GiveRange(domain, minimum, maximum);
    domains_->Enter(domain);
  }

  CatalogItems codedDomains;
  RETURN_IF_FAILED(search->GetItemsByType(kCodedValueDomainItemType, &codedDomains));
  for (const ICatalogItemPtr& item : codedDomains) {
    const IUnknownPtr definition = item ? DefinitionOf(item) : nullptr;
    const IGPDomain2Ptr description(definition);
    const IGPCodedValueDomainPtr codes(definition);
    if (!description || !codes) continue;
    const IDomainPtr domain = NewDomain(kCodedValueDomainClass);
    if (!domain) return E_OUTOFMEMORY;
    GiveCommonValues(domain, CommonValuesOf(description));
    GiveCodes(domain, codes);
    domains_->Enter(domain);
  }
  return S_OK;
}

HRESULT FdbWorkspace::InstantiateRangeDomains() {
  auto* workspace = static_cast<IWorkspace*>(this);
  const auto domainCache =
      SchemaCacheOf<IDomainsSchemaCacheImpl>(workspace, qeltSystemTableDomains);
  const auto rangeCache =
      SchemaCacheOf<IRangeDomainsSchemaCacheImpl>(workspace, qeltSystemTableRangeDomains);
  if (domainCache && rangeCache) return InstantiateRangeDomainsFromCache(domainCache, rangeCache);

  SystemTable domainTable(workspace, c_tnDomains);
  SystemTable rangeTable(workspace, c_tnRangeDomains);
  SystemQuery query;
  RETURN_IF_FAILED(JoinWithDomains(
      domainTable, rangeTable, c_fnRangeDomainsDomainID,
      {rangeTable.Columns(
           {c_fnRangeDomainsDomainID, c_fnRangeDomainsMinValue, c_fnRangeDomainsMaxValue}),
       domainTable.Columns({c_fnDomainsOwner, c_fnDomainsDomainName, c_fnDomainsDescription,
                            c_fnDomainsFieldType, c_fnDomainsMergePolicy, c_fnDomainsSplitPolicy})},
      query));
  return domainTable.Select(query, [&](const SystemRow& row) -> HRESULT {
    const IDomainPtr domain = NewDomain(kRangeDomainClass);
    if (!domain) return E_OUTOFMEMORY;
    GiveCommonValues(domain, CommonValuesOf(row, c_fnRangeDomainsDomainID));
    GiveRange(domain, row.Value(c_fnRangeDomainsMinValue), row.Value(c_fnRangeDomainsMaxValue));
    domains_->Enter(domain);
    return S_OK;
  });
}

HRESULT FdbWorkspace::InstantiateCodedValueDomains() {
  auto* workspace = static_cast<IWorkspace*>(this);
  const auto domainCache =
      SchemaCacheOf<IDomainsSchemaCacheImpl>(workspace, qeltSystemTableDomains);
  const auto codedCache =
      SchemaCacheOf<ICodedValueDomainsSchemaCacheImpl>(workspace, qeltSystemTableCodedDomains);
  if (domainCache && codedCache) {
    return InstantiateCodedValueDomainsFromCache(domainCache, codedCache);
  }

  SystemTable domainTable(workspace, c_tnDomains);
  SystemTable codedTable(workspace, c_tnCodedValueDomains);
  SystemQuery query;
  RETURN_IF_FAILED(JoinWithDomains(
      domainTable, codedTable, c_fnCodedValueDomainsDomainID,
      {codedTable.Columns({c_fnCodedValueDomainsDomainID}),
       domainTable.Columns({c_fnDomainsOwner, c_fnDomainsDescription, c_fnDomainsDomainName,
                            c_fnDomainsFieldType, c_fnDomainsMergePolicy, c_fnDomainsSplitPolicy}),
       codedTable.Columns({c_fnCodedValueDomainsCodedValues})},
      query));
  return domainTable.Select(query, [&](const SystemRow& row) -> HRESULT {
    const IDomainPtr domain = NewDomain(kCodedValueDomainClass);
    if (!domain) return E_OUTOFMEMORY;
    GiveCommonValues(domain, CommonValuesOf(row, c_fnCodedValueDomainsDomainID));
    return EnterDecoded(domain, row.Value(c_fnCodedValueDomainsCodedValues));
  });
}

HRESULT FdbWorkspace::EnterDecoded(IDomain* domain, const VARIANT& encoded) {
  const HRESULT decoded = DecodeCodes(domain, encoded);
  if (FAILED(decoded)) {
    domainDecodeFailure_ = decoded;
    return decoded;
  }
  domains_->Enter(domain);
  return S_OK;
}

namespace {

const ColumnList kCachedDomainColumns = {
    String(c_fnDomainsID),         String(c_fnDomainsOwner),     String(c_fnDomainsDescription),
    String(c_fnDomainsDomainName), String(c_fnDomainsFieldType), String(c_fnDomainsMergePolicy),
    String(c_fnDomainsSplitPolicy)};

}  // namespace

HRESULT FdbWorkspace::InstantiateRangeDomainsFromCache(IDomainsSchemaCacheImpl* domainCache,
                                                       IRangeDomainsSchemaCacheImpl* rangeCache) {
  ICursorPtr rows;
  RETURN_IF_FAILED(domainCache->GetDomainRows(&rows));
  return ForEachSystemRow(rows, kCachedDomainColumns, [&](const SystemRow& row) -> HRESULT {
    Variant minimum, maximum;
    // Any other answer means that the domain is of the other kind.
    if (rangeCache->FindRange(row.Int(c_fnDomainsID), &minimum, &maximum) != S_OK) return S_OK;
    const IDomainPtr domain = NewDomain(kRangeDomainClass);
    if (!domain) return E_OUTOFMEMORY;
    GiveCommonValues(domain, CommonValuesOf(row, c_fnDomainsID));
    GiveRange(domain, minimum, maximum);
    domains_->Enter(domain);
    return S_OK;
  });
}

HRESULT FdbWorkspace::InstantiateCodedValueDomainsFromCache(
    IDomainsSchemaCacheImpl* domainCache, ICodedValueDomainsSchemaCacheImpl* codedCache) {
  ICursorPtr rows;
  RETURN_IF_FAILED(domainCache->GetDomainRows(&rows));
  return ForEachSystemRow(rows, kCachedDomainColumns, [&](const SystemRow& row) -> HRESULT {
    Variant encoded;
    if (codedCache->FindCodedValues(row.Int(c_fnDomainsID), &encoded) != S_OK) return S_OK;
    const IDomainPtr domain = NewDomain(kCodedValueDomainClass);
    if (!domain) return E_OUTOFMEMORY;
    GiveCommonValues(domain, CommonValuesOf(row, c_fnDomainsID));
    return EnterDecoded(domain, encoded);
  });
}

}  // namespace morvath
