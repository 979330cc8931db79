#include <cstdint>
#include <string>

#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/geometry/geometry_collections.h"
#include "morvath/model/json/json_writer.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/record_set.h"
#include "morvath/model/rows/row.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/serialize/json/json_serializer.h"
#include "support/comparison.h"
#include "support/geojson_texts.h"

// A feature whose geometry has many rings, read from GeoJSON and written back. Each side's time
// is taken per polygon or per hole, so that the ratio shows how that time grows with the rings.

namespace morvath {
namespace {

constexpr int kRounds = 5;

void AppendSquare(std::string& out, double x, double y, double side, bool clockwise) {
  const double corners[5][2] = {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}};
  out += '[';
  for (int i = 0; i < 5; ++i) {
    const auto& corner = corners[clockwise ? 4 - i : i];
    out += (i ? ",[" : "[") + std::to_string(corner[0]) + ',' + std::to_string(corner[1]) + ']';
  }
  out += ']';
}

/// One feature of `polygons` squares in rows, each with `holes` square holes in rows, as a
/// GeoJSON feature collection.
String Collection(int polygons, int holes) {
  int holesAcross = 1;
  while (holesAcross * holesAcross < holes) ++holesAcross;
  const double side = 4.0 * holesAcross + 2;
  int across = 1;
  while (across * across < polygons) ++across;
  std::string out =
      R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"name":"rings"},)"
      R"("geometry":{"type":"MultiPolygon","coordinates":[)";
  for (int polygon = 0; polygon < polygons; ++polygon) {
    const double x = (polygon % across) * (side + 3), y = (polygon / across) * (side + 3);
    out += polygon ? ",[" : "[";
    AppendSquare(out, x, y, side, false);
    for (int hole = 0; hole < holes; ++hole) {
      out += ',';
      AppendSquare(out, x + 2 + 4 * (hole % holesAcross), y + 2 + 4 * (hole / holesAcross), 2,
                   true);
    }
    out += ']';
  }
  out += "]}}]}";
  return FromUtf8(out);
}

/// The rings of the shape of the only feature.
int32_t RingsOf(IRecordSet* records) {
  ICursorPtr cursor;
  RequireOk(records->get_Cursor(VARIANT_FALSE, &cursor));
  IRowPtr row;
  RequireOk(cursor->NextRow(&row));
  Require(row != nullptr, "a feature read");
  IGeometryPtr shape;
  RequireOk(IFeaturePtr(row)->get_Shape(&shape));
  int32_t rings = 0;
  RequireOk(IGeometryCollectionPtr(shape)->get_GeometryCount(&rings));
  return rings;
}

String Write(IRecordSet* records) {
  const auto writer = CreateObject<IJSONWriter>(kJSONWriterClass);
  recordset_params params;
  params.geoJson = true;
  RequireOk(JSONSerializerKivImpl::WriteRecordSet(writer, nullptr, params, u"", records, nullptr,
                                                  VARIANT_TRUE, nullptr, nullptr, nullptr, false));
  BString text;
  RequireOk(IJSONWriterOutputPtr(writer)->get_Text(&text));
  return String(TextView(text));
}

/// Reads the collection, writes it, and reads what was written: the rings of each polygon, which
/// both sides share.
uint64_t RoundTrip(const String& text, int polygons) {
  // What was read first is let go before what was written is read.
  const String written = Write(ReadGeoJsonText(text));
  return static_cast<uint64_t>(RingsOf(ReadGeoJsonText(written)) / polygons);
}

const bool kIslands = RegisterComparison("geojson-islands-growth", 1.3, [](Comparison& run) {
  const String many = Collection(8000, 1);
  const String few = Collection(1000, 1);
  Require(RoundTrip(few, 1000) == 2, "each island with its hole");
  for (int round = 0; round < kRounds; ++round) {
    run.Ours([&] { return RoundTrip(many, 8000); }, 8000);
    run.Yardstick([&] { return RoundTrip(few, 1000); }, 1000);
  }
});

const bool kHoles = RegisterComparison("geojson-holes-growth", 1.3, [](Comparison& run) {
  const String many = Collection(100, 500);
  const String few = Collection(100, 60);
  Require(RoundTrip(few, 100) == 61, "each polygon with its holes");
  for (int round = 0; round < kRounds; ++round) {
    run.Ours([&] { return RoundTrip(many, 100) / 501; }, 100 * 500);
    run.Yardstick([&] { return RoundTrip(few, 100) / 61; }, 100 * 60);
  }
});

}  // namespace
}  // namespace morvath
