#pragma once

// The data-access objects here are a thin layer over SQLite. They can't open Jet files.

#include <memory>
#include <span>
#include <vector>

#include "morvath/platform/com/variant.h"
#include "morvath/platform/os/file_io.h"
#include "morvath/platform/sqlite/connection.h"

namespace morvath::dao {

struct ResultSet {
  std::vector<String> names;
  std::vector<String> declaredTypes;  ///< empty for an expression
  std::vector<std::vector<Variant>> rows;
};

/// An open database file, shared by all the objects that came from it.
class Connection {
 public:
  explicit Connection(TextView path);
  ~Connection() { Close(); }

  /// `disposition` is that of `FileIO`.
  HRESULT Open(uint32_t disposition, bool exclusive, bool readOnly);
  /// Rolls back what is not committed.
  void Close();

  String Path() const { return file_.GetFilePath(); }

  /// Runs one statement. Its values come back as VT_I8, VT_R8, text, bytes or VT_NULL.
  HRESULT Run(TextView sql, std::span<const Variant> parameters = {}, ResultSet* result = nullptr);
  /// Takes back what was written since the savepoint, and ends it.
  HRESULT RollbackTo(TextView savepoint);

 private:
  FileIO file_;  ///< held for its share mode
  sqlite::Connection database_;
};
using ConnectionPtr = std::shared_ptr<Connection>;

String Quoted(TextView name);

/// The position that `item`, a position or a name, has among `names`; -1 when it has none.
int32_t PositionOf(const VARIANT& item, std::span<const String> names);

}  // namespace morvath::dao
