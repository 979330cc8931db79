// The chooser between the IN form and the keyset-join form of the related-object operations, and
// the operations on related ids that are built on it.

#include <algorithm>
#include <array>
#include <tuple>

#include "morvath/core/guards/transactions.h"
#include "morvath/core/logging/server_log.h"
#include "morvath/core/values/getters.h"
#include "morvath/datasets/relationships/fdb_relationship_class.h"
#include "morvath/model/class_ids/relationships.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/editing/dataset_edit.h"
#include "morvath/model/editing/table_write.h"
#include "morvath/model/enums/server_types.h"
#include "morvath/model/errors/relationships.h"
#include "morvath/model/relationships/related_queries.h"
#include "morvath/model/rows/selection_set.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/values/id_sets.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/model/versions/conflict_class.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_properties.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/time/clock.h"
#include "morvath/platform/services/server_logger.h"

namespace morvath {
namespace {

constexpr std::array<const char16_t*, 11> kOperationLabels{
    u"DeleteRelationshipsForObjectSet", u"GetObjectsRelatedToObjectIds",
    u"GetObjectsRelatedToObjectSet",    u"GetRelationshipsForObjectIds",
    u"GetRelationshipsForObjectSet",    u"GetRelatedObjectIDsBasicEx",
    u"DetectNewRelationshipsEx",        u"GetKeyFIDMapFromPrimaryKeys",
    u"GetFIDSetFromPrimaryKeys",        u"GetObjectsRelatedToGlobalIds",
    u"GetObjectsRelatedToKeys",
};

/// Ids per call of an IN form, whatever "InQueryBatchSize" says.
constexpr size_t kIdsPerBatch = 100;
constexpr int64_t kDefaultJoinThreshold = 100;

/// The chooser's settings, as the workspace holds them now.
struct ChooserSettings {
  bool joinEnabled = true;
  int64_t threshold = kDefaultJoinThreshold;
  bool report = false;

  /// Whether the join is tried first for so many inputs.
  bool TriesJoin(int64_t inputCount) const { return joinEnabled && inputCount >= threshold; }
};

std::optional<int32_t> IntegerSetting(IVornastEnvironmentImpl* environment, TextView name) {
  Variant value;
  if (FAILED(environment->get_ConfigurableParameter(name, &value)) || value.vt != VT_I4) {
    return std::nullopt;
  }
  return value.lVal;
}

ChooserSettings ReadSettings(IWorkspace* workspace) {
  ChooserSettings settings;
  const IVornastEnvironmentImplPtr environment(workspace);
  if (!environment) return settings;
  if (const auto join = IntegerSetting(environment, u"KeysetTableBasedSelection")) {
    settings.joinEnabled = *join != 0;
  }
  if (const auto batch = IntegerSetting(environment, u"InQueryBatchSize"); batch && *batch > 0) {
    settings.threshold = *batch;
  }
  if (const auto report = IntegerSetting(environment, u"GenerateRelatedSelectionsReport")) {
    settings.report = *report == 1;
  }
  return settings;
}

uint32_t GetTickCount() { return static_cast<uint32_t>(SteadyMilliseconds()); }

/// The times of one attempt, for the report; -1 where nothing was measured.
struct AttemptTimes {
  double keysetTable = -1.0;
  double keysetId = -1.0;
  double query = -1.0;
  double finish = -1.0;
};

/// Writes report lines when the setting asks for them and the report can be made.
class SelectionsReport {
 public:
  SelectionsReport(bool wanted, TextView className, TextView label, int64_t inputCount)
      : wanted_(wanted), className_(className), label_(label), inputCount_(inputCount) {
    if (wanted) report_ = CreateObject<IRelatedSelectionsReport>(kRelatedSelectionsReportClass);
  }

  /// Whether the setting asks for it, made or not.
  bool IsOn() const { return wanted_; }

  double ElapsedSince(uint32_t tick) const {
    double elapsed = -1.0;
    if (report_ && FAILED(report_->GetElapsedSince(tick, &elapsed))) elapsed = -1.0;
    if (!report_) elapsed = static_cast<double>(GetTickCount() - tick);
    return elapsed;
  }

  void Write(const AttemptTimes& times, TextView strategy, TextView attempt, TextView status) {
    if (!report_) return;
    report_->WriteLine(className_, label_, times.keysetTable, times.keysetId, times.query,
                       times.finish, static_cast<int32_t>(inputCount_), strategy, attempt, status);
  }

 private:
  bool wanted_;
  IRelatedSelectionsReportPtr report_;
  TextView className_;
  TextView label_;
  int64_t inputCount_;
};

template <class Count>
int64_t CountOf(const Count& counted) {
  if (!counted) return 0;
  int32_t count = 0;
  return FAILED(counted->get_Count(&count)) ? -1 : count;
}

/// The count of the object ids, global ids or key values that an operation starts from.
HRESULT SourceCountOf(const RelatedOperationInput& input, int64_t& count) {
  if (input.objectIds) {
    RETURN_IF_FAILED(input.objectIds->Count(&count));
  } else {
    int32_t values = 0;
    if (input.globalIds) {
      RETURN_IF_FAILED(input.globalIds->get_Count(&values));
    } else if (input.keyValues) {
      RETURN_IF_FAILED(input.keyValues->get_Count(&values));
    } else {
      return E_INVALIDARG;
    }
    count = values;
  }
  return count < 0 ? E_FAIL : S_OK;
}

/// The lists of an operation's records, empty where a record has none.
class Lists {
 public:
  Lists(const RelatedOperationInput& in, RelatedOperationOutput& out)
      : ids_(in.ids ? *in.ids : noIds_),
        related_(out.relatedIds ? *out.relatedIds : unused_),
        keys_(in.keys ? *in.keys : noKeys_) {}

  std::tuple<const std::vector<int64_t>&, std::vector<int64_t>&, const StringArray&> Get() {
    return {ids_, related_, keys_};
  }

 private:
  const std::vector<int64_t> noIds_;
  std::vector<int64_t> unused_;
  const StringArray noKeys_;
  const std::vector<int64_t>& ids_;
  std::vector<int64_t>& related_;
  const StringArray& keys_;
};

}  // namespace

TextView RelatedOperationLabel(qeltRelatedOperation operation) {
  if (operation < 0 || operation >= std::ssize(kOperationLabels)) return {};
  return kOperationLabels[operation];
}

// ---- The chooser --------------------------------------------------------------------------------

int64_t FdbRelationshipClass::RelatedInputCount(qeltRelatedOperation operation,
                                                const RelatedOperationInput& input) {
  switch (operation) {
    case qeltDeleteRelationshipsForObjectSet:
    case qeltGetObjectsRelatedToObjectSet:
    case qeltGetRelationshipsForObjectSet:
      return CountOf(input.objectSet);
    case qeltGetObjectsRelatedToObjectIds:
    case qeltGetRelationshipsForObjectIds:
    case qeltGetObjectsRelatedToKeys:
      return input.inputCount;
    case qeltGetRelatedObjectIDsBasicEx:
    case qeltDetectNewRelationshipsEx:
      return input.ids ? std::ssize(*input.ids) : 0;
    case qeltGetKeyFIDMapFromPrimaryKeys:
    case qeltGetFIDSetFromPrimaryKeys:
      return input.keys ? std::ssize(*input.keys) : 0;
    case qeltGetObjectsRelatedToGlobalIds:
      return CountOf(input.globalIds);
  }
  return -1;
}

HRESULT FdbRelationshipClass::RunUsingIn(qeltRelatedOperation operation,
                                         const RelatedOperationInput& in,
                                         RelatedOperationOutput& out) {
  Lists lists(in, out);
  const auto& [ids, related, keys] = lists.Get();
  switch (operation) {
    case qeltDeleteRelationshipsForObjectSet:
      return DeleteRelationshipsForObjectSetUsingIn(in.objectSet, in.deleteFlag);
    case qeltGetObjectsRelatedToObjectIds:
      return GetObjectsRelatedToObjectIdsUsingIn(in.objectIds, in.role, in.subFields, in.flag,
                                                 out.cursor);
    case qeltGetObjectsRelatedToObjectSet:
      return GetObjectsRelatedToObjectSetUsingIn(in.objectSet, out.resultSet);
    case qeltGetRelationshipsForObjectIds:
      return GetRelationshipsForObjectIdsUsingIn(in.objectIds, in.role, in.flag, out.cursor);
    case qeltGetRelationshipsForObjectSet:
      return GetRelationshipsForObjectSetUsingIn(in.objectSet, out.cursor);
    case qeltGetRelatedObjectIDsBasicEx:
      return GetRelatedObjectIDsBasicExUsingIn(in.classId, ids, related, in.idsFlag);
    case qeltDetectNewRelationshipsEx:
      return DetectNewRelationshipsExUsingIn(in.classId, ids, related, in.idsFlag);
    case qeltGetKeyFIDMapFromPrimaryKeys:
      if (!out.keyMap) return E_POINTER;
      return GetKeyFIDMapFromPrimaryKeysUsingIn(in.keyTable, in.keyFieldName, keys, *out.keyMap);
    case qeltGetFIDSetFromPrimaryKeys:
      return GetFIDSetFromPrimaryKeysUsingIn(in.keyTable, in.keyFieldName, keys, out.idSet);
    case qeltGetObjectsRelatedToGlobalIds:
      return GetObjectsRelatedToGlobalIdsUsingIn(in.globalIds, in.role, in.flag, out.cursor);
    case qeltGetObjectsRelatedToKeys:
      return GetObjectsRelatedToKeysUsingIn(in.keyValues, in.role, in.filter, in.flag, out.cursor);
  }
  return E_FAIL;
}

HRESULT FdbRelationshipClass::RunUsingJoin(qeltRelatedOperation operation, ITable* keysetTable,
                                           int32_t keysetId, const RelatedOperationInput& in,
                                           RelatedOperationOutput& out) {
  Lists lists(in, out);
  const auto& [ids, related, keys] = lists.Get();
  switch (operation) {
    case qeltDeleteRelationshipsForObjectSet:
      return DeleteRelationshipsForObjectSetUsingJoin(keysetTable, keysetId, in.objectSet,
                                                      in.deleteFlag);
    case qeltGetObjectsRelatedToObjectIds:
      return GetObjectsRelatedToObjectIdsUsingJoin(keysetTable, keysetId, in.objectIds, in.role,
                                                   in.subFields, in.flag, out.cursor);
    case qeltGetObjectsRelatedToObjectSet:
      return GetObjectsRelatedToObjectSetUsingJoin(keysetTable, keysetId, in.objectSet,
                                                   out.resultSet);
    case qeltGetRelationshipsForObjectIds:
      return GetRelationshipsForObjectIdsUsingJoin(keysetTable, keysetId, in.objectIds, in.role,
                                                   in.flag, out.cursor);
    case qeltGetRelationshipsForObjectSet:
      return GetRelationshipsForObjectSetUsingJoin(keysetTable, keysetId, in.objectSet, out.cursor);
    case qeltGetRelatedObjectIDsBasicEx:
      return GetRelatedObjectIDsBasicExUsingJoin(keysetTable, keysetId, in.classId, ids, related,
                                                 in.idsFlag);
    case qeltDetectNewRelationshipsEx:
      return DetectNewRelationshipsExUsingJoin(keysetTable, keysetId, in.classId, ids, related,
                                               in.idsFlag);
    case qeltGetKeyFIDMapFromPrimaryKeys:
      if (!out.keyMap) return E_POINTER;
      return GetKeyFIDMapFromPrimaryKeysUsingJoin(keysetTable, keysetId, in.keyTable,
                                                  in.keyFieldName, keys, *out.keyMap);
    case qeltGetFIDSetFromPrimaryKeys:
      return GetFIDSetFromPrimaryKeysUsingJoin(keysetTable, keysetId, in.keyTable, in.keyFieldName,
                                               keys, out.idSet);
    case qeltGetObjectsRelatedToGlobalIds:
      return GetObjectsRelatedToGlobalIdsUsingJoin(keysetTable, keysetId, in.globalIds, in.role,
                                                   in.flag, out.cursor);
    case qeltGetObjectsRelatedToKeys:
      return GetObjectsRelatedToKeysUsingJoin(keysetTable, keysetId, in.keyValues, in.role,
                                              in.filter, in.flag, out.cursor);
  }
  return E_FAIL;
}

HRESULT FdbRelationshipClass::RelatedOperationUsingInOrJoinQuery(qeltRelatedOperation operation,
                                                                 const RelatedOperationInput& input,
                                                                 RelatedOperationOutput& output) {
  BString name;
  get_Name(&name);
  const String label =
      Format(u"%s.%s", HasTable() ? u"ARC" : u"SRC", RelatedOperationLabel(operation));

  IWorkspacePtr workspace;
  get_Workspace(&workspace);
  const ChooserSettings settings = ReadSettings(workspace);

  const int64_t inputCount = RelatedInputCount(operation, input);
  if (inputCount < 0 || operation > qeltGetObjectsRelatedToKeys) return E_FAIL;

  SelectionsReport report(settings.report, name, label, inputCount);
  TextView attempt = u"First";

  if (settings.TriesJoin(inputCount)) {
    const IKeysetProviderPtr provider(workspace);
    AttemptTimes times;
    ITablePtr keysetTable;
    int32_t keysetId = -1;
    bool prepared = false;
    if (provider) {
      uint32_t tick = GetTickCount();
      const HRESULT table = provider->get_KeysetTable(&keysetTable);
      times.keysetTable = report.ElapsedSince(tick);
      if (SUCCEEDED(table) && keysetTable) {
        tick = GetTickCount();
        if (SUCCEEDED(provider->NewKeysetID(&keysetId))) {
          times.keysetId = report.ElapsedSince(tick);
          prepared = keysetId >= 0;
        }
      }
    }
    if (prepared) {
      // A join that fails part of the way may have appended ids already; the IN form that takes
      // over answers them again, so they are taken back first.
      const size_t relatedBefore = output.relatedIds ? output.relatedIds->size() : 0;
      const uint32_t tick = GetTickCount();
      const HRESULT joined = RunUsingJoin(operation, keysetTable, keysetId, input, output);
      if (FAILED(joined) && output.relatedIds) output.relatedIds->resize(relatedBefore);
      times.query = report.ElapsedSince(tick);
      if (FAILED(joined) && ServerEnvHelpers::IsRunningInServer()) {
        ServerLogger().LogMessage(
            KivCoreUtil::kServerLogWarning, label, qeltServerMessageWarning, -1.0,
            Format(u"Warning: RelationshipClass: %s; inputCount: %lld. Keyset-based join Query "
                   u"for %s failed.\n",
                   name, inputCount, label));
      }
      times.finish = report.ElapsedSince(GetTickCount());
      report.Write(times, u"Join", attempt, SUCCEEDED(joined) ? u"Success" : u"Failure");
      if (SUCCEEDED(joined)) return S_OK;
      attempt = u"Failover";
    }
  }

  AttemptTimes times;
  const uint32_t tick = GetTickCount();
  const HRESULT result = RunUsingIn(operation, input, output);
  times.query = report.ElapsedSince(tick);
  if (report.IsOn()) {
    if (FAILED(result)) {
      KivCoreUtil::AddServerLog(
          KivCoreUtil::kServerLogError, label, qeltServerMessageError, -1.0,
          Format(u"Error: RelationshipClass: %s; inputCount: %lld. IN query for %s failed.\n", name,
                 inputCount, label));
    }
    report.Write(times, u"IN", attempt, SUCCEEDED(result) ? u"Success" : u"Failure");
  }
  return result;
}

HRESULT FdbRelationshipClass::RelatedCursorQuery(qeltRelatedOperation operation,
                                                 RelatedOperationInput input, ICursor** rows) {
  RETURN_IF_FAILED(SourceCountOf(input, input.inputCount));
  RelatedOperationOutput output;
  output.cursor = rows;
  return RelatedOperationUsingInOrJoinQuery(operation, input, output);
}

// ---- Bodies that every kind shares --------------------------------------------------------------

HRESULT FdbRelationshipClass::GetObjectsRelatedToObjectSet(ISet* objects, ISet** related) {
  if (!objects) return E_INVALIDARG;
  RETURN_IF_FAILED(ClearOut(related));
  RelatedOperationInput input;
  input.objectSet = objects;
  RelatedOperationOutput output;
  output.resultSet = related;
  return RelatedOperationUsingInOrJoinQuery(qeltGetObjectsRelatedToObjectSet, input, output);
}

HRESULT FdbRelationshipClass::GetRelationshipsForObjectSet(ISet* objects, ICursor** rows) {
  if (!objects) return E_INVALIDARG;
  RETURN_IF_FAILED(ClearOut(rows));
  RelatedOperationInput input;
  input.objectSet = objects;
  RelatedOperationOutput output;
  output.cursor = rows;
  return RelatedOperationUsingInOrJoinQuery(qeltGetRelationshipsForObjectSet, input, output);
}

HRESULT FdbRelationshipClass::DeleteRelationshipsForObjectSet(ISet* objects) {
  return DeleteRelationshipsForObjectSet2(objects, VARIANT_FALSE);
}

HRESULT FdbRelationshipClass::DeleteRelationshipsForObjectSet2(
    ISet* objects, VARIANT_BOOL objectsAreBeingDeleted) {
  if (!objects) return E_INVALIDARG;
  // The keys or rows that it would take away belong to no relationship class any longer.
  RETURN_IF_FAILED(CheckNotDeleted());
  RelatedOperationInput input;
  input.objectSet = objects;
  input.deleteFlag = objectsAreBeingDeleted;
  RelatedOperationOutput output;
  // The objects go in batches, and the join falls back to IN lists when it fails; the IN list of
  // one object, which the deletion of a single row hands over, is a single batch.
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  const int64_t count = RelatedInputCount(qeltDeleteRelationshipsForObjectSet, input);
  const bool oneBatch = count == 1 && !ReadSettings(workspace).TriesJoin(count);
  return RemoveRelationshipsAsOneStep(
      [&] {
        return RelatedOperationUsingInOrJoinQuery(qeltDeleteRelationshipsForObjectSet, input,
                                                  output);
      },
      oneBatch);
}

HRESULT FdbRelationshipClass::RemoveRelationshipsAsOneStep(const std::function<HRESULT()>& removal,
                                                           bool oneBatch) {
  // An attributed class answers for its table; a simple one's relationships are destination rows.
  IUnknownPtr holder(static_cast<IRelationshipClass*>(this));
  if (!HasTable()) {
    IObjectClassPtr destination;
    RETURN_IF_FAILED(get_DestinationClass(&destination));
    holder = destination;
  }
  // In an edit session the caller's edit operation takes back what went before a refusal.
  if (FlagOf(IDatasetEditPtr(holder), &IDatasetEdit::IsBeingEdited)) return removal();
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  // While the class is updated its rows wait to be written, but the search for each batch writes
  // those that the batch before it left. Inside a transaction of the caller's, whose abort takes
  // back both, a step would take back only those written; outside one, the transaction that makes
  // the removal one step drops those that wait as well when it is rolled back. A removal of one
  // batch leaves no batch of its own written before a refusal: its rows wait as every write in
  // update mode does, and a loop of single deletions is written in batches, not one at a time.
  if (FlagOf(ITableUpdatePtr(holder), &ITableUpdate::IsBeingUpdated) &&
      (oneBatch || FlagOf(ITransactionsPtr(workspace), &ITransactions::get_InTransaction))) {
    return removal();
  }
  return AsOneStep(workspace, removal);
}

HRESULT FdbRelationshipClass::GetObjectsRelatedToObjectIds(IFIDSet* ids, qeltRelRole role,
                                                           TextView subFields,
                                                           VARIANT_BOOL recycling,
                                                           ICursor** related) {
  if (!ids) return E_INVALIDARG;
  if (!related) return E_FAIL;
  *related = nullptr;
  return RelatedCursorQuery(
      qeltGetObjectsRelatedToObjectIds,
      {.objectIds = ids, .role = role, .flag = recycling, .subFields = subFields}, related);
}

// ---- Related ids --------------------------------------------------------------------------------

HRESULT FdbRelationshipClass::GetRelatedObjectIDs(int32_t classId, const std::vector<int64_t>& ids,
                                                  std::vector<int64_t>& related) {
  return GetRelatedObjectIDsBasic(classId, ids, related, resolveFlag_);
}

HRESULT FdbRelationshipClass::GetRelatedObjectIDsBasicEx(int32_t classId,
                                                         const std::vector<int64_t>& ids,
                                                         std::vector<int64_t>& related,
                                                         VARIANT_BOOL flag) {
  RelatedOperationInput input;
  input.classId = classId;
  input.ids = &ids;
  input.idsFlag = flag;
  RelatedOperationOutput output;
  output.relatedIds = &related;
  return RelatedOperationUsingInOrJoinQuery(qeltGetRelatedObjectIDsBasicEx, input, output);
}

HRESULT FdbRelationshipClass::GetRelatedObjectIDsBasicExUsingIn(int32_t classId,
                                                                const std::vector<int64_t>& ids,
                                                                std::vector<int64_t>& related,
                                                                VARIANT_BOOL flag) {
  for (size_t start = 0; start < ids.size(); start += kIdsPerBatch) {
    const size_t end = std::min(ids.size(), start + kIdsPerBatch);
    const std::vector<int64_t> batch(ids.begin() + start, ids.begin() + end);
    std::vector<int64_t> found;
    RETURN_IF_FAILED(GetRelatedObjectIDsBasic(classId, batch, found, flag));
    related.insert(related.end(), found.begin(), found.end());
  }
  return S_OK;
}

HRESULT FdbRelationshipClass::GetRelatedObjectIDsBasicExUsingJoin(ITable* keysetTable,
                                                                  int32_t keysetId, int32_t classId,
                                                                  const std::vector<int64_t>& ids,
                                                                  std::vector<int64_t>& related,
                                                                  VARIANT_BOOL flag) {
  return GetRelatedObjectIDsUsingJoin(keysetTable, keysetId, classId, ids, related, flag);
}

HRESULT FdbRelationshipClass::PropagateChangesToRelatedObjects(int32_t classId, int32_t count,
                                                               const int32_t* ids) {
  if (count < 0) return E_INVALIDARG;
  if (count > 0 && !ids) return E_POINTER;
  const std::vector<int64_t> wide(ids, ids + count);
  return PropagateChangesToRelatedObjects64(classId, count, wide.data(), VARIANT_FALSE);
}

HRESULT FdbRelationshipClass::PropagateChangesToRelatedObjects64(int32_t classId, int64_t count,
                                                                 const int64_t* ids,
                                                                 VARIANT_BOOL flag) {
  if (count < 0) return E_INVALIDARG;
  if (count > 0 && !ids) return E_POINTER;
  const std::vector<int64_t> changed(ids, ids + count);
  std::vector<int64_t> related;
  // A failed query would leave related objects unmarked, so the reconcile must not go on.
  RETURN_IF_FAILED(GetRelatedObjectIDsBasicEx(classId, changed, related, flag));

  ITable* receiver = nullptr;
  if (classId == OriginClassID()) {
    receiver = resolveTables_[4];  // the destination in the edit version
  } else if (classId == DestClassID()) {
    receiver = resolveTables_[5];  // the origin in the edit version
  } else {
    return kErrorNotInRelationshipClass;
  }
  if (related.empty()) return S_OK;
  const IConflictClassImplPtr conflicts(receiver);
  if (!conflicts) return E_UNEXPECTED;  // no resolve is under way
  for (const int64_t id : related) RETURN_IF_FAILED(conflicts->MarkRelatedObject(id));
  return S_OK;
}

HRESULT FdbRelationshipClass::SelectObjectsRelatedToSelection(ISelectionSet* selection,
                                                              ISelectionSet** related) {
  if (!selection) return E_INVALIDARG;
  RETURN_IF_FAILED(ClearOut(related));
  ITablePtr target;
  RETURN_IF_FAILED(selection->get_Target(&target));
  IEnumIDsPtr idEnum;
  RETURN_IF_FAILED(selection->get_IDs(&idEnum));
  std::vector<int64_t> ids;
  if (idEnum) {
    for (;;) {
      int64_t id = -1;
      const HRESULT next = idEnum->Next(&id);
      RETURN_IF_FAILED(next);
      if (next != S_OK) break;
      ids.push_back(id);
    }
  }
  const IObjectClassPtr targetClass(target);
  int32_t classId = -1;
  if (targetClass) RETURN_IF_FAILED(targetClass->get_ObjectClassID(&classId));
  std::vector<int64_t> relatedIds;
  RETURN_IF_FAILED(GetRelatedObjectIDsBasicEx(classId, ids, relatedIds, VARIANT_FALSE));

  IObjectClassPtr origin;
  RETURN_IF_FAILED(get_OriginClass(&origin));
  IObjectClassPtr destination;
  RETURN_IF_FAILED(get_DestinationClass(&destination));
  ITablePtr relatedTable;
  if (IsSameObject(target, origin)) {
    relatedTable = ITablePtr(destination);
  } else if (IsSameObject(target, destination)) {
    relatedTable = ITablePtr(origin);
  } else {
    return E_UNEXPECTED;
  }
  if (!relatedTable) return E_NOINTERFACE;
  ISelectionSetPtr answer;
  RETURN_IF_FAILED(relatedTable->Select(nullptr, qeltSelectionTypeHybrid, qeltSelectionOptionEmpty,
                                        nullptr, &answer));
  RETURN_IF_FAILED(answer->AddList(std::ssize(relatedIds), relatedIds.data()));
  return Answer(related, answer);
}

HRESULT FdbRelationshipClass::InitResolveProcess(VARIANT_BOOL pull) {
  resolveFlag_ = pull;
  return SUCCEEDED(BindRelationshipClass()) ? S_OK : E_FAIL;
}

}  // namespace morvath
