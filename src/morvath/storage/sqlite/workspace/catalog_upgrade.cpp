// Upgrading the item catalog of an older release.

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/guards/transactions.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/releases.h"
#include "morvath/model/workspace/release.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"
#include "morvath/workspace/catalog/upgrades/prerelease_steps.h"
#include "morvath/workspace/catalog/upgrades/release_30_steps.h"
#include "morvath/workspace/catalog/upgrades/upgrade_frame.h"

namespace morvath::sqlite {
namespace {

using Step = HRESULT (*)(IWorkspace*, ICatalogUpgraderImpl*);

/// The steps in release order. Each but the last tests the release itself and does nothing once
/// it is reached.
constexpr Step kSteps[] = {
    KivCoreUtil::Upgrade24minus2to24minus3, KivCoreUtil::Upgrade24minus3to24minus4,
    KivCoreUtil::Upgrade24minus4to24minus5, KivCoreUtil::Upgrade24minus5to30minus1,
    KivCoreUtil::Upgrade30minus1to300,
};
constexpr KivCoreUtil::CatalogRelease kNewest{3, 0, 0};

/// Tells what failed, in front of the step's own description.
class CatalogUpgrader final : public Implements<ICatalogUpgraderImpl> {
 public:
  explicit CatalogUpgrader(String release) : release_(std::move(release)) {}

  HRESULT ReportFailure(HRESULT failure, TextView text) override {
    return FdaCoreUtil::ChainError(
        failure, IVornastRelease::kId,
        text.empty() ? Format(u"The item catalog could not be upgraded from release %s.", release_)
                     : String(text));
  }

 private:
  const String release_;
};

HRESULT IsBelow(IWorkspace* workspace, const KivCoreUtil::CatalogRelease& release, bool& below) {
  VARIANT_BOOL reached = VARIANT_FALSE;
  RETURN_IF_FAILED(KivCoreUtil::IsAtOrAboveRelease(workspace, release.major, release.minor,
                                                   release.bugfix, &reached));
  below = !reached;
  return S_OK;
}

String ReleaseText(IWorkspace* workspace) {
  const IVornastReleasePtr release(workspace);
  return Format(u"%d.%d.%d", ValueOf(release, &IVornastRelease::get_MajorVersion),
                ValueOf(release, &IVornastRelease::get_MinorVersion),
                ValueOf(release, &IVornastRelease::get_BugfixVersion));
}

/// Runs one step, the last inside a transaction of our own, since it has none: so a step that
/// fails is rolled back, whichever it is. A catalog at the newest release takes only the replica
/// mark that the last step ends with.
HRESULT RunStep(IWorkspace* workspace, Step step) {
  const bool isLast = step == KivCoreUtil::Upgrade30minus1to300;
  bool below = true;
  if (isLast) RETURN_IF_FAILED(IsBelow(workspace, kNewest, below));
  if (!below) step = KivCoreUtil::Upgrade300to3001;

  const auto upgrader = MakeObject<CatalogUpgrader>(ReleaseText(workspace));
  KivCoreUtil::AutoTransaction transaction{isLast ? ITransactionsPtr(workspace) : nullptr};
  HRESULT result = transaction.Start();
  if (SUCCEEDED(result)) result = step(workspace, upgrader);
  if (SUCCEEDED(result)) result = transaction.Commit();
  return result;
}

/// The release and the columns of the table of items may have changed, or been taken back.
HRESULT ForgetWhatTheStepChanged(IWorkspace* workspace) {
  RETURN_IF_FAILED(IVornastReleaseImplPtr(workspace)->RequeryReleaseInfo());
  ICatalogQueryPtr catalog;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace, &catalog));
  return catalog->Refresh();
}

}  // namespace

HRESULT SqliteWorkspace::get_CanUpgrade(VARIANT_BOOL* can) {
  RETURN_IF_FAILED(ClearOut(can));
  if (!FlagOf(this, &SqliteWorkspace::get_CatalogSchemaSupported)) return S_OK;
  bool below = false;
  RETURN_IF_FAILED(IsBelow(this, kNewest, below));
  return Answer(can, below);
}

HRESULT SqliteWorkspace::Upgrade() {
  if (!FlagOf(this, &SqliteWorkspace::get_CatalogSchemaSupported)) return FdbWorkspace::Upgrade();
  put_CurrentlyUpgrading(VARIANT_TRUE);
  HRESULT result = S_OK;
  for (const Step step : kSteps) {
    result = RunStep(this, step);
    const HRESULT forgotten = ForgetWhatTheStepChanged(this);
    if (SUCCEEDED(result)) result = forgotten;
    if (FAILED(result)) break;
  }
  put_CurrentlyUpgrading(VARIANT_FALSE);
  return result;
}

}  // namespace morvath::sqlite
