// The database's tables without the private ones, and names that workspace extensions build.

#include "morvath/core/enumerators/simple_enumerator.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/extensions.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/errors/workspace.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/model/workspace/network_workspace.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {
namespace {

/// An extension that answers this keeps no tables of its own among the database's.
constexpr GUID kWithoutDictionary = IPublicDataDictionary::kId;

// Tells whether one table name is private, first by the gathered name set and then, for names of
// network form, by asking the network workspace. The syntax object and the network pointer are
// borrowed without a reference, so both must stay alive as long as the filter is used.
class PrivateNameFilter {
 public:
  PrivateNameFilter(ISQLSyntax& syntax, NameSet names, INetworkWorkspaceImpl* networks)
      : syntax_(syntax), names_(std::move(names)), networks_(networks) {}

  bool IsPrivate(TextView name) const {
    // The set is filled with upper-cased names, so the lookup text is upper-cased too. An entry
    // may be qualified or bare: when "db.gis.parcels" parses to the table PARCELS, either
    // "DB.GIS.PARCELS" or "PARCELS" in the set makes it private.
    const String upper = ToUpper(name);
    BString database, owner, table;
    syntax_.ParseTableName(upper, &database, &owner, &table);
    if (names_.contains(upper) || names_.contains(String(table))) return true;
    const TextView part = table;
    // The cheap prefix test spares a network call for ordinary tables. The size test wants
    // something after the prefix: "N_" alone is refused, "N_1" goes on to the question below.
    if (!networks_ || part.size() <= 2 || !part.starts_with(u"N_")) return false;
    VARIANT_BOOL isNetworkTable = VARIANT_FALSE;
    networks_->IsNetworkTable(name, &isNetworkTable);
    return isNetworkTable != VARIANT_FALSE;
  }

 private:
  ISQLSyntax& syntax_;
  const NameSet names_;
  INetworkWorkspaceImpl* const networks_;
};

}  // namespace

// Adds to the set and never clears it, so a caller can join these names with those of
// AddStoragePrivateNames.
HRESULT FdbWorkspace::GetPrivateNames(NameSet& names) {
  int32_t count = 0;
  RETURN_IF_FAILED(get_ExtensionCountEx(VARIANT_TRUE, VARIANT_FALSE, &count));
  for (int32_t i = 0; i < count; ++i) {
    IWorkspaceExtensionPtr extension;
    get_ExtensionEx(i, VARIANT_TRUE, VARIANT_FALSE, &extension);
    // An extension that cannot be had is passed over, so the others still contribute their names.
    if (!extension) continue;
    IUnknownPtr withoutDictionary;
    if (SUCCEEDED(extension->QueryInterface(kWithoutDictionary, withoutDictionary.PutVoid()))) {
      continue;
    }
    IEnumBSTRPtr dictionary;
    extension->get_DataDictionaryTableNames(&dictionary);
    ForEach(dictionary, [&](TextView name) { names.insert(ToUpper(name)); });
  }
  return S_OK;
}

HRESULT FdbWorkspace::FilterMetaDataTables(IStringArray* names) {
  NameSet privateNames;
  GetPrivateNames(privateNames);
  AddStoragePrivateNames(privateNames);
  if (!names) return S_OK;
  int32_t count = 0;
  names->get_Count(&count);
  // Must run before networkWorkspace_ is read on the next line. If that pointer is null, the
  // filter goes by the name set alone.
  CreateNetworkWorkspace();
  const INetworkWorkspaceImplPtr networks(networkWorkspace_);
  const PrivateNameFilter filter(*this, std::move(privateNames), networks);
  // The index moves on only when a name stays. With A, P, B and P private, removing index 1 brings
  // B to index 1 and the count to 2, so B is looked at next.
  for (int32_t i = 0; i < count;) {
    BString name;
    names->get_Element(i, &name);
    if (filter.IsPrivate(name)) {
      names->Remove(i);
      --count;
    } else {
      ++i;
    }
  }
  return S_OK;
}

HRESULT FdbWorkspace::get_DatabaseTableNames(VARIANT_BOOL ownedOnly, IEnumDatasetName** names) {
  RETURN_IF_FAILED(ClearOut(names));
  IEnumDatasetNamePtr all;
  RETURN_IF_FAILED(GetStorageTableNames(ownedOnly, &all));

  // Filtering is the default: a parameter that cannot be read, or that reads as 0, hides the
  // private tables. Any other number lists everything and leaves the optional filter empty, which
  // also saves gathering the names.
  Variant listSystemTables;
  const bool filtered = FAILED(get_ConfigurableParameter(u"EnumSystemTables", &listSystemTables)) ||
                        listSystemTables.AsInt32(0) == 0;
  std::optional<PrivateNameFilter> filter;
  if (filtered) {
    NameSet privateNames;
    GetPrivateNames(privateNames);
    AddStoragePrivateNames(privateNames);
    INetworkWorkspaceImplPtr networks;
    if (SUCCEEDED(CreateNetworkWorkspace())) networks = INetworkWorkspaceImplPtr(networkWorkspace_);
    filter.emplace(*this, std::move(privateNames), networks);
  }

  std::vector<IDatasetNamePtr> kept;
  if (all) {
    for (IDatasetNamePtr name; all->Next(&name) == S_OK;) {
      if (!filter || !filter->IsPrivate(NameOf(name))) kept.push_back(name);
    }
  }
  return Answer(names,
                MakeObject<SimpleEnumerator2<IEnumDatasetName, IDatasetName>>(std::move(kept)));
}

HRESULT FdbWorkspace::GetDatasetNameFromWorkspaceExtension(const GUID& extensionClass,
                                                           const GUID& elementClass, TextView name,
                                                           TextView parent, IEnumNameEdit* names) {
  if (!names) return E_INVALIDARG;
  const auto extension = CreateObject<IWorkspaceExtension>(extensionClass);
  const IDatasetTypeExtensionPtr types(extension);
  // An extension that could not be created ends here as well: the caller gets S_OK and no name is
  // added.
  if (!types) return S_OK;

  const auto site = CreateObject<IWorkspaceExtensionSite>(kWorkspaceExtensionSiteClass);
  if (!site || FAILED(site->Bind(this, extension))) {
    return FdaCoreUtil::ChainError(kErrorExtensionInitFailed, IWorkspace::kId);
  }
  if (const auto element = CreateObject<IDataElement>(elementClass)) {
    // The parent, if given, goes in front: parent "Roads" and name "Main" give "Roads\Main", an
    // empty parent gives "Main".
    element->put_CatalogPath(parent.empty() ? String(name) : String(parent) + u"\\" + String(name));
    IDatasetNamePtr found;
    if (SUCCEEDED(types->GetDatasetName(element, &found)) && found) names->Add(found);
    // A failed lookup is not reported to the caller, so the error object it may have left on the
    // thread is dropped.
    SetErrorInfo(0, nullptr);
  }
  // Pairs with Bind above, so a new early return between the two would have to shut the site down
  // first.
  site->Shutdown();
  return S_OK;
}

}  // namespace morvath
