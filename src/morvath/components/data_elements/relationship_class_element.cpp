/*
 * Describes relationship classes as plain data: a small key object, and a full element that sits
 * on top of the shared table layer. Both keep their values in a state struct whose Members() tuple
 * pairs a property name with a pointer to the field. The accessors hand one state field to Answer
 * when reading and to Keep when writing, so no property is checked against another here. Nothing
 * outside can name these classes, since they sit in an unnamed namespace; the two constants at the
 * end make them reachable by registering them during static initialisation.
 */
#include "morvath/model/data_elements/relationship_class_element.h"
#include "morvath/components/data_elements/table_element.h"
#include "morvath/model/class_ids/data_elements.h"

namespace morvath {
namespace {

struct KeyState {
  String objectKeyName;
  // A key whose role was never set reads as an origin primary key, not as unset.
  RelationshipKeyRole keyRole = RelationshipKeyRole::kOriginPrimary;

  // Pairs property names with fields. A tuple is needed because the field types differ, here a
  // String and an enum. A new field also needs an entry here, or the list will not know of it.
  static constexpr auto Members() {
    using S = KeyState;
    return std::tuple{Member{u"ObjectKeyName", &S::objectKeyName}, Member{u"KeyRole", &S::keyRole}};
  }
};

class RelationshipClassKey final
    : public ValueObject<RelationshipClassKey, KeyState, IRelationshipClassKey> {
 public:
  static constexpr GUID kClassId = kRelationshipClassKeyClass;
  static constexpr TextView kTypeName = u"RelationshipClassKey";

  HRESULT get_ObjectKeyName(BSTR* name) override { return Answer(name, state_.objectKeyName); }
  // Text comes in as a view and goes out as a BSTR, which the caller frees by COM convention.
  HRESULT put_ObjectKeyName(TextView name) override { return Keep(state_.objectKeyName, name); }
  HRESULT get_KeyRole(RelationshipKeyRole* role) override { return Answer(role, state_.keyRole); }
  HRESULT put_KeyRole(RelationshipKeyRole role) override { return Keep(state_.keyRole, role); }
};

// Extends the table's state, so a relationship class also carries fields, indexes, subtypes and
// the rest of TableState.
struct RelationshipClassState : TableState {
  // The initialiser runs for each new state, so two fresh elements never share a list. Copying a
  // state copies only the pointer, which is why Assign unshares afterwards.
  IStringArrayPtr originClassNames = MakeStringArray();
  IStringArrayPtr destinationClassNames = MakeStringArray();
  qeltRelCardinality cardinality = qeltRelCardinalityOneToOne;
  qeltRelNotification notification = qeltRelNotificationNone;
  bool isAttributed = false;
  bool isComposite = false;
  String forwardPathLabel;
  String backwardPathLabel;
  IArrayPtr originClassKeys = MakeArray();
  IArrayPtr destinationClassKeys = MakeArray();
  IArrayPtr relationshipRules = MakeArray();
  bool isAttachmentRelationship = false;
  qeltRelationshipSplitPolicy splitPolicy = qeltRSPUseDefault;

  static constexpr auto Members() {
    using S = RelationshipClassState;
    // This Members() hides the one in TableState, so the inherited entries must be joined in by
    // name. They come first, in the base's order, followed by the thirteen added here.
    return std::tuple_cat(
        TableState::Members(),
        std::tuple{
            Member{u"OriginClassNames", &S::originClassNames},
            Member{u"DestinationClassNames", &S::destinationClassNames},
            Member{u"Cardinality", &S::cardinality}, Member{u"Notification", &S::notification},
            Member{u"IsAttributed", &S::isAttributed}, Member{u"IsComposite", &S::isComposite},
            Member{u"ForwardPathLabel", &S::forwardPathLabel},
            Member{u"BackwardPathLabel", &S::backwardPathLabel},
            Member{u"OriginClassKeys", &S::originClassKeys},
            Member{u"DestinationClassKeys", &S::destinationClassKeys},
            Member{u"RelationshipRules", &S::relationshipRules},
            Member{u"IsAttachmentRelationship", &S::isAttachmentRelationship},
            Member{u"SplitPolicy", &S::splitPolicy}});
  }
};

// Passes its own type and state to the table layer, which appends the two extra interfaces to its
// own list. The accessors for the table properties are therefore inherited.
class DERelationshipClass final
    : public TableElement<DERelationshipClass, RelationshipClassState, IDERelationshipClassEx2,
                          IDERelationshipSplitPolicy> {
 public:
  static constexpr GUID kClassId = kDERelationshipClassClass;
  static constexpr TextView kTypeName = u"DERelationshipClass";
  static constexpr TextView kKind = u"Relationship Class";
  static constexpr qeltDatasetType kDatasetType = qeltDTRelationshipClass;
  // The second identity of the same class: TableElement reports this ID and the name below when
  // the object is an info record.
  static constexpr GUID kInfoClassId = kRelationshipClassInfoClass;
  static constexpr TextView kInfoTypeName = u"DERelationshipClassInfo";

  // IDERelationshipClass
  HRESULT get_OriginClassNames(IStringArray** names) override {
    return Answer(names, state_.originClassNames);
  }
  HRESULT putref_OriginClassNames(IStringArray* names) override {
    return Keep(state_.originClassNames, names);
  }
  HRESULT get_DestinationClassNames(IStringArray** names) override {
    return Answer(names, state_.destinationClassNames);
  }
  HRESULT putref_DestinationClassNames(IStringArray* names) override {
    return Keep(state_.destinationClassNames, names);
  }
  HRESULT get_Cardinality(qeltRelCardinality* cardinality) override {
    return Answer(cardinality, state_.cardinality);
  }
  // Touches the cardinality alone; keys, rules and the attributed flag stay as they were.
  HRESULT put_Cardinality(qeltRelCardinality cardinality) override {
    return Keep(state_.cardinality, cardinality);
  }
  HRESULT get_Notification(qeltRelNotification* notification) override {
    return Answer(notification, state_.notification);
  }
  HRESULT put_Notification(qeltRelNotification notification) override {
    return Keep(state_.notification, notification);
  }
  // The state holds a C++ bool, while VARIANT_BOOL writes true as -1, so the value is converted on
  // the way out and back.
  HRESULT get_IsAttributed(VARIANT_BOOL* attributed) override {
    return Answer(attributed, state_.isAttributed);
  }
  HRESULT put_IsAttributed(VARIANT_BOOL attributed) override {
    return Keep(state_.isAttributed, attributed);
  }
  HRESULT get_IsComposite(VARIANT_BOOL* composite) override {
    return Answer(composite, state_.isComposite);
  }
  HRESULT put_IsComposite(VARIANT_BOOL composite) override {
    return Keep(state_.isComposite, composite);
  }
  HRESULT get_ForwardPathLabel(BSTR* label) override {
    return Answer(label, state_.forwardPathLabel);
  }
  HRESULT put_ForwardPathLabel(TextView label) override {
    return Keep(state_.forwardPathLabel, label);
  }
  HRESULT get_BackwardPathLabel(BSTR* label) override {
    return Answer(label, state_.backwardPathLabel);
  }
  HRESULT put_BackwardPathLabel(TextView label) override {
    return Keep(state_.backwardPathLabel, label);
  }

  // IDERelationshipClassEx
  HRESULT get_OriginClassKeys(IArray** keys) override {
    return Answer(keys, state_.originClassKeys);
  }
  HRESULT putref_OriginClassKeys(IArray* keys) override {
    return Keep(state_.originClassKeys, keys);
  }
  HRESULT get_DestinationClassKeys(IArray** keys) override {
    return Answer(keys, state_.destinationClassKeys);
  }
  HRESULT putref_DestinationClassKeys(IArray* keys) override {
    return Keep(state_.destinationClassKeys, keys);
  }
  HRESULT get_RelationshipRules(IArray** rules) override {
    return Answer(rules, state_.relationshipRules);
  }
  HRESULT putref_RelationshipRules(IArray* rules) override {
    return Keep(state_.relationshipRules, rules);
  }

  // IDERelationshipClassEx2
  HRESULT get_IsAttachmentRelationship(VARIANT_BOOL* isAttachment) override {
    return Answer(isAttachment, state_.isAttachmentRelationship);
  }
  HRESULT put_IsAttachmentRelationship(VARIANT_BOOL isAttachment) override {
    return Keep(state_.isAttachmentRelationship, isAttachment);
  }

  // IDERelationshipSplitPolicy
  HRESULT get_SplitPolicy(qeltRelationshipSplitPolicy* policy) override {
    return Answer(policy, state_.splitPolicy);
  }
  HRESULT put_SplitPolicy(qeltRelationshipSplitPolicy policy) override {
    return Keep(state_.splitPolicy, policy);
  }
};

const ValueClassRegistration<RelationshipClassKey> kKeyRegistered;
// Registers two class IDs, one for the element and one for its info record, while the key above
// has just one.
const TableElementRegistration<DERelationshipClass> kRegistered;

}  // namespace
}  // namespace morvath
