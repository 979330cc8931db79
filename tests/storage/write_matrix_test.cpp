// Every way of writing a row, in every edit mode, into classes with each kind of rule that runs on
// a write, with a shape in the class's own spatial reference and in another, and into tables
// without shapes, on both forms of the system tables. Each cell is checked in the stored file with
// SQLite alone.

#include <gtest/gtest.h>

#include <functional>
#include <numbers>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/feature_class_internals.h"
#include "morvath/model/classes/geo_dataset.h"
#include "morvath/model/editing/class_events.h"
#include "morvath/model/editing/spatial_cache.h"
#include "morvath/model/editing/table_write.h"
#include "morvath/model/errors/attribute_rules.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/point.h"
#include "morvath/model/geometry/segment.h"
#include "morvath/model/geometry/transformation.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/relationships/relationship.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/record_set.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/schema/rules.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/opening/capabilities.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/connections.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/serialize/json/json_deserializer.h"
#include "support/calculation_rules.h"
#include "support/edit_tracking.h"
#include "support/errors.h"
#include "support/failing_set.h"
#include "support/geometries.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

/// What a class has that runs when a row is written.
enum Trait : unsigned {
  kNothing = 0,
  kRule = 1,       // calculation rules: Label = 'd' & Depth, and on inserts Note, on updates Remark
  kTracking = 2,   // editor tracking in four fields
  kSubtypes = 4,   // subtypes, whose default code 1 gives Height 50 where the field gives 10
  kComposite = 8,  // origin of a composite relationship to Parts
  kNotifying = 16,  // origin of a relationship that notifies both ways
  kTable = 32,      // a table without shapes, whose buffered inserts storage may hold together
  kNotified = 64,   // destination of a relationship from Sources that notifies both ways
};

/// Relationships that make a class one edited in edit sessions only.
constexpr unsigned kRelated = kComposite | kNotifying | kNotified;

enum class Mode {
  kOutside,
  kSession,
  kUndoSession,
  kOperation,
  kBareOperation,
  kUpdating,
  kCached,
  kRedone,
  kUpdatingInOperation,
  kUndone,
  kAborted,
  kDiscarded,
  kUpdatingUndone,
  kInTransaction,
  kUpdatingInTransaction,
  kUpdatingAborted
};

/// Whether the mode is the caller's transaction, around update mode or not.
bool InCallersTransaction(Mode mode) {
  return mode == Mode::kInTransaction || mode == Mode::kUpdatingInTransaction ||
         mode == Mode::kUpdatingAborted;
}

/// Whether the mode takes back what was written in it, leaving storage as it found it.
bool TakesBack(Mode mode) {
  return mode == Mode::kUndone || mode == Mode::kAborted || mode == Mode::kDiscarded ||
         mode == Mode::kUpdatingUndone || mode == Mode::kUpdatingAborted;
}

/// Every mode, in the order in which the matrices of writes and deletions run them.
constexpr Mode kEveryMode[] = {
    Mode::kOutside,        Mode::kSession,       Mode::kUndoSession,
    Mode::kOperation,      Mode::kRedone,        Mode::kUpdating,
    Mode::kBareOperation,  Mode::kCached,        Mode::kUpdatingInOperation,
    Mode::kUndone,         Mode::kAborted,       Mode::kDiscarded,
    Mode::kUpdatingUndone, Mode::kInTransaction, Mode::kUpdatingInTransaction,
    Mode::kUpdatingAborted};

enum class Way {
  kBlankRow,
  kCreateRow,
  kCreateThenUpdate,
  kInsertBuffered,
  kInsertBufferedHeld,
  kInsert,
  kLoad,
  kJsonLoad,
  kGeoJsonLoad,
  kInsertFetchedBuffered,
  kInsertFetched,
  kStore,
  kStoreTwice,
  kPartialStore,
  kUpdateCursor,
  kRecyclingUpdateCursor,
  kPartialUpdateCursor,
  kWriteRow,
  kStoreRows,
  kWriteRows,
  kWriteChangedRows,
  kMoveSet,
  kRotateSet,
  kTransformSet,
  kSearched,
  kStoreThenSearched
};

const char* NameOf(Mode mode) {
  constexpr const char* kNames[] = {"outside a session",
                                    "in a session without undo",
                                    "in a session with undo",
                                    "in an edit operation of a session with undo",
                                    "in an edit operation of a session without undo",
                                    "in update mode",
                                    "outside a session with the class's spatial cache full",
                                    "in an edit operation undone and redone",
                                    "in update mode inside an edit operation",
                                    "in an edit operation undone",
                                    "in an edit operation aborted",
                                    "in a session without undo whose edits are discarded",
                                    "in update mode inside an edit operation undone",
                                    "in the caller's transaction",
                                    "in update mode inside the caller's transaction",
                                    "in update mode inside the caller's transaction aborted"};
  return kNames[static_cast<int>(mode)];
}

const char* NameOf(Way way) {
  constexpr const char* kNames[] = {"CreateRow alone",
                                    "CreateRow and Store",
                                    "CreateRow and Store, then an update cursor",
                                    "buffered insert cursor",
                                    "buffered insert cursor that the mode's end flushes",
                                    "insert cursor",
                                    "load through a buffered insert cursor",
                                    "load of a record set read from JSON",
                                    "load of a record set read from GeoJSON",
                                    "buffered insert cursor given a fetched row",
                                    "insert cursor given a fetched row",
                                    "Store of a fetched row",
                                    "Store of a fetched row, twice",
                                    "Store of a row fetched with some fields",
                                    "update cursor",
                                    "recycling update cursor",
                                    "update cursor of some fields",
                                    "WriteRow",
                                    "StoreRows",
                                    "WriteRows",
                                    "WriteChangedRows",
                                    "MoveSet",
                                    "RotateSet",
                                    "TransformSet",
                                    "UpdateSearchedRows",
                                    "Store, then UpdateSearchedRows of the row stored"};
  return kNames[static_cast<int>(way)];
}

bool MakesNewRows(Way way) { return way <= Way::kInsertFetched; }

/// Whether the way gives the rows that it selects what a buffer holds.
bool WritesSearched(Way way) { return way == Way::kSearched || way == Way::kStoreThenSearched; }

/// Whether the way copies a row stored before into a new one.
bool CopiesExisting(Way way) {
  return way == Way::kInsertFetched || way == Way::kInsertFetchedBuffered;
}

/// Whether the way writes, or copies, a row stored before.
bool NeedsExisting(Way way) { return !MakesNewRows(way) || CopiesExisting(way); }

/// How often the way writes each row.
int32_t WritesOf(Way way) {
  return way == Way::kCreateThenUpdate || way == Way::kStoreTwice ? 2 : 1;
}

/// Whether the way inserts from one buffer, filled again for each row.
bool InsertsFromABuffer(Way way) {
  return way == Way::kInsert || way == Way::kInsertBuffered || way == Way::kInsertBufferedHeld ||
         way == Way::kLoad || way == Way::kJsonLoad || way == Way::kGeoJsonLoad;
}

/// The code with which a write is refused, or null when it is not. A class that relationships hear
/// of is edited in edit sessions only. WriteRows asks only the edit state's own refusals, and those
/// of a class in no network or topology let it through. A row fetched with some fields, as it is
/// outside an edit session, lacks the fields that the calculation rules set: they run on the row
/// before its class is asked whether it may be written, and refuse its store as the field is not
/// found.
const char* RefusalOf(unsigned traits, Mode mode, Way way) {
  if (way == Way::kPartialStore && (mode == Mode::kOutside || mode == Mode::kInTransaction) &&
      (traits & kRule)) {
    return "0x80040653";
  }
  const bool outside = mode == Mode::kOutside || mode == Mode::kUpdating || mode == Mode::kCached ||
                       InCallersTransaction(mode);
  return (traits & kRelated) && outside && way != Way::kWriteRows ? "0x80041354" : nullptr;
}

/// Every way of deleting a row, as `Way` is of writing one.
enum class Deletion {
  kRowDelete,
  kDeleteSet,
  kDeleteRows,
  kRemoveRow,
  kRemoveRows,
  kUpdateCursor,
  kRecyclingUpdateCursor,
  kSearched
};

const char* NameOf(Deletion deletion) {
  constexpr const char* kNames[] = {"Delete",
                                    "DeleteSet",
                                    "DeleteRows",
                                    "RemoveRow",
                                    "RemoveRows",
                                    "update cursor",
                                    "recycling update cursor",
                                    "DeleteSearchedRows"};
  return kNames[static_cast<int>(deletion)];
}

/// Whether the deletion goes through the row objects, which tell the related rows of it.
bool TellsRelatedRows(Deletion deletion) {
  return deletion != Deletion::kRemoveRow && deletion != Deletion::kRemoveRows;
}

/// A class of the matrix: its name, its traits.
struct ClassCase {
  const char16_t* name;
  unsigned traits;
};

constexpr ClassCase kClasses[] = {
    {u"Plain", kNothing},
    {u"Ruled", kRule},
    {u"Tracked", kTracking},
    {u"Subtyped", kSubtypes},
    {u"Composite", kComposite},
    {u"Notifying", kNotifying},
    {u"Everything", kRule | kTracking | kSubtypes | kComposite},
    {u"Heard", kRule | kTracking | kSubtypes | kNotifying},
    {u"Linked", kRule | kSubtypes | kComposite | kNotified},
    {u"Ledger", kTable | kTracking | kSubtypes},
    {u"Register", kTable | kRule | kComposite},
    {u"Journal", kTable | kRule | kTracking | kNotifying | kNotified},
    {u"Notified", kNotified | kTracking},
};

/// How many rows a load into the class inserts: more than storage holds back to insert together,
/// and, as a first load of points into a composite class with rules does in an edit operation, more
/// than the class keeps waiting before it writes them.
int32_t LoadedRowsOf(unsigned traits, const ClassCase& each, Mode mode, bool foreign) {
  const bool first = std::u16string_view(each.name) == u"Everything" && (traits & kRule);
  return first && mode == Mode::kOperation && !foreign ? 10050 : 100;
}

constexpr int32_t kDepth = 7;

/// A workspace of one schema form with the parts of composite objects, the sources of notified
/// rows, and the classes of `kClasses`, each made when it is first asked for.
class WriteMatrixBase : public testing::Test {
 protected:
  explicit WriteMatrixBase(SchemaForm form) : form_(form), workspace_(form) {}

  void SetUp() override {
    parts_ = workspace_.CreateTable(
        u"Parts", {MakeOIDField(u"OBJECTID"), MakeField(u"WellID", qeltFieldTypeGUID)},
        kObjectClass);
    sources_ = workspace_.CreateTable(
        u"Sources", {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID)},
        kObjectClass);
    edit_ = workspace_.As<IWorkspaceEdit2>();
  }

  /// The class of `kClasses[index]`.
  const ITablePtr& ClassOf(size_t index) {
    if (!classes_[index]) classes_[index] = CreateClass(kClasses[index]);
    return classes_[index];
  }

  /// Attribute rules and editor tracking are kept only in the catalog form of the system tables.
  unsigned Traits(const ClassCase& each) const {
    return form_ == SchemaForm::kCatalog ? each.traits : each.traits & ~(kRule | kTracking);
  }

  ITablePtr CreateClass(const ClassCase& each) {
    const unsigned traits = Traits(each);
    std::vector<IFieldPtr> fields = WithEditTrackingFields(
        {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
         MakeField(u"Kind", qeltFieldTypeSmallInteger), MakeField(u"Height", qeltFieldTypeInteger),
         MakeField(u"Depth", qeltFieldTypeInteger), MakeField(u"Label", qeltFieldTypeString),
         MakeField(u"Note", qeltFieldTypeString), MakeField(u"Remark", qeltFieldTypeString),
         MakeField(u"Runs", qeltFieldTypeInteger)});
    if (traits & kNotified) fields.push_back(MakeField(u"SourceID", qeltFieldTypeGUID));
    ITablePtr table;
    if (traits & kTable) {
      table = workspace_.CreateTable(each.name, fields, kObjectClass);
    } else {
      fields.push_back(MakeGeometryField(u"Shape", qeltGeometryPoint, own_));
      IFeatureClassPtr created;
      Must(workspace_.Features()->CreateFeatureClass(
          each.name, MakeFields(fields), nullptr, nullptr, qeltFTSimple, u"Shape", {}, &created));
      table = ITablePtr(created);
    }
    if (traits & kRule) {
      AddCalculationRule(table, u"Label", u"return 'd' + $feature.Depth",
                         {qeltARTEInsert, qeltARTEUpdate});
      AddCalculationRule(table, u"Note", u"return 'n' + $feature.Depth", {qeltARTEInsert});
      AddCalculationRule(table, u"Remark", u"return 'r' + $feature.Depth", {qeltARTEUpdate});
      AddCalculationRule(table, u"Runs", u"return ($feature.Runs || 0) + 1",
                         {qeltARTEInsert, qeltARTEUpdate});
    }
    if (traits & kTracking) TrackEdits(table);
    if (traits & kSubtypes) {
      // The field's own default, which the default subtype's overrides.
      Must(IClassSchemaEditPtr(table)->AlterDefaultValue(u"Height", Variant(10)));
      const ISubtypesPtr subtypes(table);
      Must(subtypes->put_SubtypeFieldName(u"Kind"));
      Must(subtypes->AddSubtype(1, u"Deep"));
      Must(subtypes->AddSubtype(2, u"Shallow"));
      Must(subtypes->put_DefaultSubtypeCode(1));
      Must(subtypes->put_DefaultValue(1, u"Height", Variant(50)));
    }
    if (traits & (kComposite | kNotifying)) {
      const bool composite = traits & kComposite;
      IRelationshipClassPtr relationships;
      Must(workspace_.Features()->CreateRelationshipClass(
          String(each.name) + u"Parts", IObjectClassPtr(table), IObjectClassPtr(parts_), u"has",
          u"of", qeltRelCardinalityOneToMany,
          composite ? qeltRelNotificationForward : qeltRelNotificationBoth,
          composite ? VARIANT_TRUE : VARIANT_FALSE, VARIANT_FALSE, nullptr, u"GlobalID", u"",
          u"WellID", u"", &relationships));
    }
    if (traits & kNotified) {
      IRelationshipClassPtr relationships;
      Must(workspace_.Features()->CreateRelationshipClass(
          u"Sources" + String(each.name), IObjectClassPtr(sources_), IObjectClassPtr(table),
          u"feeds", u"fed by", qeltRelCardinalityOneToMany, qeltRelNotificationBoth, VARIANT_FALSE,
          VARIANT_FALSE, nullptr, u"GlobalID", u"", u"SourceID", u"", &relationships));
    }
    return table;
  }

  /// A row stored before the cell starts, in a session of its own, with a part related to it.
  int64_t Existing(ITable* table) {
    IRowPtr row;
    Must(edit_->StartEditing(VARIANT_FALSE));
    Must(table->CreateRow(&row));
    if (const IFeaturePtr feature{row}) Must(feature->putref_Shape(MakePoint(1, 1, own_)));
    Must(row->Store());
    Must(edit_->StopEditing(VARIANT_TRUE));
    const int64_t oid = ValueOf(row, &IRow::get_OID);
    globalIdBefore_ = GlobalIdOf(table, oid);
    workspace_.PlainSql("INSERT INTO Parts (WellID) VALUES ('" + globalIdBefore_ + "')");
    if (int32_t source = -1; SUCCEEDED(table->FindField(u"SourceID", &source)) && source >= 0) {
      sourceBefore_ = ToUtf8(GuidToText(NewGuid()));
      Sql("INSERT INTO Sources (GlobalID) VALUES ('" + sourceBefore_ + "')");
      Sql("UPDATE \"" + ToUtf8(NameOf(IDatasetPtr(table))) + "\" SET SourceID = '" + sourceBefore_ +
          "' WHERE OBJECTID = " + std::to_string(oid));
    }
    // So that the write itself must name its editor, and keep a creator of another day.
    const std::string name = "\"" + ToUtf8(NameOf(IDatasetPtr(table))) + "\"";
    const std::string where = " WHERE OBJECTID = " + std::to_string(oid);
    Sql("UPDATE " + name + " SET Editor = NULL, Edited = NULL" + where);
    Sql("UPDATE " + name + " SET Creator = 'FOUNDER', Created = 2458849.5" + where +
        " AND Creator IS NOT NULL");
    creationBefore_ =
        Sql("SELECT coalesce(Creator, 'NULL') || '/' || coalesce(Created, 'NULL') FROM " + name +
            where);
    noteBefore_ = Sql("SELECT coalesce(Note, 'NULL') FROM " + name + where);
    runsBefore_ = Sql("SELECT coalesce(Runs, 0) FROM " + name + where);
    return oid;
  }

  std::string Sql(const std::string& sql) const { return workspace_.PlainSql(sql); }

  std::string GlobalIdOf(ITable* table, int64_t oid) const {
    return Sql("SELECT GlobalID FROM \"" + ToUtf8(NameOf(IDatasetPtr(table))) +
               "\" WHERE OBJECTID = " + std::to_string(oid));
  }

  IGeometryPtr Shape(bool foreign) const {
    return foreign ? IGeometryPtr(MakePoint(13.4, 52.5, MakeSpatialReference(4326)))
                   : IGeometryPtr(MakePoint(1000, 2000, own_));
  }

  /// Puts what every way writes into a row or buffer: the depth and the shape.
  void Fill(IRowBuffer* buffer, bool foreign) const {
    Must(PutValueNamed(buffer, u"Depth", kDepth));
    if (const IFeatureBufferPtr feature{buffer}) Must(feature->putref_Shape(Shape(foreign)));
  }

  void Keep(IRow* row) { written_ = IFeaturePtr(row); }

  /// The fields that the ways of some fields fetch: those that they write.
  static String SomeFields(ITable* table) {
    return IFeatureClassPtr(table) ? u"OBJECTID, Depth, Shape" : u"OBJECTID, Depth";
  }

  /// Writes in the way given, and gives the ids written: new rows, or the existing one `oid`.
  std::vector<int64_t> Write(ITable* table, Way way, bool foreign, int64_t oid) {
    switch (way) {
      case Way::kBlankRow: {
        IRowPtr row;
        Must(table->CreateRow(&row));
        return {ValueOf(row, &IRow::get_OID)};
      }
      case Way::kCreateRow:
      case Way::kCreateThenUpdate: {
        IRowPtr row;
        Must(table->CreateRow(&row));
        Fill(row, foreign);
        Must(row->Store());
        Keep(row);
        const int64_t id = ValueOf(row, &IRow::get_OID);
        if (way == Way::kCreateThenUpdate) {
          ICursorPtr cursor;
          Must(table->Update(MakeQueryFilter(Format(u"OBJECTID = %lld", id)), VARIANT_FALSE,
                             &cursor));
          IRowPtr again;
          Must(cursor->NextRow(&again));
          Fill(again, foreign);
          Must(cursor->UpdateRow(again));
          // Storage's cursor projects the shape that it writes, and leaves the caller's as it was.
          written_ = nullptr;
        }
        return {id};
      }
      case Way::kInsertBuffered:
      case Way::kInsertBufferedHeld:
      case Way::kInsert:
      case Way::kLoad: {
        ICursorPtr cursor;
        Must(table->Insert(ToVariantBool(way != Way::kInsert), &cursor));
        // As a load does: one buffer, filled again for each row.
        IRowBufferPtr buffer;
        Must(table->CreateRowBuffer(&buffer));
        std::vector<int64_t> ids;
        for (int32_t i = 0; i < (way == Way::kLoad ? loadedRows_ : 2); ++i) {
          Fill(buffer, foreign);
          Variant oid;
          Must(cursor->InsertRow(buffer, &oid));
          ids.push_back(oid.AsInt64(-1));
        }
        firstInserted_ = ids.front();
        // Left to whatever ends the mode: the end of the operation, the save, the undo, or the
        // cursor's release.
        if (way == Way::kInsertBufferedHeld) {
          heldCursor_ = cursor;
        } else {
          Must(cursor->Flush());
        }
        return ids;
      }
      case Way::kJsonLoad:
      case Way::kGeoJsonLoad:
        return LoadFromJson(table, foreign, way == Way::kGeoJsonLoad);
      case Way::kInsertFetchedBuffered:
      case Way::kInsertFetched: {
        IRowPtr row;
        Must(table->GetRow(oid, &row));
        Fill(row, foreign);
        ICursorPtr cursor;
        Must(table->Insert(ToVariantBool(way == Way::kInsertFetchedBuffered), &cursor));
        Variant id;
        Must(cursor->InsertRow(IRowBufferPtr(row), &id));
        Must(cursor->Flush());
        return {id.AsInt64(-1)};
      }
      default:
        break;
    }
    const String where = Format(u"OBJECTID = %lld", oid);
    const auto fetched = [&] {
      IRowPtr row;
      Must(table->GetRow(oid, &row));
      Fill(row, foreign);
      Keep(row);
      return row;
    };
    switch (way) {
      case Way::kStore:
        Must(fetched()->Store());
        break;
      case Way::kStoreTwice: {
        const IRowPtr row = fetched();
        Must(row->Store());
        Fill(row, foreign);
        Must(row->Store());
        break;
      }
      case Way::kPartialStore: {
        ICursorPtr cursor;
        Must(table->Search(MakeQueryFilter(where, SomeFields(table)), VARIANT_FALSE, &cursor));
        IRowPtr row;
        Must(cursor->NextRow(&row));
        Fill(row, foreign);
        Keep(row);
        Must(row->Store());
        break;
      }
      case Way::kUpdateCursor:
      case Way::kRecyclingUpdateCursor:
      case Way::kPartialUpdateCursor: {
        ICursorPtr cursor;
        Must(table->Update(
            MakeQueryFilter(where, way == Way::kPartialUpdateCursor ? SomeFields(table) : u"*"),
            ToVariantBool(way == Way::kRecyclingUpdateCursor), &cursor));
        IRowPtr row;
        Must(cursor->NextRow(&row));
        Fill(row, foreign);
        Must(cursor->UpdateRow(row));
        break;
      }
      case Way::kWriteRow:
        Must(ITableWritePtr(table)->WriteRow(fetched()));
        break;
      case Way::kStoreRows:
        Must(ImplementationOf<FdbClass>(table)->StoreRows(MakeSet(std::vector{fetched()})));
        break;
      case Way::kWriteRows:
        Must(ITableWritePtr(table)->WriteRows(MakeSet(std::vector{fetched()})));
        break;
      case Way::kWriteChangedRows:
        Must(ITableWrite2Ptr(table)->WriteChangedRows(MakeSet(std::vector{fetched()})));
        break;
      case Way::kMoveSet: {
        // From where the existing row stands to where the shape in the class's own system is.
        IRowPtr row;
        Must(table->GetRow(oid, &row));
        Must(PutValueNamed(row, u"Depth", kDepth));
        const auto by = CreateObject<ILine>(kLineClass);
        Must(by->PutCoords(MakePoint(0, 0), MakePoint(999, 1999)));
        Must(IFeatureSetEditPtr(row)->MoveSet(MakeSet(std::vector{row}), by));
        Keep(row);
        break;
      }
      case Way::kRotateSet: {
        // Half a turn about the point halfway between the two.
        IRowPtr row;
        Must(table->GetRow(oid, &row));
        Must(PutValueNamed(row, u"Depth", kDepth));
        Must(IFeatureSetEditPtr(row)->RotateSet(MakeSet(std::vector{row}), MakePoint(500.5, 1000.5),
                                                std::numbers::pi));
        Keep(row);
        break;
      }
      case Way::kTransformSet: {
        // By the same vector as the move.
        IRowPtr row;
        Must(table->GetRow(oid, &row));
        Must(PutValueNamed(row, u"Depth", kDepth));
        const auto shift = CreateObject<IAffineTransformation2D>(kAffineTransformation2DClass);
        Must(shift->Move(999, 1999));
        Must(IFeatureSetTransformPtr(row)->TransformSet(MakeSet(std::vector{row}),
                                                        ITransformationPtr(shift)));
        Keep(row);
        break;
      }
      case Way::kStoreThenSearched: {
        // The row waits to be written with what the store gave it as the searched write selects it.
        const IRowPtr row = fetched();
        Must(PutValueNamed(row, u"Depth", kDepth - 2));
        Must(row->Store());
        IRowBufferPtr buffer;
        Must(table->CreateRowBuffer(&buffer));
        Fill(buffer, foreign);
        Must(table->UpdateSearchedRows(MakeQueryFilter(where), buffer));
        // Whoever fetches the row now is handed what the searched write gave it.
        IRowPtr again;
        Must(table->GetRow(oid, &again));
        EXPECT_EQ(ValueNamed(again, u"Depth").AsInt64(-1), kDepth) << "the row handed out";
        written_ = nullptr;
        break;
      }
      case Way::kSearched: {
        IRowBufferPtr buffer;
        Must(table->CreateRowBuffer(&buffer));
        Fill(buffer, foreign);
        Must(table->UpdateSearchedRows(MakeQueryFilter(where), buffer));
        break;
      }
      default:
        break;
    }
    return {oid};
  }

  /// As a user loads a file: a record set read from JSON text that names its spatial reference
  /// once for all its features, or from a GeoJSON feature collection, which names it by its "crs"
  /// or is in EPSG:4326 without one, each row's depth and shape put into one buffer of the class
  /// and inserted through a buffered insert cursor, the record set read through a recycling cursor.
  std::vector<int64_t> LoadFromJson(ITable* table, bool foreign, bool geoJson) {
    const std::string depth = std::to_string(kDepth);
    std::string text;
    if (geoJson) {
      const std::string feature =
          "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":" +
          std::string(foreign ? "[13.4,52.5]" : "[1000,2000]") +
          "},\"properties\":{\"Depth\":" + depth + "}}";
      text = "{\"type\":\"FeatureCollection\"," +
             std::string(foreign ? ""
                                 : "\"crs\":{\"type\":\"name\",\"properties\":{\"name\":"
                                   "\"EPSG:3857\"}},") +
             "\"features\":[" + feature + "," + feature + "]}";
    } else {
      const std::string point = foreign ? "{\"x\":13.4,\"y\":52.5}" : "{\"x\":1000,\"y\":2000}";
      const std::string feature =
          "{\"attributes\":{\"Depth\":" + depth + "},\"geometry\":" + point + "}";
      text = "{\"geometryType\":\"qeltGeometryPoint\",\"spatialReference\":{\"wkid\":" +
             std::string(foreign ? "4326" : "3857") +
             "},\"fields\":[{\"name\":\"Depth\",\"type\":\"qeltFieldTypeInteger\"}],"
             "\"features\":[" +
             feature + "," + feature + "]}";
    }
    const auto json = CreateObject<IJSONObject>(kJSONObjectClass);
    Must(json->ParseString(FromUtf8(text)));
    IRecordSetPtr records;
    Must(JSONDeserializerKivImpl::ToRecordSet(
        nullptr, json, nullptr, geoJson ? MakePropertySet({{u"format", u"geojson"}}) : nullptr,
        &records, nullptr));
    const IFieldsPtr fields = ObjectOf(records, &IRecordSet::get_Fields);
    const int32_t depthField = IndexOfField(fields, u"Depth");
    const int32_t shape = IndexOfFirstField(fields, qeltFieldTypeGeometry);
    ICursorPtr cursor, rows;
    Must(table->Insert(VARIANT_TRUE, &cursor));
    IRowBufferPtr buffer;
    Must(table->CreateRowBuffer(&buffer));
    Must(records->get_Cursor(VARIANT_TRUE, &rows));
    std::vector<int64_t> ids;
    Must(ForEachRow(rows, [&](IRow* row) -> HRESULT {
      Variant value;
      RETURN_IF_FAILED(row->get_Value(depthField, &value));
      RETURN_IF_FAILED(PutValueNamed(buffer, u"Depth", value));
      if (const IFeatureBufferPtr feature{buffer}) {
        RETURN_IF_FAILED(row->get_Value(shape, &value));
        RETURN_IF_FAILED(feature->putref_Shape(ObjectOf<IGeometry>(value)));
      }
      Variant oid;
      RETURN_IF_FAILED(cursor->InsertRow(buffer, &oid));
      ids.push_back(oid.AsInt64(-1));
      return S_OK;
    }));
    firstInserted_ = ids.front();
    Must(cursor->Flush());
    return ids;
  }

  /// Leaves whatever mode a failure left the class and the workspace in, taking back what the mode
  /// had not yet kept.
  void LeaveAfterFailure(ITable* table) {
    VARIANT_BOOL editing = VARIANT_FALSE;
    edit_->IsBeingEdited(&editing);
    if (editing) edit_->StopEditing(VARIANT_FALSE);
    const ITransactionsPtr transactions = workspace_.As<ITransactions>();
    if (FlagOf(transactions, &ITransactions::get_InTransaction)) transactions->AbortTransaction();
    if (const ITableUpdatePtr updating{table}) updating->StopUpdating();
    if (const ISpatialCacheManagerImplPtr cache{table}) cache->EmptyCache();
  }

  /// Runs the write in the mode given, and saves it. A failure is reported, and the mode left
  /// without saving, so that the next cell starts afresh.
  std::vector<int64_t> WriteIn(Mode mode, ITable* table, Way way, bool foreign,
                               const char* refusal) {
    const bool refused = refusal != nullptr;
    globalIdBefore_.clear();
    creationBefore_.clear();
    written_ = nullptr;
    snapshot_.clear();
    try {
      std::vector<int64_t> ids = WriteInMode(mode, table, way, foreign);
      EXPECT_FALSE(refused) << "not refused";
      if (!refused) return ids;
    } catch (const std::exception& failure) {
      const std::string message = failure.what();
      if (!refused) ADD_FAILURE() << message;
      if (refused) {
        EXPECT_EQ(message.substr(0, 10), refusal) << message;
      }
    }
    LeaveAfterFailure(table);
    heldCursor_ = nullptr;
    // Once the mode is left, nothing of a refused write is in the file: not the row, its shape,
    // nor what is related to it.
    if (refused && !snapshot_.empty()) {
      EXPECT_EQ(Snapshot(table, existing_), snapshot_) << "written though refused";
    }
    return {};
  }

  /// Writes in the mode given. A mode that takes back what it wrote leaves every row of the class
  /// and of its related tables as it found them, and gives no ids.
  std::vector<int64_t> WriteInMode(Mode mode, ITable* table, Way way, bool foreign) {
    existing_ = NeedsExisting(way) ? Existing(table) : -1;
    snapshot_ = Snapshot(table, existing_);
    std::vector<int64_t> ids;
    InMode(mode, table, [&] { ids = Write(table, way, foreign, existing_); });
    heldCursor_ = nullptr;
    if (!TakesBack(mode)) return ids;
    EXPECT_EQ(Snapshot(table, existing_), snapshot_) << "what was taken back";
    return {};
  }

  /// How many rows the class, its shape index and the tables related to it hold, with their
  /// highest ids, and the row `oid` with what is related to it, as SQLite alone reads them.
  std::string Snapshot(ITable* table, int64_t oid) const {
    const std::string name = "\"" + ToUtf8(NameOf(IDatasetPtr(table))) + "\"";
    const std::string id = std::to_string(oid);
    const std::string gid = "(SELECT GlobalID FROM " + name + " WHERE OBJECTID = " + id + ")";
    std::string rows = "class " + Sql("SELECT count(*), max(OBJECTID) FROM " + name) +
                       Sql("SELECT * FROM " + name + " WHERE OBJECTID = " + id);
    if (IFeatureClassPtr(table)) {
      const std::string shapes = "\"" + ToUtf8(NameOf(IDatasetPtr(table))) + "$shapes\"";
      rows += "shapes " + Sql("SELECT count(*), max(id) FROM " + shapes) +
              Sql("SELECT * FROM " + shapes + " WHERE id = " + id);
    }
    const std::string source =
        IndexOfField(ObjectOf(table, &ITable::get_Fields), u"SourceID") >= 0
            ? "(SELECT SourceID FROM " + name + " WHERE OBJECTID = " + id + ")"
            : "NULL";
    return rows + "parts " + Sql("SELECT count(*), max(OBJECTID) FROM Parts") +
           Sql("SELECT * FROM Parts WHERE WellID = " + gid) + "sources " +
           Sql("SELECT count(*), max(OBJECTID) FROM Sources") +
           Sql("SELECT * FROM Sources WHERE GlobalID = " + source);
  }

  /// Enters the mode given, runs `act`, and leaves the mode, saving what `act` did.
  void InMode(Mode mode, ITable* table, const std::function<void()>& act) {
    const ITableUpdatePtr updating(table);
    const ISpatialCacheManagerImplPtr cache(table);
    switch (mode) {
      case Mode::kOutside:
        return act();
      case Mode::kSession:
      case Mode::kUndoSession:
      case Mode::kOperation:
      case Mode::kBareOperation:
      case Mode::kRedone:
      case Mode::kUpdatingInOperation:
      case Mode::kUndone:
      case Mode::kAborted:
      case Mode::kDiscarded:
      case Mode::kUpdatingUndone: {
        const bool undo =
            mode != Mode::kSession && mode != Mode::kBareOperation && mode != Mode::kDiscarded;
        const bool operation =
            mode != Mode::kSession && mode != Mode::kUndoSession && mode != Mode::kDiscarded;
        const bool updates = mode == Mode::kUpdatingInOperation || mode == Mode::kUpdatingUndone;
        Must(edit_->StartEditing(undo ? VARIANT_TRUE : VARIANT_FALSE));
        if (operation) Must(edit_->StartEditOperation());
        if (updates) Must(updating->StartUpdating());
        act();
        if (mode == Mode::kUpdatingInOperation) Must(updating->StopUpdating());
        if (mode == Mode::kAborted) {
          Must(edit_->AbortEditOperation());
        } else if (operation) {
          Must(edit_->StopEditOperation());
        }
        if (mode == Mode::kRedone || mode == Mode::kUndone || mode == Mode::kUpdatingUndone) {
          Must(edit_->UndoEditOperation());
        }
        if (mode == Mode::kRedone) Must(edit_->RedoEditOperation());
        // Update mode outlives the operation that it began in, and the undo.
        if (mode == Mode::kUpdatingUndone) Must(updating->StopUpdating());
        Must(edit_->StopEditing(mode == Mode::kDiscarded ? VARIANT_FALSE : VARIANT_TRUE));
        return;
      }
      case Mode::kUpdating:
        Must(updating->StartUpdating());
        act();
        Must(updating->StopUpdating());
        return;
      case Mode::kInTransaction:
      case Mode::kUpdatingInTransaction:
      case Mode::kUpdatingAborted: {
        // The transaction ends before update mode does, which writes what still waits.
        const ITransactionsPtr transactions = workspace_.As<ITransactions>();
        if (mode != Mode::kInTransaction) Must(updating->StartUpdating());
        Must(transactions->StartTransaction());
        act();
        Must(mode == Mode::kUpdatingAborted ? transactions->AbortTransaction()
                                            : transactions->CommitTransaction());
        if (mode != Mode::kInTransaction) Must(updating->StopUpdating());
        return;
      }
      case Mode::kCached:
        Must(cache->FillCache(MakeEnvelope({-1e7, -1e7, 1e7, 1e7}, own_), nullptr));
        EXPECT_TRUE(FlagOf(ICachedClassImplPtr(table), &ICachedClassImpl::get_CacheIsFull));
        act();
        Must(cache->EmptyCache());
        return;
    }
  }

  /// Deletes the rows of the wells and stores one at (1, 1) in the class's own spatial reference;
  /// answers its id.
  int64_t OnlyWellAtOne(IFeatureClass* wells) {
    Sql("DELETE FROM Wells");
    IFeaturePtr created;
    Must(wells->CreateFeature(&created));
    Must(created->putref_Shape(MakePoint(1, 1, own_)));
    Must(created->Store());
    return ValueOf(created, &IRow::get_OID);
  }

  /// Runs `act` in `mode` on the row `oid` of `table`, fetched within the mode.
  void InModeOnRow(Mode mode, ITable* table, int64_t oid, const std::function<void(IRow*)>& act) {
    InMode(mode, table, [&] {
      IRowPtr row;
      ASSERT_OK(table->GetRow(oid, &row));
      act(row);
    });
  }

  /// Deletes the row `oid` in the way given, through `held` where the way takes a row object and
  /// one is given.
  void Delete(ITable* table, Deletion deletion, int64_t oid, IRow* held = nullptr) {
    const String where = Format(u"OBJECTID = %lld", oid);
    IRowPtr row(held);
    if (!row && deletion != Deletion::kSearched && deletion != Deletion::kUpdateCursor &&
        deletion != Deletion::kRecyclingUpdateCursor) {
      Must(table->GetRow(oid, &row));
    }
    switch (deletion) {
      case Deletion::kRowDelete:
        Must(row->Delete());
        break;
      case Deletion::kDeleteRows:
        Must(ITableWrite2Ptr(table)->DeleteRows(MakeSet(std::vector{row})));
        break;
      case Deletion::kDeleteSet:
        Must(IRowSetDeletePtr(row)->DeleteSet(MakeSet(std::vector{row})));
        break;
      case Deletion::kRemoveRow:
        Must(ITableWritePtr(table)->RemoveRow(row));
        break;
      case Deletion::kRemoveRows:
        Must(ITableWritePtr(table)->RemoveRows(MakeSet(std::vector{row})));
        break;
      case Deletion::kUpdateCursor:
      case Deletion::kRecyclingUpdateCursor: {
        ICursorPtr cursor;
        Must(table->Update(MakeQueryFilter(where),
                           ToVariantBool(deletion == Deletion::kRecyclingUpdateCursor), &cursor));
        IRowPtr found;
        Must(cursor->NextRow(&found));
        Must(cursor->DeleteRow());
        break;
      }
      case Deletion::kSearched:
        Must(table->DeleteSearchedRows(MakeQueryFilter(where)));
        break;
    }
  }

  /// The rows of a load that are checked one by one: the first, the one after the first rows
  /// that storage may hold back together, and the last.
  static std::vector<int64_t> Sampled(const std::vector<int64_t>& ids) {
    return ids.empty() ? ids : std::vector{ids.front(), ids[33], ids.back()};
  }

  /// Checks every row of a load at once: as many rows as were loaded, each with a global id of its
  /// own, what the buffer held, the rules' fields, the defaults, the stamps, the shape, and no
  /// part.
  void CheckLoaded(unsigned traits, TextView name, bool foreign, const std::vector<int64_t>& ids) {
    const std::string table = "\"" + ToUtf8(name) + "\"";
    const std::string rows = " FROM " + table + " WHERE OBJECTID BETWEEN " +
                             std::to_string(ids.front()) + " AND " + std::to_string(ids.back());
    const auto count = [&](const std::string& condition) {
      return Sql("SELECT count(*)" + rows + " AND " + condition);
    };
    const std::string all = std::to_string(ids.size());
    ASSERT_EQ(Sql("SELECT count(*)" + rows), all) << "rows loaded";
    EXPECT_EQ(Sql("SELECT count(DISTINCT GlobalID)" + rows + " AND length(GlobalID) = 38"), all)
        << "global ids";
    EXPECT_EQ(count("Depth = 7"), all);
    EXPECT_EQ(count(traits & kRule ? "Label = 'd7' AND Note = 'n7' AND Remark IS NULL"
                                   : "coalesce(Label, Note, Remark) IS NULL"),
              all)
        << "rules";
    EXPECT_EQ(
        count(traits & kSubtypes ? "Kind = 1 AND Height = 50" : "coalesce(Kind, Height) IS NULL"),
        all)
        << "defaults";
    EXPECT_EQ(count(traits & kTracking
                        ? "Editor <> '' AND Creator = Editor AND abs(Edited - julianday('now')) < 1"
                        : "coalesce(Creator, Created, Editor, Edited) IS NULL"),
              all)
        << "tracking";
    if (!(traits & kTable)) {
      const Place place = foreign ? WebMercatorOf(13.4, 52.5) : Place{1000, 2000};
      EXPECT_EQ(Sql("SELECT count(*) FROM \"" + ToUtf8(name) + "$shapes\" WHERE id BETWEEN " +
                    std::to_string(ids.front()) + " AND " + std::to_string(ids.back()) +
                    " AND abs((minx + maxx) / 2 - (" + std::to_string(place.x) +
                    ")) < 1 AND abs((miny + maxy) / 2 - (" + std::to_string(place.y) + ")) < 1"),
                all)
          << "shapes";
    }
    if (traits & (kComposite | kNotifying)) {
      EXPECT_EQ(Sql("SELECT count(*) FROM Parts WHERE WellID IN (SELECT GlobalID" + rows + ")"),
                "0")
          << "related parts";
    }
  }

  /// Checks what the stored row holds, and what is related to it.
  void CheckStored(unsigned traits, TextView name, Way way, bool foreign, int64_t oid) const {
    const std::string& globalIdBefore = globalIdBefore_;
    const std::string table = "\"" + ToUtf8(name) + "\"";
    const std::string row = " FROM " + table + " WHERE OBJECTID = " + std::to_string(oid);
    const auto test = [&](const std::string& expression) {
      return Sql("SELECT " + expression + row);
    };
    ASSERT_EQ(Sql("SELECT count(*)" + row), "1");

    const std::string gid = test("GlobalID");
    EXPECT_EQ(gid.size(), 38u) << "global id " << gid;
    // A row fetched with some fields does not carry its global id.
    if (written_ && ValueOf(written_, &IRow::get_OID) == oid && way != Way::kPartialStore) {
      EXPECT_EQ(ToUtf8(TextOf(ValueNamed(IRowPtr(written_), u"GlobalID"))), gid)
          << "the stored row's own global id";
    }
    const bool isNew = MakesNewRows(way);
    if (!globalIdBefore.empty() && isNew) {
      EXPECT_NE(gid, globalIdBefore) << "a copy with the global id of its original";
    } else if (!globalIdBefore.empty()) {
      EXPECT_EQ(gid, globalIdBefore) << "global id changed";
    }
    EXPECT_EQ(Sql("SELECT count(*) FROM " + table + " WHERE GlobalID = '" + gid + "'"), "1");
    EXPECT_EQ(Sql("SELECT count(*) - count(DISTINCT GlobalID)" + std::string(" FROM ") + table),
              "0")
        << "a row of the class without a global id of its own";

    // A blank row is stored at once, with its ids, defaults and tracking; its rules run on its
    // first store.
    const bool shapes = !(traits & kTable);
    if (way == Way::kBlankRow) {
      EXPECT_EQ(test("coalesce(Depth, 'NULL') || '/' || coalesce(Label, 'NULL')"), "NULL/NULL");
      if (shapes) {
        EXPECT_EQ(Sql("SELECT count(*) FROM \"" + ToUtf8(name) +
                      "$shapes\" WHERE id = " + std::to_string(oid)),
                  "0");
      }
      EXPECT_EQ(test("coalesce(Note, 'NULL') || '/' || coalesce(Remark, 'NULL')"), "NULL/NULL");
    } else {
      EXPECT_EQ(test("Depth"), std::to_string(kDepth));
      EXPECT_EQ(test("Label"), traits & kRule ? "d7" : "NULL");
      // A rule of inserts runs for every new row, and one of updates for every changed row; a
      // searched write gives the rows what the buffer holds where no rule runs.
      const bool ruled = traits & kRule;
      const bool changed = !isNew || way == Way::kCreateThenUpdate;
      const std::string note = isNew && ruled                 ? "n7"
                               : isNew || WritesSearched(way) ? "NULL"
                                                              : noteBefore_;
      EXPECT_EQ(test("coalesce(Note, 'NULL')"), note) << "rule of inserts";
      EXPECT_EQ(test("coalesce(Remark, 'NULL')"), changed && ruled ? "r7" : "NULL")
          << "rule of updates";
      // Each write runs the rules once. An insert cursor's rows count from what the buffer held,
      // which the rules of the last row may have set: its first row from nothing.
      const bool firstOfBuffer = InsertsFromABuffer(way) && oid == firstInserted_;
      if (way == Way::kCreateRow || changed || firstOfBuffer) {
        const int64_t runs = !ruled                ? 0
                             : WritesSearched(way) ? 1
                             : isNew               ? WritesOf(way)
                                                   : std::stoll(runsBefore_) + WritesOf(way);
        EXPECT_EQ(test("coalesce(Runs, 0)"), std::to_string(runs)) << "runs of the rules";
      }
    }
    if (traits & kSubtypes) {
      EXPECT_EQ(test("Kind || '/' || coalesce(Height, 'NULL')"), "1/50");
    } else {
      EXPECT_EQ(test("coalesce(Kind, 'NULL') || '/' || coalesce(Height, 'NULL')"), "NULL/NULL");
    }
    CheckTracking(traits & kTracking, isNew, test);

    if (way != Way::kBlankRow && shapes) CheckShape(name, foreign, oid);

    if (traits & (kComposite | kNotifying)) {
      EXPECT_EQ(Sql("SELECT count(*) FROM Parts WHERE WellID = '" + gid + "'"), isNew ? "0" : "1")
          << "related parts";
    }
    // A searched write gives every selected row what the buffer holds, the source's key too.
    if (traits & kNotified) {
      EXPECT_EQ(test("coalesce(SourceID, 'NULL')"), CopiesExisting(way)            ? sourceBefore_
                                                    : isNew || WritesSearched(way) ? "NULL"
                                                                                   : sourceBefore_)
          << "related source";
    }
  }

  /// Checks where the shape is indexed, and that the row object holds it there too.
  void CheckShape(TextView name, bool foreign, int64_t oid) const {
    const Place place = foreign ? WebMercatorOf(13.4, 52.5) : Place{1000, 2000};
    EXPECT_EQ(Sql("SELECT abs((minx + maxx) / 2 - (" + std::to_string(place.x) +
                  ")) < 1 AND abs((miny + maxy) / 2 - (" + std::to_string(place.y) +
                  ")) < 1 FROM \"" + ToUtf8(name) + "$shapes\" WHERE id = " + std::to_string(oid)),
              "1")
        << "shape indexed at "
        << Sql("SELECT minx || ',' || miny FROM \"" + ToUtf8(name) +
               "$shapes\" WHERE id = " + std::to_string(oid));

    if (written_) {
      const WKSEnvelope extent = ExtentOf(ObjectOf(written_, &IFeature::get_Shape));
      EXPECT_NEAR(extent.XMin, place.x, 1) << "the stored row's own shape";
      EXPECT_NEAR(extent.YMin, place.y, 1) << "the stored row's own shape";
    }
  }

  /// The editor is the one user, in capitals, and the time is today's. A new row was created by
  /// the same user at the same time; a changed one keeps who created it and when.
  template <class Test>
  void CheckTracking(bool tracked, bool isNew, const Test& test) const {
    if (!tracked) {
      EXPECT_EQ(test("coalesce(Creator, Created, Editor, Edited, 'NULL')"), "NULL") << "tracking";
      return;
    }
    EXPECT_EQ(
        test("Editor <> '' AND Editor = upper(Editor) AND abs(Edited - julianday('now')) < 1"), "1")
        << "editor " << test("coalesce(Editor, 'NULL') || '/' || coalesce(Edited, 'NULL')");
    if (isNew) {
      EXPECT_EQ(test("Creator = Editor AND abs(Created - Edited) * 86400 < 60"), "1")
          << "creator " << test("coalesce(Creator, 'NULL') || '/' || coalesce(Created, 'NULL')");
    } else {
      EXPECT_EQ(test("coalesce(Creator, 'NULL') || '/' || coalesce(Created, 'NULL')"),
                creationBefore_)
          << "creator";
      EXPECT_EQ(test("Edited >= Created"), "1") << "edited before created";
    }
  }

  const SchemaForm form_;
  const ISpatialReferencePtr own_ = MakeSpatialReference(3857);
  TempWorkspace workspace_;
  ITablePtr parts_;
  ITablePtr sources_;
  /// The classes of `kClasses`, as their creation gave them; null until asked for.
  std::vector<ITablePtr> classes_ = std::vector<ITablePtr>(std::size(kClasses));
  IWorkspaceEdit2Ptr edit_;
  /// The first row that the last insert cursor inserted from its buffer.
  int64_t firstInserted_ = -1;
  /// How many rows a load inserts into the class written.
  int32_t loadedRows_ = 0;
  /// The row stored before the write, or -1, and what the file held of it and of the class before
  /// the write began; empty when it did not begin.
  int64_t existing_ = -1;
  std::string snapshot_;
  /// The insert cursor whose rows wait for the end of the mode to be written.
  ICursorPtr heldCursor_;
  /// The row object that the last write stored; null when it stored none.
  IFeaturePtr written_;
  /// The global id of the row that the last update found, before the update.
  std::string globalIdBefore_;
  /// Who created that row and when, "creator/created".
  std::string creationBefore_;
  /// What that row's rule of inserts gave it, and how often its rules ran.
  std::string noteBefore_;
  std::string runsBefore_;
  /// The global id of the source that that row was related to.
  std::string sourceBefore_;
};

/// Writes into the plain class.
class WriteMatrix : public WriteMatrixBase, public testing::WithParamInterface<SchemaForm> {
 protected:
  WriteMatrix() : WriteMatrixBase(GetParam()) {}
};

/// Every cell of one class of `kClasses`.
class EveryCell : public WriteMatrixBase,
                  public testing::WithParamInterface<std::tuple<SchemaForm, size_t>> {
 protected:
  EveryCell() : WriteMatrixBase(std::get<0>(GetParam())) {}

  size_t Index() const { return std::get<1>(GetParam()); }
};

std::string CellName(const testing::TestParamInfo<EveryCell::ParamType>& info) {
  return testing::PrintToString(std::get<0>(info.param)) + "_" +
         ToUtf8(kClasses[std::get<1>(info.param)].name);
}

TEST_P(EveryCell, StoresEveryWayInEveryModeWhatTheClassAsksFor) {
  constexpr Way kWays[] = {Way::kBlankRow,
                           Way::kCreateRow,
                           Way::kCreateThenUpdate,
                           Way::kInsertBuffered,
                           Way::kInsertBufferedHeld,
                           Way::kInsert,
                           Way::kLoad,
                           Way::kJsonLoad,
                           Way::kGeoJsonLoad,
                           Way::kInsertFetchedBuffered,
                           Way::kInsertFetched,
                           Way::kStore,
                           Way::kStoreTwice,
                           Way::kPartialStore,
                           Way::kUpdateCursor,
                           Way::kRecyclingUpdateCursor,
                           Way::kPartialUpdateCursor,
                           Way::kWriteRow,
                           Way::kStoreRows,
                           Way::kWriteRows,
                           Way::kWriteChangedRows,
                           Way::kMoveSet,
                           Way::kRotateSet,
                           Way::kTransformSet,
                           Way::kSearched,
                           Way::kStoreThenSearched};
  const ClassCase& each = kClasses[Index()];
  const ITablePtr& table = ClassOf(Index());
  const unsigned traits = Traits(each);
  for (const Mode mode : kEveryMode) {
    for (const Way way : kWays) {
      for (const bool foreign : {false, true}) {
        // A blank row has no shape, and a move is by a vector in the class's own system. A table
        // has no shapes to move, or to give in one system or another.
        const bool turns =
            way == Way::kMoveSet || way == Way::kRotateSet || way == Way::kTransformSet;
        // What is taken back is taken back whatever system its shape came in.
        if ((way == Way::kBlankRow || turns || TakesBack(mode)) && foreign) continue;
        if ((traits & kTable) && (turns || foreign || mode == Mode::kCached)) {
          continue;
        }
        SCOPED_TRACE(ToUtf8(each.name) + ", " + NameOf(way) + ", " + NameOf(mode) +
                     ((traits & kTable) ? ""
                      : foreign         ? ", shape in EPSG:4326"
                                        : ", shape in the class's own"));
        loadedRows_ = LoadedRowsOf(traits, each, mode, foreign);
        const std::vector<int64_t> ids =
            WriteIn(mode, table, way, foreign, RefusalOf(traits, mode, way));
        if (way == Way::kLoad && !ids.empty()) CheckLoaded(traits, each.name, foreign, ids);
        for (const int64_t oid : way == Way::kLoad ? Sampled(ids) : ids) {
          CheckStored(traits, each.name, way, foreign, oid);
        }
      }
    }
  }
}

// A deleted row leaves storage, with its shape, whichever way it was deleted and in whatever mode,
// once the mode is left with its edits saved. The parts of a composite object go with it, and a
// related row of a simple relationship loses its key, where the deletion tells the related rows.
// A class that relationships hear of is changed in edit sessions only: elsewhere its row stays. An
// undo, an abort or a discard leaves the class and its related rows as they were.
TEST_P(EveryCell, DeletesEveryWayInEveryModeWhatTheClassAsksFor) {
  constexpr Deletion kDeletions[] = {Deletion::kRowDelete,
                                     Deletion::kDeleteSet,
                                     Deletion::kDeleteRows,
                                     Deletion::kRemoveRow,
                                     Deletion::kRemoveRows,
                                     Deletion::kUpdateCursor,
                                     Deletion::kRecyclingUpdateCursor,
                                     Deletion::kSearched};
  const ClassCase& each = kClasses[Index()];
  const ITablePtr& table = ClassOf(Index());
  const unsigned traits = Traits(each);
  const std::string name = ToUtf8(each.name);
  for (const Mode mode : kEveryMode) {
    if ((traits & kTable) && mode == Mode::kCached) continue;
    for (const Deletion deletion : kDeletions) {
      SCOPED_TRACE(name + ", " + NameOf(deletion) + ", " + NameOf(mode));
      const int64_t oid = Existing(table);
      const std::string gid = globalIdBefore_;
      const std::string partsBefore = Sql("SELECT count(*) FROM Parts");
      const std::string before = Snapshot(table, oid);
      const bool refused =
          (traits & kRelated) && (mode == Mode::kOutside || mode == Mode::kUpdating ||
                                  mode == Mode::kCached || InCallersTransaction(mode));
      try {
        InMode(mode, table, [&] { Delete(table, deletion, oid); });
        EXPECT_FALSE(refused) << "not refused";
      } catch (const std::exception& failure) {
        if (!refused) ADD_FAILURE() << failure.what();
        LeaveAfterFailure(table);
      }
      if (TakesBack(mode)) {
        EXPECT_EQ(Snapshot(table, oid), before) << "what was taken back";
        continue;
      }
      const std::string where = " WHERE " + std::string(traits & kTable ? "OBJECTID" : "id") +
                                " = " + std::to_string(oid);
      EXPECT_EQ(
          Sql("SELECT count(*) FROM \"" + name + "\" WHERE OBJECTID = " + std::to_string(oid)),
          refused ? "1" : "0");
      if (!(traits & kTable)) {
        EXPECT_EQ(Sql("SELECT count(*) FROM \"" + name + "$shapes\"" + where), refused ? "1" : "0")
            << "shape";
      }
      if (refused || !(traits & (kComposite | kNotifying))) continue;
      const bool told = TellsRelatedRows(deletion);
      EXPECT_EQ(Sql("SELECT count(*) FROM Parts WHERE WellID = '" + gid + "'"), told ? "0" : "1")
          << "related parts";
      EXPECT_EQ(Sql("SELECT count(*) FROM Parts"), told && (traits & kComposite)
                                                       ? std::to_string(std::stoll(partsBefore) - 1)
                                                       : partsBefore)
          << "parts of a composite object";
    }
  }
}

TEST_P(WriteMatrix, AClassThatMayNotProjectRefusesAStoredShapeOfAnotherCoordinateSystem) {
  const ITablePtr& plain = ClassOf(0);
  const int64_t oid = Existing(plain);
  FdbClass& table = *ImplementationOf<FdbClass>(plain.Get());
  table.Capabilities().projectsOnStore = false;
  IRowPtr row;
  ASSERT_OK(plain->GetRow(oid, &row));
  Fill(row, true);
  EXPECT_EQ(row->Store(), kErrorSpatialReferenceMismatch);
  table.Capabilities().projectsOnStore = true;
  EXPECT_EQ(Sql("SELECT coalesce(Depth, 'NULL') || ':' || minx || ',' || miny FROM Plain JOIN "
                "\"Plain$shapes\" ON id = OBJECTID WHERE OBJECTID = " +
                std::to_string(oid)),
            "NULL:1.0,1.0");
  // A shape in the class's own coordinate system is stored as it is.
  Fill(row, false);
  ASSERT_OK(row->Store());
  EXPECT_EQ(Sql("SELECT Depth || ':' || minx || ',' || miny FROM \"Plain$shapes\" JOIN Plain ON "
                "id = OBJECTID WHERE OBJECTID = " +
                std::to_string(oid)),
            "7:1000.0,2000.0");
}

// A shape that names no coordinate system is taken to be in the class's own, wherever it waits
// before storage sees it.
TEST_P(WriteMatrix, StoresAShapeWithoutACoordinateSystemAsGivenInEveryMode) {
  const ITablePtr& plain = ClassOf(0);
  const int64_t oid = Existing(plain);
  const ITableUpdatePtr updating(plain);
  for (const Mode mode : {Mode::kOutside, Mode::kSession, Mode::kUpdating}) {
    SCOPED_TRACE(NameOf(mode));
    const double x = 10.0 + static_cast<int>(mode);
    if (mode == Mode::kSession) {
      ASSERT_OK(edit_->StartEditing(VARIANT_FALSE));
    }
    if (mode == Mode::kUpdating) {
      ASSERT_OK(updating->StartUpdating());
    }
    IRowPtr row;
    ASSERT_OK(plain->GetRow(oid, &row));
    ASSERT_OK(IFeaturePtr(row)->putref_Shape(MakePoint(x, 20)));
    ASSERT_OK(row->Store());
    if (mode == Mode::kSession) {
      EXPECT_OK(edit_->StopEditing(VARIANT_TRUE));
    }
    if (mode == Mode::kUpdating) {
      EXPECT_OK(updating->StopUpdating());
    }
    EXPECT_EQ(
        Sql("SELECT minx || ',' || miny FROM \"Plain$shapes\" WHERE id = " + std::to_string(oid)),
        std::to_string(static_cast<int>(x)) + ".0,20.0");
  }
}

// A shape of another coordinate system grows the class's extent where storage holds it, also while
// it waits for the flush that projects it.
TEST_P(WriteMatrix, GrowsTheExtentByAShapeOfAnotherCoordinateSystemWhereItIsStored) {
  const Place place = WebMercatorOf(13.4, 52.5);
  for (const Mode mode : {Mode::kOutside, Mode::kSession, Mode::kUpdating}) {
    SCOPED_TRACE(NameOf(mode));
    IFeatureClassPtr wells;
    ASSERT_OK(workspace_.Features()->CreateFeatureClass(
        Format(u"Wells%d", static_cast<int>(mode)),
        MakeFields(
            {MakeOIDField(u"OBJECTID"), MakeGeometryField(u"Shape", qeltGeometryPoint, own_)}),
        nullptr, nullptr, qeltFTSimple, u"Shape", {}, &wells));
    const ITableUpdatePtr updating(wells);
    if (mode == Mode::kSession) {
      ASSERT_OK(edit_->StartEditing(VARIANT_FALSE));
    }
    if (mode == Mode::kUpdating) {
      ASSERT_OK(updating->StartUpdating());
    }
    IFeaturePtr feature;
    ASSERT_OK(wells->CreateFeature(&feature));
    ASSERT_OK(feature->putref_Shape(Shape(true)));
    ASSERT_OK(feature->Store());
    const auto extent = [&] {
      return ExtentOf(IGeometryPtr(ObjectOf(IGeoDatasetPtr(wells), &IGeoDataset::get_Extent)));
    };
    EXPECT_NEAR(extent().XMin, place.x, 1);
    EXPECT_NEAR(extent().YMin, place.y, 1);
    if (mode == Mode::kSession) {
      ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
    }
    if (mode == Mode::kUpdating) {
      ASSERT_OK(updating->StopUpdating());
    }
    EXPECT_NEAR(extent().XMin, place.x, 1);
    EXPECT_NEAR(extent().YMax, place.y, 1);
  }
}

/// The modes in which a store waits to be written, as the row object itself, and outside them.
constexpr Mode kWaitingModes[] = {
    Mode::kOutside, Mode::kSession,  Mode::kUndoSession,         Mode::kOperation,
    Mode::kRedone,  Mode::kUpdating, Mode::kUpdatingInOperation, Mode::kUpdatingInTransaction};

/// A way of writing a row object of a class as the caller left it.
struct RowWrite {
  const char* name;
  std::function<HRESULT(IRow*)> write;
};

/// The row's store, and the class's writes of it alone and of a set of it.
std::vector<RowWrite> RowWrites(ITable* table) {
  return {
      {"Store", [](IRow* row) { return row->Store(); }},
      {"WriteRow", [table](IRow* row) { return ITableWritePtr(table)->WriteRow(row); }},
      {"WriteRows",
       [table](IRow* row) { return ITableWritePtr(table)->WriteRows(MakeSet(std::vector{row})); }},
      {"WriteChangedRows",
       [table](IRow* row) {
         return ITableWrite2Ptr(table)->WriteChangedRows(MakeSet(std::vector{row}));
       }},
  };
}

// A write of a row that is refused while the row's last store waits to be written, as it waits in
// an edit session and in update mode, leaves that store to be written as it was stored: the mode
// ends as it would have, with what was stored in the file and the rules run once for it, as
// outside them. Storing the row checks its values; every way runs the constraint rule.
TEST_P(WriteMatrix, ARefusedWriteLeavesTheStoreBeforeItToBeWrittenAsItWasStored) {
  const ITablePtr plots = workspace_.CreateTable(
      u"Plots",
      {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
       MakeField(u"Name", qeltFieldTypeString, {.length = 5}),
       MakeField(u"Depth", qeltFieldTypeInteger), MakeField(u"Runs", qeltFieldTypeInteger)},
      kObjectClass);
  const bool rules = form_ == SchemaForm::kCatalog;
  if (rules) {
    AddCalculationRule(plots, u"Runs", u"return ($feature.Runs || 0) + 1",
                       {qeltARTEInsert, qeltARTEUpdate});
    AddConstraintRule(plots, u"Shallow", u"return $feature.Depth < 9", {qeltARTEUpdate});
  }
  const std::vector<RowWrite> ways = RowWrites(plots);
  const struct {
    const char16_t* name;
    int32_t depth;
    HRESULT refusal;
    bool storeOnly;
  } refusals[] = {{u"cccccc", 1, kErrorFieldValueTooLong, true},
                  {u"dd", 9, kErrorConstraintViolated, false}};
  for (const Mode mode : kWaitingModes) {
    for (const auto& [way, write] : ways) {
      for (const auto& [name, depth, refusal, storeOnly] : refusals) {
        if ((storeOnly && std::string_view(way) != "Store") ||
            (refusal == kErrorConstraintViolated && !rules)) {
          continue;
        }
        SCOPED_TRACE(std::string(NameOf(mode)) + ", " + way + ", " + ToUtf8(name));
        Sql("DELETE FROM Plots");
        const int64_t oid = InsertRow(plots, {{u"Name", Variant(u"a")}});
        InMode(mode, plots, [&] {
          IRowPtr row;
          ASSERT_OK(plots->GetRow(oid, &row));
          ASSERT_OK(PutValueNamed(row, u"Name", Variant(u"bb")));
          ASSERT_OK(row->Store());
          ASSERT_OK(PutValueNamed(row, u"Name", Variant(name)));
          ASSERT_OK(PutValueNamed(row, u"Depth", Variant(depth)));
          EXPECT_EQ(write(row), refusal);
        });
        EXPECT_EQ(Sql("SELECT Name || '/' || coalesce(Depth, 'NULL') || '/' || "
                      "coalesce(Runs, 'NULL') FROM Plots"),
                  rules ? "bb/NULL/2" : "bb/NULL/NULL");
      }
    }
  }
}

/// Refuses the changes and deletions that its class tells it of, and the writes of the class's own
/// write operations once they are made, once told to.
class RefusingListener final : public Implements<IObjectClassEvents, IInternalRowEvents> {
 public:
  HRESULT OnCreate(IObject*) override { return S_OK; }
  HRESULT OnDelete(IObject*) override { return refuses ? E_ABORT : S_OK; }
  HRESULT OnChange(IObject*) override { return refuses ? E_ABORT : S_OK; }

  HRESULT OnRowCreate(qeltDataChangePhaseEnum, IRow*) override { return S_OK; }
  HRESULT OnRowDelete(qeltDataChangePhaseEnum, IRow*) override { return S_OK; }
  HRESULT OnRowUpdate(qeltDataChangePhaseEnum phase, IRow*) override {
    return refuses && phase == qeltDataChangeAfter ? E_ABORT : S_OK;
  }
  HRESULT OnBeforeAccess(ITable*) override { return S_OK; }

  bool refuses = false;
};

/// A refusing listener that listens to a class for as long as it lives.
class ListeningToRefuse {
 public:
  explicit ListeningToRefuse(ITable* table) {
    for (const GUID& events : {IObjectClassEvents::kId, IInternalRowEvents::kId}) {
      auto& [point, cookie] = points_.emplace_back();
      Must(IConnectionPointContainerPtr(table)->FindConnectionPoint(events, &point));
      Must(point->Advise(listener_->AsUnknown(), &cookie));
    }
  }
  ListeningToRefuse(const ListeningToRefuse&) = delete;
  ListeningToRefuse& operator=(const ListeningToRefuse&) = delete;
  ~ListeningToRefuse() {
    for (const auto& [point, cookie] : points_) point->Unadvise(cookie);
  }

  RefusingListener* operator->() const { return listener_.Get(); }

 private:
  const ComPtr<RefusingListener> listener_ = MakeObject<RefusingListener>();
  std::vector<std::pair<IConnectionPointPtr, uint32_t>> points_;
};

/// Has the class count in the field Runs how often each row was written.
void CountRuns(ITable* table) {
  AddCalculationRule(table, u"Runs", u"return ($feature.Runs || 0) + 1",
                     {qeltARTEInsert, qeltARTEUpdate});
}

/// A table of plots, with names of `nameLength` characters at most (0: the default), that counts
/// how often each row was written and checks each write of `event` with the constraint
/// `constraint`: in the catalog form of the system tables, which alone keeps rules.
ITablePtr CreatePlots(TempWorkspace& workspace, SchemaForm form, int32_t nameLength,
                      TextView constraint, qeltAttributeRuleTriggeringEvent event) {
  const ITablePtr plots = workspace.CreateTable(
      u"Plots",
      {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
       MakeField(u"Name", qeltFieldTypeString, {.length = nameLength}),
       MakeField(u"Depth", qeltFieldTypeInteger), MakeField(u"Runs", qeltFieldTypeInteger)},
      kObjectClass);
  if (form == SchemaForm::kCatalog) {
    CountRuns(plots);
    AddConstraintRule(plots, u"Shallow", constraint, {event});
  }
  return plots;
}

// The same for a move, a rotation or a transformation of a feature, refused by a constraint rule
// or by a listener after the calculation rules ran for it, or by the class before anything ran: the
// feature goes back to what its last store left, its shape and the values beside it, a shape given
// to it since too. Where no store of it waits, the shape given stays given, to be stored or not.
TEST_P(WriteMatrix, ARefusedSetEditLeavesTheStoreBeforeItToBeWrittenAsItWasStored) {
  IFeatureClassPtr wells;
  ASSERT_OK(workspace_.Features()->CreateFeatureClass(
      u"Wells",
      MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
                  MakeGeometryField(u"Shape", qeltGeometryPoint, own_),
                  MakeField(u"Name", qeltFieldTypeString, {.length = 5}),
                  MakeField(u"Runs", qeltFieldTypeInteger)}),
      nullptr, nullptr, qeltFTSimple, u"Shape", {}, &wells));
  const ITablePtr table(wells);
  const bool rules = form_ == SchemaForm::kCatalog;
  if (rules) {
    CountRuns(table);
    AddConstraintRule(table, u"Twice", u"return $feature.Runs < 3", {qeltARTEUpdate});
  }
  const ListeningToRefuse listener(table);
  const struct {
    const char* name;
    std::function<HRESULT(IRow*)> edit;
  } edits[] = {
      {"MoveSet",
       [](IRow* row) {
         const auto by = CreateObject<ILine>(kLineClass);
         Must(by->PutCoords(MakePoint(0, 0), MakePoint(5, 5)));
         return IFeatureSetEditPtr(row)->MoveSet(MakeSet(std::vector{row}), by);
       }},
      {"RotateSet",
       [](IRow* row) {
         return IFeatureSetEditPtr(row)->RotateSet(MakeSet(std::vector{row}), MakePoint(0, 0),
                                                   std::numbers::pi);
       }},
      {"TransformSet",
       [](IRow* row) {
         const auto shift = CreateObject<IAffineTransformation2D>(kAffineTransformation2DClass);
         Must(shift->Move(5, 5));
         return IFeatureSetTransformPtr(row)->TransformSet(MakeSet(std::vector{row}),
                                                           ITransformationPtr(shift));
       }},
  };
  enum class Refuser { kRule, kListener, kClass };
  const IFeatureClassImpl2Ptr isolation(table);
  for (const Mode mode : kWaitingModes) {
    for (const auto& [name, edit] : edits) {
      for (const Refuser refuser : {Refuser::kRule, Refuser::kListener, Refuser::kClass}) {
        // Outside an edit session only, a class that needs one of high isolation refuses.
        if ((refuser == Refuser::kRule && !rules) ||
            (refuser == Refuser::kClass && mode != Mode::kOutside && mode != Mode::kUpdating &&
             mode != Mode::kUpdatingInTransaction)) {
          continue;
        }
        for (const bool shapeGiven : {false, true}) {
          SCOPED_TRACE(std::string(NameOf(mode)) + ", " + name +
                       (refuser == Refuser::kRule       ? ", refused by a rule"
                        : refuser == Refuser::kListener ? ", refused by a listener"
                                                        : ", refused by the class") +
                       (shapeGiven ? ", a shape given before" : ""));
          listener->refuses = false;
          const int64_t oid = OnlyWellAtOne(wells);
          InModeOnRow(mode, table, oid, [&](IRow* row) {
            ASSERT_OK(PutValueNamed(row, u"Name", Variant(u"bb")));
            ASSERT_OK(row->Store());
            ASSERT_OK(PutValueNamed(row, u"Name", Variant(u"cc")));
            if (shapeGiven) {
              ASSERT_OK(IFeaturePtr(row)->putref_Shape(MakePoint(3, 3, own_)));
            }
            listener->refuses = refuser == Refuser::kListener;
            if (refuser == Refuser::kClass) {
              ASSERT_OK(isolation->put_RequiresHighIsolationEditSession(VARIANT_TRUE));
            }
            EXPECT_TRUE(FAILED(edit(row)));
            listener->refuses = false;
            ASSERT_OK(isolation->put_RequiresHighIsolationEditSession(VARIANT_FALSE));
            // The feature holds what will be written, or, with nothing waiting, what it was given.
            const bool waits = mode != Mode::kOutside;
            EXPECT_EQ(ToUtf8(TextOf(ValueNamed(row, u"Name"))), waits ? "bb" : "cc");
            const IGeometryPtr shape = ObjectOf(IFeaturePtr(row), &IFeature::get_Shape);
            EXPECT_EQ(ValueOf(IPointPtr(shape), &IPoint::get_X, 0.0), shapeGiven && !waits ? 3 : 1);
            EXPECT_EQ(FlagOf(IFeatureChangesPtr(row), &IFeatureChanges::get_ShapeChanged),
                      shapeGiven && !waits);
          });
          EXPECT_EQ(
              Sql("SELECT Name || '/' || coalesce(Runs, 'NULL') || '/' || minx || ',' || miny "
                  "FROM Wells JOIN \"Wells$shapes\" ON id = OBJECTID"),
              rules ? "bb/2/1.0,1.0" : "bb/NULL/1.0,1.0");
        }
      }
    }
  }
}

// The same for a deletion refused by a constraint rule or by a listener after the rules of the
// deletion ran for the row: its last store is written as it was, with the rules that ran for it,
// and not with them run once more.
TEST_P(WriteMatrix, ARefusedDeletionLeavesTheStoreBeforeItToBeWrittenAsItWasStored) {
  const ITablePtr plots =
      CreatePlots(workspace_, form_, 0, u"return $feature.Depth != 9", qeltARTEDelete);
  const bool rules = form_ == SchemaForm::kCatalog;
  const ListeningToRefuse listener(plots);
  const struct {
    const char* name;
    std::function<HRESULT(IRow*)> remove;
  } ways[] = {
      {"Delete", [](IRow* row) { return row->Delete(); }},
      {"DeleteRows",
       [&](IRow* row) { return ITableWrite2Ptr(plots)->DeleteRows(MakeSet(std::vector{row})); }},
      // A set that fails after the row: the removal is refused before its events.
      {"RemoveRows of a set that can't be read",
       [&](IRow* row) {
         const auto broken = MakeObject<FailingSet>(std::vector<IUnknownPtr>{row}, E_UNEXPECTED);
         return ITableWritePtr(plots)->RemoveRows(broken);
       }},
  };
  for (const Mode mode : kWaitingModes) {
    for (const auto& [way, remove] : ways) {
      for (const bool byListener : {false, true}) {
        if (!byListener && !rules) continue;
        SCOPED_TRACE(std::string(NameOf(mode)) + ", " + way +
                     (byListener ? ", refused by a listener" : ", refused by a rule"));
        Sql("DELETE FROM Plots");
        const int64_t oid = InsertRow(plots, {{u"Name", Variant(u"a")}});
        InMode(mode, plots, [&] {
          IRowPtr row;
          ASSERT_OK(plots->GetRow(oid, &row));
          ASSERT_OK(PutValueNamed(row, u"Name", Variant(u"bb")));
          if (!byListener) {
            ASSERT_OK(PutValueNamed(row, u"Depth", Variant(9)));
          }
          ASSERT_OK(row->Store());
          listener->refuses = byListener;
          EXPECT_TRUE(FAILED(remove(row)));
          listener->refuses = false;
        });
        EXPECT_EQ(Sql("SELECT Name || '/' || coalesce(Depth, 'NULL') || '/' || "
                      "coalesce(Runs, 'NULL') FROM Plots"),
                  std::string("bb/") + (byListener ? "NULL" : "9") + (rules ? "/2" : "/NULL"));
      }
    }
  }
}

// A write of a feature that waits to be written and is then refused, by a constraint rule or by a
// listener, leaves the class's extent as it was: the shape given is never written, and the class
// answers the extent that storage holds, in the mode and after it. Outside the modes the write is
// made before the listener refuses it, and stays.
TEST_P(WriteMatrix, ARefusedWriteOfAFeatureLeavesTheExtentAsItWas) {
  IFeatureClassPtr wells;
  ASSERT_OK(workspace_.Features()->CreateFeatureClass(
      u"Wells",
      MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
                  MakeGeometryField(u"Shape", qeltGeometryPoint, own_),
                  MakeField(u"Name", qeltFieldTypeString)}),
      nullptr, nullptr, qeltFTSimple, u"Shape", {}, &wells));
  const ITablePtr table(wells);
  const bool rules = form_ == SchemaForm::kCatalog;
  if (rules) AddConstraintRule(table, u"Named", u"return $feature.Name != 'dd'", {qeltARTEUpdate});
  const ListeningToRefuse listener(table);
  const struct {
    const char* name;
    std::function<HRESULT(IRow*)> write;
  } ways[] = {
      {"WriteRow", [&](IRow* row) { return ITableWritePtr(table)->WriteRow(row); }},
      {"WriteRows",
       [&](IRow* row) { return ITableWritePtr(table)->WriteRows(MakeSet(std::vector{row})); }},
  };
  const auto largestX = [&] {
    IEnvelopePtr extent;
    Must(IGeoDatasetPtr(table)->get_Extent(&extent));
    return ValueOf(extent, &IEnvelope::get_XMax, 0.0);
  };
  for (const Mode mode : kWaitingModes) {
    for (const auto& [way, write] : ways) {
      for (const bool byListener : {false, true}) {
        if (!byListener && !rules) continue;
        SCOPED_TRACE(std::string(NameOf(mode)) + ", " + way +
                     (byListener ? ", refused by a listener" : ", refused by a rule"));
        const bool written = byListener && mode == Mode::kOutside;
        const int64_t oid = OnlyWellAtOne(wells);
        ASSERT_OK(IFeatureClassManagePtr(table)->UpdateExtent());
        InModeOnRow(mode, table, oid, [&](IRow* row) {
          ASSERT_OK(IFeaturePtr(row)->putref_Shape(MakePoint(500, 600, own_)));
          ASSERT_OK(PutValueNamed(row, u"Name", Variant(byListener ? u"ee" : u"dd")));
          listener->refuses = byListener;
          EXPECT_TRUE(FAILED(write(row)));
          listener->refuses = false;
          EXPECT_EQ(largestX(), written ? 500 : 1);
        });
        EXPECT_EQ(largestX(), written ? 500 : 1);
        EXPECT_EQ(Sql("SELECT MaxX || '/' || MaxY FROM KIV_ShapeColumns WHERE TableName = 'Wells'"),
                  written ? "500.0/600.0" : "1.0/1.0");
        EXPECT_EQ(Sql("SELECT coalesce(Name, 'NULL') || '/' || minx FROM Wells JOIN "
                      "\"Wells$shapes\" ON id = OBJECTID"),
                  written ? "ee/500.0" : "NULL/1.0");
      }
    }
  }
}

// The same for a searched update that a row refuses: the stores that waited before it, of the row
// that it selects or of another, are written as they were stored, and the rows that the pool hands
// out, the caller's too, hold what they held before it.
TEST_P(WriteMatrix, ARefusedSearchedUpdateLeavesTheStoreBeforeItAndTheRowsAsTheyWere) {
  const ITablePtr plots =
      CreatePlots(workspace_, form_, 5, u"return $feature.Depth != 9", qeltARTEUpdate);
  const bool rules = form_ == SchemaForm::kCatalog;
  const struct {
    const char16_t* field;
    Variant value;
    bool byRule;
  } refusals[] = {{u"Name", Variant(u"cccccc"), false}, {u"Depth", Variant(9), true}};
  for (const Mode mode : kWaitingModes) {
    for (const bool selectsStored : {false, true}) {
      for (const auto& [field, value, byRule] : refusals) {
        if (byRule && !rules) continue;
        SCOPED_TRACE(std::string(NameOf(mode)) +
                     (selectsStored ? ", selecting the stored row, " : ", selecting another, ") +
                     ToUtf8(field));
        Sql("DELETE FROM Plots");
        const int64_t stored = InsertRow(plots, {{u"Name", Variant(u"a")}});
        const int64_t other = InsertRow(plots, {{u"Name", Variant(u"c")}});
        const int64_t selected = selectsStored ? stored : other;
        InMode(mode, plots, [&] {
          IRowPtr row, held;
          ASSERT_OK(plots->GetRow(stored, &row));
          ASSERT_OK(plots->GetRow(other, &held));
          ASSERT_OK(PutValueNamed(row, u"Name", Variant(u"bb")));
          ASSERT_OK(row->Store());
          IRowBufferPtr buffer;
          ASSERT_OK(plots->CreateRowBuffer(&buffer));
          ASSERT_OK(PutValueNamed(buffer, field, value));
          EXPECT_TRUE(FAILED(plots->UpdateSearchedRows(
              MakeQueryFilter(Format(u"OBJECTID = %lld", selected), field), buffer)));
          IRowPtr again;
          ASSERT_OK(plots->GetRow(selected, &again));
          for (IRow* each : {row.Get(), held.Get(), again.Get()}) {
            EXPECT_EQ(ToUtf8(TextOf(ValueNamed(each, u"Name"))),
                      ValueOf(each, &IRow::get_OID) == stored ? "bb" : "c");
            EXPECT_TRUE(ValueNamed(each, u"Depth").IsNullOrEmpty());
          }
        });
        EXPECT_EQ(Sql("SELECT group_concat(Name || '/' || coalesce(Depth, 'NULL') || '/' || "
                      "coalesce(Runs, 'NULL'), ' ') FROM Plots"),
                  rules ? "bb/NULL/2 c/NULL/1" : "bb/NULL/NULL c/NULL/NULL");
      }
    }
  }
}

// A row stored in a mode that has ended, where its store waited to be written, is stored again
// outside any mode as a row that never was: a refused store leaves it with the values given, and
// the next store writes what it is given then, whatever the mode saved or took back.
TEST_P(WriteMatrix, ARowStoredInAModeThatEndedIsStoredAfterItAsAnyOther) {
  const ITablePtr plots = workspace_.CreateTable(
      u"Plots",
      {MakeOIDField(u"OBJECTID"), MakeField(u"Name", qeltFieldTypeString, {.length = 5}),
       MakeField(u"Depth", qeltFieldTypeInteger)},
      kObjectClass);
  for (const Mode mode : {Mode::kOutside, Mode::kSession, Mode::kUndoSession, Mode::kOperation,
                          Mode::kUpdating, Mode::kUpdatingInOperation, Mode::kUndone,
                          Mode::kAborted, Mode::kDiscarded, Mode::kUpdatingUndone}) {
    SCOPED_TRACE(NameOf(mode));
    Sql("DELETE FROM Plots");
    const int64_t oid = InsertRow(plots, {{u"Name", Variant(u"a")}});
    IRowPtr row;
    InMode(mode, plots, [&] {
      ASSERT_OK(plots->GetRow(oid, &row));
      ASSERT_OK(PutValueNamed(row, u"Name", Variant(u"bb")));
      ASSERT_OK(row->Store());
    });
    const std::string kept = TakesBack(mode) ? "a" : "bb";
    ASSERT_EQ(Sql("SELECT Name FROM Plots"), kept);
    ASSERT_OK(PutValueNamed(row, u"Name", Variant(u"cccccc")));
    EXPECT_EQ(row->Store(), kErrorFieldValueTooLong);
    EXPECT_EQ(ToUtf8(TextOf(ValueNamed(row, u"Name"))), "cccccc");
    ASSERT_OK(PutValueNamed(row, u"Depth", Variant(3)));
    EXPECT_EQ(row->Store(), kErrorFieldValueTooLong);
    ASSERT_OK(PutValueNamed(row, u"Name", Variant(u"e")));
    EXPECT_OK(row->Store());
    EXPECT_EQ(Sql("SELECT Name || '/' || coalesce(Depth, 'NULL') FROM Plots"), "e/3");
  }
}

// The rules that ran for a write of a row say nothing about its deletion: a deletion right after
// a store or a write of the same row object, whichever way it takes, runs the rules of the
// deletion, and a constraint rule that refuses every deletion keeps the row.
TEST_P(WriteMatrix, ADeletionAfterAWriteOfTheSameRowRunsTheRulesOfTheDeletion) {
  if (form_ != SchemaForm::kCatalog) GTEST_SKIP() << "the older system tables keep no rules";
  const ITablePtr plots = workspace_.CreateTable(
      u"Plots",
      {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
       MakeField(u"Name", qeltFieldTypeString)},
      kObjectClass);
  AddConstraintRule(plots, u"Kept", u"return false", {qeltARTEDelete});
  for (const Mode mode : kWaitingModes) {
    for (const auto& [way, write] : RowWrites(plots)) {
      for (const Deletion deletion :
           {Deletion::kRowDelete, Deletion::kDeleteSet, Deletion::kDeleteRows, Deletion::kRemoveRow,
            Deletion::kRemoveRows, Deletion::kUpdateCursor, Deletion::kRecyclingUpdateCursor,
            Deletion::kSearched}) {
        SCOPED_TRACE(std::string(NameOf(mode)) + ", " + way + ", " + NameOf(deletion));
        Sql("DELETE FROM Plots");
        const int64_t oid = InsertRow(plots, {{u"Name", Variant(u"a")}});
        InMode(mode, plots, [&] {
          IRowPtr row;
          ASSERT_OK(plots->GetRow(oid, &row));
          ASSERT_OK(PutValueNamed(row, u"Name", Variant(u"bb")));
          ASSERT_OK(write(row));
          EXPECT_ANY_THROW(Delete(plots, deletion, oid, row));
        });
        EXPECT_EQ(Sql("SELECT group_concat(Name) FROM Plots"), "bb");
      }
    }
  }
}

/// Pieces of plots, which name their plot by its global id.
ITablePtr CreatePieces(TempWorkspace& workspace) {
  return workspace.CreateTable(u"Pieces",
                               {MakeOIDField(u"OBJECTID"), MakeField(u"PlotID", qeltFieldTypeGUID),
                                MakeField(u"Name", qeltFieldTypeString)},
                               kObjectClass);
}

/// Relates the plots to their pieces: as the parts of composite objects, which the plots tell of
/// their changes, or simply.
void RelatePieces(TempWorkspace& workspace, ITable* plots, ITable* pieces, bool composite) {
  IRelationshipClassPtr relationshipClass;
  Must(workspace.Features()->CreateRelationshipClass(
      u"PlotsPieces", IObjectClassPtr(plots), IObjectClassPtr(pieces), u"has", u"of",
      qeltRelCardinalityOneToMany, composite ? qeltRelNotificationForward : qeltRelNotificationNone,
      ToVariantBool(composite), VARIANT_FALSE, nullptr, u"GlobalID", u"", u"PlotID", u"",
      &relationshipClass));
}

// A deletion of the origin of a composite object whose part may not go is refused whole, however it
// is asked for. The search for the parts writes the stores that wait in their class, so that it
// finds them where they are going: they stay written, or waiting, and the mode ends with them.
TEST_P(WriteMatrix, ARefusedDeletionOfACompositeOriginKeepsTheStoresWaitingAmongItsParts) {
  const ITablePtr plots = workspace_.CreateTable(
      u"Plots", {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID)},
      kObjectClass);
  const ITablePtr pieces = CreatePieces(workspace_);
  RelatePieces(workspace_, plots, pieces, true);
  const ListeningToRefuse listener(pieces);
  // Classes of composite objects are edited in edit sessions only.
  for (const Mode mode : {Mode::kSession, Mode::kUndoSession, Mode::kOperation, Mode::kRedone,
                          Mode::kUpdatingInOperation}) {
    for (const Deletion deletion :
         {Deletion::kRowDelete, Deletion::kDeleteSet, Deletion::kDeleteRows,
          Deletion::kUpdateCursor, Deletion::kSearched}) {
      SCOPED_TRACE(std::string(NameOf(mode)) + ", " + NameOf(deletion));
      Sql("DELETE FROM Plots");
      Sql("DELETE FROM Pieces");
      Sql("INSERT INTO Plots (OBJECTID, GlobalID) VALUES (1, '" + ToUtf8(GuidToText(NewGuid())) +
          "')");
      Sql("INSERT INTO Pieces (OBJECTID, PlotID, Name) SELECT 1, GlobalID, 'part' FROM Plots");
      Sql("INSERT INTO Pieces (OBJECTID, Name) VALUES (2, 'a')");
      const int64_t plot = 1, loose = 2;
      InMode(mode, pieces, [&] {
        IRowPtr piece;
        ASSERT_OK(pieces->GetRow(loose, &piece));
        ASSERT_OK(PutValueNamed(piece, u"Name", Variant(u"bb")));
        ASSERT_OK(piece->Store());
        listener->refuses = true;
        EXPECT_ANY_THROW(Delete(plots, deletion, plot));
        listener->refuses = false;
      });
      EXPECT_EQ(Sql("SELECT count(*) FROM Plots"), "1");
      EXPECT_EQ(Sql("SELECT group_concat(Name) FROM (SELECT Name FROM Pieces ORDER BY Name)"),
                "bb,part");
    }
  }
}

/// Plots whose deletion a constraint refuses where they are 9 deep: in the catalog form of the
/// system tables, which alone keeps rules.
ITablePtr CreateDeepPlots(TempWorkspace& workspace) {
  const ITablePtr plots = workspace.CreateTable(
      u"Plots",
      {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
       MakeField(u"Depth", qeltFieldTypeInteger)},
      kObjectClass);
  AddConstraintRule(plots, u"Shallow", u"return $feature.Depth != 9", {qeltARTEDelete});
  return plots;
}

// A searched deletion is refused whole: a row whose deletion is refused keeps the rows found before
// it, whose deletes would otherwise wait to be written once the mode ends.
TEST_P(WriteMatrix, ARefusedSearchedDeletionDeletesNoRow) {
  if (form_ != SchemaForm::kCatalog) GTEST_SKIP() << "the older system tables keep no rules";
  const ITablePtr plots = CreateDeepPlots(workspace_);
  for (const Mode mode : kWaitingModes) {
    SCOPED_TRACE(NameOf(mode));
    Sql("DELETE FROM Plots");
    for (const int32_t depth : {1, 9, 2}) InsertRow(plots, {{u"Depth", Variant(depth)}});
    InMode(mode, plots, [&] {
      EXPECT_TRUE(FAILED(plots->DeleteSearchedRows(MakeQueryFilter(u"Depth > 0"))));
      EXPECT_OK(plots->DeleteSearchedRows(MakeQueryFilter(u"Depth = 2")));
    });
    EXPECT_EQ(Sql("SELECT group_concat(Depth) FROM (SELECT Depth FROM Plots ORDER BY Depth)"),
              "1,9");
  }
}

// A deletion of a plot whose simple relationship cleared the keys that its taps hold, and that
// removed its row in the table of a farm's attributed relationship, refused further on by the
// relationships in which the plot is a destination, keeps those keys and that row, in memory and in
// the file once the mode ends: the taps' writes that waited go with the deletion, whether or not
// the plots' own class waits. In update mode of the plots' class, alone or with the taps', the
// taps' and the links' writes at once go with the deletion's step, and the file is free for other
// connections to write as soon as the deletion is refused, unless a session or the caller's
// transaction holds it.
TEST_P(WriteMatrix, ARefusedDeletionKeepsTheKeysThatItsRelationshipsCleared) {
  const ITablePtr owners = workspace_.CreateTable(
      u"Owners", {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID)},
      kObjectClass);
  const ITablePtr plots = workspace_.CreateTable(
      u"Plots", {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID)},
      kObjectClass);
  const ITablePtr taps = workspace_.CreateTable(
      u"Taps", {MakeOIDField(u"OBJECTID"), MakeField(u"PlotID", qeltFieldTypeGUID)}, kObjectClass);
  const ITablePtr farms = workspace_.CreateTable(
      u"Farms", {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID)},
      kObjectClass);
  IRelationshipClassPtr tapped, farmed, owned;
  ASSERT_OK(workspace_.Features()->CreateRelationshipClass(
      u"PlotTaps", IObjectClassPtr(plots), IObjectClassPtr(taps), u"feeds", u"fed by",
      qeltRelCardinalityOneToMany, qeltRelNotificationNone, VARIANT_FALSE, VARIANT_FALSE, nullptr,
      u"GlobalID", u"", u"PlotID", u"", &tapped));
  // Before the owners', so that the plot's row in its table goes first.
  ASSERT_OK(workspace_.Features()->CreateRelationshipClass(
      u"FarmPlots", IObjectClassPtr(farms), IObjectClassPtr(plots), u"holds", u"held by",
      qeltRelCardinalityOneToMany, qeltRelNotificationForward, VARIANT_TRUE, VARIANT_TRUE,
      MakeFields({MakeField(u"Since", qeltFieldTypeInteger)}), u"GlobalID", u"GlobalID", u"FarmID",
      u"PlotID", &farmed));
  ASSERT_OK(workspace_.Features()->CreateRelationshipClass(
      u"OwnerPlots", IObjectClassPtr(owners), IObjectClassPtr(plots), u"owns", u"owned by",
      qeltRelCardinalityOneToMany, qeltRelNotificationNone, VARIANT_FALSE, VARIANT_TRUE, nullptr,
      u"GlobalID", u"GlobalID", u"OwnerID", u"PlotID", &owned));
  const ITablePtr links(owned);
  const ListeningToRefuse listener(links);
  struct Setting {
    std::string name;
    std::function<void(const std::function<void()>&)> in;
    /// Whether other connections may write once the deletion is refused: no session's or caller's
    /// transaction holds the file.
    bool freesFile;
  };
  std::vector<Setting> settings;
  for (const Mode mode : kWaitingModes) {
    settings.push_back({NameOf(mode), [&, mode](const auto& act) { InMode(mode, taps, act); },
                        mode == Mode::kOutside || mode == Mode::kUpdating});
  }
  for (const bool withTaps : {false, true}) {
    settings.push_back({withTaps ? "plots and taps updated" : "plots updated",
                        [&, withTaps](const std::function<void()>& act) {
                          std::vector<ITableUpdatePtr> updated{ITableUpdatePtr(plots)};
                          if (withTaps) updated.emplace_back(taps);
                          for (const ITableUpdatePtr& each : updated) Must(each->StartUpdating());
                          act();
                          for (const ITableUpdatePtr& each : updated)
                            EXPECT_OK(each->StopUpdating());
                        },
                        true});
  }
  for (const auto& [setting, in, freesFile] : settings) {
    // The deletions that take the relationships along: a storage cursor deletes the plot alone,
    // as neither relationship tells its rows or holds them as parts.
    for (const Deletion deletion :
         {Deletion::kRowDelete, Deletion::kDeleteSet, Deletion::kDeleteRows, Deletion::kSearched}) {
      SCOPED_TRACE(setting + ", " + NameOf(deletion));
      for (const char* table : {"Owners", "Plots", "Taps", "OwnerPlots", "Farms", "FarmPlots"}) {
        Sql(std::string("DELETE FROM ") + table);
      }
      const std::string plot = ToUtf8(GuidToText(NewGuid()));
      for (const char* table : {"Owners", "Farms"}) {
        Sql(std::string("INSERT INTO ") + table + " (OBJECTID, GlobalID) VALUES (1, '" +
            ToUtf8(GuidToText(NewGuid())) + "')");
      }
      Sql("INSERT INTO Plots (OBJECTID, GlobalID) VALUES (1, '" + plot + "')");
      Sql("INSERT INTO Taps (OBJECTID, PlotID) VALUES (1, '" + plot + "')");
      IRowPtr owner, farm, planted;
      ASSERT_OK(owners->GetRow(1, &owner));
      ASSERT_OK(farms->GetRow(1, &farm));
      ASSERT_OK(plots->GetRow(1, &planted));
      IRelationshipPtr relationship;
      ASSERT_OK(owned->CreateRelationship(IObjectPtr(owner), IObjectPtr(planted), &relationship));
      ASSERT_OK(farmed->CreateRelationship(IObjectPtr(farm), IObjectPtr(planted), &relationship));
      relationship = nullptr;
      planted = nullptr;
      in([&] {
        IRowPtr tap, held;
        ASSERT_OK(taps->GetRow(1, &tap));
        ASSERT_OK(plots->GetRow(1, &held));
        IRelationshipPtr link;
        ASSERT_OK(farmed->GetRelationship(IObjectPtr(farm), IObjectPtr(held), &link));
        held = nullptr;
        listener->refuses = true;
        EXPECT_ANY_THROW(Delete(plots, deletion, 1));
        listener->refuses = false;
        if (freesFile) {
          EXPECT_NO_THROW(Sql("DELETE FROM Owners WHERE OBJECTID = 2"));
        }
        EXPECT_EQ(ToUtf8(ValueNamed(tap, u"PlotID").AsString()), plot);
        // The farm's row says what storage holds, and is stored there.
        const IRowPtr linkRow(link);
        EXPECT_FALSE(FlagOf(IRowBufferStatePtr(linkRow), &IRowBufferState::get_IsDeleted));
        ASSERT_OK(PutValueNamed(linkRow, u"Since", Variant(7)));
        EXPECT_OK(linkRow->Store());
        // Refused once more after the farm's row was written at once, which committed what the
        // first refusal left: the end of update mode must give up the file with nothing to write.
        listener->refuses = true;
        EXPECT_ANY_THROW(Delete(plots, deletion, 1));
        listener->refuses = false;
      });
      EXPECT_EQ(Sql("SELECT (SELECT count(*) FROM Plots) || '/' || (SELECT count(*) FROM "
                    "OwnerPlots) || '/' || (SELECT PlotID FROM Taps) || '/' || (SELECT "
                    "count(*) || '-' || total(Since) FROM FarmPlots)"),
                "1/1/" + plot + "/1-7.0");
      EXPECT_NO_THROW(Sql("DELETE FROM Owners WHERE OBJECTID = 2"));
    }
  }
}

// A searched deletion of origins that are in no mode, refused at a later row, keeps the keys of
// their related rows, and the stores that wait in the class of those rows, which is updated: the
// search for the related rows of the first row writes them within the deletion's transaction, whose
// rollback would take them back after the related rows had forgotten them.
TEST_P(WriteMatrix, ARefusedSearchedDeletionOfOriginsInNoModeKeepsTheirUpdatedRelatedRows) {
  if (form_ != SchemaForm::kCatalog) GTEST_SKIP() << "the older system tables keep no rules";
  const ITablePtr plots = CreateDeepPlots(workspace_);
  const ITablePtr pieces = CreatePieces(workspace_);
  RelatePieces(workspace_, plots, pieces, false);
  for (const int32_t depth : {1, 9}) InsertRow(plots, {{u"Depth", Variant(depth)}});
  Sql("INSERT INTO Pieces (OBJECTID, PlotID, Name) SELECT OBJECTID, GlobalID, 'part' FROM Plots");
  Sql("INSERT INTO Pieces (OBJECTID, Name) VALUES (3, 'a')");
  const ITableUpdatePtr updating(pieces);
  ASSERT_OK(updating->StartUpdating());
  IRowPtr loose;
  ASSERT_OK(pieces->GetRow(3, &loose));
  ASSERT_OK(PutValueNamed(loose, u"Name", Variant(u"bb")));
  ASSERT_OK(loose->Store());
  EXPECT_TRUE(FAILED(plots->DeleteSearchedRows(MakeQueryFilter(u"Depth > 0"))));
  ASSERT_OK(updating->StopUpdating());
  EXPECT_EQ(Sql("SELECT count(*) FROM Plots"), "2");
  EXPECT_EQ(Sql("SELECT group_concat(Name) FROM (SELECT Name FROM Pieces ORDER BY Name)"),
            "bb,part,part");
  EXPECT_EQ(Sql("SELECT count(*) FROM Pieces JOIN Plots ON PlotID = Plots.GlobalID"), "2");
}

// A searched deletion of features that a full spatial cache holds, refused at a later row, leaves
// the cache as storage is: the rows before the refused one are still found.
TEST_P(WriteMatrix, ARefusedSearchedDeletionOfCachedFeaturesLeavesTheCacheWhole) {
  if (form_ != SchemaForm::kCatalog) GTEST_SKIP() << "the older system tables keep no rules";
  IFeatureClassPtr wells;
  ASSERT_OK(workspace_.Features()->CreateFeatureClass(
      u"Wells",
      MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
                  MakeGeometryField(u"Shape", qeltGeometryPoint, own_),
                  MakeField(u"Depth", qeltFieldTypeInteger)}),
      nullptr, nullptr, qeltFTSimple, u"Shape", {}, &wells));
  const ITablePtr table(wells);
  AddConstraintRule(table, u"Shallow", u"return $feature.Depth != 9", {qeltARTEDelete});
  for (const int32_t depth : {1, 9, 2}) {
    IFeaturePtr created;
    ASSERT_OK(wells->CreateFeature(&created));
    ASSERT_OK(created->putref_Shape(MakePoint(depth, depth, own_)));
    ASSERT_OK(PutValueNamed(created, u"Depth", Variant(depth)));
    ASSERT_OK(created->Store());
  }
  InMode(Mode::kCached, table, [&] {
    EXPECT_TRUE(FAILED(table->DeleteSearchedRows(MakeQueryFilter(u"Depth > 0"))));
    // A window that the cache covers is answered from the cache, not from storage.
    ICursorPtr found;
    ASSERT_OK(table->Search(
        MakeSpatialFilter(MakeBox({0, 0, 10, 10}, own_), qeltSpatialRelIntersects, u"Depth > 0"),
        VARIANT_FALSE, &found));
    EXPECT_EQ(SortedIds(found), (std::vector<int64_t>{1, 2, 3}));
  });
  EXPECT_EQ(Sql("SELECT count(*) FROM Wells"), "3");
}

INSTANTIATE_TEST_SUITE_P(BothSchemaForms, WriteMatrix, testing::ValuesIn(kBothSchemaForms));
INSTANTIATE_TEST_SUITE_P(EveryClass, EveryCell,
                         testing::Combine(testing::ValuesIn(kBothSchemaForms),
                                          testing::Range(size_t{0}, std::size(kClasses))),
                         CellName);

}  // namespace
}  // namespace morvath
