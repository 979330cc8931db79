// The messages that a class sends along its relationship classes to the objects related to those
// it changes, moves, rotates or transforms, with the filter and the message sink of the related
// class's extension, and the cascade through which no object hears of one edit twice.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/class_extension.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/editing/notifications.h"
#include "morvath/model/relationships/relationship.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/rows/row_messages.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/objectclass/editing/object_pool.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/schema/class_extensions.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/format.h"
#include "support/errors.h"
#include "support/object_double.h"
#include "support/relationship_class_double.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using Heard = std::vector<std::string>;

/// An object at the other end of a relationship class, which writes down what it is told.
class Receiver final
    : public Implements<ObjectDouble, IRelatedObjectMessageSink, IRelatedObjectTransformSink> {
 public:
  HRESULT OnRelatedChanged(IRelationshipClass*, IObject*) override {
    heard.push_back("changed");
    return onChanged ? onChanged() : S_OK;
  }
  HRESULT OnRelatedMoved(IRelationshipClass*, IObject*, ILine*) override {
    heard.push_back("moved");
    return S_OK;
  }
  HRESULT OnRelatedSetMoved(IRelationshipClass*, ISet* related, ISet* moved, ILine*) override {
    heard.push_back(SetMessage("set moved", related, moved));
    return S_OK;
  }
  HRESULT OnRelatedRotated(IRelationshipClass*, IObject*, IPoint*, double angle) override {
    heard.push_back("rotated " + std::to_string(static_cast<int>(angle)));
    return S_OK;
  }
  HRESULT OnRelatedSetRotated(IRelationshipClass*, ISet* related, ISet* rotated, IPoint*,
                              double) override {
    heard.push_back(SetMessage("set rotated", related, rotated));
    return S_OK;
  }
  HRESULT OnRelatedTransformed(IRelationshipClass*, IObject*, ITransformation*) override {
    heard.push_back("transformed");
    return S_OK;
  }
  HRESULT OnRelatedSetTransformed(IRelationshipClass*, ISet* related, ISet* transformed,
                                  ITransformation*) override {
    heard.push_back(SetMessage("set transformed", related, transformed));
    return S_OK;
  }

  HRESULT get_OID(int64_t* oid) override { return Answer(oid, int64_t{1}); }

  /// "what N of M": the set of related objects and the set that was edited, by their sizes.
  static std::string SetMessage(const char* what, ISet* related, ISet* edited) {
    return std::string(what) + " " + std::to_string(ValueOf(related, &ISet::get_Count)) + " of " +
           std::to_string(ValueOf(edited, &ISet::get_Count));
  }

  Heard heard;
  std::function<HRESULT()> onChanged;
};

IUnknown* UnknownOf(Receiver* receiver) { return static_cast<IObject*>(receiver); }

ISetPtr SetOf(const std::vector<IUnknown*>& members) {
  const auto set = CreateObject<ISet>(kSetClass);
  for (IUnknown* member : members) Must(set->Add(member));
  return set;
}

/// The pairs of an edited object and each object related to it.
class Pairs final : public Implements<IRelClassEnumRowPairs> {
 public:
  HRESULT Next(IRow** source, IRow** target) override {
    RETURN_IF_FAILED(ClearOut(source, target));
    if (next_ == pairs.size()) return S_FALSE;
    const auto& [edited, related] = pairs[next_++];
    RETURN_IF_FAILED(Answer(source, edited));
    return Answer(target, related);
  }
  HRESULT Reset() override {
    next_ = 0;
    return S_OK;
  }

  std::vector<std::pair<IRowPtr, IRowPtr>> pairs;

 private:
  size_t next_ = 0;
};

/// Relates every object of its origin class to `destinations`, and every object of its destination
/// class to `origins`.
class Messenger final : public RelationshipClassDouble {
 public:
  Messenger(ITable* origin, ITable* destination) : origin_(origin), destination_(destination) {}

  HRESULT get_OriginClass(IObjectClass** objectClass) override {
    return Answer(objectClass, IObjectClassPtr(origin_));
  }
  HRESULT get_DestinationClass(IObjectClass** objectClass) override {
    return Answer(objectClass, IObjectClassPtr(destination_));
  }
  HRESULT get_Notification(qeltRelNotification* value) override {
    return Answer(value, notification);
  }
  HRESULT get_IsComposite(VARIANT_BOOL* value) override { return Answer(value, false); }

  HRESULT GetObjectsRelatedToObject(IObject* object, ISet** related) override {
    return Answer(related, SetOf(RelatedTo(object)));
  }
  HRESULT GetObjectsRelatedToObjectSet(ISet* objects, ISet** related) override {
    std::vector<IUnknown*> all;
    RETURN_IF_FAILED(ForEachMember<IObject>(objects, [&](IObject* object) {
      for (IUnknown* member : RelatedTo(object)) all.push_back(member);
    }));
    return Answer(related, SetOf(all));
  }
  HRESULT GetObjectsMatchingObjectSet(ISet* objects, IRelClassEnumRowPairs** matching) override {
    const auto made = MakeObject<Pairs>();
    RETURN_IF_FAILED(ForEachMember<IObject>(objects, [&](IObject* object) {
      for (IUnknown* member : RelatedTo(object)) {
        made->pairs.emplace_back(IRowPtr(object), IRowPtr(member));
      }
    }));
    return Answer(matching, made);
  }

  qeltRelNotification notification = qeltRelNotificationBoth;
  std::vector<IUnknown*> origins, destinations;  // the test holds them

 private:
  std::vector<IUnknown*> RelatedTo(IObject* object) const {
    const bool isOrigin = std::ranges::any_of(
        origins, [&](IUnknown* origin) { return IsSameObject(origin, object); });
    return isOrigin ? destinations : origins;
  }

  ITable* origin_;  // the tables outlive the relationship class
  ITable* destination_;
};

constexpr GUID kScreeningExtension = "{3F0B6E21-8C4D-4A7E-B1D5-6E2A9C04F7B3}"_guid;

/// The extension of a related class: it lets through only what `passes` allows, and writes down
/// what it is told about the objects of its class.
class ScreeningExtension final
    : public Implements<IClassExtension, IRelatedMessageFilter, IRelatedClassMessageSink> {
 public:
  HRESULT Init(IClassExtensionHost*, IPropertySet*) override { return S_OK; }
  HRESULT Shutdown() override { return S_OK; }

  HRESULT ConfirmChange(IRelationshipClass*, IObject*, VARIANT_BOOL* send) override {
    return Screen("change", send);
  }
  HRESULT ConfirmMove(IRelationshipClass*, IObject*, ILine*, VARIANT_BOOL* send) override {
    return Screen("move", send);
  }
  HRESULT ConfirmSetMove(IRelationshipClass*, ISet*, ILine*, VARIANT_BOOL* send) override {
    return Screen("set move", send);
  }
  HRESULT ConfirmRotate(IRelationshipClass*, IObject*, IPoint*, double,
                        VARIANT_BOOL* send) override {
    return Screen("rotate", send);
  }
  HRESULT ConfirmSetRotate(IRelationshipClass*, ISet*, IPoint*, double,
                           VARIANT_BOOL* send) override {
    return Screen("set rotate", send);
  }

  HRESULT OnRelatedChanged(IRelationshipClass*, IObject*, IObject*) override {
    return Tell("changed");
  }
  HRESULT OnRelatedMoved(IRelationshipClass*, IObject*, ILine*, IObject*) override {
    return Tell("moved");
  }
  HRESULT OnRelatedSetMoved(IRelationshipClass*, ISet* related, ISet* moved, ILine*) override {
    return Tell(Receiver::SetMessage("set moved", related, moved));
  }
  HRESULT OnRelatedRotated(IRelationshipClass*, IObject*, IPoint*, double, IObject*) override {
    return Tell("rotated");
  }
  HRESULT OnRelatedSetRotated(IRelationshipClass*, ISet* related, ISet* rotated, IPoint*,
                              double) override {
    return Tell(Receiver::SetMessage("set rotated", related, rotated));
  }

  static inline std::function<bool(const std::string&)> passes;
  static inline Heard asked, told;

 private:
  static HRESULT Screen(const std::string& question, VARIANT_BOOL* send) {
    asked.push_back(question);
    return Answer(send, !passes || passes(question));
  }
  static HRESULT Tell(const std::string& message) {
    told.push_back(message);
    return S_OK;
  }
};

class RelatedMessages : public testing::Test {
 protected:
  void SetUp() override {
    ScreeningExtension::passes = nullptr;
    ScreeningExtension::asked.clear();
    ScreeningExtension::told.clear();
    messenger_->origins = {UnknownOf(owner_)};
    for (const auto& parcel : parcels_) messenger_->destinations.push_back(UnknownOf(parcel));
    Must(IObjectClassImplPtr(owners_)->AddRelationshipClass(qeltRelRoleOrigin, messenger_));
    Must(IObjectClassImplPtr(parcelTable_)
             ->AddRelationshipClass(qeltRelRoleDestination, messenger_));
  }

  ITablePtr Create(TextView name) const {
    return workspace_.CreateTable(name, {MakeOIDField(u"OBJECTID")}, kObjectClass);
  }

  static FdbClass& ClassOf(ITable* table) { return *ImplementationOf<FdbClass>(table); }

  /// Gives the parcels' class the extension that screens and hears its messages.
  void ScreenParcels() {
    ClassExtensions& extensions = ClassOf(parcelTable_).Extensions();
    extensions.SetClassId(kScreeningExtension);
    Must(extensions.LoadExtension());
  }

  Heard HeardByParcels() const {
    Heard all;
    for (const auto& parcel : parcels_) {
      all.insert(all.end(), parcel->heard.begin(), parcel->heard.end());
      parcel->heard.clear();
    }
    return all;
  }

  ClassRegistration registered_ = RegisterClass<ScreeningExtension>(kScreeningExtension);
  TempWorkspace workspace_;
  ITablePtr owners_ = Create(u"Owners");
  ITablePtr parcelTable_ = Create(u"Parcels");
  ComPtr<Messenger> messenger_ = MakeObject<Messenger>(owners_, parcelTable_);
  ComPtr<Receiver> owner_ = MakeObject<Receiver>();
  std::vector<ComPtr<Receiver>> parcels_ = {MakeObject<Receiver>(), MakeObject<Receiver>(),
                                            MakeObject<Receiver>()};
};

TEST_F(RelatedMessages, EachEditReachesEveryRelatedObjectAsItsOwnMessage) {
  const struct {
    bool create, move, rotate, transform;
    const char* message;
  } cases[] = {
      {false, false, false, false, "changed"},   {false, true, false, false, "moved"},
      {false, false, true, false, "rotated 30"}, {false, false, false, true, "transformed"},
      {true, false, false, false, nullptr},  // related objects hear nothing of a creation
  };
  FdbClass& owners = ClassOf(owners_);
  for (const auto& [create, move, rotate, transform, message] : cases) {
    SCOPED_TRACE(message ? message : "created");
    ASSERT_OK(owners.NotifyObjectsRelatedToObject(owner_, create, move, rotate, transform, nullptr,
                                                  nullptr, 30, nullptr));
    EXPECT_EQ(HeardByParcels(), message ? Heard(3, message) : Heard{});
  }

  // The set forms tell the first related object of the whole set, and only it.
  const ISetPtr moved = SetOf({UnknownOf(owner_)});
  for (const auto& [move, rotate, message] :
       {std::tuple{true, false, "set moved 3 of 1"}, std::tuple{false, true, "set rotated 3 of 1"},
        std::tuple{false, false, "set transformed 3 of 1"}}) {
    SCOPED_TRACE(message);
    ASSERT_OK(owners.NotifyObjectsRelatedToObjectSet(moved, false, move, rotate, !move && !rotate,
                                                     nullptr, nullptr, 0, nullptr));
    EXPECT_EQ(parcels_[0]->heard, Heard{message});
    EXPECT_EQ(HeardByParcels().size(), 1u);
  }
}

TEST_F(RelatedMessages, GoOnlyWhereTheRelationshipClassSendsThem) {
  const struct {
    qeltRelNotification direction;
    size_t toParcels, toOwner;
  } cases[] = {
      {qeltRelNotificationNone, 0, 0},
      {qeltRelNotificationForward, 3, 0},
      {qeltRelNotificationBackward, 0, 1},
      {qeltRelNotificationBoth, 3, 1},
  };
  for (const auto& [direction, toParcels, toOwner] : cases) {
    SCOPED_TRACE(direction);
    messenger_->notification = direction;
    ASSERT_OK(ClassOf(owners_).NotifyObjectsRelatedToObject(owner_, false, false, false, false,
                                                            nullptr, nullptr, 0, nullptr));
    ASSERT_OK(ClassOf(parcelTable_)
                  .NotifyObjectsRelatedToObject(parcels_[0], false, false, false, false, nullptr,
                                                nullptr, 0, nullptr));
    EXPECT_EQ(HeardByParcels().size(), toParcels);
    EXPECT_EQ(std::exchange(owner_->heard, {}).size(), toOwner);
  }
}

// The related class's extension is asked first; when it declines, neither the related objects nor
// the extension's own sink hear of that edit.
TEST_F(RelatedMessages, TheRelatedClassesExtensionScreensThemAndHearsThemToo) {
  ScreenParcels();
  FdbClass& owners = ClassOf(owners_);
  ASSERT_OK(owners.NotifyObjectsRelatedToObject(owner_, false, true, false, false, nullptr, nullptr,
                                                0, nullptr));
  EXPECT_EQ(ScreeningExtension::asked, Heard{"move"});
  EXPECT_EQ(HeardByParcels(), Heard(3, "moved"));
  EXPECT_EQ(ScreeningExtension::told, Heard(3, "moved"));

  ScreeningExtension::asked.clear();
  ScreeningExtension::told.clear();
  ScreeningExtension::passes = [](const std::string& question) { return question != "rotate"; };
  ASSERT_OK(owners.NotifyObjectsRelatedToObject(owner_, false, false, true, false, nullptr, nullptr,
                                                0, nullptr));
  ASSERT_OK(owners.NotifyObjectsRelatedToObject(owner_, false, false, false, true, nullptr, nullptr,
                                                0, nullptr));
  EXPECT_EQ(ScreeningExtension::asked, (Heard{"rotate", "change"}))
      << "a transformation is screened as a change";
  EXPECT_EQ(HeardByParcels(), Heard(3, "transformed"));
  EXPECT_TRUE(ScreeningExtension::told.empty()) << "the extension hears of no transformation";

  ScreeningExtension::asked.clear();
  const ISetPtr moved = SetOf({UnknownOf(owner_)});
  ASSERT_OK(owners.NotifyObjectsRelatedToObjectSet(moved, false, true, false, false, nullptr,
                                                   nullptr, 0, nullptr));
  EXPECT_EQ(ScreeningExtension::asked, Heard{"set move"});
  EXPECT_EQ(HeardByParcels(), Heard{"set moved 3 of 1"});
  EXPECT_EQ(ScreeningExtension::told, Heard{"set moved 3 of 1"});
}

// A parcel that changes because its owner did tells its own related objects in turn; the owner,
// with which the cascade began, is not told of its own change again.
TEST_F(RelatedMessages, ACascadeTellsNoObjectTwice) {
  FdbClass& parcels = ClassOf(parcelTable_);
  parcels_[0]->onChanged = [&] {
    return parcels.NotifyObjectsRelatedToObject(parcels_[0], false, false, false, false, nullptr,
                                                nullptr, 0, nullptr);
  };
  ASSERT_OK(ClassOf(owners_).NotifyObjectsRelatedToObject(owner_, false, false, false, false,
                                                          nullptr, nullptr, 0, nullptr));
  EXPECT_EQ(HeardByParcels(), Heard(3, "changed"));
  EXPECT_TRUE(owner_->heard.empty());

  // The set of a changed set is walked by its pairs, with the same guard.
  ASSERT_OK(ClassOf(owners_).NotifyObjectsRelatedToChangedObjectSet(SetOf({UnknownOf(owner_)})));
  EXPECT_EQ(HeardByParcels(), Heard(3, "changed"));
  EXPECT_TRUE(owner_->heard.empty());

  // Once the cascade has ended, the owner hears of a parcel's change as before.
  parcels_[0]->onChanged = nullptr;
  ASSERT_OK(parcels.NotifyObjectsRelatedToObject(parcels_[0], false, false, false, false, nullptr,
                                                 nullptr, 0, nullptr));
  EXPECT_EQ(owner_->heard, Heard{"changed"});
}

constexpr GUID kListeningExtension = "{F83062CB-8D7D-478D-B02A-FC66376FD237}"_guid;

/// The extension of a class related to itself: writes down the ids of the objects of its class
/// that hear of an edit, and has each tell of a change of its own as it hears, as an object that
/// changes in turn would.
class ListeningExtension final
    : public Implements<IClassExtension, IRelatedMessageFilter, IRelatedClassMessageSink> {
 public:
  HRESULT Init(IClassExtensionHost*, IPropertySet*) override { return S_OK; }
  HRESULT Shutdown() override { return S_OK; }

  // A change of a set is told to the related objects alone, once for each that is asked about.
  HRESULT ConfirmChange(IRelationshipClass*, IObject*, VARIANT_BOOL* send) override {
    ++confirmed;
    return Answer(send, true);
  }
  HRESULT ConfirmMove(IRelationshipClass*, IObject*, ILine*, VARIANT_BOOL* send) override {
    return Answer(send, true);
  }
  HRESULT ConfirmSetMove(IRelationshipClass*, ISet*, ILine*, VARIANT_BOOL* send) override {
    return Answer(send, true);
  }
  HRESULT ConfirmRotate(IRelationshipClass*, IObject*, IPoint*, double,
                        VARIANT_BOOL* send) override {
    return Answer(send, true);
  }
  HRESULT ConfirmSetRotate(IRelationshipClass*, ISet*, IPoint*, double,
                           VARIANT_BOOL* send) override {
    return Answer(send, true);
  }

  HRESULT OnRelatedChanged(IRelationshipClass*, IObject*, IObject* related) override {
    heard.push_back(ValueOf(related, &IRow::get_OID));
    const ITableNotifImplPtr table(ObjectOf(IRowPtr(related), &IRow::get_Table));
    return table ? table->SendChangeNotifications(related) : E_NOINTERFACE;
  }
  HRESULT OnRelatedMoved(IRelationshipClass*, IObject*, ILine*, IObject*) override { return S_OK; }
  HRESULT OnRelatedSetMoved(IRelationshipClass*, ISet* related, ISet*, ILine*) override {
    return ForEachMember<IRow>(related, [](IRow* row) {
      heard.push_back(ValueOf(row, &IRow::get_OID));
      return S_OK;
    });
  }
  HRESULT OnRelatedRotated(IRelationshipClass*, IObject*, IPoint*, double, IObject*) override {
    return S_OK;
  }
  HRESULT OnRelatedSetRotated(IRelationshipClass*, ISet*, ISet*, IPoint*, double) override {
    return S_OK;
  }

  /// Sorted, and emptied.
  static std::vector<int64_t> TakeHeard() {
    std::ranges::sort(heard);
    return std::exchange(heard, {});
  }

  static inline std::vector<int64_t> heard;
  static inline int confirmed = 0;
};

/// Parcel 2 is related to parcels 1 and 3 as their origin, and to parcel 1 as its destination:
/// "a" > "b", "b" > "a" and "b" > "c", each by a foreign key or by a row of a table.
class ParcelsRelatedToThemselves : public testing::TestWithParam<std::tuple<SchemaForm, bool>> {
 protected:
  void SetUp() override {
    parcels_ =
        workspace_.CreateTable(u"Parcels",
                               {MakeOIDField(u"OBJECTID"), MakeField(u"PIN", qeltFieldTypeString),
                                MakeField(u"PrevPIN", qeltFieldTypeString)},
                               kObjectClass);
    for (const auto& [pin, previous] : {std::pair{u"a", u"b"}, {u"b", u"a"}, {u"c", u"b"}}) {
      InsertRow(parcels_, {{u"PIN", pin}, {u"PrevPIN", previous}});
    }
    ListeningExtension::heard.clear();
    ListeningExtension::confirmed = 0;
  }

  IRelationshipClassPtr Relate(qeltRelNotification direction) {
    const bool attributed = std::get<1>(GetParam());
    IRelationshipClassPtr made;
    const IObjectClassPtr parcels(parcels_);
    Must(workspace_.Features()->CreateRelationshipClass(
        Format(u"Next%d", static_cast<int32_t>(direction)), parcels, parcels, u"next", u"previous",
        attributed ? qeltRelCardinalityManyToMany : qeltRelCardinalityOneToMany, direction,
        VARIANT_FALSE, ToVariantBool(attributed), nullptr, u"PIN", attributed ? u"PIN" : u"",
        attributed ? u"FromPIN" : u"PrevPIN", attributed ? u"ToPIN" : u"", &made));
    if (attributed) {
      IRelationshipPtr relationship;
      for (const auto& [from, to] : {std::pair{1, 2}, {2, 1}, {2, 3}}) {
        Must(made->CreateRelationship(Parcel(from), Parcel(to), &relationship));
      }
    }
    return made;
  }

  IObjectPtr Parcel(int64_t id) {
    IRowPtr row;
    Must(parcels_->GetRow(id, &row));
    return IObjectPtr(row);
  }

  TempWorkspace workspace_{std::get<0>(GetParam())};
  ClassRegistration registered_ = RegisterClass<ListeningExtension>(kListeningExtension);
  ITablePtr parcels_;
};

INSTANTIATE_TEST_SUITE_P(BothFormsAndKinds, ParcelsRelatedToThemselves,
                         testing::Combine(testing::ValuesIn(kBothSchemaForms), testing::Bool()));

// A class related to itself is at both ends of the relationship class: its messages go to the
// destinations of the edited object, to its origins, or to both, as the relationship class sends
// them; an object that is both hears once, and one that tells of its own change as it hears sets
// off no endless round of messages, also where each fetch of a row makes an object of its own. A
// class whose relationship class sends messages stores rows only in an edit session.
TEST_P(ParcelsRelatedToThemselves, HearOfAnEditAlongEachWayTheRelationshipClassSends) {
  const struct {
    qeltRelNotification direction;
    std::vector<int64_t> heard;
  } cases[] = {
      {qeltRelNotificationNone, {}},
      {qeltRelNotificationForward, {1, 3}},
      {qeltRelNotificationBackward, {1}},
      {qeltRelNotificationBoth, {1, 3}},
  };
  ClassExtensions& extensions = ImplementationOf<FdbClass>(parcels_.Get())->Extensions();
  extensions.SetClassId(kListeningExtension);
  ASSERT_OK(extensions.LoadExtension());
  const auto edit = workspace_.As<IWorkspaceEdit>();
  for (const auto& [direction, heard] : cases) {
    const IRelationshipClassPtr next = Relate(direction);
    for (const int session : {0, 1, 2}) {  // none, one without undo, one with undo
      SCOPED_TRACE(testing::Message() << "direction " << direction << ", session " << session);
      if (session > 0) {
        ASSERT_OK(edit->StartEditing(ToVariantBool(session == 2)));
      }
      const IObjectPtr changed = Parcel(2);
      if (session > 0) {
        ASSERT_OK(changed->Store());
      } else {
        ASSERT_OK(ITableNotifImplPtr(parcels_)->SendChangeNotifications(changed));
      }
      EXPECT_EQ(ListeningExtension::TakeHeard(), heard);

      const ISetPtr set = MakeSet(std::vector{IUnknownPtr(changed)});
      ASSERT_OK(ITableNotifImplPtr(parcels_)->SendSetMoveNotifications(set, nullptr));
      EXPECT_EQ(ListeningExtension::TakeHeard(), heard);
      ListeningExtension::confirmed = 0;
      ASSERT_OK(ITableNotifImplPtr(parcels_)->SendSetChangeNotifications(set));
      EXPECT_EQ(std::exchange(ListeningExtension::confirmed, 0), std::ssize(heard));
      if (session > 0) {
        ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
      }
    }
    ASSERT_OK(IDatasetPtr(next)->Delete());
  }
}

// A row that a later cascade tells, through an object of its own, hears no more when an earlier
// cascade then comes to it: parcel 3 tells parcels 4 and 5, and parcel 4 tells parcel 5 first.
TEST_P(ParcelsRelatedToThemselves, HearOnceWhenALaterCascadeToldThemFirst) {
  if (!std::get<1>(GetParam())) GTEST_SKIP() << "a foreign key relates a row to one origin";
  ClassExtensions& extensions = ImplementationOf<FdbClass>(parcels_.Get())->Extensions();
  extensions.SetClassId(kListeningExtension);
  ASSERT_OK(extensions.LoadExtension());
  for (const char16_t* pin : {u"d", u"e"}) InsertRow(parcels_, {{u"PIN", pin}});
  const IRelationshipClassPtr next = Relate(qeltRelNotificationForward);
  IRelationshipPtr relationship;
  for (const auto& [from, to] : {std::pair{3, 4}, {3, 5}, {4, 5}}) {
    ASSERT_OK(next->CreateRelationship(Parcel(from), Parcel(to), &relationship));
  }

  ASSERT_OK(ITableNotifImplPtr(parcels_)->SendChangeNotifications(Parcel(2)));
  EXPECT_EQ(ListeningExtension::TakeHeard(), (std::vector<int64_t>{1, 3, 4, 5}));
}

// The cascade that an edit begins counts the rows that it tells as told: parcel 3 hears of parcel
// 2's change from 2 and not again from parcel 4, which hears of 3's in turn and whose messages go
// back to its origin 3. Nor does it tell a row again that a later cascade told first: parcel 1,
// told first, tells parcel 3, which parcel 2 then leaves alone.
TEST_P(ParcelsRelatedToThemselves, HearOnceOfAChangeThatTheCascadeItBeganToldThem) {
  const bool attributed = std::get<1>(GetParam());
  ClassExtensions& extensions = ImplementationOf<FdbClass>(parcels_.Get())->Extensions();
  extensions.SetClassId(kListeningExtension);
  ASSERT_OK(extensions.LoadExtension());
  InsertRow(parcels_, {{u"PIN", u"d"}, {u"PrevPIN", u"c"}});
  const struct {
    qeltRelNotification direction;
    std::pair<int64_t, int64_t> added;  // a relationship of the table of an attributed class
    std::vector<int64_t> heard;
  } cases[] = {
      {qeltRelNotificationBoth, {3, 4}, {1, 3, 4}},
      {qeltRelNotificationForward, {1, 3}, {1, 3}},
  };
  for (const auto& [direction, added, heard] : cases) {
    if (!attributed && direction == qeltRelNotificationForward) continue;  // one origin a row
    SCOPED_TRACE(testing::Message() << "direction " << direction);
    const IRelationshipClassPtr next = Relate(direction);
    if (attributed) {
      IRelationshipPtr relationship;
      ASSERT_OK(next->CreateRelationship(Parcel(added.first), Parcel(added.second), &relationship));
    }
    ASSERT_OK(ITableNotifImplPtr(parcels_)->SendChangeNotifications(Parcel(2)));
    EXPECT_EQ(ListeningExtension::TakeHeard(), heard);
    ASSERT_OK(IDatasetPtr(next)->Delete());
  }

  // Nor does it tell the objects edited: when parcels 1 and 2 move as a set, parcel 3 alone hears.
  const IRelationshipClassPtr next = Relate(qeltRelNotificationForward);
  const ISetPtr moved = MakeSet(std::vector{IUnknownPtr(Parcel(1)), IUnknownPtr(Parcel(2))});
  ASSERT_OK(ITableNotifImplPtr(parcels_)->SendSetMoveNotifications(moved, nullptr));
  EXPECT_EQ(ListeningExtension::TakeHeard(), (std::vector<int64_t>{3}));
}

// While rows are written they stay findable by their ids: the first row given an id keeps it, and
// what is not a row is passed over.
TEST_F(RelatedMessages, TheChangeSetKeepsTheFirstRowOfAnId) {
  const ITablePtr plain = Create(u"Plain");  // related to nothing, so written outside a session
  FdbClass& table = ClassOf(plain);
  InsertRow(plain, {});
  IRowPtr first, second;
  ASSERT_OK(plain->GetRow(1, &first));
  ASSERT_OK(plain->GetRow(1, &second));
  ASSERT_FALSE(IsSameObject(first, second)) << "outside a session rows are not pooled";
  IIndexedObjectSet* changeSet = table.Pool().ChangeSet();
  ASSERT_TRUE(changeSet);

  EXPECT_EQ(table.AddToChangeSet(first.Get()), S_OK);
  EXPECT_EQ(table.AddToChangeSet(second.Get()), S_FALSE);
  IUnknownPtr held;
  ASSERT_OK(changeSet->Find(1, &held));
  EXPECT_TRUE(IsSameObject(held, first));
  ASSERT_OK(table.RemoveFromChangeSet(first.Get()));
  EXPECT_EQ(ValueOf(changeSet, &IIndexedObjectSet::get_Count), 0);

  const auto notARow = CreateObject<ISet>(kSetClass);
  EXPECT_OK(table.AddToChangeSet(SetOf({first, notARow})));
  EXPECT_EQ(ValueOf(changeSet, &IIndexedObjectSet::get_Count), 1);
  EXPECT_OK(table.RemoveFromChangeSet(SetOf({first, notARow})));
  EXPECT_EQ(ValueOf(changeSet, &IIndexedObjectSet::get_Count), 0);
}

}  // namespace
}  // namespace morvath
