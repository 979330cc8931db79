#include "morvath/storage/sqlite/editing/keys_at_stake.h"

#include <algorithm>
#include <string_view>

#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/sqlite/statement.h"

namespace morvath::sqlite {

// SQLite tells no key's deferral but by the text that declares it: a table whose text says
// DEFERRED anywhere is taken to have a deferred key, which costs only a check that a deferred key
// needs.
HRESULT KeysAtStake::Find(Database& database, const std::vector<std::string>& tables) {
  *this = {};
  if (tables.empty()) return S_OK;
  const auto written = [&](std::string_view name) {
    const String named = FromUtf8(name);
    return std::ranges::any_of(
        tables, [&](const std::string& table) { return EqualsNoCase(FromUtf8(table), named); });
  };
  Statement keys;
  RETURN_IF_FAILED(
      database.Prepare("SELECT s.name, k.\"table\", k.on_delete, s.sql LIKE '%DEFERRED%' "
                       "FROM main.sqlite_schema AS s, pragma_foreign_key_list(s.name, 'main') AS k "
                       "WHERE s.type = 'table' AND k.seq = 0",
                       keys));
  RETURN_IF_FAILED(keys.ForEachRow([&] {
    const std::string child(keys.Column(0).Text());
    const bool ofParent = written(keys.Column(1).Text());
    if (!ofParent && !written(child)) return S_OK;
    if (std::ranges::find(children_, child) == children_.end()) children_.push_back(child);
    counted_ = counted_ || keys.Column(3).Integer() != 0;
    // An action fires, and a restriction refuses, only as a row of the parent goes.
    if (ofParent) {
      const std::string_view action = keys.Column(2).Text();
      restricts_ = restricts_ || action == "RESTRICT";
      acts_ = acts_ || (action != "NO ACTION" && action != "RESTRICT");
    }
    return S_OK;
  }));
  if (children_.empty()) return S_OK;
  int64_t deferred = 0;
  RETURN_IF_FAILED(database.QueryInteger("PRAGMA defer_foreign_keys", deferred));
  allDeferred_ = deferred != 0;
  counted_ = counted_ || allDeferred_;
  return S_OK;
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
