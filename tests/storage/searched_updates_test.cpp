// Writing one buffer's values into every row that a filter selects, and deleting them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

#include "morvath/core/fields/field_access.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/class_extension.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/editing/table_write.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/platform/com/automation.h"
#include "morvath/platform/com/class_registry.h"
#include "support/calculation_rules.h"
#include "support/edit_cases.h"
#include "support/edit_tracking.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

/// A class `name` of parcels whose rows have the owners given, from id 1 on.
ITablePtr MakeParcels(TempWorkspace& workspace, std::initializer_list<const char16_t*> owners,
                      TextView name = u"Parcels") {
  const ITablePtr table = workspace.CreateTable(
      name, {MakeOIDField(u"OBJECTID"), MakeField(u"Owner", qeltFieldTypeString)}, kObjectClass);
  for (const char16_t* owner : owners) InsertRow(table, {{u"Owner", owner}});
  return table;
}

/// Gives the row `oid` of `table` another owner, and stores it.
void StoreOwner(ITable* table, int64_t oid, const char16_t* owner) {
  IRowPtr row;
  ASSERT_OK(table->GetRow(oid, &row));
  ASSERT_OK(PutValueNamed(row, u"Owner", Variant(owner)));
  ASSERT_OK(row->Store());
}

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

TEST(OriginalRows, KeepWhatTheRowsThatASessionChangedWereBeforeIt) {
  TempWorkspace workspace;
  const ITablePtr table = MakeParcels(workspace, {u"Ann", u"Bob", u"Cem"});
  const ITableWriteImplPtr log(table);
  EXPECT_EQ(log->LogOriginalUpdatedRows(), S_FALSE);

  const auto edit = workspace.As<IWorkspaceEdit2>();
  ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
  EXPECT_EQ(log->LogOriginalUpdatedRows(), S_FALSE);
  ASSERT_OK(edit->StartEditOperation());
  IRowPtr row;
  ASSERT_OK(table->GetRow(1, &row));
  ASSERT_OK(PutValueNamed(row, u"Owner", Variant(u"Dee")));
  ASSERT_OK(row->Store());
  ASSERT_OK(table->GetRow(3, &row));
  ASSERT_OK(row->Delete());
  ASSERT_OK(edit->StopEditOperation());

  ASSERT_OK(log->LogOriginalUpdatedRows());
  ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(workspace.PlainSql("SELECT OBJECTID, Owner FROM ORG_Parcels ORDER BY OBJECTID"),
            "1|Ann\n3|Cem");
  EXPECT_EQ(workspace.PlainSql("SELECT OBJECTID, Owner FROM Parcels ORDER BY OBJECTID"),
            "1|Dee\n2|Bob");
}

TEST(OriginalRows, KeepTheOriginalOfARowStoredInTheOpenOperation) {
  TempWorkspace workspace;
  const ITablePtr table = MakeParcels(workspace, {u"Ann", u"Bob"});
  const auto edit = workspace.As<IWorkspaceEdit2>();
  ASSERT_OK(edit->StartEditing(VARIANT_TRUE));
  ASSERT_OK(edit->StartEditOperation());
  IRowPtr row;
  ASSERT_OK(table->GetRow(2, &row));
  ASSERT_OK(PutValueNamed(row, u"Owner", Variant(u"Dee")));
  ASSERT_OK(row->Store());

  // The store may still wait for the class's next flush; the log must see it all the same.
  EXPECT_EQ(ITableWriteImplPtr(table)->LogOriginalUpdatedRows(), S_OK);
  ASSERT_OK(edit->StopEditOperation());
  ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(workspace.PlainSql("SELECT OBJECTID, Owner FROM ORG_Parcels"), "2|Bob");
}

// Outside a check-out the table of originals keeps the fields that it was made with while the
// class's change: each original goes into the table's field of its name, and a field added since is
// left out.
TEST(OriginalRows, GoIntoTheFieldsOfTheirNamesAfterTheClassChangedItsFields) {
  for (const SchemaForm form : kBothSchemaForms) {
    for (const bool deleted : {true, false}) {
      TempWorkspace workspace(form);
      const ITablePtr table = workspace.CreateTable(
          u"Parcels",
          {MakeOIDField(u"OBJECTID"), MakeField(u"Extra", qeltFieldTypeInteger),
           MakeField(u"Owner", qeltFieldTypeString)},
          kObjectClass);
      for (const char16_t* owner : {u"Ann", u"Bob"}) {
        InsertRow(table, {{u"Extra", Variant(7)}, {u"Owner", owner}});
      }
      const auto edit = workspace.As<IWorkspaceEdit2>();
      const auto storeAndLog = [&](int64_t oid, const char16_t* owner) {
        ASSERT_OK(edit->StartEditing(VARIANT_TRUE));
        ASSERT_OK(edit->StartEditOperation());
        IRowPtr row;
        ASSERT_OK(table->GetRow(oid, &row));
        ASSERT_OK(PutValueNamed(row, u"Owner", Variant(owner)));
        ASSERT_OK(row->Store());
        ASSERT_OK(edit->StopEditOperation());
        EXPECT_OK(ITableWriteImplPtr(table)->LogOriginalUpdatedRows()) << form;
        ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
      };
      storeAndLog(1, u"Cem");
      if (deleted) {
        ASSERT_OK(table->DeleteField(FieldNamed(ObjectOf(table, &ITable::get_Fields), u"Extra")));
      } else {
        ASSERT_OK(table->AddField(MakeField(u"Later", qeltFieldTypeInteger)));
        workspace.PlainSql("UPDATE Parcels SET Later = 3");
      }
      storeAndLog(2, u"Dee");
      EXPECT_EQ(workspace.PlainSql("SELECT OBJECTID, Extra, Owner FROM ORG_Parcels ORDER BY 1"),
                deleted ? "1|7|Ann\n2|NULL|Bob" : "1|7|Ann\n2|7|Bob")
          << form << (deleted ? " deleted" : " added");
    }
  }
}

// The originals logged stay when an undo, a redo or an abort later takes back or brings back an
// operation that changed the rows, in either schema form: the log is no part of those operations.
TEST(OriginalRows, StayWhenLaterOperationsAreUndoneRedoneOrAborted) {
  const std::function<HRESULT(IWorkspaceEdit2&, ITable*)> afterwards[] = {
      [](IWorkspaceEdit2& edit, ITable*) { return edit.UndoEditOperation(); },
      [](IWorkspaceEdit2& edit, ITable*) {
        RETURN_IF_FAILED(edit.UndoEditOperation());
        return edit.RedoEditOperation();
      },
      [](IWorkspaceEdit2& edit, ITable* table) {
        // The operation taken back changes a row again, and one logged only after it.
        RETURN_IF_FAILED(edit.StartEditOperation());
        for (const auto& [oid, owner] : {std::pair{1, u"Fay"}, {2, u"Gus"}}) {
          IRowPtr row;
          RETURN_IF_FAILED(table->GetRow(oid, &row));
          RETURN_IF_FAILED(PutValueNamed(row, u"Owner", Variant(owner)));
          RETURN_IF_FAILED(row->Store());
        }
        return edit.AbortEditOperation();
      },
  };
  for (const SchemaForm form : kBothSchemaForms) {
    for (size_t way = 0; way < std::size(afterwards); ++way) {
      SCOPED_TRACE(std::string(form == SchemaForm::kCatalog ? "catalog" : "per kind") + ", way " +
                   std::to_string(way));
      TempWorkspace workspace(form);
      const ITablePtr table = MakeParcels(workspace, {u"Ann", u"Bob", u"Cem"});
      const auto edit = workspace.As<IWorkspaceEdit2>();
      ASSERT_OK(edit->StartEditing(VARIANT_TRUE));
      for (const auto& [oid, owner] : {std::pair{1, u"Dee"}, {2, u"Eve"}}) {
        ASSERT_OK(edit->StartEditOperation());
        StoreOwner(table, oid, owner);
        if (oid == 2) {
          IRowPtr row;
          ASSERT_OK(table->GetRow(3, &row));
          ASSERT_OK(row->Delete());
        }
        ASSERT_OK(edit->StopEditOperation());
      }
      ASSERT_OK(ITableWriteImplPtr(table)->LogOriginalUpdatedRows());
      ASSERT_OK(afterwards[way](*edit, table));
      ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
      EXPECT_EQ(workspace.PlainSql("SELECT OBJECTID, Owner FROM ORG_Parcels ORDER BY OBJECTID"),
                "1|Ann\n2|Bob\n3|Cem");
      EXPECT_EQ(workspace.PlainSql("SELECT OBJECTID, Owner FROM Parcels ORDER BY OBJECTID"),
                way == 0 ? "1|Dee\n2|Bob\n3|Cem" : "1|Dee\n2|Eve");
    }
  }
}

// An abort takes back what its operation wrote, but not the originals logged within it, nor the
// table made for them: in sessions with undo and without, in either schema form, with the journal's
// runs of ids and without them, where the file keeps no write-ahead log.
TEST(OriginalRows, LoggedWithinAnOperationStayWhenItIsAborted) {
  for (const SchemaForm form : kBothSchemaForms) {
    for (const bool undo : {true, false}) {
      for (const bool runs : {true, false}) {
        for (const bool tableBefore : {false, true}) {
          SCOPED_TRACE(testing::Message()
                       << form << (undo ? ", undo" : ", no undo") << (runs ? ", runs" : ", no runs")
                       << (tableBefore ? ", table before" : ", table within"));
          // A class whose name comes before that of its table of originals hears of the abort
          // before the table does.
          const std::string name = tableBefore ? "Acres" : "Parcels";
          TempWorkspace workspace(form);
          const ITablePtr table =
              MakeParcels(workspace, {u"Ann", u"Bob", u"Cem", u"Dan"}, FromUtf8(name));
          if (!runs) {
            ASSERT_OK(workspace->ExecuteSQL(u"PRAGMA journal_mode = DELETE"));
          }
          const ITableWriteImplPtr log(table);
          const auto edit = workspace.As<IWorkspaceEdit2>();
          ASSERT_OK(edit->StartEditing(ToVariantBool(undo)));
          if (tableBefore) {
            StoreOwner(table, 4, u"Fay");
            ASSERT_OK(log->LogOriginalUpdatedRows());
          }
          StoreOwner(table, 1, u"Dee");
          ASSERT_OK(edit->StartEditOperation());
          StoreOwner(table, 2, u"Eve");
          IRowPtr row;
          ASSERT_OK(table->GetRow(3, &row));
          ASSERT_OK(row->Delete());
          ASSERT_OK(log->LogOriginalUpdatedRows());
          ASSERT_OK(edit->AbortEditOperation());
          ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
          EXPECT_EQ(workspace.PlainSql("SELECT OBJECTID, Owner FROM ORG_" + name + " ORDER BY 1"),
                    tableBefore ? "1|Ann\n2|Bob\n3|Cem\n4|Dan" : "1|Ann\n2|Bob\n3|Cem");
          EXPECT_EQ(workspace.PlainSql("SELECT OBJECTID, Owner FROM " + name + " ORDER BY 1"),
                    tableBefore ? "1|Dee\n2|Bob\n3|Cem\n4|Fay" : "1|Dee\n2|Bob\n3|Cem\n4|Dan");
        }
      }
    }
  }
}

// The originals logged within an operation stay when it is undone, and when it is redone, and a log
// made after an undo leaves it to be redone: the log is no part of any operation.
TEST(OriginalRows, LoggedWithinAnOperationStayWhenItIsUndoneOrRedone) {
  for (const SchemaForm form : kBothSchemaForms) {
    for (const bool redo : {false, true}) {
      SCOPED_TRACE(testing::Message() << form << (redo ? ", redone" : ", undone"));
      TempWorkspace workspace(form);
      const ITablePtr table = MakeParcels(workspace, {u"Ann", u"Bob", u"Cem"});
      const ITableWriteImplPtr log(table);
      const auto edit = workspace.As<IWorkspaceEdit2>();
      ASSERT_OK(edit->StartEditing(VARIANT_TRUE));
      for (const auto& [oid, owner] : {std::pair{1, u"Dee"}, {2, u"Eve"}}) {
        ASSERT_OK(edit->StartEditOperation());
        StoreOwner(table, oid, owner);
        ASSERT_OK(log->LogOriginalUpdatedRows());
        ASSERT_OK(edit->StopEditOperation());
      }
      StoreOwner(table, 3, u"Fay");
      ASSERT_OK(edit->UndoEditOperation());
      if (redo) {
        ASSERT_OK(log->LogOriginalUpdatedRows());
        EXPECT_TRUE(FlagOf(edit, &IWorkspaceEdit::HasRedos));
        ASSERT_OK(edit->RedoEditOperation());
      }
      ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
      EXPECT_EQ(workspace.PlainSql("SELECT OBJECTID, Owner FROM ORG_Parcels ORDER BY 1"),
                redo ? "1|Ann\n2|Bob\n3|Cem" : "1|Ann\n2|Bob");
      EXPECT_EQ(workspace.PlainSql("SELECT OBJECTID, Owner FROM Parcels ORDER BY 1"),
                redo ? "1|Dee\n2|Eve\n3|Fay" : "1|Dee\n2|Bob\n3|Fay");
    }
  }
}

// A caller may read the table of originals that an operation made. Should the operation be
// aborted, its table goes with it, and the originals logged within it are logged again into a table
// made anew, as are those logged later: the object that the caller holds stands for no table.
TEST(OriginalRows, GoIntoATableMadeAnewWhenTheOneThatAnAbortTookIsHeldOpen) {
  for (const SchemaForm form : kBothSchemaForms) {
    SCOPED_TRACE(testing::Message() << form);
    TempWorkspace workspace(form);
    const ITablePtr table = MakeParcels(workspace, {u"Ann", u"Bob", u"Cem"});
    const ITableWriteImplPtr log(table);
    const auto edit = workspace.As<IWorkspaceEdit2>();
    ASSERT_OK(edit->StartEditing(VARIANT_TRUE));
    ASSERT_OK(edit->StartEditOperation());
    StoreOwner(table, 1, u"Dee");
    ASSERT_OK(log->LogOriginalUpdatedRows());
    ITablePtr held;
    ASSERT_OK(workspace.Features()->OpenTable(u"ORG_Parcels", &held));
    EXPECT_EQ(CountRows(held), 1);
    EXPECT_OK(edit->AbortEditOperation());
    StoreOwner(table, 2, u"Eve");
    EXPECT_OK(log->LogOriginalUpdatedRows());
    ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
    EXPECT_EQ(workspace.PlainSql("SELECT OBJECTID, Owner FROM ORG_Parcels ORDER BY 1"),
              "1|Ann\n2|Bob");
    ITablePtr again;
    ASSERT_OK(workspace.Features()->OpenTable(u"ORG_Parcels", &again));
    EXPECT_FALSE(IsSameObject(again, held));
  }
}

constexpr GUID kOwnerSwap = "{8E3B5C14-7A2D-4F69-B0C1-3D9E6A48F215}"_guid;

/// An extension that has a search for Ann's parcels find Bob's instead, and refuses to look at a
/// search for Cem's.
class OwnerSwap final : public Implements<IClassExtension, IQueryFilterExtension> {
 public:
  HRESULT Init(IClassExtensionHost*, IPropertySet*) override { return S_OK; }
  HRESULT Shutdown() override { return S_OK; }
  HRESULT PrepareQueryFilter(IQueryFilter* filter, VARIANT_BOOL recycling,
                             IQueryFilter** replacement) override {
    recyclingAsked.push_back(recycling != VARIANT_FALSE);
    const String where(TextOf(filter, &IQueryFilter::get_WhereClause));
    if (where == u"Owner = 'Cem'") return E_FAIL;
    if (where != u"Owner = 'Ann'") return S_OK;
    IQueryFilterPtr swapped;
    RETURN_IF_FAILED(CloneObject(filter, &swapped));
    RETURN_IF_FAILED(swapped->put_WhereClause(u"Owner = 'Bob'"));
    return Answer(replacement, swapped);
  }

  static inline std::vector<bool> recyclingAsked;
};

// The class's extension may hand a search another filter, which is then used as it is; a hook that
// fails, or hands none back, leaves the search its own. An update cursor does not ask it.
TEST(ClassCursors, SearchWithTheFilterThatTheExtensionPrefers) {
  const auto registered = RegisterClass<OwnerSwap>(kOwnerSwap);
  TempWorkspace workspace;
  const ITablePtr table = MakeParcels(workspace, {u"Ann", u"Bob", u"Cem"});
  ASSERT_OK(IClassSchemaEditPtr(table)->AlterClassExtensionCLSID(MakeUID(kOwnerSwap), nullptr));
  OwnerSwap::recyclingAsked.clear();
  const auto found = [&](TextView where, VARIANT_BOOL recycling) {
    ICursorPtr cursor;
    EXPECT_OK(table->Search(MakeQueryFilter(where), recycling, &cursor));
    return cursor ? ReadRows(cursor) : ValueRows{};
  };
  EXPECT_EQ(found(u"Owner = 'Ann'", VARIANT_TRUE), (ValueRows{{Variant(2), Variant(u"Bob")}}));
  EXPECT_EQ(found(u"Owner = 'Cem'", VARIANT_FALSE), (ValueRows{{Variant(3), Variant(u"Cem")}}));
  EXPECT_EQ(found(u"Owner = 'Bob'", VARIANT_TRUE), (ValueRows{{Variant(2), Variant(u"Bob")}}));
  EXPECT_EQ(OwnerSwap::recyclingAsked, (std::vector<bool>{true, false, true}));

  ICursorPtr update;
  ASSERT_OK(table->Update(MakeQueryFilter(u"Owner = 'Ann'"), VARIANT_FALSE, &update));
  EXPECT_EQ(ReadRows(update), (ValueRows{{Variant(1), Variant(u"Ann")}}));
  EXPECT_EQ(OwnerSwap::recyclingAsked.size(), 3u);
}

// An update cursor stamps each row that it writes with its editor and the time, and storage stores
// them also when the cursor was asked for other fields only, as it does for a row that was fetched
// with other fields only and is stored, alone or in a set, at once or from the edit session's list;
// the creator stays as it was. The caller's filter is left as it was.
TEST(ClassCursors, StampEveryRowThatAnUpdateWritesWhateverFieldsItNames) {
  enum class Way { kUpdateCursor, kSearchedUpdate, kStoreOfAFetchedRow, kWriteOfAFetchedRow };
  const struct {
    Way way;
    bool inSession;
    const char16_t* subFields;
  } cases[] = {
      {Way::kUpdateCursor, false, u"Owner"},        {Way::kSearchedUpdate, false, u"Owner"},
      {Way::kUpdateCursor, true, u"Owner"},         {Way::kSearchedUpdate, true, u"Owner"},
      {Way::kUpdateCursor, false, u"Owner,edited"}, {Way::kStoreOfAFetchedRow, false, u"Owner"},
      {Way::kStoreOfAFetchedRow, true, u"Owner"},   {Way::kWriteOfAFetchedRow, false, u"Owner"},
      {Way::kWriteOfAFetchedRow, true, u"Owner"}};
  for (const auto& [way, inSession, subFields] : cases) {
    const std::string label = std::to_string(static_cast<int>(way)) + (inSession ? " in" : " out") +
                              " " + ToUtf8(subFields);
    TempWorkspace workspace(SchemaForm::kCatalog);
    const ITablePtr table =
        workspace.CreateTable(u"Parcels",
                              WithEditTrackingFields({MakeOIDField(u"OBJECTID"),
                                                      MakeField(u"Owner", qeltFieldTypeString)}),
                              kObjectClass);
    TrackEdits(table);
    InsertRow(table, {{u"Owner", u"Ann"}});
    workspace.PlainSql(
        "UPDATE Parcels SET Creator = 'maker', Created = 5, Editor = 'earlier', Edited = 5");

    const auto edit = workspace.As<IWorkspaceEdit2>();
    if (inSession) {
      ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
      ASSERT_OK(edit->StartEditOperation());
    }
    const IQueryFilterPtr filter = MakeQueryFilter({}, subFields);
    if (way == Way::kUpdateCursor) {
      ICursorPtr cursor;
      ASSERT_OK(table->Update(filter, VARIANT_TRUE, &cursor));
      IRowPtr row;
      ASSERT_EQ(cursor->NextRow(&row), S_OK);
      ASSERT_OK(PutValueNamed(row, u"Owner", Variant(u"Bob")));
      ASSERT_OK(cursor->UpdateRow(row));
    } else if (way == Way::kSearchedUpdate) {
      IRowBufferPtr buffer;
      ASSERT_OK(table->CreateRowBuffer(&buffer));
      ASSERT_OK(PutValueNamed(buffer, u"Owner", Variant(u"Bob")));
      ASSERT_OK(table->UpdateSearchedRows(filter, buffer));
    } else {
      // A session fetches whole rows, but for a recycling search.
      ICursorPtr cursor;
      ASSERT_OK(table->Search(filter, ToVariantBool(inSession), &cursor));
      IRowPtr row;
      ASSERT_EQ(cursor->NextRow(&row), S_OK);
      ASSERT_OK(PutValueNamed(row, u"Owner", Variant(u"Bob")));
      if (way == Way::kStoreOfAFetchedRow) {
        ASSERT_OK(row->Store());
      } else {
        ISetPtr rows;
        ASSERT_OK(CreateObject(kSetClass, &rows));
        ASSERT_OK(rows->Add(row));
        ASSERT_OK(ITableWrite2Ptr(table)->WriteRows(rows));
      }
    }
    if (inSession) {
      ASSERT_OK(edit->StopEditOperation());
      ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
    }
    EXPECT_EQ(TextOf(filter, &IQueryFilter::get_SubFields), subFields) << label;
    EXPECT_EQ(workspace.PlainSql("SELECT Owner, Creator, Created = 5, Editor = upper(Editor) AND "
                                 "Editor <> 'EARLIER', Edited <> 5 FROM Parcels"),
              "Bob|maker|1|1|1")
        << label;
  }
}

// A row fetched with some of its fields only and stored in an edit operation is stamped, and an
// undo of the operation takes the row back whole, the stamp with it.
TEST(ClassCursors, UndoTheStoreOfARowFetchedWithSomeFieldsOnly) {
  TempWorkspace workspace(SchemaForm::kCatalog);
  const ITablePtr table =
      workspace.CreateTable(u"Parcels",
                            {MakeOIDField(u"OBJECTID"), MakeField(u"Owner", qeltFieldTypeString),
                             MakeField(u"Editor", qeltFieldTypeString, {.length = 255})},
                            kObjectClass);
  ASSERT_OK(IClassSchemaEdit4Ptr(table)->put_EditorFieldName(u"Editor"));
  InsertRow(table, {{u"Owner", u"Ann"}});
  workspace.PlainSql("UPDATE Parcels SET Editor = 'earlier'");
  const auto edit = workspace.As<IWorkspaceEdit2>();
  ASSERT_OK(edit->StartEditing(VARIANT_TRUE));
  ASSERT_OK(edit->StartEditOperation());
  ICursorPtr cursor;
  ASSERT_OK(table->Search(MakeQueryFilter({}, u"Owner"), VARIANT_TRUE, &cursor));
  IRowPtr row;
  ASSERT_EQ(cursor->NextRow(&row), S_OK);
  ASSERT_OK(PutValueNamed(row, u"Owner", Variant(u"Bob")));
  ASSERT_OK(row->Store());
  ASSERT_OK(edit->StopEditOperation());
  cursor = nullptr;
  row = nullptr;
  const auto stored = [&] {
    IRowPtr fetched;
    EXPECT_OK(table->GetRow(1, &fetched));
    return fetched ? ToUtf8(TextOf(ValueNamed(fetched, u"Owner"))) + " " +
                         ToUtf8(TextOf(ValueNamed(fetched, u"Editor")))
                   : std::string();
  };
  EXPECT_NE(stored(), "Bob earlier");
  EXPECT_EQ(stored().substr(0, 4), "Bob ");
  ASSERT_OK(edit->UndoEditOperation());
  EXPECT_EQ(stored(), "Ann earlier");
  ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(workspace.PlainSql("SELECT Owner, Editor FROM Parcels"), "Ann|earlier");
}

// The rules that run on an update read and set fields that an update cursor's filter may not name:
// each row that it writes is read and stored whole, whichever fields the caller asked for. So too
// when every row is given a new global id.
TEST(ClassCursors, RunTheRulesOfEveryRowThatAnUpdateWritesWhateverFieldsItNames) {
  enum class Way { kUpdateCursor, kSearchedUpdate, kNewGlobalIds };
  for (const Way way : {Way::kUpdateCursor, Way::kSearchedUpdate, Way::kNewGlobalIds}) {
    for (const bool inSession : {false, true}) {
      const std::string label =
          std::to_string(static_cast<int>(way)) + (inSession ? " in a session" : " outside");
      TempWorkspace workspace(SchemaForm::kCatalog);
      const ITablePtr table = workspace.CreateTable(
          u"Wells",
          {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
           MakeField(u"Depth", qeltFieldTypeInteger), MakeField(u"Width", qeltFieldTypeInteger),
           MakeField(u"Label", qeltFieldTypeString), MakeField(u"Copy", qeltFieldTypeGUID)},
          kObjectClass);
      AddCalculationRule(table, u"Label", u"return $feature.Depth + '/' + $feature.Width",
                         {qeltARTEInsert, qeltARTEUpdate});
      InsertRow(table, {{u"Depth", Variant(3)}, {u"Width", Variant(2)}});
      ASSERT_EQ(workspace.PlainSql("SELECT Label FROM Wells"), "3/2");
      workspace.PlainSql("UPDATE Wells SET Label = NULL");

      const auto edit = workspace.As<IWorkspaceEdit2>();
      if (inSession) {
        ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
        ASSERT_OK(edit->StartEditOperation());
      }
      const IQueryFilterPtr filter = MakeQueryFilter({}, u"Depth");
      if (way == Way::kSearchedUpdate) {
        IRowBufferPtr buffer;
        ASSERT_OK(table->CreateRowBuffer(&buffer));
        ASSERT_OK(PutValueNamed(buffer, u"Depth", Variant(7)));
        EXPECT_OK(table->UpdateSearchedRows(filter, buffer)) << label;
      } else if (way == Way::kUpdateCursor) {
        ICursorPtr cursor;
        ASSERT_OK(table->Update(filter, VARIANT_TRUE, &cursor));
        IRowPtr row;
        ASSERT_EQ(cursor->NextRow(&row), S_OK);
        ASSERT_OK(PutValueNamed(row, u"Depth", Variant(7)));
        EXPECT_OK(cursor->UpdateRow(row)) << label;
      } else {
        EXPECT_OK(ImplementationOf<FdbClass>(table.Get())->UpdateSetGlobalIDs(u"Copy")) << label;
      }
      if (inSession) {
        ASSERT_OK(edit->StopEditOperation());
        ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
      }
      EXPECT_EQ(TextOf(filter, &IQueryFilter::get_SubFields), u"Depth") << label;
      EXPECT_EQ(workspace.PlainSql("SELECT Depth, Width, Label, length(Copy) FROM Wells"),
                way == Way::kNewGlobalIds ? "3|2|3/2|38" : "7|2|7/2|NULL")
          << label;
    }
  }
}

// A row fetched with some fields only has no place for what a rule sets outside them, nor the
// values that the rule reads there: its store is refused, naming the field, and leaves nothing
// stored or waiting to be, in a session and outside one. The same row fetched whole is stored.
TEST(ClassCursors, RefuseToStoreARowThatCantHoldWhatItsRuleSets) {
  for (const bool inSession : {false, true}) {
    SCOPED_TRACE(inSession ? "in a session" : "outside");
    TempWorkspace workspace(SchemaForm::kCatalog);
    const ITablePtr table = workspace.CreateTable(
        u"Wells",
        {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
         MakeField(u"Depth", qeltFieldTypeInteger), MakeField(u"Width", qeltFieldTypeInteger),
         MakeField(u"Label", qeltFieldTypeString)},
        kObjectClass);
    AddCalculationRule(table, u"Label", u"return $feature.Depth + '/' + $feature.Width",
                       {qeltARTEUpdate});
    InsertRow(table, {{u"Depth", Variant(3)}, {u"Width", Variant(2)}});

    const auto edit = workspace.As<IWorkspaceEdit2>();
    if (inSession) {
      ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
      ASSERT_OK(edit->StartEditOperation());
    }
    ICursorPtr cursor;
    ASSERT_OK(table->Search(MakeQueryFilter({}, u"Depth"), VARIANT_TRUE, &cursor));
    IRowPtr row;
    ASSERT_EQ(cursor->NextRow(&row), S_OK);
    ASSERT_OK(PutValueNamed(row, u"Depth", Variant(7)));
    EXPECT_EQ(row->Store(), kErrorFieldNotFound);
    EXPECT_THAT(TakeErrorText(), testing::HasSubstr("Label"));
    cursor = nullptr;
    row = nullptr;
    if (inSession) {
      ASSERT_OK(edit->StopEditOperation());
      EXPECT_EQ(FlagOf(edit, &IWorkspaceEdit::HasEdits), false);
      ASSERT_OK(edit->StartEditOperation());
    }
    EXPECT_EQ(workspace.PlainSql("SELECT Depth, Width, Label FROM Wells"), "3|2|NULL");

    ASSERT_OK(table->GetRow(1, &row));
    ASSERT_OK(PutValueNamed(row, u"Depth", Variant(8)));
    EXPECT_OK(row->Store());
    if (inSession) {
      ASSERT_OK(edit->StopEditOperation());
      ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
    }
    EXPECT_EQ(workspace.PlainSql("SELECT Depth, Width, Label FROM Wells"), "8|2|8/2");
  }
}

// A row that an edit session may pool is fetched whole, whatever fields the caller named, but the
// caller's filter is left as it was; a recycling search, or one outside a session, fetches only
// what it names.
TEST(SessionCursors, FetchWholeRowsThatThePoolMayKeep) {
  TempWorkspace workspace;
  const ITablePtr table =
      workspace.CreateTable(u"Parcels",
                            {MakeOIDField(u"OBJECTID"), MakeField(u"Owner", qeltFieldTypeString),
                             MakeField(u"Note", qeltFieldTypeString)},
                            kObjectClass);
  InsertRow(table, {{u"Owner", u"Ann"}, {u"Note", u"corner"}});
  const auto noteFetched = [&](VARIANT_BOOL recycling) {
    const IQueryFilterPtr filter = MakeQueryFilter({}, u"Owner");
    ICursorPtr cursor;
    EXPECT_OK(table->Search(filter, recycling, &cursor));
    IRowPtr row;
    EXPECT_EQ(cursor->NextRow(&row), S_OK);
    EXPECT_EQ(TextOf(filter, &IQueryFilter::get_SubFields), u"Owner");
    return row && TextOf(ValueNamed(row, u"Note")) == u"corner";
  };
  EXPECT_FALSE(noteFetched(VARIANT_FALSE));
  const auto edit = workspace.As<IWorkspaceEdit2>();
  ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
  EXPECT_TRUE(noteFetched(VARIANT_FALSE));
  EXPECT_FALSE(noteFetched(VARIANT_TRUE));
  ASSERT_OK(edit->StopEditing(VARIANT_FALSE));
}

TEST(SessionCursors, WriteWhatAnOperationCanTakeBack) {
  TempWorkspace workspace;
  const ITablePtr table = MakeParcels(workspace, {u"Ann", u"Bob"});
  const auto edit = workspace.As<IWorkspaceEdit2>();
  ASSERT_OK(edit->StartEditing(VARIANT_TRUE));

  ASSERT_OK(edit->StartEditOperation());
  ASSERT_OK(table->UpdateSearchedRows(MakeQueryFilter(u"OBJECTID = 1", u"Owner"), [&] {
    IRowBufferPtr buffer;
    EXPECT_OK(table->CreateRowBuffer(&buffer));
    EXPECT_OK(PutValueNamed(buffer, u"Owner", Variant(u"Dee")));
    return buffer;
  }()));
  InsertRow(table, {{u"Owner", u"Eve"}});
  ASSERT_OK(edit->StopEditOperation());
  EXPECT_EQ(ReadRows(table, u"Owner"),
            (ValueRows{{Variant(u"Dee")}, {Variant(u"Bob")}, {Variant(u"Eve")}}));

  ASSERT_OK(edit->UndoEditOperation());
  EXPECT_EQ(ReadRows(table, u"Owner"), (ValueRows{{Variant(u"Ann")}, {Variant(u"Bob")}}));
  ASSERT_OK(edit->RedoEditOperation());
  ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(workspace.PlainSql("SELECT OBJECTID, Owner FROM Parcels ORDER BY OBJECTID"),
            "1|Dee\n2|Bob\n3|Eve");
}

// A row fetched before a field was deleted, and written in a set after, stores what was given to
// the fields that it carries, with the editor's stamp where the class tracks editors; so too when
// the set also holds a row fetched with some fields only. Only the catalog form tracks editors.
TEST(ClassCursors, WriteASetWithARowFetchedBeforeAFieldWasDeleted) {
  for (const auto& [form, tracked] : kTrackingCases) {
    for (const bool mixed : {false, true}) {
      const std::string label = NameOf(form, tracked) + (mixed ? ", mixed" : ", alone");
      TempWorkspace workspace(form);
      const ITablePtr table = workspace.CreateTable(
          u"Parcels",
          {MakeOIDField(u"OBJECTID"), MakeField(u"Extra", qeltFieldTypeInteger),
           MakeField(u"Owner", qeltFieldTypeString),
           MakeField(u"Editor", qeltFieldTypeString, {.length = 255})},
          kObjectClass);
      if (tracked) {
        ASSERT_OK(IClassSchemaEdit4Ptr(table)->put_EditorFieldName(u"Editor"));
      }
      InsertRow(table, {{u"Extra", Variant(7)}, {u"Owner", u"Ann"}});
      InsertRow(table, {{u"Extra", Variant(8)}, {u"Owner", u"Cem"}});
      workspace.PlainSql("UPDATE Parcels SET Editor = 'earlier'");

      IRowPtr old;
      ASSERT_OK(table->GetRow(1, &old));
      int32_t extra = -1;
      ASSERT_OK(table->FindField(u"Extra", &extra));
      IFieldPtr field;
      ASSERT_OK(ObjectOf(table, &ITable::get_Fields)->get_Field(extra, &field));
      ASSERT_OK(table->DeleteField(field));
      ASSERT_OK(PutValueNamed(old, u"Owner", Variant(u"Bob")));
      ISetPtr rows;
      ASSERT_OK(CreateObject(kSetClass, &rows));
      ASSERT_OK(rows->Add(old));
      ICursorPtr cursor;
      IRowPtr some;
      if (mixed) {
        ASSERT_OK(
            table->Search(MakeQueryFilter(u"OBJECTID = 2", u"Owner"), VARIANT_FALSE, &cursor));
        ASSERT_EQ(cursor->NextRow(&some), S_OK);
        ASSERT_OK(PutValueNamed(some, u"Owner", Variant(u"Dan")));
        ASSERT_OK(rows->Add(some));
      }
      ASSERT_OK(ITableWrite2Ptr(table)->WriteRows(rows)) << label;
      const std::string stamped = tracked ? "1" : "0";
      EXPECT_EQ(workspace.PlainSql("SELECT OBJECTID, Owner, Editor <> 'earlier' AND Editor = "
                                   "upper(Editor) FROM Parcels ORDER BY OBJECTID"),
                "1|Bob|" + stamped + "\n2|" + (mixed ? "Dan|" + stamped : std::string("Cem|0")))
          << label;
    }
  }
}

// A buffer of another class gives each field the value at the field's own place, whatever its
// fields are named.
TEST_F(SearchedUpdates, TakeTheValuesOfABufferOfAnotherClassByPlace) {
  const ITablePtr other = workspace_.CreateTable(
      u"Others", {MakeOIDField(u"OBJECTID"), MakeField(u"Holder", qeltFieldTypeString),
                  MakeField(u"Size", qeltFieldTypeDouble)});
  IRowBufferPtr buffer;
  ASSERT_OK(other->CreateRowBuffer(&buffer));
  ASSERT_OK(PutValueNamed(buffer, u"Holder", Variant(u"Yan")));
  ASSERT_OK(PutValueNamed(buffer, u"Size", Variant(4.0)));
  ASSERT_OK(table_->UpdateSearchedRows(MakeQueryFilter(u"Area > 3"), buffer));
  EXPECT_EQ(Stored(), "1|Ann|1.5\n2|Bob|2.5\n3|Yan|4.0");
}

// A buffer made before a field was deleted or added holds each field at its own place: a searched
// update takes from it, by name, the value of each field that it writes, and writes no field that
// the buffer does not have.
TEST(SearchedUpdateBuffers, GiveEachFieldItsOwnValueAfterTheFieldsChanged) {
  for (const SchemaForm form : kBothSchemaForms) {
    for (const bool deleted : {true, false}) {
      for (const char16_t* subFields : {u"Owner, Area", u"*", u""}) {
        const std::string label = ToUtf8(subFields) + (deleted ? " deleted" : " added") +
                                  (form == SchemaForm::kCatalog ? " catalog" : " per kind");
        TempWorkspace workspace(form);
        const ITablePtr table = workspace.CreateTable(
            u"Parcels",
            {MakeOIDField(u"OBJECTID"), MakeField(u"Extra", qeltFieldTypeInteger),
             MakeField(u"Owner", qeltFieldTypeString), MakeField(u"Area", qeltFieldTypeDouble)});
        InsertRow(table, {{u"Extra", Variant(7)}, {u"Owner", u"Ann"}, {u"Area", Variant(1.5)}});
        IRowBufferPtr buffer;
        ASSERT_OK(table->CreateRowBuffer(&buffer));
        ASSERT_OK(PutValueNamed(buffer, u"Extra", Variant(8)));
        ASSERT_OK(PutValueNamed(buffer, u"Owner", Variant(u"Zed")));
        ASSERT_OK(PutValueNamed(buffer, u"Area", Variant(9.5)));
        if (deleted) {
          ASSERT_OK(table->DeleteField(FieldNamed(ObjectOf(table, &ITable::get_Fields), u"Extra")));
        } else {
          ASSERT_OK(table->AddField(MakeField(u"Later", qeltFieldTypeInteger)));
          workspace.PlainSql("UPDATE Parcels SET Later = 3");
        }
        ASSERT_OK(table->UpdateSearchedRows(MakeQueryFilter({}, subFields), buffer)) << label;
        EXPECT_EQ(workspace.PlainSql(deleted ? "SELECT Owner, Area FROM Parcels"
                                             : "SELECT Owner, Area, Extra, Later FROM Parcels"),
                  deleted ? "Zed|9.5"
                          : std::string("Zed|9.5|") +
                                (TextView(subFields) == u"Owner, Area" ? "7" : "8") + "|3")
            << label;
      }
    }
  }
}

}  // namespace
}  // namespace morvath
