// An update cursor handed a row that is not its own current row: one fetched before the class's
// fields changed or before the row was stored again, one fetched with other fields, one of another
// class; and an insert cursor handed a buffer made before a field was deleted. The stored row is
// read back with SQLite alone.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morvath/core/fields/field_access.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/editing/class_events.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/platform/com/connections.h"
#include "morvath/platform/com/implements.h"
#include "support/calculation_rules.h"
#include "support/edit_cases.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

/// Adds a calculation rule that raises Seq by one on every update.
void AddRaisingRule(ITable* table) {
  AddCalculationRule(table, u"Seq", u"return $feature.Seq + 1", {qeltARTEUpdate});
}

/// A class whose rows store themselves in an edit session, as its rule runs on updates: one row,
/// with Seq 0, Owner "Ann" and Extra 1.
ITablePtr RuledParcels(TempWorkspace& workspace) {
  const ITablePtr table = workspace.CreateTable(
      u"Parcels",
      {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
       MakeField(u"Seq", qeltFieldTypeInteger), MakeField(u"Owner", qeltFieldTypeString),
       MakeField(u"Extra", qeltFieldTypeInteger)},
      kObjectClass);
  AddRaisingRule(table);
  InsertRow(table, {{u"Seq", Variant(0)}, {u"Owner", u"Ann"}, {u"Extra", Variant(1)}});
  return table;
}

/// Opens an update cursor with `subFields`, fetches its first row and hands it `given` instead,
/// outside an edit session or in an edit operation.
HRESULT UpdateInPlaceOfOwn(TempWorkspace& workspace, ITable* table, IRow* given, TextView subFields,
                           bool recycling, EditMode mode = EditMode::kOutside) {
  RETURN_IF_FAILED(StartEdits(workspace, mode));
  {
    ICursorPtr cursor;
    RETURN_IF_FAILED(table->Update(MakeQueryFilter(u"OBJECTID = 1", subFields),
                                   recycling ? VARIANT_TRUE : VARIANT_FALSE, &cursor));
    IRowPtr own;
    if (cursor->NextRow(&own) != S_OK) return E_FAIL;
    RETURN_IF_FAILED(cursor->UpdateRow(given));
  }
  return StopEdits(workspace, mode);
}

// The rules that ran on a row before it was handed to an update cursor in place of the cursor's
// own row do not run again as it is written, whether the row's fields are its class's as they are
// now or not; a row on which they did not run has them run once.
TEST(GivenUpdateRows, RulesThatRanOnTheGivenRowRunNoMore) {
  enum class Given { kCurrent, kWholeBeforeAField, kSomeFieldsBeforeAField };
  constexpr const char* kNames[] = {"current", "whole, before a field was added",
                                    "some fields, before a field was added"};
  for (const Given given :
       {Given::kCurrent, Given::kWholeBeforeAField, Given::kSomeFieldsBeforeAField}) {
    for (const bool evaluated : {false, true}) {
      for (const bool recycling : {false, true}) {
        SCOPED_TRACE(std::string(kNames[static_cast<int>(given)]) +
                     (evaluated ? ", evaluated" : "") + (recycling ? ", recycling" : ""));
        TempWorkspace workspace(SchemaForm::kCatalog);
        const ITablePtr table = workspace.CreateTable(
            u"Parcels",
            {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
             MakeField(u"Seq", qeltFieldTypeInteger), MakeField(u"Owner", qeltFieldTypeString)},
            kObjectClass);
        ASSERT_NO_FATAL_FAILURE(AddRaisingRule(table));
        InsertRow(table, {{u"Seq", Variant(0)}, {u"Owner", u"Ann"}});
        IRowPtr row;
        if (given == Given::kSomeFieldsBeforeAField) {
          ICursorPtr search;
          ASSERT_OK(
              table->Search(MakeQueryFilter(u"OBJECTID = 1", u"Seq"), VARIANT_FALSE, &search));
          ASSERT_EQ(search->NextRow(&row), S_OK);
        } else {
          ASSERT_OK(table->GetRow(1, &row));
        }
        if (given != Given::kCurrent) {
          ASSERT_OK(table->AddField(MakeField(u"Note", qeltFieldTypeString)));
        }
        ASSERT_OK(PutValueNamed(row, u"Seq", Variant(10)));
        if (evaluated) {
          ASSERT_OK(IAttributeRulesPtr(table)->EvaluateAttributeRules(row, qeltARTEUpdate));
          ASSERT_EQ(ValueNamed(row, u"Seq").AsInt32(-1), 11);
        }
        ASSERT_OK(UpdateInPlaceOfOwn(workspace, table, row, u"*", recycling));
        EXPECT_EQ(workspace.PlainSql("SELECT Seq, Owner FROM Parcels"), "11|Ann");
        // The row's own markers are the caller's still.
        const IRowInternalPtr markers(row);
        ASSERT_TRUE(markers);
        EXPECT_EQ(FlagOf(markers, &IRowInternal::get_CalculationRulesDone), evaluated);
      }
    }
  }
}

// Another object of the cursor's current row, fetched before the row was stored again, gives the
// write its changed values only, and the rules that ran on it run no more: outside an edit session,
// where storage's cursor writes, and in an operation, where the rows of a class with rules are
// stored one by one.
TEST(GivenUpdateRows, AnEarlierObjectOfTheCurrentRowGivesItsChangesOnly) {
  for (const bool evaluated : {false, true}) {
    for (const EditMode mode : kEditModes) {
      SCOPED_TRACE(std::string(evaluated ? "evaluated, " : "") + NameOf(mode));
      TempWorkspace workspace(SchemaForm::kCatalog);
      ITablePtr table;
      ASSERT_NO_FATAL_FAILURE(table = RuledParcels(workspace));
      IRowPtr earlier;
      ASSERT_OK(table->GetRow(1, &earlier));
      IRowPtr meanwhile;
      ASSERT_OK(table->GetRow(1, &meanwhile));
      ASSERT_OK(PutValueNamed(meanwhile, u"Extra", Variant(2)));
      ASSERT_OK(meanwhile->Store());

      ASSERT_OK(PutValueNamed(earlier, u"Owner", Variant(u"Bob")));
      ASSERT_OK(PutValueNamed(earlier, u"Seq", Variant(10)));
      if (evaluated) {
        ASSERT_OK(IAttributeRulesPtr(table)->EvaluateAttributeRules(earlier, qeltARTEUpdate));
      }
      ASSERT_OK(UpdateInPlaceOfOwn(workspace, table, earlier, u"*", false, mode));
      EXPECT_EQ(workspace.PlainSql("SELECT Seq, Owner, Extra FROM Parcels"), "11|Bob|2");
    }
  }
}

// A row or a buffer of another class, on which that class's rules ran, is written with the rules of
// the class that it is written to all the same, and keeps its own markers: outside an edit session,
// where storage's cursors write, and in an operation, where the generic cursor stores a row of the
// class in its place.
TEST(GivenUpdateRows, TheRulesThatRanForAnotherClassDoNotStandForTheClassWritten) {
  for (const EditMode mode : kEditModes) {
    for (const bool inserted : {false, true}) {
      SCOPED_TRACE(std::string(inserted ? "inserted, " : "updated, ") + NameOf(mode));
      TempWorkspace workspace(SchemaForm::kCatalog);
      std::vector<ITablePtr> classes;
      for (const char16_t* name : {u"Parcels", u"Others"}) {
        classes.push_back(workspace.CreateTable(
            name,
            {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
             MakeField(u"Seq", qeltFieldTypeInteger), MakeField(u"Owner", qeltFieldTypeString)},
            kObjectClass));
        AddCalculationRule(classes.back(), u"Seq", u"return $feature.Seq + 1",
                           {qeltARTEInsert, qeltARTEUpdate});
        InsertRow(classes.back(), {{u"Seq", Variant(0)}, {u"Owner", u"Ann"}});
      }
      const ITablePtr& parcels = classes[0];
      const ITablePtr& others = classes[1];
      IRowPtr other;
      ASSERT_OK(others->GetRow(1, &other));
      ASSERT_OK(PutValueNamed(other, u"Seq", Variant(10)));
      ASSERT_OK(IAttributeRulesPtr(others)->EvaluateAttributeRules(
          other, inserted ? qeltARTEInsert : qeltARTEUpdate));
      ASSERT_EQ(ValueNamed(other, u"Seq").AsInt32(-1), 11);

      if (inserted) {
        ASSERT_OK(StartEdits(workspace, mode));
        {
          ICursorPtr cursor;
          ASSERT_OK(parcels->Insert(VARIANT_TRUE, &cursor));
          Variant id;
          ASSERT_OK(cursor->InsertRow(other, &id));
          ASSERT_OK(cursor->Flush());
        }
        ASSERT_OK(StopEdits(workspace, mode));
      } else {
        ASSERT_OK(UpdateInPlaceOfOwn(workspace, parcels, other, u"*", false, mode));
      }
      EXPECT_EQ(workspace.PlainSql("SELECT Seq FROM Parcels ORDER BY OBJECTID DESC LIMIT 1"), "12");
      EXPECT_TRUE(FlagOf(IRowInternalPtr(other), &IRowInternal::get_CalculationRulesDone));
    }
  }
}

// A row or a buffer of a class with rules made before one of its fields was deleted, which carries
// a value given to that field, is refused by the update and the insert cursor, and nothing is
// written: outside an edit session, where storage's cursors write, and in an operation, where the
// rows of such a class are stored one by one, as a store of the row itself is refused.
TEST(GivenUpdateRows, AValueForAFieldDeletedSinceIsRefused) {
  for (const bool insert : {false, true}) {
    for (const EditMode mode : kEditModes) {
      SCOPED_TRACE(std::string(insert ? "insert, " : "update, ") + NameOf(mode));
      TempWorkspace workspace(SchemaForm::kCatalog);
      ITablePtr table;
      ASSERT_NO_FATAL_FAILURE(table = RuledParcels(workspace));
      IRowPtr earlier;
      if (insert) {
        IRowBufferPtr buffer;
        ASSERT_OK(table->CreateRowBuffer(&buffer));
        earlier = IRowPtr(buffer);
      } else {
        ASSERT_OK(table->GetRow(1, &earlier));
      }
      ASSERT_OK(table->DeleteField(FieldNamed(ObjectOf(table, &ITable::get_Fields), u"Extra")));
      ASSERT_OK(PutValueNamed(earlier, u"Owner", Variant(u"Bob")));
      ASSERT_OK(PutValueNamed(earlier, u"Extra", Variant(5)));

      ASSERT_OK(StartEdits(workspace, mode));
      HRESULT written = S_OK;
      if (insert) {
        ICursorPtr cursor;
        ASSERT_OK(table->Insert(VARIANT_FALSE, &cursor));
        Variant id;
        written = cursor->InsertRow(earlier, &id);
      } else {
        ICursorPtr cursor;
        ASSERT_OK(table->Update(MakeQueryFilter(u"OBJECTID = 1"), VARIANT_FALSE, &cursor));
        IRowPtr own;
        ASSERT_EQ(cursor->NextRow(&own), S_OK);
        written = cursor->UpdateRow(earlier);
      }
      EXPECT_EQ(written, kErrorFieldNotFound);
      ASSERT_OK(StopEdits(workspace, mode));
      EXPECT_EQ(workspace.PlainSql("SELECT group_concat(Seq || '|' || Owner) FROM Parcels"),
                "0|Ann");
    }
  }
}

// A row of another class that lacks the editor-tracking fields, handed to an update cursor of a
// class that tracks editors, is stored with the editor and the edit time of the update. A class
// that tracks no editor keeps the fields as they were. Only the catalog form tracks editors.
TEST(GivenUpdateRows, ARowOfAnotherClassWithoutTheTrackingFieldsIsStamped) {
  for (const auto& [form, tracked] : kTrackingCases) {
    for (const bool recycling : {false, true}) {
      for (const EditMode mode : kEditModes) {
        SCOPED_TRACE(NameOf(form, tracked) + ", " +
                     (recycling ? "recycling, " : "not recycling, ") + NameOf(mode));
        TempWorkspace workspace(form);
        const ITablePtr parcels = workspace.CreateTable(
            u"Parcels",
            {MakeOIDField(u"OBJECTID"), MakeField(u"Owner", qeltFieldTypeString),
             MakeField(u"Editor", qeltFieldTypeString, {.length = 255}),
             MakeField(u"EditedAt", qeltFieldTypeDate)},
            kObjectClass);
        if (tracked) {
          ASSERT_OK(IClassSchemaEdit4Ptr(parcels)->put_EditorFieldName(u"Editor"));
          ASSERT_OK(IClassSchemaEdit4Ptr(parcels)->put_EditedAtFieldName(u"EditedAt"));
        }
        InsertRow(parcels, {{u"Owner", u"Ann"}});
        workspace.PlainSql("UPDATE Parcels SET Editor = 'earlier', EditedAt = NULL");
        const ITablePtr plain = workspace.CreateTable(
            u"Plain", {MakeOIDField(u"OBJECTID"), MakeField(u"Owner", qeltFieldTypeString)},
            kObjectClass);
        InsertRow(plain, {{u"Owner", u"Cy"}});
        IRowPtr other;
        ASSERT_OK(plain->GetRow(1, &other));
        ASSERT_OK(PutValueNamed(other, u"Owner", Variant(u"Bob")));

        ASSERT_OK(UpdateInPlaceOfOwn(workspace, parcels, other, u"*", recycling, mode));
        EXPECT_EQ(
            workspace.PlainSql("SELECT Owner, Editor <> 'earlier' AND Editor = upper(Editor), "
                               "EditedAt IS NOT NULL FROM Parcels"),
            tracked ? "Bob|1|1" : "Bob|0|0");
        EXPECT_EQ(workspace.PlainSql("SELECT Owner FROM Plain"), "Cy");
      }
    }
  }
}

// An update cursor on some of the fields of a class that tracks editors, handed a row of the class
// fetched before a field was added or deleted, or fetched with other fields, stores the row's
// changed values with the editor's stamp.
TEST(GivenUpdateRows, ACursorOnSomeFieldsStampsAStaleRowOfItsClass) {
  enum class Stale { kWholeThenAdded, kWholeThenDeleted, kOtherFieldsThenAdded, kBeforeTheEditor };
  constexpr const char* kNames[] = {"whole, then a field added", "whole, then a field deleted",
                                    "other fields, then a field added",
                                    "whole, before the editor field"};
  for (const Stale stale : {Stale::kWholeThenAdded, Stale::kWholeThenDeleted,
                            Stale::kOtherFieldsThenAdded, Stale::kBeforeTheEditor}) {
    for (const bool recycling : {false, true}) {
      for (const EditMode mode : kEditModes) {
        SCOPED_TRACE(std::string(kNames[static_cast<int>(stale)]) +
                     (recycling ? ", recycling, " : ", ") + NameOf(mode));
        TempWorkspace workspace(SchemaForm::kCatalog);
        std::vector<IFieldPtr> fields = {
            MakeOIDField(u"OBJECTID"), MakeField(u"Owner", qeltFieldTypeString),
            MakeField(u"Note", qeltFieldTypeString), MakeField(u"Extra", qeltFieldTypeInteger)};
        const bool editorLater = stale == Stale::kBeforeTheEditor;
        if (!editorLater)
          fields.push_back(MakeField(u"Editor", qeltFieldTypeString, {.length = 255}));
        const ITablePtr table = workspace.CreateTable(u"Parcels", fields, kObjectClass);
        if (!editorLater) {
          ASSERT_OK(IClassSchemaEdit4Ptr(table)->put_EditorFieldName(u"Editor"));
        }
        InsertRow(table, {{u"Owner", u"Ann"}, {u"Note", u"first"}, {u"Extra", Variant(7)}});
        IRowPtr row;
        if (stale == Stale::kOtherFieldsThenAdded) {
          ICursorPtr search;
          ASSERT_OK(table->Search(MakeQueryFilter(u"OBJECTID = 1", u"Owner,Note"), VARIANT_FALSE,
                                  &search));
          ASSERT_EQ(search->NextRow(&row), S_OK);
        } else {
          ASSERT_OK(table->GetRow(1, &row));
        }
        switch (stale) {
          case Stale::kWholeThenAdded:
          case Stale::kOtherFieldsThenAdded:
            ASSERT_OK(table->AddField(MakeField(u"Later", qeltFieldTypeString)));
            break;
          case Stale::kWholeThenDeleted:
            ASSERT_OK(
                table->DeleteField(FieldAt(ObjectOf(table, &ITable::get_Fields), 3)));  // Extra
            break;
          case Stale::kBeforeTheEditor:
            ASSERT_OK(table->AddField(MakeField(u"Editor", qeltFieldTypeString, {.length = 255})));
            ASSERT_OK(IClassSchemaEdit4Ptr(table)->put_EditorFieldName(u"Editor"));
            break;
        }
        workspace.PlainSql("UPDATE Parcels SET Editor = 'earlier'");
        ASSERT_OK(PutValueNamed(row, u"Owner", Variant(u"Bob")));
        ASSERT_OK(PutValueNamed(row, u"Note", Variant(u"second")));

        ASSERT_OK(UpdateInPlaceOfOwn(workspace, table, row, u"Owner", recycling, mode));
        EXPECT_EQ(workspace.PlainSql("SELECT Owner, Note, Editor <> 'earlier' AND Editor = "
                                     "upper(Editor) FROM Parcels"),
                  "Bob|second|1");
      }
    }
  }
}

/// What the class's listeners heard of the rows created or changed: of each, its Owner, Area and
/// Note as it held them then, "-" for a field that it did not carry.
class HeardRows final : public Implements<IObjectClassEvents> {
 public:
  HRESULT OnCreate(IObject* object) override { return Hear("created", object); }
  HRESULT OnDelete(IObject*) override { return S_OK; }
  HRESULT OnChange(IObject* object) override { return Hear("changed", object); }

  std::string heard;

 private:
  HRESULT Hear(const char* what, IObject* object) {
    heard += what;
    for (const char16_t* name : {u"Owner", u"Area", u"Note"}) {
      const Variant value = ValueNamed(IRowPtr(object), name);
      heard += " " + (value.IsEmpty()  ? std::string("-")
                      : value.IsNull() ? std::string("NULL")
                                       : ToUtf8(ToText(value).value_or(u"?")));
    }
    heard += ";";
    return S_OK;
  }
};

// Outside an edit session a class whose rows need no store of their own hands out the generic
// cursor, which writes through storage's cursor, or, where the workspace asks for store events,
// through the rows' own objects. Handed a row fetched with some fields in place of its own, it
// stores the row's changes as it stores those of the whole row, whatever fields it fetched itself,
// and the fields not fetched keep their values; the listeners hear of the row what a whole row
// holds, of the fields that it carries. An insert cursor handed such a row inserts the values
// that it carries.
TEST(GivenUpdateRows, ARowFetchedWithSomeFieldsWritesAsTheWholeRowWithOrWithoutStoreEvents) {
  for (const bool storeEvents : {false, true}) {
    for (const auto& [form, tracked] : kTrackingCases) {
      for (const char16_t* cursorFields : {u"", u"*", u"Owner", u"Area"}) {
        for (const bool whole : {true, false}) {
          SCOPED_TRACE(std::string(storeEvents ? "store events, " : "") + NameOf(form, tracked) +
                       (*cursorFields ? ", cursor on " + ToUtf8(cursorFields) : ", inserted") +
                       (whole ? ", whole row" : ", row with Owner only"));
          TempWorkspace workspace(form);
          const ITablePtr table = workspace.CreateTable(
              u"Parcels",
              {MakeOIDField(u"OBJECTID"), MakeField(u"Owner", qeltFieldTypeString),
               MakeField(u"Area", qeltFieldTypeInteger), MakeField(u"Note", qeltFieldTypeString),
               MakeField(u"Editor", qeltFieldTypeString, {.length = 255})},
              kObjectClass);
          if (tracked) {
            ASSERT_OK(IClassSchemaEdit4Ptr(table)->put_EditorFieldName(u"Editor"));
          }
          InsertRow(table, {{u"Owner", u"Ann"}, {u"Area", Variant(5)}, {u"Note", u"kept"}});
          workspace.PlainSql("UPDATE Parcels SET Editor = 'earlier'");
          if (storeEvents) {
            ASSERT_OK(workspace.As<IWorkspaceEditControl>()->SetStoreEventsRequired());
          }
          const ComPtr<HeardRows> heard = MakeObject<HeardRows>();
          IConnectionPointPtr point;
          ASSERT_OK(IConnectionPointContainerPtr(table)->FindConnectionPoint(
              IObjectClassEvents::kId, &point));
          uint32_t cookie = 0;
          ASSERT_OK(point->Advise(heard, &cookie));

          IRowPtr row;
          ICursorPtr search;
          ASSERT_OK(table->Search(MakeQueryFilter(u"OBJECTID = 1", whole ? u"*" : u"Owner"),
                                  VARIANT_FALSE, &search));
          ASSERT_EQ(search->NextRow(&row), S_OK);
          ASSERT_OK(PutValueNamed(row, u"Owner", Variant(u"Bob")));
          if (!*cursorFields) {
            ICursorPtr cursor;
            ASSERT_OK(table->Insert(VARIANT_FALSE, &cursor));
            Variant id;
            ASSERT_OK(cursor->InsertRow(row, &id));
            ASSERT_OK(cursor->Flush());
            const char* inserted = whole ? "Bob 5 kept" : "Bob NULL NULL";
            EXPECT_EQ(workspace.PlainSql("SELECT Owner || ' ' || coalesce(Area, 'NULL') || ' ' || "
                                         "coalesce(Note, 'NULL') FROM Parcels WHERE OBJECTID = 2"),
                      inserted);
            EXPECT_EQ(heard->heard, storeEvents ? "created " + std::string(inserted) + ";" : "");
          } else {
            EXPECT_OK(UpdateInPlaceOfOwn(workspace, table, row, cursorFields, false));
            EXPECT_EQ(workspace.PlainSql("SELECT Owner, Area, Note, Editor <> 'earlier' FROM "
                                         "Parcels"),
                      tracked ? "Bob|5|kept|1" : "Bob|5|kept|0");
            if (!storeEvents) {
              EXPECT_EQ(heard->heard, "");
            } else {
              EXPECT_THAT(heard->heard, testing::MatchesRegex("changed Bob (5|-) (kept|-);"));
            }
          }
          ASSERT_OK(point->Unadvise(cookie));
        }
      }
    }
  }
}

}  // namespace
}  // namespace morvath
