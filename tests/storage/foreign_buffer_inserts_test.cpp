// Buffers that are not the class's own as it is now, handed to its insert cursor: one made before
// a field was added, a row fetched with some fields only, a buffer of another class. Each stored
// value is read back with SQLite alone.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "morvath/core/fields/field_access.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/platform/com/class_registry.h"
#include "support/edit_cases.h"
#include "support/edit_tracking.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

const char* NameOf(SchemaForm form) {
  return form == SchemaForm::kCatalog ? "catalog" : "per kind";
}

void AddRule(ITable* table, TextView name, qeltAttributeRuleType type, TextView field,
             TextView script) {
  const auto rule = CreateObject<IGPAttributeRule>(kGPAttributeRuleClass);
  ASSERT_TRUE(rule);
  ASSERT_OK(rule->put_Name(name));
  ASSERT_OK(rule->put_Type(type));
  if (!field.empty()) {
    ASSERT_OK(rule->put_FieldName(field));
  }
  ASSERT_OK(rule->put_TriggeringEvent(qeltARTEInsert, VARIANT_TRUE));
  ASSERT_OK(rule->put_ScriptExpression(script));
  if (type == qeltARTConstraint) {
    ASSERT_OK(rule->put_ErrorNumber(7));
    ASSERT_OK(rule->put_ErrorMessage(u"Counted twice"));
  }
  int32_t id = -1;
  ASSERT_OK(IAttributeRulesPtr(table)->AddAttributeRule(rule, &id));
}

/// A class of wells with a global id, a depth and a note, whose calculation rule, when `ruled`,
/// notes the depth on an insert.
ITablePtr CreateWells(TempWorkspace& workspace, bool ruled) {
  const ITablePtr wells = workspace.CreateTable(
      u"Wells",
      {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
       MakeField(u"Depth", qeltFieldTypeInteger), MakeField(u"Note", qeltFieldTypeString)},
      kObjectClass);
  if (ruled) {
    AddRule(wells, u"Note", qeltARTCalculation, u"Note", u"return 'n' + $feature.Depth");
  }
  return wells;
}

/// A row fetched with the one field named.
IRowPtr FetchWith(ITable* table, TextView field) {
  ICursorPtr cursor;
  IRowPtr row;
  if (SUCCEEDED(table->Search(MakeQueryFilter(u"OBJECTID = 1", field), VARIANT_FALSE, &cursor))) {
    cursor->NextRow(&row);
  }
  return row;
}

HRESULT InsertOne(ITable* table, IRowBuffer* buffer, bool buffered) {
  ICursorPtr cursor;
  RETURN_IF_FAILED(table->Insert(buffered ? VARIANT_TRUE : VARIANT_FALSE, &cursor));
  Variant id;
  RETURN_IF_FAILED(cursor->InsertRow(buffer, &id));
  return cursor->Flush();
}

/// What the buffer is to the class whose cursor inserts it.
enum class Buffer { kCurrent, kMadeBeforeAFieldWasAdded, kFetchedWithSomeFields };

const char* NameOf(Buffer buffer) {
  constexpr const char* kNames[] = {"current buffer", "buffer made before a field was added",
                                    "row fetched with some fields"};
  return kNames[static_cast<int>(buffer)];
}

// The rules that ran on a buffer, through the class's own evaluation, are not run again as it is
// inserted, whatever the buffer is to the class, in an edit session or outside one: a calculation
// rule that counts would count twice, and the constraint that it then breaks would refuse the row.
// Those that have not run, run. Rules are kept only in the catalog form.
TEST(ForeignBufferInserts, RulesThatRanOnTheBufferDoNotRunAgainAsItIsInserted) {
  for (const Buffer kind :
       {Buffer::kCurrent, Buffer::kMadeBeforeAFieldWasAdded, Buffer::kFetchedWithSomeFields}) {
    for (const qeltAttributeRuleType ran : {qeltARTCalculation, qeltARTConstraint}) {
      for (const auto& [buffered, inSession] : {std::pair{false, false}, std::pair{true, false},
                                                std::pair{false, true}, std::pair{true, true}}) {
        SCOPED_TRACE(std::string(NameOf(kind)) +
                     (ran == qeltARTCalculation ? ", calculation ran" : ", constraint ran") +
                     (buffered ? ", buffered" : ", unbuffered") +
                     (inSession ? ", in an edit session" : ""));
        TempWorkspace workspace(SchemaForm::kCatalog);
        const ITablePtr table = workspace.CreateTable(
            u"Parcels",
            {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
             MakeField(u"Seq", qeltFieldTypeInteger)},
            kObjectClass);
        AddRule(table, u"Count", qeltARTCalculation, u"Seq", u"return $feature.Seq + 1");
        AddRule(table, u"Once", qeltARTConstraint, u"", u"return $feature.Seq != 2");
        IRowBufferPtr buffer;
        if (kind == Buffer::kFetchedWithSomeFields) {
          InsertRow(table, {{u"Seq", Variant(-1)}});
          buffer = FetchWith(table, u"Seq");
          ASSERT_TRUE(buffer);
        } else {
          ASSERT_OK(table->CreateRowBuffer(&buffer));
        }
        if (kind == Buffer::kMadeBeforeAFieldWasAdded) {
          ASSERT_OK(table->AddField(MakeField(u"Note", qeltFieldTypeString)));
        }
        // The calculation counts 0 up to 1; the constraint holds for 1, and the calculation then
        // counts it up to 2.
        ASSERT_OK(PutValueNamed(buffer, u"Seq", Variant(ran == qeltARTCalculation ? 0 : 1)));
        ASSERT_OK(IAttributeRulesPtr(table)->EvaluateAttributeRulesByType(IRowPtr(buffer),
                                                                          qeltARTEInsert, ran));
        const IWorkspaceEditPtr edit = workspace.As<IWorkspaceEdit>();
        if (inSession) {
          ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
        }
        EXPECT_OK(InsertOne(table, buffer, buffered));
        if (inSession) {
          ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
        }
        EXPECT_EQ(workspace.PlainSql("SELECT Seq FROM Parcels WHERE OBJECTID = (SELECT "
                                     "max(OBJECTID) FROM Parcels)"),
                  ran == qeltARTCalculation ? "1" : "2");
      }
    }
  }
}

/// What the class does as a row is written.
enum class Traits { kNeither, kTracksEditors, kHasRules };

const char* NameOf(Traits traits) {
  constexpr const char* kNames[] = {"neither tracked nor ruled", "tracked", "ruled"};
  return kNames[static_cast<int>(traits)];
}

// A field that the buffer does not carry, as a row fetched without it or a buffer made before it
// was added, is inserted null, not with a new buffer's default: the default subtype's value, or
// the field's own. What the buffer does carry, its own defaults too, is inserted as it holds it.
// Whether the class tracks editors or runs rules changes none of that, and a rule that reads such
// a field reads it null.
TEST(ForeignBufferInserts, AFieldThatTheBufferDoesNotCarryIsInsertedNull) {
  for (const SchemaForm form : kBothSchemaForms) {
    for (const Traits traits : {Traits::kNeither, Traits::kTracksEditors, Traits::kHasRules}) {
      // Editor tracking and attribute rules are kept only in the catalog form.
      if (traits != Traits::kNeither && form != SchemaForm::kCatalog) continue;
      for (const Buffer kind :
           {Buffer::kMadeBeforeAFieldWasAdded, Buffer::kFetchedWithSomeFields}) {
        for (const bool buffered : {false, true}) {
          SCOPED_TRACE(std::string(NameOf(form)) + ", " + NameOf(traits) + ", " + NameOf(kind) +
                       (buffered ? ", buffered" : ", unbuffered"));
          TempWorkspace workspace(form);
          const IFieldEditPtr note = MakeField(u"Note", qeltFieldTypeString);
          ASSERT_OK(note->put_DefaultValue(Variant(u"plain")));
          const ITablePtr table = workspace.CreateTable(
              u"Parcels",
              {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
               MakeField(u"Owner", qeltFieldTypeString),
               MakeField(u"Kind", qeltFieldTypeSmallInteger),
               MakeField(u"Height", qeltFieldTypeInteger), note,
               MakeField(u"Label", qeltFieldTypeString),
               MakeField(u"Editor", qeltFieldTypeString, {.length = 255})},
              kObjectClass);
          const ISubtypesPtr subtypes(table);
          ASSERT_OK(subtypes->put_SubtypeFieldName(u"Kind"));
          ASSERT_OK(subtypes->AddSubtype(1, u"Deep"));
          ASSERT_OK(subtypes->put_DefaultSubtypeCode(1));
          ASSERT_OK(subtypes->put_DefaultValue(1, u"Height", Variant(50)));
          if (traits == Traits::kTracksEditors) {
            ASSERT_OK(IClassSchemaEdit4Ptr(table)->put_EditorFieldName(u"Editor"));
          }
          if (traits == Traits::kHasRules) {
            AddRule(table, u"Label", qeltARTCalculation, u"Label",
                    u"return $feature.Height == null ? 'none' : 'h' + $feature.Height");
          }
          IRowBufferPtr buffer;
          if (kind == Buffer::kFetchedWithSomeFields) {
            InsertRow(table, {{u"Owner", u"Ann"},
                              {u"Kind", Variant(1)},
                              {u"Height", Variant(9)},
                              {u"Note", u"first"}});
            buffer = FetchWith(table, u"Owner");
            ASSERT_TRUE(buffer);
          } else {
            ASSERT_OK(table->CreateRowBuffer(&buffer));
            const IFieldEditPtr extra = MakeField(u"Extra", qeltFieldTypeInteger);
            ASSERT_OK(extra->put_DefaultValue(Variant(5)));
            ASSERT_OK(table->AddField(extra));
          }
          ASSERT_OK(PutValueNamed(buffer, u"Owner", Variant(u"Bob")));
          ASSERT_OK(InsertOne(table, buffer, buffered));

          const std::string carried =
              kind == Buffer::kFetchedWithSomeFields ? "NULL|NULL|NULL" : "1|50|'plain'";
          const std::string extra = kind == Buffer::kFetchedWithSomeFields ? "" : ", quote(Extra)";
          const std::string label = traits != Traits::kHasRules              ? "NULL"
                                    : kind == Buffer::kFetchedWithSomeFields ? "'none'"
                                                                             : "'h50'";
          EXPECT_EQ(workspace.PlainSql("SELECT Owner, quote(Kind), quote(Height), quote(Note), "
                                       "quote(Label)" +
                                       extra +
                                       " FROM Parcels WHERE OBJECTID = (SELECT max(OBJECTID) "
                                       "FROM Parcels)"),
                    "Bob|" + carried + "|" + label +
                        (kind == Buffer::kFetchedWithSomeFields ? "" : "|NULL"));
          EXPECT_EQ(workspace.PlainSql("SELECT Editor IS NOT NULL FROM Parcels WHERE OBJECTID = "
                                       "(SELECT max(OBJECTID) FROM Parcels)"),
                    traits == Traits::kTracksEditors ? "1" : "0");
        }
      }
    }
  }
}

// A buffer of another class, which has some of the fields that this class tracks its editors in
// or none, inserted by this class's cursor: the row is stamped with its creator and editor all the
// same, buffered or not, at once or in an edit operation.
TEST(ForeignBufferInserts, ABufferOfAnotherClassIsStampedWithItsCreatorAndEditor) {
  for (const bool otherHasEditor : {false, true}) {
    for (const bool buffered : {false, true}) {
      for (const EditMode mode : kEditModes) {
        SCOPED_TRACE(std::string(otherHasEditor ? "other class has an editor field"
                                                : "other class has no tracking field") +
                     (buffered ? ", buffered, " : ", unbuffered, ") + NameOf(mode));
        TempWorkspace workspace(SchemaForm::kCatalog);
        const ITablePtr parcels = workspace.CreateTable(
            u"Parcels",
            WithEditTrackingFields(
                {MakeOIDField(u"OBJECTID"), MakeField(u"Owner", qeltFieldTypeString)}),
            kObjectClass);
        TrackEdits(parcels);
        std::vector<IFieldPtr> fields = {MakeOIDField(u"OBJECTID"),
                                         MakeField(u"Owner", qeltFieldTypeString)};
        if (otherHasEditor) {
          fields.push_back(MakeField(u"Editor", qeltFieldTypeString, {.length = 255}));
        }
        const ITablePtr plain = workspace.CreateTable(u"Plain", fields, kObjectClass);
        IRowBufferPtr buffer;
        ASSERT_OK(plain->CreateRowBuffer(&buffer));
        ASSERT_OK(PutValueNamed(buffer, u"Owner", Variant(u"Bob")));

        ASSERT_OK(StartEdits(workspace, mode));
        ASSERT_OK(InsertOne(parcels, buffer, buffered));
        ASSERT_OK(StopEdits(workspace, mode));
        EXPECT_EQ(workspace.PlainSql("SELECT Owner, Creator <> '' AND Creator = upper(Creator), "
                                     "Editor = Creator, Created IS NOT NULL, Edited IS NOT NULL "
                                     "FROM Parcels"),
                  "Bob|1|1|1|1");
        EXPECT_EQ(workspace.PlainSql("SELECT count(*) FROM Plain"), "0");
      }
    }
  }
}

// A cursor opened before the class tracked its editors, which found no editor to keep for its
// writes then, stamps what it inserts since with the editor all the same: a buffer of the class,
// and one of another class without the fields, whose columns it writes as they are now.
TEST(ForeignBufferInserts, ACursorOpenedBeforeTheClassTrackedEditorsStampsItsRows) {
  for (const bool ofOtherClass : {false, true}) {
    for (const bool buffered : {false, true}) {
      SCOPED_TRACE(std::string(ofOtherClass ? "buffer of another class" : "buffer of the class") +
                   (buffered ? ", buffered" : ", unbuffered"));
      TempWorkspace workspace(SchemaForm::kCatalog);
      const std::vector<IFieldPtr> fields = {MakeOIDField(u"OBJECTID"),
                                             MakeField(u"Owner", qeltFieldTypeString)};
      const ITablePtr parcels = workspace.CreateTable(u"Parcels", fields, kObjectClass);
      const ITablePtr plain = workspace.CreateTable(u"Plain", fields, kObjectClass);
      ICursorPtr cursor;
      ASSERT_OK(parcels->Insert(buffered ? VARIANT_TRUE : VARIANT_FALSE, &cursor));
      for (const char16_t* name : {u"Creator", u"Editor"}) {
        ASSERT_OK(parcels->AddField(MakeField(name, qeltFieldTypeString, {.length = 255})));
      }
      const IClassSchemaEdit4Ptr tracking(parcels);
      ASSERT_OK(tracking->put_CreatorFieldName(u"Creator"));
      ASSERT_OK(tracking->put_EditorFieldName(u"Editor"));
      IRowBufferPtr buffer;
      ASSERT_OK((ofOtherClass ? plain : parcels)->CreateRowBuffer(&buffer));
      ASSERT_OK(PutValueNamed(buffer, u"Owner", Variant(u"Bob")));
      Variant id;
      ASSERT_OK(cursor->InsertRow(buffer, &id));
      ASSERT_OK(cursor->Flush());
      EXPECT_EQ(workspace.PlainSql("SELECT Owner, Creator <> '' AND Creator = upper(Creator), "
                                   "Editor = Creator FROM Parcels"),
                "Bob|1|1");
    }
  }
}

// A buffer of another class gets this class's rules on a row of this class: a rule sets a field
// that the buffer lacks, and the buffer keeps what it held in a field of the same name. So it
// goes inside an edit session and outside.
TEST(ForeignBufferInserts, ABufferOfAnotherClassGetsTheRulesOfTheClassThatInsertsIt) {
  for (const bool otherHasNote : {false, true}) {
    for (const bool buffered : {false, true}) {
      for (const bool inSession : {false, true}) {
        SCOPED_TRACE(std::string(otherHasNote ? "other class has the rule's field"
                                              : "other class lacks the rule's field") +
                     (buffered ? ", buffered" : ", unbuffered") +
                     (inSession ? ", in an edit session" : ", outside a session"));
        TempWorkspace workspace(SchemaForm::kCatalog);
        const ITablePtr wells = CreateWells(workspace, true);
        std::vector<IFieldPtr> fields = {MakeOIDField(u"OBJECTID"),
                                         MakeField(u"Depth", qeltFieldTypeInteger)};
        if (otherHasNote) fields.push_back(MakeField(u"Note", qeltFieldTypeString));
        const ITablePtr plain = workspace.CreateTable(u"Plain", fields, kObjectClass);
        IRowBufferPtr buffer;
        ASSERT_OK(plain->CreateRowBuffer(&buffer));
        ASSERT_OK(PutValueNamed(buffer, u"Depth", Variant(7)));
        if (otherHasNote) {
          ASSERT_OK(PutValueNamed(buffer, u"Note", Variant(u"mine")));
        }

        const IWorkspaceEditPtr edit = workspace.As<IWorkspaceEdit>();
        if (inSession) {
          ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
        }
        EXPECT_OK(InsertOne(wells, buffer, buffered));
        if (inSession) {
          ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
        }
        EXPECT_EQ(workspace.PlainSql("SELECT Depth, Note FROM Wells"), "7|n7");
        EXPECT_EQ(workspace.PlainSql("SELECT count(*) FROM Plain"), "0");
        if (otherHasNote) {
          EXPECT_EQ(ValueNamed(buffer, u"Note").AsString(), u"mine");
        }
      }
    }
  }
}

// A row of another class handed to an insert cursor is copied, not taken: it keeps its own ids,
// so that a later store of it writes its own row, and not the one of that class that bears the
// new row's id, nor gives it the new row's global id.
TEST(ForeignBufferInserts, ARowOfAnotherClassKeepsItsIdsWhenItIsInserted) {
  for (const bool ruled : {false, true}) {
    for (const bool buffered : {false, true}) {
      for (const bool inSession : {false, true}) {
        SCOPED_TRACE(std::string(ruled ? "with a rule" : "without rules") +
                     (buffered ? ", buffered" : ", unbuffered") +
                     (inSession ? ", in an edit session" : ", outside a session"));
        TempWorkspace workspace(SchemaForm::kCatalog);
        const ITablePtr wells = CreateWells(workspace, ruled);
        const ITablePtr plain = workspace.CreateTable(
            u"Plain",
            {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
             MakeField(u"Depth", qeltFieldTypeInteger)},
            kObjectClass);
        for (const int depth : {1, 2, 3}) InsertRow(wells, {{u"Depth", Variant(depth)}});
        for (const int depth : {7, 70, 700, 7000}) InsertRow(plain, {{u"Depth", Variant(depth)}});
        const std::string plainIds = workspace.PlainSql("SELECT GlobalID FROM Plain");

        const IWorkspaceEditPtr edit = workspace.As<IWorkspaceEdit>();
        if (inSession) {
          ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
        }
        IRowPtr row;
        ASSERT_OK(plain->GetRow(1, &row));
        const String globalId = ValueNamed(row, u"GlobalID").AsString();
        EXPECT_OK(InsertOne(wells, IRowBufferPtr(row), buffered));
        EXPECT_EQ(ValueOf(row, &IRow::get_OID), 1);
        EXPECT_EQ(ValueNamed(row, u"GlobalID").AsString(), globalId);
        ASSERT_OK(PutValueNamed(row, u"Depth", Variant(8)));
        EXPECT_OK(row->Store());
        if (inSession) {
          ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
        }
        EXPECT_EQ(workspace.PlainSql("SELECT OBJECTID, Depth FROM Plain"),
                  "1|8\n2|70\n3|700\n4|7000");
        EXPECT_EQ(workspace.PlainSql("SELECT GlobalID FROM Plain"), plainIds);
        EXPECT_EQ(workspace.PlainSql("SELECT OBJECTID, Depth, Note IS NOT NULL, length(GlobalID), "
                                     "GlobalID IN (SELECT GlobalID FROM Plain) FROM Wells WHERE "
                                     "OBJECTID = 4"),
                  ruled ? "4|7|1|38|0" : "4|7|0|38|0");
      }
    }
  }
}

}  // namespace
}  // namespace morvath
