#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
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
/// then counts none of what changed, which these tell it was right not to, or by how much the
/// count is owed.
class KeysAtStake {
 public:
  /// Rows of a table that a write puts back: its name, and a query of their ids.
  struct Written {
    std::string table;
    std::string ids;
  };
  /// A row that breaks a key: the number of the key among those at stake, the row's id (none in
  /// a table without them), and whether the row is one of those put back rather than one that
  /// names them.
  using BrokenKey = std::tuple<size_t, std::optional<int64_t>, bool>;
  /// The rows that break the keys before and after a write, of those that it can change: the rows
  /// put back, and those that name them before or after. The rows naming the rows put back, which
  /// break no key then, are kept from the read before to tell those after.
  struct Reading {
    std::vector<BrokenKey> before;
    std::vector<BrokenKey> after;
    std::vector<std::vector<int64_t>> named;
  };

  /// Finds the keys at stake in a write of the rows of `written`, and how the connection now keeps
  /// them.
  HRESULT Find(Database& database, const std::vector<Written>& written);

  bool Any() const { return !keys_.empty(); }
  /// Whether the transaction counts the rows that break one of them until it commits, which then
  /// fails unless the count is back at nought: a key is deferred, or the connection defers all.
  bool Counted() const { return counted_; }
  /// Whether the connection defers every key, so that a write may break one on the way.
  bool AllDeferred() const { return allDeferred_; }
  /// Whether one of them, as a row of the tables is deleted, deletes or changes the rows that name
  /// it, or refuses the deletion even on the way.
  bool Acts() const { return acts_; }
  bool Restricts() const { return restricts_; }

  /// Whether the transaction counts the rows that break the key numbered `key`.
  bool CountedKey(size_t key) const { return keys_[key].counted; }
  /// Whether the key numbered `key` acts on, or refuses, a deletion or a change of the row that
  /// a row names, rather than leave the naming row to break it.
  bool ActsOnNamers(size_t key) const { return keys_[key].actsOnNamers; }

  /// Reads the rows that break the keys before the write, into a fresh `reading`.
  HRESULT ReadBefore(Database& database, Reading& reading) const;
  /// Reads them after it, and completes what was read before; both end in order.
  HRESULT ReadAfter(Database& database, Reading& reading) const;

 private:
  struct Key {
    std::string childName;
    std::string child;  ///< quoted, in the main database
    std::string parentName;
    std::string parent;             ///< the same
    int64_t id = 0;                 ///< SQLite's number of the key among the child's
    std::vector<std::string> from;  ///< the child's columns, quoted
    std::vector<std::string> to;    ///< the parent's, quoted, in the same order
    /// The queries of the ids of the rows put back, of the child and of the parent; empty where
    /// none is.
    std::string childIds;
    std::string parentIds;
    bool counted = false;
    bool actsOnNamers = false;
    /// Whether the rows that break it are read as SQLite's check tells them, table whole: where
    /// the child has no row ids or the parent key can't be told.
    bool whole = false;
  };

  HRESULT ReadPutBack(Database& database, size_t key, std::vector<BrokenKey>& broken) const;
  HRESULT ReadNamed(Database& database, size_t key, std::vector<int64_t>& named) const;
  HRESULT ReadWhole(Database& database, size_t key, std::vector<BrokenKey>& broken) const;

  std::vector<Key> keys_;
  bool counted_ = false;
  bool allDeferred_ = false;
  bool acts_ = false;
  bool restricts_ = false;
};

}  // namespace morvath::sqlite
