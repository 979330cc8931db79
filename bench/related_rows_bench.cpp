// The rows related to 100,000 origins through a simple relationship class, against SQLite filling
// a temporary table with the keys and reading the indexed join.

#include <string>
#include <vector>

#include "morvath/catalog/per_kind/relationships/relationship_records.h"
#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/idsets/id_lists.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/relationships/relationship_class_impl.h"
#include "morvath/platform/com/implements.h"
#include "morvath/storage/sqlite/relationships/simple_relationship_class.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"
#include "support/bare_sqlite.h"
#include "support/comparison.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

constexpr int32_t kParcels = 200'000;
// More owners than parcels: parcels 1 to 100,000 get two owners each, the rest one. The odd ids
// therefore have 100,000 + 50,000 owners.
constexpr int32_t kOwners = 300'000;
constexpr int32_t kRounds = 5;

/// Every other parcel: 100,000 origins, with 150,000 related owners.
std::vector<int64_t> ChosenParcels() {
  std::vector<int64_t> ids;
  for (int64_t id = 1; id <= kParcels; id += 2) ids.push_back(id);
  return ids;
}

void FillTables(BareSqlite& database) {
  // One transaction around all 500,000 inserts; without it each would be committed by itself.
  database.Execute("BEGIN");
  const auto parcel = database.Prepare("INSERT INTO Parcels (Name) VALUES ('parcel')");
  for (int32_t i = 0; i < kParcels; ++i) database.Run(parcel.get());
  const auto owner = database.Prepare("INSERT INTO Owners (PARCEL, Name) VALUES (?, 'owner')");
  for (int32_t i = 0; i < kOwners; ++i) {
    // Wraps around after the last parcel: i = 0 gives parcel 1, i = 199,999 gives 200,000 and i =
    // 200,000 gives 1 again. This counts on the parcels being numbered from 1 without gaps.
    sqlite3_bind_int64(owner.get(), 1, i % kParcels + 1);
    database.Run(owner.get());
  }
  database.Execute("COMMIT");
}

IRelationshipClassPtr OpenOwnership(const TempWorkspace& workspace) {
  const auto classId = [&](TextView name) {
    return ValueOf(IObjectClassPtr(workspace.OpenTable(name)), &IObjectClass::get_ObjectClassID);
  };
  int32_t id = -1;
  // Records the relationship first, with OBJECTID as the origin's key and PARCEL as the foreign
  // key in Owners. The call after it is given only the workspace and the name Ownership.
  RequireOk(KivCoreUtil::WriteRelationshipClassesRecord(
      workspace, u"Ownership", classId(u"Parcels"), classId(u"Owners"), u"owned by", u"owns",
      qeltRelCardinalityOneToMany, qeltRelNotificationNone, VARIANT_FALSE, VARIANT_FALSE,
      u"OBJECTID", u"OBJECTID", u"PARCEL", {}, -1, &id));
  IRelationshipClassPtr ownership;
  RequireOk(sqlite::MakeSimpleRelationshipClass(
      *ImplementationOf<sqlite::SqliteWorkspace>(workspace.Get()), u"Ownership", nullptr,
      &ownership));
  return ownership;
}

uint64_t RelatedByUs(IRelationshipClass* ownership, IFIDSet* parcels) {
  ICursorPtr owners;
  // The ids are those of origins, so the cursor runs over the owners, the destination side.
  RequireOk(IRelationshipClassImpl2Ptr(ownership)->GetObjectsRelatedToObjectIds(
      parcels, qeltRelRoleOrigin, VARIANT_TRUE, &owners));
  int32_t parcelIndex = -1;
  RequireOk(owners->FindField(u"PARCEL", &parcelIndex));
  uint64_t digest = 0;
  RequireOk(ForEachRow(owners, [&](IRow* row) {
    Variant parcel;
    row->get_Value(parcelIndex, &parcel);
    // A sum does not depend on the order of rows, so the two sides may return them differently.
    // Owner 200,001 of parcel 1 adds 1,400,008. RelatedDirectly uses the same formula.
    digest += ValueOf(IRowPtr(row), &IRow::get_OID) * 7 + parcel.AsInt64();
  }));
  return digest;
}

/// The keys go into a temporary table with a primary key, which the join then reads by the index
/// of the foreign key.
uint64_t RelatedDirectly(BareSqlite& database, const std::vector<int64_t>& parcels) {
  // The table outlives the call, so the keys of the previous round have to go first; inserting the
  // same ids again would break the primary key.
  database.Execute("BEGIN; DELETE FROM keys");
  const auto insert = database.Prepare("INSERT INTO keys VALUES (?)");
  for (const int64_t id : parcels) {
    sqlite3_bind_int64(insert.get(), 1, id);
    database.Run(insert.get());
  }
  database.Execute("COMMIT");
  const auto join = database.Prepare(
      "SELECT o.OBJECTID, o.PARCEL, o.Name FROM keys k JOIN Owners o ON o.PARCEL = k.id");
  uint64_t digest = 0;
  // Stops at any result other than a row, the end of the data included.
  while (sqlite3_step(join.get()) == SQLITE_ROW) {
    digest += sqlite3_column_int64(join.get(), 0) * 7 + sqlite3_column_int64(join.get(), 1);
  }
  return digest;
}

const bool kRelatedRows = RegisterComparison("related-rows", 1.5, [](Comparison& run) {
  const TempWorkspace workspace(SchemaForm::kPerKind);
  workspace.CreateTable(u"Parcels",
                        {MakeOIDField(u"OBJECTID"), MakeField(u"Name", qeltFieldTypeString)},
                        kObjectClass);
  const auto owners =
      workspace.CreateTable(u"Owners",
                            {MakeOIDField(u"OBJECTID"), MakeField(u"PARCEL", qeltFieldTypeInteger),
                             MakeField(u"Name", qeltFieldTypeString)},
                            kObjectClass);
  IFieldsPtr fields;
  RequireOk(owners->get_Fields(&fields));
  IFieldPtr parcelField;
  // Field 1 is PARCEL, after OBJECTID at 0. Its index is what lets the join look up owners by
  // parcel instead of scanning the table.
  RequireOk(fields->get_Field(1, &parcelField));
  RequireOk(owners->AddIndex(MakeIndex(u"Owners_PARCEL", {parcelField})));

  // A second connection to the workspace's own file, so both sides read the same rows.
  BareSqlite database(ToUtf8(workspace.Path()));
  UseOurSettings(database);
  FillTables(database);
  // A temporary table belongs to its connection, so it stays out of the workspace's file and lasts
  // through all rounds.
  database.Execute("CREATE TEMP TABLE keys (id INTEGER PRIMARY KEY)");

  const auto ownership = OpenOwnership(workspace);
  const std::vector<int64_t> chosen = ChosenParcels();
  // The id set is built once, outside the timing, whereas RelatedDirectly fills its key table
  // within it.
  const auto parcels = MakeFIDSet(chosen);
  for (int32_t round = 0; round < kRounds; ++round) {
    run.Ours([&] { return RelatedByUs(ownership, parcels); });
    run.Yardstick([&] { return RelatedDirectly(database, chosen); });
  }
});

}  // namespace
}  // namespace morvath
