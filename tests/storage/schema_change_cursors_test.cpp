// Cursors, rows and buffers made before a field of their class is added or deleted.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/editing/table_write.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/objectclass/editing/edit_state.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/platform/framework/text/format.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

enum class Change { kAdd, kDelete };

const char* NameOf(Change change) { return change == Change::kAdd ? "added" : "deleted"; }

/// A row as plain SQL gives its values.
struct Parcel {
  std::string id;
  std::string name;
  std::string height;
  std::string count;
};

class SchemaChangeCursors : public testing::TestWithParam<SchemaForm> {
 protected:
  void SetUp() override { MakeTable(); }

  /// A new table of four parcels, under a name of its own, so that each case starts afresh.
  void MakeTable() {
    name_ = "Parcels" + std::to_string(++made_);
    table_ = workspace_.CreateTable(
        FromUtf8(name_),
        {MakeOIDField(u"OBJECTID"), MakeField(u"Name", qeltFieldTypeString),
         MakeField(u"Height", qeltFieldTypeInteger), MakeField(u"Count", qeltFieldTypeInteger)});
    for (const Parcel& parcel : kParcels) {
      InsertRow(table_, {{u"Name", Variant(FromUtf8(parcel.name))},
                         {u"Height", std::stoi(parcel.height)},
                         {u"Count", std::stoi(parcel.count)}});
    }
  }

  inline static const std::vector<Parcel> kParcels = {{"1", "P1", "10", "100"},
                                                      {"2", "P2", "20", "200"},
                                                      {"3", "P3", "30", "300"},
                                                      {"4", "P4", "40", "400"}};

  /// Adds the field "Extra", or deletes "Name".
  HRESULT Make(Change change) const {
    if (change == Change::kAdd) return table_->AddField(MakeField(u"Extra", qeltFieldTypeInteger));
    return table_->DeleteField(FieldNamed(ObjectOf(table_, &ITable::get_Fields), u"Name"));
  }

  /// Each field of the row with its value, as "name=value".
  static std::string Describe(IRow* row) {
    std::string text;
    ForEachField(ObjectOf(row, &IRow::get_Fields), [&](int32_t index, IField* field) {
      Variant value;
      const HRESULT read = row->get_Value(index, &value);
      text += (text.empty() ? "" : " ") + ToUtf8(morvath::NameOf(field)) + "=";
      if (FAILED(read)) {
        text += "unreadable";
      } else if (value.vt == VT_BSTR) {
        text += ToUtf8(TextOf(value));
      } else {
        text += value.vt == VT_NULL ? "null" : std::to_string(value.AsInt64());
      }
    });
    return text;
  }

  static std::string NamesOf(IFields* fields) {
    std::string names;
    ForEachField(fields, [&](int32_t, IField* field) {
      names += (names.empty() ? "" : ",") + ToUtf8(morvath::NameOf(field));
    });
    return names;
  }

  std::string Stored() const { return workspace_.PlainSql("SELECT * FROM " + name_); }

  /// The rows as `Stored` gives them once the field was added or deleted.
  static std::string Expected(const std::vector<Parcel>& parcels, Change change) {
    std::string text;
    for (const auto& [id, name, height, count] : parcels) {
      text += (text.empty() ? "" : "\n") + id + "|";
      if (change == Change::kAdd) text += name + "|";
      text += height + "|" + count;
      if (change == Change::kAdd) text += "|NULL";
    }
    return text;
  }

  TempWorkspace workspace_{GetParam()};
  ITablePtr table_;
  std::string name_;
  int made_ = 0;
};

// A search opened before a field is added goes on handing out its rows with the fields that it
// was opened with, and so do the rows that it handed out before. Once a field that it reads is
// deleted, its next row is refused, as the stored table no longer has what it reads; a search that
// does not read that field goes on.
TEST_P(SchemaChangeCursors, ASearchOpenedBeforeAFieldChangesReadsOnWithTheFieldsThatItHad) {
  const std::string first = "OBJECTID=1 Name=P1 Height=10 Count=100";
  const std::string second = "OBJECTID=2 Name=P2 Height=20 Count=200";
  for (const Change change : {Change::kAdd, Change::kDelete}) {
    for (const VARIANT_BOOL recycling : {VARIANT_FALSE, VARIANT_TRUE}) {
      SCOPED_TRACE(std::string(NameOf(change)) + (recycling ? ", recycling" : ", not recycling"));
      ICursorPtr cursor;
      ASSERT_OK(table_->Search(nullptr, recycling, &cursor));
      ICursorPtr narrow;
      ASSERT_OK(
          table_->Search(MakeQueryFilter(u"Height > 10", u"OBJECTID,Count"), recycling, &narrow));
      IRowPtr row;
      ASSERT_OK(cursor->NextRow(&row));
      ASSERT_EQ(Describe(row), first);
      IRowPtr narrowRow;
      ASSERT_OK(narrow->NextRow(&narrowRow));

      ASSERT_OK(Make(change));
      EXPECT_EQ(NamesOf(ObjectOf(cursor, &ICursor::get_Fields)), "OBJECTID,Name,Height,Count");
      EXPECT_EQ(Describe(row), first);
      if (change == Change::kAdd) {
        ASSERT_EQ(cursor->NextRow(&row), S_OK);
        EXPECT_EQ(Describe(row), second);
        ASSERT_EQ(cursor->NextRow(&row), S_OK);
        ASSERT_EQ(cursor->NextRow(&row), S_OK);
        EXPECT_EQ(cursor->NextRow(&row), S_FALSE);
      } else {
        EXPECT_EQ(cursor->NextRow(&row), kErrorFieldNotFound);
      }
      std::string counts;
      for (; narrow->NextRow(&narrowRow) == S_OK;) {
        counts += std::to_string(ValueNamed(narrowRow, u"Count").AsInt64()) + " ";
      }
      EXPECT_EQ(counts, "300 400 ");

      // A search opened now has the fields as they are.
      ASSERT_OK(table_->Search(nullptr, recycling, &cursor));
      ASSERT_OK(cursor->NextRow(&row));
      EXPECT_EQ(Describe(row), change == Change::kAdd
                                   ? "OBJECTID=1 Name=P1 Height=10 Count=100 Extra=null"
                                   : "OBJECTID=1 Height=10 Count=100");
      MakeTable();
    }
  }
}

// In an edit session the class pools the rows that it hands out, each made for the fields as they
// are; a search opened before a field was added hands out rows for the fields as they were, and
// so they stay out of the pool, and a fetch by id reads the row as it now is.
TEST_P(SchemaChangeCursors, RowsOfASearchFromBeforeAFieldChangeStayOutOfTheSessionsPool) {
  const IWorkspaceEditPtr edit(workspace_.Get());
  ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
  ICursorPtr cursor;
  ASSERT_OK(table_->Search(nullptr, VARIANT_FALSE, &cursor));
  IRowPtr row;
  ASSERT_OK(cursor->NextRow(&row));
  ASSERT_OK(Make(Change::kAdd));
  ASSERT_OK(cursor->NextRow(&row));
  EXPECT_EQ(Describe(row), "OBJECTID=2 Name=P2 Height=20 Count=200");
  IRowPtr fetched;
  ASSERT_OK(table_->GetRow(2, &fetched));
  EXPECT_EQ(Describe(fetched), "OBJECTID=2 Name=P2 Height=20 Count=200 Extra=null");
  ASSERT_OK(PutValueNamed(fetched, u"Extra", 5));
  ASSERT_OK(fetched->Store());
  IRowPtr again;
  ASSERT_OK(table_->GetRow(2, &again));
  EXPECT_EQ(again.Get(), fetched.Get());
  ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(workspace_.PlainSql("SELECT Extra FROM " + name_ + " WHERE OBJECTID = 2"), "5");
}

// The update and insert cursors, and the rows that were fetched before a field was added or
// deleted, store each value in the field of its name, inside an edit session and outside it. A
// value given to the field that was deleted is refused as a field that is not found, and so is the
// row of an insert cursor, whose stored columns include that field; nothing of either is written,
// and in a session the changes made around it are kept. A value only fetched with that field is
// let go.
TEST_P(SchemaChangeCursors, WritesFromBeforeAFieldChangeStoreEachValueInTheFieldOfItsName) {
  const IWorkspaceEditPtr edit(workspace_.Get());
  struct Write {
    const char* name;
    /// Opens what writes, before the change; then, after it, writes.
    std::function<std::function<HRESULT()>()> open;
  };
  using Values = std::vector<const char16_t*>;
  const auto fetch = [&](int64_t id, const char16_t* subFields) {
    ICursorPtr cursor;
    IRowPtr row;
    Must(table_->Search(MakeQueryFilter(Format(u"OBJECTID = %lld", id), subFields), VARIANT_FALSE,
                        &cursor));
    Must(cursor->NextRow(&row));
    return row;
  };
  // Gives 7 to each of the fields, and stores the row.
  const auto storeFetched = [&](const char16_t* subFields, Values fields) {
    return [=]() -> std::function<HRESULT()> {
      const IRowPtr row = fetch(2, subFields);
      return [=] {
        for (const char16_t* field : fields) RETURN_IF_FAILED(PutValueNamed(row, field, 7));
        return row->Store();
      };
    };
  };
  const auto insert = [&](VARIANT_BOOL buffered) {
    return [=, this]() -> std::function<HRESULT()> {
      ICursorPtr cursor;
      IRowBufferPtr buffer;
      Must(table_->Insert(buffered, &cursor));
      Must(table_->CreateRowBuffer(&buffer));
      Must(PutValueNamed(buffer, u"Name", Variant(u"P5")));
      Must(PutValueNamed(buffer, u"Count", 500));
      return [=] {
        Variant id;
        RETURN_IF_FAILED(cursor->InsertRow(buffer, &id));
        return cursor->Flush();
      };
    };
  };
  const auto update = [&](Values fields) {
    return [=, this]() -> std::function<HRESULT()> {
      ICursorPtr cursor;
      IRowPtr row;
      Must(table_->Update(MakeQueryFilter(u"OBJECTID = 2"), VARIANT_FALSE, &cursor));
      Must(cursor->NextRow(&row));
      return [=] {
        for (const char16_t* field : fields) RETURN_IF_FAILED(PutValueNamed(row, field, 7));
        return cursor->UpdateRow(row);
      };
    };
  };
  // A row fetched before the change, written through an update cursor opened after it.
  const auto updateOpenedSince = [&](Values fields) {
    return [=, this]() -> std::function<HRESULT()> {
      const IRowPtr fetched = fetch(2, nullptr);
      return [=, this] {
        ICursorPtr cursor;
        IRowPtr current;
        RETURN_IF_FAILED(table_->Update(MakeQueryFilter(u"OBJECTID = 2"), VARIANT_FALSE, &cursor));
        RETURN_IF_FAILED(cursor->NextRow(&current));
        for (const char16_t* field : fields) RETURN_IF_FAILED(PutValueNamed(fetched, field, 7));
        return cursor->UpdateRow(fetched);
      };
    };
  };
  // Row 3 of the set only has its count changed; row 2 has the fields.
  const auto writeSet = [&](Values fields) {
    return [=, this]() -> std::function<HRESULT()> {
      const IRowPtr second = fetch(2, nullptr);
      const IRowPtr third = fetch(3, nullptr);
      return [=, this] {
        for (const char16_t* field : fields) RETURN_IF_FAILED(PutValueNamed(second, field, 7));
        RETURN_IF_FAILED(PutValueNamed(third, u"Count", 8));
        const ISetPtr set = MakeSet();
        RETURN_IF_FAILED(set->Add(second));
        RETURN_IF_FAILED(set->Add(third));
        return ITableWritePtr(table_)->WriteRows(set);
      };
    };
  };
  const Write writes[] = {
      {"update cursor", update({u"Count"})},
      {"update cursor, name given", update({u"Name", u"Count"})},
      {"update cursor opened since", updateOpenedSince({u"Count"})},
      {"update cursor opened since, name given", updateOpenedSince({u"Name", u"Count"})},
      {"whole row", storeFetched(nullptr, {u"Count"})},
      // Its fields' places differ from the class's once a field before them is deleted.
      {"row of some fields", storeFetched(u"OBJECTID,Height,Count", {u"Height"})},
      {"name given", storeFetched(nullptr, {u"Name", u"Count"})},
      {"some fields, name given", storeFetched(u"OBJECTID,Name,Count", {u"Name", u"Count"})},
      // Stored once, and so perhaps held for its id, before it is given the value.
      {"stored again, name given",
       [&]() -> std::function<HRESULT()> {
         const IRowPtr row = fetch(2, nullptr);
         return [=] {
           RETURN_IF_FAILED(PutValueNamed(row, u"Count", 7));
           RETURN_IF_FAILED(row->Store());
           RETURN_IF_FAILED(PutValueNamed(row, u"Name", 7));
           return row->Store();
         };
       }},
      {"set", writeSet({u"Count"})},
      {"set, name given", writeSet({u"Name", u"Count"})},
      {"insert cursor", insert(VARIANT_FALSE)},
      {"buffering insert cursor", insert(VARIANT_TRUE)},
  };
  for (const bool inSession : {false, true}) {
    for (const Change change : {Change::kAdd, Change::kDelete}) {
      for (const Write& write : writes) {
        const std::string what = write.name;
        SCOPED_TRACE(what + ", field " + NameOf(change) + (inSession ? ", in a session" : ""));
        MakeTable();
        if (inSession) {
          ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
        }
        std::function<HRESULT()> written = write.open();
        ASSERT_OK(Make(change));
        if (inSession) {
          // A change that waits to be written when the refused one comes.
          const IRowPtr fourth = fetch(4, nullptr);
          ASSERT_OK(PutValueNamed(fourth, u"Count", 44));
          ASSERT_OK(fourth->Store());
        }
        const HRESULT result = written();
        written = nullptr;
        if (inSession) {
          ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
        }

        std::vector<Parcel> expected = kParcels;
        if (inSession) expected[3].count = "44";
        const bool isInsert = what.find("insert") != std::string::npos;
        const bool nameGiven = what.find("name given") != std::string::npos;
        if (change == Change::kDelete && (nameGiven || isInsert)) {
          EXPECT_EQ(result, kErrorFieldNotFound) << std::hex << result;
          if (what.starts_with("stored again")) expected[1].count = "7";
        } else {
          EXPECT_OK(result);
          if (nameGiven) expected[1].name = "7";
          if (what == "row of some fields") {
            expected[1].height = "7";
          } else if (isInsert) {
            expected.push_back({"5", "P5", "NULL", "500"});
          } else {
            expected[1].count = "7";
          }
          if (what.starts_with("set")) expected[2].count = "8";
        }
        EXPECT_EQ(Stored(), Expected(expected, change));
      }
    }
  }
}

// An insert cursor opened before a field was added writes the columns that the table had then, and
// a buffer made since may carry the new field: its value reaches its column, as a cursor opened
// now would put it there, buffered or not, in an edit session or not. So does a global id added
// since, which a row that comes without one is given. A buffer of another class is matched by name
// as before, and a field of its that the table has no column for is passed over.
TEST_P(SchemaChangeCursors, AnInsertCursorFromBeforeAFieldWasAddedStoresItFromABufferMadeSince) {
  const IWorkspaceEditPtr edit(workspace_.Get());
  const ITablePtr sources = workspace_.CreateTable(
      u"Sources",
      {MakeOIDField(u"OBJECTID"), MakeField(u"Count", qeltFieldTypeInteger),
       MakeField(u"Extra", qeltFieldTypeInteger), MakeField(u"Elsewhere", qeltFieldTypeInteger)});
  struct Case {
    const char* name;
    /// Makes the buffer after the field was added, and gives it its values.
    std::function<IRowBufferPtr()> buffer;
    const char* stored;
  };
  const auto own = [&](bool extra) {
    IRowBufferPtr buffer;
    Must(table_->CreateRowBuffer(&buffer));
    Must(PutValueNamed(buffer, u"Name", Variant(u"P5")));
    Must(PutValueNamed(buffer, u"Count", 500));
    if (extra) Must(PutValueNamed(buffer, u"Extra", 9));
    return buffer;
  };
  const auto other = [&] {
    IRowBufferPtr buffer;
    Must(sources->CreateRowBuffer(&buffer));
    Must(PutValueNamed(buffer, u"Count", 600));
    Must(PutValueNamed(buffer, u"Extra", 6));
    Must(PutValueNamed(buffer, u"Elsewhere", 66));
    return buffer;
  };
  const Case cases[] = {
      {"own buffer", [&] { return own(true); }, "5|P5|NULL|500|9"},
      {"buffer of another class", other, "5|NULL|NULL|600|6"},
  };
  for (const bool inSession : {false, true}) {
    for (const VARIANT_BOOL buffered : {VARIANT_FALSE, VARIANT_TRUE}) {
      for (const Case& each : cases) {
        SCOPED_TRACE(std::string(each.name) + (buffered ? ", buffered" : "") +
                     (inSession ? ", in a session" : ""));
        MakeTable();
        if (inSession) {
          ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
        }
        ICursorPtr cursor;
        ASSERT_OK(table_->Insert(buffered, &cursor));
        ASSERT_OK(Make(Change::kAdd));
        // Two rows, so that a buffering cursor may hold the second with the first.
        for (int32_t row = 0; row < 2; ++row) {
          Variant id;
          EXPECT_OK(cursor->InsertRow(each.buffer(), &id));
        }
        EXPECT_OK(cursor->Flush());
        cursor = nullptr;
        if (inSession) {
          ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
        }
        const std::string sixth = std::string(each.stored).replace(0, 1, "6");
        EXPECT_EQ(workspace_.PlainSql("SELECT * FROM " + name_ + " WHERE OBJECTID > 4"),
                  std::string(each.stored) + "\n" + sixth);
      }
    }
  }

  // A global id added since is given to a row that comes without one, and written into its buffer.
  for (const VARIANT_BOOL buffered : {VARIANT_FALSE, VARIANT_TRUE}) {
    SCOPED_TRACE(buffered ? "global id, buffered" : "global id");
    MakeTable();
    ICursorPtr cursor;
    ASSERT_OK(table_->Insert(buffered, &cursor));
    ASSERT_OK(IClassSchemaEdit3Ptr(table_)->AddGlobalID(u"GlobalID"));
    const IRowBufferPtr buffer = own(false);
    Variant id;
    ASSERT_OK(cursor->InsertRow(buffer, &id));
    ASSERT_OK(cursor->Flush());
    const std::string given = ToUtf8(TextOf(ValueNamed(buffer, u"GlobalID")));
    EXPECT_EQ(given.size(), 38u) << given;
    EXPECT_EQ(workspace_.PlainSql("SELECT GlobalID FROM " + name_ + " WHERE OBJECTID = 5"), given);
  }
  // So is a row from a buffer made before it was added, which has no field for it.
  for (const VARIANT_BOOL buffered : {VARIANT_FALSE, VARIANT_TRUE}) {
    SCOPED_TRACE(buffered ? "global id, buffer from before, buffered"
                          : "global id, buffer from before");
    MakeTable();
    ICursorPtr cursor;
    ASSERT_OK(table_->Insert(buffered, &cursor));
    const IRowBufferPtr buffer = own(false);
    ASSERT_OK(IClassSchemaEdit3Ptr(table_)->AddGlobalID(u"GlobalID"));
    for (int32_t row = 0; row < 2; ++row) {
      Variant id;
      ASSERT_OK(cursor->InsertRow(buffer, &id));
    }
    ASSERT_OK(cursor->Flush());
    EXPECT_EQ(workspace_.PlainSql("SELECT OBJECTID, Name, Count, length(GlobalID) FROM " + name_ +
                                  " WHERE OBJECTID > 4"),
              "5|P5|500|38\n6|P5|500|38");
    EXPECT_EQ(workspace_.PlainSql("SELECT count(DISTINCT GlobalID) FROM " + name_), "6");
  }
}

// A buffer made before a field was deleted, inserted through a cursor opened since: a value
// given to that field is refused as a field that is not found, and nothing of the row is written,
// as a store of such a row is refused; one that the buffer only started with is let go. A buffer of
// another class may carry a field of that name, which is passed over as any other that the table
// has no column for.
TEST_P(SchemaChangeCursors, ABufferFromBeforeAFieldWasDeletedIsRefusedWithAValueForIt) {
  const IWorkspaceEditPtr edit(workspace_.Get());
  const ITablePtr sources = workspace_.CreateTable(
      u"Sources", {MakeOIDField(u"OBJECTID"), MakeField(u"Name", qeltFieldTypeString),
                   MakeField(u"Count", qeltFieldTypeInteger)});
  struct Case {
    const char* name;
    /// Makes the buffer before the field is deleted, and gives it its values.
    std::function<IRowBufferPtr()> buffer;
    HRESULT result;
  };
  const auto own = [&](bool named) {
    return [=, this] {
      IRowBufferPtr buffer;
      Must(table_->CreateRowBuffer(&buffer));
      if (named) Must(PutValueNamed(buffer, u"Name", Variant(u"P5")));
      Must(PutValueNamed(buffer, u"Count", 500));
      return buffer;
    };
  };
  const Case cases[] = {
      {"name given", own(true), kErrorFieldNotFound},
      {"name not given", own(false), S_OK},
      {"buffer of another class",
       [&] {
         IRowBufferPtr buffer;
         Must(sources->CreateRowBuffer(&buffer));
         Must(PutValueNamed(buffer, u"Name", Variant(u"S")));
         Must(PutValueNamed(buffer, u"Count", 500));
         return buffer;
       },
       S_OK},
  };
  for (const bool inSession : {false, true}) {
    for (const VARIANT_BOOL buffered : {VARIANT_FALSE, VARIANT_TRUE}) {
      for (const Case& each : cases) {
        SCOPED_TRACE(std::string(each.name) + (buffered ? ", buffered" : "") +
                     (inSession ? ", in a session" : ""));
        MakeTable();
        if (inSession) {
          ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
        }
        const IRowBufferPtr buffer = each.buffer();
        ASSERT_OK(Make(Change::kDelete));
        ICursorPtr cursor;
        ASSERT_OK(table_->Insert(buffered, &cursor));
        Variant id;
        const HRESULT inserted = cursor->InsertRow(buffer, &id);
        EXPECT_EQ(inserted, each.result) << std::hex << inserted;
        if (FAILED(inserted)) {
          EXPECT_EQ(TakeErrorText(), "Name\n");
        }
        EXPECT_OK(cursor->Flush());
        cursor = nullptr;
        if (inSession) {
          ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
        }
        EXPECT_EQ(workspace_.PlainSql("SELECT * FROM " + name_ + " WHERE OBJECTID > 4"),
                  SUCCEEDED(each.result) ? "5|NULL|500" : "");
      }
    }
  }
}

/// The edit session of a class of another kind, which writes rows as storage does: field by field
/// as their names match.
class SessionOfAnotherKind final : public Implements<ITableWrite> {
 public:
  explicit SessionOfAnotherKind(FdbClass& table) : table_(table) {}

  HRESULT WriteRow(IRow* row) override {
    ++sent;
    return table_.UpdateArray(&row, 1, false);
  }
  HRESULT WriteRows(ISet* rows) override {
    ++sent;
    std::vector<IRow*> members;
    RETURN_IF_FAILED(ForEachMember<IRow>(rows, [&](IRow* row) { members.push_back(row); }));
    return table_.UpdateArray(members.data(), members.size(), false);
  }
  HRESULT RemoveRow(IRow*) override { return E_NOTIMPL; }
  HRESULT RemoveRows(ISet*) override { return E_NOTIMPL; }
  HRESULT UpdateRows(IQueryFilter*, VARIANT_BOOL, ICursor**) override { return E_NOTIMPL; }
  HRESULT InsertRows(VARIANT_BOOL, ICursor**) override { return E_NOTIMPL; }
  HRESULT DeleteRows(ISet*) override { return E_NOTIMPL; }

  int sent = 0;

 private:
  FdbClass& table_;
};

// A class of another kind writes through its own edit session. A row made for the fields as they
// were before one was deleted, stored alone or in a set, is refused with a value given to that
// field, as on every other road, and the session is sent nothing of it; one with a value only
// fetched for it is sent.
TEST_P(SchemaChangeCursors, TheSessionOfAClassOfAnotherKindIsSentNoValueForADeletedField) {
  const IWorkspaceEditPtr edit(workspace_.Get());
  const struct {
    const char* name;
    bool inSet;
    std::vector<const char16_t*> given;
  } cases[] = {
      {"store", false, {u"Count"}},
      {"store, name given", false, {u"Name", u"Count"}},
      {"set", true, {u"Count"}},
      {"set, name given", true, {u"Name", u"Count"}},
  };
  for (const auto& [name, inSet, given] : cases) {
    SCOPED_TRACE(name);
    MakeTable();
    ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
    FdbClass& table = *ImplementationOf<FdbClass>(table_.Get());
    const auto session = MakeObject<SessionOfAnotherKind>(table);
    table.EditState().sessionWriter = session;
    IRowPtr second, third;
    ASSERT_OK(table_->GetRow(2, &second));
    ASSERT_OK(table_->GetRow(3, &third));
    ASSERT_OK(Make(Change::kDelete));
    for (const char16_t* field : given) ASSERT_OK(PutValueNamed(second, field, 7));
    ASSERT_OK(PutValueNamed(third, u"Count", 8));
    HRESULT result = S_OK;
    if (inSet) {
      const ISetPtr set = MakeSet();
      ASSERT_OK(set->Add(second));
      ASSERT_OK(set->Add(third));
      result = ITableWritePtr(table_)->WriteRows(set);
    } else {
      result = second->Store();
    }
    ASSERT_OK(edit->StopEditing(VARIANT_TRUE));

    std::vector<Parcel> expected = kParcels;
    if (given.size() > 1) {
      EXPECT_EQ(result, kErrorFieldNotFound) << std::hex << result;
      EXPECT_EQ(session->sent, 0);
    } else {
      EXPECT_OK(result);
      EXPECT_EQ(session->sent, 1);
      expected[1].count = "7";
      if (inSet) expected[2].count = "8";
    }
    EXPECT_EQ(Stored(), Expected(expected, Change::kDelete));
  }
}

// A new row is made for the fields as they are when it is made, and is in storage from then on. A
// store of it after one of its fields was deleted writes the values given to the others, and a
// value given to the deleted field, before the delete or after it, is refused as a field that is
// not found, with nothing of the store written, in an edit session and outside one.
TEST_P(SchemaChangeCursors, ANewRowFromBeforeAFieldWasDeletedIsStoredWithoutAValueForIt) {
  const IWorkspaceEditPtr edit(workspace_.Get());
  enum class Named { kNot, kBefore, kAfter };
  for (const bool inSession : {false, true}) {
    for (const Named named : {Named::kNot, Named::kBefore, Named::kAfter}) {
      SCOPED_TRACE(std::string(named == Named::kNot      ? "name not given"
                               : named == Named::kBefore ? "name given before"
                                                         : "name given after") +
                   (inSession ? ", in a session" : ""));
      MakeTable();
      if (inSession) {
        ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
      }
      IRowPtr row;
      ASSERT_OK(table_->CreateRow(&row));
      ASSERT_OK(PutValueNamed(row, u"Height", 50));
      if (named == Named::kBefore) {
        ASSERT_OK(PutValueNamed(row, u"Name", Variant(u"P5")));
      }
      ASSERT_OK(Make(Change::kDelete));
      if (named == Named::kAfter) {
        ASSERT_OK(PutValueNamed(row, u"Name", Variant(u"P5")));
      }
      ASSERT_OK(PutValueNamed(row, u"Count", 500));
      const HRESULT stored = row->Store();
      if (inSession) {
        ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
      }
      std::vector<Parcel> expected = kParcels;
      if (named != Named::kNot) {
        EXPECT_EQ(stored, kErrorFieldNotFound) << std::hex << stored;
        EXPECT_EQ(TakeErrorText(), "Name\n");
        expected.push_back({"5", "", "NULL", "NULL"});
      } else {
        EXPECT_OK(stored);
        expected.push_back({"5", "", "50", "500"});
      }
      EXPECT_EQ(Stored(), Expected(expected, Change::kDelete));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothForms, SchemaChangeCursors, testing::ValuesIn(kBothSchemaForms));

// A field renamed keeps its object, and so rows fetched before show it under its new name. An
// update cursor opened before writes the columns as they were named then: a value given to the
// renamed field is refused as a field that is not found, and nothing of the row is written, whether
// or not the cursor wrote a row before the rename; the other fields are written. A row stored by
// itself writes each value under the field's name as it is now. (Only a workspace that keeps its
// schema in the item catalog renames a field.)
TEST(SchemaChangeCursorsOfTheCatalog, AnUpdateCursorFromBeforeAFieldWasRenamedRefusesAValueForIt) {
  const TempWorkspace workspace(SchemaForm::kCatalog);
  const IWorkspaceEditPtr edit(workspace.Get());
  const struct {
    const char* name;
    /// Whether the cursor updates row 1 before the rename.
    bool wroteBefore;
    bool titleGiven;
    bool stored;
  } cases[] = {
      {"count given", false, false, false},
      {"title given", false, true, false},
      {"written before, count given", true, false, false},
      {"written before, title given", true, true, false},
      {"row stored by itself, title given", false, true, true},
  };
  int made = 0;
  for (const bool inSession : {false, true}) {
    for (const auto& [name, wroteBefore, titleGiven, stored] : cases) {
      SCOPED_TRACE(std::string(name) + (inSession ? ", in a session" : ""));
      const std::string table = "Lots" + std::to_string(++made);
      const ITablePtr lots =
          workspace.CreateTable(FromUtf8(table),
                                {MakeOIDField(u"OBJECTID"), MakeField(u"Name", qeltFieldTypeString),
                                 MakeField(u"Count", qeltFieldTypeInteger)},
                                kObjectClass);
      InsertRow(lots, {{u"Name", Variant(u"a")}, {u"Count", 1}});
      InsertRow(lots, {{u"Name", Variant(u"b")}, {u"Count", 2}});
      if (inSession) {
        ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
      }
      ICursorPtr cursor;
      IRowPtr row;
      ASSERT_OK(lots->Update(nullptr, VARIANT_FALSE, &cursor));
      ASSERT_OK(cursor->NextRow(&row));
      if (wroteBefore) {
        ASSERT_OK(PutValueNamed(row, u"Count", 10));
        ASSERT_OK(cursor->UpdateRow(row));
      }
      ASSERT_OK(cursor->NextRow(&row));
      ASSERT_OK(IClassSchemaEdit5Ptr(lots)->AlterFieldName(u"Name", u"Title"));
      ASSERT_OK(PutValueNamed(row, u"Count", 20));
      if (titleGiven) {
        ASSERT_OK(PutValueNamed(row, u"Title", Variant(u"B")));
      }
      const HRESULT result = stored ? row->Store() : cursor->UpdateRow(row);
      cursor = nullptr;
      if (inSession) {
        ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
      }
      std::string expected = wroteBefore ? "1|a|10\n" : "1|a|1\n";
      if (titleGiven && !stored) {
        EXPECT_EQ(result, kErrorFieldNotFound) << std::hex << result;
        expected += "2|b|2";
      } else {
        EXPECT_OK(result);
        expected += titleGiven ? "2|B|20" : "2|b|20";
      }
      EXPECT_EQ(workspace.PlainSql("SELECT OBJECTID, Title, Count FROM " + table), expected);
    }
  }
}

}  // namespace
}  // namespace morvath
