#pragma once

#include <gtest/gtest.h>
#include <sstream>
#include <string>

#include "morvath/catalog/per_kind/classes/object_class_records.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/workspace/schema_cache.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {

/// A workspace with the older system tables. The parameter tells whether its schema caches are
/// active.
class PerKindTest : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override { ActivateCaches(); }

  void Reopen() {
    workspace_.Reopen();
    ActivateCaches();
  }

  /// Changes the tables behind the record functions' back.
  void Seed(const std::string& sql) {
    workspace_.PlainSql(sql);
    Reopen();
  }

  /// As Seed, for rows given as SQL tuples. Required columns that are not named get a zero.
  void SeedRows(const std::string& table, std::string columns, const std::string& tuples) {
    std::string values = "*";
    std::istringstream required(
        Sql("SELECT name FROM pragma_table_info('" + table + "') WHERE \"notnull\" AND NOT pk"));
    for (std::string column; required >> column;) {
      if ((" " + columns + ",").find(" " + column + ",") != std::string::npos) continue;
      columns += ", " + column;
      values += ", 0";
    }
    Seed("INSERT INTO " + table + " (" + columns + ") SELECT " + values + " FROM (VALUES " +
         tuples + ")");
  }

  std::string Sql(const std::string& sql) const { return workspace_.PlainSql(sql); }

  int32_t AddClass(TextView name, int32_t datasetId = -1) {
    int32_t id = -1;
    EXPECT_OK(KivCoreUtil::WriteObjectClassesRecord(workspace_, name, MakeUID(kObjectClass),
                                                    nullptr, nullptr, datasetId, &id));
    return id;
  }

  TempWorkspace workspace_{SchemaForm::kPerKind};

 private:
  void ActivateCaches() {
    if (!GetParam()) return;
    ASSERT_OK(workspace_.As<IWorkspaceSchemaCacheImpl>()->ActivateAllSchemaCaches());
  }
};

inline const auto kCacheStates = testing::Bool();

}  // namespace morvath
