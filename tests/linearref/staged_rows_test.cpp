// Reading staged rows of the linear-referencing tables from a real local store, and filling their
// typed fields.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "morvath/core/geometry/frondel_converter.h"
#include "morvath/core/values/getters.h"
#include "morvath/linearref/queries/string_utils.h"
#include "morvath/linearref/repositories/row_filling.h"
#include "morvath/linearref/repositories/row_reading.h"
#include "morvath/model/geometry/curve.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/platform/framework/time/datetime_helper.h"
#include "morvath/platform/frondel/multi_path.h"
#include "morvath/quality/store/local_store.h"
#include "support/errors.h"
#include "support/temp_folder.h"

namespace morvath::VettorLocationReferencing {
namespace {

/// The shape bytes of a route from (0, 0) to (10, 0) whose measures run from `from` to `to`.
BlobBufferPtr RouteShape(double from, double to) {
  Frondel::Polyline kernel;
  kernel.set_description({.has_m = true});
  kernel.add_segment({{{0, 0}, 0, from}, {{10, 0}, 0, to}}, true);
  IGeometryPtr route;
  EXPECT_OK(WrapKernel(qeltGeometryPolyline, kernel, nullptr, &route));
  const IShapeBufferPtr shape(route);
  int32_t size = 0;
  EXPECT_OK(shape->get_ShapeSize(0, &size));
  auto bytes = std::make_shared<BlobBuffer>(size);
  EXPECT_OK(shape->ExportToShape(0, size, const_cast<uint8_t*>(bytes->Bytes()), nullptr));
  return bytes;
}

/// A staged route table with the columns that the data manager gives one, and rows that test its
/// readers: NULLs, a 64-bit id, texts in date columns, and a BLOB attribute after the shape.
class StagedRoutes : public testing::Test {
 protected:
  StagedRoutes() {
    EXPECT_OK(store_.OpenDatabase(folder_ / u"store.kiv"));
    EXPECT_OK(store_.ExecuteSQL(
        u"CREATE TABLE routes (OBJECTID INTEGER, RouteId TEXT, FromDate TEXT, ToDate TEXT, "
        u"Validated TEXT, UpdatedBy INTEGER, NetworkId INTEGER, geometry BLOB, Photo BLOB)"));
    std::shared_ptr<VettorInsertCursor> insert;
    EXPECT_OK(store_.CreateInsertCursor(u"routes", insert));
    const auto photo = std::make_shared<BlobBuffer>(reinterpret_cast<const uint8_t*>("jpeg"), 4);
    EXPECT_OK(insert->BindInteger64(0, int64_t{1} << 40));
    EXPECT_OK(insert->BindString(1, u"R1"));
    EXPECT_OK(insert->BindString(2, u"2021-03-01"));
    EXPECT_OK(insert->BindString(3, u""));
    EXPECT_OK(insert->BindString(4, u"yes"));
    EXPECT_OK(insert->BindInteger(5, 7));
    EXPECT_OK(insert->BindInteger(6, 2));
    EXPECT_OK(insert->BindBlob(7, RouteShape(100, 200)));
    EXPECT_OK(insert->BindBlob(8, photo));
    EXPECT_OK(insert->InsertRow());
    EXPECT_OK(insert->BindInteger(0, 2));  // every other column NULL
    EXPECT_OK(insert->InsertRow());
    EXPECT_OK(store_.GetFields(u"routes", fields_));
    for (size_t index = 0; index < fields_.size(); ++index) {
      columns_.emplace_back(static_cast<int32_t>(index), BString(fields_[index].first),
                            BString(fields_[index].second));
    }
  }

  /// The raw values of every row, as a repository reads all columns.
  std::vector<std::unique_ptr<VettorLrsNetworkRoute>> ReadAll(std::vector<BlobBufferPtr>& shapes) {
    std::shared_ptr<VettorSelectCursor> cursor;
    EXPECT_OK(store_.Select(u"Select * FROM routes ORDER BY OBJECTID", cursor));
    std::vector<std::unique_ptr<VettorLrsNetworkRoute>> rows;
    BlobBufferPtr shape;
    while (cursor->Next() == S_OK) {
      auto row = std::make_unique<VettorLrsNetworkRoute>();
      row->Values = std::make_unique<std::vector<Variant>>();
      for (size_t index = 0; index < fields_.size(); ++index) {
        const auto& [name, type] = fields_[index];
        row->Values->push_back(ReadColumnValue(*cursor, static_cast<int32_t>(index), name,
                                               StringUtils::ColumnKindFromSqlType(name, type),
                                               shape));
      }
      shapes.push_back(shape);
      rows.push_back(std::move(row));
    }
    return rows;
  }

  VettorLrsFieldInfo Resolved(TextView name) const {
    VettorLrsFieldInfo info{String(name)};
    info.ResolveInColumns(columns_);
    return info;
  }

  TempFolder folder_;
  VettorSQLiteWrapper store_;
  std::vector<std::pair<String, String>> fields_;
  std::vector<VettorColumnDescription> columns_;
};

TEST_F(StagedRoutes, ReadEachColumnByItsKindAndNullsAsNulls) {
  std::vector<BlobBufferPtr> shapes;
  const auto rows = ReadAll(shapes);
  ASSERT_EQ(rows.size(), 2u);
  const auto& empty = *rows[0]->Values;  // the row of NULLs comes first
  const auto& full = *rows[1]->Values;

  EXPECT_EQ(full[0].vt, VT_I8);
  EXPECT_EQ(full[0].llVal, int64_t{1} << 40);
  EXPECT_EQ(full[1].AsString(), u"R1");
  EXPECT_EQ(full[2].vt, VT_DATE);
  EXPECT_EQ(full[2].date, DatetimeHelper::ToOADate(2021, 3, 1, 0, 0, 0, 0));
  EXPECT_EQ(full[3].vt, VT_DATE);  // an empty date text is the date 0
  EXPECT_EQ(full[3].date, 0);
  // A column whose name holds "date" keeps a text that is no date, and a number as a number.
  EXPECT_EQ(full[4].AsString(), u"yes");
  EXPECT_EQ(full[5].vt, VT_I4);
  EXPECT_EQ(full[5].lVal, 7);
  EXPECT_EQ(full[7].vt, VT_EMPTY);
  EXPECT_EQ(full[8].vt, VT_EMPTY);
  for (size_t index = 1; index < empty.size(); ++index) {
    EXPECT_EQ(empty[index].vt, VT_NULL) << index;
  }
  // The shape is the geometry column's, not the BLOB read after it; a row without one has none.
  ASSERT_EQ(shapes.size(), 2u);
  EXPECT_EQ(shapes[0], nullptr);
  ASSERT_TRUE(shapes[1]);
  EXPECT_EQ(shapes[1]->Size(), RouteShape(100, 200)->Size());
}

TEST_F(StagedRoutes, FillTheTypedFieldsOfTheirRows) {
  std::vector<BlobBufferPtr> shapes;
  auto rows = ReadAll(shapes);
  ASSERT_EQ(rows.size(), 2u);
  const VettorLrsFieldInfo routeId = Resolved(u"ROUTEID"), missing = Resolved(u"LineId"),
                           fromDate = Resolved(u"FromDate"), toDate = Resolved(u"ToDate"),
                           lineOrder = Resolved(u"LineOrder");
  const NetworkRouteFields fields{routeId, missing, missing, missing, lineOrder, fromDate, toDate};

  VettorLrsNetworkRoute& full = *rows[1];
  FillNetworkRoute(full, {}, fields,
                   {.blob = shapes[1].get(), .type = qeltGeometryPolyline, .reference = nullptr});
  EXPECT_EQ(full.RouteId, u"R1");
  EXPECT_EQ(full.FromDate, DatetimeHelper::ToOADate(2021, 3, 1, 0, 0, 0, 0));
  EXPECT_EQ(full.ToDate, 0);
  EXPECT_TRUE(full.LineOrderIsNull);  // the table has no line order
  ASSERT_TRUE(full.Shape);
  EXPECT_EQ(ValueOf(IMeasureRangePtr(full.Shape), &IMeasureRange::get_MMin), 100);
  EXPECT_EQ(ValueOf(IMeasureRangePtr(full.Shape), &IMeasureRange::get_MMax), 200);

  VettorLrsNetworkRoute& empty = *rows[0];
  FillNetworkRoute(empty, {}, fields, {.type = qeltGeometryPolyline});
  EXPECT_EQ(empty.RouteId, u"");
  EXPECT_EQ(std::pair(empty.FromDate, empty.ToDate), std::pair(0.0, 0.0));
  EXPECT_FALSE(empty.Shape);

  // A measure stored as NULL is no measure, not the measure 0.
  const VettorLrsFieldInfo measure = Resolved(u"UpdatedBy");
  const LineEventFields eventFields{routeId, missing, missing,  missing,
                                    measure, missing, fromDate, toDate};
  VettorLrsLineEvent stored, unmeasured;
  stored.Values = std::make_unique<std::vector<Variant>>(*full.Values);
  unmeasured.Values = std::make_unique<std::vector<Variant>>(*empty.Values);
  FillLineEvent(stored, {}, eventFields, {.type = qeltGeometryPolyline});
  FillLineEvent(unmeasured, {}, eventFields, {.type = qeltGeometryPolyline});
  EXPECT_EQ(stored.FromMeasure, 7);
  EXPECT_TRUE(std::isnan(unmeasured.FromMeasure));

  // With a field list, the values follow the list, and a name without a value throws.
  VettorLrsNetworkRoute listed;
  listed.Values = std::make_unique<std::vector<Variant>>(
      std::vector<Variant>{Variant(u"R9"), Variant(u"3"), Variant()});
  FillNetworkRoute(listed, {u"routeid", u"LineOrder", u"GEOMETRY"}, fields,
                   {.blob = shapes[1].get(), .type = qeltGeometryPolyline});
  EXPECT_EQ(listed.RouteId, u"R9");
  EXPECT_EQ(listed.LineOrder, 3);
  EXPECT_FALSE(listed.LineOrderIsNull);
  EXPECT_TRUE(listed.Shape);
  EXPECT_THROW(FillNetworkRoute(listed, {u"RouteId", u"FromDate", u"ToDate", u"Extra"}, fields, {}),
               std::out_of_range);

  // A date field read from a text column refuses a text that is no date.
  VettorLrsFieldInfo textDate{String(u"FromDate")};
  textDate.ColumnKind = kColumnKindText;
  textDate.Index = 0;
  VettorLrsCenterlineSequence sequence;
  sequence.Values = std::make_unique<std::vector<Variant>>(std::vector<Variant>{Variant(u"soon")});
  EXPECT_THROW(FillCenterlineSequence(sequence, {}, missing, missing, missing, textDate, missing),
               HRESULT);

  // Bytes that are no shape throw.
  const BlobBuffer junk(reinterpret_cast<const uint8_t*>("junk"), 4);
  EXPECT_THROW(DecodeShape({.blob = &junk, .type = qeltGeometryPolyline}), HRESULT);
}

TEST(TimeSliceFilter, KeepsTheRowsValidAtTheViewDate) {
  VettorLrsFieldInfo from{String(u"FromDate")}, to{String(u"ToDate")};
  from.Index = 2;
  to.Index = 3;
  const DATE view = DatetimeHelper::ToOADate(2020, 5, 1, 12, 0, 0, 0);
  String where = u"RouteId = 'R1'";
  AddTimeSliceFilter(where, from, to, view);
  EXPECT_EQ(where,
            u"(RouteId = 'R1') AND ((FromDate is null or FromDate <= '2020-05-01 12:00:00') and "
            u"(ToDate is null or ToDate > '2020-05-01 12:00:00'))");
  String bare;
  AddTimeSliceFilter(bare, from, to, view);
  EXPECT_EQ(bare,
            u"(FromDate is null or FromDate <= '2020-05-01 12:00:00') and (ToDate is null or "
            u"ToDate > '2020-05-01 12:00:00')");
  to.Index = -1;
  String kept = u"x = 1";
  AddTimeSliceFilter(kept, from, to, view);
  EXPECT_EQ(kept, u"x = 1");
}

}  // namespace
}  // namespace morvath::VettorLocationReferencing
