// The member classes of a feature dataset: opened on first use, and found by position, id or name.

#include <algorithm>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/per_kind/classes/object_class_records.h"
#include "morvath/core/enumerators/enum_bstr.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/datasets/feature_dataset/dataset_members.h"
#include "morvath/datasets/feature_dataset/fdb_dataset.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/catalog/extension_records.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/class_ids/datasets.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/class_record.h"
#include "morvath/model/classes/controller_membership.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/datasets/dataset_enumerators.h"
#include "morvath/model/datasets/feature_dataset_extensions.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/object_classes.h"
#include "morvath/model/naming/class_names.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/model/workspace/extensions.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/errors/not_built_yet.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/services/event_log_timer.h"

namespace morvath {
namespace {

// The answer for a member that was created but is not the kind of feature class that the caller
// can take.
HRESULT NotAFeatureClass() {
  return FdaCoreUtil::ChainError(kErrorNotSupported, IFeatureDataset::kId);
}

bool IsNetworkFeatureType(qeltFeatureType type) {
  return type == qeltFTSimpleJunction || type == qeltFTSimpleEdge || type == qeltFTComplexEdge;
}

// The types of extension that TellExtensionsOfClass notifies when a simple feature class is
// opened.
bool ServesNetworks(qeltDatasetType type) {
  return type == qeltDTNetworkDataset || type == qeltDTUtilityNetwork || type == qeltDTTraceNetwork;
}

}  // namespace

// ---- Opening ------------------------------------------------------------------------------------

HRESULT FdbDataset::MakeClassObject(size_t index, IObjectClass** objectClass) {
  IObjectClassRecordPtr record;
  if (const IWorkspaceExtensionDatasetRecordsPtr records{identity_.workspace}) {
    // What counts is whether a record comes back. If it stays null, for whatever reason, the class
    // is created by its name instead.
    records->FindObjectClassRecord(identity_.name, members_->classNames[index], &record);
  }
  if (record) return CreateClassFromRecord(record, VARIANT_TRUE, objectClass);
  return CreateClassByName(members_->classNames[index], VARIANT_TRUE, objectClass);
}

HRESULT FdbDataset::PreOpenClass(size_t index, bool featureClassOnly) {
  // S_FALSE means that the slot was filled before, S_OK that this call filled it. OpenClass and
  // OpenObjectClass go on to the connecting steps only after S_OK, so an open member is not
  // connected twice.
  if (members_->classes[index].object) return S_FALSE;
  IObjectClassPtr made;
  RETURN_IF_FAILED(MakeClassObject(index, &made));
  if (!made) return E_UNEXPECTED;
  if (featureClassOnly && !IFeatureClassPtr(made)) {
    // No slot has taken the object yet, so it must be given up here; otherwise it would stay
    // attached to this dataset without being listed as a member.
    GiveUpClassObject(made);
    return NotAFeatureClass();
  }
  KeepClassObject(members_->classes[index].object, made);
  return S_OK;
}

HRESULT FdbDataset::PostOpenClass(size_t index) {
  IObjectClass* member = members_->classes[index].object;
  // Runs after the slot is filled, since it takes the member from there. On failure it leaves the
  // slot as it is; emptying it is up to the caller.
  RETURN_IF_FAILED(JoinEditSession(member));
  if (spatialCache_.active) {
    // When a spatial cache is active, a member opened later is filled for the same extent. A class
    // without cache support is left out.
    if (const ISpatialCacheManagerImplPtr cache{member}) {
      RETURN_IF_FAILED(cache->FillCache(spatialCache_.extent, nullptr));
    }
  }
  return S_OK;
}

HRESULT FdbDataset::IsPartOfDatasetComponent(size_t index, bool* isPart) {
  *isPart = false;
  MemberClass& member = members_->classes[index];
  // The slot keeps the answer: -1 means not asked yet, 0 no and 1 yes. Only the first question
  // goes to the extensions.
  if (member.inDatasetComponent != -1) {
    *isPart = member.inDatasetComponent != 0;
    return S_OK;
  }
  member.inDatasetComponent = 0;
  if (!member.object) return S_OK;
  RETURN_IF_FAILED(LoadFeatureDatasetExtensions(true));
  IFeatureClassNamePtr fullName;
  for (const IUnknownPtr& extension : members_->extensions) {
    const IFeatureDatasetExtensionImplPtr impl(extension);
    if (!impl) continue;
    // The name is read once, for the first extension that can be asked, and reused for the others.
    if (!fullName) {
      const IDatasetPtr dataset(member.object);
      if (!dataset) return S_OK;
      IName* name = nullptr;
      RETURN_IF_FAILED(dataset->get_FullName(&name));
      // get_FullName hands over a reference that is already counted for the caller. Adopt takes it
      // without counting again; a plain assignment would leave one reference too many.
      fullName = IFeatureClassNamePtr(ComPtr<IName>::Adopt(name));
    }
    VARIANT_BOOL contains = VARIANT_FALSE;
    RETURN_IF_FAILED(impl->get_ContainsClass(ExtensionTypeOf(extension), fullName, &contains));
    if (contains) {
      member.inDatasetComponent = 1;
      *isPart = true;
      return S_OK;
    }
  }
  return S_OK;
}

bool FdbDataset::CountsOnThis(IUnknown* object) {
  // An object counts as this dataset's member only if it names a parent and that parent is this
  // very object. No parent, or a failure to read it, gives false.
  const IDAGChildPtr child(object);
  IUnknownPtr parent;
  return child && SUCCEEDED(child->get_Parent(&parent)) && parent &&
         IsSameObject(parent, AsUnknown());
}

void FdbDataset::DropClassObject(IObjectClassPtr& slot) {
  // For an object that a slot holds. It is detached while the pointer is still valid, and then the
  // slot is emptied. An object that no slot took goes through GiveUpClassObject instead, which has
  // one more reference to release.
  members_->Detach(slot);
  slot = nullptr;
}

void FdbDataset::GiveUpClassObject(IObjectClassPtr& object) {
  // The caller's pointer keeps the object alive through the Release in GiveUpMemberObject, and
  // lets go of it only afterwards.
  GiveUpMemberObject(object);
  object = nullptr;
}

void FdbDataset::GiveUpMemberObject(IUnknown* object) {
  // A member attached to another parent is that parent's: it is let go untouched.
  if (!CountsOnThis(object)) return;
  members_->Detach(object);
  object->Release();  // the member's own reference, which no slot took
}

HRESULT FdbDataset::OpenClass(size_t index) {
  if (index >= members_->classes.size()) return E_INVALIDARG;
  // Asked before the timer starts, so reaching for a member that is already open logs no opening
  // event.
  if (members_->classes[index].object) return S_FALSE;
  const EventLogTimer timer({.type = EventLog::kInformation,
                             .category = u"Vornast.Table.OpenDataset",
                             .beginLabel = u"BeginOpenDataset",
                             .label = u"EndOpenDataset"},
                            members_->classNames[index]);
  const HRESULT created = PreOpenClass(index, true);
  // S_FALSE leaves here too: the member was filled in the meantime and is not connected a second
  // time.
  if (created != S_OK) return created;
  const HRESULT connected = ConnectClass(index);
  if (FAILED(connected)) {
    // A member that could not be connected must not stay in its slot, or the next call would find
    // it there and answer S_FALSE as if it were open and connected.
    DropClassObject(members_->classes[index].object);
  }
  return connected;
}

HRESULT FdbDataset::ConnectClass(size_t index) {
  const IFeatureClassPtr featureClass(members_->classes[index].object);
  // The feature type picks the path: network types join their geometric network, simple classes
  // join a topology and are announced to the extensions, and other types go straight to
  // PostOpenClass.
  const qeltFeatureType type = ValueOf(featureClass, &IFeatureClass::get_FeatureType, qeltFTNone);
  if (IsNetworkFeatureType(type)) {
    const int32_t networkId =
        ValueOf(INetworkClassImplPtr(featureClass), &INetworkClassImpl::get_NetworkID, -1);
    const auto& ids = members_->networkIds;
    // Counts down without letting the unsigned position run below zero: with three ids it visits
    // 2, 1 and 0, with none it does nothing. If no id matches, the class is opened without a
    // network.
    for (size_t position = ids.size(); position-- > 0;) {
      if (ids[position] != networkId) continue;
      if (FAILED(OpenNetwork(position))) {
        return FdaCoreUtil::ChainError(kErrorClassNetworkOpenFailed, IFeatureDataset::kId);
      }
      const IGeometricNetworkImplPtr network(members_->networks[position].object);
      if (network) RETURN_IF_FAILED(network->ConnectClass(featureClass));
      break;
    }
  } else if (type == qeltFTSimple) {
    // -1 stands for a class without a topology; such a class is still announced to the extensions.
    const int32_t topologyId =
        ValueOf(ITopologyClassImplPtr(featureClass), &ITopologyClassImpl::get_TopologyID, -1);
    if (topologyId != -1) RETURN_IF_FAILED(ConnectToTopology(*featureClass, topologyId));
    RETURN_IF_FAILED(TellExtensionsOfClass(*featureClass));
  }
  return PostOpenClass(index);
}

// A class whose topology is not listed is opened without one.
HRESULT FdbDataset::ConnectToTopology(IFeatureClass& featureClass, int32_t topologyId) {
  // The topologies must be listed before the id can be looked up among them.
  RETURN_IF_FAILED(EnsureTopologies());
  const int32_t index = GetTopologyIndex(topologyId);
  if (index < 0) return S_OK;
  // Opening a topology can lead to the opening of classes that come through here again. The flag
  // keeps such a nested call from opening a topology while one is being opened.
  if (!members_->openingTopology) {
    members_->openingTopology = true;
    const HRESULT opened = OpenTopology(static_cast<size_t>(index));
    // Cleared before the result is looked at, so a failed opening does not block later ones.
    members_->openingTopology = false;
    if (FAILED(opened)) {
      return FdaCoreUtil::ChainError(kErrorClassTopologyOpenFailed, IFeatureDataset::kId);
    }
  }
  const ITopologyImplPtr topology(members_->topologies[static_cast<size_t>(index)].object);
  // In a nested call the topology's slot may still be empty; the class is then not connected here,
  // and that is no error.
  return topology ? topology->ConnectClass(&featureClass) : S_OK;
}

HRESULT FdbDataset::TellExtensionsOfClass(IFeatureClass& featureClass) {
  RETURN_IF_FAILED(LoadFeatureDatasetExtensions(true));
  IFeatureClassNamePtr fullName;
  for (const IUnknownPtr& extension : members_->extensions) {
    const qeltDatasetType type = ExtensionTypeOf(extension);
    // Tested before the name is read, so a dataset without network extensions doesn't fetch the
    // name at all.
    if (!ServesNetworks(type)) continue;
    const IFeatureDatasetExtensionImplPtr impl(extension);
    if (!impl) continue;
    if (!fullName) {
      IDatasetPtr dataset(&featureClass);
      IName* name = nullptr;
      RETURN_IF_FAILED(dataset->get_FullName(&name));
      fullName = IFeatureClassNamePtr(ComPtr<IName>::Adopt(name));
    }
    // The first extension that fails ends the round, and OpenClass then takes the member out of
    // its slot again.
    RETURN_IF_FAILED(impl->OnClassOpened(type, fullName));
  }
  return S_OK;
}

HRESULT FdbDataset::OpenObjectClass(size_t index) {
  if (index >= members_->classes.size()) return E_INVALIDARG;
  // Passing false lets in members that are not feature classes. ConnectClass is not run for them,
  // so no network, topology or extension hears of the opening.
  const HRESULT created = PreOpenClass(index, false);
  if (created != S_OK) return created;
  const HRESULT joined = PostOpenClass(index);
  if (FAILED(joined)) {
    DropClassObject(members_->classes[index].object);
  }
  return joined;
}

HRESULT FdbDataset::LetGoOfRetiredClass(IObjectClass* member) {
  if (!member) return E_POINTER;
  for (MemberClass& slot : members_->classes) {
    if (!IsSameObject(slot.object, member)) continue;
    DropClassObject(slot.object);
    // The slot is reset, with its cached answers, but not removed: the positions in classNames and
    // classIds must keep matching those in classes.
    slot = MemberClass{};
    return S_OK;
  }
  return S_FALSE;
}

HRESULT FdbDataset::OpenClassAt(size_t index, IObjectClass** objectClass) {
  RETURN_IF_FAILED(ClearOut(objectClass));
  // A position past the end is S_FALSE here, while OpenClass calls it E_INVALIDARG, so a caller
  // can walk upward until S_FALSE.
  if (index >= members_->classes.size()) return S_FALSE;
  RETURN_IF_FAILED(OpenClass(index));
  return Answer(objectClass, members_->classes[index].object);
}

// ---- Walking the members ------------------------------------------------------------------------

HRESULT FdbDataset::FindLiveMember(size_t from, bool hidePrivate, size_t* found) {
  // IsPrivateMember looks names up in the loaded set, so the set has to be there before the loop.
  if (hidePrivate) RETURN_IF_FAILED(LoadPrivateExtensionClassNames());
  for (size_t index = from; index < members_->classes.size(); ++index) {
    const IObjectClassPtr& object = members_->classes[index].object;
    // Deletion is checked on an opened object; a member that has not been opened counts as live.
    if (object && IsMemberDeleted(object)) continue;
    if (hidePrivate) {
      bool isPrivate = false;
      RETURN_IF_FAILED(IsPrivateMember(index, &isPrivate));
      if (isPrivate) continue;
    }
    *found = index;
    return S_OK;
  }
  return S_FALSE;
}

HRESULT FdbDataset::ForEachLiveMember(bool hidePrivate, const MemberVisit& visit) {
  size_t index = 0;
  for (;;) {
    const HRESULT found = FindLiveMember(index, hidePrivate, &index);
    // S_FALSE from the search means that the members are used up, which ends the walk with
    // success.
    if (found != S_OK) return FAILED(found) ? found : S_OK;
    // The visitor gets the current index, and the next search starts one further on. With members
    // 0, 1 and 2 where 1 is deleted, it visits 0, searches from 1, visits 2, searches from 3 and
    // ends.
    const HRESULT visited = visit(index++);
    if (FAILED(visited)) return visited;
    // kStopLoop ends the walk early and is turned into S_OK, so callers have to note in a variable
    // of their own whether they found something.
    if (visited == kStopLoop) return S_OK;
  }
}

HRESULT FdbDataset::GetClassCount(bool hidePrivate, int32_t* count) {
  if (!count) return E_POINTER;
  int32_t counted = 0;
  RETURN_IF_FAILED(ForEachLiveMember(hidePrivate, [&](size_t index) {
    // Whether a member is a feature class shows only on the object, so counting opens each live
    // member. The first one that fails to open fails the count, and the caller's variable is left
    // unwritten.
    RETURN_IF_FAILED(OpenClass(index));
    if (IFeatureClassPtr(members_->classes[index].object)) ++counted;
    return S_OK;
  }));
  *count = counted;
  return S_OK;
}

HRESULT FdbDataset::GetClass(int32_t position, bool hidePrivate, IFeatureClass** featureClass) {
  RETURN_IF_FAILED(ClearOut(featureClass));
  if (position < 0) return E_INVALIDARG;
  int32_t seen = 0;
  // Stays the answer when the walk ends first, so a position past the last live member is
  // E_INVALIDARG, like a negative one.
  HRESULT found = E_INVALIDARG;
  RETURN_IF_FAILED(ForEachLiveMember(hidePrivate, [&](size_t index) {
    // Positions count live members and are not indexes into classes: if member 0 is deleted,
    // position 0 is member 1. With hidePrivate, private members are not counted either.
    if (seen++ != position) return S_OK;
    RETURN_IF_FAILED(OpenClass(index));
    found = Answer(featureClass, members_->classes[index].object);
    return kStopLoop;
  }));
  return found;
}

HRESULT FdbDataset::GetClassByID(int32_t id, bool hidePrivate, IFeatureClass** featureClass) {
  RETURN_IF_FAILED(ClearOut(featureClass));
  HRESULT found = E_FAIL;
  RETURN_IF_FAILED(ForEachLiveMember(hidePrivate, [&](size_t index) {
    // The id is compared before anything is opened, so only the matching member is. An id that
    // isn't found gives E_FAIL.
    if (members_->classIds[index] != id) return S_OK;
    RETURN_IF_FAILED(OpenClass(index));
    found = Answer(featureClass, members_->classes[index].object);
    return kStopLoop;
  }));
  return found;
}

HRESULT FdbDataset::GetClassByNameEx(TextView name, bool hidePrivate, bool featureClassOnly,
                                     IObjectClass** objectClass) {
  RETURN_IF_FAILED(ClearOut(objectClass));
  const IWorkspaceSchemaImplPtr schema(identity_.workspace);
  if (!schema) return E_NOINTERFACE;
  BString qualified;
  // The listed names are compared in their fully qualified form, so a short name from the caller
  // has to be completed by the workspace first.
  RETURN_IF_FAILED(schema->GetFullyQualifiedName(name, &qualified));
  if (qualified.empty()) return kErrorDatasetNotFound;

  // get_ClassByNameRefreshSchemaEx goes on to the catalog or the database on exactly this code;
  // another code for a missing name would end its search here.
  HRESULT found = kErrorDatasetNotFound;
  RETURN_IF_FAILED(ForEachLiveMember(hidePrivate, [&](size_t index) {
    if (!EqualsNoCase(members_->classNames[index], qualified)) return S_OK;
    RETURN_IF_FAILED(OpenClass(index));
    const IObjectClassPtr& member = members_->classes[index].object;
    // The member may have been opened earlier through OpenObjectClass and be no feature class.
    // S_OK makes the walk go on to the next member.
    if (featureClassOnly && !IFeatureClassPtr(member)) return S_OK;
    found = Answer(objectClass, member);
    return kStopLoop;
  }));
  return found;
}

// ---- IFeatureClassContainer and IFeatureClassContainerEx ---------------------------------------

HRESULT FdbDataset::get_Class(int32_t index, IFeatureClass** featureClass) {
  // The plain getters hide the classes that extensions keep to themselves, and the Ex getters show
  // them. A position from one group therefore need not fit the other.
  return GetClass(index, true, featureClass);
}

HRESULT FdbDataset::get_ClassByID(int32_t id, IFeatureClass** featureClass) {
  return GetClassByID(id, true, featureClass);
}

HRESULT FdbDataset::get_ClassByName(TextView name, IFeatureClass** featureClass) {
  return GetClassByName(name, true, featureClass);
}

HRESULT FdbDataset::get_ClassCount(int32_t* count) { return GetClassCount(true, count); }

HRESULT FdbDataset::get_Classes(IEnumFeatureClass** classes) { return GetClasses(true, classes); }

HRESULT FdbDataset::get_ClassEx(int32_t index, IFeatureClass** featureClass) {
  return GetClass(index, false, featureClass);
}

HRESULT FdbDataset::get_ClassByIDEx(int32_t id, IFeatureClass** featureClass) {
  return GetClassByID(id, false, featureClass);
}

HRESULT FdbDataset::get_ClassByNameEx(TextView name, IFeatureClass** featureClass) {
  return GetClassByName(name, false, featureClass);
}

HRESULT FdbDataset::get_ClassCountEx(int32_t* count) { return GetClassCount(false, count); }

HRESULT FdbDataset::get_ClassesEx(IEnumFeatureClass** classes) {
  return GetClasses(false, classes);
}

HRESULT FdbDataset::GetClassByName(TextView name, bool hidePrivate, IFeatureClass** featureClass) {
  RETURN_IF_FAILED(ClearOut(featureClass));
  IObjectClassPtr found;
  // Asking for feature classes only makes sure that the object found can be handed out as an
  // IFeatureClass.
  RETURN_IF_FAILED(GetClassByNameEx(name, hidePrivate, true, &found));
  return Answer(featureClass, found);
}

HRESULT FdbDataset::GetClasses(bool hidePrivate, IEnumFeatureClass** classes) {
  RETURN_IF_FAILED(ClearOut(classes));
  const auto enumerator = CreateObject<IFeatureClassEnumeratorInit>(kFeatureClassEnumeratorClass);
  if (!enumerator) return REGDB_E_CLASSNOTREG;
  // The enumerator is given this dataset and the choice about private classes, not a finished
  // list.
  RETURN_IF_FAILED(enumerator->Init(ToVariantBool(hidePrivate), this));
  return Answer(classes, enumerator);
}

// ---- IObjectClassContainer and IObjectClassContainerImpl ---------------------------------------

HRESULT FdbDataset::get_ObjectClassCount(int32_t* count) {
  if (!count) return E_POINTER;
  int32_t counted = 0;
  // Unlike GetClassCount, this opens nothing and counts private members and those that are not
  // feature classes.
  RETURN_IF_FAILED(ForEachLiveMember(false, [&](size_t) {
    ++counted;
    return S_OK;
  }));
  *count = counted;
  return S_OK;
}

HRESULT FdbDataset::get_ObjectClass(int32_t position, IObjectClass** objectClass) {
  RETURN_IF_FAILED(ClearOut(objectClass));
  if (position < 0) return E_INVALIDARG;
  int32_t seen = 0;
  HRESULT found = E_INVALIDARG;
  // Walks the same members as get_ObjectClassCount, so positions from 0 to count - 1 are valid as
  // long as no member is added or deleted in between.
  RETURN_IF_FAILED(ForEachLiveMember(false, [&](size_t index) {
    if (seen++ != position) return S_OK;
    RETURN_IF_FAILED(OpenObjectClass(index));
    found = Answer(objectClass, members_->classes[index].object);
    return kStopLoop;
  }));
  return found;
}

HRESULT FdbDataset::get_ObjectClassByID(int32_t id, IObjectClass** objectClass) {
  RETURN_IF_FAILED(ClearOut(objectClass));
  HRESULT found = E_FAIL;
  RETURN_IF_FAILED(ForEachLiveMember(false, [&](size_t index) {
    if (members_->classIds[index] != id) return S_OK;
    // OpenObjectClass and not OpenClass, so that a member which is no feature class can be
    // answered as well.
    RETURN_IF_FAILED(OpenObjectClass(index));
    found = Answer(objectClass, members_->classes[index].object);
    return kStopLoop;
  }));
  return found;
}

HRESULT FdbDataset::get_ObjectClassByName(TextView name, IObjectClass** objectClass) {
  RETURN_IF_FAILED(ClearOut(objectClass));
  // Without the schema interface the name is compared just as the caller gave it.
  BString qualified(name);
  if (const IWorkspaceSchemaImplPtr schema{identity_.workspace}) {
    RETURN_IF_FAILED(schema->GetFullyQualifiedName(name, &qualified));
  }
  int32_t count = 0;
  RETURN_IF_FAILED(get_ObjectClassCount(&count));
  for (int32_t position = 0; position < count; ++position) {
    IObjectClassPtr member;
    // The comparison uses the name that the member itself reports, so members are opened one after
    // another until one matches, and one that cannot be opened ends the search with its error.
    RETURN_IF_FAILED(get_ObjectClass(position, &member));
    if (EqualsNoCase(TextOf(IDatasetPtr(member), &IDataset::get_Name), qualified)) {
      return Answer(objectClass, member);
    }
  }
  return E_FAIL;
}

HRESULT FdbDataset::get_ObjectClasses(IEnumObjectClass** classes) {
  RETURN_IF_FAILED(ClearOut(classes));
  const auto enumerator = CreateObject<IObjectClassEnumeratorInit>(kObjectClassEnumeratorClass);
  if (!enumerator) return REGDB_E_CLASSNOTREG;
  RETURN_IF_FAILED(enumerator->Init(this));
  return Answer(classes, enumerator);
}

HRESULT FdbDataset::QueryOpenedTables(TextView name, ITable** table) {
  RETURN_IF_FAILED(ClearOut(table));
  for (const MemberClass& member : members_->classes) {
    const ITablePtr opened(member.object);
    if (IsMemberDeleted(opened)) continue;
    BString memberName;
    RETURN_IF_FAILED(IDatasetPtr(opened)->get_Name(&memberName));
    // The name is not qualified first, so it has to be given in the form that the member reports,
    // though case doesn't matter. S_FALSE means that no match was found; nothing is opened to look
    // further.
    if (EqualsNoCase(memberName, name)) return Answer(table, opened);
  }
  return S_FALSE;
}

HRESULT FdbDataset::get_ClassNameByID(int32_t id, BSTR* name) {
  RETURN_IF_FAILED(ClearOut(name));
  // Reads the list alone, so the name of a class can be had without opening it. An unknown id
  // gives S_FALSE and no name.
  const std::optional<size_t> index = members_->FindClassById(id);
  if (!index) return S_FALSE;
  return Answer(name, members_->classNames[*index]);
}

// ---- Classes that extensions keep to themselves -------------------------------------------------

HRESULT FdbDataset::LoadPrivateExtensionClassNames() {
  if (members_->privateNamesCached) return S_OK;
  RETURN_IF_FAILED(LoadFeatureDatasetExtensions(true));
  // Collected here first and stored at the very end, so a failure halfway leaves the cache unset
  // and the next call starts over.
  std::vector<String> found;
  const auto collect = [&](IEnumBSTR* declared) {
    return ForEach(declared, [&](const BString& text) { found.emplace_back(text); });
  };
  // There are two sources: the extensions of this dataset, and below them the extensions of the
  // whole workspace.
  for (const IUnknownPtr& extension : members_->extensions) {
    const IFeatureDatasetExtensionImplPtr impl(extension);
    if (!impl) continue;
    IEnumBSTRPtr declared;
    RETURN_IF_FAILED(impl->get_PrivateDatasetNames(qeltDTFeatureClass, &declared));
    RETURN_IF_FAILED(collect(declared));
  }
  if (const IWorkspaceExtensionManagerImplPtr manager{identity_.workspace}) {
    int32_t count = 0;
    RETURN_IF_FAILED(manager->get_ExtensionCountEx(VARIANT_TRUE, VARIANT_FALSE, &count));
    for (int32_t position = 0; position < count; ++position) {
      IWorkspaceExtensionPtr extension;
      RETURN_IF_FAILED(manager->get_ExtensionEx(position, VARIANT_TRUE, VARIANT_FALSE, &extension));
      if (!extension) continue;
      IEnumBSTRPtr declared;
      RETURN_IF_FAILED(extension->get_PrivateDatasetNames(qeltDTFeatureClass, &declared));
      RETURN_IF_FAILED(collect(declared));
    }
  }
  // The set has to be built before found is moved from. It serves the lookups, while the list is
  // what get_PrivateExtensionObjectClasses hands out.
  members_->privateExtensionClassSet = NameSet(found.begin(), found.end());
  members_->privateExtensionClassNames = std::move(found);
  members_->privateNamesCached = true;
  return S_OK;
}

HRESULT FdbDataset::TablePartOf(TextView name, String* table) {
  if (const ISQLSyntaxPtr syntax{identity_.workspace}) {
    BString database, owner, part;
    // Private names are compared by the table part alone: db.owner.Roads becomes Roads. A
    // workspace that cannot parse names leaves the name as it is.
    RETURN_IF_FAILED(syntax->ParseTableName(name, &database, &owner, &part));
    *table = part;
    return S_OK;
  }
  *table = name;
  return S_OK;
}

// The names are loaded already; the answer is kept in the member's slot.
HRESULT FdbDataset::IsPrivateMember(size_t index, bool* isPrivate) {
  int32_t& cache = members_->classes[index].isPrivateExtensionClass;
  // -1 means not decided yet. The name is parsed and looked up once, and 0 or 1 is kept from then
  // on.
  if (cache == -1) {
    String table;
    RETURN_IF_FAILED(TablePartOf(members_->classNames[index], &table));
    cache = members_->privateExtensionClassSet.contains(table) ? 1 : 0;
  }
  *isPrivate = cache == 1;
  return S_OK;
}

HRESULT FdbDataset::get_PrivateExtensionObjectClasses(IEnumBSTR** names) {
  RETURN_IF_FAILED(ClearOut(names));
  RETURN_IF_FAILED(LoadPrivateExtensionClassNames());
  return Answer(names, MakeObject<EnumBSTR>(members_->privateExtensionClassNames));
}

HRESULT FdbDataset::get_IsPrivateExtensionObjectClass(IEnumBSTR* privateNames, TextView name,
                                                      VARIANT_BOOL* isPrivate) {
  if (!privateNames) return E_INVALIDARG;
  RETURN_IF_FAILED(ClearOut(isPrivate));
  String table;
  RETURN_IF_FAILED(TablePartOf(name, &table));

  // Stays null for a name that is not a member; the answer is then worked out from the list and
  // not kept.
  int32_t* cache = nullptr;
  if (const std::optional<size_t> index = members_->FindClass(table);
      index && *index < members_->classes.size()) {
    cache = &members_->classes[*index].isPrivateExtensionClass;
    // An answer that the slot already holds, perhaps from IsPrivateMember, which shares the field,
    // goes before the caller's list, and the list is not read.
    if (*cache != -1) return Answer(isPrivate, *cache == 1);
    *cache = 0;
  }
  bool found = false;
  RETURN_IF_FAILED(ForEach(privateNames, [&](const BString& privateName) {
    if (!EqualsNoCase(privateName, table)) return S_OK;
    found = true;
    return kStopLoop;
  }));
  if (found && cache) *cache = 1;
  return Answer(isPrivate, found);
}

HRESULT FdbDataset::InvalidatePrivateExtensionObjectClassCache() {
  members_->privateExtensionClassNames.clear();
  members_->privateExtensionClassSet.clear();
  // LoadPrivateExtensionClassNames goes by this flag alone. If it stayed set, the emptied lists
  // would pass for loaded ones and no name would be private.
  members_->privateNamesCached = false;
  return S_OK;
}

// ---- Other member operations --------------------------------------------------------------------

HRESULT FdbDataset::get_ClassByNameRefreshSchema(TextView name, VARIANT_BOOL hidePrivate,
                                                 IFeatureClass** featureClass) {
  RETURN_IF_FAILED(ClearOut(featureClass));
  IObjectClassPtr found;
  const HRESULT result = get_ClassByNameRefreshSchemaEx(name, hidePrivate, &found);
  // Compared with S_OK and not just checked for failure, so another success code is passed on as
  // it is, without an object.
  if (result != S_OK) return result;
  return Answer(featureClass, found);
}

HRESULT FdbDataset::get_ClassByNameRefreshSchemaEx(TextView name, VARIANT_BOOL hidePrivate,
                                                   IObjectClass** objectClass) {
  RETURN_IF_FAILED(ClearOut(objectClass));
  const HRESULT listed = GetClassByNameEx(name, hidePrivate, false, objectClass);
  // Only a name that is not listed leads further. A member that was found, and any other error, is
  // returned at once.
  if (listed != kErrorDatasetNotFound) return listed;
  // The walk above skipped private members, so a hidden one looks just like one that is missing.
  // Without this check the search below could add it again and reveal it.
  if (hidePrivate) {
    IEnumBSTRPtr privateNames;
    RETURN_IF_FAILED(get_PrivateExtensionObjectClasses(&privateNames));
    VARIANT_BOOL isPrivate = VARIANT_FALSE;
    RETURN_IF_FAILED(get_IsPrivateExtensionObjectClass(privateNames, name, &isPrivate));
    if (isPrivate) return kErrorDatasetNotFound;
  }
  const IWorkspacePtr workspace(identity_.workspace);
  if (IsVornAst() && KivCatalogUtil::IsCatalogSchema(workspace)) {
    return AdoptCatalogClass(name, objectClass);
  }
  int32_t classId = -1, datasetId = -1;
  const HRESULT read = KivCoreUtil::ReadObjectClassesRecord(
      workspace, name, &classId, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &datasetId);
  // The class must belong to this dataset: if identity_.id is 5 and the record names dataset 7,
  // the answer is not found.
  if (read != S_OK || datasetId != identity_.id) return kErrorDatasetNotFound;
  return AddDatabaseClass(classId, name, objectClass);
}

HRESULT FdbDataset::AdoptCatalogClass(TextView name, IObjectClass** objectClass) {
  IObjectClassPtr made;
  if (FAILED(CreateClassByName(name, VARIANT_TRUE, &made)) || !made) return kErrorDatasetNotFound;
  // A class of another dataset must not become a member, or deleting this one would take it along.
  const GUID itemId = ValueOf(IDatasetImplPtr(made), &IDatasetImpl::get_CatalogID);
  if (itemId != GUID{}) {
    ICatalogQueryPtr catalog;
    CatalogItems children;
    HRESULT listed = KivCatalogUtil::GetCatalog(IWorkspacePtr(identity_.workspace), &catalog);
    if (SUCCEEDED(listed)) listed = catalog->GetChildItems(identity_.catalogId, &children);
    // The class belongs here only if its catalog id is among the children of this dataset's own
    // item.
    const bool inside = std::ranges::any_of(children, [&](const ICatalogItemPtr& child) {
      return ValueOf(child, &ICatalogItem::get_UUID) == itemId;
    });
    // The object is in no slot yet, so it is given up before either return. A failed listing is
    // reported as such, and a class from elsewhere as not found.
    if (FAILED(listed) || !inside) GiveUpClassObject(made);
    if (FAILED(listed)) return listed;
    if (!inside) return kErrorDatasetNotFound;
  }
  members_->AddClass(name, ValueOf(IDatasetImplPtr(made), &IDatasetImpl::get_ID, -1));
  // AddClass has just appended the entry, so the last slot is the one for this class.
  KeepClassObject(members_->classes.back().object, made);
  return Answer(objectClass, made);
}

HRESULT FdbDataset::AddDatabaseClass(int32_t classId, TextView name, IObjectClass** objectClass) {
  RETURN_IF_FAILED(ClearOut(objectClass));
  // Opening works by index, so the entry has to exist first. If the opening fails it is removed
  // again, and the lists are as they were before.
  members_->AddClass(name, classId);
  const size_t index = members_->classes.size() - 1;
  const HRESULT opened = OpenDatabaseClass(index);
  if (FAILED(opened)) {
    members_->RemoveClass(index);
    return opened;
  }
  return Answer(objectClass, members_->classes[index].object);
}

HRESULT FdbDataset::OpenDatabaseClass(size_t index) {
  RETURN_IF_FAILED(PreOpenClass(index, true));
  const IFeatureClassPtr featureClass(members_->classes[index].object);
  // ConnectClass is not run on this path, so just a class that needs no connecting is accepted: a
  // simple one with topology id -1 passes, while a simple one with topology id 3 or a network
  // class is refused.
  const bool simple =
      ValueOf(featureClass, &IFeatureClass::get_FeatureType, qeltFTNone) == qeltFTSimple &&
      ValueOf(ITopologyClassImplPtr(featureClass), &ITopologyClassImpl::get_TopologyID, -1) == -1;
  const HRESULT joined = simple ? PostOpenClass(index) : NotAFeatureClass();
  if (FAILED(joined)) {
    // Empties the slot; AddDatabaseClass then removes the entry itself.
    DropClassObject(members_->classes[index].object);
  }
  return joined;
}

// The names that the opening locked: every member that is not retired, opened or not, since a
// reconnection ended the locks of those not opened as well. A dataset over a single table locked
// none at its opening; only the members it opened since are locked again.
HRESULT FdbDataset::ReacquireSchemaLocks() {
  const IWorkspaceSchemaLockImplPtr locks(identity_.workspace);
  // A workspace without schema locks has nothing to take again, which is no error.
  if (!locks) return S_OK;
  const bool openedOnly = IsVornAst() && identity_.singleTableDataset;
  for (size_t index = 0; index < members_->classes.size(); ++index) {
    const IObjectClassPtr& member = members_->classes[index].object;
    if (IsRetired(member) || (openedOnly && !member)) continue;
    // The result is not looked at, so a lock that cannot be had does not keep the remaining
    // members from being tried.
    locks->AcquireSchemaLockFor(members_->classNames[index], qeltSharedSchemaLock, this);
  }
  return S_OK;
}

HRESULT FdbDataset::get_CatalogPath(BSTR* path) {
  if (!path) return E_INVALIDARG;
  *path = nullptr;
  // A dataset without a catalog definition has no path: the caller gets null with S_OK.
  if (!identity_.catalogDefinition) return S_OK;
  return identity_.catalogDefinition->get_CatalogPath(path);
}

}  // namespace morvath
