// The editor's stamp and the shape of a row fetched before a field of its class was added or
// deleted, stored alone or in a set, at once or from an edit session's list. Each stored value is
// read back with SQLite alone.

#include <gtest/gtest.h>

#include <string>

#include "morvath/core/fields/field_access.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/editing/table_write.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/model/geometry/point.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/opening/capabilities.h"
#include "support/calculation_rules.h"
#include "support/edit_cases.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

enum class Way { kStore, kWriteRows };

const char* NameOf(Way way) { return way == Way::kStore ? "Store" : "WriteRows"; }
const char* NameOf(SchemaForm form) {
  return form == SchemaForm::kCatalog ? "catalog" : "per kind";
}

HRESULT Write(ITable* table, IRow* row, Way way) {
  if (way == Way::kStore) return row->Store();
  return ITableWrite2Ptr(table)->WriteRows(MakeSet(std::vector<IRowPtr>{row}));
}

HRESULT DeleteFieldNamed(ITable* table, TextView name) {
  return table->DeleteField(FieldNamed(ObjectOf(table, &ITable::get_Fields), name));
}

/// The owner and editor of row 1 as a fetch of it now gives them.
std::string Fetched(ITable* table) {
  IRowPtr row;
  if (FAILED(table->GetRow(1, &row)) || !row) return "none";
  return ToUtf8(TextOf(ValueNamed(row, u"Owner"))) + "|" +
         ToUtf8(TextOf(ValueNamed(row, u"Editor")));
}

/// How the row was fetched, and what changed in its class's fields since.
enum class Layout {
  kSomeFieldsThenOneDeleted,  // fetched with Owner only, then Extra deleted
  kSomeFieldsThenOneAdded,    // fetched with Owner only, then Note added
  kWholeBeforeTheEditor,      // fetched whole before Editor was added, and chosen when tracked
};

const char* NameOf(Layout layout) {
  constexpr const char* kNames[] = {"some fields, one deleted since",
                                    "some fields, one added since",
                                    "whole, before the editor field"};
  return kNames[static_cast<int>(layout)];
}

// A row made for the class's fields as they were before one was added or deleted is stamped with
// its editor as it is stored, whether it carries the editor field or not, alone or in a set, at
// once or from an edit operation's list; undo and redo of the operation take the stamp with the
// row. A class that tracks no editor keeps the editor field as it was. Only the catalog form
// tracks editors.
TEST(SchemaChangeStamps, ARowFetchedBeforeAFieldChangeIsStampedOnEveryWrite) {
  for (const auto& [form, tracked] : kTrackingCases) {
    for (const Layout layout : {Layout::kSomeFieldsThenOneDeleted, Layout::kSomeFieldsThenOneAdded,
                                Layout::kWholeBeforeTheEditor}) {
      for (const Way way : {Way::kStore, Way::kWriteRows}) {
        for (const EditMode mode : kEditModes) {
          SCOPED_TRACE(NameOf(form, tracked) + ", " + NameOf(layout) + ", " + NameOf(way) + ", " +
                       NameOf(mode));
          TempWorkspace workspace(form);
          const bool editorLater = layout == Layout::kWholeBeforeTheEditor;
          std::vector<IFieldPtr> fields = {MakeOIDField(u"OBJECTID"),
                                           MakeField(u"Extra", qeltFieldTypeInteger),
                                           MakeField(u"Owner", qeltFieldTypeString)};
          if (!editorLater) {
            fields.push_back(MakeField(u"Editor", qeltFieldTypeString, {.length = 255}));
          }
          const ITablePtr table = workspace.CreateTable(u"Parcels", fields, kObjectClass);
          if (tracked && !editorLater) {
            ASSERT_OK(IClassSchemaEdit4Ptr(table)->put_EditorFieldName(u"Editor"));
          }
          InsertRow(table, {{u"Extra", Variant(7)}, {u"Owner", u"Ann"}});

          IRowPtr row;
          if (editorLater) {
            ASSERT_OK(table->GetRow(1, &row));
          } else {
            ICursorPtr cursor;
            ASSERT_OK(
                table->Search(MakeQueryFilter(u"OBJECTID = 1", u"Owner"), VARIANT_FALSE, &cursor));
            ASSERT_EQ(cursor->NextRow(&row), S_OK);
          }
          switch (layout) {
            case Layout::kSomeFieldsThenOneDeleted:
              ASSERT_OK(DeleteFieldNamed(table, u"Extra"));
              break;
            case Layout::kSomeFieldsThenOneAdded:
              ASSERT_OK(table->AddField(MakeField(u"Note", qeltFieldTypeString)));
              break;
            case Layout::kWholeBeforeTheEditor:
              ASSERT_OK(
                  table->AddField(MakeField(u"Editor", qeltFieldTypeString, {.length = 255})));
              if (tracked) {
                ASSERT_OK(IClassSchemaEdit4Ptr(table)->put_EditorFieldName(u"Editor"));
              }
              break;
          }
          workspace.PlainSql("UPDATE Parcels SET Editor = 'earlier'");

          const auto edit = workspace.As<IWorkspaceEdit2>();
          ASSERT_OK(StartEdits(workspace, mode));
          ASSERT_OK(PutValueNamed(row, u"Owner", Variant(u"Bob")));
          ASSERT_OK(Write(table, row, way));
          if (mode == EditMode::kOperation) {
            ASSERT_OK(edit->StopEditOperation());
            const std::string written = Fetched(table);
            EXPECT_EQ(written.substr(0, 4), "Bob|");
            EXPECT_EQ(written == "Bob|earlier", !tracked) << written;
            ASSERT_OK(edit->UndoEditOperation());
            EXPECT_EQ(Fetched(table), "Ann|earlier");
            ASSERT_OK(edit->RedoEditOperation());
            EXPECT_EQ(Fetched(table), written);
            ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
          }
          EXPECT_EQ(workspace.PlainSql("SELECT OBJECTID, Owner, Editor <> 'earlier' AND Editor = "
                                       "upper(Editor) FROM Parcels"),
                    std::string("1|Bob|") + (tracked ? "1" : "0"));
        }
      }
    }
  }
}

// An edit session's flush writes its rows in one batch, which goes the general way when any of
// them was made for the fields as they were: the row fetched before the editor field was added is
// stamped wherever it stands among rows fetched after, and so are they.
TEST(SchemaChangeStamps, ARowFetchedBeforeTheEditorFieldIsStampedAmongRowsFetchedAfter) {
  for (const int64_t stale : {1, 2, 3}) {
    SCOPED_TRACE("row " + std::to_string(stale) + " fetched before the editor field");
    TempWorkspace workspace(SchemaForm::kCatalog);
    const ITablePtr table = workspace.CreateTable(
        u"Parcels", {MakeOIDField(u"OBJECTID"), MakeField(u"Owner", qeltFieldTypeString)},
        kObjectClass);
    for (const char16_t* owner : {u"Ann", u"Ben", u"Cid"}) InsertRow(table, {{u"Owner", owner}});
    IRowPtr early;
    ASSERT_OK(table->GetRow(stale, &early));
    ASSERT_OK(table->AddField(MakeField(u"Editor", qeltFieldTypeString, {.length = 255})));
    ASSERT_OK(IClassSchemaEdit4Ptr(table)->put_EditorFieldName(u"Editor"));
    workspace.PlainSql("UPDATE Parcels SET Editor = 'earlier'");

    const auto edit = workspace.As<IWorkspaceEdit2>();
    ASSERT_OK(edit->StartEditing(VARIANT_TRUE));
    for (int64_t id = 1; id <= 3; ++id) {
      IRowPtr row = early;
      if (id != stale) {
        ASSERT_OK(table->GetRow(id, &row));
      }
      ASSERT_OK(PutValueNamed(row, u"Owner", Variant(u"Dora")));
      ASSERT_OK(row->Store());
    }
    ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
    EXPECT_EQ(workspace.PlainSql("SELECT OBJECTID, Owner, Editor <> 'earlier' AND Editor = "
                                 "upper(Editor) FROM Parcels ORDER BY OBJECTID"),
              "1|Dora|1\n2|Dora|1\n3|Dora|1");
  }
}

// A set write stores a row's values without telling the row that they are stored, so the row
// keeps them as changed since its fetch; once one of those fields is deleted, the row can still
// be written, as the value given to that field is stored already. Whether the stamp or the caller
// gave the value: a class that tracks editors loses its editor field, and goes on stamping the
// edit time.
TEST(SchemaChangeStamps, ARowWrittenInASetIsWrittenAgainOnceAFieldThatItWroteIsDeleted) {
  for (const auto& [form, tracked] : kTrackingCases) {
    for (const Way way : {Way::kStore, Way::kWriteRows}) {
      for (const EditMode mode : kEditModes) {
        SCOPED_TRACE(NameOf(form, tracked) + ", " + NameOf(way) + ", " + NameOf(mode));
        TempWorkspace workspace(form);
        const ITablePtr table = workspace.CreateTable(
            u"Parcels",
            {MakeOIDField(u"OBJECTID"), MakeField(u"Owner", qeltFieldTypeString),
             MakeField(u"Extra", qeltFieldTypeInteger),
             MakeField(u"Editor", qeltFieldTypeString, {.length = 255}),
             MakeField(u"Edited", qeltFieldTypeDate)},
            kObjectClass);
        if (tracked) {
          ASSERT_OK(IClassSchemaEdit4Ptr(table)->put_EditorFieldName(u"Editor"));
          ASSERT_OK(IClassSchemaEdit4Ptr(table)->put_EditedAtFieldName(u"Edited"));
        }
        InsertRow(table, {{u"Owner", u"Ann"}, {u"Extra", Variant(1)}});
        workspace.PlainSql("UPDATE Parcels SET Edited = 5");

        const auto edit = workspace.As<IWorkspaceEdit2>();
        ASSERT_OK(StartEdits(workspace, mode));
        IRowPtr row;
        ASSERT_OK(table->GetRow(1, &row));
        ASSERT_OK(PutValueNamed(row, u"Owner", Variant(u"Bob")));
        if (!tracked) {
          ASSERT_OK(PutValueNamed(row, u"Extra", Variant(2)));
        }
        ASSERT_OK(Write(table, row, Way::kWriteRows));
        if (mode == EditMode::kOperation) {
          ASSERT_OK(edit->StopEditOperation());
        }

        ASSERT_OK(DeleteFieldNamed(table, tracked ? u"Editor" : u"Extra"));
        if (mode == EditMode::kOperation) {
          ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
        }
        workspace.PlainSql("UPDATE Parcels SET Edited = 5");
        ASSERT_OK(StartEdits(workspace, mode));
        ASSERT_OK(PutValueNamed(row, u"Owner", Variant(u"Carl")));
        EXPECT_OK(Write(table, row, way));
        ASSERT_OK(StopEdits(workspace, mode));
        const std::string kept = tracked ? "Extra" : "Editor";
        EXPECT_EQ(workspace.PlainSql("SELECT Owner, coalesce(" + kept +
                                     ", 'NULL'), Edited <> 5 "
                                     "FROM Parcels"),
                  std::string("Carl|") + (tracked ? "1" : "NULL") + "|" + (tracked ? "1" : "0"));
      }
    }
  }
}

// The shape of a feature fetched before a field ahead of the shape field was deleted is checked
// as any other: one in another coordinate system is projected in the feature as it is stored, or
// refused when the class may not project on store, alone or in a set, at once or from an edit
// operation's list.
TEST(SchemaChangeStamps, TheShapeOfAFeatureFetchedBeforeAFieldWasDeletedIsProjectedOrRefused) {
  for (const SchemaForm form : kBothSchemaForms) {
    for (const bool projects : {true, false}) {
      for (const Way way : {Way::kStore, Way::kWriteRows}) {
        for (const EditMode mode : kEditModes) {
          SCOPED_TRACE(std::string(NameOf(form)) + (projects ? ", projects, " : ", refuses, ") +
                       NameOf(way) + ", " + NameOf(mode));
          TempWorkspace workspace(form);
          const ISpatialReferencePtr own = MakeSpatialReference(3857);
          IFeatureClassPtr created;
          ASSERT_OK(workspace.Features()->CreateFeatureClass(
              u"Wells",
              MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"Extra", qeltFieldTypeInteger),
                          MakeGeometryField(u"Shape", qeltGeometryPoint, own),
                          MakeField(u"Depth", qeltFieldTypeInteger)}),
              nullptr, nullptr, qeltFTSimple, u"Shape", {}, &created));
          const ITablePtr table(created);
          {
            IFeaturePtr feature;
            ASSERT_OK(created->CreateFeature(&feature));
            ASSERT_OK(feature->putref_Shape(MakePoint(1, 1, own)));
            ASSERT_OK(feature->Store());
          }
          FdbClass& wells = *ImplementationOf<FdbClass>(table.Get());
          IRowPtr row;
          ASSERT_OK(table->GetRow(1, &row));
          ASSERT_OK(DeleteFieldNamed(table, u"Extra"));

          const auto edit = workspace.As<IWorkspaceEdit2>();
          ASSERT_OK(StartEdits(workspace, mode));
          wells.Capabilities().projectsOnStore = projects;
          ASSERT_OK(PutValueNamed(row, u"Depth", Variant(7)));
          ASSERT_OK(
              IFeaturePtr(row)->putref_Shape(MakePoint(13.4, 52.5, MakeSpatialReference(4326))));
          // In an operation the refusal may come when the list is flushed; the session is then
          // let go of without its edits.
          HRESULT result = Write(table, row, way);
          if (mode == EditMode::kOperation) {
            if (SUCCEEDED(result)) result = edit->StopEditOperation();
            if (SUCCEEDED(result)) result = edit->StopEditing(VARIANT_TRUE);
            if (FAILED(result)) {
              edit->AbortEditOperation();
              ASSERT_OK(edit->StopEditing(VARIANT_FALSE));
            }
          }
          wells.Capabilities().projectsOnStore = true;

          const std::string stored = workspace.PlainSql(
              "SELECT coalesce(Depth, 'NULL'), abs((minx + maxx) / 2 - 1491681.2) < 1 AND "
              "abs((miny + maxy) / 2 - 6891041.7) < 1 FROM Wells JOIN \"Wells$shapes\" ON id = "
              "OBJECTID");
          if (!projects) {
            EXPECT_EQ(result, kErrorSpatialReferenceMismatch) << std::hex << result;
            EXPECT_EQ(stored, "NULL|0");
            continue;
          }
          EXPECT_OK(result);
          EXPECT_EQ(stored, "7|1");
          const IPointPtr point(ObjectOf(IFeaturePtr(row), &IFeature::get_Shape));
          ASSERT_TRUE(point);
          EXPECT_NEAR(ValueOf(point, &IPoint::get_X), 1491681.0, 1.0);
        }
      }
    }
  }
}

// A buffer made for the class's fields as they were before the editor field was added, or a row
// fetched with some fields only, inserted as a new row: the insert stamps its creator and editor
// all the same, buffered or not, at once or in an edit operation, and keeps the values it was
// given.
TEST(SchemaChangeStamps, ABufferMadeBeforeAFieldChangeIsStampedWhenInserted) {
  for (const bool fetched : {false, true}) {
    for (const bool buffered : {false, true}) {
      for (const EditMode mode : kEditModes) {
        SCOPED_TRACE(std::string(fetched ? "row with some fields" : "buffer before the editor") +
                     (buffered ? ", buffered, " : ", unbuffered, ") + NameOf(mode));
        TempWorkspace workspace(SchemaForm::kCatalog);
        std::vector<IFieldPtr> fields = {MakeOIDField(u"OBJECTID"),
                                         MakeField(u"Owner", qeltFieldTypeString),
                                         MakeField(u"Note", qeltFieldTypeString)};
        const ITablePtr table = workspace.CreateTable(u"Parcels", fields, kObjectClass);
        IRowBufferPtr buffer;
        if (fetched) {
          InsertRow(table, {{u"Owner", u"Ann"}, {u"Note", u"first"}});
          ICursorPtr cursor;
          ASSERT_OK(
              table->Search(MakeQueryFilter(u"OBJECTID = 1", u"Owner"), VARIANT_FALSE, &cursor));
          IRowPtr row;
          ASSERT_EQ(cursor->NextRow(&row), S_OK);
          buffer = row;
        } else {
          ASSERT_OK(table->CreateRowBuffer(&buffer));
        }
        for (const char16_t* name : {u"Creator", u"Editor"}) {
          ASSERT_OK(table->AddField(MakeField(name, qeltFieldTypeString, {.length = 255})));
        }
        const IClassSchemaEdit4Ptr schema(table);
        ASSERT_OK(schema->put_CreatorFieldName(u"Creator"));
        ASSERT_OK(schema->put_EditorFieldName(u"Editor"));
        ASSERT_OK(PutValueNamed(buffer, u"Owner", Variant(u"Bob")));

        ASSERT_OK(StartEdits(workspace, mode));
        {
          ICursorPtr cursor;
          ASSERT_OK(table->Insert(buffered ? VARIANT_TRUE : VARIANT_FALSE, &cursor));
          Variant id;
          ASSERT_OK(cursor->InsertRow(buffer, &id));
          EXPECT_EQ(id.AsInt64(-1), fetched ? 2 : 1);
          ASSERT_OK(cursor->Flush());
        }
        ASSERT_OK(StopEdits(workspace, mode));
        EXPECT_EQ(
            workspace.PlainSql("SELECT Owner, quote(Note), Creator = upper(Creator), Editor "
                               "= Creator FROM Parcels WHERE OBJECTID = (SELECT max(OBJECTID) "
                               "FROM Parcels)"),
            "Bob|NULL|1|1");
      }
    }
  }
}

// The same for a feature with a global id and a shape in another coordinate system: the copy
// inserted keeps the id settled for the row, and its shape is projected.
TEST(SchemaChangeStamps, AFeatureBufferMadeBeforeAFieldChangeKeepsItsIdsAndShapeWhenInserted) {
  for (const bool buffered : {false, true}) {
    SCOPED_TRACE(buffered ? "buffered" : "unbuffered");
    TempWorkspace workspace(SchemaForm::kCatalog);
    IFeatureClassPtr wells;
    ASSERT_OK(workspace.Features()->CreateFeatureClass(
        u"Wells",
        MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
                    MakeField(u"Owner", qeltFieldTypeString),
                    MakeGeometryField(u"Shape", qeltGeometryPoint, MakeSpatialReference(3857))}),
        nullptr, nullptr, qeltFTSimple, u"Shape", {}, &wells));
    const ITablePtr table(wells);
    IFeatureBufferPtr buffer;
    ASSERT_OK(wells->CreateFeatureBuffer(&buffer));
    ASSERT_OK(table->AddField(MakeField(u"Editor", qeltFieldTypeString, {.length = 255})));
    ASSERT_OK(IClassSchemaEdit4Ptr(table)->put_EditorFieldName(u"Editor"));
    ASSERT_OK(PutValueNamed(IRowBufferPtr(buffer), u"Owner", Variant(u"Bob")));
    ASSERT_OK(buffer->putref_Shape(MakePoint(13.4, 52.5, MakeSpatialReference(4326))));
    Variant id;
    {
      IFeatureCursorPtr cursor;
      ASSERT_OK(wells->Insert(buffered ? VARIANT_TRUE : VARIANT_FALSE, &cursor));
      ASSERT_OK(cursor->InsertFeature(buffer, &id));
      ASSERT_OK(cursor->Flush());
    }
    EXPECT_EQ(id.AsInt64(-1), 1);
    EXPECT_EQ(
        workspace.PlainSql("SELECT Owner, length(GlobalID), Editor = upper(Editor) FROM Wells"),
        "Bob|38|1");
    EXPECT_EQ(workspace.PlainSql("SELECT abs(minx - 1491681) < 10 AND abs(miny - 6891041) < 10 "
                                 "FROM \"Wells$shapes\" WHERE id = 1"),
              "1");
  }
}

// A row fetched before the editor field was added, or with some fields only, given to an update
// cursor opened since in place of its own row: the update stamps its editor and writes what the
// row changed, and no other field, at once or in an edit operation.
TEST(SchemaChangeStamps, ARowGivenToAnUpdateCursorInPlaceOfItsOwnIsStamped) {
  for (const bool fetchedWhole : {true, false}) {
    for (const bool recycling : {false, true}) {
      for (const EditMode mode : kEditModes) {
        SCOPED_TRACE(std::string(fetchedWhole ? "whole before the editor" : "some fields") +
                     (recycling ? ", recycling, " : ", not recycling, ") + NameOf(mode));
        TempWorkspace workspace(SchemaForm::kCatalog);
        const ITablePtr table = workspace.CreateTable(
            u"Parcels",
            {MakeOIDField(u"OBJECTID"), MakeField(u"Owner", qeltFieldTypeString),
             MakeField(u"Note", qeltFieldTypeString)},
            kObjectClass);
        InsertRow(table, {{u"Owner", u"Ann"}, {u"Note", u"first"}});
        IRowPtr given;
        if (fetchedWhole) {
          ASSERT_OK(table->GetRow(1, &given));
        }
        ASSERT_OK(table->AddField(MakeField(u"Editor", qeltFieldTypeString, {.length = 255})));
        ASSERT_OK(IClassSchemaEdit4Ptr(table)->put_EditorFieldName(u"Editor"));
        if (!fetchedWhole) {
          ICursorPtr cursor;
          ASSERT_OK(
              table->Search(MakeQueryFilter(u"OBJECTID = 1", u"Owner"), VARIANT_FALSE, &cursor));
          ASSERT_EQ(cursor->NextRow(&given), S_OK);
        }
        workspace.PlainSql("UPDATE Parcels SET Note = 'second'");
        ASSERT_OK(PutValueNamed(given, u"Owner", Variant(u"Bob")));

        ASSERT_OK(StartEdits(workspace, mode));
        {
          ICursorPtr cursor;
          ASSERT_OK(table->Update(nullptr, recycling ? VARIANT_TRUE : VARIANT_FALSE, &cursor));
          IRowPtr own;
          ASSERT_EQ(cursor->NextRow(&own), S_OK);
          ASSERT_OK(cursor->UpdateRow(given));
        }
        ASSERT_OK(StopEdits(workspace, mode));
        EXPECT_EQ(workspace.PlainSql("SELECT Owner, Note, Editor = upper(Editor) FROM Parcels"),
                  "Bob|second|1");
      }
    }
  }
}

/// What changes in the class's fields while an update cursor is open.
enum class Change {
  kEditorAdded,     // the editor field is added, and chosen when tracked
  kRuleFieldAdded,  // a field is added that a calculation rule on updates sets
  kFieldDeleted,    // a field that the cursor's rows carry is deleted
};

const char* NameOf(Change change) {
  constexpr const char* kNames[] = {"editor added", "rule's field added", "field deleted"};
  return kNames[static_cast<int>(change)];
}

/// Makes Parcels with two rows for `change`: with the editor field, chosen when `tracked`,
/// unless it is the field to be added, and with global ids when a rule is to be added.
void MakeParcelsFor(TempWorkspace& workspace, Change change, bool tracked, ITablePtr& table) {
  std::vector<IFieldPtr> fields = {
      MakeOIDField(u"OBJECTID"), MakeField(u"Extra", qeltFieldTypeInteger),
      MakeField(u"Owner", qeltFieldTypeString), MakeField(u"Depth", qeltFieldTypeInteger)};
  if (change != Change::kEditorAdded) {
    fields.push_back(MakeField(u"Editor", qeltFieldTypeString, {.length = 255}));
  }
  if (change == Change::kRuleFieldAdded) {
    fields.push_back(MakeField(u"GlobalID", qeltFieldTypeGlobalID));
  }
  table = workspace.CreateTable(u"Parcels", fields, kObjectClass);
  if (tracked && change != Change::kEditorAdded) {
    ASSERT_OK(IClassSchemaEdit4Ptr(table)->put_EditorFieldName(u"Editor"));
  }
  for (const int depth : {7, 8}) {
    InsertRow(table, {{u"Extra", Variant(1)}, {u"Owner", u"Ann"}, {u"Depth", Variant(depth)}});
  }
  if (change != Change::kEditorAdded) {
    workspace.PlainSql("UPDATE Parcels SET Editor = 'earlier'");
  }
}

/// Makes `change` in the fields of `table`.
void MakeChange(ITable* table, Change change, bool tracked) {
  switch (change) {
    case Change::kEditorAdded:
      ASSERT_OK(table->AddField(MakeField(u"Editor", qeltFieldTypeString, {.length = 255})));
      if (tracked) {
        ASSERT_OK(IClassSchemaEdit4Ptr(table)->put_EditorFieldName(u"Editor"));
      }
      break;
    case Change::kRuleFieldAdded:
      ASSERT_OK(table->AddField(MakeField(u"Label", qeltFieldTypeString)));
      AddCalculationRule(table, u"Label", u"return $feature.Owner + $feature.Depth",
                         {qeltARTEUpdate});
      break;
    case Change::kFieldDeleted:
      ASSERT_OK(DeleteFieldNamed(table, u"Extra"));
      break;
  }
}

// An update cursor opened before a field of its class was added or deleted writes its own rows,
// fetched before the change or after it, with the editor's stamp and what the rules set, recycling
// or not, at once or in an edit operation, and reads on to the next row. Only the catalog form
// tracks editors and runs rules: in the other, the rows are written as they were given.
TEST(SchemaChangeStamps, TheRowsOfAnUpdateCursorOpenedBeforeAFieldChangeAreStamped) {
  for (const auto& [form, tracked] : kTrackingCases) {
    for (const Change change :
         {Change::kEditorAdded, Change::kRuleFieldAdded, Change::kFieldDeleted}) {
      if (change == Change::kRuleFieldAdded && !tracked) continue;
      for (const bool recycling : {false, true}) {
        for (const EditMode mode : kEditModes) {
          SCOPED_TRACE(NameOf(form, tracked) + ", " + NameOf(change) +
                       (recycling ? ", recycling, " : ", not recycling, ") + NameOf(mode));
          TempWorkspace workspace(form);
          ITablePtr table;
          ASSERT_NO_FATAL_FAILURE(MakeParcelsFor(workspace, change, tracked, table));

          ASSERT_OK(StartEdits(workspace, mode));
          {
            ICursorPtr cursor;
            ASSERT_OK(table->Update(nullptr, recycling ? VARIANT_TRUE : VARIANT_FALSE, &cursor));
            IRowPtr first;
            ASSERT_EQ(cursor->NextRow(&first), S_OK);
            ASSERT_NO_FATAL_FAILURE(MakeChange(table, change, tracked));
            ASSERT_OK(PutValueNamed(first, u"Owner", Variant(u"Bob")));
            EXPECT_OK(cursor->UpdateRow(first));
            // The next row is fetched after the change: once a field that the cursor reads is
            // gone, it can read on no more.
            IRowPtr second;
            if (change == Change::kFieldDeleted) {
              EXPECT_EQ(cursor->NextRow(&second), kErrorFieldNotFound);
            } else {
              ASSERT_EQ(cursor->NextRow(&second), S_OK);
              ASSERT_OK(PutValueNamed(second, u"Owner", Variant(u"Cy")));
              EXPECT_OK(cursor->UpdateRow(second));
              EXPECT_EQ(cursor->NextRow(&second), S_FALSE);
            }
          }
          ASSERT_OK(StopEdits(workspace, mode));
          const std::string stamp = tracked ? "1" : "0";
          const bool ruled = change == Change::kRuleFieldAdded;
          const std::string second =
              change == Change::kFieldDeleted ? "2|Ann|0" : "2|Cy|" + stamp + (ruled ? "|Cy8" : "");
          EXPECT_EQ(workspace.PlainSql("SELECT OBJECTID, Owner, coalesce(Editor <> 'earlier' AND "
                                       "Editor = upper(Editor), 0)" +
                                       std::string(ruled ? ", Label" : "") +
                                       " FROM Parcels ORDER BY OBJECTID"),
                    "1|Bob|" + stamp + (ruled ? "|Bob7" : "") + "\n" + second);
        }
      }
    }
  }
}

// Editor tracking chosen while an update cursor is open stamps the rows that it writes after, and
// none before, recycling or not.
TEST(SchemaChangeStamps, AnUpdateCursorStampsTheRowsThatItWritesOnceTrackingIsChosen) {
  for (const bool recycling : {false, true}) {
    SCOPED_TRACE(recycling ? "recycling" : "not recycling");
    TempWorkspace workspace(SchemaForm::kCatalog);
    const ITablePtr table =
        workspace.CreateTable(u"Parcels",
                              {MakeOIDField(u"OBJECTID"), MakeField(u"Owner", qeltFieldTypeString),
                               MakeField(u"Editor", qeltFieldTypeString, {.length = 255})},
                              kObjectClass);
    for (int n = 0; n < 3; ++n) InsertRow(table, {{u"Owner", u"Ann"}});
    {
      ICursorPtr cursor;
      ASSERT_OK(table->Update(nullptr, recycling ? VARIANT_TRUE : VARIANT_FALSE, &cursor));
      IRowPtr row;
      for (int n = 0; n < 3; ++n) {
        if (n == 1) {
          ASSERT_OK(IClassSchemaEdit4Ptr(table)->put_EditorFieldName(u"Editor"));
        }
        ASSERT_EQ(cursor->NextRow(&row), S_OK);
        ASSERT_OK(PutValueNamed(row, u"Owner", Variant(u"Bob")));
        ASSERT_OK(cursor->UpdateRow(row));
      }
    }
    EXPECT_EQ(workspace.PlainSql("SELECT OBJECTID, Owner, coalesce(Editor = upper(Editor), 'NULL') "
                                 "FROM Parcels ORDER BY OBJECTID"),
              "1|Bob|NULL\n2|Bob|1\n3|Bob|1");
  }
}

// A value given to a field deleted since the update cursor opened, in the row that it fetched, is
// refused, as a store of such a row is, and nothing is written.
TEST(SchemaChangeStamps, AnUpdateCursorOpenedBeforeAFieldWasDeletedRefusesAValueGivenToIt) {
  TempWorkspace workspace(SchemaForm::kCatalog);
  const ITablePtr table =
      workspace.CreateTable(u"Parcels",
                            {MakeOIDField(u"OBJECTID"), MakeField(u"Extra", qeltFieldTypeInteger),
                             MakeField(u"Owner", qeltFieldTypeString),
                             MakeField(u"Editor", qeltFieldTypeString, {.length = 255})},
                            kObjectClass);
  ASSERT_OK(IClassSchemaEdit4Ptr(table)->put_EditorFieldName(u"Editor"));
  InsertRow(table, {{u"Extra", Variant(1)}, {u"Owner", u"Ann"}});
  {
    ICursorPtr cursor;
    ASSERT_OK(table->Update(nullptr, VARIANT_FALSE, &cursor));
    IRowPtr row;
    ASSERT_EQ(cursor->NextRow(&row), S_OK);
    ASSERT_OK(DeleteFieldNamed(table, u"Extra"));
    ASSERT_OK(PutValueNamed(row, u"Extra", Variant(5)));
    ASSERT_OK(PutValueNamed(row, u"Owner", Variant(u"Bob")));
    EXPECT_EQ(cursor->UpdateRow(row), kErrorFieldNotFound);
  }
  EXPECT_EQ(workspace.PlainSql("SELECT Owner FROM Parcels"), "Ann");
}

/// Which row object of the class is handed to an update cursor in place of its own.
enum class Given {
  kFetchedAfter,   // fetched whole by its id after the change
  kFetchedBefore,  // fetched whole by its id before the change
  kSomeAfter,      // fetched with Owner only, after the change
  kSomeBefore,     // fetched with Owner and Extra, before the change
};

const char* NameOf(Given given) {
  constexpr const char* kNames[] = {"fetched after", "fetched before", "some fields after",
                                    "some fields before"};
  return kNames[static_cast<int>(given)];
}

// An update cursor opened before a field of its class was added or deleted, handed another row
// object of the class for the row that it stands on, whole or with some fields, fetched before the
// change or after it: the stored row has the editor's stamp and what the rules set, the given
// values in their own fields and no other, recycling or not, at once or in an edit operation. A
// value given to a field deleted since is refused and nothing is written. Only the catalog form
// tracks editors and runs rules.
TEST(SchemaChangeStamps, AnotherRowGivenToAnUpdateCursorOpenedBeforeAFieldChangeIsStamped) {
  for (const auto& [form, tracked] : kTrackingCases) {
    for (const Change change :
         {Change::kEditorAdded, Change::kRuleFieldAdded, Change::kFieldDeleted}) {
      if (change == Change::kRuleFieldAdded && !tracked) continue;
      for (const Given given :
           {Given::kFetchedAfter, Given::kFetchedBefore, Given::kSomeAfter, Given::kSomeBefore}) {
        for (const bool recycling : {false, true}) {
          for (const EditMode mode : kEditModes) {
            SCOPED_TRACE(NameOf(form, tracked) + ", " + NameOf(change) + ", " + NameOf(given) +
                         (recycling ? ", recycling, " : ", not recycling, ") + NameOf(mode));
            TempWorkspace workspace(form);
            ITablePtr table;
            ASSERT_NO_FATAL_FAILURE(MakeParcelsFor(workspace, change, tracked, table));
            IRowPtr row;
            const auto fetchSome = [&](const char16_t* subFields) {
              ICursorPtr search;
              ASSERT_OK(table->Search(MakeQueryFilter(u"OBJECTID = 1", subFields), VARIANT_FALSE,
                                      &search));
              ASSERT_EQ(search->NextRow(&row), S_OK);
            };
            const bool before = given == Given::kFetchedBefore || given == Given::kSomeBefore;
            if (given == Given::kFetchedBefore) {
              ASSERT_OK(table->GetRow(1, &row));
            } else if (given == Given::kSomeBefore) {
              ASSERT_NO_FATAL_FAILURE(fetchSome(u"Owner,Extra"));
            }

            ASSERT_OK(StartEdits(workspace, mode));
            HRESULT written = S_OK;
            {
              ICursorPtr cursor;
              ASSERT_OK(table->Update(nullptr, recycling ? VARIANT_TRUE : VARIANT_FALSE, &cursor));
              IRowPtr own;
              ASSERT_EQ(cursor->NextRow(&own), S_OK);
              ASSERT_NO_FATAL_FAILURE(MakeChange(table, change, tracked));
              if (given == Given::kFetchedAfter) {
                ASSERT_OK(table->GetRow(1, &row));
              } else if (given == Given::kSomeAfter) {
                ASSERT_NO_FATAL_FAILURE(fetchSome(u"Owner"));
              }
              ASSERT_OK(PutValueNamed(row, u"Owner", Variant(u"Bob")));
              written = cursor->UpdateRow(row);
              // The cursor reads on, unless a field that it reads is gone.
              IRowPtr next;
              EXPECT_EQ(cursor->NextRow(&next),
                        change == Change::kFieldDeleted ? kErrorFieldNotFound : S_OK);
            }
            ASSERT_OK(StopEdits(workspace, mode));
            EXPECT_OK(written);
            const bool ruled = change == Change::kRuleFieldAdded;
            const bool extra = change != Change::kFieldDeleted;
            const std::string query =
                std::string("SELECT OBJECTID, ") + (extra ? "Extra, " : "") +
                "Owner, Depth, coalesce(Editor <> 'earlier' AND Editor = upper(Editor), 0)" +
                (ruled ? ", coalesce(Label, 'NULL')" : "") + " FROM Parcels ORDER BY OBJECTID";
            const std::string stamp = tracked ? "1" : "0";
            const std::string head = extra ? "|1|" : "|";
            EXPECT_EQ(workspace.PlainSql(query), "1" + head + "Bob|7|" + stamp +
                                                     (ruled ? "|Bob7" : "") + "\n2" + head +
                                                     "Ann|8|0" + (ruled ? "|NULL" : ""));
            // A row fetched before the field was deleted still has it: a value given to it is
            // refused, and nothing is written.
            if (change == Change::kFieldDeleted && before) {
              ICursorPtr cursor;
              ASSERT_OK(table->Update(nullptr, recycling ? VARIANT_TRUE : VARIANT_FALSE, &cursor));
              IRowPtr own;
              ASSERT_EQ(cursor->NextRow(&own), S_OK);
              ASSERT_OK(PutValueNamed(row, u"Extra", Variant(5)));
              ASSERT_OK(PutValueNamed(row, u"Owner", Variant(u"Dee")));
              EXPECT_EQ(cursor->UpdateRow(row), kErrorFieldNotFound);
              EXPECT_EQ(workspace.PlainSql("SELECT Owner FROM Parcels WHERE OBJECTID = 1"), "Bob");
            }
          }
        }
      }
    }
  }
}

// A calculation rule on a field added after the buffer was made sets that field of the row that
// the buffer inserts, as it does for a buffer made since.
TEST(SchemaChangeStamps, ARuleSetsAFieldAddedAfterTheBufferThatItInserts) {
  for (const bool buffered : {false, true}) {
    SCOPED_TRACE(buffered ? "buffered" : "unbuffered");
    TempWorkspace workspace(SchemaForm::kCatalog);
    const ITablePtr table = workspace.CreateTable(
        u"Parcels",
        {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
         MakeField(u"Depth", qeltFieldTypeInteger)},
        kObjectClass);
    IRowBufferPtr buffer;
    ASSERT_OK(table->CreateRowBuffer(&buffer));
    ASSERT_OK(table->AddField(MakeField(u"Label", qeltFieldTypeString)));
    AddCalculationRule(table, u"Label", u"return 'd' + $feature.Depth", {qeltARTEInsert});
    ASSERT_OK(PutValueNamed(buffer, u"Depth", Variant(7)));
    {
      ICursorPtr cursor;
      ASSERT_OK(table->Insert(buffered ? VARIANT_TRUE : VARIANT_FALSE, &cursor));
      Variant oid;
      ASSERT_OK(cursor->InsertRow(buffer, &oid));
      ASSERT_OK(cursor->Flush());
    }
    EXPECT_EQ(workspace.PlainSql("SELECT Depth, Label, length(GlobalID) FROM Parcels"), "7|d7|38");
  }
}

// A row fetched with some fields, without the global-id field, inserted as a new row of a class
// with global ids: the copy gets an id of its own, tracked or not, buffered or not.
TEST(SchemaChangeStamps, ARowFetchedWithoutItsGlobalIdIsInsertedWithANewOne) {
  for (const bool tracked : {false, true}) {
    for (const bool buffered : {false, true}) {
      SCOPED_TRACE(std::string(tracked ? "tracked, " : "untracked, ") +
                   (buffered ? "buffered" : "unbuffered"));
      TempWorkspace workspace(SchemaForm::kCatalog);
      const ITablePtr table = workspace.CreateTable(
          u"Parcels",
          {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
           MakeField(u"Owner", qeltFieldTypeString),
           MakeField(u"Editor", qeltFieldTypeString, {.length = 255})},
          kObjectClass);
      if (tracked) {
        ASSERT_OK(IClassSchemaEdit4Ptr(table)->put_EditorFieldName(u"Editor"));
      }
      InsertRow(table, {{u"Owner", u"Ann"}});
      ICursorPtr search;
      ASSERT_OK(table->Search(MakeQueryFilter(u"OBJECTID = 1", u"Owner"), VARIANT_FALSE, &search));
      IRowPtr row;
      ASSERT_EQ(search->NextRow(&row), S_OK);
      {
        ICursorPtr cursor;
        ASSERT_OK(table->Insert(buffered ? VARIANT_TRUE : VARIANT_FALSE, &cursor));
        Variant id;
        ASSERT_OK(cursor->InsertRow(row, &id));
        EXPECT_EQ(id.AsInt64(-1), 2);
        ASSERT_OK(cursor->Flush());
      }
      EXPECT_EQ(
          workspace.PlainSql("SELECT Owner, length(GlobalID), Editor IS NOT NULL FROM Parcels "
                             "WHERE OBJECTID = 2"),
          std::string("Ann|38|") + (tracked ? "1" : "0"));
      EXPECT_EQ(workspace.PlainSql("SELECT count(DISTINCT GlobalID) FROM Parcels"), "2");
    }
  }
}

// A row given in place of its own to an update cursor opened before the editor field was added and
// chosen, fetched since or a row of another class that has no such field, is written with the
// editor's stamp, recycling or not, at once or in an edit operation. The other class's row is left
// as it was.
TEST(SchemaChangeStamps, ARowGivenToAnUpdateCursorOpenedBeforeTheEditorIsStamped) {
  for (const bool foreign : {false, true}) {
    for (const bool recycling : {false, true}) {
      for (const EditMode mode : kEditModes) {
        SCOPED_TRACE(std::string(foreign ? "of another class, " : "fetched since, ") +
                     (recycling ? "recycling, " : "not recycling, ") + NameOf(mode));
        TempWorkspace workspace(SchemaForm::kCatalog);
        const ITablePtr table = workspace.CreateTable(
            u"Parcels", {MakeOIDField(u"OBJECTID"), MakeField(u"Owner", qeltFieldTypeString)},
            kObjectClass);
        const ITablePtr other = workspace.CreateTable(
            u"Plots", {MakeOIDField(u"OBJECTID"), MakeField(u"Owner", qeltFieldTypeString)},
            kObjectClass);
        InsertRow(table, {{u"Owner", u"Ann"}});
        InsertRow(other, {{u"Owner", u"Cy"}});
        ASSERT_OK(StartEdits(workspace, mode));
        {
          ICursorPtr cursor;
          ASSERT_OK(table->Update(nullptr, recycling ? VARIANT_TRUE : VARIANT_FALSE, &cursor));
          IRowPtr own;
          ASSERT_EQ(cursor->NextRow(&own), S_OK);
          ASSERT_OK(table->AddField(MakeField(u"Editor", qeltFieldTypeString, {.length = 255})));
          ASSERT_OK(IClassSchemaEdit4Ptr(table)->put_EditorFieldName(u"Editor"));
          IRowPtr given;
          ASSERT_OK((foreign ? other : table)->GetRow(1, &given));
          ASSERT_OK(PutValueNamed(given, u"Owner", Variant(u"Bob")));
          EXPECT_OK(cursor->UpdateRow(given));
        }
        ASSERT_OK(StopEdits(workspace, mode));
        EXPECT_EQ(workspace.PlainSql("SELECT Owner, Editor = upper(Editor) FROM Parcels"), "Bob|1");
        EXPECT_EQ(workspace.PlainSql("SELECT Owner FROM Plots"), "Cy");
      }
    }
  }
}

}  // namespace
}  // namespace morvath
