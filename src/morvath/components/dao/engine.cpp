// The engine, its workspaces and their databases.

#include <vector>

#include "morvath/components/dao/connection.h"
#include "morvath/components/dao/recordset.h"
#include "morvath/components/dao/table_def.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath::dao {
namespace {

/// It is its own list of tables, which is always read afresh.
class Database final : public Implements<DAODatabase, DAOTableDefs> {
 public:
  explicit Database(ConnectionPtr connection) : connection_(std::move(connection)) {}

  HRESULT get_Name(BSTR* name) override { return Answer(name, connection_->Path()); }
  HRESULT get_TableDefs(DAOTableDefs** tables) override { return Answer(tables, this); }

  // The new table gets no connection, so nothing reaches the file until Append passes it one.
  HRESULT CreateTableDef(const VARIANT& name, const VARIANT&, const VARIANT&, const VARIANT&,
                         _DAOTableDef** table) override {
    return Answer(table, MakeObject<TableDef>(TextOf(name)));
  }

  HRESULT OpenRecordset(TextView source, const VARIANT&, const VARIANT&, const VARIANT&,
                        DAORecordset** records) override {
    RETURN_IF_FAILED(ClearOut(records));
    ComPtr<TableDef> table;
    const HRESULT found = FindTable(Variant(source), table);
    // A table name wins over SQL. A source such as "SELECT * FROM T" matches no table and is run
    // as a query, while any other failure of the lookup is reported instead of being hidden by a
    // second attempt.
    if (found == kErrorDaoItemNotFound) return OpenQueryRecords(connection_, source, records);
    RETURN_IF_FAILED(found);
    return OpenTableRecords(connection_, *table, records);
  }

  // Rows that the statement yields are dropped, as no ResultSet is passed.
  HRESULT Execute(TextView query, const VARIANT&) override { return connection_->Run(query); }

  // Savepoints, so that transactions nest.
  HRESULT BeginTrans() override { return connection_->Run(u"SAVEPOINT work"); }
  // SQLite takes the most recent savepoint of that name, so one shared name is enough for nesting.
  // Releasing an inner one leaves its changes subject to the outer one, and releasing the
  // outermost commits when no transaction was open before it.
  HRESULT CommitTrans(int32_t /*options*/) override { return connection_->Run(u"RELEASE work"); }

  HRESULT Rollback() override { return connection_->RollbackTo(u"work"); }

  // The connection is shared with the recordsets opened from here. After this, whatever they still
  // have to ask of the file fails with kErrorDaoInvalidOperation, though rows already fetched for
  // a query stay readable.
  HRESULT Close() override {
    connection_->Close();
    return S_OK;
  }

  // GLOB treats the underscore literally, whereas in LIKE it would match any character. The old
  // names are dropped only once the query has succeeded.
  HRESULT Refresh() override {
    ResultSet tables;
    RETURN_IF_FAILED(connection_->Run(
        u"SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT GLOB 'sqlite_*' "
        u"ORDER BY name COLLATE NOCASE",
        {}, &tables));
    names_.clear();
    for (const auto& row : tables.rows) names_.push_back(row[0].AsString());
    return S_OK;
  }

  HRESULT get_Count(int16_t* count) override {
    RETURN_IF_FAILED(Refresh());
    return Answer(count, names_.size());
  }

  // The list is read again on each call, so a position is good only while the set of tables stays
  // the same: with tables A and C, position 1 is C, but once B is added it is B.
  HRESULT get_Item(const VARIANT& item, _DAOTableDef** table) override {
    RETURN_IF_FAILED(ClearOut(table));
    ComPtr<TableDef> found;
    RETURN_IF_FAILED(FindTable(item, found));
    return Answer(table, found);
  }

  HRESULT Append(_DAOTableDef* table) override {
    // A table that isn't one of our TableDef objects can't be stored and gives E_INVALIDARG.
    TableDef* ours = ImplementationOf<TableDef>(table);
    return ours ? ours->Store(connection_) : E_INVALIDARG;
  }

  HRESULT Delete(TextView name) override {
    ComPtr<TableDef> table;
    // Looking the table up first makes a missing one kErrorDaoItemNotFound rather than an engine
    // error, and the match ignores case.
    RETURN_IF_FAILED(FindTable(Variant(name), table));
    return connection_->Run(u"DROP TABLE " + Quoted(NameOf(table)));
  }

 private:
  // Refreshes names_ before searching, so a table made through plain SQL is found too. A failure
  // to read the schema is returned as it is, distinct from kErrorDaoItemNotFound.
  HRESULT FindTable(const VARIANT& item, ComPtr<TableDef>& table) {
    RETURN_IF_FAILED(Refresh());
    const int32_t position = PositionOf(item, names_);
    if (position < 0) return kErrorDaoItemNotFound;
    return TableDef::Load(connection_, names_[position], table);
  }

  const ConnectionPtr connection_;
  std::vector<String> names_;
};

// On failure the caller's pointer stays null and the local connection, as its last owner goes,
// closes whatever was opened.
HRESULT Connect(TextView path, uint32_t disposition, bool exclusive, bool readOnly,
                DAODatabase** database) {
  RETURN_IF_FAILED(ClearOut(database));
  auto connection = std::make_shared<Connection>(path);
  RETURN_IF_FAILED(connection->Open(disposition, exclusive, readOnly));
  return Answer(database, MakeObject<Database>(std::move(connection)));
}

/// The files have no users or locales of their own, so every workspace is the engine itself.
class Engine final : public Implements<_DAODBEngine, DAOWorkspaces, DAOWorkspace> {
 public:
  HRESULT get_Workspaces(DAOWorkspaces** workspaces) override { return Answer(workspaces, this); }

  HRESULT get_Item(const VARIANT& item, DAOWorkspace** workspace) override {
    RETURN_IF_FAILED(ClearOut(workspace));
    // ToInt32 gives an optional, and an empty one never equals 0, so an item that can't be
    // converted is not found rather than taken for the first workspace.
    return ToInt32(item) == 0 ? Answer(workspace, this) : kErrorDaoItemNotFound;
  }

  HRESULT CreateWorkspace(TextView, TextView, TextView password, const VARIANT&,
                          DAOWorkspace** workspace) override {
    RETURN_IF_FAILED(ClearOut(workspace));
    // A password can't be checked here, and must not seem to protect anything.
    return password.empty() ? Answer(workspace, this) : kErrorDaoNoPermission;
  }

  HRESULT OpenDatabase(TextView name, const VARIANT& exclusive, const VARIANT& readOnly,
                       const VARIANT&, DAODatabase** database) override {
    // A flag that ToBool can't read counts as false, which means shared and writable.
    return Connect(name, FileIO::kOpenExisting, ToBool(exclusive).value_or(false),
                   ToBool(readOnly).value_or(false), database);
  }

  HRESULT CreateDatabase(TextView name, TextView, const VARIANT&, DAODatabase** database) override {
    // SQLite accepts the empty file that this creates as a database without tables.
    return Connect(name, FileIO::kCreateNew, true, false, database);
  }

  HRESULT CompactDatabase(TextView source, TextView destination, const VARIANT&, const VARIANT&,
                          const VARIANT&) override {
    if (destination.empty()) return E_INVALIDARG;
    // A connection of its own, closed by its destructor on each way out.
    Connection connection(source);
    RETURN_IF_FAILED(connection.Open(FileIO::kOpenExisting, true, true));
    // VACUUM INTO writes a compacted copy and leaves the source alone. SQLite refuses a
    // destination that already exists and isn't empty. The path is bound as a parameter, so quotes
    // in it need no escaping.
    return connection.Run(u"VACUUM INTO ?", {{Variant(destination)}});
  }
};

// Runs during static initialization, which makes the engine available by its class before any call
// into this code.
const auto kRegistered = RegisterClass<Engine>(kDaoEngineClass);

}  // namespace
}  // namespace morvath::dao
