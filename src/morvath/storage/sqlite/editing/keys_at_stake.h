#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "morvath/platform/com/hresult.h"
#include "morvath/storage/sqlite/engine/database.h"

namespace morvath::sqlite {

/// Whether each foreign key that the statement making a table declares is deferred, in SQLite's
/// numbering of the table's keys, which counts from the last declared. SQLite tells it nowhere but
/// in that text: a key is deferred where it is declared DEFERRABLE INITIALLY DEFERRED, and the
/// clause that says so, as a column's constraint or after a table's, is the key's that was
/// declared last before it.
std::vector<bool> DeferredKeys(std::string_view createTable);

/// The foreign keys of the main database that a write of the rows of some tables may break or
/// mend: those of the tables themselves, and those that name one of them. An undo or a redo puts
/// rows back with the keys switched off, so that none acts and none is checked on the way; SQLite
/// then counts none of what changed, which these tell it was right not to.
class KeysAtStake {
 public:
  /// A row that breaks a key: its table, its row id (none in a table without them) and the number
  /// of the key among the table's.
  using BrokenKey = std::tuple<std::string, std::optional<int64_t>, int64_t>;

  /// Finds the keys at stake in a write of the rows of `tables`, and how the connection now keeps
  /// them.
  HRESULT Find(Database& database, const std::vector<std::string>& tables);

  bool Any() const { return !children_.empty(); }
  /// Whether the transaction counts the rows that break one of them until it commits, which then
  /// fails unless the count is back at nought: a key is deferred, or the connection defers all.
  bool Counted() const { return counted_; }
  /// Whether the connection defers every key, so that a write may break one on the way.
  bool AllDeferred() const { return allDeferred_; }
  /// Whether one of them, as a row of the tables is deleted, deletes or changes the rows that name
  /// it, or refuses the deletion even on the way.
  bool Acts() const { return acts_; }
  bool Restricts() const { return restricts_; }
  /// Whether one of them, as the key of a row of the tables changes, changes the rows that name it.
  bool ActsOnUpdate() const { return actsOnUpdate_; }

  /// `tables` ordered so that a table comes after those that its keys name, where they do not
  /// name each other round.
  std::vector<std::string> NamedFirst(std::vector<std::string> tables) const;

  /// The rows that break one of them now, in order.
  HRESULT ReadBroken(Database& database, std::vector<BrokenKey>& broken) const;

 private:
  /// The tables whose keys are at stake.
  std::vector<std::string> children_;
  /// A table of the write, and one that a key of it names, itself apart.
  std::vector<std::pair<std::string, std::string>> names_;
  bool counted_ = false;
  bool allDeferred_ = false;
  bool acts_ = false;
  bool restricts_ = false;
  bool actsOnUpdate_ = false;
};

}  // namespace morvath::sqlite
