// Deleting and moving the origins of composite relationships, a simple one and an attributed one
// side by side: one at a time and as a set, few and many (the many find their parts through the
// keyset table), in and out of an edit operation, written before or still waiting in the session,
// with keys whose names SQL reserves, on both forms of the system tables. Each cell is checked in
// the stored file with SQLite alone.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/editing/dataset_edit.h"
#include "morvath/model/editing/table_write.h"
#include "morvath/model/errors/object_classes.h"
#include "morvath/model/geometry/segment.h"
#include "morvath/model/relationships/relationship.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/platform/com/class_registry.h"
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
    IFeatureClassPtr made;
    Must(workspace_.Features()->CreateFeatureClass(
        name,
        MakeFields({MakeOIDField(u"OBJECTID"), MakeField(key, qeltFieldTypeInteger),
                    MakeGeometryField(u"Shape", qeltGeometryPoint, reference_)}),
        nullptr, nullptr, qeltFTSimple, u"Shape", {}, &made));
    return ITablePtr(made);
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

  /// Runs `step` in a session, in an edit operation of its own when `operation` says so, on
  /// tables emptied first.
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

  /// Of the rows of `table` whose key is `key`: how many stand moved by (10, 20) from where they
  /// were made, and how many stand where they were made.
  std::string Moved(const std::string& table, const std::string& key) const {
    return Sql("SELECT total(minx - " + key + " = 10 AND miny - " + key + " = 20) || '/' || total(" +
               "minx = " + key + " AND miny = " + key + ") FROM " + table + " JOIN \"" + table +
               "$shapes\" ON id = OBJECTID");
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
          InSession(
              operation, count, flushed, [&](const std::vector<IRowPtr>& wells) {
                if (way == Way::kEachRow) {
                  for (const IRowPtr& well : wells) Must(well->Delete());
                } else if (way == Way::kAsASet) {
                  Must(ITableWritePtr(wells_)->DeleteRows(MakeSet(wells)));
                } else {
                  Must(wells_->DeleteSearchedRows(
                      MakeQueryFilter(Format(u"\"Group\" < %d", 1000 + count))));
                }
              });
          EXPECT_EQ(Sql("SELECT (SELECT count(*) FROM Wells) || '/' || (SELECT count(*) FROM "
                        "Pipes) || '/' || (SELECT count(*) FROM Valves) || '/' || (SELECT "
                        "count(*) FROM WellValves)"),
                    "1/1/1/1");
          EXPECT_EQ(Sql("SELECT \"Order\" FROM Pipes") + Sql("SELECT \"Where\" FROM Valves") +
                        Sql("SELECT \"Select\" || '-' || \"From\" FROM WellValves"),
                    ToUtf8(Format(u"%d%d%d-%d", 1000 + count, 1000 + count, 1000 + count,
                                  1000 + count)));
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
      const HRESULT deleted =
          way == Way::kEachRow  ? wells.front()->Delete()
          : way == Way::kAsASet ? ITableWritePtr(wells_)->DeleteRows(MakeSet(wells))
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
      for (const auto& [table, key] : {std::pair{"Wells", "\"Group\""},
                                       {"Pipes", "\"Order\""}, {"Valves", "\"Where\""}}) {
        EXPECT_EQ(Moved(table, key), "0.0/151.0") << table;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothSchemaForms, CompositeCascades, testing::ValuesIn(kBothSchemaForms));

}  // namespace
}  // namespace morvath
