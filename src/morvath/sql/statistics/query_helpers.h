#pragma once

#include "morvath/model/queries/statistic_descriptions.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/sql/statistics/statistics_request.h"

namespace morvath {

struct IDataset;
struct IFeatureClass;
struct IQueryFilter;
struct IRecordSetFill;
struct IRelQueryTable;
struct ISelectionSet;
struct ISpatialFilter;
struct ITable;
struct IWorkspace;

/// The workspace of a dataset; null for null or for what is no dataset.
ComPtr<IWorkspace> WorkspaceOf(IUnknown* dataset);

/// Whether the dataset's database is Oracle. False for null.
bool IsOracleDataset(IDataset* dataset);

bool IsRegisteredAsVersioned(IUnknown* table);

/// Whether SQL must read the table through its versioned view.
bool UsesVersionedView(IUnknown* table);

/// The name under which SQL reads the table: its view's name when it uses one, else `name`.
String ViewNameOr(IUnknown* table, const String& name);

/// The table's own name as the SQL of its workspace spells it, a reserved word delimited; as it
/// stands where the workspace gives none back.
String SqlTableNameOf(IUnknown* table);

/// The name under which SQL reads the table: its view's name when it uses one, else its own name
/// as `SqlTableNameOf` spells it.
String SqlNameOf(IUnknown* table);

/// The version that the table is seen in, and the one that its workspace is connected to; each
/// empty when it can't be told.
void GetVersionNames(ITable* table, BString& tableVersion, BString& workspaceVersion);

/// Has an enterprise workspace read the table's version for the query, when the table is seen in
/// another version than the workspace's, and has the record set turn it back once it is filled.
void AlignQueryVersion(ITable* table, IRecordSetFill* recordSet, IWorkspace* workspace);

/// The condition of a join: "source.key = destination.key", with the names b and c for the two
/// tables when `aliases` is set. Empty when a table is missing.
String BuildJoinCondition(IRelQueryTable* join, bool aliases);

/// "INNER JOIN destination c ON ..." or "LEFT OUTER JOIN ..."; empty without a relationship class.
String BuildJoinClause(IRelQueryTable* join);

/// A copy of the filter as a spatial filter. S_OK with null for null; E_NOINTERFACE for a copy that
/// isn't one.
HRESULT CloneSpatialFilter(IQueryFilter* filter, ISpatialFilter** copy);

/// The features that the spatial part of the filter selects, as a selection set held by the
/// feature class's workspace. S_FALSE, with a null set, without a filter, a feature class or a
/// spatial relation; S_OK with a null set when the feature class could not select.
HRESULT SelectBySpatialFilter(ISpatialFilter* filter, IFeatureClass* featureClass,
                              ISelectionSet** selection);

/// Restricts `whereClause` to the ids of the features that meet the spatial filter:
/// "table.OBJECTID IN (...)", with -1 alone when none does, and in lists of 100 for Oracle.
/// S_FALSE, changing nothing, without a spatial relation. A failure of the search is returned
/// with the clause unchanged.
HRESULT BuildObjectIdWhereClause(ISpatialFilter* filter, IFeatureClass* featureClass,
                                 BString& whereClause);

/// The request as a table that computes statistics itself takes it; null when it can't be made.
IStatisticsRequestDescriptionPtr DescribeStatisticsRequest(const StatisticsRequest& request);

}  // namespace morvath
