// Writing one buffer's values into every row that a filter selects, and deleting them.

#include <gtest/gtest.h>

#include "morvath/core/queries/filter_makers.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/objectclass/fdb_class.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

class SearchedUpdates : public testing::Test {
 protected:
  void SetUp() override {
    table_ = workspace_.CreateTable(
        u"Parcels", {MakeOIDField(u"OBJECTID"), MakeField(u"Owner", qeltFieldTypeString),
                     MakeField(u"Area", qeltFieldTypeDouble)});
    for (const auto& [owner, area] : {std::pair{u"Ann", 1.5}, {u"Bob", 2.5}, {u"Cem", 3.5}}) {
      InsertRow(table_, {{u"Owner", owner}, {u"Area", Variant(area)}});
    }
    ASSERT_OK(table_->CreateRowBuffer(&buffer_));
    ASSERT_OK(IRowBufferImplPtr(buffer_)->put_InternalObjectID(42));
    ASSERT_OK(PutValueNamed(buffer_, u"Owner", Variant(u"Zed")));
    ASSERT_OK(PutValueNamed(buffer_, u"Area", Variant(9.0)));
  }

  std::string Stored() const {
    return workspace_.PlainSql("SELECT OBJECTID, Owner, Area FROM Parcels ORDER BY OBJECTID");
  }

  TempWorkspace workspace_;
  ITablePtr table_;
  IRowBufferPtr buffer_;
};

TEST_F(SearchedUpdates, WriteTheNamedFieldsIntoEachSelectedRow) {
  ASSERT_OK(table_->UpdateSearchedRows(MakeQueryFilter(u"Area > 2", u" owner "), buffer_));
  EXPECT_EQ(Stored(), "1|Ann|1.5\n2|Zed|2.5\n3|Zed|3.5");

  // Without subfields every field but the object id is written.
  ASSERT_OK(table_->UpdateSearchedRows(MakeQueryFilter(u"Area < 2", u" * "), buffer_));
  EXPECT_EQ(Stored(), "1|Zed|9.0\n2|Zed|2.5\n3|Zed|3.5");

  EXPECT_EQ(table_->UpdateSearchedRows(MakeQueryFilter(u"Area > 100"), buffer_), S_OK);
  EXPECT_EQ(table_->UpdateSearchedRows(nullptr, nullptr), E_POINTER);
}

TEST_F(SearchedUpdates, DeleteEachSelectedRowThroughACursor) {
  FdbClass& table = *ImplementationOf<FdbClass>(table_.Get());
  ASSERT_OK(table.DeleteSearchedRowsUpdate(false, MakeQueryFilter(u"Area > 3")));
  ASSERT_OK(table.DeleteSearchedRowsUpdate(true, MakeQueryFilter(u"Owner = 'Ann'")));
  EXPECT_EQ(Stored(), "2|Bob|2.5");
}

}  // namespace
}  // namespace morvath
