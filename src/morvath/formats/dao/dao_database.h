/*
 * Wraps the engine, workspace and database objects of DAO as values that report through HRESULTs.
 * Work starts at an engine, which opens or creates a database directly or by way of a workspace.
 * The database then yields record sets and tables, and its transaction calls pass straight to the
 * object it holds.
 */
#pragma once

#include <cstdint>

#include "morvath/formats/dao/dao_recordset.h"
#include "morvath/formats/dao/dao_table.h"

namespace morvath {

class DaoDatabase : public DaoObject<DAODatabase> {
 public:
  HRESULT GetName(String& name) const { return ReadName(name); }
  HRESULT Close() { return Call(&DAODatabase::Close); }

  // An argument left at -1 isn't passed, so the choice falls to the database object.
  HRESULT OpenRecordset(DaoRecordset& records, TextView source, int32_t type = -1,
                        int32_t options = -1, int32_t lockEdits = -1);
  HRESULT Execute(TextView sql, int32_t options = -1);

  HRESULT Refresh();
  HRESULT GetNumTables(int32_t* count) const;
  /// By position or by name.
  HRESULT get_Table(const DaoVariant& item, DaoTable& table) const;
  bool TableExists(TextView name) const;
  /// Makes a definition, which `AddTable` stores once it has its fields.
  HRESULT CreateTable(DaoTable& table, TextView name);
  HRESULT AddTable(const DaoTable& table);
  HRESULT DeleteTable(TextView name);

  HRESULT BeginTrans() { return Call(&DAODatabase::BeginTrans); }
  // Unlike the options above, the default of 0 is passed on as it is.
  HRESULT CommitTrans(int32_t option = 0) { return Call(&DAODatabase::CommitTrans, option); }
  HRESULT Rollback() { return Call(&DAODatabase::Rollback); }
};

class DaoWorkspace : public DaoObject<DAOWorkspace> {
 public:
  HRESULT OpenDatabase(DaoDatabase& database, TextView file, bool exclusive, bool readOnly);
  HRESULT CreateDatabase(DaoDatabase& database, TextView file, TextView locale);
};

class DaoEngine : public DaoObject<_DAODBEngine> {
 public:
  /// Throws the failing HRESULT when there is no engine.
  DaoEngine();

  HRESULT OpenDatabase(DaoDatabase& database, TextView file, bool exclusive, bool readOnly);
  HRESULT CreateDatabase(DaoDatabase& database, TextView file, TextView locale);
  HRESULT CreateWorkspace(DaoWorkspace& workspace, TextView name, TextView user, TextView password);

  /// Takes the lock file along.
  HRESULT DeleteDatabase(TextView path, bool isFolder);
  // Works on the file system alone, yet answers E_UNEXPECTED without an engine object.
  HRESULT RenameDatabase(TextView oldPath, TextView newPath);
  HRESULT CompactDatabase(TextView source, TextView destination, TextView locale);

 private:
  // The workspace at position 0 of the engine's collection.
  HRESULT GetDefaultWorkspace(DaoWorkspace& workspace) const;
};

}  // namespace morvath
