// Deleting and moving the origins of composite relationships, a simple one and an attributed one
// side by side: one at a time and as a set, few and many (the many find their parts through the
// keyset table), in and out of an edit operation, written before or still waiting in the session,
// with keys whose names SQL reserves, on both forms of the system tables. Each cell is checked in
// the stored file with SQLite alone.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/editing/class_events.h"
#include "morvath/model/editing/dataset_edit.h"
#include "morvath/model/editing/table_write.h"
#include "morvath/model/errors/object_classes.h"
#include "morvath/model/geometry/point.h"
#include "morvath/model/geometry/segment.h"
#include "morvath/model/geometry/transformation.h"
#include "morvath/model/relationships/relationship.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/connections.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/framework/text/format.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

enum class Way { kEachRow, kAsASet, kSearched };

const char16_t* NameOf(Way way) {
  constexpr const char16_t* kNames[] = {u"each row", u"as a set", u"by a search"};
  return kNames[static_cast<int>(way)];
}

/// Wells, each holding the pipe that names its number, and the valves related to it through a
/// table of their own; both relationships are composite and tell the parts of the wells' edits.
class CompositeCascades : public testing::TestWithParam<SchemaForm> {
 protected:
  CompositeCascades() : workspace_(GetParam()) {
    wells_ = Points(u"Wells", u"Group");
    pipes_ = Points(u"Pipes", u"Order");
    valves_ = Points(u"Valves", u"Where");
    Must(workspace_.Features()->CreateRelationshipClass(
        u"WellPipes", IObjectClassPtr(wells_), IObjectClassPtr(pipes_), u"feeds", u"fed by",
        qeltRelCardinalityOneToMany, qeltRelNotificationForward, VARIANT_TRUE, VARIANT_FALSE,
        nullptr, u"Group", {}, u"Order", {}, &pipeLinks_));
    Must(workspace_.Features()->CreateRelationshipClass(
        u"WellValves", IObjectClassPtr(wells_), IObjectClassPtr(valves_), u"has", u"of",
        qeltRelCardinalityOneToMany, qeltRelNotificationForward, VARIANT_TRUE, VARIANT_TRUE,
        MakeFields({MakeField(u"Since", qeltFieldTypeInteger)}), u"Group", u"Where", u"Select",
        u"From", &valveLinks_));
    edit_ = workspace_.As<IWorkspaceEdit>();
  }

  ITablePtr Points(TextView name, TextView key) {
    return ITablePtr(workspace_.CreatePointClass(
        name, {MakeOIDField(u"OBJECTID"), MakeField(key, qeltFieldTypeInteger)}, reference_));
  }

  std::string Sql(const std::string& sql) const { return workspace_.PlainSql(sql); }

  IObjectPtr Add(ITable* table, TextView key, int32_t value) {
    IRowPtr row;
    Must(table->CreateRow(&row));
    Must(PutValueNamed(row, key, Variant(value)));
    Must(IFeaturePtr(row)->putref_Shape(MakePoint(value, value, reference_)));
    Must(row->Store());
    return IObjectPtr(row);
  }

  /// `count` wells numbered from 1000, each with a pipe and a valve, and one well more that keeps
  /// its own; written, or still waiting in the session, as `flushed` says. The first `count` wells.
  std::vector<IRowPtr> MakeWells(int32_t count, bool flushed) {
    std::vector<IRowPtr> wells;
    for (int32_t i = 0; i <= count; ++i) {
      const int32_t number = 1000 + i;
      const IObjectPtr well = Add(wells_, u"Group", number);
      Add(pipes_, u"Order", number);
      IRelationshipPtr relationship;
      Must(valveLinks_->CreateRelationship(well, Add(valves_, u"Where", number), &relationship));
      if (i < count) wells.emplace_back(well);
    }
    if (flushed) {
      for (ITable* table : {wells_.Get(), pipes_.Get(), valves_.Get()}) {
        Must(IDatasetEditImplPtr(table)->FlushEdits());
      }
    }
    return wells;
  }

  /// On tables emptied first, makes the wells and then hands them to `write`, in one edit session,
  /// each step in an edit operation of its own when `operation` says so.
  void InSession(bool operation, int32_t count, bool flushed,
                 const std::function<void(const std::vector<IRowPtr>&)>& write) {
    for (const char* table : {"Wells", "Pipes", "Valves", "WellValves"}) {
      Sql(std::string("DELETE FROM ") + table);
    }
    ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
    std::vector<IRowPtr> wells;
    for (const bool writing : {false, true}) {
      if (operation) {
        ASSERT_OK(edit_->StartEditOperation());
      }
      if (writing) {
        write(wells);
      } else {
        wells = MakeWells(count, flushed);
      }
      if (operation) {
        ASSERT_OK(edit_->StopEditOperation());
      }
    }
    ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  }

  /// Only the well numbered 1000 + `count` is left, with its pipe, its valve and its row between
  /// them.
  void ExpectTheLastWellAlone(int32_t count) const {
    EXPECT_EQ(Sql("SELECT (SELECT count(*) FROM Wells) || '/' || (SELECT count(*) FROM "
                  "Pipes) || '/' || (SELECT count(*) FROM Valves) || '/' || (SELECT "
                  "count(*) FROM WellValves)"),
              "1/1/1/1");
    EXPECT_EQ(Sql("SELECT \"Order\" FROM Pipes") + Sql("SELECT \"Where\" FROM Valves") +
                  Sql("SELECT \"Select\" || '-' || \"From\" FROM WellValves"),
              ToUtf8(Format(u"%d%d%d-%d", 1000 + count, 1000 + count, 1000 + count, 1000 + count)));
  }

  /// Of the rows of `table` whose key is `key`: how many stand moved by (10, 20) from where they
  /// were made, and how many stand where they were made.
  std::string Moved(const std::string& table, const std::string& key) const {
    return Sql("SELECT total(minx - " + key + " = 10 AND miny - " + key +
               " = 20) || '/' || total(minx = " + key + " AND miny = " + key + ") FROM " + table +
               " JOIN \"" + table + "$shapes\" ON id = OBJECTID");
  }

  const ISpatialReferencePtr reference_ = MakeSpatialReference(3857);
  TempWorkspace workspace_;
  ITablePtr wells_, pipes_, valves_;
  IRelationshipClassPtr pipeLinks_, valveLinks_;
  IWorkspaceEditPtr edit_;
};

TEST_P(CompositeCascades, DeletingOriginsTakesTheirPartsWhicheverWayTheyAreFound) {
  for (const int32_t count : {3, 150}) {
    for (const Way way : {Way::kEachRow, Way::kAsASet, Way::kSearched}) {
      for (const bool operation : {false, true}) {
        for (const bool flushed : {false, true}) {
          SCOPED_TRACE(Format(u"%d wells, %s, %s, %s", count, NameOf(way),
                              operation ? u"in an operation" : u"outside an operation",
                              flushed ? u"written before" : u"waiting"));
          InSession(operation, count, flushed, [&](const std::vector<IRowPtr>& wells) {
            if (way == Way::kEachRow) {
              for (const IRowPtr& well : wells) Must(well->Delete());
            } else if (way == Way::kAsASet) {
              Must(ITableWritePtr(wells_)->DeleteRows(MakeSet(wells)));
            } else {
              Must(wells_->DeleteSearchedRows(
                  MakeQueryFilter(Format(u"\"Group\" < %d", 1000 + count))));
            }
          });
          ExpectTheLastWellAlone(count);
        }
      }
    }
  }
}

TEST_P(CompositeCascades, MovingOriginsMovesTheirPartsWhicheverWayTheyAreFound) {
  for (const int32_t count : {3, 150}) {
    for (const bool operation : {false, true}) {
      for (const bool flushed : {false, true}) {
        SCOPED_TRACE(Format(u"%d wells, %s, %s", count,
                            operation ? u"in an operation" : u"outside an operation",
                            flushed ? u"written before" : u"waiting"));
        InSession(operation, count, flushed, [&](const std::vector<IRowPtr>& wells) {
          const auto by = CreateObject<ILine>(kLineClass);
          Must(by->PutCoords(MakePoint(0, 0), MakePoint(10, 20)));
          Must(IFeatureSetEditPtr(wells.front())->MoveSet(MakeSet(wells), by));
        });
        const std::string expected = std::to_string(count) + ".0/1.0";
        EXPECT_EQ(Moved("Wells", "\"Group\""), expected);
        EXPECT_EQ(Moved("Pipes", "\"Order\""), expected);
        EXPECT_EQ(Moved("Valves", "\"Where\""), expected);
      }
    }
  }
}

// A part that a move reaches along two ways, as a valve that is part of its well and of the pipe
// that is part of the same well, moves once: the first to tell it of the move counts for both.
TEST_P(CompositeCascades, APartThatAMoveReachesTwiceMovesOnce) {
  IRelationshipClassPtr pipeValves;
  ASSERT_OK(workspace_.Features()->CreateRelationshipClass(
      u"PipeValves", IObjectClassPtr(pipes_), IObjectClassPtr(valves_), u"holds", u"held by",
      qeltRelCardinalityOneToMany, qeltRelNotificationForward, VARIANT_TRUE, VARIANT_FALSE, nullptr,
      u"Order", {}, u"Where", {}, &pipeValves));
  for (const bool operation : {false, true}) {
    SCOPED_TRACE(operation ? "in an operation" : "outside an operation");
    InSession(operation, 3, true, [&](const std::vector<IRowPtr>& wells) {
      const auto by = CreateObject<ILine>(kLineClass);
      Must(by->PutCoords(MakePoint(0, 0), MakePoint(10, 20)));
      Must(IFeatureSetEditPtr(wells.front())->MoveSet(MakeSet(wells), by));
    });
    EXPECT_EQ(Moved("Pipes", "\"Order\""), "3.0/1.0");
    EXPECT_EQ(Moved("Valves", "\"Where\""), "3.0/1.0");
  }
}

// Wells fetched with their ids alone hold no key: their parts, and their rows in the table of the
// attributed class, are found by the keys stored for them, whether each is deleted as a recycling
// search hands it out or all go as a set through the keyset table. A well so fetched and related
// to a new valve relates it by its stored key.
TEST_P(CompositeCascades, OriginsFetchedWithTheirIdsAloneTakeTheirParts) {
  for (const int32_t count : {3, 150}) {
    for (const bool asASet : {false, true}) {
      SCOPED_TRACE(Format(u"%d wells, %s", count, asASet ? u"as a set" : u"each row"));
      for (const char* table : {"Wells", "Pipes", "Valves", "WellValves"}) {
        Sql(std::string("DELETE FROM ") + table);
      }
      ASSERT_OK(edit_->StartEditing(VARIANT_FALSE));
      MakeWells(count, true);
      ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
      const IQueryFilterPtr filter =
          MakeQueryFilter(Format(u"\"Group\" < %d", 1000 + count), u"OBJECTID");
      std::vector<IRowPtr> wells;
      if (asASet) {
        ICursorPtr rows;
        ASSERT_OK(wells_->Search(filter, VARIANT_FALSE, &rows));
        ASSERT_OK(ForEachRow(rows, [&](IRow* row) { wells.emplace_back(row); }));
      }
      ASSERT_OK(edit_->StartEditing(VARIANT_FALSE));
      if (asASet) {
        ASSERT_OK(ITableWritePtr(wells_)->DeleteRows(MakeSet(wells)));
      } else {
        ICursorPtr rows;
        ASSERT_OK(wells_->Search(filter, VARIANT_TRUE, &rows));
        ASSERT_OK(ForEachRow(rows, [](IRow* row) { return row->Delete(); }));
      }
      ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
      ExpectTheLastWellAlone(count);
    }
  }

  ICursorPtr rows;
  ASSERT_OK(wells_->Search(MakeQueryFilter({}, u"OBJECTID"), VARIANT_FALSE, &rows));
  IRowPtr well;
  ASSERT_OK(rows->NextRow(&well));
  ASSERT_OK(edit_->StartEditing(VARIANT_FALSE));
  IRelationshipPtr relationship;
  ASSERT_OK(
      valveLinks_->CreateRelationship(IObjectPtr(well), Add(valves_, u"Where", 7), &relationship));
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(Sql("SELECT group_concat(k) FROM (SELECT \"Select\" || '-' || \"From\" AS k FROM "
                "WellValves ORDER BY k)"),
            "1150-1150,1150-7");
}

// The origin of a composite relationship is edited in an edit session only: outside one, and in
// update mode, every way of deleting wells, and moving them, is refused before anything changes.
TEST_P(CompositeCascades, OutsideASessionRefusesToDeleteOrMoveOriginsAndKeepsEverything) {
  ASSERT_OK(edit_->StartEditing(VARIANT_FALSE));
  const std::vector<IRowPtr> wells = MakeWells(150, true);
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  const ITableUpdatePtr updating(wells_);
  for (const bool updateMode : {false, true}) {
    for (const Way way : {Way::kEachRow, Way::kAsASet, Way::kSearched}) {
      SCOPED_TRACE(Format(u"%s, %s", NameOf(way), updateMode ? u"in update mode" : u"outside"));
      if (updateMode) {
        ASSERT_OK(updating->StartUpdating());
      }
      const HRESULT deleted = way == Way::kEachRow ? wells.front()->Delete()
                              : way == Way::kAsASet
                                  ? ITableWritePtr(wells_)->DeleteRows(MakeSet(wells))
                                  : wells_->DeleteSearchedRows(nullptr);
      EXPECT_EQ(deleted, kErrorClassRequiresEditSession);
      const auto by = CreateObject<ILine>(kLineClass);
      ASSERT_OK(by->PutCoords(MakePoint(0, 0), MakePoint(10, 20)));
      EXPECT_EQ(IFeatureSetEditPtr(wells.front())->MoveSet(MakeSet(wells), by),
                kErrorClassRequiresEditSession);
      if (updateMode) {
        ASSERT_OK(updating->StopUpdating());
      }
      EXPECT_EQ(Sql("SELECT (SELECT count(*) FROM Wells) || '/' || (SELECT count(*) FROM "
                    "Pipes) || '/' || (SELECT count(*) FROM Valves) || '/' || (SELECT "
                    "count(*) FROM WellValves)"),
                "151/151/151/151");
      for (const auto& [table, key] :
           {std::pair{"Wells", "\"Group\""}, {"Pipes", "\"Order\""}, {"Valves", "\"Where\""}}) {
        EXPECT_EQ(Moved(table, key), "0.0/151.0") << table;
      }
    }
  }
}

// A move, a rotation or a transformation of wells that their class refuses leaves each well as it
// was: its shape where it stood and not changed, so that storing the well later, with a value of
// its own changed, writes that value alone.
TEST_P(CompositeCascades, ARefusedGeometricEditLeavesTheFeaturesAsTheyWere) {
  const auto by = CreateObject<ILine>(kLineClass);
  ASSERT_OK(by->PutCoords(MakePoint(0, 0), MakePoint(10, 20)));
  const auto shift = CreateObject<IAffineTransformation2D>(kAffineTransformation2DClass);
  ASSERT_OK(shift->Move(10, 20));
  const std::vector<std::pair<const char*, std::function<HRESULT(IFeature*, ISet*)>>> edits = {
      {"move",
       [&](IFeature* first, ISet* set) { return IFeatureSetEditPtr(first)->MoveSet(set, by); }},
      {"rotation",
       [&](IFeature* first, ISet* set) {
         return IFeatureSetEditPtr(first)->RotateSet(set, MakePoint(0, 0), 1.0);
       }},
      {"transformation",
       [&](IFeature* first, ISet* set) {
         return IFeatureSetTransformPtr(first)->TransformSet(set, ITransformationPtr(shift));
       }},
  };
  for (const auto& [name, edit] : edits) {
    SCOPED_TRACE(name);
    for (const char* table : {"Wells", "Pipes", "Valves", "WellValves"}) {
      Sql(std::string("DELETE FROM ") + table);
    }
    ASSERT_OK(edit_->StartEditing(VARIANT_FALSE));
    const std::vector<IRowPtr> wells = MakeWells(3, true);
    ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));

    EXPECT_EQ(edit(IFeaturePtr(wells.front()), MakeSet(wells)), kErrorClassRequiresEditSession);
    for (const IRowPtr& well : wells) {
      const IFeaturePtr feature(well);
      const int32_t number = ValueNamed(well, u"Group").AsInt32();
      IGeometryPtr shape;
      ASSERT_OK(feature->get_Shape(&shape));
      double x = 0, y = 0;
      ASSERT_OK(IPointPtr(shape)->QueryCoords(&x, &y));
      EXPECT_EQ(x, number);
      EXPECT_EQ(y, number);
      EXPECT_FALSE(FlagOf(IFeatureChangesPtr(feature), &IFeatureChanges::get_ShapeChanged));
    }

    ASSERT_OK(edit_->StartEditing(VARIANT_FALSE));
    for (const IRowPtr& well : wells) {
      ASSERT_OK(PutValueNamed(well, u"Group", ValueNamed(well, u"Group")));
      ASSERT_OK(well->Store());
    }
    ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
    EXPECT_EQ(Moved("Wells", "\"Group\""), "0.0/4.0");
  }
}

/// Refuses the deletions that its class tells it of.
class RefusingDeletions final : public Implements<IObjectClassEvents> {
 public:
  HRESULT OnCreate(IObject*) override { return S_OK; }
  HRESULT OnDelete(IObject*) override { return E_ABORT; }
  HRESULT OnChange(IObject*) override { return S_OK; }
};

/// Has a class refuse every deletion for as long as it lives.
class RefusingDeletionsOf {
 public:
  explicit RefusingDeletionsOf(ITable* table) {
    Must(
        IConnectionPointContainerPtr(table)->FindConnectionPoint(IObjectClassEvents::kId, &point_));
    Must(point_->Advise(MakeObject<RefusingDeletions>()->AsUnknown(), &cookie_));
  }
  RefusingDeletionsOf(const RefusingDeletionsOf&) = delete;
  RefusingDeletionsOf& operator=(const RefusingDeletionsOf&) = delete;
  ~RefusingDeletionsOf() { point_->Unadvise(cookie_); }

 private:
  IConnectionPointPtr point_;
  uint32_t cookie_ = 0;
};

// A deletion of wells that the class of their pipes, or of their valves, refuses, after the other
// parts of the wells went, keeps every well, part and relationship, stored or still waiting in the
// session: none of them is deleted in memory, none waits to be, and the session saves them all.
TEST_P(CompositeCascades, ADeletionThatAPartRefusesKeepsTheOriginsTheirPartsAndRelationships) {
  for (ITable* refusing : {pipes_.Get(), valves_.Get()}) {
    const RefusingDeletionsOf refuser(refusing);
    for (const Way way : {Way::kEachRow, Way::kAsASet, Way::kSearched}) {
      for (const bool operation : {false, true}) {
        for (const bool flushed : {false, true}) {
          SCOPED_TRACE(Format(u"refused by %s, %s, %s, %s", NameOf(IDatasetPtr(refusing)),
                              NameOf(way), operation ? u"in an operation" : u"outside an operation",
                              flushed ? u"written before" : u"waiting"));
          InSession(operation, 3, flushed, [&](const std::vector<IRowPtr>& wells) {
            const HRESULT deleted = way == Way::kEachRow ? wells.front()->Delete()
                                    : way == Way::kAsASet
                                        ? ITableWritePtr(wells_)->DeleteRows(MakeSet(wells))
                                        : wells_->DeleteSearchedRows(nullptr);
            EXPECT_TRUE(FAILED(deleted));
            for (ITable* table : {wells_.Get(), pipes_.Get(), valves_.Get()}) {
              EXPECT_EQ(CountRows(table), 4) << ToUtf8(NameOf(IDatasetPtr(table)));
            }
            for (const IRowPtr& well : wells) {
              EXPECT_FALSE(FlagOf(IRowBufferStatePtr(well), &IRowBufferState::get_IsDeleted));
              for (IRelationshipClass* links : {pipeLinks_.Get(), valveLinks_.Get()}) {
                ISetPtr related;
                ASSERT_OK(links->GetObjectsRelatedToObject(IObjectPtr(well), &related));
                EXPECT_EQ(ValueOf(related, &ISet::get_Count), 1);
                ForEachMember<IRow>(related, [](IRow* part) {
                  EXPECT_FALSE(FlagOf(IRowBufferStatePtr(part), &IRowBufferState::get_IsDeleted));
                });
              }
            }
          });
          EXPECT_EQ(Sql("SELECT (SELECT count(*) FROM Wells) || '/' || (SELECT count(*) FROM "
                        "Pipes) || '/' || (SELECT count(*) FROM Valves) || '/' || (SELECT "
                        "count(*) FROM WellValves)"),
                    "4/4/4/4");
          EXPECT_EQ(
              Sql("SELECT group_concat(\"Order\") || '/' || (SELECT group_concat(\"Where\") "
                  "FROM Valves) || '/' || (SELECT group_concat(\"Select\" || '-' || \"From\") "
                  "FROM WellValves) FROM Pipes"),
              "1000,1001,1002,1003/1000,1001,1002,1003/"
              "1000-1000,1001-1001,1002-1002,1003-1003");
        }
      }
    }
  }
}

// The same where the parts that went have parts of their own, which went with them before another
// part of the origin refused: the parts of the parts stay too, in storage and in memory.
TEST_P(CompositeCascades, ADeletionThatAPartRefusesKeepsThePartsOfItsParts) {
  const ITablePtr fittings = Points(u"Fittings", u"Pipe");
  IRelationshipClassPtr fittingLinks;
  ASSERT_OK(workspace_.Features()->CreateRelationshipClass(
      u"PipeFittings", IObjectClassPtr(pipes_), IObjectClassPtr(fittings), u"holds", u"held by",
      qeltRelCardinalityOneToMany, qeltRelNotificationForward, VARIANT_TRUE, VARIANT_FALSE, nullptr,
      u"Order", {}, u"Pipe", {}, &fittingLinks));
  const RefusingDeletionsOf refuser(valves_);
  for (const bool operation : {false, true}) {
    for (const bool flushed : {false, true}) {
      SCOPED_TRACE(Format(u"%s, %s", operation ? u"in an operation" : u"outside an operation",
                          flushed ? u"written before" : u"waiting"));
      Sql("DELETE FROM Fittings");
      InSession(operation, 3, flushed, [&](const std::vector<IRowPtr>& wells) {
        std::vector<IRowPtr> held;
        for (int32_t number = 1000; number < 1004; ++number) {
          held.emplace_back(Add(fittings, u"Pipe", number));
        }
        if (flushed) {
          ASSERT_OK(IDatasetEditImplPtr(fittings)->FlushEdits());
        }
        EXPECT_TRUE(FAILED(wells.front()->Delete()));
        EXPECT_EQ(CountRows(fittings), 4);
        for (const IRowPtr& fitting : held) {
          EXPECT_FALSE(FlagOf(IRowBufferStatePtr(fitting), &IRowBufferState::get_IsDeleted));
        }
      });
      EXPECT_EQ(Sql("SELECT group_concat(Pipe) FROM Fittings"), "1000,1001,1002,1003");
    }
  }
}

// The same where a part that went took along what is not a part: the keys of its related rows of a
// class of its own, which its going cleared, and its row in the table of the attributed class,
// before a part further on refused. The related rows keep their keys, in memory and in the saved
// session, and the row of the table stays a row that can be fetched and stored.
TEST_P(CompositeCascades, ADeletionThatAPartRefusesKeepsWhatThePartsThatWentTookAlong) {
  const ITablePtr gauges = Points(u"Gauges", u"Pipe");
  const ITablePtr meters = Points(u"Meters", u"Well");
  IRelationshipClassPtr gaugeLinks, meterLinks;
  ASSERT_OK(workspace_.Features()->CreateRelationshipClass(
      u"PipeGauges", IObjectClassPtr(pipes_), IObjectClassPtr(gauges), u"reads", u"read by",
      qeltRelCardinalityOneToMany, qeltRelNotificationNone, VARIANT_FALSE, VARIANT_FALSE, nullptr,
      u"Order", {}, u"Pipe", {}, &gaugeLinks));
  ASSERT_OK(workspace_.Features()->CreateRelationshipClass(
      u"WellMeters", IObjectClassPtr(wells_), IObjectClassPtr(meters), u"meters", u"metered by",
      qeltRelCardinalityOneToMany, qeltRelNotificationForward, VARIANT_TRUE, VARIANT_FALSE, nullptr,
      u"Group", {}, u"Well", {}, &meterLinks));
  const RefusingDeletionsOf refuser(meters);
  for (const bool operation : {false, true}) {
    for (const bool flushed : {false, true}) {
      SCOPED_TRACE(Format(u"%s, %s", operation ? u"in an operation" : u"outside an operation",
                          flushed ? u"written before" : u"waiting"));
      Sql("DELETE FROM Gauges");
      Sql("DELETE FROM Meters");
      InSession(operation, 3, flushed, [&](const std::vector<IRowPtr>& wells) {
        std::vector<IRowPtr> held;
        for (int32_t number = 1000; number < 1004; ++number) {
          held.emplace_back(Add(gauges, u"Pipe", number));
          Add(meters, u"Well", number);
        }
        if (flushed) {
          for (ITable* table : {gauges.Get(), meters.Get()}) {
            ASSERT_OK(IDatasetEditImplPtr(table)->FlushEdits());
          }
        }
        const IObjectPtr well(wells.front());
        ISetPtr valves;
        ASSERT_OK(valveLinks_->GetObjectsRelatedToObject(well, &valves));
        ASSERT_OK(valves->Reset());
        IUnknownPtr valve;
        ASSERT_OK(valves->Next(&valve));
        IRelationshipPtr link;
        ASSERT_OK(valveLinks_->GetRelationship(well, IObjectPtr(valve), &link));
        const IRowPtr linkRow(link);

        EXPECT_TRUE(FAILED(wells.front()->Delete()));
        for (size_t i = 0; i < held.size(); ++i) {
          EXPECT_EQ(ValueNamed(held[i], u"Pipe").AsInt32(), 1000 + static_cast<int32_t>(i));
        }
        EXPECT_FALSE(FlagOf(IRowBufferStatePtr(linkRow), &IRowBufferState::get_IsDeleted));
        IRowPtr fetched;
        EXPECT_OK(ObjectOf(linkRow, &IRow::get_Table)
                      ->GetRow(ValueOf(linkRow, &IRow::get_OID), &fetched));
        ASSERT_OK(PutValueNamed(linkRow, u"Since", Variant(7)));
        EXPECT_OK(linkRow->Store());
      });
      EXPECT_EQ(Sql("SELECT group_concat(Pipe) FROM (SELECT Pipe FROM Gauges ORDER BY OBJECTID)"),
                "1000,1001,1002,1003");
      EXPECT_EQ(Sql("SELECT (SELECT count(*) FROM Wells) || '/' || (SELECT count(*) FROM "
                    "Pipes) || '/' || (SELECT count(*) FROM Valves) || '/' || (SELECT "
                    "count(Since) || '/' || total(Since) FROM WellValves)"),
                "4/4/4/1/7.0");
    }
  }
}

// Sites fetched before a field ahead of their key was deleted still name their parts by their key,
// in IN lists and through the keyset table. Each site's note is the key of a site that stays.
TEST_P(CompositeCascades, OriginsFetchedBeforeTheirClassLostAFieldTakeTheirOwnParts) {
  for (const int32_t deleted : {1, 120}) {
    SCOPED_TRACE(std::to_string(deleted) + " sites deleted");
    TempWorkspace workspace(GetParam());
    const ITablePtr sites(workspace.CreatePointClass(
        u"Sites",
        {MakeOIDField(u"OBJECTID"), MakeField(u"Note", qeltFieldTypeInteger),
         MakeField(u"Group", qeltFieldTypeInteger)},
        reference_));
    const ITablePtr pipes = workspace.CreateTable(
        u"Pipes", {MakeOIDField(u"OBJECTID"), MakeField(u"Order", qeltFieldTypeInteger)},
        kObjectClass);
    const ITablePtr valves = workspace.CreateTable(
        u"Valves", {MakeOIDField(u"OBJECTID"), MakeField(u"Where", qeltFieldTypeInteger)},
        kObjectClass);
    IRelationshipClassPtr pipeLinks, valveLinks;
    ASSERT_OK(workspace.Features()->CreateRelationshipClass(
        u"SitePipes", IObjectClassPtr(sites), IObjectClassPtr(pipes), u"feeds", u"fed by",
        qeltRelCardinalityOneToMany, qeltRelNotificationNone, VARIANT_TRUE, VARIANT_FALSE, nullptr,
        u"Group", {}, u"Order", {}, &pipeLinks));
    ASSERT_OK(workspace.Features()->CreateRelationshipClass(
        u"SiteValves", IObjectClassPtr(sites), IObjectClassPtr(valves), u"has", u"of",
        qeltRelCardinalityOneToMany, qeltRelNotificationNone, VARIANT_TRUE, VARIANT_TRUE, nullptr,
        u"Group", u"Where", u"Select", u"From", &valveLinks));
    const IWorkspaceEditPtr edit = workspace.As<IWorkspaceEdit>();
    ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
    for (int32_t key = 1; key <= 2 * deleted; ++key) {
      IRowPtr site;
      ASSERT_OK(sites->CreateRow(&site));
      ASSERT_OK(PutValueNamed(site, u"Group", Variant(key)));
      ASSERT_OK(
          PutValueNamed(site, u"Note", Variant(key > deleted ? key - deleted : key + deleted)));
      ASSERT_OK(site->Store());
      InsertRow(pipes, {{u"Order", Variant(key)}});
      IRowPtr valve;
      ASSERT_OK(valves->CreateRow(&valve));
      ASSERT_OK(PutValueNamed(valve, u"Where", Variant(key)));
      ASSERT_OK(valve->Store());
      IRelationshipPtr relationship;
      ASSERT_OK(valveLinks->CreateRelationship(IObjectPtr(site), IObjectPtr(valve), &relationship));
    }
    ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
    std::vector<IRowPtr> fetched;
    for (int64_t oid = 1; oid <= deleted; ++oid) {
      IRowPtr site;
      ASSERT_OK(sites->GetRow(oid, &site));
      fetched.push_back(site);
    }
    ASSERT_OK(
        IClassPtr(sites)->DeleteField(FieldNamed(ObjectOf(sites, &ITable::get_Fields), u"Note")));

    ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
    ASSERT_OK(ITableWritePtr(sites)->DeleteRows(MakeSet(fetched)));
    ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
    const std::string kept = "SELECT min(k) || '-' || max(k) || '/' || count(*) FROM (SELECT ";
    const std::string expected = std::to_string(deleted + 1) + "-" + std::to_string(2 * deleted) +
                                 "/" + std::to_string(deleted);
    EXPECT_EQ(workspace.PlainSql(kept + "\"Group\" AS k FROM Sites)"), expected);
    EXPECT_EQ(workspace.PlainSql(kept + "\"Order\" AS k FROM Pipes)"), expected);
    EXPECT_EQ(workspace.PlainSql(kept + "\"Where\" AS k FROM Valves)"), expected);
    EXPECT_EQ(workspace.PlainSql(kept + "\"Select\" AS k FROM SiteValves WHERE \"Select\" = "
                                        "\"From\")"),
              expected);
  }
}

// A destination fetched before a field ahead of its foreign key was deleted takes the key of its
// origin in its foreign key, and gives it up there, not in the field that took the key's place.
TEST_P(CompositeCascades, ADestinationFetchedBeforeItsClassLostAFieldTakesTheKeyInItsForeignKey) {
  const ITablePtr taps = workspace_.CreateTable(
      u"Taps",
      {MakeOIDField(u"OBJECTID"), MakeField(u"Spare", qeltFieldTypeInteger),
       MakeField(u"Order", qeltFieldTypeInteger), MakeField(u"Tail", qeltFieldTypeInteger)},
      kObjectClass);
  IRelationshipClassPtr tapLinks;
  ASSERT_OK(workspace_.Features()->CreateRelationshipClass(
      u"WellTaps", IObjectClassPtr(wells_), IObjectClassPtr(taps), u"feeds", u"fed by",
      qeltRelCardinalityOneToMany, qeltRelNotificationNone, VARIANT_FALSE, VARIANT_FALSE, nullptr,
      u"Group", {}, u"Order", {}, &tapLinks));
  InsertRow(taps, {{u"Spare", Variant(5)}, {u"Tail", Variant(6)}});
  ASSERT_OK(edit_->StartEditing(VARIANT_FALSE));
  const IObjectPtr well = Add(wells_, u"Group", 42);
  IRowPtr tap;
  ASSERT_OK(taps->GetRow(1, &tap));
  ASSERT_OK(
      IClassPtr(taps)->DeleteField(FieldNamed(ObjectOf(taps, &ITable::get_Fields), u"Spare")));
  IRelationshipPtr relationship;
  ASSERT_OK(tapLinks->CreateRelationship(well, IObjectPtr(tap), &relationship));
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(Sql("SELECT coalesce(\"Order\", 'NULL') || '/' || Tail FROM Taps"), "42/6");
  ASSERT_OK(edit_->StartEditing(VARIANT_FALSE));
  ASSERT_OK(tapLinks->DeleteRelationship(well, IObjectPtr(tap)));
  ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(Sql("SELECT coalesce(\"Order\", 'NULL') || '/' || Tail FROM Taps"), "NULL/6");
}

// New origins of an attributed composite relationship keyed by their global ids get one each,
// whichever way they are written.
TEST_P(CompositeCascades, NewOriginsOfAnAttributedCompositeKeyedByGlobalIdsGetOne) {
  const ITablePtr hubs = workspace_.CreateTable(
      u"Hubs",
      {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
       MakeField(u"Depth", qeltFieldTypeInteger)},
      kObjectClass);
  IRelationshipClassPtr links;
  ASSERT_OK(workspace_.Features()->CreateRelationshipClass(
      u"HubValves", IObjectClassPtr(hubs), IObjectClassPtr(valves_), u"has", u"of",
      qeltRelCardinalityOneToMany, qeltRelNotificationForward, VARIANT_TRUE, VARIANT_TRUE, nullptr,
      u"GlobalID", u"Where", u"HubID", u"ValveKey", &links));
  for (const bool buffered : {false, true}) {
    for (const bool operation : {false, true}) {
      ASSERT_OK(edit_->StartEditing(VARIANT_TRUE));
      if (operation) {
        ASSERT_OK(edit_->StartEditOperation());
      }
      ICursorPtr cursor;
      ASSERT_OK(hubs->Insert(ToVariantBool(buffered), &cursor));
      IRowBufferPtr buffer;
      ASSERT_OK(hubs->CreateRowBuffer(&buffer));
      for (int i = 0; i < 3; ++i) {
        ASSERT_OK(PutValueNamed(buffer, u"Depth", Variant(i)));
        Variant id;
        ASSERT_OK(cursor->InsertRow(buffer, &id));
      }
      ASSERT_OK(cursor->Flush());
      IRowPtr row;
      ASSERT_OK(hubs->CreateRow(&row));
      ASSERT_OK(row->Store());
      if (operation) {
        ASSERT_OK(edit_->StopEditOperation());
      }
      ASSERT_OK(edit_->StopEditing(VARIANT_TRUE));
    }
  }
  EXPECT_EQ(Sql("SELECT count(*) || '/' || count(DISTINCT GlobalID) FROM Hubs WHERE "
                "length(GlobalID) = 38"),
            "16/16");
}

INSTANTIATE_TEST_SUITE_P(BothSchemaForms, CompositeCascades, testing::ValuesIn(kBothSchemaForms));

}  // namespace
}  // namespace morvath
