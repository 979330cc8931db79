/*
 * Tests how a feature dataset describes itself in a metadata document and where it keeps that
 * document. A DocumentStore takes the place of the workspace, holds the documents by dataset name
 * and counts the writes. The first test synchronizes and then reads the document back from the
 * store; the second shows that the metadata calls fail without a workspace.
 */
#include "datasets/feature_dataset/dataset_double.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/values/property_set.h"
#include "morvath/model/workspace/metadata.h"
#include "morvath/platform/com/class_registry.h"
#include "support/document_store.h"
#include "support/errors.h"
#include "support/mock_workspace.h"
#include "support/stub_class.h"

namespace morvath {
namespace {

TEST(FeatureDatasetMetadata, DescribesItsClassesInOrderAndStoresTheDocumentItself) {
  auto store = MakeObject<DocumentStore>();
  auto dataset = MakeObject<DatasetDouble>();
  dataset->Identity().workspace = store;
  dataset->Identity().name = u"Water";
  dataset->Identity().spatialReference = MakeSpatialReference(3857);
  dataset->extentToGive = MakeEnvelope({0, 0, 10, 10}, dataset->Identity().spatialReference);
  for (const char16_t* name : {u"Roads", u"Rivers"}) {
    auto member = MakeObject<StubClass>(MakeFields(
        {MakeOIDField(u"OBJECTID"),
         MakeGeometryField(u"Shape", qeltGeometryPolyline, dataset->Identity().spatialReference)}));
    member->SetName(name);
    dataset->AddMember(name, member);
  }

  // With 0 the document is due at once. The later call with 3600 finds the document just written
  // too recent, so it answers S_FALSE and the count of writes stays at 1.
  ASSERT_OK(dataset->Synchronize(qeltMSADefault, 0));
  EXPECT_EQ(store->stored, 1);
  EXPECT_EQ(store->handedOn, 0);
  const IPropertySetPtr& document = store->documents[u"Water"];
  // The index starts at 1 and follows the order of AddMember. Sorted by name, Rivers would come
  // first.
  EXPECT_EQ(TextOf(PropertyOf(document, u"Schema/Class[1]/Name")), u"Roads");
  EXPECT_EQ(TextOf(PropertyOf(document, u"Schema/Class[2]/Name")), u"Rivers");

  EXPECT_EQ(dataset->Synchronize(qeltMSADefault, 3600), S_FALSE) << "not due yet";
  EXPECT_EQ(store->stored, 1);
}

TEST(FeatureDatasetMetadata, NeedsAWorkspace) {
  auto dataset = MakeObject<DatasetDouble>();
  IPropertySetPtr document;
  EXPECT_EQ(dataset->get_Metadata(&document), E_FAIL);
  VARIANT_BOOL can = VARIANT_FALSE;
  EXPECT_EQ(dataset->get_CanEditMetadata(&can), E_FAIL);
  EXPECT_EQ(dataset->put_Metadata(nullptr), E_FAIL);
}

}  // namespace
}  // namespace morvath
