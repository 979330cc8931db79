/*
 * Implements the dataset names of all the kinds in the NameKinds table with one class, whose
 * behavior follows from a table row. Static initialization registers one factory per row; a
 * factory builds a DatasetNameObject bound to its row, which then decides what interfaces the
 * object admits to and whether it may lie in a feature dataset. The property accessors work on a
 * single DatasetNameState, which TakeState and HasState replace and compare as a whole. Open and
 * the member lists hand over to dataset_opening, which calls back for the name, type and
 * workspace, so a name and a workspace, its own or its feature dataset's, have to be set first.
 */
#include <algorithm>
#include <deque>
#include <iterator>
#include <utility>
#include <vector>

#include "morvath/components/naming/dataset_opening.h"
#include "morvath/components/naming/name_kinds.h"
#include "morvath/components/values/value_object.h"
#include "morvath/core/enumerators/simple_enumerator.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/naming/class_names.h"
#include "morvath/model/naming/controller_names.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/model/schema/model_info.h"

namespace morvath {
namespace {

// Length of the statTimes vector, so the time kinds that have a slot are 0, 1 and 2.
constexpr size_t kStatTimeKinds = 3;

// One state serves all the kinds: there is no separate struct per kind, so the name of a table
// carries the relationship and topology fields too, at their defaults unless something sets them.
struct DatasetNameState {
  String name;
  String nameString;
  String category;
  IWorkspaceNamePtr workspace;
  // Null for a name outside any feature dataset. Both ways in, putref_FeatureDatasetName and
  // TakeState, check it with CanLieIn first.
  IDatasetNamePtr featureDataset;
  std::vector<IDatasetNamePtr> controllers;

  int32_t classId = -1;
  String modelName;
  qeltGeometryType shapeType = qeltGeometryNull;
  qeltFeatureType featureType = qeltFTSimple;
  String shapeField;

  qeltRelCardinality cardinality = qeltRelCardinalityOneToOne;
  qeltRelNotification notification = qeltRelNotificationNone;
  bool attributed = false;
  bool composite = false;

  int32_t topologyId = -1;
  int32_t secondaryId = -1;
  String subsetCategory;
  bool flagged = false;

  // What was true when the name was listed would be stale when read back, so it is not stored.
  IDataElementPtr definition;
  // Not in the stream either, whose layout is fixed: a name read back reports -1.
  int32_t networkId = -1;
  // Sized here once. The accessors only index into it and do not grow it.
  std::vector<int32_t> statTimes = std::vector<int32_t>(kStatTimeKinds);
  qeltDatasetFileStatAccessMode statMode = qeltDatasetFileStatAccessDefault;
  int32_t statSize = 0;

  // Pairs each listed field with its name. The definition, networkId and the three stat fields are
  // left out on purpose, in keeping with the notes beside them; a field added to the struct stays
  // out as well until it gets an entry here. Because the stream layout is fixed, the names and the
  // order of entries should be treated as part of that layout.
  static constexpr auto Members() {
    using S = DatasetNameState;
    return std::tuple{Member{u"Name", &S::name},
                      Member{u"NameString", &S::nameString},
                      Member{u"Category", &S::category},
                      Member{u"WorkspaceName", &S::workspace},
                      Member{u"FeatureDatasetName", &S::featureDataset},
                      Member{u"ControllerName", &S::controllers, kShared},
                      Member{u"ObjectClassID", &S::classId},
                      Member{u"ModelName", &S::modelName},
                      Member{u"ShapeType", &S::shapeType},
                      Member{u"FeatureType", &S::featureType},
                      Member{u"ShapeFieldName", &S::shapeField},
                      Member{u"Cardinality", &S::cardinality},
                      Member{u"Notification", &S::notification},
                      Member{u"IsAttributed", &S::attributed},
                      Member{u"IsComposite", &S::composite},
                      Member{u"TopologyID", &S::topologyId},
                      Member{u"SecondaryID", &S::secondaryId},
                      Member{u"SubsetCategory", &S::subsetCategory},
                      Member{u"IsFlagged", &S::flagged}};
  }

  // A workspace set on the name itself wins; otherwise the feature dataset's is used. Readers of
  // the workspace go through here, so a name that was given only a feature dataset still reports
  // where it lives.
  IWorkspaceNamePtr EffectiveWorkspace() const {
    return workspace ? workspace : ObjectOf(featureDataset, &IDatasetName::get_WorkspaceName);
  }
};

/// The name of a dataset of any kind. Its kind decides which of the interfaces it answers.
class DatasetNameObject final
    : public ValueObject<
          DatasetNameObject, DatasetNameState, IName, IDatasetName, IDatasetNameControllers,
          IDatasetNameFileStat, IDatasetNameDefinition, IObjectClassName, IModelInfo,
          IFeatureClassName, IRelationshipClassName, IFeatureDatasetName, IFeatureDatasetNameImpl,
          IGeometricNetworkName, ITopologyName, ITopologyNameImpl, INetworkDatasetName,
          ICadastralFabricName, IUtilityNetworkName, ITraceNetworkName, IBaseNetworkNameID> {
 public:
  // Keeps a reference, not a copy, so the argument has to be an entry of the NameKinds table and
  // not a temporary.
  explicit DatasetNameObject(const NameKind& kind) : kind_(kind) {}

  GUID ClassId() const { return kind_.classId; }
  TextView TypeName() const { return kind_.typeName; }
  // Passes the same row on, so the empty object has the class id, type name and interfaces of this
  // one.
  ComPtr<DatasetNameObject> NewEmpty() const { return MakeObject<DatasetNameObject>(kind_); }

  // The C++ class derives from the interfaces of many kinds, so the base would hand them out for
  // any name. An interface that some row lists is therefore refused unless this row lists it too.
  // For example, IFeatureClassName asked of a TableName is missing from its row but present in
  // FeatureClassName's, so the answer is NoInterface; IDatasetName is in no row and goes on to the
  // base.
  HRESULT InternalQueryInterface(const GUID& iid, void** object) override {
    if (!kind_.Answers(iid) && IsKindSpecific(iid)) return NoInterface(object);
    return ValueObject::InternalQueryInterface(iid, object);
  }

  // The feature dataset goes along because a geometric network is opened from it and not from the
  // workspace. Clearing the result first leaves it null on the failure paths.
  HRESULT Open(IUnknown** object) override {
    RETURN_IF_FAILED(ClearOut(object));
    return OpenNamedDataset(*this, state_.featureDataset, object);
  }

  HRESULT get_Type(qeltDatasetType* type) override { return Answer(type, kind_.type); }
  HRESULT get_Name(BSTR* name) override { return Answer(name, state_.name); }
  HRESULT put_Name(TextView name) override { return Keep(state_.name, name); }
  HRESULT get_NameString(BSTR* text) override { return Answer(text, state_.nameString); }
  HRESULT put_NameString(TextView text) override { return Keep(state_.nameString, text); }
  HRESULT get_Category(BSTR* text) override { return Answer(text, state_.category); }
  HRESULT put_Category(TextView text) override { return Keep(state_.category, text); }

  // Answers the effective workspace, which may come from the feature dataset, whereas the setter
  // below changes only the name's own. Setting null there thus brings the inherited workspace back
  // into view.
  HRESULT get_WorkspaceName(IWorkspaceName** name) override {
    return Answer(name, state_.EffectiveWorkspace());
  }
  HRESULT putref_WorkspaceName(IWorkspaceName* name) override {
    return Keep(state_.workspace, name);
  }
  HRESULT get_FeatureDatasetName(IDatasetName** name) override {
    return Answer(name, state_.featureDataset);
  }
  // Null takes the name out of its feature dataset. A rejected parent leaves the current one in
  // place.
  HRESULT putref_FeatureDatasetName(IDatasetName* name) override {
    return CanLieIn(name) ? Keep(state_.featureDataset, name) : E_INVALIDARG;
  }

  // For a name that is not a feature dataset this is no error: the result is just cleared, so
  // callers have to expect a null enumerator. For a feature dataset the mask is 1 | 2 | 4 = 7, all
  // three kinds of member.
  HRESULT get_SubsetNames(IEnumDatasetName** names) override {
    if (kind_.type != qeltDTFeatureDataset) return ClearOut(names);
    return ListMemberNames(*this, kFeatureClasses | kRelationshipClasses | kGeometricNetworks,
                           names);
  }
  // Asks the workspace anew on each call; nothing is cached in the state, so the list follows
  // changes in the workspace.
  HRESULT get_FeatureClassNames(IEnumDatasetName** names) override {
    return ListMemberNames(*this, kFeatureClasses, names);
  }
  HRESULT get_RelationshipClassNames(IEnumDatasetName** names) override {
    return ListMemberNames(*this, kRelationshipClasses, names);
  }
  HRESULT get_SubsetCategory(BSTR* text) override { return Answer(text, state_.subsetCategory); }
  HRESULT put_SubsetCategory(TextView text) override { return Keep(state_.subsetCategory, text); }
  HRESULT get_IsFlagged(VARIANT_BOOL* flag) override { return Answer(flag, state_.flagged); }
  HRESULT put_IsFlagged(VARIANT_BOOL flag) override { return Keep(state_.flagged, flag); }

  // Filters into a new vector, so names added later do not show up in an enumerator already handed
  // out. With qeltDTAny all the non-null controllers pass.
  HRESULT get_ControllerNames(qeltDatasetType type, IEnumDatasetName** names) override {
    std::vector<IDatasetNamePtr> found;
    std::ranges::copy_if(state_.controllers, std::back_inserter(found), [&](IDatasetName* name) {
      // AddControllerName keeps nulls out, but TakeState does not look at the controllers of the
      // state it is given, so the test is needed before the type is read.
      return name && (type == qeltDTAny || ValueOf(name, &IDatasetName::get_Type) == type);
    });
    return Answer(names, MakeObject<SimpleEnumerator2<IEnumDatasetName, IDatasetName>>(found));
  }

  // Appends without looking for duplicates: a name added twice is listed twice.
  HRESULT AddControllerName(IDatasetName* name) override {
    if (!name) return E_POINTER;
    state_.controllers.emplace_back(name);
    return S_OK;
  }

  HRESULT get_ObjectClassID(int32_t* id) override { return Answer(id, state_.classId); }
  HRESULT put_ObjectClassID(int32_t id) override { return Keep(state_.classId, id); }
  HRESULT get_ModelName(BSTR* name) override { return Answer(name, state_.modelName); }
  HRESULT put_ModelName(TextView name) override { return Keep(state_.modelName, name); }
  HRESULT get_ShapeType(qeltGeometryType* type) override { return Answer(type, state_.shapeType); }
  HRESULT put_ShapeType(qeltGeometryType type) override { return Keep(state_.shapeType, type); }
  HRESULT get_FeatureType(qeltFeatureType* type) override {
    return Answer(type, state_.featureType);
  }
  HRESULT put_FeatureType(qeltFeatureType type) override { return Keep(state_.featureType, type); }
  HRESULT get_ShapeFieldName(BSTR* name) override { return Answer(name, state_.shapeField); }
  HRESULT put_ShapeFieldName(TextView name) override { return Keep(state_.shapeField, name); }

  HRESULT get_Cardinality(qeltRelCardinality* cardinality) override {
    return Answer(cardinality, state_.cardinality);
  }
  HRESULT put_Cardinality(qeltRelCardinality cardinality) override {
    return Keep(state_.cardinality, cardinality);
  }
  HRESULT get_Notification(qeltRelNotification* notification) override {
    return Answer(notification, state_.notification);
  }
  HRESULT put_Notification(qeltRelNotification notification) override {
    return Keep(state_.notification, notification);
  }
  HRESULT get_IsAttributed(VARIANT_BOOL* flag) override { return Answer(flag, state_.attributed); }
  HRESULT put_IsAttributed(VARIANT_BOOL flag) override { return Keep(state_.attributed, flag); }
  HRESULT get_IsComposite(VARIANT_BOOL* flag) override { return Answer(flag, state_.composite); }
  HRESULT put_IsComposite(VARIANT_BOOL flag) override { return Keep(state_.composite, flag); }

  HRESULT get_TopologyID(int32_t* id) override { return Answer(id, state_.topologyId); }
  HRESULT put_TopologyID(int32_t id) override { return Keep(state_.topologyId, id); }
  HRESULT get_SecondaryID(int32_t* id) override { return Answer(id, state_.secondaryId); }
  HRESULT put_SecondaryID(int32_t id) override { return Keep(state_.secondaryId, id); }

  HRESULT get_DatasetID(int32_t* id) override { return Answer(id, state_.networkId); }
  HRESULT put_DatasetID(int32_t id) override { return Keep(state_.networkId, id); }
  HRESULT get_DataElement(IDataElement** element) override {
    return Answer(element, state_.definition);
  }
  // Held only for the life of this object, since the definition has no entry in Members.
  HRESULT putref_DataElement(IDataElement* element) override {
    return Keep(state_.definition, element);
  }

  HRESULT get_StatTime(int32_t kind, int32_t* time) override {
    return AnswerAt(time, state_.statTimes, kind);
  }
  // The index is checked before the vector is touched, so a kind without a slot, such as 3, gives
  // E_INVALIDARG and changes nothing.
  HRESULT put_StatTime(int32_t kind, int32_t time) override {
    return HasIndex(state_.statTimes, kind) ? Keep(state_.statTimes[kind], time) : E_INVALIDARG;
  }
  HRESULT get_StatMode(qeltDatasetFileStatAccessMode* mode) override {
    return Answer(mode, state_.statMode);
  }
  HRESULT put_StatMode(qeltDatasetFileStatAccessMode mode) override {
    return Keep(state_.statMode, mode);
  }
  HRESULT get_StatSize(int32_t* size) override { return Answer(size, state_.statSize); }
  HRESULT put_StatSize(int32_t size) override { return Keep(state_.statSize, size); }

 private:
  // Null is accepted for every kind, as a dataset need not lie in a feature dataset. Otherwise
  // both sides must fit: this kind's row lists IFeatureDatasetMemberName, and the parent's type is
  // a feature dataset. A TableName fails the first test whatever the parent; a FeatureClassName
  // under another feature class fails the second.
  bool CanLieIn(IDatasetName* parent) const {
    return !parent || (kind_.Answers(IFeatureDatasetMemberName::kId) &&
                       ValueOf(parent, &IDatasetName::get_Type) == qeltDTFeatureDataset);
  }

  // Applies the rule of putref_FeatureDatasetName to a state that arrives whole, so it cannot get
  // around the setter. The check comes before the move, so a refused state leaves the object as it
  // was.
  HRESULT TakeState(DatasetNameState state) override {
    return CanLieIn(state.featureDataset) ? ValueObject::TakeState(std::move(state)) : E_INVALIDARG;
  }

  /// Names are equal when they open the same dataset, however much else each knows about it.
  bool HasState(const DatasetNameState& other) const override {
    // The effective workspaces are compared, not the stored ones, so a name with an explicit
    // workspace can equal one that inherits the same workspace from its feature dataset.
    return EqualsNoCase(state_.name, other.name) &&
           AreEqualObjects(state_.EffectiveWorkspace(), other.EffectiveWorkspace());
  }

  // Not owned. It refers into the static table behind NameKinds(), which lasts until the program
  // exits.
  const NameKind& kind_;
};

// Filled during static initialization, one entry per kind, so a new row in the table is registered
// without a change here. A deque does not move its elements when it grows at the end.
const std::deque<ClassRegistration> kRegistered = [] {
  std::deque<ClassRegistration> registrations;
  for (const NameKind& kind : NameKinds()) {
    RegisterTypeName(kind.typeName, kind.classId);
    // Capturing by reference is sound after the loop has ended, because `kind` refers to an
    // element of the static table and not to a loop-local copy.
    registrations.emplace_back(kind.classId, [&kind](IUnknown* outer, const GUID& iid, void** out) {
      if (outer) return CLASS_E_NOAGGREGATION;
      // The object is asked for the interface through its own filter, so creation fails for an
      // interface that the kind does not answer.
      return MakeObject<DatasetNameObject>(kind)->QueryInterface(iid, out);
    });
  }
  return registrations;
}();

}  // namespace
}  // namespace morvath
