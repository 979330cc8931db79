/*
 * Checks how a feature dataset creates a class: which requests it refuses before a table is made,
 * and what it keeps once one exists. A mocked workspace stands in for storage, and a DatasetDouble
 * opens the new table as a stub class. Tests go through Create, which leaves the outcome in made;
 * AcceptTable must come first when creation is meant to succeed.
 */
#include <gmock/gmock.h>

#include "datasets/feature_dataset/dataset_double.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/object_classes.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/platform/com/bstring.h"
#include "support/errors.h"
#include "support/mock_workspace.h"
#include "support/stub_class.h"

namespace morvath {
namespace {

using testing::_;
using testing::DoAll;
using testing::NiceMock;
using testing::Return;

// A failure code used for nothing else here, so finding it in the result shows that the
// workspace's own error was passed on unchanged.
constexpr HRESULT kRefused = AsResult(0x80040999);

IFieldsPtr PointFields(ISpatialReference* reference) {
  return MakeFields(
      {MakeOIDField(u"OBJECTID"), MakeGeometryField(u"Shape", qeltGeometryPoint, reference)});
}

/// A dataset "one.Water" of a workspace without qualified names, whose tables become stub classes.
class ClassCreation : public testing::Test {
 protected:
  ClassCreation() {
    dataset->Identity().workspace = workspace;
    dataset->Identity().name = u"one.Water";
    dataset->Identity().spatialReference = reference;
    dataset->vornast = false;
    // Splits at the first dot: one.Water gives the database one and the table Water, while Pipes
    // gives no database. The owner is always null. Detach hands the strings over to the caller,
    // who has to free them.
    ON_CALL(*workspace, ParseTableName(_, _, _, _))
        .WillByDefault([](TextView name, BSTR* database, BSTR* owner, BSTR* table) {
          const std::u16string_view text = name;
          const size_t dot = text.find(u'.');
          *database = dot == text.npos ? nullptr : BString(text.substr(0, dot)).Detach();
          *owner = nullptr;
          *table = BString(dot == text.npos ? text : text.substr(dot + 1)).Detach();
          return S_OK;
        });
  }

  HRESULT Create(TextView name, IFields* fields, qeltFeatureType type = qeltFTSimple) {
    // Cleared first, so that a class from an earlier call can't be taken for the result of this
    // one.
    made = nullptr;
    return dataset->CreateFeatureClass(name, fields, nullptr, nullptr, type, u"Shape", {}, &made);
  }

  /// Lets the workspace create the table and the dataset open it as a stub class.
  void AcceptTable(TextView name) {
    auto stub = MakeObject<StubClass>(PointFields(reference));
    stub->SetName(name);
    // The dataset later asks for the object by the same name under which the table was created.
    dataset->objects[String(name)] = stub;
    EXPECT_CALL(*workspace, CreateTable(TextView(name), _, nullptr, nullptr, _, _))
        .WillOnce(Return(S_OK));
  }

  ISpatialReferencePtr reference = MakeSpatialReference(3857);
  ComPtr<NiceMock<MockWorkspace>> workspace = MakeObject<NiceMock<MockWorkspace>>();
  ComPtr<DatasetDouble> dataset = MakeObject<DatasetDouble>();
  IFeatureClassPtr made;
};

TEST_F(ClassCreation, RefusesBeforeAnythingIsStored) {
  // Covers the whole test: none of the refused requests may get as far as making a table.
  EXPECT_CALL(*workspace, CreateTable).Times(0);
  EXPECT_EQ(Create({}, PointFields(nullptr)), E_INVALIDARG);
  EXPECT_EQ(Create(u"Pipes", nullptr), E_INVALIDARG);
  // The dataset belongs to the database one, so a class in two would cross over to another.
  EXPECT_EQ(Create(u"two.Pipes", PointFields(nullptr)), kErrorNotSupported);
  EXPECT_THAT(TakeErrorDescriptions(),
              testing::Contains("DDL operations are not allowed across database boundaries."));
  // A simple edge needs a line, but the shape field holds points.
  EXPECT_EQ(Create(u"Pipes", PointFields(nullptr), qeltFTSimpleEdge),
            kErrorFeatureTypeGeometryMismatch);
  // Storage now says 4326 while the dataset holds 3857. The class is refused although its field
  // brings no reference of its own.
  dataset->storedReference = MakeSpatialReference(4326);
  EXPECT_EQ(Create(u"Pipes", PointFields(nullptr)), kErrorSpatialReferenceMismatch);
  EXPECT_FALSE(made);
  EXPECT_TRUE(dataset->Members().classes.empty());
}

TEST_F(ClassCreation, AnOwnershipTestThatFailsRefusesTheClass) {
  // This expectation takes the place of the default for the dataset's own name. A call with
  // another name would match nothing and fail the test, so the dataset's name has to be the first
  // one parsed.
  EXPECT_CALL(*workspace, ParseTableName(TextView(u"one.Water"), _, _, _))
      .WillOnce(Return(kRefused));
  EXPECT_CALL(*workspace, CreateTable).Times(0);
  EXPECT_EQ(Create(u"Pipes", PointFields(nullptr)), kRefused);
}

TEST_F(ClassCreation, StorageWithoutQualifiedNamesKeepsTheCallersNameAndWritesNoRecords) {
  AcceptTable(u"Pipes");
  // Creating the class must also take a shared schema lock on it, under the name just as the
  // caller gave it.
  EXPECT_CALL(*workspace, AcquireSchemaLockFor(TextView(u"Pipes"), qeltSharedSchemaLock, _))
      .WillOnce(Return(S_OK));
  const IFieldsPtr fields = PointFields(nullptr);
  ASSERT_OK(Create(u"Pipes", fields));
  ASSERT_TRUE(made);
  dataset->objects.clear();  // the member now counts on the dataset, which must not hold itself

  const DatasetMembers& members = dataset->Members();
  ASSERT_EQ(members.classNames.size(), 1u);
  EXPECT_EQ(members.classNames[0], u"Pipes");
  EXPECT_EQ(members.classIds[0], 0) << "no record gave it an id";
  EXPECT_EQ(members.classes[0].object, IObjectClassPtr(made));
  IFieldPtr shape;
  // Field 1 is the shape field of the caller's own definition, so creation fills the reference in
  // there and not in a private copy.
  ASSERT_OK(fields->get_Field(1, &shape));
  EXPECT_EQ(
      ObjectOf(ObjectOf(shape, &IField::get_GeometryDef), &IGeometryDef::get_SpatialReference),
      reference)
      << "a field without a reference takes the dataset's";
}

}  // namespace
}  // namespace morvath
