#pragma once

// Connections to a test's SQLite file through a class of the test's own, derived from the module's
// workspace, for injecting failures:
//
//     class RefusingCommits : public sqlite::SqliteWorkspace {
//       HRESULT CommitTransaction() override { return E_ACCESSDENIED; }
//     };
//     const auto connection = ConnectWith<RefusingCommits>(workspace);

#include <stdexcept>

#include "morvath/core/values/property_sets.h"
#include "morvath/storage/sqlite/connection_properties.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {

/// Throws what failed, and so fails the test.
inline void MustConnect(HRESULT result) {
  const testing::AssertionResult outcome = Succeeded(result);
  if (!outcome) throw std::runtime_error(outcome.message());
}

/// A new connection to the file.
template <class Connection>
ComPtr<Connection> ConnectWith(const TempWorkspace& file) {
  const auto connection = MakeObject<Connection>();
  MustConnect(connection->put_ConnectionProperties(
      MakePropertySet({{sqlite::kDatabaseProperty, file.Path()}})));
  MustConnect(connection->put_PathName(file.Path()));
  MustConnect(connection->Connect());
  return connection;
}

}  // namespace morvath
