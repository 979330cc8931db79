/*
 * Gathers what statistics queries need to know about a table: how SQL must name it, whether it is
 * versioned, how a join reads and which features a spatial filter picks. SqlNameOf gives the
 * versioned view's name where one is in use, and BuildJoinClause builds on it together with
 * BuildJoinCondition. The spatial functions work on a clone of the filter, so the caller's own
 * stays unchanged. Most lookups that fail fall back to a default, such as a plain name or "not
 * versioned", while building the id condition passes failures on.
 */
#include "morvath/sql/statistics/query_helpers.h"

#include <vector>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/queries/query_names.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/queries/spatial_filter.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/record_set.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/rows/selection_set.h"
#include "morvath/model/values/clone.h"
#include "morvath/model/versions/version.h"
#include "morvath/model/versions/versioned_object.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/storage_kinds.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath {
namespace {

// Oracle caps the number of expressions in one IN list, so long id lists are split into lists of
// this size joined by OR.
constexpr size_t kOracleIdsPerList = 100;

String NameOf(IUnknown* object) {
  const IDatasetPtr dataset(object);
  BString name;
  if (dataset) dataset->get_Name(&name);
  return String(name.View());
}

// Only VARIANT_TRUE, which is -1, counts. A nonzero value such as 1 reads as false.
bool IsTrue(VARIANT_BOOL value) { return value == VARIANT_TRUE; }

/// The table's name as SQL of its workspace writes it, without the database part.
String TableReferenceOf(IFeatureClass* featureClass) {
  // The plain dataset name is the fallback for each step that can fail: no SQL syntax, a name that
  // can't be parsed or one that can't be qualified.
  const String name = NameOf(featureClass);
  const IDatasetPtr dataset(featureClass);
  IWorkspacePtr workspace;
  if (dataset) dataset->get_Workspace(&workspace);
  const ISQLSyntaxPtr syntax(workspace);
  if (!syntax) return name;
  BString database, owner, table, qualified;
  if (FAILED(syntax->ParseTableName(name, &database, &owner, &table))) return name;
  // An empty part stays empty and isn't handed on for spelling, so a table without an owner gets
  // no delimiters for one.
  const auto spelt = [&](const BString& part) {
    return part.empty() ? String() : FdaCoreUtil::QueryFieldNameOf(featureClass, part.View());
  };
  if (FAILED(syntax->QualifyTableName(u"", spelt(owner), spelt(table), &qualified))) return name;
  return String(qualified.View());
}

// With 250 ids and 100 per list the result is three IN lists of 100, 100 and 50 ids joined by OR.
// The whole isn't put in parentheses, so a caller that adds an AND must do it. perList must be
// above zero when there are ids, or the loop would never advance.
String IdLists(const String& table, TextView column, const std::vector<int64_t>& ids,
               size_t perList) {
  String condition;
  condition.reserve(ids.size() * 3);
  for (size_t first = 0; first < ids.size(); first += perList) {
    String list;
    for (size_t at = first; at < std::min(ids.size(), first + perList); ++at) {
      if (at > first) list.push_back(u',');
      list.append(Format(u"%I64d", ids[at]));
    }
    if (!condition.empty()) condition.append(u" OR ");
    condition.append(Format(u"%s.%s IN (%s)", table, column, list));
  }
  return condition;
}

}  // namespace

// Null when the object isn't a dataset or gives no workspace; callers test the result or the
// interface they ask of it.
IWorkspacePtr WorkspaceOf(IUnknown* dataset) {
  const IDatasetPtr asDataset(dataset);
  IWorkspacePtr workspace;
  if (asDataset) asDataset->get_Workspace(&workspace);
  return workspace;
}

// A workspace that has no connection information, or fails to give its code, counts as not Oracle.
bool IsOracleDataset(IDataset* dataset) {
  if (!dataset) return false;
  IWorkspacePtr workspace;
  dataset->get_Workspace(&workspace);
  const IDatabaseConnectionInfoPtr connection(workspace);
  int32_t code = 0;
  return connection && SUCCEEDED(connection->get_ConnectionDBMS(&code)) && code == kDbmsCodeOracle;
}

bool IsRegisteredAsVersioned(IUnknown* table) {
  const IVersionedObjectPtr versioned(table);
  VARIANT_BOOL registered = VARIANT_FALSE;
  return versioned && SUCCEEDED(versioned->get_IsRegisteredAsVersioned(&registered)) &&
         IsTrue(registered);
}

// The table must offer the view interface and also be either registered as versioned or archiving.
// The interface alone isn't enough.
bool UsesVersionedView(IUnknown* table) {
  if (!IVersionedViewPtr(table)) return false;
  if (IsRegisteredAsVersioned(table)) return true;
  const IArchivableObjectPtr archivable(table);
  VARIANT_BOOL archiving = VARIANT_FALSE;
  return archivable && SUCCEEDED(archivable->get_IsArchiving(&archiving)) && IsTrue(archiving);
}

String ViewNameOr(IUnknown* table, const String& name) {
  if (!UsesVersionedView(table)) return name;
  BString view;
  // The interface needs no test here, because UsesVersionedView has just found it on the same
  // object. An empty view name falls back to the name passed in.
  IVersionedViewPtr(table)->get_VersionedViewName(&view);
  return view.empty() ? name : String(view.View());
}

String SqlTableNameOf(IUnknown* table) {
  const String spelt = FdaCoreUtil::QueryTableNameOf(table);
  // When no spelt name comes back, the dataset's own name is used as it stands.
  return spelt.empty() ? NameOf(table) : spelt;
}

// The name for a FROM or JOIN: the versioned view when one is in use, else the table.
// SqlTableNameOf never gives the view, so the two aren't interchangeable.
String SqlNameOf(IUnknown* table) { return ViewNameOr(table, SqlTableNameOf(table)); }

void GetVersionNames(ITable* table, BString& tableVersion, BString& workspaceVersion) {
  // Both outputs are cleared first, so an empty name means that the version couldn't be told and
  // never holds a leftover from the caller.
  tableVersion = BString();
  workspaceVersion = BString();
  const IDatasetPtr dataset(table);
  IWorkspacePtr workspace;
  if (dataset) dataset->get_Workspace(&workspace);
  if (!workspace) return;
  IVersionPtr version;
  if (const IVersionedObjectPtr versioned(table); versioned) versioned->get_Version(&version);
  if (version) version->get_VersionName(&tableVersion);
  IVersionPtr current;
  if (const IVersionedWorkspacePtr versions(workspace); versions)
    versions->get_CurrentVersion(&current);
  if (current) current->get_VersionName(&workspaceVersion);
}

// Moves the workspace to the table's version for the query and asks the record set to put the
// earlier one back once it is filled. Without a record set, nothing here puts it back.
void AlignQueryVersion(ITable* table, IRecordSetFill* recordSet, IWorkspace* workspace) {
  const IEnterpriseWorkspaceImplPtr enterprise(workspace);
  if (!enterprise) return;
  BString tableVersion, workspaceVersion;
  GetVersionNames(table, tableVersion, workspaceVersion);
  // An empty name means unknown, so both names must be known before they count as different.
  const bool differ = !tableVersion.empty() && !workspaceVersion.empty() &&
                      tableVersion.View() != workspaceVersion.View();
  if (!differ || !IsRegisteredAsVersioned(table)) return;
  enterprise->SetQueryVersion(tableVersion.View());
  if (recordSet) recordSet->RestoreVersionAfterFill(enterprise, workspaceVersion.View());
}

// With the primary key ID, the foreign key PID and aliases, a forward join gives b.ID = c.PID and
// a backward one gives b.PID = c.ID. Without aliases the table names stand in place of b and c.
// Empty when either table is missing.
String BuildJoinCondition(IRelQueryTable* join, bool aliases) {
  if (!join) return {};
  ITablePtr source, destination;
  join->get_SourceTable(&source);
  join->get_DestinationTable(&destination);
  if (!source || !destination) return {};
  const String sourceName = aliases ? String(u"b") : SqlTableNameOf(source);
  const String destinationName = aliases ? String(u"c") : SqlTableNameOf(destination);

  IRelationshipClassPtr relationship;
  join->get_RelationshipClass(&relationship);
  BString primaryKey, foreignKey;
  if (relationship) {
    relationship->get_OriginPrimaryKey(&primaryKey);
    relationship->get_OriginForeignKey(&foreignKey);
  }
  // A join that runs from the destination side takes the keys the other way round.
  VARIANT_BOOL forward = VARIANT_TRUE;
  const IDatasetPtr dataset(join);
  INamePtr fullName;
  if (dataset) dataset->get_FullName(&fullName);
  if (const IRelQueryTableNamePtr name(fullName); name) {
    // Set again after a failure, since the call may have changed the value. A join whose direction
    // can't be told counts as forward.
    if (FAILED(name->get_ForwardDirection(&forward))) forward = VARIANT_TRUE;
  }
  const bool swap = !IsTrue(forward);
  // Each key is spelt as the SQL of its own table's workspace must spell it.
  return Format(
      u"%s.%s = %s.%s", sourceName,
      FdaCoreUtil::QueryFieldNameOf(source, swap ? foreignKey.View() : primaryKey.View()),
      destinationName,
      FdaCoreUtil::QueryFieldNameOf(destination, swap ? primaryKey.View() : foreignKey.View()));
}

// Writes the part that follows the source in a FROM. The caller must have given the source the
// alias b, as BuildHookQueryForJoin does, because the condition refers to it.
String BuildJoinClause(IRelQueryTable* join) {
  if (!join) return {};
  IRelationshipClassPtr relationship;
  join->get_RelationshipClass(&relationship);
  if (!relationship) return {};
  // A join that doesn't tell its kind is written as LEFT OUTER, which keeps source rows that have
  // no match.
  VARIANT_BOOL inner = VARIANT_FALSE;
  if (const IRelQueryTableInfoPtr info(join); info) info->get_IsInnerJoin(&inner);
  ITablePtr destination;
  join->get_DestinationTable(&destination);
  const String destinationName = SqlNameOf(destination);
  return Format(u"%s JOIN %s %s ON %s", inner ? TextView(u"INNER") : TextView(u"LEFT OUTER"),
                destinationName, u"c", BuildJoinCondition(join, true));
}

// A null filter is no failure: it gives S_OK and a null copy, so callers have to rule it out
// before or test the copy. A filter whose clone isn't a spatial one fails in the last step.
HRESULT CloneSpatialFilter(IQueryFilter* filter, ISpatialFilter** copy) {
  if (!copy) return E_POINTER;
  *copy = nullptr;
  if (!filter) return S_OK;
  const IClonePtr original(filter);
  if (!original) return E_NOINTERFACE;
  IClonePtr clone;
  RETURN_IF_FAILED(original->Clone(&clone));
  if (!clone) return E_FAIL;
  return clone->QueryInterface(ISpatialFilter::kId, reinterpret_cast<void**>(copy));
}

// S_FALSE means that there is no spatial condition to apply. S_OK doesn't promise a selection: it
// also comes back with a null one when the clone or the select fails, so callers must test the
// pointer too.
HRESULT SelectBySpatialFilter(ISpatialFilter* filter, IFeatureClass* featureClass,
                              ISelectionSet** selection) {
  if (!selection) return E_POINTER;
  *selection = nullptr;
  if (!filter || !featureClass) return S_FALSE;
  qeltSpatialRelEnum relation = qeltSpatialRelUndefined;
  filter->get_SpatialRel(&relation);
  if (relation == qeltSpatialRelUndefined) return S_FALSE;

  // Only the spatial condition selects; a feature class that can't select leaves no set.
  ISpatialFilterPtr copy;
  if (FAILED(CloneSpatialFilter(filter, &copy)) || !copy) return S_OK;
  // Cleared on the clone only; the attribute condition remains in the caller's filter.
  copy->put_WhereClause(u"");
  ISelectionSetPtr selected;
  if (SUCCEEDED(featureClass->Select(copy, qeltSelectionTypeIDSet, qeltSelectionOptionNormal,
                                     WorkspaceOf(featureClass), &selected))) {
    *selection = selected.Detach();
  }
  return S_OK;
}

// Runs the spatial search at once and turns its result into a list of ids, so that plain SQL can
// apply it. The where clause is both input and output: an existing condition is kept and narrowed.
// It is written only at the very end, so a failure leaves it as it was.
HRESULT BuildObjectIdWhereClause(ISpatialFilter* filter, IFeatureClass* featureClass,
                                 BString& whereClause) {
  if (!filter || !featureClass) return S_FALSE;
  qeltSpatialRelEnum relation = qeltSpatialRelUndefined;
  filter->get_SpatialRel(&relation);
  if (relation == qeltSpatialRelUndefined) return S_FALSE;

  ISpatialFilterPtr copy;
  RETURN_IF_FAILED(CloneSpatialFilter(filter, &copy));
  BString idField;
  RETURN_IF_FAILED(ComPtr<ITable>(featureClass)->get_OIDFieldName(&idField));
  // Only the id is fetched, and the attribute condition is dropped, because it is joined on again
  // below as text.
  RETURN_IF_FAILED(copy->put_SubFields(idField.View()));
  RETURN_IF_FAILED(copy->put_WhereClause(u""));

  IFeatureCursorPtr cursor;
  RETURN_IF_FAILED(featureClass->Search(copy, VARIANT_TRUE, &cursor));
  std::vector<int64_t> ids;
  // A failure part way would leave the statistics over only some of the features.
  RETURN_IF_FAILED(ForEachFeature(cursor, [&ids](IFeature* feature) {
    int64_t id = 0;
    RETURN_IF_FAILED(ComPtr<IRow>(feature)->get_OID(&id));
    // Only the number is kept, not the feature, so nothing depends on how long the cursor keeps a
    // row alive.
    ids.push_back(id);
    return S_OK;
  }));
  // IN () isn't valid SQL, and leaving the condition out would take in every row. The id -1 stands
  // for "no feature found", and it also keeps the list size below above zero.
  if (ids.empty()) ids.push_back(-1);

  const size_t perList =
      IsOracleDataset(IDatasetPtr(featureClass)) ? kOracleIdsPerList : ids.size();
  const String condition =
      IdLists(TableReferenceOf(featureClass),
              FdaCoreUtil::QueryFieldNameOf(featureClass, idField.View()), ids, perList);
  // Both parentheses matter. AND binds tighter than OR, so in "list1 OR list2 AND x" the condition
  // x would apply to the second list alone. A lone id condition gets no parentheses.
  whereClause = whereClause.empty()
                    ? BString(condition)
                    : BString(Format(u"(%s) AND (%s)", condition, whereClause.View()));
  return S_OK;
}

// Copies the request into COM objects, with the statistics in the order of the request's parts. If
// any object can't be created the result is null, never a description with some parts missing.
IStatisticsRequestDescriptionPtr DescribeStatisticsRequest(const StatisticsRequest& request) {
  const auto statistics = CreateObject<IStatisticDescriptions>(kStatisticDescriptionsClass);
  const auto described =
      CreateObject<IStatisticsRequestDescription>(kStatisticsRequestDescriptionClass);
  if (!statistics || !described) return nullptr;
  for (const StatisticsRequestPart& part : request.parts) {
    const auto description = CreateObject<IStatisticDescription>(kStatisticDescriptionClass);
    if (!description) return nullptr;
    description->put_OnStatisticField(part.onStatisticField);
    description->put_StatisticType(part.statisticType);
    description->put_OutStatisticFieldName(part.outStatisticFieldName);
    statistics->Add(description);
  }
  described->putref_Statistics(statistics);
  described->put_OrderBy(request.orderBy);
  described->put_GroupByFields(request.groupByFields);
  described->put_HavingClause(request.havingClause);
  // Converted by hand, because VARIANT_TRUE is -1 whereas a C++ true would become 1.
  described->put_DistinctValues(request.distinctValues ? VARIANT_TRUE : VARIANT_FALSE);
  return described;
}

}  // namespace morvath
