/*
 * Attaches a class extension to an `InMemoryClass` and checks when it is started, told of changes
 * and shut down, and what happens when it refuses. The class makes the extension itself from a
 * class id, so the tests see it through static counters, a static log and static refusal flags,
 * which `SetUp` must reset. Changes arrive one object at a time through `Store` and `Delete`, or
 * in batches through `ITableWrite2`, and a refusal comes back as a code that depends on the
 * operation. A last test covers the invalid area that a batch deletion fills.
 */
#include <gtest/gtest.h>

#include <vector>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/core/values/uids.h"
#include "morvath/inmemory/class/in_memory_class.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/errors/object_classes.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/geometry/point.h"
#include "morvath/model/geometry/segment.h"
#include "morvath/model/rows/feature.h"
#include "morvath/platform/com/class_registry.h"
#include "support/geometries.h"

namespace morvath {
namespace {

constexpr GUID kListeningExtension = "{0B7E2C61-5D3A-4F19-8E42-7A1C9D6B3E05}"_guid;
// Not registered here, so an attempt to create this extension fails before `Init` is reached.
constexpr GUID kMissingExtension = "{0B7E2C61-5D3A-4F19-8E42-7A1C9D6B3E06}"_guid;

/// Writes down what its class tells it, and can be made to refuse changes.
class ListeningExtension final : public Implements<IClassExtension, IObjectClassEvents> {
 public:
  // Counts the call even if it then refuses, so `started` is the number of attempts and not of
  // successes.
  HRESULT Init(IClassExtensionHost*, IPropertySet* properties) override {
    ++started;
    properties_ = properties;
    return refuseInit ? E_FAIL : S_OK;
  }
  HRESULT Shutdown() override {
    ++stopped;
    return S_OK;
  }
  HRESULT OnCreate(IObject* object) override { return Note(u"create", object); }
  // A refused event returns before `Note`, so `heard` holds accepted events only.
  HRESULT OnDelete(IObject* object) override {
    return refuseDeletes ? E_FAIL : Note(u"delete", object);
  }
  HRESULT OnChange(IObject* object) override {
    return refuseChanges ? E_FAIL : Note(u"change", object);
  }

  // Static because the tests have no typed pointer to the extension that the class creates. The
  // values outlive a test, and a flag left on would carry over into the next one without the reset
  // in `SetUp`.
  static inline std::vector<std::pair<String, int64_t>> heard;
  static inline int started = 0;
  static inline int stopped = 0;
  static inline bool refuseChanges = false;
  static inline bool refuseDeletes = false;
  static inline bool refuseInit = false;

 private:
  // Notes the object id during the call, while the object is at hand. The log therefore stays
  // readable after the object is deleted.
  static HRESULT Note(const char16_t* what, IObject* object) {
    heard.emplace_back(what, ValueOf(object, &IRow::get_OID));
    return S_OK;
  }
  IPropertySetPtr properties_;
};

/// Counts the shapes it is given.
class CountingArea final : public Implements<IInvalidArea> {
 public:
  HRESULT Add(IGeometry* geometry) override {
    // A null geometry is accepted but not counted, so `added` is the number of real shapes.
    if (geometry) ++added;
    return S_OK;
  }
  int added = 0;
};

class InMemoryClassExtensionTest : public testing::Test {
 protected:
  void SetUp() override {
    // Everything the previous test left in the static members is cleared before a class exists
    // that could write to them.
    ListeningExtension::heard.clear();
    ListeningExtension::started = ListeningExtension::stopped = 0;
    ListeningExtension::refuseChanges = ListeningExtension::refuseInit = false;
    ListeningExtension::refuseDeletes = false;
    made = MakeObject<InMemoryClass>();
    const auto fields =
        MakeFields({MakeOIDField(u"OBJECTID"),
                    MakeGeometryField(u"SHAPE", qeltGeometryPoint, MakeSpatialReference(4326))});
    // The 1 is the index of SHAPE in the fields above.
    ASSERT_EQ(made->Create(nullptr, u"wells", fields, 1, kFeatureClass, qeltFTSimple), S_OK);
    // Two more interfaces on the same object. Each holds a reference, so the class lives until
    // `made`, `features` and `edit` are all let go.
    features = IFeatureClassPtr(made->AsUnknown());
    edit = IClassSchemaEditPtr(made->AsUnknown());
  }

  // Stores a point at (x, x) and returns the live feature. A function that returns a value can't
  // use the ASSERT macros, so failures are reported with EXPECT and the function goes on.
  IFeaturePtr Add(double x) {
    IFeaturePtr feature;
    EXPECT_EQ(features->CreateFeature(&feature), S_OK);
    EXPECT_EQ(feature->putref_Shape(MakePoint(x, x)), S_OK);
    EXPECT_EQ(feature->Store(), S_OK);
    return feature;
  }

  using Heard = std::vector<std::pair<String, int64_t>>;

  // Declared before the class pointers and so destroyed after them: the extension stays registered
  // while the class may still use it.
  const ClassRegistration registration_ = RegisterClass<ListeningExtension>(kListeningExtension);
  ComPtr<InMemoryClass> made;
  IFeatureClassPtr features;
  IClassSchemaEditPtr edit;
};

TEST_F(InMemoryClassExtensionTest, LoadsReplacesAndFreesItsExtension) {
  IUnknownPtr extension;
  // Having no extension is a success with a null pointer, not a failure.
  ASSERT_EQ(features->get_Extension(&extension), S_OK);
  EXPECT_FALSE(extension);
  EXPECT_FALSE(ObjectOf(features, &IClass::get_EXTCLSID));
  EXPECT_EQ(GuidOf(ObjectOf(features, &IClass::get_CLSID)), kFeatureClass);

  ASSERT_EQ(edit->AlterClassExtensionCLSID(nullptr, nullptr), S_OK);  // changes nothing
  const IPropertySetPtr properties = MakePropertySet({{u"COLOR", Variant(u"red")}});
  ASSERT_EQ(edit->AlterClassExtensionCLSID(MakeUID(kListeningExtension), properties), S_OK);
  // Compares pointers: the class gives back the very property set it was handed, not a copy.
  EXPECT_EQ(ObjectOf(features, &IClass::get_ExtensionProperties).Get(), properties.Get());
  ASSERT_EQ(features->get_Extension(&extension), S_OK);
  EXPECT_TRUE(IClassExtensionPtr(extension));
  EXPECT_EQ(GuidOf(ObjectOf(features, &IClass::get_EXTCLSID)), kListeningExtension);
  EXPECT_EQ(ListeningExtension::started, 1);

  // An all-zero class id takes the extension away.
  ASSERT_EQ(edit->AlterClassExtensionCLSID(MakeUID(GUID{}), nullptr), S_OK);
  ASSERT_EQ(features->get_Extension(&extension), S_OK);
  EXPECT_FALSE(extension);
  EXPECT_EQ(ListeningExtension::stopped, 1);

  // A class id that can't be created and an extension that refuses `Init` are told apart by their
  // codes. After both failures the class has no extension.
  EXPECT_EQ(edit->AlterClassExtensionCLSID(MakeUID(kMissingExtension), nullptr),
            kErrorClassExtensionCreateFailed);
  ListeningExtension::refuseInit = true;
  EXPECT_EQ(edit->AlterClassExtensionCLSID(MakeUID(kListeningExtension), nullptr),
            kErrorClassExtensionInitFailed);
  ASSERT_EQ(features->get_Extension(&extension), S_OK);
  EXPECT_FALSE(extension);

  ListeningExtension::refuseInit = false;
  ASSERT_EQ(edit->AlterClassExtensionCLSID(MakeUID(kListeningExtension), nullptr), S_OK);
  // Still 1, from the removal above: the extension that refused `Init` was not shut down, since it
  // never started.
  EXPECT_EQ(ListeningExtension::stopped, 1);
  // All three references have to go before the class is destroyed. `extension` is null at this
  // point, so it doesn't keep the extension alive.
  made = nullptr;
  features = nullptr;
  edit = nullptr;
  EXPECT_EQ(ListeningExtension::stopped, 2) << "shut down with the class";
}

TEST_F(InMemoryClassExtensionTest, TellsItsExtensionOfEachObject) {
  ASSERT_EQ(edit->AlterClassExtensionCLSID(MakeUID(kListeningExtension), nullptr), S_OK);
  // The first `Store` of a new feature is told as a creation, the second as a change. The three
  // messages all carry id 1.
  const IFeaturePtr first = Add(1);
  ASSERT_EQ(first->putref_Shape(MakePoint(5, 5)), S_OK);
  ASSERT_EQ(first->Store(), S_OK);
  ASSERT_EQ(first->Delete(), S_OK);
  EXPECT_EQ(ListeningExtension::heard, (Heard{{u"create", 1}, {u"change", 1}, {u"delete", 1}}));
}

TEST_F(InMemoryClassExtensionTest, SendsTheMessagesOfBatchWrites) {
  ASSERT_EQ(edit->AlterClassExtensionCLSID(MakeUID(kListeningExtension), nullptr), S_OK);
  const IFeaturePtr one = Add(1), two = Add(2);
  // Drops the two creation messages, leaving only what the batches send.
  ListeningExtension::heard.clear();
  const ITableWrite2Ptr writer(features);
  const ISetPtr both = MakeSet(std::vector<IUnknownPtr>{one, two});
  const IPointPtr origin = MakePoint(0, 0);

  // Two batches over two rows give four change messages, 1 and 2 for each batch in turn.
  // `WriteChangedRows` sends them although the features were not altered after they were stored.
  ASSERT_EQ(writer->WriteChangedRows(both), S_OK);
  ASSERT_EQ(writer->WriteRotatedRows(both, origin, 1.0), S_OK);
  EXPECT_EQ(ListeningExtension::heard,
            (Heard{{u"change", 1}, {u"change", 2}, {u"change", 1}, {u"change", 2}}));

  // A refused notification is the batch's failure, with the code of its step.
  ListeningExtension::refuseChanges = true;
  // The extension answers E_FAIL in all three cases. `WriteChangedRows` passes that on, while
  // rotating and moving put their own codes in its place.
  EXPECT_EQ(writer->WriteChangedRows(both), E_FAIL);
  EXPECT_EQ(writer->WriteRotatedRows(both, origin, 1.0), kErrorRotateRelatedFailed);
  const ILinePtr moveVector = CreateObject<ILine>(kLineClass);
  ASSERT_TRUE(moveVector);
  EXPECT_EQ(writer->WriteMovedRows(both, moveVector), kErrorMoveRelatedFailed);
  // A null set is refused as a bad pointer, even while the extension refuses changes.
  EXPECT_EQ(writer->WriteChangedRows(nullptr), E_POINTER);

  // A refused deletion leaves the row where it was.
  ListeningExtension::refuseDeletes = true;
  // Here too the caller gets a code for the step that failed and not the extension's own E_FAIL.
  EXPECT_EQ(one->Delete(), kErrorOnDeleteMessageFailed);
  int64_t count = 0;
  ASSERT_EQ(features->FeatureCount(nullptr, &count), S_OK);
  EXPECT_EQ(count, 2);
}

TEST_F(InMemoryClassExtensionTest, GathersTheShapesOfDeletedFeatures) {
  const IFeaturePtr one = Add(1), two = Add(2);
  const auto area = MakeObject<CountingArea>();
  const IFeatureClassDrawImplPtr draw(features);
  // The area is handed over before the deletion, and the class adds the shape of each deleted
  // feature to it: two features, two shapes.
  ASSERT_EQ(draw->putref_InvalidArea(area), S_OK);
  ASSERT_EQ(ITableWrite2Ptr(features)->DeleteRows(MakeSet(std::vector<IUnknownPtr>{one, two})),
            S_OK);
  EXPECT_EQ(area->added, 2);
  // Starts at -1, so the 0 expected below must have been written by the call.
  int64_t count = -1;
  ASSERT_EQ(features->FeatureCount(nullptr, &count), S_OK);
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(ObjectOf(draw, &IFeatureClassDrawImpl::get_InvalidArea)) << "let go by the batch";
}

}  // namespace
}  // namespace morvath
