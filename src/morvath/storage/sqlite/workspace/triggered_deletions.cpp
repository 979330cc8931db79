// Rows that triggers and the actions of foreign keys delete as a write of the module runs, which
// no class is told of by the write: the objects that classes pool of them are told as the
// statement ends.

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "morvath/objectclass/editing/edit_state.h"
#include "morvath/objectclass/editing/object_pool.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/sqlite/sql_names.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"
#include "morvath/storage/sqlite/tables/sqlite_table.h"
#include "morvath/workspace/open_datasets.h"

namespace morvath::sqlite {

// A class pools its rows while it is updated or edited, or while its spatial cache is active, which
// answers searches with them; the session's classes may be opened at any time within it. A full
// cache that is suspended keeps its features for its next searches too. Only then, and only where
// something may delete rows beside a write, does the connection's hook note them. Another
// connection may give the file a trigger or a key with an action meanwhile, between two
// transactions of this one: while a class pools and the file has neither, the connection asks the
// schema's version as each transaction begins, and this is asked again where it changed.
void SqliteWorkspace::FollowTriggeredDeletions() {
  bool pools = journal_ != nullptr;
  for (const auto& [name, table] : Registries().tables.All()) {
    if (pools) break;
    const FdbClass* const owner = ImplementationOf<FdbClass>(table);
    pools = owner && HoldsRowsThatMayGo(*owner);
  }
  const bool wanted = pools && (HasTriggers() || HasKeyActions());
  const bool watched = pools && !wanted;
  if (watched != database_.WatchesSchemaAtBegin()) {
    // From the version that the file's triggers were last looked for in.
    database_.WatchSchemaAtBegin(
        watched ? std::function<void()>([this] { FollowTriggeredDeletions(); }) : nullptr,
        triggersSeenAt_.first);
  }
  // So a rollback asks only the classes of the tables that it may have taken writes of back.
  database_.KeepTablesWritten(wanted);
  if (wanted == database_.NotesTriggeredDeletions()) return;
  database_.NoteTriggeredDeletions(
      wanted ? std::function<void()>([this] { TellClassesOfTriggeredDeletions(); }) : nullptr);
}

// Cached as `HasTriggers` is, by the same counts of schema changes: the keys are read again only
// after one.
bool SqliteWorkspace::HasKeyActions() {
  if (!database_.EnforcesForeignKeys()) return false;
  std::pair seen{int64_t{-1}, database_.OwnSchemaChanges()};
  const bool versionRead = SUCCEEDED(database_.QueryInteger("PRAGMA schema_version", seen.first));
  if (versionRead && seen == keyActionsSeenAt_) return hasKeyActions_;
  int64_t actions = 1;
  const HRESULT asked = database_.QueryInteger(
      "SELECT EXISTS (SELECT 1 FROM main.sqlite_schema AS s, pragma_foreign_key_list(s.name) AS k "
      "WHERE s.type = 'table' AND (k.on_delete NOT IN ('NO ACTION', 'RESTRICT') OR "
      "k.on_update NOT IN ('NO ACTION', 'RESTRICT')))",
      actions);
  // A database that can't be asked is taken to have one.
  hasKeyActions_ = FAILED(asked) || actions != 0;
  keyActionsSeenAt_ = SUCCEEDED(asked) && versionRead ? seen : std::pair{int64_t{-1}, int64_t{-1}};
  return hasKeyActions_;
}

// More rows deleted than were noted may be any of them: every row that a class pools is asked
// about.
void SqliteWorkspace::TellClassesOfTriggeredDeletions() {
  RowWatch::TriggeredDeletions deleted = database_.TakeTriggeredDeletions();
  std::ranges::sort(deleted.rows);
  deleted.rows.erase(std::ranges::unique(deleted.rows).begin(), deleted.rows.end());
  std::vector<int64_t> ids;
  for (const auto& [name, table] : Registries().tables.All()) {
    SqliteTable* const owner = ImplementationOf<SqliteTable>(table);
    if (!owner || !HoldsRowsThatMayGo(*owner)) continue;
    const TextView stored = owner->StoredName();
    const auto place = std::ranges::find_if(deleted.tables, [&](const std::string& noted) {
      return EqualsNoCase(FromUtf8(noted), stored);
    });
    if (deleted.full) {
      owner->Pool().NoteEveryRowDeletedWhileUpdating();
      // A class that pools nothing hands out none of the rows that its pool still keeps.
      const std::vector<ObjectPool::DeletedRow> pooled =
          owner->ObjectPoolingEnabled() ? owner->Pool().Pooled()
                                        : std::vector<ObjectPool::DeletedRow>();
      ids.clear();
      for (const ObjectPool::DeletedRow& row : pooled) ids.push_back(row.oid);
      std::ranges::sort(ids);
      ids.erase(std::ranges::unique(ids).begin(), ids.end());
      EmptyCacheKeepingUnasked(*owner, ids);
    } else if (place != deleted.tables.end()) {
      const size_t index = static_cast<size_t>(place - deleted.tables.begin());
      ids.clear();
      for (const auto& [table, id] : deleted.rows) {
        if (table == index) ids.push_back(id);
      }
    } else {
      continue;
    }
    TellClassOfTriggeredDeletions(*owner, stored, ids);
  }
}

// A statement that failed may have taken back the deletions that its triggers made: the object
// of a row that storage holds again is left as it is. A full spatial cache may keep a feature that
// the pool does not hand out, as once it was resumed, or while it is suspended and the class pools
// nothing: it lets go of it too.
void SqliteWorkspace::TellClassOfTriggeredDeletions(FdbClass& owner, TextView table,
                                                    std::span<const int64_t> ids) {
  Statement there;
  const auto isGone = [&](int64_t id) {
    if (!there.IsOfOpenConnection() &&
        FAILED(database_.Prepare("SELECT 1 FROM main." + QuoteName(table) + " WHERE _rowid_ = ?",
                                 there))) {
      return std::optional<bool>();
    }
    there.BindInteger(1, id);
    const HRESULT found = there.Step();
    there.Reset();
    return std::optional<bool>(found == S_FALSE);
  };
  const ClassSpatialCache& cache = owner.SpatialCache();
  const bool pooling = owner.ObjectPoolingEnabled();
  std::vector<ObjectPool::DeletedRow> gone;
  std::vector<IRowPtr> goneFromCache;
  for (const int64_t id : ids) {
    owner.Pool().NoteRowDeletedWhileUpdating(id);
    IRowPtr pooled;
    if (pooling && owner.FindInObjectPool(id, &pooled) == S_OK && pooled) {
      const std::optional<bool> lost = isGone(id);
      if (!lost) break;
      if (*lost) gone.push_back({id, pooled});
    } else if (IRowPtr kept = cache.IsFull() ? cache.FeatureKept(id) : nullptr) [[unlikely]] {
      const std::optional<bool> lost = isGone(id);
      if (!lost) break;
      if (*lost) goneFromCache.push_back(std::move(kept));
    }
  }
  LetCacheGoOf(owner, goneFromCache);
  LetGoOfRowsGone(owner, gone);
}

bool SqliteWorkspace::HoldsRowsThatMayGo(const FdbClass& owner) {
  return owner.ObjectPoolingEnabled() || owner.SpatialCache().IsFull();
}

}  // namespace morvath::sqlite
