// Whether a database is recent enough for a utility network.

#include <gtest/gtest.h>

#include <limits>

#include "morvath/model/errors/workspace.h"
#include "morvath/model/workspace/database_connection.h"
#include "morvath/model/workspace/storage_kinds.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_properties.h"
#include "morvath/networks/util/version_checks.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/variant.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using namespace UtilityNetworkUtil;

// Checks how version texts become numbers and how two checks use a workspace's answers to accept
// or refuse it. ServerWorkspace stands in for a database server: a test sets its kind, version,
// flag and release, and the check reads them back through the workspace interfaces. The version
// text travels through a ServerProperty, while the release comes straight from GetServerRelease.
// Each check returns a status and can fill a message naming the current and the required version.
TEST(VersionChecks, WeighEachPartTenThousandTimesTheNext) {
  // Five parts: 12 * 10^16 + 1 * 10^12 + 0 * 10^8 + 2 * 10^4 + 0.
  EXPECT_EQ(VersionToNumber(u"12.1.0.2.0"), 120001000000020000);
  EXPECT_EQ(VersionToNumber(u"13.0.1601.5"), 13000016010005);
  EXPECT_EQ(VersionToNumber(u"12.0.2000.8"), 12000020000008);
  EXPECT_EQ(VersionToNumber(u"02.00.0040"), 200000040);
  EXPECT_EQ(VersionToNumber(u"90503"), 90503);
  // The number of parts sets the scale: 13 * 10^4 + 0 here, against 13 * 10^12 for the leading
  // part of the four-part text above. Two numbers compare sensibly only if their texts have
  // equally many parts.
  EXPECT_EQ(VersionToNumber(u"13.0"), 130000);
  // A part without digits counts as 0 and still takes its place, giving 0 * 10^4 + 7.
  EXPECT_EQ(VersionToNumber(u"x.7"), 7);
  // A long text stops at the largest number rather than wrapping round.
  EXPECT_EQ(VersionToNumber(u"9.9.9.9.9.9"), std::numeric_limits<int64_t>::max());
  // Here a single part of twenty digits is already too large, so the limit holds while digits are
  // read and not just when parts are joined.
  EXPECT_EQ(VersionToNumber(u"99999999999999999999"), std::numeric_limits<int64_t>::max());
}

class ServerProperty final : public Implements<IWorkspaceProperty> {
 public:
  explicit ServerProperty(TextView version) : version_(version) {}
  // Reading the value is the one call this stub supports; the others answer E_NOTIMPL, so a check
  // that came to need one would get a failure, not an invented value.
  HRESULT get_PropertyValue(VARIANT* value) override { return Answer(value, Variant(version_)); }
  HRESULT put_PropertyValue(const VARIANT&) override { return E_NOTIMPL; }
  HRESULT get_IsReadOnly(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_IsReadOnly(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_IsSupported(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_IsSupported(VARIANT_BOOL) override { return E_NOTIMPL; }

 private:
  String version_;
};

/// A workspace of a database server of the given kind and version, and of a data-model release.
class ServerWorkspace final
    : public Implements<IWorkspace, IDatabaseConnectionView, IWorkspaceProperties,
                        IStorageWorkspaceImpl, IEnterpriseWorkspaceImpl> {
 public:
  ServerWorkspace(int32_t kind, TextView version) : kind_(kind), version_(version) {}

  bool sqlServerFlag = false;
  // High enough to pass the release check; a test lowers it to be refused.
  int32_t release = 108101;
  // A failing status here makes GetServerRelease return it before any output is written.
  HRESULT releaseRead = S_OK;

  HRESULT get_ConnectionProperties(IPropertySet**) override { return E_NOTIMPL; }
  HRESULT get_WorkspaceFactory(IWorkspaceFactory**) override { return E_NOTIMPL; }
  HRESULT get_Datasets(qeltDatasetType, IEnumDataset**) override { return E_NOTIMPL; }
  HRESULT get_DatasetNames(qeltDatasetType, IEnumDatasetName**) override { return E_NOTIMPL; }
  HRESULT get_PathName(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_Type(qeltWorkspaceType*) override { return E_NOTIMPL; }
  HRESULT IsDirectory(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Exists(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT ExecuteSQL(TextView) override { return E_NOTIMPL; }

  HRESULT get_ConnectionDatabase(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_ConnectionUser(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_DatabaseKind(int32_t* kind) override { return Answer(kind, kind_); }

  // Answers only for the server version in the workspace group. Any other request fails, so a
  // check that asked for the wrong property couldn't pass by chance.
  HRESULT get_Property(qeltWorkspacePropertyGroupType group, int32_t type,
                       IWorkspaceProperty** property) override {
    if (group != qeltWorkspacePropertyGroup || type != kWorkspacePropertyServerVersion)
      return E_FAIL;
    return Answer(property, MakeObject<ServerProperty>(version_));
  }
  HRESULT put_Property(qeltWorkspacePropertyGroupType, int32_t, IWorkspaceProperty*) override {
    return E_NOTIMPL;
  }

  HRESULT StartReplicaTracking(TextView) override { return E_NOTIMPL; }
  HRESULT GetParentDatasetName(TextView, qeltDatasetType, BSTR*) override { return E_NOTIMPL; }
  HRESULT get_IsOfflineMobile(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT get_DatabaseTime(VARIANT*) override { return E_NOTIMPL; }
  // Separate from the kind, so a test can set the two independently.
  HRESULT get_IsSqlServer(VARIANT_BOOL* is) override { return Answer(is, sqlServerFlag); }
  HRESULT get_IsHostedSqlServer(VARIANT_BOOL* is) override { return Answer(is, false); }

  HRESULT get_IsAdministrator(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT IsBarredFromFeatureDatasets(TextView, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT SetQueryVersion(TextView) override { return E_NOTIMPL; }
  // The three parts stay at 10.7.1 whatever the release is; only the last number follows the
  // field. With the default release the check passes despite those parts, so the last number
  // decides and the parts serve the message.
  HRESULT GetServerRelease(int32_t* major, int32_t* minor, int32_t* bugfix,
                           int32_t* number) override {
    if (FAILED(releaseRead)) return releaseRead;
    *major = 10;
    *minor = 7;
    *bugfix = 1;
    *number = release;
    return S_OK;
  }
  HRESULT get_QueryClassesFilterShapes(VARIANT_BOOL*) override { return E_NOTIMPL; }

 private:
  int32_t kind_;
  String version_;
};

TEST(VersionChecks, CompareTheServerWithTheMinimumOfItsKind) {
  // Kinds 5 and 1 are tried at their minimum and just below it: 12.1.0.1.0 becomes
  // 120001000000010000, which is less than 120001000000020000. The rows of kind 3 differ only in
  // the flag, which alone turns acceptance into refusal. Kind 4 is refused as unsupported, a
  // different error from being too old, even with a version of 99.
  const struct {
    int32_t kind;
    const char16_t* version;
    bool flag;
    HRESULT result;
  } cases[] = {
      {5, u"90503", false, S_OK},      {5, u"90502", false, kErrorServerVersionTooOld},
      {1, u"12.1.0.2.0", false, S_OK}, {1, u"12.1.0.1.0", false, kErrorServerVersionTooOld},
      {3, u"12.0.2000.8", true, S_OK}, {3, u"12.0.2000.8", false, kErrorServerVersionTooOld},
      {9, u"02.00.0040", false, S_OK}, {4, u"99", false, kErrorDatabaseKindUnsupported},
  };
  for (const auto& [kind, version, flag, result] : cases) {
    // A new workspace for each row, so that no flag carries over to the next.
    const auto workspace = MakeObject<ServerWorkspace>(kind, version);
    workspace->sqlServerFlag = flag;
    BString message;
    EXPECT_EQ(CheckDatabaseVersion(workspace, &message), result) << kind << ToUtf8(version);
  }

  const auto old = MakeObject<ServerWorkspace>(5, u"90502");
  BString message;
  CheckDatabaseVersion(old, &message);
  // The message shows the version text as the server gave it, and names the database that kind 5
  // stands for.
  EXPECT_EQ(message, u"PostgreSQL current version: 90502, required version: 90503");

  // A workspace made with the default form passes both checks without any server version being set
  // up.
  TempWorkspace mobile;
  EXPECT_EQ(CheckDatabaseVersion(mobile, &message), S_OK);
  EXPECT_EQ(CheckVornastVersion(mobile, &message), S_OK);
}

TEST(VersionChecks, RefuseAnOlderReleaseAndReportAReleaseThatCantBeRead) {
  const auto workspace = MakeObject<ServerWorkspace>(5, u"90503");
  BString message;
  EXPECT_EQ(CheckVornastVersion(workspace, &message), S_OK);
  // The same workspace passed a moment ago, so its release must be read again on each call and not
  // remembered.
  workspace->release = 107100;
  EXPECT_EQ(CheckVornastVersion(workspace, &message), AsResult(0x80040310));
  EXPECT_EQ(message, u"current: 10.7.1, required: 10.8.1 Vornast");
  // A release that can't be read is not treated as too old: the status of the failed read reaches
  // the caller unchanged.
  workspace->releaseRead = E_ACCESSDENIED;
  EXPECT_EQ(CheckVornastVersion(workspace, &message), E_ACCESSDENIED);
}

}  // namespace
}  // namespace morvath
