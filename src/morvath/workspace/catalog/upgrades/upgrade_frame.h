#pragma once

// What the catalog upgrade steps share: the frame that each step of a release runs in, and the
// pieces of work that more than one step does.

#include <cstdint>
#include <functional>
#include <span>

#include "morvath/model/catalog/catalog_upgrader.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath::KivCoreUtil {

struct CatalogRelease {
  int32_t major;
  int32_t minor;
  int32_t bugfix;
};

/// Ends a step with a failure, as the upgrader reports it. An upgrader that answers a success is
/// not believed: the step still failed, so its own failure is returned.
HRESULT ReportUpgradeFailure(ICatalogUpgraderImpl& upgrader, HRESULT failure);

/// Passes a success through, and a failure to ReportUpgradeFailure.
HRESULT Reported(ICatalogUpgraderImpl& upgrader, HRESULT result);

/// Runs `work` as the step to `target`: not at all when the workspace is at that release or above,
/// and otherwise inside a transaction of the step's own, after which the new release is written and
/// the transaction committed. Where the workspace already has a transaction open, the step leaves
/// it to its owner. `work` reports its own failures.
HRESULT RunUpgradeStep(IWorkspace* workspace, ICatalogUpgraderImpl* upgrader,
                       const CatalogRelease& target, const std::function<HRESULT()>& work);

/// The name of a system table in this workspace's SQL.
HRESULT GetSqlTableName(IWorkspace* workspace, TextView baseName, String& name);

/// Adds to the catalog's table of items, in order, each field that it lacks. A workspace without
/// the table is no failure: nothing is added.
HRESULT AddFieldsToItems(IWorkspace& workspace, ICatalogUpgraderImpl& upgrader,
                         std::span<const IFieldPtr> fields);

/// Brings the XML namespace of every row's attributes in the table of item relationships up to
/// date.
HRESULT UpgradeRelationshipAttributes(IWorkspace& workspace, ICatalogUpgraderImpl& upgrader);

}  // namespace morvath::KivCoreUtil
