#include "morvath/storage/sqlite/editing/keys_at_stake.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/sqlite/sql_names.h"
#include "morvath/platform/sqlite/sql_tokens.h"
#include "morvath/platform/sqlite/statement.h"
#include "morvath/storage/sqlite/engine/sql_text.h"

namespace morvath::sqlite {
namespace {

bool SameName(std::string_view one, std::string_view other) {
  return EqualsNoCase(FromUtf8(one), FromUtf8(other));
}

}  // namespace

// Neither word can name anything unquoted: REFERENCES begins each key, the column's or the
// table's, and DEFERRABLE, after NOT or not, each clause of deferral. A clause with no key before
// it is SQLite's to pass over, and so is INITIALLY DEFERRED after NOT DEFERRABLE.
std::vector<bool> DeferredKeys(std::string_view createTable) {
  const Tokens tokens = Tokenize(createTable);
  std::vector<bool> deferred;
  for (size_t at = 0; at < tokens.size(); ++at) {
    if (tokens[at].Is("REFERENCES")) {
      deferred.push_back(false);
    } else if (tokens[at].Is("DEFERRABLE") && !deferred.empty()) {
      const bool negated = at > 0 && tokens[at - 1].Is("NOT");
      deferred.back() = !negated && at + 2 < tokens.size() && tokens[at + 1].Is("INITIALLY") &&
                        tokens[at + 2].Is("DEFERRED");
    }
  }
  std::reverse(deferred.begin(), deferred.end());
  return deferred;
}

// SQLite's check reads each table whole. The rows that a write can make break a key, or mend, are
// only those put back, and those that name a row put back, before or after it: a naming row that
// is not put back names a row put back on one side, and breaks the key on the other exactly where
// no other row of the parent matches it.
HRESULT KeysAtStake::Find(Database& database, const std::vector<Written>& written) {
  *this = {};
  if (written.empty()) return S_OK;
  const auto idsOf = [&](std::string_view name) -> std::string {
    const auto found = std::ranges::find_if(
        written, [&](const Written& each) { return SameName(each.table, name); });
    return found == written.end() ? std::string() : found->ids;
  };
  Statement keys;
  RETURN_IF_FAILED(database.Prepare(
      "SELECT s.name, k.id, k.\"table\", k.\"from\", k.\"to\", k.on_delete, k.on_update, s.sql, "
      "(SELECT l.wr FROM pragma_table_list(s.name) AS l WHERE l.schema = 'main') "
      "FROM main.sqlite_schema AS s, pragma_foreign_key_list(s.name, 'main') AS k "
      "WHERE s.type = 'table' ORDER BY s.name, k.id, k.seq",
      keys));
  std::string declaredBy;
  std::vector<bool> deferred;
  // Each row is a column of a key; those of a key follow each other.
  std::string lastChild;
  int64_t lastId = -1;
  bool atStake = false;
  RETURN_IF_FAILED(keys.ForEachRow([&] {
    const std::string child(keys.Column(0).Text());
    const int64_t id = keys.Column(1).Integer();
    const StoredValue to = keys.Column(4);
    const std::string quotedTo = to.IsNull() ? std::string() : QuoteName(FromUtf8(to.Text()));
    if (child == lastChild && id == lastId) {
      if (atStake) {
        keys_.back().from.push_back(QuoteName(FromUtf8(keys.Column(3).Text())));
        keys_.back().to.push_back(quotedTo);
      }
      return S_OK;
    }
    lastChild = child;
    lastId = id;
    const std::string parent(keys.Column(2).Text());
    std::string childIds = idsOf(child);
    std::string parentIds = idsOf(parent);
    atStake = !childIds.empty() || !parentIds.empty();
    if (!atStake) return S_OK;
    if (child != declaredBy) {
      declaredBy = child;
      deferred = DeferredKeys(keys.Column(7).Text());
    }
    Key& key = keys_.emplace_back();
    key.childName = child;
    key.child = "main." + QuoteName(FromUtf8(child));
    key.parentName = parent;
    key.parent = "main." + QuoteName(FromUtf8(parent));
    key.id = id;
    key.childIds = std::move(childIds);
    key.parentIds = std::move(parentIds);
    key.from.push_back(QuoteName(FromUtf8(keys.Column(3).Text())));
    key.to.push_back(quotedTo);
    key.whole = keys.Column(8).Integer() != 0;
    // A key that the declaration does not show is taken as deferred: a check of one compares
    // the rows that break it before and after, which an immediate one passes too.
    key.counted = id < 0 || id >= std::ssize(deferred) || deferred[id];
    // An action fires, and a restriction refuses, only as a row of the parent goes or changes.
    const std::string_view onDelete = keys.Column(5).Text();
    const std::string_view onUpdate = keys.Column(6).Text();
    key.actsOnNamers = onDelete != "NO ACTION" || onUpdate != "NO ACTION";
    if (!key.parentIds.empty()) {
      restricts_ = restricts_ || onDelete == "RESTRICT";
      acts_ = acts_ || (onDelete != "NO ACTION" && onDelete != "RESTRICT");
    }
    return S_OK;
  }));
  if (keys_.empty()) return S_OK;
  int64_t deferredAll = 0;
  RETURN_IF_FAILED(database.QueryInteger("PRAGMA defer_foreign_keys", deferredAll));
  allDeferred_ = deferredAll != 0;
  // A key that leaves the parent's key untold names its primary key; one whose parent is not
  // there, or has no such key, is left to SQLite's check.
  Statement primary;
  RETURN_IF_FAILED(database.Prepare(
      "SELECT name FROM pragma_table_info(?1, 'main') WHERE pk > 0 ORDER BY pk", primary));
  Statement there;
  RETURN_IF_FAILED(database.Prepare("SELECT 1 FROM pragma_table_info(?1, 'main') LIMIT 1", there));
  for (Key& key : keys_) {
    key.counted = key.counted || allDeferred_;
    counted_ = counted_ || key.counted;
    if (key.whole) continue;
    if (std::ranges::find(key.to, std::string()) == key.to.end()) {
      there.BindText(1, key.parentName);
      const HRESULT found = there.Step();
      there.Reset();
      RETURN_IF_FAILED(found);
      key.whole = found != S_OK;
      continue;
    }
    std::vector<std::string> named;
    primary.BindText(1, key.parentName);
    RETURN_IF_FAILED(primary.ForEachRow([&] {
      named.push_back(QuoteName(FromUtf8(primary.Column(0).Text())));
      return S_OK;
    }));
    if (named.size() == key.to.size()) {
      key.to = std::move(named);
    } else {
      key.whole = true;
    }
  }
  return S_OK;
}

namespace {

/// The columns of a key compared as SQLite's check compares them: the parent's affinity and
/// collating sequence applied to the child's value, which has neither of its own once the unary
/// plus is before it. With `indexed`, the same columns compared plainly as well, so that an index
/// of the child's columns can be used: where the first holds, so does the second.
std::string Matching(const std::vector<std::string>& to, const std::vector<std::string>& from,
                     bool indexed) {
  std::string matching;
  for (size_t column = 0; column < to.size(); ++column) {
    AppendItem(matching, "p." + to[column] + " = +c." + from[column], " AND ");
    if (indexed) AppendItem(matching, "p." + to[column] + " = c." + from[column], " AND ");
  }
  return matching;
}

}  // namespace

HRESULT KeysAtStake::ReadPutBack(Database& database, size_t number,
                                 std::vector<BrokenKey>& broken) const {
  const Key& key = keys_[number];
  std::string present;
  for (const std::string& column : key.from)
    AppendItem(present, "c." + column + " IS NOT NULL", " AND ");
  Statement rows;
  RETURN_IF_FAILED(database.Prepare("SELECT c._rowid_ FROM " + key.child +
                                        " AS c WHERE c._rowid_ IN (" + key.childIds + ") AND " +
                                        present + " AND NOT EXISTS (SELECT 1 FROM " + key.parent +
                                        " AS p WHERE " + Matching(key.to, key.from, false) + ")",
                                    rows));
  return rows.ForEachRow([&] {
    broken.emplace_back(number, rows.Column(0).Integer(), true);
    return S_OK;
  });
}

HRESULT KeysAtStake::ReadNamed(Database& database, size_t number,
                               std::vector<int64_t>& named) const {
  const Key& key = keys_[number];
  named.clear();
  const std::string apart =
      key.childIds.empty() ? std::string() : " AND c._rowid_ NOT IN (" + key.childIds + ")";
  Statement rows;
  RETURN_IF_FAILED(database.Prepare("SELECT DISTINCT c._rowid_ FROM " + key.parent + " AS p JOIN " +
                                        key.child + " AS c ON " + Matching(key.to, key.from, true) +
                                        " WHERE p._rowid_ IN (" + key.parentIds + ")" + apart +
                                        " ORDER BY 1",
                                    rows));
  return rows.ForEachRow([&] {
    named.push_back(rows.Column(0).Integer());
    return S_OK;
  });
}

HRESULT KeysAtStake::ReadWhole(Database& database, size_t number,
                               std::vector<BrokenKey>& broken) const {
  const Key& key = keys_[number];
  // Its columns: the table, the row id, the parent, the number of the key.
  Statement check;
  RETURN_IF_FAILED(database.Prepare("SELECT * FROM pragma_foreign_key_check(?1, 'main')", check));
  check.BindText(1, key.childName);
  return check.ForEachRow([&] {
    if (check.Column(3).Integer() != key.id) return S_OK;
    const StoredValue id = check.Column(1);
    broken.emplace_back(number, id.IsNull() ? std::nullopt : std::optional<int64_t>(id.Integer()),
                        false);
    return S_OK;
  });
}

HRESULT KeysAtStake::ReadBefore(Database& database, Reading& reading) const {
  reading = {};
  reading.named.resize(keys_.size());
  for (size_t key = 0; key < keys_.size(); ++key) {
    if (keys_[key].whole) {
      RETURN_IF_FAILED(ReadWhole(database, key, reading.before));
      continue;
    }
    if (!keys_[key].childIds.empty()) RETURN_IF_FAILED(ReadPutBack(database, key, reading.before));
    if (!keys_[key].parentIds.empty()) {
      RETURN_IF_FAILED(ReadNamed(database, key, reading.named[key]));
    }
  }
  return S_OK;
}

HRESULT KeysAtStake::ReadAfter(Database& database, Reading& reading) const {
  reading.after.clear();
  std::vector<int64_t> named;
  std::vector<int64_t> moved;
  for (size_t number = 0; number < keys_.size(); ++number) {
    const Key& key = keys_[number];
    if (key.whole) {
      RETURN_IF_FAILED(ReadWhole(database, number, reading.after));
      continue;
    }
    if (!key.childIds.empty()) RETURN_IF_FAILED(ReadPutBack(database, number, reading.after));
    if (key.parentIds.empty()) continue;
    RETURN_IF_FAILED(ReadNamed(database, number, named));
    const std::vector<int64_t>& namedBefore = reading.named[number];
    moved.clear();
    std::ranges::set_symmetric_difference(namedBefore, named, std::back_inserter(moved));
    if (moved.empty()) continue;
    // A row that named a row put back on one side only breaks the key on the other side where no
    // other row of the parent matches it.
    std::string list;
    for (const int64_t id : moved) AppendItem(list, std::to_string(id), ",");
    // SQLite reads the bound text where it lies, as long as the query runs.
    const std::string ids = "[" + list + "]";
    Statement rows;
    RETURN_IF_FAILED(database.Prepare("SELECT c._rowid_ FROM " + key.child +
                                          " AS c WHERE c._rowid_ IN (SELECT value FROM "
                                          "json_each(?1)) AND NOT EXISTS (SELECT 1 FROM " +
                                          key.parent + " AS p WHERE " +
                                          Matching(key.to, key.from, false) +
                                          " AND p._rowid_ NOT IN (" + key.parentIds + "))",
                                      rows));
    rows.BindText(1, ids);
    RETURN_IF_FAILED(rows.ForEachRow([&] {
      const int64_t id = rows.Column(0).Integer();
      (std::ranges::binary_search(namedBefore, id) ? reading.after : reading.before)
          .emplace_back(number, id, false);
      return S_OK;
    }));
  }
  std::ranges::sort(reading.before);
  std::ranges::sort(reading.after);
  return S_OK;
}

}  // namespace morvath::sqlite
