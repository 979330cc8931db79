/*
 * Reads the release stored in a workspace and checks what follows from it: which dataset types are
 * supported and whether the catalog schema is. The release is kept after the first reading, so
 * tests that change it by SQL must ask for it again before the change shows. The source depends on
 * the schema: a release table, its older namesake, or the workspace item of a catalog. Several
 * tests also check that a reading that found nothing leaves no error object on the thread.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morvath/core/values/getters.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/workspace/release.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/framework/text/format.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using testing::ElementsAre;

class ReleaseInfo : public testing::Test {
 protected:
  // Gives major, minor and bugfix in this order, through the public interface, so it shows the
  // release as the workspace holds it and not as the table does.
  std::vector<int32_t> Release() const {
    const auto release = workspace_.As<IVornastRelease>();
    return {ValueOf(release, &IVornastRelease::get_MajorVersion),
            ValueOf(release, &IVornastRelease::get_MinorVersion),
            ValueOf(release, &IVornastRelease::get_BugfixVersion)};
  }

  /// Stores another release, and makes the workspace read it again.
  void StoreRelease(int32_t major, int32_t minor, int32_t bugfix) {
    workspace_.PlainSql(ToUtf8(Format(u"UPDATE KIV_Release SET Major = %d, Minor = %d, Bugfix = %d",
                                      major, minor, bugfix)));
    // Without this the workspace would go on answering from the release it read before. A failed
    // assertion here ends only this helper; the calling test goes on.
    ASSERT_OK(Impl()->RequeryReleaseInfo());
  }

  // Where an error is expected, callers ignore the returned flag and rely on the check of the
  // code.
  VARIANT_BOOL Supported(qeltDatasetType type, HRESULT expected = S_OK) const {
    VARIANT_BOOL supported = VARIANT_TRUE;
    EXPECT_EQ(workspace_.As<IVornastRelease5>()->get_DatasetSupported(type, &supported), expected)
        << type;
    return supported;
  }

  IVornastReleaseImplPtr Impl() const { return workspace_.As<IVornastReleaseImpl>(); }

  TempWorkspace workspace_{SchemaForm::kPerKind};
};

TEST_F(ReleaseInfo, IsReadOnceUntilItIsAskedForAgain) {
  EXPECT_THAT(Release(), ElementsAre(2, 3, 0));
  // Changes the table behind the workspace's back: the answer stays 2.3.0 until the release is
  // requeried, and then becomes 2.2.0.
  workspace_.PlainSql("UPDATE KIV_Release SET Minor = 2");
  EXPECT_THAT(Release(), ElementsAre(2, 3, 0));
  ASSERT_OK(Impl()->RequeryReleaseInfo());
  EXPECT_THAT(Release(), ElementsAre(2, 2, 0));

  // The item catalog was looked for first, and its absence left no error behind.
  IErrorInfoPtr error;
  // S_FALSE means that the thread has no error object set.
  EXPECT_EQ(GetErrorInfo(0, &error), S_FALSE);
}

TEST_F(ReleaseInfo, ComesFromTheOlderTableOrIsNotKnown) {
  workspace_.PlainSql("ALTER TABLE KIV_Release RENAME TO KIV_ReleaseInfo");
  workspace_.PlainSql("UPDATE KIV_ReleaseInfo SET Bugfix = 7");
  // Opened again, the workspace finds only the renamed table; the changed bugfix number 7 proves
  // that the answer comes from there.
  workspace_.Reopen();
  EXPECT_THAT(Release(), ElementsAre(2, 3, 7));

  workspace_.PlainSql("DELETE FROM KIV_ReleaseInfo");
  // An empty table is not a failure: the requery succeeds and each part of the release reads -99.
  ASSERT_OK(Impl()->RequeryReleaseInfo());
  EXPECT_THAT(Release(), ElementsAre(-99, -99, -99));
}

TEST_F(ReleaseInfo, OfACatalogIsItsWorkspaceItem) {
  const TempWorkspace catalog(SchemaForm::kCatalog);
  // A decoy: were the table preferred in a catalog, the major version would read 1 instead of 3.
  catalog.PlainSql("CREATE TABLE KIV_Release (Major INT32, Minor INT32, Bugfix INT32)");
  catalog.PlainSql("INSERT INTO KIV_Release VALUES (1, 1, 1)");
  const auto release = catalog.As<IVornastRelease>();
  EXPECT_EQ(ValueOf(release, &IVornastRelease::get_MajorVersion), 3);
  VARIANT_BOOL supported = VARIANT_FALSE;
  ASSERT_OK(catalog.As<IVornastReleaseImpl>()->get_CatalogSchemaSupported(&supported));
  EXPECT_TRUE(supported);
  // This asks the fixture's per-kind workspace. `supported` is still true from the catalog, so
  // false must be a fresh answer.
  ASSERT_OK(Impl()->get_CatalogSchemaSupported(&supported));
  EXPECT_FALSE(supported);
}

TEST_F(ReleaseInfo, DecidesWhichDatasetsTheReleaseHolds) {
  // Topologies begin between this release and 1.3.0, since 1.2.9 refuses them and 1.3.0 holds
  // them.
  StoreRelease(1, 2, 9);
  EXPECT_FALSE(Supported(qeltDTTopology));
  EXPECT_TRUE(Supported(qeltDTText));
  EXPECT_FALSE(Supported(qeltDTNetworkDataset));
  EXPECT_FALSE(Supported(static_cast<qeltDatasetType>(44)));
  // These two types are refused as arguments, whatever the release, instead of being answered with
  // false.
  Supported(qeltDTAny, E_INVALIDARG);
  Supported(qeltDTTin, E_INVALIDARG);
  StoreRelease(1, 3, 0);
  EXPECT_TRUE(Supported(qeltDTTopology));
  EXPECT_FALSE(Supported(qeltDTRasterCatalog));
  EXPECT_FALSE(Supported(qeltDTUtilityNetwork));
  // A negative bugfix number is stored and read like any other; 2.4 with bugfix -2 already holds
  // utility networks.
  StoreRelease(2, 4, -2);
  EXPECT_TRUE(Supported(qeltDTUtilityNetwork));

  // Between two releases network datasets depend on their table, and once found they stay.
  StoreRelease(2, 0, 1);
  EXPECT_FALSE(Supported(qeltDTNetworkDataset));
  // No requery follows, so the earlier false was not kept: the table is looked for again at the
  // next question. Only the positive answer outlives the table, as the drop below shows.
  workspace_.CreateTable(u"KIV_NetDatasets", {MakeOIDField(u"ID")});
  EXPECT_TRUE(Supported(qeltDTNetworkDataset));
  workspace_.PlainSql("DROP TABLE KIV_NetDatasets");
  EXPECT_TRUE(Supported(qeltDTNetworkDataset));
}

TEST_F(ReleaseInfo, ThatCannotBeReadIsAnAnswerThatLeavesNoErrorBehind) {
  // A database without any schema has no release to read, yet the question succeeds with false.
  const TempWorkspace bare(SchemaForm::kNone);
  VARIANT_BOOL supported = VARIANT_TRUE;
  ASSERT_OK(bare.As<IVornastReleaseImpl>()->get_CatalogSchemaSupported(&supported));
  EXPECT_FALSE(supported);
  IErrorInfoPtr error;
  EXPECT_EQ(GetErrorInfo(0, &error), S_FALSE);

  // Nor does a missing table of network datasets, which only means there are none.
  StoreRelease(2, 0, 1);
  EXPECT_FALSE(Supported(qeltDTNetworkDataset));
  EXPECT_EQ(GetErrorInfo(0, &error), S_FALSE);
}

TEST(ReleaseInfoOfANewCatalog, LeavesNothingForALaterFailureToChainOnto) {
  // Clears what earlier tests may have left on this thread, so that any extra description found
  // below stems from opening the catalog.
  SetErrorInfo(0, nullptr);
  const TempWorkspace catalog(SchemaForm::kCatalog);
  ITablePtr table;
  EXPECT_EQ(catalog.Features()->OpenTable(BString(u"Missing"), &table), kErrorTableNotFound);
  EXPECT_THAT(TakeErrorDescriptions(), ElementsAre("The table Missing was not found."));
}

TEST_F(ReleaseInfo, AnswersTheSmallQuestionsOfItsImplementation) {
  VARIANT_BOOL flag = VARIANT_TRUE;
  ASSERT_OK(Impl()->get_CurrentlyUpgrading(&flag));
  EXPECT_EQ(flag, 0);
  ASSERT_OK(Impl()->put_CurrentlyUpgrading(VARIANT_TRUE));
  ASSERT_OK(Impl()->get_CurrentlyUpgrading(&flag));
  // The flag is set as VARIANT_TRUE, which is -1, but reads back as 1. Comparing it with
  // VARIANT_TRUE would fail.
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(Impl()->get_CurrentlyUpgrading(nullptr), E_POINTER);

  const struct {
    qeltPallyxVersion version;
    HRESULT expected;
  } versions[] = {{qeltPallyxVersion93, S_OK},
                  {qeltPallyxVersion10, S_OK},
                  {static_cast<qeltPallyxVersion>(5), E_INVALIDARG}};
  for (const auto& [version, expected] : versions) {
    // Reset in each round, so that false is seen to be written for the refused version as well.
    flag = VARIANT_TRUE;
    EXPECT_EQ(Impl()->get_DataElementSupported(nullptr, version, &flag), expected);
    EXPECT_FALSE(flag);
  }
  EXPECT_OK(Impl()->CanUpgradeToCatalog());
  EXPECT_EQ(workspace_.As<IVornastRelease>()->Upgrade(), kErrorNotSupported);
}

}  // namespace
}  // namespace morvath
