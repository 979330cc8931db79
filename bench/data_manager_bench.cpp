// Staging a feature class into the data manager's local store, against a scan of the same class
// and SQLite called directly with the same values in one transaction.

#include <string>
#include <vector>

#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/point.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/rows/feature.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/quality/manager/data_manager.h"
#include "morvath/quality/utilities/local_store_text.h"
#include "support/bare_sqlite.h"
#include "support/comparison.h"
#include "support/quality_rules.h"
#include "support/quality_staging.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

constexpr int kRuns = 3;
constexpr int32_t kFew = 20'000;
// Ten times kFew, which is the growth that the second comparison measures.
constexpr int32_t kMany = 200'000;

/// A point class of `count` features with five attributes and one data-quality rule.
struct Wells {
  explicit Wells(int32_t count) : count(count) {
    // Editor is in the class but neither in the rule's attributes nor among the columns that
    // StageDirectly reads.
    wells = CreateTrackedClass(
        workspace, u"Wells",
        {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
         MakeField(u"Depth", qeltFieldTypeInteger), MakeField(u"Yield", qeltFieldTypeDouble),
         MakeField(u"Owner", qeltFieldTypeString, {.length = 40}),
         MakeField(u"Drilled", qeltFieldTypeDate), MakeField(u"Casing", qeltFieldTypeSmallInteger),
         MakeField(u"Editor", qeltFieldTypeString, {.length = 40}),
         MakeGeometryField(u"Shape", qeltGeometryPoint, MakeSpatialReference(32633))});
    const auto rule = MakeQualityRule(
        u"Attributes", {{u"VettorRuleType", Variant(u"2")},
                        {u"compareattributes", Variant(u"Depth,Yield,Owner,Drilled,Casing")},
                        {u"unused", Variant(u"x")}});
    // Gives the rule id that StageByUs needs, both to set what is read for the rule and to ask for
    // its features.
    RequireOk(IAttributeRulesPtr(wells)->AddAttributeRule(rule, &ruleId));

    IFeatureBufferPtr buffer;
    IFeatureCursorPtr cursor;
    RequireOk(wells->CreateFeatureBuffer(&buffer));
    RequireOk(wells->Insert(VARIANT_TRUE, &cursor));
    const IPointPtr point = MakePoint(0, 0, MakeSpatialReference(32633));
    const ITablePtr table(wells);
    // Positions are looked up by name, so the writes below do not depend on where the class puts
    // its fields.
    int32_t depth = -1, yield = -1, owner = -1, drilled = -1, casing = -1;
    table->FindField(u"Depth", &depth);
    table->FindField(u"Yield", &yield);
    table->FindField(u"Owner", &owner);
    table->FindField(u"Drilled", &drilled);
    table->FindField(u"Casing", &casing);
    for (int32_t i = 0; i < count; ++i) {
      // Well 12,345 lies at 345, 12. With 200,000 wells x stays below 1000 and y below 200, inside
      // the envelope that StageByUs passes.
      point->PutCoords(i % 1000, i / 1000);
      buffer->put_Value(depth, Variant(i % 300));
      buffer->put_Value(yield, Variant(i * 0.25));
      buffer->put_Value(owner, Variant(u"owner " + FromUtf8(std::to_string(i % 977))));
      buffer->put_Value(drilled, Variant::Date(40000 + i % 5000));
      buffer->put_Value(casing, Variant(static_cast<int16_t>(i % 7)));
      RequireOk(buffer->putref_Shape(point));
      Variant id;
      RequireOk(cursor->InsertFeature(buffer, &id));
    }
    // The wells must be written out before the constructor ends, as both sides read the class
    // straight afterwards.
    RequireOk(cursor->Flush());
  }

  // Declared ahead of the class so that it is destroyed after it: members go in reverse order, and
  // the class is released while its workspace still exists.
  TempWorkspace workspace;
  IFeatureClassPtr wells;
  int32_t ruleId = -1;
  int32_t count;
};

/// Stages every well and gives the number of staged rows.
uint64_t StageByUs(const Wells& source) {
  // Each call makes its own manager, and the steps build on each other: the classes are registered
  // first, then the rule's reading is set, then the features are read, and at last the staged rows
  // are counted.
  VettorDataManager manager;
  StageClasses(manager, {source.wells},
               MakeEnvelope({-1, -1, 2000, 2000}, MakeSpatialReference(32633)));
  // Every row, and none read back: the staging alone is timed.
  const auto record = manager.FindDataManagerRecord(BString(u"Wells"));
  record->SetResourceReadCharacteristicsForRule(source.ruleId, BString(u"primary"),
                                                {false, false, false});
  const auto rules = CreateObject<ILongArray>(kLongArrayClass);
  rules->Add(source.ruleId);
  VettorFeatureCollection features;
  VettorRuleIndex index;
  // The name "primary" has to be the one given to the record above, since it ties this read to
  // those settings.
  RequireOk(manager.ReadFeatures(u"Wells", rules, features, index, BString(u"primary")));
  std::shared_ptr<VettorSelectCursor> count;
  // Counts in the local store itself, so the result shows what was staged and not what was asked
  // for. StageDirectly ends with the same count.
  RequireOk(manager.Select(BString(u"Select count(*) FROM Wells"), count));
  Require(count->Next() == S_OK, "a count");
  int64_t rows = 0;
  count->GetInteger64(0, &rows);
  return static_cast<uint64_t>(rows);
}

/// The same columns read by a scan of the class and written by prepared inserts, in one
/// transaction of a file with the store's settings.
uint64_t StageDirectly(const Wells& source, const std::string& path) {
  BareSqlite database(path);
  database.Execute("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF");
  // The path is the same in each run, so the table of the run before has to go first; otherwise
  // its object ids would clash with the primary key.
  database.Execute(
      "DROP TABLE IF EXISTS Wells; CREATE TABLE Wells (objectid INTEGER PRIMARY KEY NOT NULL, "
      "GlobalID VARCHAR(38), minX REAL, minY REAL, maxX REAL, maxY REAL, geometryType INTEGER, "
      "geometry BLOB, depth INTEGER, yield REAL, owner TEXT, drilled TEXT, casing SMALLINT, "
      "VALIDATIONSTATUS SMALLINT)");
  const auto insert = database.Prepare("INSERT INTO Wells VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
  const auto filter = CreateObject<IQueryFilter>(kQueryFilterClass);
  filter->put_SubFields(
      u"OBJECTID, GlobalID, Shape, Depth, Yield, Owner, Drilled, Casing, VALIDATIONSTATUS");
  IFeatureCursorPtr cursor;
  RequireOk(source.wells->Search(filter, VARIANT_TRUE, &cursor));
  int32_t fields[7];
  const TextView names[] = {u"GlobalID", u"Depth",  u"Yield",           u"Owner",
                            u"Drilled",  u"Casing", u"VALIDATIONSTATUS"};
  // Positions come from the cursor, whose rows are read below. The order of the names sets the
  // index into values: 0 is GlobalID, 3 is Owner, 6 is VALIDATIONSTATUS.
  for (int k = 0; k < 7; ++k) RequireOk(cursor->FindField(names[k], &fields[k]));
  // Without one transaction around the loop SQLite would commit after each of the inserts.
  database.Execute("BEGIN");
  // Kept outside the loop so that its memory can serve one shape after another.
  std::vector<uint8_t> shape;
  for (;;) {
    IFeaturePtr feature;
    // Any answer but S_OK ends the scan, a failure as well as the end of the rows; the count
    // returned at the end would then be lower.
    if (cursor->NextFeature(&feature) != S_OK || !feature) break;
    int64_t id = 0;
    feature->get_OID(&id);
    IGeometryPtr geometry;
    feature->get_Shape(&geometry);
    RequireOk(ExportShape(geometry, shape));
    IEnvelopePtr envelope;
    geometry->get_Envelope(&envelope);
    // For a point both corners are the same: well 12,345 gives 345 for minX and maxX and 12 for
    // minY and maxY.
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    envelope->QueryCoords(&xmin, &ymin, &xmax, &ymax);
    Variant values[7];
    for (int k = 0; k < 7; ++k) feature->get_Value(fields[k], &values[k]);
    sqlite3_stmt* statement = insert.get();
    sqlite3_bind_int64(statement, 1, id);
    // A value that has no text is stored as empty text, not as NULL; the owner below is treated
    // alike.
    const std::string globalId = ToUtf8(ToText(values[0]).value_or(String()));
    sqlite3_bind_text(statement, 2, globalId.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(statement, 3, xmin);
    sqlite3_bind_double(statement, 4, ymin);
    sqlite3_bind_double(statement, 5, xmax);
    sqlite3_bind_double(statement, 6, ymax);
    sqlite3_bind_int(statement, 7, qeltGeometryPoint);
    // The blob is bound without a copy, which holds because shape stays untouched until the
    // statement has run. The next round binds it anew before running again. The texts are copied
    // instead, as their strings end with the round.
    sqlite3_bind_blob(statement, 8, shape.data(), static_cast<int>(shape.size()), SQLITE_STATIC);
    sqlite3_bind_int(statement, 9, values[1].AsInt32());
    sqlite3_bind_double(statement, 10, ToDouble(values[2]).value_or(0));
    const std::string owner = ToUtf8(ToText(values[3]).value_or(String()));
    sqlite3_bind_text(statement, 11, owner.c_str(), -1, SQLITE_TRANSIENT);
    // The date is turned into text before the bind, so that conversion is part of the yardstick's
    // time too.
    const std::string drilled = ToUtf8(VettorUtilities::DateVariantToSqliteDateString(values[4]));
    sqlite3_bind_text(statement, 12, drilled.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(statement, 13, values[5].AsInt32());
    sqlite3_bind_int(statement, 14, values[6].AsInt32());
    database.Run(statement);
  }
  database.Execute("COMMIT");
  return static_cast<uint64_t>(std::stoll(database.Query("SELECT count(*) FROM Wells")));
}

const bool kStaging = RegisterComparison("staging", 2.0, [](Comparison& run) {
  // Built once and outside the timed lambdas, so creating and filling the class does not count.
  // Both sides only read it.
  const Wells wells(kMany);
  // Lies in the workspace's folder under a name of its own, apart from the data being read.
  const std::string path = ToUtf8(wells.workspace.Folder() / u"yardstick.db");
  for (int i = 0; i < kRuns; ++i) {
    run.Ours([&] { return StageByUs(wells); });
    run.Yardstick([&] { return StageDirectly(wells, path); });
  }
});

// Ours at 200,000 features against ours at 20,000, per feature.
const bool kStagingGrowth = RegisterComparison("staging-growth", 1.3, [](Comparison& run) {
  const Wells many(kMany);
  const Wells few(kFew);
  for (int i = 0; i < kRuns; ++i) {
    // The digest is 1 when the full number was staged and 0 otherwise, because the row counts of
    // the two sides differ by design and could not be compared directly.
    run.Ours([&] { return StageByUs(many) == static_cast<uint64_t>(kMany); }, kMany);
    run.Yardstick([&] { return StageByUs(few) == static_cast<uint64_t>(kFew); }, kFew);
  }
});

}  // namespace
}  // namespace morvath
