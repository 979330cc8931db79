// Inserts into the origin of a composite relationship, whose destination nobody holds open,
// against the same inserts into a class that is the origin of no relationship.

#include <string>

#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "support/comparison.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

constexpr int32_t kRows = 20'000;
constexpr int kRounds = 3;

ITablePtr CreateParcels(const TempWorkspace& workspace, TextView name) {
  return workspace.CreateTable(
      name,
      {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
       MakeField(u"PKEY", qeltFieldTypeInteger), MakeField(u"Area", qeltFieldTypeDouble)},
      kObjectClass);
}

/// Parcels own their buildings: a building lives and dies with its parcel. The buildings and the
/// relationship class are let go of at once, so that only the parcels stay open.
void AddBuildings(const TempWorkspace& workspace, ITable* parcels) {
  const ITablePtr buildings = workspace.CreateTable(
      u"Buildings",
      {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
       MakeField(u"PARCEL", qeltFieldTypeInteger)},
      kObjectClass);
  IRelationshipClassPtr owning;
  RequireOk(workspace.Features()->CreateRelationshipClass(
      u"ParcelBuildings", IObjectClassPtr(parcels), IObjectClassPtr(buildings), u"holds",
      u"stands on", qeltRelCardinalityOneToMany, qeltRelNotificationForward, VARIANT_TRUE,
      VARIANT_FALSE, nullptr, u"PKEY", {}, u"PARCEL", {}, &owning));
}

/// The rows go in through a buffered insert cursor in one edit operation of an edit session, as a
/// composite relationship's origin may be changed only in one.
uint64_t Insert(IWorkspace* workspace, ITable* parcels) {
  const IWorkspaceEditPtr edit(workspace);
  RequireOk(edit->StartEditing(VARIANT_FALSE));
  RequireOk(edit->StartEditOperation());
  IRowBufferPtr buffer;
  ICursorPtr cursor;
  RequireOk(parcels->CreateRowBuffer(&buffer));
  RequireOk(parcels->Insert(VARIANT_TRUE, &cursor));
  uint64_t idSum = 0;
  for (int32_t i = 0; i < kRows; ++i) {
    RequireOk(buffer->put_Value(2, Variant(i)));
    RequireOk(buffer->put_Value(3, Variant(i * 0.5)));
    Variant id;
    RequireOk(cursor->InsertRow(buffer, &id));
    idSum += id.AsInt64();
  }
  RequireOk(cursor->Flush());
  cursor = nullptr;
  RequireOk(edit->StopEditOperation());
  RequireOk(edit->StopEditing(VARIANT_TRUE));
  return idSum;
}

/// What both sides must have stored alike: the keys, and a global id in every row.
std::string Stored(const TempWorkspace& workspace, const char* table) {
  return workspace.PlainSql(
      std::string("SELECT COUNT(*), SUM(PKEY), COUNT(DISTINCT GlobalID) FROM ") + table);
}

const bool kCompositeInsert = RegisterComparison("composite-insert", 1.3, [](Comparison& run) {
  for (int round = 0; round < kRounds; ++round) {
    std::string ours;
    {
      const TempWorkspace workspace;
      const ITablePtr parcels = CreateParcels(workspace, u"Parcels");
      AddBuildings(workspace, parcels);
      run.Ours([&] { return Insert(workspace, parcels); });
      ours = Stored(workspace, "Parcels");
    }
    const TempWorkspace workspace;
    const ITablePtr parcels = CreateParcels(workspace, u"Parcels");
    run.Yardstick([&] { return Insert(workspace, parcels); });
    const std::string theirs = Stored(workspace, "Parcels");
    Require(theirs == ours, "both sides stored the same rows: " + ours + " against " + theirs);
  }
});

}  // namespace
}  // namespace morvath
