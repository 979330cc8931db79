// The names under which a system's tables are staged, and opening them in the workspace that the
// definition came from.

#include "morvath/linearref/definition/lrs.h"
#include "morvath/linearref/definition/lrs_failures.h"
#include "morvath/linearref/queries/workspace_utils.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/quality/manager/data_manager.h"

namespace morvath::VettorLocationReferencing {
namespace {

/// A workspace of the definition's own, opened again from its connection text.
IFeatureWorkspacePtr ReopenWorkspace(const VettorLrs& lrs) {
  const IWorkspacePtr workspace = StringUtils::OpenWorkspaceFromConnectionString(
      lrs.WorkspaceConnectionString, lrs.WorkspaceFactoryClsid);
  // A workspace that does not offer the feature interface leaves this pointer null, so the check
  // below covers that case as well as a workspace that did not open.
  const IFeatureWorkspacePtr featureWorkspace(workspace);
  if (!featureWorkspace) ThrowResult(E_FAIL);
  return featureWorkspace;
}

IFeatureClassPtr OpenFeatureClassNamed(const VettorLrs& lrs, const String& name) {
  IFeatureClassPtr featureClass;
  // Nothing is kept between calls: the workspace is a temporary held for this statement, so
  // opening a second class reopens it from the connection text.
  ThrowOnFailure(ReopenWorkspace(lrs)->OpenFeatureClass(lrs.QualifyTableName(name), &featureClass),
                 E_FAIL);
  if (!featureClass) ThrowResult(E_FAIL);
  return featureClass;
}

}  // namespace

void VettorLrs::ApplyDataManager() {
  // The switch to staged names comes before the null check: without a data manager the Resolve
  // methods already answer with them, while the event tables keep the LocalTableName they had.
  UseLocalStore = true;
  if (DataManager == nullptr) return;
  for (const auto& network : Networks) {
    if (!network) continue;
    for (const auto& eventTable : network->EventTables) {
      if (!eventTable) continue;
      const BString staged(QualifyTableName(eventTable->FeatureClassName));
      eventTable->LocalTableName = String(DataManager->GetSQLiteTableName(staged).View());
    }
  }
}

String VettorLrs::QualifyTableName(const String& name) const {
  // A qualifier already in the name is dropped before the prefix goes on, so none is doubled: with
  // the prefix "gis." both "Roads" and "old.Roads" become "gis.Roads".
  return DatabaseQualifierPrefix + GetUnqualifiedName(name);
}

// The caller's name is replaced only for the local store; otherwise it stays as passed in, so it
// must already hold the name to fall back on.
void VettorLrs::ResolveCenterlineTableName(String& name) const {
  if (UseLocalStore) name = QualifyTableName(CenterlineFCName);
}

void VettorLrs::ResolveNetworkTableName(const VettorLrsNetwork& network, String& name) const {
  if (UseLocalStore) name = QualifyTableName(network.PersistedFeatureClassName);
}

ITablePtr VettorLrs::OpenCenterlineSequence() const {
  ITablePtr table;
  ThrowOnFailure(
      ReopenWorkspace(*this)->OpenTable(QualifyTableName(CenterlineSequenceTableName), &table),
      E_FAIL);
  if (!table) ThrowResult(E_FAIL);
  return table;
}

IFeatureClassPtr VettorLrs::OpenCenterlineFeatureClass() const {
  return OpenFeatureClassNamed(*this, CenterlineFCName);
}

IFeatureClassPtr VettorLrs::OpenNetworkFeatureClass(const VettorLrsNetwork& network) const {
  return OpenFeatureClassNamed(*this, network.PersistedFeatureClassName);
}

}  // namespace morvath::VettorLocationReferencing
