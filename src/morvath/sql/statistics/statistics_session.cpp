/*
 * Decides how far a table's storage can compute statistics, and finds the table and name that a
 * query reads. The support level comes from asking the table first, then its kind, then its
 * workspace; a join is rated by its two tables, which can lead back into the same test.
 * GetTablesAndName takes that level, because the name to read from depends on it. The remaining
 * functions turn statistic descriptions into JSON and hand clauses to the shared sanitiser. Except
 * for the constructor they work without a session's state.
 */
#include "morvath/sql/statistics/statistics_session.h"

#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/classes/wrapped_tables.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/values/uid.h"
#include "morvath/model/versions/versioned_object.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/storage_kinds.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/model/workspace/workspace_factory.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/sql/statistics/clause_sanitizer.h"
#include "morvath/sql/statistics/query_helpers.h"

namespace morvath {
namespace {

GUID FactoryClassOf(IWorkspace* workspace) {
  IWorkspaceFactoryPtr factory;
  // Each step runs only if the one before it delivered an object, so a null workspace or a failed
  // call ends in an empty GUID.
  if (workspace) workspace->get_WorkspaceFactory(&factory);
  IUIDPtr classId;
  if (factory) factory->GetClassID(&classId);
  return classId ? GuidOf(classId) : GUID{};
}

StatisticsSupportLevel SupportOfJoin(IRelQueryTable* join, StatisticsQueryType type) {
  const IWorkspacePtr workspace = WorkspaceOf(join);
  if (IEnterpriseWorkspaceImplPtr(workspace) && !IQueryClassWorkspacePtr(workspace)) {
    // Such a database can join only inner joins itself.
    const IRelQueryTableInfoPtr info(join);
    VARIANT_BOOL inner = VARIANT_FALSE;
    // A join that can't tell whether it is inner is treated as one that isn't.
    if (!info || FAILED(info->get_IsInnerJoin(&inner)) || !inner) return StatisticsSupportNone;
  }
  ITablePtr source, destination;
  join->get_SourceTable(&source);
  join->get_DestinationTable(&destination);
  // The source must be a plain table: another join, or a table that answers statistics itself,
  // rules out support. The destination isn't tested here and may be a join of its own, which the
  // call below rates in turn.
  if (!source || IRelQueryTablePtr(source) || ITableStatisticsPtr(source)) {
    return StatisticsSupportNone;
  }
  // The weaker table decides, which relies on the enum values rising with the support: a source at
  // level 2 and a destination at level 1 give level 1. A missing destination rates as none and so
  // brings the join down to none.
  return std::min(StatisticsSession::GetStatisticsSupport(source, type),
                  StatisticsSession::GetStatisticsSupport(destination, type));
}

/// A workspace with query classes runs statistics through them, unless the table's storage code
/// or the workspace asks for query definitions, or the database can't apply a spatial filter in a
/// query class.
StatisticsSupportLevel SupportOfQueryClasses(ITable* table, IWorkspace* workspace,
                                             StatisticsQueryType type) {
  const ITableStorageCodePtr storage(table);
  int32_t code = -1;
  // Discards whatever a failed call may have left in the variable.
  if (storage && FAILED(storage->get_StorageCode(&code))) code = -1;
  if (code == kStorageCodeQueryDefStatistics) return StatisticsSupportQueryDef;
  if (const IWorkspaceEditPtr edit(workspace); edit) {
    VARIANT_BOOL queryDefinitions = VARIANT_FALSE;
    if (SUCCEEDED(edit->get_RunsStatisticsAsQueryDefinitions(&queryDefinitions)) &&
        queryDefinitions) {
      return StatisticsSupportQueryDef;
    }
  }
  // Only a spatial query on this one storage code needs the further question to the workspace.
  if (type != StatisticsQuerySpatial || code != kStorageCodeQueryClassShapes) {
    return StatisticsSupportQueryClass;
  }
  const IEnterpriseWorkspaceImplPtr enterprise(workspace);
  // Starts as true, so query definitions are chosen only when the workspace was read and expressly
  // says that its query classes don't filter shapes.
  VARIANT_BOOL filters = VARIANT_TRUE;
  const bool read = enterprise && SUCCEEDED(enterprise->get_QueryClassesFilterShapes(&filters));
  return read && !filters ? StatisticsSupportQueryDef : StatisticsSupportQueryClass;
}

}  // namespace

bool StatisticsSession::StringLess::operator()(const String& a, const String& b) const {
  // Names that differ only in case are equivalent, so "Name" and "NAME" share one entry of a
  // NameMap.
  return CompareNoCase(a, b) < 0;
}

// Creating either checker may fail without notice here. The failure shows up as E_FAIL once a
// percentile or a given output name needs the missing object.
StatisticsSession::StatisticsSession(bool validate, bool countRows)
    : checker_(CreateObject<ISQLCheck>(kSQLCheckClass)),
      nameChecker_(CreateObject<IFieldChecker2>(kFieldCheckerClass)),
      validate_(validate),
      countRows_(countRows) {}

StatisticsSupportLevel StatisticsSession::GetStatisticsSupport(ITable* table,
                                                               StatisticsQueryType type) {
  if (!table) return StatisticsSupportNone;
  if (const ITableStatisticsPtr statistics(table); statistics) {
    // Compared with S_OK itself, because S_FALSE is also a success code and would pass a SUCCEEDED
    // test.
    return statistics->CanComputeStatistics(0) == S_OK ? StatisticsSupportQueryClass
                                                       : StatisticsSupportNone;
  }
  // The order of these tests matters: a table that answers statistics itself is settled above, and
  // branch tables and joins are settled before their workspace is looked at.
  if (IBranchTablePtr(table)) return StatisticsSupportQueryDef;
  if (const IRelQueryTablePtr join(table); join) return SupportOfJoin(join, type);

  const IWorkspacePtr workspace = WorkspaceOf(table);
  if (IQueryClassWorkspacePtr(workspace)) return SupportOfQueryClasses(table, workspace, type);
  const GUID factory = FactoryClassOf(workspace);
  const bool runsQueryDefs =
      factory == kFileKIVWorkspaceFactoryClass || factory == kEnterpriseWorkspaceFactoryClass;
  return runsQueryDefs ? StatisticsSupportQueryDef : StatisticsSupportNone;
}

void StatisticsSession::GetTablesAndName(ITable* table, StatisticsSupportLevel level,
                                         ITable** source, ITable** self, BSTR* name) {
  if (!table) return;
  ITablePtr found(table);
  // Only one layer is taken off, so the source of a join is not unwrapped again if it is a wrapper
  // itself. The variable is cleared first, so that a failed call yields a null source and not the
  // outer table.
  if (const IRelQueryTablePtr join(table); join) {
    found = nullptr;
    join->get_SourceTable(&found);
  } else if (const ITableWrapperPtr wrapper(table); wrapper) {
    found = nullptr;
    wrapper->get_WrappedTable(&found);
  } else if (const ITableWrapper2Ptr wrapper(table); wrapper) {
    found = nullptr;
    wrapper->get_WrappedTable(&found);
  }
  BString datasetName;
  if (const IDatasetPtr dataset(found); dataset) dataset->get_Name(&datasetName);
  String text(datasetName.View());
  // A query class may read the rows under a view's name; the dataset name is passed along as the
  // fallback.
  if (level == StatisticsSupportQueryClass) text = ViewNameOr(found, text);
  // Detaching a fresh pointer hands the caller a reference of its own, which the caller must
  // release. Each of the three outputs may be null if it isn't wanted.
  if (source) *source = ITablePtr(found).Detach();
  if (self) *self = ITablePtr(table).Detach();
  if (name) Answer(name, text);
}

IJSONArrayPtr StatisticsSession::ToRESTOutStatistics(IStatisticDescriptions* descriptions) {
  if (!descriptions) return nullptr;
  // Indexed by StatisticType, so the names must follow the values 0 to 6 of that enum.
  static constexpr const char16_t* kTypeNames[] = {u"count", u"sum",    u"min", u"max",
                                                   u"avg",   u"stddev", u"var"};
  const auto array = CreateObject<IJSONArray>(kJSONArrayClass);
  if (!array) return nullptr;
  int32_t count = 0;
  descriptions->get_Count(&count);
  for (int32_t index = 0; index < count; ++index) {
    const auto object = CreateObject<IJSONObject>(kJSONObjectClass);
    IStatisticDescriptionPtr description;
    descriptions->get_Element(index, &description);
    // An element that can't be read is left out, so the array can be shorter than the count.
    if (!object || !description) continue;
    BString field, outputName;
    int32_t type = -1;
    description->get_OnStatisticField(&field);
    description->get_OutStatisticFieldName(&outputName);
    description->get_StatisticType(&type);
    object->AddString(u"onStatisticField", field.View());
    if (!outputName.empty()) object->AddString(u"outStatisticFieldName", outputName.View());
    const bool named = type >= 0 && type < static_cast<int32_t>(std::size(kTypeNames));
    // A type beyond the table, such as 7 for a continuous percentile, is written as an empty
    // string.
    object->AddString(u"statisticType", named ? kTypeNames[type] : u"");
    array->AddJSONObject(object);
  }
  return array;
}

String StatisticsSession::SanitizeOrderByClause(const String& clause, IWorkspace* workspace,
                                                bool validate, const StatisticsValidator& validator,
                                                const std::vector<StatisticsRequestPart>* parts,
                                                KivCoreUtil::StringMap* referenced, ITable* table) {
  // This function is static, so the caller passes the validate flag that the builders take from
  // the session. The output names of the parts go along with the clause, as they do in
  // BuildStatisticsSQL.
  return SanitizeClause(StatisticsClause::kOrderBy, clause, workspace, table, validate, validator,
                        OutputNamesOf(parts), referenced);
}

String StatisticsSession::SanitizeSelectList(const String& list, IWorkspace* workspace,
                                             bool validate, const StatisticsValidator& validator,
                                             const std::vector<AnalyticRequestPart>* parts,
                                             KivCoreUtil::StringMap* referenced, ITable* table) {
  return SanitizeClause(StatisticsClause::kSelect, list, workspace, table, validate, validator,
                        OutputNamesOf(parts), referenced);
}

}  // namespace morvath
