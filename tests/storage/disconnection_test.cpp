// What a workspace's open classes keep over a disconnection, and what they write once it is
// connected again. Stored values are read back with SQLite alone.

#include <gtest/gtest.h>

#include <string>

#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/editing/table_write.h"
#include "morvath/model/errors/workspace.h"
#include "morvath/model/workspace/workspace.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

class Disconnection : public testing::TestWithParam<SchemaForm> {
 protected:
  Disconnection() : workspace_(GetParam()) {
    table_ = workspace_.CreateTable(
        u"Parcels", {MakeOIDField(u"OBJECTID"), MakeField(u"Owner", qeltFieldTypeString)},
        kObjectClass);
    for (const char16_t* owner : {u"Ann", u"Bob", u"Cem"}) InsertRow(table_, {{u"Owner", owner}});
  }

  IRowPtr Fetch(int64_t oid) const {
    IRowPtr row;
    Must(table_->GetRow(oid, &row));
    return row;
  }

  static HRESULT Rename(IRow* row, const char16_t* owner) {
    RETURN_IF_FAILED(PutValueNamed(row, u"Owner", Variant(owner)));
    return row->Store();
  }

  std::string Stored() const {
    return workspace_.PlainSql("SELECT OBJECTID, Owner FROM Parcels ORDER BY OBJECTID");
  }

  IWorkspaceConnection& Connection() const {
    return *IWorkspaceConnectionPtr(workspace_.Get()).Get();
  }

  TempWorkspace workspace_;
  ITablePtr table_;
};

// Outside a transaction, what a class in update mode keeps pending was stored for good: the
// disconnection writes it, so that it is there whether the workspace connects again or the class
// is let go of while it is not.
TEST_P(Disconnection, WritesWhatAClassInUpdateModeKeepsPending) {
  Must(ITableUpdatePtr(table_)->StartUpdating());
  Must(Rename(Fetch(1), u"Dee"));
  Must(Fetch(3)->Delete());
  ASSERT_EQ(Stored(), "1|Ann\n2|Bob\n3|Cem");
  ASSERT_OK(Connection().Disconnect());
  EXPECT_EQ(Stored(), "1|Dee\n2|Bob");
  table_ = nullptr;
  workspace_.Close();
  EXPECT_EQ(Stored(), "1|Dee\n2|Bob");
}

// A disconnection that can't write them is refused: the connection stays, and so do the rows,
// which a later disconnection writes.
TEST_P(Disconnection, ThatCantWriteThePendingRowsIsRefused) {
  Must(ITableUpdatePtr(table_)->StartUpdating());
  Must(Rename(Fetch(2), u"Eve"));
  workspace_.PlainSql(
      "CREATE TRIGGER refuse BEFORE UPDATE ON Parcels BEGIN SELECT RAISE(ABORT, 'no'); END");
  EXPECT_FALSE(Succeeded(Connection().Disconnect()));
  EXPECT_TRUE(
      FlagOf(IWorkspaceConnectionPtr(workspace_.Get()), &IWorkspaceConnection::get_IsConnected));
  EXPECT_EQ(Stored(), "1|Ann\n2|Bob\n3|Cem");
  workspace_.PlainSql("DROP TRIGGER refuse");
  ASSERT_OK(Connection().Disconnect());
  EXPECT_EQ(Stored(), "1|Ann\n2|Eve\n3|Cem");
}

// While disconnected, a class in update mode refuses a store or a delete, as a class that writes at
// once does: queued, the row would be written only once connected again, and lost if that never
// came. Nothing of it is written once connected, and the class goes on queueing then.
TEST_P(Disconnection, RefusesTheWritesThatAClassInUpdateModeWouldQueue) {
  Must(ITableUpdatePtr(table_)->StartUpdating());
  const IRowPtr first = Fetch(1);
  const IRowPtr second = Fetch(2);
  ASSERT_OK(Connection().Disconnect());
  EXPECT_EQ(Rename(first, u"Dee"), kErrorWorkspaceNotConnected);
  EXPECT_EQ(second->Delete(), kErrorWorkspaceNotConnected);
  ASSERT_OK(Connection().Connect());
  ASSERT_OK(ITableUpdatePtr(table_)->FlushUpdates());
  EXPECT_EQ(Stored(), "1|Ann\n2|Bob\n3|Cem");
  ASSERT_OK(Rename(Fetch(3), u"Fay"));
  EXPECT_EQ(Stored(), "1|Ann\n2|Bob\n3|Cem");
  ASSERT_OK(ITableUpdatePtr(table_)->StopUpdating());
  EXPECT_EQ(Stored(), "1|Ann\n2|Bob\n3|Fay");
}

INSTANTIATE_TEST_SUITE_P(, Disconnection, testing::ValuesIn(kBothSchemaForms));

}  // namespace
}  // namespace morvath
