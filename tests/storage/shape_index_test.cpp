#include "morvath/storage/sqlite/cursors/shape_index_writer.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "morvath/model/errors/rows.h"
#include "morvath/storage/sqlite/schema/table_directory.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/temp_workspace.h"

namespace morvath::sqlite {
namespace {

class ShapeIndex : public testing::Test {
 protected:
  void SetUp() override {
    workspace_.CreateTable(u"Wells", {MakeOIDField(u"OBJECTID"),
                                      MakeField(u"Name", qeltFieldTypeString, {.nullable = false}),
                                      MakeGeometryField(u"Shape", qeltGeometryPoint, nullptr)});
    workspace_.Close();
    ASSERT_OK(database_.Open(workspace_.Path()));
    ASSERT_OK(CreateShapeIndex(database_, u"Wells"));
    TableDirectory tables(database_);
    TableSchema schema;
    ASSERT_OK(tables.Describe(u"Wells", schema));
    writer_ = std::make_unique<ShapeIndexWriter>(database_, schema, 2);
  }

  int64_t Insert(const Variant& name, IGeometry* shape) {
    RowWriter::Values values(3);
    values[1] = name;
    values[2] = Variant(shape);
    int64_t id = -1;
    last_ = writer_->Insert(values, id);
    return id;
  }

  /// Each indexed row as "id:xmin,ymin", in the order of the ids; "NULL" for none.
  std::string Indexed() const {
    return workspace_.PlainSql(
        "SELECT group_concat(id || ':' || minx || ',' || miny, ' ') FROM "
        "(SELECT * FROM \"Wells$shapes\" ORDER BY id)");
  }

  TempWorkspace workspace_;
  Database database_;
  std::unique_ptr<ShapeIndexWriter> writer_;
  HRESULT last_ = S_OK;
};

TEST_F(ShapeIndex, FollowsEveryInsertUpdateAndDelete) {
  EXPECT_EQ(Insert(u"a", MakePoint(1, 2)), 1);
  EXPECT_EQ(Insert(u"b", MakePoint(3, 4)), 2);
  EXPECT_EQ(Insert(u"c", nullptr), 3);
  EXPECT_EQ(Indexed(), "1:1.0,2.0 2:3.0,4.0");

  RowWriter::Values moved(3);
  moved[2] = Variant(MakePoint(5, 6));
  ASSERT_OK(writer_->Update(2, moved));
  RowWriter::Values renamed(3);
  renamed[1] = Variant(u"d");  // the shape is not written, and so stays indexed
  ASSERT_OK(writer_->Update(1, renamed));
  EXPECT_EQ(Indexed(), "1:1.0,2.0 2:5.0,6.0");

  RowWriter::Values cleared(3);
  cleared[2] = Variant::Null();
  ASSERT_OK(writer_->Update(1, cleared));
  ASSERT_OK(writer_->Delete(2));
  EXPECT_EQ(Indexed(), "NULL");
  EXPECT_EQ(workspace_.PlainSql("SELECT group_concat(OBJECTID) FROM Wells"), "1,3");
}

TEST_F(ShapeIndex, KeepsNoExtentOfARowThatWasRefused) {
  Insert(Variant::Null(), MakePoint(1, 2));  // the name may not be null
  EXPECT_TRUE(FAILED(last_));
  EXPECT_EQ(Indexed(), "NULL");
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Wells"), "0");
}

// Updates and deletions that are parts of one write have no savepoints of their own: when a row's
// extent can't be kept, the write fails whole, and every row that it wrote or deleted is back as it
// was, with its extent. The rows of the first round of each case stay throughout; those of the
// second are moved or go. The cases follow each other on one table.
TEST_F(ShapeIndex, WritesThePartsOfOneWriteTogetherOrNotAtAll) {
  int savepoints = 0;
  database_.OnSavepoint([&] { return ++savepoints; });
  const auto move = [&](int64_t id, double x) {
    RowWriter::Values values(3);
    values[2] = Variant(MakePoint(x, x));
    return writer_->Update(id, values);
  };
  const auto erase = [&](int64_t id, double) { return writer_->Delete(id); };
  const struct {
    const char* what;
    std::function<HRESULT(int64_t, double)> write;
    const char* rows;
    const char* indexed;
  } cases[] = {
      {"updates", move, "1,2,3,4", "1:1.0,2.0 2:3.0,4.0 3:7.0,7.0 4:8.0,8.0"},
      {"deletions", erase, "1,2,3,4,5,6",
       "1:1.0,2.0 2:3.0,4.0 3:7.0,7.0 4:8.0,8.0 5:1.0,2.0 6:3.0,4.0"},
  };
  for (const auto& [what, write, rows, indexed] : cases) {
    for (const bool extentKept : {false, true}) {
      SCOPED_TRACE(std::string(what) +
                   (extentKept ? ", every extent kept" : ", the second extent can't be kept"));
      const int64_t first = Insert(u"a", MakePoint(1, 2));
      const int64_t second = Insert(u"b", MakePoint(3, 4));
      savepoints = 0;
      writer_->WriteAsPartsOfOne(true);
      const HRESULT written = database_.Atomically([&] {
        RETURN_IF_FAILED(write(first, 7));
        if (!extentKept) RETURN_IF_FAILED(database_.Execute("DROP TABLE \"Wells$shapes\""));
        return write(second, 8);
      });
      writer_->WriteAsPartsOfOne(false);
      EXPECT_EQ(SUCCEEDED(written), extentKept);
      EXPECT_EQ(savepoints, 0);
    }
    EXPECT_EQ(workspace_.PlainSql("SELECT group_concat(OBJECTID) FROM Wells"), rows);
    EXPECT_EQ(Indexed(), indexed);
  }
}

// A write of its own, whose extent can't be kept or go, takes the row's change back with it:
// outside a transaction and inside the caller's, which goes on and keeps what else it wrote.
TEST_F(ShapeIndex, KeepsARowWhoseExtentCantFollowAWriteOfItsOwn) {
  for (const bool inTransaction : {false, true}) {
    for (const bool deletes : {false, true}) {
      SCOPED_TRACE(std::string(inTransaction ? "in the caller's transaction" : "alone") +
                   (deletes ? ", deleted" : ", moved and renamed"));
      ASSERT_OK(database_.Execute("DELETE FROM Wells"));
      ASSERT_OK(database_.Execute("DELETE FROM \"Wells$shapes\""));
      const int64_t kept = Insert(u"a", MakePoint(1, 2));
      if (inTransaction) {
        ASSERT_OK(database_.Begin());
      }
      ASSERT_OK(database_.Execute("ALTER TABLE \"Wells$shapes\" RENAME TO Hidden"));
      RowWriter::Values moved(3);
      moved[1] = Variant(u"b");
      moved[2] = Variant(MakePoint(5, 6));
      EXPECT_TRUE(FAILED(deletes ? writer_->Delete(kept) : writer_->Update(kept, moved)));
      ASSERT_OK(database_.Execute("ALTER TABLE Hidden RENAME TO \"Wells$shapes\""));
      if (inTransaction) {
        ASSERT_OK(database_.Commit());
      }
      EXPECT_EQ(workspace_.PlainSql("SELECT group_concat(Name) FROM Wells"), "a");
      EXPECT_EQ(Indexed(), std::to_string(kept) + ":1.0,2.0");
    }
  }
}

// A row of a batch has no savepoint of its own; a write that can't be taken back alone ends it.
TEST_F(ShapeIndex, AnAbandonedBatchTakesEveryRowAndExtentOfItAway) {
  ASSERT_OK(database_.Defer());
  EXPECT_EQ(Insert(u"a", MakePoint(1, 2)), 1);
  EXPECT_EQ(Insert(u"b", MakePoint(3, 4)), 2);
  EXPECT_EQ(Indexed(), "NULL");  // not yet committed
  ASSERT_OK(database_.AbandonBatch());
  EXPECT_EQ(database_.LostBatches(), 1);
  EXPECT_FALSE(database_.InBatch());
  EXPECT_EQ(database_.AbandonBatch(), S_FALSE);
  // The ids of rows that were never committed are free again.
  EXPECT_EQ(Insert(u"c", MakePoint(5, 6)), 1);
  EXPECT_EQ(Indexed(), "1:5.0,6.0");
  EXPECT_EQ(workspace_.PlainSql("SELECT group_concat(Name) FROM Wells"), "c");
}

}  // namespace
}  // namespace morvath::sqlite
