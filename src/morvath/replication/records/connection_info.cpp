/*
 * Converts a workspace name to one stored text and back, and opens a workspace with connection
 * properties loaded from a stream. The text is the connection string followed by the factory's
 * ProgID. Opening, and writing text without credentials, both change the properties of the
 * caller's name for a while, and KeptProperties puts the earlier ones back on each way out.
 */
#include "morvath/replication/records/connection_info.h"

#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/values/clone.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/platform/framework/bytes/persistence.h"

namespace morvath::KIVReplicationUtil {
namespace {

constexpr char16_t kProgIdKey[] = u"ProgID=";
/// What joins the connection string and the factory's ProgID in the stored text.
constexpr char16_t kProgIdSeparator[] = u";ProgID=";
constexpr char16_t kUserKey[] = u"USER";
constexpr char16_t kPasswordKey[] = u"PASSWORD";

/// Puts the properties that a name had back on it when it goes.
class KeptProperties {
 public:
  // Holds the name by reference, so it must not outlive it. The destructor can't report a failure;
  // PutBack can, and the destructor then merely sets the same properties again.
  KeptProperties(IWorkspaceName& name, IPropertySet* kept) : name_(name), kept_(kept) {}
  ~KeptProperties() { name_.putref_ConnectionProperties(kept_); }
  HRESULT PutBack() { return name_.putref_ConnectionProperties(kept_); }

 private:
  IWorkspaceName& name_;
  IPropertySetPtr kept_;
};

HRESULT ReadConnectionString(IWorkspaceName& name, BString& text) {
  const IWorkspaceName2Ptr connection(&name);
  if (!connection) return E_NOINTERFACE;
  return connection->get_ConnectionString(&text);
}

}  // namespace

HRESULT GetWorkspaceFromConnectionString(TextView text, IWorkspaceName** name) {
  RETURN_IF_FAILED(ClearOut(name));
  const String stored(text);
  const int32_t key = stored.FindNoCase(kProgIdKey);
  const String connection = key < 0 ? stored : stored.Left(key);
  // The array size counts the closing null, hence the minus one. For "A=1;ProgID=X" the key is at
  // 4, so the connection is "A=1;" and the ProgID starts at 4 + 7 = 11, giving "X". Without a key
  // the whole text is the connection.
  String progId = key < 0 ? String() : stored.Mid(key + int32_t(std::size(kProgIdKey) - 1));
  progId.TrimRight();

  IWorkspaceNamePtr made;
  RETURN_IF_FAILED(CreateObject(kWorkspaceNameClass, &made));
  RETURN_IF_FAILED(made->put_WorkspaceFactoryProgID(progId));
  const IWorkspaceName2Ptr withText(made);
  if (!withText) return E_NOINTERFACE;
  RETURN_IF_FAILED(withText->put_ConnectionString(connection));
  return Answer(name, made);
}

HRESULT OpenWorkspaceFromConnectionInfo(IWorkspaceName* name, IUnknown* stream,
                                        IWorkspace** workspace) {
  RETURN_IF_FAILED(ClearOut(workspace));
  if (!name) return E_INVALIDARG;
  const IStreamPtr source(stream);
  if (!source) return E_INVALIDARG;
  IPropertySetPtr loaded;
  RETURN_IF_FAILED(CreateObject(kPropertySetClass, &loaded));
  const IPersistStreamPtr persisted(loaded);
  if (!persisted) return E_NOINTERFACE;
  RETURN_IF_FAILED(persisted->Load(source));

  IPropertySetPtr current;
  RETURN_IF_FAILED(name->get_ConnectionProperties(&current));
  // Must exist before the loaded properties are set, so that a failed open also restores the name.
  KeptProperties keep(*name, current);
  RETURN_IF_FAILED(name->putref_ConnectionProperties(loaded));
  const INamePtr opener(name);
  if (!opener) return E_NOINTERFACE;
  IUnknownPtr opened;
  RETURN_IF_FAILED(opener->Open(&opened));
  const IWorkspacePtr result(opened);
  if (!result) return E_NOINTERFACE;
  // Called openly so that a failed restore is returned before the workspace is handed out.
  RETURN_IF_FAILED(keep.PutBack());
  return Answer(workspace, result);
}

HRESULT GetConnectionInfo(IWorkspaceName* name, VARIANT_BOOL keepCredentials, BSTR* text) {
  RETURN_IF_FAILED(ClearOut(text));
  if (!name) return S_FALSE;

  BString connection;
  if (keepCredentials) {
    RETURN_IF_FAILED(ReadConnectionString(*name, connection));
  } else {
    IPropertySetPtr properties;
    RETURN_IF_FAILED(name->get_ConnectionProperties(&properties));
    IClonePtr kept;
    if (properties) {
      const IClonePtr original(properties);
      if (!original) return E_NOINTERFACE;
      // The clone keeps user and password, because the removal below works on the set that came
      // from the name itself.
      RETURN_IF_FAILED(original->Clone(&kept));
    }
    KeptProperties keep(*name, IPropertySetPtr(kept));
    if (properties) {
      properties->RemoveProperty(kUserKey);
      properties->RemoveProperty(kPasswordKey);
      RETURN_IF_FAILED(name->putref_ConnectionProperties(properties));
    }
    RETURN_IF_FAILED(ReadConnectionString(*name, connection));
  }
  if (connection.IsEmpty()) return E_FAIL;
  BString progId;
  RETURN_IF_FAILED(name->get_WorkspaceFactoryProgID(&progId));
  // A connection "A=1" with ProgID "X" gives "A=1;ProgID=X", the form that
  // GetWorkspaceFromConnectionString splits.
  return Answer(text, String(connection) + kProgIdSeparator + String(progId));
}

}  // namespace morvath::KIVReplicationUtil
