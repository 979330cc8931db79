/*
 * Checks the base on which COM objects are built here: interface lookup and identity, reference
 * counts, interfaces served by separate tear-off objects, aggregation, and the registry that
 * creates classes by id. Small shapes play the parts: Circle can be aggregated, Ring extends it,
 * and LabelledCircle holds a Circle as its inner object. Registrations last as long as the objects
 * returned for them, so a test must keep them in scope while it creates instances.
 */
#include <gtest/gtest.h>

#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/implements.h"

namespace morvath {
namespace {

struct IShape : IUnknown {
  static constexpr GUID kId = "{51000000-0000-4000-8000-000000000001}"_guid;
  virtual HRESULT get_IsRound(VARIANT_BOOL* round) = 0;
};

struct ICircle : Extends<IShape> {
  static constexpr GUID kId = "{51000000-0000-4000-8000-000000000002}"_guid;
  // A second id under which the same interface is found.
  static constexpr GUID kAlsoId = "{51000000-0000-4000-8000-000000000003}"_guid;
};

struct IRing : Extends<IShape> {
  static constexpr GUID kId = "{51000000-0000-4000-8000-000000000004}"_guid;
};

struct ILabel : IUnknown {
  static constexpr GUID kId = "{51000000-0000-4000-8000-000000000005}"_guid;
};

constexpr GUID kCircleClass = "{51000000-0000-4000-8000-0000000000A1}"_guid;
constexpr GUID kRingClass = "{51000000-0000-4000-8000-0000000000A2}"_guid;
constexpr GUID kShapeCategory = "{51000000-0000-4000-8000-0000000000B1}"_guid;

// Counts its living instances, so that tests can see when an object is really destroyed.
class Circle : public Implements<ICircle> {
 public:
  static constexpr bool kAggregatable = true;
  static inline int alive = 0;

  explicit Circle(IUnknown* outer = nullptr) : Implements(outer) { ++alive; }
  ~Circle() override { --alive; }

  HRESULT get_IsRound(VARIANT_BOOL* round) override { return Answer(round, true); }
  HRESULT GetCLSID(GUID* classId) override { return Answer(classId, kCircleClass); }

 private:
  // Takes and drops a reference during destruction. The count must not reach zero a second time
  // and destroy the object again, which would take alive below 0.
  void FinalRelease() override { IUnknownPtr takenWhileDying(this); }
};

class Ring final : public Implements<Circle, IRing> {
 public:
  static constexpr bool kAggregatable = false;

  // IShape comes in twice, through Circle and through IRing. The copy under IRing has no
  // implementation yet, so this override serves both.
  HRESULT get_IsRound(VARIANT_BOOL* round) override { return Circle::get_IsRound(round); }
};

/// Has no class id.
class Label final : public Implements<ILabel> {};

// Answers ILabel itself and leaves other interfaces to an aggregated Circle. That class must be
// registered before one of these is made, since lookups rely on circle_.
class LabelledCircle final : public Implements<ILabel> {
 public:
  LabelledCircle() {
    // Passes itself as the outer object. Aggregation requires asking for IUnknown, which yields
    // the inner object's own unknown, so circle_ adds no reference to the outer object and forms
    // no cycle.
    PumCreateInstance(kCircleClass, AsUnknown(), CLSCTX_ALL, IUnknown::kId, circle_.PutVoid());
  }

  HRESULT InternalQueryInterface(const GUID& iid, void** object) override {
    const HRESULT own = Implements::InternalQueryInterface(iid, object);
    // Only E_NOINTERFACE passes on to the circle. IUnknown is answered by the outer object, which
    // gives both parts one identity.
    return own == E_NOINTERFACE ? circle_->QueryInterface(iid, object) : own;
  }

 private:
  IUnknownPtr circle_;
};

TEST(ObjectBase, AnswersItsOwnInheritedAndExtendedInterfacesWithOneIdentity) {
  const auto ring = MakeObject<Ring>();
  const IUnknownPtr unknown = ring;

  for (const GUID& iid : {IShape::kId, ICircle::kId, ICircle::kAlsoId, IRing::kId}) {
    // One pointer type can hold all four answers because each of these interfaces extends IShape.
    ComPtr<IShape> shape;
    ASSERT_EQ(unknown->QueryInterface(iid, shape.PutVoid()), S_OK);
    VARIANT_BOOL round = VARIANT_FALSE;
    EXPECT_EQ(shape->get_IsRound(&round), S_OK);
    EXPECT_EQ(round, VARIANT_TRUE);
    EXPECT_TRUE(IsSameObject(shape, ring));
    EXPECT_EQ(ImplementationOf<Ring>(shape), ring.Get());
  }
  EXPECT_EQ(ImplementationOf<Ring>(unknown), ring.Get());
  EXPECT_EQ(ImplementationOf<Ring>(ring->InnerUnknown()), ring.Get());
  const IUnknownPtr circle = MakeObject<Circle>();
  EXPECT_EQ(ImplementationOf<Ring>(circle), nullptr);  // a ring is a circle, not the other way
  EXPECT_EQ(ImplementationOf<Circle>(unknown), ring.Get());
  EXPECT_EQ(ImplementationOf<Ring>(nullptr), nullptr);
  EXPECT_FALSE(Supports<ILabel>(ring));
  EXPECT_FALSE(Supports<ISupportErrorInfo>(ring));
  EXPECT_EQ(ring->QueryInterface(IShape::kId, nullptr), E_POINTER);
}

TEST(ObjectBase, LivesAsLongAsItsTearOffs) {
  auto circle = MakeObject<Circle>();
  // IClassID is served by a tear-off, a small separate object made for each request, so the two
  // pointers differ.
  IClassIDPtr first(circle);
  IClassIDPtr second(circle);
  EXPECT_NE(first.Get(), second.Get());

  // From here on the tear-offs alone keep the circle alive.
  circle.Reset();
  first.Reset();
  GUID classId{};
  EXPECT_EQ(second->GetCLSID(&classId), S_OK);
  EXPECT_EQ(classId, kCircleClass);
  EXPECT_EQ(Circle::alive, 1);
  second.Reset();
  EXPECT_EQ(Circle::alive, 0);
}

TEST(ObjectBase, CountsItsReferencesAndOneForEachTearOff) {
  const auto circle = MakeObject<Circle>();
  // Release returns the count that remains, so raising and lowering it reads the count without
  // changing it.
  const auto countNow = [&] {
    circle->InternalAddRef();
    return circle->InternalRelease();
  };
  EXPECT_EQ(circle->InternalAddRef(), 2u);
  EXPECT_EQ(circle->InternalRelease(), 1u);
  {
    const IClassIDPtr first(circle), second(circle);
    // One reference from circle and one from each tear-off.
    EXPECT_EQ(countNow(), 3u);
    EXPECT_TRUE(circle->IsHeldExactly(3));
    EXPECT_FALSE(circle->IsHeldExactly(2));
  }
  EXPECT_EQ(countNow(), 1u);
  EXPECT_TRUE(circle->IsHeldExactly(1));

  void* unknown = nullptr;
  ASSERT_EQ(circle->InternalQueryInterface(IUnknown::kId, &unknown), S_OK);
  // The internal query gives the object's own unknown and counts a reference, which is released by
  // hand below.
  EXPECT_EQ(unknown, circle->InnerUnknown());
  EXPECT_EQ(countNow(), 2u);
  static_cast<IUnknown*>(unknown)->Release();

  // Starts as a non-null value to show that a failed query clears it.
  void* errors = &unknown;
  EXPECT_EQ(circle->QueryInterface(ISupportErrorInfo::kId, &errors), E_NOINTERFACE);
  EXPECT_EQ(errors, nullptr);
}

TEST(ObjectBase, TellsItsProgIdThroughItsClassId) {
  IClassIDPtr circle(MakeObject<Circle>());
  BString progId;
  EXPECT_EQ(circle->GetProgID(nullptr), E_POINTER);
  // The object knows its class id, but the prog id comes from the registry, which has no entry
  // yet.
  EXPECT_EQ(circle->GetProgID(&progId), REGDB_E_CLASSNOTREG);
  {
    const auto registered = RegisterClass<Circle>(kCircleClass, {u"Shapes.Circle"});
    EXPECT_EQ(circle->GetProgID(&progId), S_OK);
    EXPECT_TRUE(progId == u"Shapes.Circle");
  }

  IClassIDPtr label(MakeObject<Label>());
  // Starts filled in, to show that the failing call clears it; progId likewise still holds the
  // circle's name.
  GUID classId = kCircleClass;
  EXPECT_TRUE(FAILED(label->GetCLSID(&classId)));
  EXPECT_EQ(classId, GUID{});
  EXPECT_EQ(label->GetProgID(&progId), E_FAIL);
  EXPECT_TRUE(progId.IsNull());
}

TEST(ObjectBase, AnAggregatedObjectCountsAndAnswersForItsOuter) {
  const auto registered = RegisterClass<Circle>(kCircleClass);
  // The outer object has no ICircle, so this pointer comes from the inner one, yet it keeps the
  // outer one alive.
  ComPtr<ICircle> circle(MakeObject<LabelledCircle>());
  ASSERT_TRUE(circle);
  EXPECT_TRUE(IsSameObject(circle, ComPtr<ILabel>(circle)));

  // References taken through the inner object's interfaces count on the outer one.
  const auto countOf = [](qelt::Unknown* object) {
    object->InternalAddRef();
    return object->InternalRelease();
  };
  Circle* inner = ImplementationOf<Circle>(circle);
  auto* outer = ImplementationOf<LabelledCircle>(ComPtr<ILabel>(circle));
  // Taken as a baseline because the tests below concern only the change one more reference makes.
  const uint32_t innerBefore = countOf(inner), outerBefore = countOf(outer);
  {
    const ComPtr<IShape> more = circle;
    EXPECT_EQ(countOf(inner), innerBefore);
    EXPECT_EQ(countOf(outer), outerBefore + 1);
    EXPECT_TRUE(outer->IsHeldExactly(outerBefore + 1));
    // Its own count tells nothing of who holds it.
    EXPECT_FALSE(inner->IsHeldExactly(innerBefore));
  }
  // Drops the last outside reference: the outer object goes and releases its circle. inner and
  // outer are plain pointers and must not be used after this.
  circle.Reset();
  EXPECT_EQ(Circle::alive, 0);
}

TEST(ClassRegistry, TheLatestRegistrationHoldsWhileItLives) {
  ComPtr<IShape> shape;
  EXPECT_EQ(CreateObject(kCircleClass, &shape), REGDB_E_CLASSNOTREG);

  const auto original = RegisterClass<Circle>(kCircleClass);
  {
    const auto replacement = RegisterClass<Ring>(kCircleClass);
    EXPECT_TRUE(CreateObject<IRing>(kCircleClass));
    // A registration with no factory hides the class, even though two earlier ones are still
    // alive.
    const ClassRegistration hidden(kCircleClass, nullptr);
    EXPECT_FALSE(CreateObject<IShape>(kCircleClass));
  }
  // The block has ended both inner registrations, so the original Circle is created again, and it
  // is no IRing.
  EXPECT_FALSE(CreateObject<IRing>(kCircleClass));
  EXPECT_TRUE(CreateObject<IShape>(kCircleClass));
  EXPECT_EQ(Circle::alive, 0);
}

TEST(ClassRegistry, FindsClassesByProgIdAndCategory) {
  const auto ring = RegisterClass<Ring>(kRingClass, {u"Shapes.Ring", {kShapeCategory}});
  const auto circle = RegisterClass<Circle>(kCircleClass, {.categories = {kShapeCategory}});

  GUID classId{};
  // Prog ids are matched without regard to case.
  EXPECT_EQ(CLSIDFromProgID(u"shapes.RING", &classId), S_OK);
  EXPECT_EQ(classId, kRingClass);
  EXPECT_EQ(CLSIDFromProgID(u"", &classId), CO_E_CLASSSTRING);

  CategoryMgr category(kShapeCategory);
  // Ring was registered first and comes first although its id is the greater. A third call finds
  // nothing left.
  EXPECT_TRUE(category.CreateNext<IShape>(&classId));
  EXPECT_EQ(classId, kRingClass);
  EXPECT_TRUE(category.CreateNext<IShape>(&classId));
  EXPECT_EQ(classId, kCircleClass);
  EXPECT_FALSE(category.CreateNext<IShape>());
}

}  // namespace
}  // namespace morvath
