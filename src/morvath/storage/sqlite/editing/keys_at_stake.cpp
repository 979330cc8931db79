#include "morvath/storage/sqlite/editing/keys_at_stake.h"

#include <algorithm>
#include <string_view>

#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/sqlite/sql_tokens.h"
#include "morvath/platform/sqlite/statement.h"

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

HRESULT KeysAtStake::Find(Database& database, const std::vector<std::string>& tables) {
  *this = {};
  if (tables.empty()) return S_OK;
  const auto written = [&](std::string_view name) {
    return std::ranges::any_of(tables,
                               [&](const std::string& table) { return SameName(table, name); });
  };
  Statement keys;
  RETURN_IF_FAILED(
      database.Prepare("SELECT s.name, k.id, k.\"table\", k.on_delete, k.on_update, s.sql "
                       "FROM main.sqlite_schema AS s, pragma_foreign_key_list(s.name, 'main') AS k "
                       "WHERE s.type = 'table' AND k.seq = 0",
                       keys));
  std::string declaredBy;
  std::vector<bool> deferred;
  RETURN_IF_FAILED(keys.ForEachRow([&] {
    const std::string child(keys.Column(0).Text());
    const std::string parent(keys.Column(2).Text());
    const bool ofParent = written(parent);
    const bool ofChild = written(child);
    if (!ofParent && !ofChild) return S_OK;
    if (std::ranges::find(children_, child) == children_.end()) children_.push_back(child);
    if (ofParent && ofChild && !SameName(child, parent)) names_.emplace_back(child, parent);
    if (child != declaredBy) {
      declaredBy = child;
      deferred = DeferredKeys(keys.Column(5).Text());
    }
    // A key that the declaration does not show is taken as deferred: a check of one compares
    // the rows that break it before and after, which an immediate one passes too.
    const int64_t id = keys.Column(1).Integer();
    counted_ = counted_ || id < 0 || id >= std::ssize(deferred) || deferred[id];
    // An action fires, and a restriction refuses, only as a row of the parent goes or changes.
    if (ofParent) {
      const std::string_view onDelete = keys.Column(3).Text();
      const std::string_view onUpdate = keys.Column(4).Text();
      restricts_ = restricts_ || onDelete == "RESTRICT";
      acts_ = acts_ || (onDelete != "NO ACTION" && onDelete != "RESTRICT");
      actsOnUpdate_ = actsOnUpdate_ || (onUpdate != "NO ACTION" && onUpdate != "RESTRICT");
    }
    return S_OK;
  }));
  if (children_.empty()) return S_OK;
  int64_t deferredAll = 0;
  RETURN_IF_FAILED(database.QueryInteger("PRAGMA defer_foreign_keys", deferredAll));
  allDeferred_ = deferredAll != 0;
  counted_ = counted_ || allDeferred_;
  return S_OK;
}

std::vector<std::string> KeysAtStake::NamedFirst(std::vector<std::string> tables) const {
  std::vector<std::string> ordered;
  ordered.reserve(tables.size());
  const auto left = [&](const std::string& table) {
    return std::ranges::any_of(tables,
                               [&](const std::string& each) { return SameName(each, table); });
  };
  // Each round places the first table that names none of those left, or, round a cycle, the first.
  while (!tables.empty()) {
    auto next = std::ranges::find_if(tables, [&](const std::string& table) {
      return std::ranges::none_of(names_, [&](const auto& named) {
        return SameName(named.first, table) && left(named.second);
      });
    });
    if (next == tables.end()) next = tables.begin();
    ordered.push_back(std::move(*next));
    tables.erase(next);
  }
  return ordered;
}

HRESULT KeysAtStake::ReadBroken(Database& database, std::vector<BrokenKey>& broken) const {
  broken.clear();
  if (children_.empty()) return S_OK;
  // Its columns: the table, the row id, the parent, the number of the key.
  Statement check;
  RETURN_IF_FAILED(database.Prepare("SELECT * FROM pragma_foreign_key_check(?1, 'main')", check));
  for (const std::string& table : children_) {
    check.BindText(1, table);
    RETURN_IF_FAILED(check.ForEachRow([&] {
      const StoredValue id = check.Column(1);
      broken.emplace_back(std::string(check.Column(0).Text()),
                          id.IsNull() ? std::nullopt : std::optional<int64_t>(id.Integer()),
                          check.Column(3).Integer());
      return S_OK;
    }));
  }
  std::ranges::sort(broken);
  return S_OK;
}

}  // namespace morvath::sqlite
