/*
 * Measures JSON writing and GeoJSON reading over the same 100,000 generated parcels. Parcels
 * builds them twice, as plain structs and as a record set, so that WriteOurs can be timed against
 * WriteByHand on equal content. For reading, the record set is first written as GeoJSON, and that
 * one text goes to both ReadGeoJsonText and ReadBySimdjson. Both comparisons first require the two
 * sides to agree, on the text itself or on a Summary, and only then start timing.
 */
#include <simdjson.h>

#include <charconv>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "morvath/core/fields/field_makers.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/geometry/geometry_collections.h"
#include "morvath/model/json/json_writer.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/record_set.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/serialize/json/json_serializer.h"
#include "support/comparison.h"
#include "support/geojson_texts.h"
#include "support/geometries.h"
#include "support/json_text.h"

namespace morvath {
namespace {

constexpr int kRuns = 5;
constexpr int kParcels = 100'000;

/// One parcel as plain data: five attributes and one ring, on the millimetre.
struct Parcel {
  int32_t id;
  std::string name;
  int32_t rooms;
  double area;
  std::string code;
  double height;
  // Read back from the polygon rather than kept as generated, so it holds the vertices WriteByHand
  // must print.
  Points ring;
};

/// The same parcels as plain data and as a record set, with the ring as the record set holds it.
struct Parcels {
  // Fills both forms in one loop, so plain[i] and the row with OBJECTID i + 1 describe the same
  // parcel. `reference` already has its value here, because default member initialisers run before
  // the constructor body.
  Parcels() {
    std::mt19937 random(1);
    std::uniform_real_distribution<double> offset(-5000, 5000);
    const auto fields = MakeFields(
        {MakeOIDField(u"OBJECTID"), MakeField(u"name", qeltFieldTypeString, {.length = 20}),
         MakeField(u"rooms", qeltFieldTypeInteger), MakeField(u"area", qeltFieldTypeDouble),
         MakeField(u"code", qeltFieldTypeString, {.length = 8}),
         MakeField(u"height", qeltFieldTypeDouble),
         MakeGeometryField(u"shape", qeltGeometryPolygon, reference)});
    const auto init = CreateObject<IRecordSetInit>(kRecordSetClass);
    RequireOk(init->CreateTable(fields, nullptr));
    IRowBufferPtr buffer;
    ICursorPtr inserter;
    RequireOk(init->CreateRowBuffer(&buffer));
    RequireOk(init->Insert(&inserter));
    for (int32_t i = 1; i <= kParcels; ++i) {
      // Braced initialisers are evaluated left to right, so the random draws fall in a fixed
      // order. The area ends up with two decimals: a draw of 12,345,678 becomes 1,234,567.8,
      // rounds to 1,234,568 and gives 12,345.68.
      Parcel parcel{i,
                    "Parcel " + std::to_string(random() % 100'000),
                    static_cast<int32_t>(random() % 12),
                    std::round(random() % 100'000'000 / 10.0) / 100,
                    "Z" + std::to_string(random() % 1000),
                    (random() % 4000) / 100.0,
                    {}};
      const double x = 500'000 + offset(random), y = 5'000'000 + offset(random);
      const int corners = 4 + random() % 9;
      for (int k = 0; k < corners; ++k) {
        // The minus sign runs the ring clockwise: with four corners it starts 20 east of the
        // centre and goes on to 20 south of it.
        const double angle = -2 * std::numbers::pi * k / corners;
        parcel.ring.push_back({std::round(1000 * (x + 20 * std::cos(angle))) / 1000,
                               std::round(1000 * (y + 20 * std::sin(angle))) / 1000});
      }
      const auto shape = MakePolygon(parcel.ring, reference);
      // WriteByHand adds no closing vertex of its own, so the ring has to come from the shape for
      // both texts to list the same points.
      parcel.ring = VerticesOf(shape);
      RequireOk(IRowBufferImplPtr(buffer)->put_InternalObjectID(i));
      // Positions follow the order of MakeFields above: 0 is OBJECTID, set through
      // put_InternalObjectID, and 6 is the shape. A field added in the middle shifts these
      // numbers.
      RequireOk(buffer->put_Value(1, Variant(FromUtf8(parcel.name))));
      RequireOk(buffer->put_Value(2, Variant(parcel.rooms)));
      RequireOk(buffer->put_Value(3, Variant(parcel.area)));
      RequireOk(buffer->put_Value(4, Variant(FromUtf8(parcel.code))));
      RequireOk(buffer->put_Value(5, Variant(parcel.height)));
      RequireOk(buffer->put_Value(6, Variant(shape)));
      // One buffer serves all rows; each pass sets every field again, so nothing carries over from
      // the previous parcel.
      RequireOk(inserter->InsertRow(buffer, nullptr));
      plain.push_back(std::move(parcel));
    }
    records = IRecordSetPtr(init);
  }

  // The same number stands as wkid in kHeader, so the two have to change together.
  ISpatialReferencePtr reference = MakeSpatialReference(32633);
  std::vector<Parcel> plain;
  IRecordSetPtr records;
};

// The part before the features is the same for every run and written as it stands.
constexpr std::string_view kHeader =
    R"({"displayFieldName":"name","fieldAliases":{"OBJECTID":"OBJECTID","name":"name",)"
    R"("rooms":"rooms","area":"area","code":"code","height":"height"},)"
    R"("geometryType":"qeltGeometryPolygon","spatialReference":{"wkid":32633,"falseX":-1e+08,)"
    R"("falseY":-1e+08,"xyUnits":10000,"falseZ":-1e+05,"zUnits":10000,"falseM":-1e+05,)"
    R"("mUnits":10000,"xyTolerance":0.001,"zTolerance":0.001,"mTolerance":0.001},)"
    R"("fields":[{"name":"OBJECTID","type":"qeltFieldTypeOID","alias":"OBJECTID"},)"
    R"({"name":"name","type":"qeltFieldTypeString","alias":"name","length":20},)"
    R"({"name":"rooms","type":"qeltFieldTypeInteger","alias":"rooms"},)"
    R"({"name":"area","type":"qeltFieldTypeDouble","alias":"area"},)"
    R"({"name":"code","type":"qeltFieldTypeString","alias":"code","length":8},)"
    R"({"name":"height","type":"qeltFieldTypeDouble","alias":"height"}],"features":[)";

// The text has to match the serializer's character for character, so the keys follow the field
// order set up in Parcels.
std::string WriteByHand(const std::vector<Parcel>& parcels) {
  std::string out(kHeader);
  bool first = true;
  for (const Parcel& parcel : parcels) {
    out += first ? R"({"attributes":{"OBJECTID":)" : R"(,{"attributes":{"OBJECTID":)";
    first = false;
    Append(out, parcel.id);
    out += R"(,"name":)";
    AppendQuoted(out, parcel.name);
    out += R"(,"rooms":)";
    Append(out, parcel.rooms);
    out += R"(,"area":)";
    Append(out, parcel.area);
    out += R"(,"code":)";
    AppendQuoted(out, parcel.code);
    out += R"(,"height":)";
    Append(out, parcel.height);
    out += R"(},"geometry":{"rings":[[)";
    for (size_t i = 0; i < parcel.ring.size(); ++i) {
      out += i ? ",[" : "[";
      Append(out, parcel.ring[i].X);
      out += ',';
      Append(out, parcel.ring[i].Y);
      out += ']';
    }
    out += "]]}}";
  }
  out += "]}";
  return out;
}

/// Writes the record set and hands the text, in the writer, to `use`.
template <class Use>
auto WriteOurs(IRecordSet* records, bool geoJson, Use use) {
  // The writer lives only until this function returns and the text is a view, so `use` must not
  // return the view itself. Copy returns a string of its own for that reason.
  const auto writer = CreateObject<IJSONWriter>(kJSONWriterClass);
  recordset_params params;
  params.geoJson = geoJson;
  int32_t rows = 0;
  RequireOk(JSONSerializerKivImpl::WriteRecordSet(writer, nullptr, params, u"", records, nullptr,
                                                  VARIANT_TRUE, &rows, nullptr, nullptr, false));
  Require(rows == kParcels, "every row written");
  std::string_view text;
  RequireOk(IJSONWriterOutputPtr(writer)->get_Utf8(&text));
  return use(text);
}

std::string Copy(std::string_view text) { return std::string(text); }

const bool kWrite = RegisterComparison("json-write", 1.3, [](Comparison& run) {
  const Parcels parcels;
  const std::string ours = WriteOurs(parcels.records, false, Copy);
  const std::string theirs = WriteByHand(parcels.plain);
  Require(ours == theirs, "the same text: " + ours.substr(0, 600) + "\n" + theirs.substr(0, 600));
  for (int i = 0; i < kRuns; ++i) {
    // Both sides end in Digest, so its cost falls on each alike.
    run.Ours([&] { return WriteOurs(parcels.records, false, Digest); });
    run.Yardstick([&] { return Digest(WriteByHand(parcels.plain)); });
  }
});

/// What a reader took out of a feature collection: the features, the sum of their rooms and
/// their vertices.
struct Summary {
  uint64_t features = 0, rooms = 0, vertices = 0;
  bool operator==(const Summary&) const = default;
};

/// What the record set holds, to compare with what the yardstick took out.
Summary SummaryOf(IRecordSet* records) {
  ICursorPtr cursor;
  RequireOk(records->get_Cursor(VARIANT_FALSE, &cursor));
  int32_t roomsField = -1;
  RequireOk(cursor->FindField(u"rooms", &roomsField));
  Summary read;
  for (IRowPtr row; cursor->NextRow(&row) == S_OK && row;) {
    Variant value;
    RequireOk(row->get_Value(roomsField, &value));
    read.rooms += value.AsInt64();
    IGeometryPtr shape;
    RequireOk(IFeaturePtr(row)->get_Shape(&shape));
    int32_t count = 0;
    RequireOk(IPointCollectionPtr(shape)->get_PointCount(&count));
    read.vertices += count;
    ++read.features;
  }
  return read;
}

/// A parcel as the yardstick copies it out of the document.
struct ReadParcel {
  int64_t id = 0;
  std::string type;
  std::vector<std::vector<WKSPoint>> rings;
  std::vector<std::pair<std::string, std::variant<int64_t, double, std::string, bool>>> values;
};

Summary ReadBySimdjson(const std::string& text) {
  simdjson::dom::parser parser;
  // simdjson may read a little past the end of its input, so the text is copied into a padded
  // buffer; that copy counts towards the yardstick's time.
  const simdjson::padded_string padded(text);
  simdjson::dom::element root;
  // Only the parse has its code checked. The accesses below convert directly, so an absent key or
  // an unexpected type throws simdjson_error.
  Require(parser.parse(padded).get(root) == simdjson::SUCCESS, "parsed");
  std::vector<ReadParcel> parcels;
  Summary read;
  for (simdjson::dom::element feature : root["features"].get_array()) {
    ReadParcel& parcel = parcels.emplace_back();
    parcel.id = feature["id"].get_int64();
    const simdjson::dom::element geometry = feature["geometry"];
    parcel.type = std::string_view(geometry["type"]);
    for (simdjson::dom::array ring : geometry["coordinates"].get_array()) {
      auto& points = parcel.rings.emplace_back();
      for (simdjson::dom::array point : ring) {
        // Steps through the point once and takes its first two numbers; further ordinates would be
        // ignored.
        auto coordinate = point.begin();
        const double x = *coordinate;
        const double y = *++coordinate;
        points.push_back({x, y});
      }
      read.vertices += points.size();
    }
    for (const auto [key, value] : feature["properties"].get_object()) {
      // `false` is a placeholder, replaced in the switch by a value of the property's own type.
      auto& [name, copied] = parcel.values.emplace_back(std::string(key), false);
      switch (value.type()) {
        case simdjson::dom::element_type::INT64:
          copied = int64_t(value);
          // The type alone does not single out rooms: another property written as a whole number,
          // without a fraction, arrives as INT64 too.
          if (key == "rooms") read.rooms += std::get<int64_t>(copied);
          break;
        case simdjson::dom::element_type::DOUBLE:
          copied = double(value);
          break;
        case simdjson::dom::element_type::STRING:
          copied = std::string(std::string_view(value));
          break;
        default:
          // Types not named above are read as bool, so a null, an array or an object makes the
          // conversion throw.
          copied = bool(value);
      }
    }
  }
  read.features = parcels.size();
  return read;
}

// Both sides are timed reading the text; that they read the same is checked once beforehand.
const bool kRead = RegisterComparison("geojson-read", 2.5, [](Comparison& run) {
  // The temporary Parcels lives to the end of this statement, long enough for WriteOurs to read
  // its records.
  const std::string text = WriteOurs(Parcels().records, true, Copy);
  // Converted before timing, so ReadGeoJsonText is not charged for widening the text.
  const String wide = FromUtf8(text);
  Require(SummaryOf(ReadGeoJsonText(wide)) == ReadBySimdjson(text),
          "the same features, rooms and vertices");
  for (int i = 0; i < kRuns; ++i) {
    run.Ours([&] {
      int64_t count = 0;
      RequireOk(ReadGeoJsonText(wide)->get_Count(&count));
      return static_cast<uint64_t>(count);
    });
    run.Yardstick([&] { return ReadBySimdjson(text).features; });
  }
});

}  // namespace
}  // namespace morvath
