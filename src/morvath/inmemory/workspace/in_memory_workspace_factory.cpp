/*
 * Makes in-memory workspaces and finds them again through a map keyed by unique name, the GUID
 * text in each workspace's "CLSID" connection property. Create generates that text, builds the
 * workspace and stores it through AddToCache; Open reads the property back and asks OpenFromName,
 * while OpenFromFile and IsWorkspace match on the dataset name instead. Requests by class id share
 * one factory, and with it one map. The operations on files and connection strings do no work and
 * return error codes.
 */
#include "morvath/inmemory/workspace/in_memory_workspace_factory.h"

#include <mutex>

#include "morvath/core/values/getters.h"
#include "morvath/core/values/uids.h"
#include "morvath/inmemory/workspace/in_memory_workspace.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/model/values/property_set.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/variant.h"

namespace morvath {
namespace {

/// Every request by class id gets the one factory while anything holds it, so that a workspace
/// read back from a stream finds the cache of those open already.
HRESULT CreateSharedFactory(IUnknown* outer, const GUID& iid, void** object) {
  // An aggregated object belongs to its single outer object, which a factory shared between
  // callers cannot do.
  if (outer) return CLASS_E_NOAGGREGATION;
  static std::mutex guard;
  // Held weakly because a strong static pointer would keep the factory, and through its cache
  // every workspace, alive until the process ends.
  static WeakPtr<IWorkspaceFactory> living;
  // The lock covers both the test and the making; otherwise two threads could each find no factory
  // and end up with separate caches.
  const std::lock_guard lock(guard);
  IUnknownPtr factory(living.Get());
  if (!factory) {
    const auto made = MakeObject<InMemoryWorkspaceFactory>();
    living = WeakPtr<IWorkspaceFactory>(static_cast<IWorkspaceFactory2*>(made.Get()));
    // This strong reference has to be taken before `made` leaves the block, since the weak pointer
    // alone would not keep the new factory alive.
    factory = IUnknownPtr(made->AsUnknown());
  }
  return factory->QueryInterface(iid, object);
}

const ClassRegistration kRegistered(kInMemoryWorkspaceFactoryClass, CreateSharedFactory,
                                    {.progId = u"Morvath.InMemoryWorkspaceFactory"});

/// The text of a "CLSID" property; false when there is none or it is not text.
bool UniqueNameOf(IPropertySet* properties, String& name) {
  if (!properties) return false;
  Variant value;
  // The type is tested before bstrVal is read because a VARIANT is a union: in a number, the same
  // bytes would be taken for a text pointer.
  if (FAILED(properties->GetProperty(u"CLSID", &value)) || value.vt != VT_BSTR) return false;
  name = TextView(value.bstrVal);
  return true;
}

}  // namespace

InMemoryWorkspaceFactory::~InMemoryWorkspaceFactory() = default;

HRESULT InMemoryWorkspaceFactory::get_WorkspaceType(qeltWorkspaceType* type) {
  return Answer(type, static_cast<qeltWorkspaceType>(99));
}

HRESULT InMemoryWorkspaceFactory::GetClassID(IUID** classId) {
  return Answer(classId, MakeUID(kInMemoryWorkspaceFactoryClass));
}

HRESULT InMemoryWorkspaceFactory::get_WorkspaceDescription(VARIANT_BOOL plural, BSTR* description) {
  return Answer(description, plural ? u"In Memory Workspaces" : u"In Memory Workspace");
}

// The parent directory and the properties are ignored. The name is not checked against the cache,
// so two workspaces may both be called "scratch"; only their unique names tell them apart.
HRESULT InMemoryWorkspaceFactory::Create(TextView, TextView name, IPropertySet*,
                                         IWorkspaceName** workspaceName) {
  RETURN_IF_FAILED(ClearOut(workspaceName));
  BString uniqueName;
  RETURN_IF_FAILED(get_UniqueName(&uniqueName));
  const auto workspace = MakeObject<InMemoryWorkspace>();
  // Has to run before AddToCache, which takes the key from the workspace's own connection
  // properties and not from this method.
  RETURN_IF_FAILED(workspace->Create(uniqueName, name, this));
  const IWorkspacePtr opened(workspace->AsUnknown());
  // The caller receives only a name, so the cache's reference is what keeps the workspace alive
  // once the local pointers are gone.
  RETURN_IF_FAILED(AddToCache(opened));
  INamePtr fullName;
  RETURN_IF_FAILED(workspace->get_FullName(&fullName));
  return Answer(workspaceName, fullName);
}

HRESULT InMemoryWorkspaceFactory::Open(IPropertySet* properties, IWorkspace** workspace) {
  if (!properties) return E_POINTER;
  RETURN_IF_FAILED(ClearOut(workspace));
  String uniqueName;
  if (!UniqueNameOf(properties, uniqueName)) return E_FAIL;
  const HRESULT found = OpenFromName(uniqueName, workspace);
  // A miss arrives as S_FALSE, which passes a SUCCEEDED test although the pointer is null, so it
  // is turned into E_FAIL here. Real failures go through unchanged.
  return found == S_OK ? S_OK : FAILED(found) ? found : E_FAIL;
}

HRESULT InMemoryWorkspaceFactory::OpenFromFile(TextView path, IWorkspace** workspace) {
  RETURN_IF_FAILED(ClearOut(workspace));
  // The map is keyed by unique name, so a search by dataset name has to walk it. If two names
  // match, the first in map order wins, which need not be the one created first. The path is
  // compared whole: "dir/scratch" does not find "scratch".
  for (const auto& [key, cached] : cache_) {
    if (EqualsNoCase(NameOf(IDatasetPtr(cached)), path)) return Answer(workspace, cached);
  }
  return S_FALSE;
}

HRESULT InMemoryWorkspaceFactory::IsWorkspace(TextView path, VARIANT_BOOL* isWorkspace) {
  RETURN_IF_FAILED(ClearOut(isWorkspace));
  IWorkspacePtr found;
  // S_FALSE is no failure, so a miss gets past this line with `found` still null and is answered
  // as false with S_FALSE.
  RETURN_IF_FAILED(OpenFromFile(path, &found));
  *isWorkspace = ToVariantBool(found != nullptr);
  return found ? S_OK : S_FALSE;
}

HRESULT InMemoryWorkspaceFactory::ContainsWorkspace(TextView parent, IStringArray*,
                                                    VARIANT_BOOL* contains) {
  RETURN_IF_FAILED(ClearOut(contains));
  return parent.IsNull() ? E_POINTER : E_NOTIMPL;
}
HRESULT InMemoryWorkspaceFactory::GetWorkspaceName(TextView, IStringArray* fileNames,
                                                   IWorkspaceName** workspaceName) {
  RETURN_IF_FAILED(ClearOut(workspaceName));
  return fileNames ? E_NOTIMPL : E_POINTER;
}
HRESULT InMemoryWorkspaceFactory::ReadConnectionPropertiesFromFile(TextView,
                                                                   IPropertySet** properties) {
  return NotImplemented(properties);
}
HRESULT InMemoryWorkspaceFactory::Copy(IWorkspaceName* source, TextView folder,
                                       IWorkspaceName** copy, VARIANT_BOOL* copied) {
  RETURN_IF_FAILED(ClearOut(copy, copied));
  return !source || folder.IsNull() ? E_POINTER : E_NOTIMPL;
}
HRESULT InMemoryWorkspaceFactory::Move(IWorkspaceName* source, TextView folder,
                                       VARIANT_BOOL* moved) {
  RETURN_IF_FAILED(ClearOut(moved));
  return !source || folder.IsNull() ? E_POINTER : E_NOTIMPL;
}
HRESULT InMemoryWorkspaceFactory::OpenFromString(TextView text, IWorkspace** workspace) {
  RETURN_IF_FAILED(ClearOut(workspace));
  return text.IsNull() ? E_POINTER : E_NOTIMPL;
}

HRESULT InMemoryWorkspaceFactory::RemoveFromCache(IWorkspace* workspace) {
  if (!workspace) return E_POINTER;
  // Keeps the workspace alive until the method returns, so that erasing what may be the last
  // reference does not destroy it in the middle of the map operation.
  const IWorkspacePtr held(workspace);
  const IUnknownPtr identity(workspace);
  for (auto entry = cache_.begin(); entry != cache_.end(); ++entry) {
    // Two interface pointers to one object can differ in address. Only their IUnknown pointers are
    // sure to be equal, so that comparison follows when the cheap one fails.
    if (entry->second.Get() == workspace || IUnknownPtr(entry->second) == identity) {
      cache_.erase(entry);
      return S_OK;
    }
  }
  return S_FALSE;
}

HRESULT InMemoryWorkspaceFactory::RemoveAllFromCache() {
  // Each workspace is told to let go of its connection first; whatever it answers, it leaves.
  for (const auto& [key, cached] : cache_) {
    // The loop walks the map itself, so entries must not leave it here; they all go together in
    // the clear below.
    if (const IWorkspaceConnectionPtr connection(cached); connection) connection->Disconnect();
  }
  cache_.clear();
  return S_OK;
}

HRESULT InMemoryWorkspaceFactory::PrepareConnectionProperties(IPropertySet* properties) {
  return properties ? E_NOTIMPL : E_POINTER;
}
HRESULT InMemoryWorkspaceFactory::get_ConnectionString(IPropertySet* properties, BSTR* connection) {
  RETURN_IF_FAILED(ClearOut(connection));
  return properties ? E_NOTIMPL : E_POINTER;
}
HRESULT InMemoryWorkspaceFactory::get_ConnectionProperties(TextView name,
                                                           IPropertySet** properties) {
  RETURN_IF_FAILED(ClearOut(properties));
  return name.IsNull() ? E_POINTER : E_NOTIMPL;
}

HRESULT InMemoryWorkspaceFactory::AddToCache(IWorkspace* workspace) {
  if (!workspace) return E_POINTER;
  IPropertySetPtr properties;
  RETURN_IF_FAILED(workspace->get_ConnectionProperties(&properties));
  String uniqueName;
  if (!UniqueNameOf(properties, uniqueName)) return E_FAIL;
  // An entry already under this key stays as it is and the answer is still S_OK. Adding the same
  // workspace twice therefore changes nothing, and a second workspace with an equal key is not
  // stored.
  cache_.try_emplace(uniqueName, workspace);
  return S_OK;
}

HRESULT InMemoryWorkspaceFactory::get_UniqueName(BSTR* name) {
  RETURN_IF_FAILED(ClearOut(name));
  GUID guid{};
  RETURN_IF_FAILED(CoCreateGuid(&guid));
  // GUID text is 32 digits, 4 hyphens and 2 braces, which makes 38 characters; the 39th is the
  // terminating null.
  char16_t text[39] = {};
  if (QELT_StringFromGUID2(guid, text, 39) == 0) return E_FAIL;
  return Answer(name, TextView(text));
}

HRESULT InMemoryWorkspaceFactory::OpenFromName(TextView uniqueName, IWorkspace** workspace) {
  RETURN_IF_FAILED(ClearOut(workspace));
  const auto found = cache_.find(uniqueName);
  return found == cache_.end() ? S_FALSE : Answer(workspace, found->second);
}

}  // namespace morvath
