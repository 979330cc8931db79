/*
 * Exercises the DAO wrappers on a real database file: defining tables, seeking and editing
 * records, running statements, bulk fetching, and managing the files. SetUp builds a People table
 * with an index and three rows, and leaves the database and a recordset on it open for each test.
 * Tests that compact, rename or delete the file must close the database first, as the engine
 * refuses files in use. A last test covers wrappers that hold no object.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "morvath/formats/dao/dao_database.h"
#include "morvath/model/errors/data_access.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/os/file_system_util.h"
#include "support/errors.h"
#include "support/temp_folder.h"

namespace morvath {
namespace {

using testing::ElementsAre;

// A field may be given by name or by its position from 0.
Variant ValueAt(const DaoRecordset& records, const DaoVariant& field) {
  Variant value;
  EXPECT_OK(records.get_FieldValue(field, &value));
  return value;
}

class DataAccess : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_OK(engine_.CreateDatabase(database_, path_, u""));
    DaoTable table;
    DaoField field;
    // The table starts out under a name with quotes and a space, to show that such names are
    // accepted, and is renamed once it has been added.
    ASSERT_OK(database_.CreateTable(table, u"Odd \"Name\""));
    const std::pair<TextView, DaoDataType> columns[] = {
        {u"Id", dbLong}, {u"Name", dbText}, {u"Born", dbDate}, {u"Photo", dbLongBinary}};
    for (const auto& [name, type] : columns) {
      ASSERT_OK(table.CreateField(field, name, type));
      // Id numbers itself and Name is required; the other two columns may stay null, which the
      // rows added below rely on.
      ASSERT_OK(type == dbLong ? field.SetAttributes(dbAutoIncrField)
                               : field.SetRequired(type == dbText));
      ASSERT_OK(table.AddField(field));
    }
    DaoIndex index;
    ASSERT_OK(table.CreateIndex(index, u"ByName"));
    ASSERT_OK(index.CreateField(field, u"Name", dbText));
    ASSERT_OK(index.AddField(field));
    ASSERT_OK(table.AddIndex(index));
    ASSERT_OK(database_.AddTable(table));
    ASSERT_OK(table.SetName(u"People"));

    // The name differs in case from the table's, and so does the field name below: lookups ignore
    // case.
    ASSERT_OK(database_.OpenRecordset(people_, u"people"));
    // The rows get Ids 1, 2 and 3 in this order, which is neither alphabetical nor the order of
    // the index.
    for (const char16_t* name : {u"Cy", u"Al", u"O'Hara"}) {
      ASSERT_OK(people_.AddNew());
      ASSERT_OK(people_.SetField(u"name", name));
      ASSERT_OK(people_.Update());
    }
  }

  std::vector<String> Names() {
    DaoRecordset records;
    // Reads through a recordset of its own, so the position of `people_` is left alone.
    EXPECT_OK(database_.OpenRecordset(records, u"SELECT Name FROM People ORDER BY Id"));
    std::vector<String> names;
    for (; !records.GetEOF(); records.MoveNext()) names.push_back(ValueAt(records, 0).AsString());
    return names;
  }

  // Members are destroyed in reverse order, so the recordset goes before the database and the
  // engine, and the folder with the file goes last.
  TempFolder folder_;
  const String path_ = folder_ / u"people.mdb";
  DaoEngine engine_;
  DaoDatabase database_;
  DaoRecordset people_;
};

TEST_F(DataAccess, ADefinitionIsReadBackFromACompactedCopy) {
  EXPECT_EQ(engine_.CompactDatabase(path_, folder_ / u"copy.mdb", nullptr), kErrorDaoFileInUse);
  ASSERT_OK(database_.Close());
  ASSERT_OK(engine_.CompactDatabase(path_, folder_ / u"copy.mdb", nullptr));
  // The last argument opens the copy read-only, which is why DeleteTable is refused at the end.
  ASSERT_OK(engine_.OpenDatabase(database_, folder_ / u"copy.mdb", false, true));

  DaoTable table;
  DaoField field;
  ASSERT_OK(database_.get_Table(0, table));
  EXPECT_EQ(table.GetNumFields(), 4);
  ASSERT_OK(table.get_Field(u"ID", field));
  // The failed lookup leaves `field` as it was, so the attributes checked next are still those of
  // Id.
  EXPECT_EQ(table.get_Field(9, field), kErrorDaoItemNotFound);
  EXPECT_EQ(field.GetAttributes(), dbAutoIncrField);

  DaoIndexes indexes;
  DaoIndex index;
  DaoIndexFields indexed;
  ASSERT_OK(table.GetIndexes(indexes));
  ASSERT_OK(indexes.get_Index(0, index));
  ASSERT_OK(index.GetFields(indexed));
  ASSERT_OK(indexed.get_Field(0, field));
  EXPECT_EQ(NameOf(index.Get()), u"ByName");
  EXPECT_EQ(field.GetType(), dbText);
  // The index's own field was never marked as required in SetUp; the answer comes from the column.
  EXPECT_TRUE(field.GetRequired());
  EXPECT_EQ(database_.DeleteTable(u"People"), kErrorDaoNoPermission);
}

TEST_F(DataAccess, RecordsAreSoughtChangedAndDeleted) {
  ASSERT_OK(people_.SetIndex(u"ByName"));
  // The index puts the rows in the order Al, Cy, O'Hara, so the current one is now Al, with Id 2.
  EXPECT_EQ(ValueAt(people_, u"Id"), Variant(2));
  ASSERT_OK(people_.Seek(u"=", u"Bo"));
  EXPECT_TRUE(people_.GetNoMatch());
  // There is no Bo, so this stops at the next name, Cy, which is the record edited below.
  ASSERT_OK(people_.Seek(u">=", u"Bo"));

  // The zero in the middle shows that binary data isn't cut at a zero byte.
  const uint8_t photo[] = {1, 0, 2};
  ASSERT_OK(people_.Edit());
  ASSERT_OK(people_.SetField(2, DaoVariant(36585.5, VT_DATE)));
  ASSERT_OK(people_.SetBlobField(u"Photo", photo, 3));
  ASSERT_OK(people_.Update());
  DaoBookmark changed;
  ASSERT_OK(people_.GetLastModifiedBookmark(changed));

  ASSERT_OK(people_.MoveFirst());
  ASSERT_OK(people_.Delete());
  // The deleted record stays current until a move. The next one by name is Cy, with the date set
  // above.
  ASSERT_OK(people_.MoveNext());
  EXPECT_EQ(ValueAt(people_, u"Born"), Variant::Date(36585.5));
  ASSERT_OK(people_.MoveLast());
  // Goes back from O'Hara to Cy, the record last changed.
  ASSERT_OK(people_.SetBookmark(changed));
  EXPECT_EQ(ValueAt(people_, u"Photo"), Variant::Bytes(photo));

  ASSERT_OK(people_.AddNew());
  EXPECT_TRUE(FAILED(people_.Update())) << "the name is required";
  ASSERT_OK(database_.BeginTrans());
  ASSERT_OK(database_.Execute(u"DELETE FROM People"));
  ASSERT_OK(database_.Rollback());
  EXPECT_THAT(Names(), ElementsAre(u"Cy", u"O'Hara"));
}

// Run as far as its zero, the statement would delete every row.
TEST_F(DataAccess, RefusesAStatementWithAZeroCharacterOrAnother) {
  // The length of 37 counts the zero character, 18 before it and 18 after; without it the string
  // would end at the zero.
  EXPECT_EQ(database_.Execute(String(u"DELETE FROM People\0 WHERE Name = 'Al'", 37)), E_INVALIDARG);
  EXPECT_EQ(database_.Execute(u"DELETE FROM People WHERE Name = 'Al'; DELETE FROM People"),
            E_INVALIDARG);
  EXPECT_THAT(Names(), ElementsAre(u"Cy", u"Al", u"O'Hara"));
}

TEST_F(DataAccess, RowsAreFetchedInBulk) {
  struct Row {
    int32_t id;
    // Room for three characters and the terminating zero, so O'Hara arrives as O'H.
    char16_t name[4];
  } rows[2];
  const DAOCOLUMNBINDING bindings[] = {{0, VT_I4, offsetof(Row, id), sizeof Row::id},
                                       {1, VT_BSTR, offsetof(Row, name), sizeof Row::name}};
  ASSERT_OK(people_.MoveFirst());
  // The size of Row is the stride between rows, and the bindings give each column's offset within
  // one. A second call continues where the first stopped and returns the single row left.
  EXPECT_EQ(people_.GetRows(bindings, 2, rows, sizeof(Row), 2), 2u);
  EXPECT_EQ(rows[1].id, 2);
  EXPECT_EQ(people_.GetRows(bindings, 2, rows, sizeof(Row), 2), 1u);
  EXPECT_EQ(String(rows[0].name), u"O'H");
  EXPECT_TRUE(people_.GetEOF());
}

TEST_F(DataAccess, FilesAreRenamedAndDeletedOnlyWhenFree) {
  EXPECT_EQ(engine_.DeleteDatabase(folder_.Path(), true), kErrorDaoFileInUse);
  ASSERT_OK(database_.Close());
  ASSERT_OK(engine_.RenameDatabase(path_, folder_ / u"old.mdb"));
  // A leftover lock file must go together with its database, or the folder wouldn't be empty at
  // the end.
  PutFileBytes(folder_ / u"old.ldb", "");
  ASSERT_OK(engine_.DeleteDatabase(folder_ / u"old.mdb", false));
  ASSERT_TRUE(FileSystemUtil::CreateFolder(folder_ / u"a/b"));
  PutFileBytes(folder_ / u"a/b/c", "");
  ASSERT_OK(engine_.DeleteDatabase(folder_ / u"a", true));
  EXPECT_THAT(folder_.Names(), ElementsAre());
}

TEST(DataAccessWrappers, AnswerSafelyWithoutAnObject) {
  EXPECT_EQ(DaoDatabase().Execute(u"x"), E_UNEXPECTED);
  EXPECT_FALSE(DaoDatabase().TableExists(u"x"));
  EXPECT_TRUE(DaoRecordset().GetEOF());
  EXPECT_FALSE(DaoRecordset().GetNoMatch());
  EXPECT_THROW(DaoTable().GetLastUpdated(nullptr), const char*);
  // This code is how COM marks an optional argument that was left out.
  EXPECT_EQ(DaoVariant(TextView()).scode, DISP_E_PARAMNOTFOUND);

  // The registration needs a name: a temporary would be destroyed before the engine is created on
  // the next line.
  const ClassRegistration noEngine(kDaoEngineClass, nullptr);
  EXPECT_THROW(DaoEngine(), HRESULT);
}

}  // namespace
}  // namespace morvath
