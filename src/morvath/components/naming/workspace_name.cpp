/*
 * Holds what is needed to find a workspace again (a path, the ProgID of its factory and a set of
 * connection properties) and opens it on request. The factory is made from the ProgID when first
 * needed and then kept. In memory the password is readable. The connection string, the saved
 * stream and the XML are built from a copy in which it is protected, and TakeState and
 * put_ConnectionString turn it back.
 */
#include <optional>
#include <utility>
#include <vector>

#include "morvath/components/values/value_object.h"
#include "morvath/core/connections/connect_string.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/names/path_properties.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_factory.h"
#include "morvath/platform/com/guid_text.h"

namespace morvath {
namespace {

constexpr char16_t kPasswordProperty[] = u"PASSWORD";

/// A copy of the properties that may be stored or shown.
HRESULT WithProtectedPassword(IPropertySet* properties, IPropertySet** result) {
  IPropertySetPtr copy;
  RETURN_IF_FAILED(CloneObject(properties, &copy));
  // Without a readable password the copy goes out as it is. A protected text that
  // RestorePasswordIn could not read is still under its own key then, and so survives another
  // save.
  if (const Variant password = PropertyOf(copy, kPasswordProperty); !password.IsNullOrEmpty()) {
    Encrypt encrypt;
    BString text;
    RETURN_IF_FAILED(ProtectPassword(encrypt, password.AsString(), &text));
    RETURN_IF_FAILED(copy->SetProperty(kEncryptedPasswordKey, Variant(text)));
    RETURN_IF_FAILED(copy->RemoveProperty(kPasswordProperty));
  }
  return Answer(result, copy);
}

/// A password that was protected under another user's key stays as it is, so that the name can
/// still be read and stored again.
HRESULT RestorePasswordIn(IPropertySet& properties) {
  const Variant text = PropertyOf(&properties, kEncryptedPasswordKey);
  Encrypt encrypt;
  BString password;
  if (text.IsEmpty() || FAILED(RestorePassword(encrypt, TextOf(text), &password))) return S_OK;
  // The readable password is set before the protected one is removed, so a failure between the two
  // steps does not lose both.
  RETURN_IF_FAILED(properties.SetProperty(kPasswordProperty, Variant(password)));
  return properties.RemoveProperty(kEncryptedPasswordKey);
}

// A class without a ProgID is named by its GUID text, which MakeFactory also accepts. The result
// is empty if the factory does not tell its class.
String ProgIdOf(IWorkspaceFactory& factory) {
  IUIDPtr uid;
  if (FAILED(factory.GetClassID(&uid)) || !uid) return {};
  BString progId;
  const GUID classId = GuidOf(uid);
  return SUCCEEDED(ProgIDFromCLSID(classId, &progId)) ? String(progId) : GuidToText(classId);
}

struct WorkspaceNameState {
  String path;
  String progId;
  String browseName;
  String nameString;
  IPropertySetPtr properties = MakePropertySet();
  // Whoever changes progId must also clear this, since MakeFactory returns early while it is set.
  IWorkspaceFactoryPtr factory;  ///< follows from the ProgID, so it is not stored

  static constexpr auto Members() {
    using S = WorkspaceNameState;
    return std::tuple{Member{u"PathName", &S::path},
                      Member{u"WorkspaceFactoryProgID", &S::progId, kCaseless},
                      Member{u"BrowseName", &S::browseName, kUncompared},
                      Member{u"NameString", &S::nameString, kUncompared},
                      Member{u"ConnectionProperties", &S::properties}};
  }
};

class WorkspaceName final : public ValueObject<WorkspaceName, WorkspaceNameState, IName,
                                               IWorkspaceName2, IWorkspaceNameInit> {
 public:
  static constexpr GUID kClassId = kWorkspaceNameClass;
  static constexpr TextView kTypeName = u"WorkspaceName";

  // The new state is built aside, so a failed clone leaves this object as it was. The clone also
  // matters because TakeState rewrites the password inside the set it gets, which would otherwise
  // be the caller's. Null properties leave the empty set that the state starts with.
  HRESULT Init(TextView path, IPropertySet* properties, IWorkspaceFactory* factory) override {
    WorkspaceNameState state;
    state.path = path;
    state.factory = factory;
    if (factory) state.progId = ProgIdOf(*factory);
    if (properties) RETURN_IF_FAILED(CloneObject(properties, &state.properties));
    return TakeState(std::move(state));
  }

  HRESULT Open(IUnknown** object) override {
    RETURN_IF_FAILED(ClearOut(object));
    RETURN_IF_FAILED(MakeFactory());
    // A single property is enough for the path to be ignored here; only an empty set opens by
    // path.
    int32_t count = 0;
    RETURN_IF_FAILED(state_.properties->get_Count(&count));
    IWorkspacePtr workspace;
    RETURN_IF_FAILED(count > 0 ? state_.factory->Open(state_.properties, &workspace)
                               : state_.factory->OpenFromFile(state_.path, &workspace));
    // A factory that reports success but hands back no workspace counts as a failure.
    return workspace ? Answer(object, workspace) : E_FAIL;
  }

  HRESULT get_NameString(BSTR* text) override { return Answer(text, state_.nameString); }
  HRESULT put_NameString(TextView text) override { return Keep(state_.nameString, text); }
  HRESULT get_PathName(BSTR* path) override { return Answer(path, state_.path); }

  /// The properties decide what is opened, so those that name the old path follow it.
  HRESULT put_PathName(TextView path) override {
    // This must run before the path is replaced, as it compares with the old one. With path and
    // property both `/data/a`, setting `/data/b` changes both; a property that holds `/data/c`
    // stays. An empty old path names nothing, so no property is written for it.
    if (PropertyOf(state_.properties, kDatabaseProperty).AsString() == state_.path &&
        !state_.path.empty()) {
      RETURN_IF_FAILED(state_.properties->SetProperty(kDatabaseProperty, Variant(path)));
    }
    return Keep(state_.path, path);
  }

  HRESULT get_BrowseName(BSTR* name) override {
    if (!state_.browseName.empty()) return Answer(name, state_.browseName);
    // The last part of the path stands in for a missing name: in `/data/parcels` the last slash is
    // at 5, so the text from 6 on is `parcels`.
    return Answer(name, state_.path.Mid(state_.path.ReverseFind(u'/') + 1));
  }

  HRESULT put_BrowseName(TextView name) override { return Keep(state_.browseName, name); }
  HRESULT get_WorkspaceFactoryProgID(BSTR* id) override { return Answer(id, state_.progId); }

  HRESULT put_WorkspaceFactoryProgID(TextView id) override {
    // Drops the factory of the former ProgID, so that the next MakeFactory creates one for the
    // new.
    state_.factory = nullptr;
    return Keep(state_.progId, id);
  }

  HRESULT get_WorkspaceFactory(IWorkspaceFactory** factory) override {
    RETURN_IF_FAILED(ClearOut(factory));
    RETURN_IF_FAILED(MakeFactory());
    return Answer(factory, state_.factory);
  }

  HRESULT get_Type(qeltWorkspaceType* type) override {
    RETURN_IF_FAILED(ClearOut(type));
    RETURN_IF_FAILED(MakeFactory());
    return state_.factory->get_WorkspaceType(type);
  }

  HRESULT get_ConnectionProperties(IPropertySet** properties) override {
    return Answer(properties, state_.properties);
  }

  HRESULT putref_ConnectionProperties(IPropertySet* properties) override {
    // Null becomes an empty set, because Open and others use the pointer without a test.
    return Keep(state_.properties, properties ? IPropertySetPtr(properties) : MakePropertySet());
  }

  HRESULT get_ConnectionString(BSTR* text) override {
    RETURN_IF_FAILED(ClearOut(text));
    IPropertySetPtr safe;
    RETURN_IF_FAILED(WithProtectedPassword(state_.properties, &safe));
    std::vector<NamedValue> properties;
    RETURN_IF_FAILED(ReadAll(safe, properties));
    // A workspace known only by its path still gets a string, under the key from which
    // put_ConnectionString reads the path back.
    if (properties.empty() && !state_.path.empty()) {
      properties.emplace_back(kDatabaseProperty, state_.path);
    }

    String pairs;
    for (const auto& [key, value] : properties) {
      // A value that has no text form is left out, while a pair that cannot be written fails the
      // whole call.
      const std::optional<String> valueText = ToText(value);
      if (valueText && !AppendConnectPair(pairs, key, *valueText)) return E_INVALIDARG;
    }
    return Answer(text, pairs);
  }

  HRESULT put_ConnectionString(TextView text) override {
    std::vector<ConnectStrToken> pairs;
    if (ParseConnectString(text, pairs) > 0) return E_INVALIDARG;
    const IPropertySetPtr properties = MakePropertySet();
    if (!properties) return E_FAIL;
    for (const auto& [key, value] : pairs) {
      RETURN_IF_FAILED(properties->SetProperty(key, Variant(value)));
    }
    RETURN_IF_FAILED(RestorePasswordIn(*properties));

    // Nothing is stored until the text is parsed and the password restored, so a bad string leaves
    // the old connection in place.
    state_.properties = properties;
    // FactoryType needs the factory, hence the order of the test. If no factory can be made the
    // workspace counts as not remote, and the path is taken from the database property; for a
    // remote one the path is cleared.
    const bool isRemote = SUCCEEDED(MakeFactory()) && FactoryType() == qeltRemoteDatabaseWorkspace;
    return Keep(state_.path,
                isRemote ? String() : PropertyOf(properties, kDatabaseProperty).AsString());
  }

  HRESULT Save(IStream* stream, bool) override {
    // This copy still shares the live property set; the next line puts a protected clone in its
    // place, so the name in use keeps its readable password.
    WorkspaceNameState stored = state_;
    RETURN_IF_FAILED(WithProtectedPassword(state_.properties, &stored.properties));
    return SaveMembers(stored, stream);
  }

  HRESULT Serialize(IXMLSerializeData* data) override {
    WorkspaceNameState stored = state_;
    RETURN_IF_FAILED(WithProtectedPassword(state_.properties, &stored.properties));
    return SerializeMembers(stored, data, kTypeName);
  }

 private:
  // Refuses a state without properties, which the other methods rely on, and restores the password
  // before the base class takes the state over.
  HRESULT TakeState(WorkspaceNameState state) override {
    if (!state.properties) return E_INVALIDARG;
    RETURN_IF_FAILED(RestorePasswordIn(*state.properties));
    return ValueObject::TakeState(std::move(state));
  }

  HRESULT MakeFactory() {
    if (state_.factory) return S_OK;
    GUID classId{};
    // The text may be a GUID or a ProgID, as ProgIdOf can produce either, so the GUID form is
    // tried first and the registry lookup follows.
    if (FAILED(CLSIDFromString(state_.progId, &classId))) {
      RETURN_IF_FAILED(CLSIDFromProgID(state_.progId, &classId));
    }
    return CreateObject(classId, &state_.factory);
  }

  qeltWorkspaceType FactoryType() const {
    return ValueOf(state_.factory, &IWorkspaceFactory::get_WorkspaceType);
  }
};

const ValueClassRegistration<WorkspaceName> kRegistered;

}  // namespace
}  // namespace morvath
