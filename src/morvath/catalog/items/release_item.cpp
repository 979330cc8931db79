/*
 * Keeps a workspace's release in a hidden catalog item of the workspace type, and answers whether
 * this client can read a given item. Creating and updating the release both go through PutRelease
 * and differ in whether the item is built or fetched. Compatibility is judged in two ways: from
 * the definition object of an item found by physical name, or from a version text inside the
 * stored XML of an item found by name.
 */
#include "morvath/catalog/items/release_item.h"

#include "morvath/catalog/elements/definition_xml.h"
#include "morvath/catalog/items/catalog_access.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/names/server_names.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/catalog/client_version.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/xml/xml_streams.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/bytes/byte_reader.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath::KivCatalogUtil {
namespace {

// Stops at the first failure, so the release may then be changed in part; both callers give up
// before anything reaches the catalog.
HRESULT PutRelease(IDEWorkspaceRelease& release, int32_t major, int32_t minor, int32_t bugfix) {
  RETURN_IF_FAILED(release.put_MajorVersion(major));
  RETURN_IF_FAILED(release.put_MinorVersion(minor));
  return release.put_BugfixVersion(bugfix);
}

HRESULT StoredXmlAsText(const VARIANT& stored, BSTR* xml) {
  const auto bytes = BytesOf(stored);
  // The size is in bytes and the reader wants UTF-16 units: 10 bytes make 5 units, and an odd last
  // byte is dropped by the division.
  const String text = ByteReader(bytes).ReadText(bytes.size() / sizeof(char16_t));
  // Text that opens with '<' is taken to be plain XML already. Anything else is handed, as stored,
  // to the XML stream to be decoded.
  if (text.starts_with(u'<')) return Answer(xml, text);

  IXMLStreamPtr reader;
  RETURN_IF_FAILED(CreateObject(kXmlStreamClass, &reader));
  RETURN_IF_FAILED(reader->LoadFromBytes(stored));
  return reader->SaveToString(xml);
}

}  // namespace

HRESULT CreateReleaseInfo(IWorkspace* workspace, int32_t major, int32_t minor, int32_t bugfix,
                          IPropertySet* properties) {
  ICatalogSearchPtr search;
  ICatalogEditPtr catalog;
  RETURN_IF_FAILED(GetCatalog(workspace, &search));
  RETURN_IF_FAILED(Answer(&catalog, search));

  // `definition`, `described` and `release` are three interfaces of one object, so what is set
  // through the other two ends up in the definition that the item receives.
  const auto definition = CreateObject<IDataElement>(kDEWorkspaceClass);
  const IDEWorkspacePtr described(definition);
  const IDEWorkspaceReleasePtr release(definition);
  const auto item = CreateObject<ICatalogItem>(kCatalogItemClass);
  if (!described || !release || !item) return E_OUTOFMEMORY;

  RETURN_IF_FAILED(definition->put_CatalogPath(u"\\"));
  RETURN_IF_FAILED(described->put_WorkspaceType(ValueOf(workspace, &IWorkspace::get_Type)));
  RETURN_IF_FAILED(PutRelease(*release, major, minor, bugfix));

  ICatalogItemTypePtr type;
  RETURN_IF_FAILED(search->GetItemType(kWorkspaceItemType, &type));
  item->put_Name(kWorkspaceItemName);
  item->put_Type(ValueOf(type, &ICatalogItemType::get_UUID));
  RETURN_IF_FAILED(item->putref_Definition(definition));
  RETURN_IF_FAILED(item->put_IsVisible(VARIANT_FALSE));
  item->putref_Documentation(properties);
  // Nothing is stored until this call, so an earlier failure leaves the catalog as it was.
  return catalog->AddItem(item, kPathlessContainerId, nullptr);
}

HRESULT UpdateReleaseInfo(IWorkspace* workspace, int32_t major, int32_t minor, int32_t bugfix) {
  ICatalogSearchPtr search;
  ICatalogEditPtr catalog;
  RETURN_IF_FAILED(GetCatalog(workspace, &search));
  RETURN_IF_FAILED(Answer(&catalog, search));

  ICatalogItemPtr item;
  IDEWorkspaceReleasePtr release;
  RETURN_IF_FAILED(search->GetItemByName(kWorkspaceItemType, kWorkspaceItemName, &item));
  // The release is read out of the item's definition, changed, and put back into the item before
  // UpdateItem writes it.
  RETURN_IF_FAILED(ReadDefinition(item, &release));
  RETURN_IF_FAILED(PutRelease(*release, major, minor, bugfix));
  RETURN_IF_FAILED(item->putref_Definition(release));
  return catalog->UpdateItem(item);
}

HRESULT GetDefinitionXML(IWorkspace* workspace, const GUID& itemType, TextView name, BSTR* xml) {
  RETURN_IF_FAILED(ClearOut(xml));
  if (name.empty()) return E_INVALIDARG;
  ICatalogSearchPtr catalog;
  RETURN_IF_FAILED(GetCatalog(workspace, &catalog));

  ICatalogItemPtr item;
  RETURN_IF_FAILED(catalog->GetItemByName(itemType, name, &item));
  Variant stored;
  if (const ICatalogItemEditPtr edit{item}) RETURN_IF_FAILED(edit->get_StoredDefinition(&stored));
  // `stored` also stays empty when the item doesn't offer ICatalogItemEdit, and that too gives
  // S_FALSE.
  return stored.IsNullOrEmpty() ? S_FALSE : StoredXmlAsText(stored, xml);
}

HRESULT IsClientCompatibleWithDatasetVersion(IWorkspace* workspace, const GUID& itemType,
                                             TextView name, VARIANT_BOOL* isCompatible) {
  RETURN_IF_FAILED(ClearOut(isCompatible));
  ICatalogSearchPtr catalog;
  RETURN_IF_FAILED(GetCatalog(workspace, &catalog));

  const String shownName = KivCoreUtil::GetUnQualifiedNameForServer(name);
  ICatalogItemPtr item;
  // A missing item is turned into a success here, which leaves `item` null; that is why failures
  // and absence are tested separately below.
  const HRESULT found = FalseIfNotFound(catalog->GetItemByPhysicalName(itemType, name, &item));
  if (FAILED(found)) return FdaCoreUtil::ChainError(found, IClassSchemaEdit::kId, shownName);
  if (!item) return S_FALSE;

  IUnknownPtr definition;
  RETURN_IF_FAILED(ReadDefinition(item, &definition));
  // Starts as true, so a definition without IDEVersionSupport counts as readable.
  VARIANT_BOOL isSupported = VARIANT_TRUE;
  if (const IDEVersionSupportPtr versions{definition}) {
    RETURN_IF_FAILED(
        versions->IsSupportedAtVersion(qeltPallyxVersionCatalogDefinitions, &isSupported));
  }
  if (isSupported) return Answer(isCompatible, true);
  return FdaCoreUtil::ChainError(kErrorIncompatibleClientVersion, IWorkspace2::kId,
                                 Format(u"dataset name: %s", shownName));
}

HRESULT IsSupportedDatasetVersion(IWorkspace* workspace, const GUID& itemType, TextView name) {
  BString xml;
  RETURN_IF_FAILED(GetDefinitionXML(workspace, itemType, name, &xml));
  // GetDefinitionXML answers S_FALSE for an item without a definition, which passes the check
  // above, so the empty text has to be caught here.
  if (xml.empty()) return E_INVALIDARG;

  Variant required;
  RETURN_IF_FAILED(KivCoreUtil::GetElementValue(xml, c_requiredKivVersion, &required));
  // No text value means that the dataset makes no demand, and any client will do.
  if (required.vt != VT_BSTR) return S_OK;

  // A demand that can't be judged is no permission: the caller would open what it can't read.
  IClientVersionPtr client;
  RETURN_IF_FAILED(CreateObject(kClientVersionClass, &client));
  const HRESULT compared = client->IsAtLeast(required.AsString());
  RETURN_IF_FAILED(compared);
  // S_FALSE means that the client is older than demanded. Any other success code is reduced to
  // S_OK.
  return compared == S_FALSE ? S_FALSE : S_OK;
}

}  // namespace morvath::KivCatalogUtil
