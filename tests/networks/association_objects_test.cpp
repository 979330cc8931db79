// The associations of the point features in an extent, as objects to be shown.

#include "morvath/networks/associations/association_objects.h"

#include <gtest/gtest.h>

#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/datasets/feature_dataset_extensions.h"
#include "morvath/model/errors/networks.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/geometry_collections.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/platform/com/guid_text.h"
#include "support/association_tables.h"
#include "support/geometries.h"
#include "support/network_elements.h"

namespace morvath {
namespace {

using namespace UtilityNetworkAssociationsUtil;

// Puts point features and association rows into a temporary network and checks which rows come
// back as association objects for an extent. The constructor makes three point classes, then the
// network, whose associations table the tests write to directly. Feature gives the global ID of a
// new point and Associate joins two such IDs in a row. The points must therefore exist before the
// rows that name them, and both before the query.
class AssociationObjects : public testing::Test {
 protected:
  AssociationObjects() {
    const ISpatialReferencePtr wgs84 = MakeSpatialReference(4326);
    IFeatureDatasetPtr dataset;
    EXPECT_EQ(workspace.Features()->CreateFeatureDataset(u"Electric", wgs84, &dataset), S_OK);
    // The classes share the spatial reference of the feature dataset, and the extent in the test
    // is built with the same one, so coordinates compare as they stand.
    for (const TextView name : {u"Devices", u"OtherDevices", u"Junctions"}) {
      const IFieldsPtr fields =
          MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"GLOBALID", qeltFieldTypeGlobalID),
                      MakeGeometryField(u"SHAPE", qeltGeometryPoint, wgs84)});
      IFeatureClassPtr made;
      EXPECT_EQ(workspace.Features()->CreateFeatureClass(name, fields, nullptr, nullptr,
                                                         qeltFTSimple, u"SHAPE", {}, &made),
                S_OK);
    }
    IFeatureDatasetExtensionPtr extension;
    EXPECT_EQ(IFeatureDatasetExtensionContainerPtr(dataset)->FindExtension(qeltDTUtilityNetwork,
                                                                           &extension),
              S_OK);
    IDatasetPtr made;
    EXPECT_EQ(IExtensionDatasetContainerPtr(extension)->CreateDataset(
                  IDEDatasetPtr(MakeSampleUtilityNetwork(5)), &made),
              S_OK);
    // The same object is kept through the interface that GetAssociationObjects takes, while its
    // table is fetched through another.
    network = IBaseNetworkImplPtr(made);
    IBaseNetworkPtr(made)->get_AssociationsTable(&associations);
  }

  // The insert sets the shape and nothing else, so the row is read back to learn its global ID.
  // Text that does not parse as a GUID gives the zero GUID.
  GUID Feature(TextView className, double x, double y) {
    const ITablePtr table = workspace.OpenTable(className);
    const int64_t id = InsertRow(table, {{u"SHAPE", Variant(IGeometryPtr(MakePoint(x, y)).Get())}});
    IRowPtr row;
    EXPECT_EQ(table->GetRow(id, &row), S_OK);
    return ParseGuid(BstrView(ValueNamed(row, u"GLOBALID").bstrVal)).value_or(GUID{});
  }

  // The source IDs are written as 3 and 6 whatever classes the two features belong to, so tests
  // tell the ends apart by global ID. The IDs are stored as text, in the form GuidToText gives.
  void Associate(qeltUtilityNetworkAssociationType type, const GUID& from, const GUID& to) {
    InsertRow(associations, {{u"ASSOCIATIONTYPE", Variant(static_cast<int32_t>(type))},
                             {u"FROMNETWORKSOURCEID", Variant(int32_t{3})},
                             {u"FROMGLOBALID", Variant(GuidToText(from))},
                             {u"TONETWORKSOURCEID", Variant(int32_t{6})},
                             {u"TOGLOBALID", Variant(GuidToText(to))},
                             {u"ISCONTENTVISIBLE", Variant(int16_t{0})},
                             {u"STATUS", Variant(int32_t{0})}});
  }

  // Declared ahead of the pointers so that it is destroyed after they are released.
  TempWorkspace workspace{SchemaForm::kCatalog};
  IBaseNetworkImplPtr network;
  ITablePtr associations;
};

TEST_F(AssociationObjects, JoinTheEndsInsideTheExtent) {
  // The constructor goes on after a failed EXPECT, so the test stops here if no network was made.
  ASSERT_TRUE(network);
  const GUID device = Feature(u"Devices", 1, 1);
  const GUID junction = Feature(u"Junctions", 2, 3);
  const GUID other = Feature(u"OtherDevices", 4, 4);
  const GUID far = Feature(u"Devices", 50, 50);
  // Of the five rows, this one and the attachment below should come back: their ends (1, 1), (2,
  // 3) and (4, 4) lie inside the extent of 0 to 10, while the far point at (50, 50) does not.
  Associate(qeltUNATJunctionJunctionConnectivity, device, junction);
  Associate(qeltUNATAttachment, other, device);
  Associate(qeltUNATJunctionJunctionConnectivity, device, far);    // its to end lies outside
  Associate(qeltUNATJunctionEdgeFromConnectivity, device, other);  // never an object
  Associate(qeltUNATContainment, other, junction);                 // not asked for

  const IEnvelopePtr extent = MakeEnvelope({0, 0, 10, 10}, MakeSpatialReference(4326));
  // Starts as true so that the false expected below must have been written by the call.
  VARIANT_BOOL exceeded = VARIANT_TRUE;
  IArrayPtr objects;
  // With -1 as the limit both matching rows are returned and nothing counts as exceeded.
  ASSERT_EQ(GetAssociationObjects(network, extent, VARIANT_TRUE, VARIANT_TRUE, VARIANT_FALSE, -1,
                                  nullptr, &exceeded, &objects),
            S_OK);
  EXPECT_EQ(exceeded, VARIANT_FALSE);
  ASSERT_EQ(CountOf(objects), 2);
  IUnknownPtr first;
  ASSERT_EQ(objects->get_Element(0, &first), S_OK);
  // The array hands out plain IUnknown pointers. Converting one asks for the association interface
  // and leaves a null pointer if the object lacks it, hence the check. The test also relies on the
  // connectivity row standing at index 0.
  const IUtilityNetworkAssociationPtr connection(first);
  ASSERT_TRUE(connection);
  EXPECT_EQ(ValueOf(connection, &IUtilityNetworkAssociation::get_AssociationType),
            qeltUNATJunctionJunctionConnectivity);
  EXPECT_EQ(ValueOf(connection, &IUtilityNetworkAssociation::get_FromGlobalID), device);
  EXPECT_EQ(ValueOf(connection, &IUtilityNetworkAssociation::get_ToNetworkSourceID), 6);
  const IGeometryPtr line = ObjectOf(connection, &IUtilityNetworkAssociation::get_Geometry);
  EXPECT_EQ(ValueOf(line, &IGeometry::get_GeometryType), qeltGeometryPolyline);
  // The junction at (2, 3) is the to end and the device at (1, 1) the from end, so the line runs
  // against the direction of the row.
  EXPECT_EQ(VerticesOf(line), (Points{{2, 3}, {1, 1}})) << "from the to end to the from end";

  // Two rows match and the limit is 1. The call still succeeds, but it sets the flag and yields no
  // objects, not the first one alone. The count of 0 also shows that the two objects of the
  // earlier call are gone from the result.
  ASSERT_EQ(GetAssociationObjects(network, extent, VARIANT_TRUE, VARIANT_TRUE, VARIANT_FALSE, 1,
                                  nullptr, &exceeded, &objects),
            S_OK);
  EXPECT_EQ(exceeded, VARIANT_TRUE);
  EXPECT_EQ(CountOf(objects), 0);

  // Asking for no kind has an error of its own, whereas the third kind alone is answered with
  // E_NOTIMPL.
  EXPECT_EQ(GetAssociationObjects(network, extent, VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE, -1,
                                  nullptr, &exceeded, &objects),
            kErrorNoAssociationKindAsked);
  EXPECT_EQ(GetAssociationObjects(network, extent, VARIANT_FALSE, VARIANT_FALSE, VARIANT_TRUE, -1,
                                  nullptr, &exceeded, &objects),
            E_NOTIMPL);
  // The kinds asked for are valid here, so the null result pointer is what makes the call fail.
  EXPECT_EQ(GetAssociationObjects(network, extent, VARIANT_TRUE, VARIANT_FALSE, VARIANT_FALSE, -1,
                                  nullptr, &exceeded, nullptr),
            E_POINTER);
}

}  // namespace
}  // namespace morvath
