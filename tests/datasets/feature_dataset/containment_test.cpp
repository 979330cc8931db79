/*
 * Tests what a feature dataset says about its members as a whole: the size of their object IDs,
 * whether a named item is listed, which classes lie on another spatial reference, and the cluster
 * tolerances. The tests build a DatasetDouble in memory, fill its Identity and its member lists
 * directly, and read the answers through the dataset's own methods. The members are stub classes
 * that carry little more than a name and a field list. The tolerance test also takes a workspace
 * from TempWorkspace, because the expected XY minimum rests on that workspace being of high
 * precision.
 */
#include <cmath>

#include "datasets/feature_dataset/dataset_double.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/geometry/precision.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "support/errors.h"
#include "support/stub_class.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

// The OID length goes in twice, as the length of the OBJECTID field and as the has64BitIds flag,
// which is set for a length of 8 and cleared for 4. Keep the two in step, or the member would
// describe its IDs in two ways.
ComPtr<StubClass> MakeMember(TextView name, int32_t oidLength) {
  auto member = MakeObject<StubClass>(
      MakeFields({MakeOIDField(u"OBJECTID", oidLength),
                  MakeGeometryField(u"Shape", qeltGeometryPoint, MakeUnknownSpatialReference())}));
  member->SetName(name);
  member->Fields().has64BitIds = oidLength == 8;  // as storage tells it
  return member;
}

struct OidAnswers {
  HRESULT result;
  VARIANT_BOOL has64;
  VARIANT_BOOL has32;
};

// Expects both getters to return the same HRESULT, so a test case lists one result for the pair.
// The answers start zeroed, so a flag that a getter leaves unwritten reads as VARIANT_FALSE.
OidAnswers AnswersOf(DatasetDouble& dataset) {
  OidAnswers answers{};
  answers.result = dataset.get_HasOID64(&answers.has64);
  EXPECT_EQ(dataset.get_HasOID32(&answers.has32), answers.result);
  return answers;
}

// The result tells an empty dataset from a mixed one: no members give S_FALSE, while lengths 8, 4,
// 8 give S_OK with both flags false. A false has64 therefore does not mean that the IDs have 32
// bits.
TEST(FeatureDatasetOids, AreOfOneSizeOnlyWhenEveryMemberAgrees) {
  const struct {
    std::vector<int32_t> lengths;
    HRESULT result;
    bool has64, has32;
  } cases[] = {
      {{}, S_FALSE, false, false},
      {{8, 8}, S_OK, true, false},
      {{4, 4}, S_OK, false, true},
      {{8, 4, 8}, S_OK, false, false},
  };
  for (const auto& [lengths, result, has64, has32] : cases) {
    auto dataset = MakeObject<DatasetDouble>();
    for (size_t index = 0; index < lengths.size(); ++index) {
      // Names follow the position, A for 0, B for 1, C for 2. They have to differ, since the
      // double keeps its objects in a map by name and a repeated name would replace the earlier
      // object.
      const String name(1, static_cast<char16_t>(u'A' + index));
      dataset->AddMember(name, MakeMember(name, lengths[index]));
    }
    const OidAnswers answers = AnswersOf(*dataset);
    EXPECT_EQ(answers.result, result) << lengths.size();
    // VARIANT_TRUE is -1, so the flag is compared with VARIANT_FALSE to get a bool; -1 compared
    // directly with true would not be equal.
    EXPECT_EQ(answers.has64 != VARIANT_FALSE, has64) << lengths.size();
    EXPECT_EQ(answers.has32 != VARIANT_FALSE, has32) << lengths.size();
  }
}

TEST(FeatureDatasetContents, FindsOnlyListedMembersThatStillExist) {
  auto dataset = MakeObject<DatasetDouble>();
  dataset->AddMember(u"Roads", MakeMember(u"Roads", 4));
  // No topology object stands behind this name. The entry in the list has to be enough for the
  // lookup below, which also spells it in another case.
  dataset->Members().topologyNames.push_back(u"Rules");
  VARIANT_BOOL contains = VARIANT_TRUE;
  ASSERT_OK(dataset->ContainsDataset(u"roads", qeltDTFeatureClass, &contains));
  EXPECT_TRUE(contains);
  ASSERT_OK(dataset->ContainsDataset(u"Rivers", qeltDTFeatureClass, &contains));
  EXPECT_FALSE(contains);
  ASSERT_OK(dataset->ContainsDataset(u"RULES", qeltDTTopology, &contains));
  EXPECT_TRUE(contains);
  EXPECT_EQ(dataset->ContainsDataset(u"Routes", qeltDTNetworkDataset, &contains),
            kErrorNotSupported)
      << "no extension serves that type";
  // An empty name counts as a missing argument, not as a name that is not found, which would be a
  // success with a false answer as for Rivers.
  EXPECT_EQ(dataset->ContainsDataset(u"", qeltDTFeatureClass, &contains), E_POINTER);
}

TEST(FeatureDatasetContents, NamesTheClassesOnAnotherSpatialReference) {
  auto dataset = MakeObject<DatasetDouble>();
  dataset->Identity().spatialReference = MakeSpatialReference(3857);
  for (const auto& [name, code] :
       {std::pair{u"Roads", 3857}, {u"Rivers", 4326}, {u"Lakes", 3857}}) {
    auto member = MakeObject<StubClass>(
        MakeFields({MakeOIDField(u"OBJECTID"), MakeGeometryField(u"Shape", qeltGeometryPolyline,
                                                                 MakeSpatialReference(code))}));
    member->SetName(name);
    dataset->AddMember(name, member);
  }
  BString names;
  // Starts at a value that is no count, so a count left unwritten cannot pass for an answer.
  int32_t count = -1;
  ASSERT_OK(dataset->ValidateSpatialReference(&names, &count));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(names, u"Rivers");
}

TEST(ClusterTolerances, ComeFromTheSpatialReference) {
  TempWorkspace workspace(SchemaForm::kPerKind);
  auto dataset = MakeObject<DatasetDouble>();
  dataset->Identity().workspace = workspace.Features();
  double tolerance = 0;
  EXPECT_EQ(dataset->get_MinimumZClusterTolerance(&tolerance), E_FAIL)
      << "a dataset without a spatial reference has no tolerances";

  const ISpatialReferencePtr reference = MakeSpatialReference(3857);
  // The width of this domain is the largest Z tolerance expected below: 900000 - (-100000) =
  // 1000000.
  ASSERT_OK(reference->SetZDomain(-100000, 900000));
  ASSERT_OK(ISpatialReferenceToleranceInfoPtr(reference)->put_ZTolerance(0.001));
  dataset->Identity().spatialReference = reference;
  ASSERT_OK(dataset->get_MinimumZClusterTolerance(&tolerance));
  EXPECT_DOUBLE_EQ(tolerance, 0.001);
  ASSERT_OK(dataset->get_DefaultZClusterTolerance(&tolerance));
  EXPECT_DOUBLE_EQ(tolerance, 0.001);
  ASSERT_OK(dataset->get_MaximumZClusterTolerance(&tolerance));
  EXPECT_DOUBLE_EQ(tolerance, 1000000);

  double minimum = 0, maximum = 0, fallback = 0;
  ASSERT_OK(dataset->get_MinimumClusterTolerance(&minimum));
  ASSERT_OK(dataset->get_DefaultClusterTolerance(&fallback));
  ASSERT_OK(dataset->get_MaximumClusterTolerance(&maximum));
  EXPECT_EQ(fallback, minimum);
  double resolution = 0, xyTolerance = 0;
  ASSERT_OK(ISpatialReferenceResolutionPtr(reference)->get_XYResolution(&resolution));
  ASSERT_OK(ISpatialReferenceToleranceInfoPtr(reference)->get_XYTolerance(&xyTolerance));
  EXPECT_DOUBLE_EQ(minimum, xyTolerance) << "the workspace is of high precision";
  // A square of two cells by two has the diagonal 2 * sqrt(2) = sqrt(8), about 2.83 cells. With a
  // resolution of 0.0001, for example, the maximum would be about 28.28.
  EXPECT_DOUBLE_EQ(maximum, 1e5 * std::sqrt(8.0) * resolution)
      << "a hundred thousand diagonals of two cells, as the geometry environment's calculator "
         "tells";
  EXPECT_EQ(dataset->get_MinimumZClusterTolerance(nullptr), E_POINTER);
}

}  // namespace
}  // namespace morvath
