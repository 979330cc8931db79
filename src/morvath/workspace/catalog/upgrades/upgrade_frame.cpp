/*
 * Gives the upgrade steps their frame: a release test, a transaction, the step's own work, the new
 * release number and the commit, in that order. Failures go through Reported, which tells the
 * upgrader and still returns a failure, so a step can stop with a plain return. The remaining
 * functions are work that steps share: they find a system table's name in the workspace's SQL,
 * open the table and change its columns or rows.
 */
#include "morvath/workspace/catalog/upgrades/upgrade_frame.h"

#include "morvath/catalog/elements/definition_xml.h"
#include "morvath/catalog/items/release_item.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/guards/transactions.h"
#include "morvath/core/workspaces/releases.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/names/catalog_columns.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/platform/com/error_info.h"

namespace morvath::KivCoreUtil {

HRESULT ReportUpgradeFailure(ICatalogUpgraderImpl& upgrader, HRESULT failure) {
  const HRESULT reported = upgrader.ReportFailure(failure, {});
  // If E_FAIL is reported and the upgrader answers E_ABORT, E_ABORT is returned; if it answers
  // S_OK, E_FAIL is.
  return FAILED(reported) ? reported : failure;
}

HRESULT Reported(ICatalogUpgraderImpl& upgrader, HRESULT result) {
  return FAILED(result) ? ReportUpgradeFailure(upgrader, result) : result;
}

HRESULT RunUpgradeStep(IWorkspace* workspace, ICatalogUpgraderImpl* upgrader,
                       const CatalogRelease& target, const std::function<HRESULT()>& work) {
  if (!workspace || !upgrader) return E_POINTER;
  const auto [major, minor, bugfix] = target;
  VARIANT_BOOL isThere = VARIANT_FALSE;
  RETURN_IF_FAILED(
      Reported(*upgrader, IsAtOrAboveRelease(workspace, major, minor, bugfix, &isThere)));
  // Leaves before the transaction starts, so nothing is written.
  if (isThere) return S_OK;

  AutoTransaction transaction{ITransactionsPtr(workspace)};
  RETURN_IF_FAILED(Reported(*upgrader, transaction.Start()));
  // Not wrapped in Reported, which would report the same failure twice.
  RETURN_IF_FAILED(work());
  // Written in the same transaction as the work, so that both are committed together.
  RETURN_IF_FAILED(
      Reported(*upgrader, KivCatalogUtil::UpdateReleaseInfo(workspace, major, minor, bugfix)));
  RETURN_IF_FAILED(transaction.Commit());
  return S_OK;
}

HRESULT GetSqlTableName(IWorkspace* workspace, TextView baseName, String& name) {
  SystemTable table(workspace, baseName);
  RETURN_IF_FAILED(table.Status());
  name = table.Name();
  return S_OK;
}

HRESULT AddFieldsToItems(IWorkspace& workspace, ICatalogUpgraderImpl& upgrader,
                         std::span<const IFieldPtr> fields) {
  const IFeatureWorkspacePtr opener(&workspace);
  if (!opener) return ReportUpgradeFailure(upgrader, E_NOINTERFACE);
  String name;
  RETURN_IF_FAILED(Reported(upgrader, GetSqlTableName(&workspace, c_tnCatalogItems, name)));
  ITablePtr items;
  if (const HRESULT opened = opener->OpenTable(name, &items); FAILED(opened)) {
    // Only a missing table is excused. The error object is cleared because the failure goes no
    // further, and S_FALSE passes the caller's RETURN_IF_FAILED.
    if (opened != kErrorTableNotFound) return ReportUpgradeFailure(upgrader, opened);
    SetErrorInfo(0, nullptr);
    return S_FALSE;
  }
  for (const IFieldPtr& field : fields) {
    // Lets the step be repeated. The match is by name alone; the type of an existing field is not
    // compared.
    if (FieldNamed(ObjectOf(items, &ITable::get_Fields), NameOf(field))) continue;
    RETURN_IF_FAILED(Reported(upgrader, items->AddField(field)));
  }
  return S_OK;
}

HRESULT UpgradeRelationshipAttributes(IWorkspace& workspace, ICatalogUpgraderImpl& upgrader) {
  const IFeatureWorkspacePtr opener(&workspace);
  if (!opener) return ReportUpgradeFailure(upgrader, E_NOINTERFACE);
  String name;
  RETURN_IF_FAILED(Reported(upgrader, GetSqlTableName(&workspace, c_tnCatalogRelationships, name)));
  ITablePtr relationships;
  ICursorPtr cursor;
  int32_t attributes = -1;
  RETURN_IF_FAILED(Reported(upgrader, opener->OpenTable(name, &relationships)));
  RETURN_IF_FAILED(Reported(upgrader, relationships->Update(nullptr, VARIANT_TRUE, &cursor)));
  RETURN_IF_FAILED(
      Reported(upgrader, cursor->FindField(c_fnCatalogRelationshipsAttributes, &attributes)));
  return ForEachRow(cursor, [&](IRow* row) -> HRESULT {
    RETURN_IF_FAILED(Reported(upgrader, UpgradeDefinitionNamespace(row, attributes)));
    return Reported(upgrader, cursor->UpdateRow(row));
  });
}

}  // namespace morvath::KivCoreUtil
