/*
 * Starts and ends a data-quality run: it opens a new SQLite file, makes the records of the
 * datasets, registers the rules with them, and later closes and removes the file. `Initialize`
 * passes over the datasets three times, because rules are registered against records that must
 * already exist, and the uses of one dataset by another's rules are complete only after every
 * dataset's rules are read. `Shutdown` and the destructor share the same closing step, which finds
 * nothing left to do once it has succeeded. A path in `m_DatabasePath` marks a file that still has
 * to be dealt with.
 */
#include "morvath/quality/manager/data_manager.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "morvath/core/access/scratch_database.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/rows/selection_set.h"
#include "morvath/model/versions/version.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/os/settings_key.h"

namespace morvath {
namespace {

/// The dataset's numeric id, as its own side tells it; nothing when it tells none.
std::optional<int32_t> DatasetIdOf(IUnknown* dataset) {
  const IDatasetImplPtr identity(dataset);
  int32_t id = 0;
  if (!identity || FAILED(identity->get_ID(&id))) return std::nullopt;
  return id;
}

BString NameOf(IDataset* dataset) {
  BString name;
  dataset->get_Name(&name);
  return name;
}

// A missing key or value counts as 0, so the file is removed by default.
bool KeepsStoreFile() {
  CRegKey key;
  if (!key.Open(kLeaveSqliteDBKey)) return false;
  return key.QueryDWORDValue(kLeaveSqliteDBSetting).value_or(0) != 0;
}

void RemoveFile(TextView path) {
  std::error_code error;
  // SQLite may keep a write-ahead log and a shared-memory file beside the database. The error code
  // is ignored, so a file that does not exist is no failure.
  for (const TextView suffix : {TextView(), TextView(u"-wal"), TextView(u"-shm")}) {
    std::filesystem::remove(std::filesystem::path(ToUtf8(String(path) + suffix)), error);
  }
}

}  // namespace

VettorDataManager::VettorDataManager() : m_DirtyFeaturesCache(8) {
  m_DirtyFeaturesCache.max_load_factor(1.0f);
}

VettorDataManager::~VettorDataManager() {
  m_Records.clear();
  // A run that failed before its write-back never reaches Shutdown; its copy of the staged rows
  // must not stay behind in the temporary folder.
  CloseAndRemoveStore();
}

HRESULT VettorDataManager::FindSelectionSetForDataset(IArray* selectionSets, IUnknown* dataset,
                                                      ISelectionSet** selectionSet) {
  if (!selectionSets || !dataset) return E_INVALIDARG;
  if (!selectionSet) return E_POINTER;
  *selectionSet = nullptr;
  const auto datasetId = DatasetIdOf(dataset);
  int32_t count = 0;
  if (!datasetId || FAILED(selectionSets->get_Count(&count))) return S_OK;
  for (int32_t i = 0; i < count; ++i) {
    IUnknownPtr element;
    if (FAILED(selectionSets->get_Element(i, &element))) continue;
    const ISelectionSetPtr candidate(element);
    if (!candidate) continue;
    ITablePtr target;
    candidate->get_Target(&target);
    // `datasetId` is known to hold a value here, so a target that tells no id never matches.
    if (target && DatasetIdOf(target) == datasetId) {
      return Answer(selectionSet, candidate);
    }
  }
  return S_OK;
}

void VettorDataManager::MakeLocalTableNameUnique(VettorDataManagerRecord& record) const {
  // A dataset's tables are its local name and that name with each suffix; two datasets must share
  // none of them, whatever the case (SQLite's names ignore it).
  static constexpr TextView kCompanions[] = {u"_NULL_GEOM", u"_DRT", u"_Extended"};
  // The suffixes are tried in both directions: `Roads` clashes with `roads_DRT`, which would be
  // the name of one of its own companion tables.
  const auto clash = [](TextView local, TextView other) {
    if (EqualsNoCase(local, other)) return true;
    for (const TextView suffix : kCompanions) {
      if (EqualsNoCase(String(local) + suffix, other) ||
          EqualsNoCase(local, String(other) + suffix)) {
        return true;
      }
    }
    return false;
  };
  const auto taken = [&](TextView local) {
    for (const auto& [name, other] : m_Records) {
      if (other.get() != &record && clash(local, other->m_SQLiteTableName)) return true;
    }
    return false;
  };
  if (record.m_SQLiteTableName.empty() || !taken(record.m_SQLiteTableName)) return;
  const String base = record.m_SQLiteTableName;
  // When `Roads` is taken, `Roads_1` is tried, then `Roads_2` and so on. The search ends because
  // the records are finite in number.
  for (int32_t suffix = 1;; ++suffix) {
    String candidate = base + u"_" + FromUtf8(std::to_string(suffix));
    if (!taken(candidate)) {
      record.RenameLocalTable(candidate);
      return;
    }
  }
}

HRESULT VettorDataManager::Initialize(IArray* datasets, IArray* selectionSets,
                                      IEnvelope* envelope) {
  if (!datasets || (!selectionSets && !envelope)) return E_INVALIDARG;
  if (!m_SQLiteWrapper) m_SQLiteWrapper = std::make_shared<VettorSQLiteWrapper>();

  BString path;
  KivCoreUtil::CreateUniqueSQLiteDBPath(&path);
  // Opening a new file closes the one of an earlier run, which then stays on disk unless it is
  // removed here.
  if (!m_DatabasePath.empty() && m_SQLiteWrapper->IsOpen()) {
    m_SQLiteWrapper->CloseDatabase();
    if (!KeepsStoreFile()) RemoveFile(m_DatabasePath);
    m_DatabasePath.clear();
  }
  if (FAILED(m_SQLiteWrapper->OpenDatabase(path.View()))) return E_FAIL;
  m_DatabasePath = String(path.View());

  if (envelope) {
    // Starts as true, so an envelope that does not tell its state is not kept as the validation
    // envelope.
    VARIANT_BOOL empty = VARIANT_TRUE;
    envelope->get_IsEmpty(&empty);
    if (!empty && m_ValidationEnvelope.Get() != envelope) m_ValidationEnvelope = envelope;
  }

  // If the count can't be read, -1 keeps all three loops from running.
  int32_t count = -1;
  datasets->get_Count(&count);
  m_Records.clear();
  for (int32_t i = 0; i < count; ++i) {
    IUnknownPtr element;
    datasets->get_Element(i, &element);
    const IDatasetPtr dataset(element);
    if (!dataset) return E_FAIL;
    const BString name = NameOf(dataset);
    ISelectionSetPtr selectionSet;
    // The result is not checked: a dataset without a selection set gets a record with a null one.
    if (selectionSets) FindSelectionSetForDataset(selectionSets, dataset, &selectionSet);
    auto record = std::make_shared<VettorDataManagerRecord>();
    // The record stays even when it can't be bound fully (a table without a Global ID field).
    record->Initialize(name.View(), selectionSet, dataset, envelope);
    const String key(name.View());
    // The first record of a name wins. Keys are compared with case, so names that differ only in
    // case get a record each, and their tables are told apart by the next step.
    if (m_Records.contains(key)) continue;
    MakeLocalTableNameUnique(*record);
    m_Records.emplace(key, std::move(record));
  }

  SecondaryUses secondaryUses;
  for (int32_t i = 0; i < count; ++i) {
    IUnknownPtr element;
    datasets->get_Element(i, &element);
    const IDatasetPtr dataset(element);
    if (!dataset) return E_FAIL;
    // The first dataset's workspace is used for the whole run. If it is a version, it is refreshed
    // before any rules are registered.
    if (!m_Workspace) {
      dataset->get_Workspace(&m_Workspace);
      if (const IVersionPtr version{m_Workspace}) version->RefreshVersion();
    }
    RETURN_IF_FAILED(RegisterRulesOfDataset(dataset, selectionSets, secondaryUses));
  }
  // A rule of the last dataset may compare with the first one, so this pass waits until
  // `secondaryUses` is complete.
  for (int32_t i = 0; i < count; ++i) {
    IUnknownPtr element;
    datasets->get_Element(i, &element);
    RegisterSecondaryUses(IDatasetPtr(element), secondaryUses);
  }
  return S_OK;
}

HRESULT VettorDataManager::CloseAndRemoveStore() {
  if (m_SQLiteWrapper && m_SQLiteWrapper->IsOpen()) {
    // The connection and the path are kept when closing fails, so a later call, at the latest the
    // destructor's, tries again.
    if (FAILED(m_SQLiteWrapper->CloseDatabase())) return E_FAIL;
  }
  m_SQLiteWrapper.reset();
  if (!m_DatabasePath.empty() && !KeepsStoreFile()) RemoveFile(m_DatabasePath);
  m_DatabasePath.clear();
  return S_OK;
}

HRESULT VettorDataManager::Shutdown() {
  // `GetDataManagerRecords` hands out shared pointers, so clearing the map alone may leave records
  // alive that were never reset.
  for (auto& [name, record] : m_Records) record->Reset();
  m_Records.clear();
  return CloseAndRemoveStore();
}

}  // namespace morvath
