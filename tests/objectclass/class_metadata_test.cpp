/*
 * Checks the metadata document that a class writes into its workspace when it is synchronized, and
 * the extent that it reports. A stub class is built with or without a shape field and tied to the
 * workspace given, so that one test body can cover a table and a feature class. The written
 * document is read back from the store by property path, not through the class. The extent test
 * needs no workspace, since it works on the class's spatial properties alone.
 */
#include <gtest/gtest.h>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/values/property_set.h"
#include "morvath/model/workspace/metadata.h"
#include "morvath/objectclass/schema/spatial_properties.h"
#include "morvath/platform/com/class_registry.h"
#include "support/document_store.h"
#include "support/errors.h"
#include "support/stub_class.h"

namespace morvath {
namespace {

ComPtr<StubClass> MakeClass(bool withShapes, IWorkspace* workspace) {
  std::vector<IFieldPtr> fields = {MakeOIDField(u"ID"), MakeField(u"Name", qeltFieldTypeString)};
  if (withShapes) fields.push_back(MakeGeometryField(u"Shape", qeltGeometryPoint, nullptr));
  const auto made = MakeObject<StubClass>(MakeFields(fields));
  made->workspace = workspace;
  // The geometry field is made without a spatial reference, so the one the tests expect, 4326, has
  // to come from the class's own spatial properties.
  made->Spatial().spatialReference = withShapes ? MakeSpatialReference(4326) : nullptr;
  return made;
}

TEST(ClassMetadata, DescribesATableAsTabularAndAFeatureClassAsVectorData) {
  for (const bool withShapes : {false, true}) {
    const auto store = MakeObject<DocumentStore>();
    const auto table = MakeClass(withShapes, store);
    ASSERT_OK(table->Synchronize(qeltMSADefault, 0));
    EXPECT_EQ(store->handedOn, 1);
    const IPropertySetPtr& document = store->documents[u"Things"];
    const auto text = [&](TextView path) {
      const Variant value = PropertyOf(document, path);
      return String(TextOf(value));
    };
    EXPECT_EQ(text(u"DatasetName"), u"Things");
    EXPECT_EQ(text(u"GeoForm"), withShapes ? u"vector digital data" : u"tabular digital data");
    EXPECT_EQ(text(u"Schema/Class[1]/Field[2]/Name"), u"Name");
    // The table runs through the same paths as the feature class; what it does not have must read
    // as empty text.
    EXPECT_EQ(text(u"Schema/Class[1]/ShapeField"), withShapes ? u"Shape" : u"");
    EXPECT_EQ(text(u"Schema/Spatial/Code"), withShapes ? u"4326" : u"");
  }
}

TEST(ClassMetadata, IsNotKeptByAWorkspaceThatKeepsNoDocuments) {
  const auto table = MakeClass(false, MakeObject<StubWorkspace>());
  IPropertySetPtr document;
  ASSERT_OK(table->get_Metadata(&document));
  EXPECT_FALSE(document);
  VARIANT_BOOL can = VARIANT_FALSE;
  ASSERT_OK(table->get_CanEditMetadata(&can));
  EXPECT_EQ(can, VARIANT_TRUE);
  // The editable flag above is no promise: it is true here although the write and the
  // synchronization both end in E_NOINTERFACE. Reading, by contrast, succeeds with a null
  // document.
  EXPECT_EQ(table->put_Metadata(MakePropertySet({})), E_NOINTERFACE);
  EXPECT_EQ(table->Synchronize(qeltMSADefault, 0), E_NOINTERFACE);
}

TEST(ClassMetadata, AnEmptyExtentStillCarriesTheSpatialReference) {
  const auto features = MakeClass(true, nullptr);
  ASSERT_OK(features->put_Extent(MakeEnvelope({1, 2, 3, 4})));
  EXPECT_EQ(features->Spatial().extent, (WKSEnvelope{1, 2, 3, 4}));
  ASSERT_OK(features->put_Extent(MakeEnvelope({})));
  // The envelope starts out filled, so it can be empty afterwards only if get_Extent emptied it.
  const IEnvelopePtr envelope = MakeEnvelope({5, 5, 6, 6});
  ASSERT_OK(features->get_Extent(envelope.Get()));
  EXPECT_TRUE(FlagOf(IGeometryPtr(envelope), &IGeometry::get_IsEmpty));
  EXPECT_EQ(ValueOf(ObjectOf(IGeometryPtr(envelope), &IGeometry::get_SpatialReference),
                    &ISpatialReference::get_FactoryCode),
            4326);
}

}  // namespace
}  // namespace morvath
