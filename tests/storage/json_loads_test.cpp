// Record sets read from JSON and GeoJSON text, loaded into a class of the workspace as a user
// loading a file would: through its insert cursor, buffered or not, inside and outside an edit
// session; and the rows of a class written as JSON. What each load stored is read back with
// SQLite alone.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/json/json_geometry_converter.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/json/json_writer.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/record_set.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/geometry_def.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/serialize/json/json_deserializer.h"
#include "morvath/serialize/json/json_serializer.h"
#include "support/calculation_rules.h"
#include "support/edit_tracking.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

IRecordSetPtr ReadRecordSet(TextView json) {
  const auto object = CreateObject<IJSONObject>(kJSONObjectClass);
  EXPECT_OK(object->ParseString(json));
  IRecordSetPtr records;
  EXPECT_OK(
      JSONDeserializerKivImpl::ToRecordSet(nullptr, object, nullptr, nullptr, &records, nullptr));
  return records;
}

/// Copies each row of the record set into the class's own buffer, field by field as their names
/// pair them (the object id and the global id are the class's own), and inserts it.
HRESULT Load(IRecordSet* records, ITable* table, bool buffered) {
  ICursorPtr inserter;
  RETURN_IF_FAILED(table->Insert(buffered ? VARIANT_TRUE : VARIANT_FALSE, &inserter));
  IRowBufferPtr buffer;
  RETURN_IF_FAILED(table->CreateRowBuffer(&buffer));
  const IFieldsPtr fields = ObjectOf(records, &IRecordSet::get_Fields);
  ICursorPtr cursor;
  RETURN_IF_FAILED(records->get_Cursor(VARIANT_FALSE, &cursor));
  RETURN_IF_FAILED(ForEachRow(cursor, [&](IRow* row) -> HRESULT {
    for (int32_t i = 0; i < FieldCountOf(fields); ++i) {
      const IFieldPtr field = FieldAt(fields, i);
      if (TypeOf(field) == qeltFieldTypeOID || TypeOf(field) == qeltFieldTypeGlobalID) continue;
      int32_t to = -1;
      RETURN_IF_FAILED(table->FindField(NameOf(field), &to));
      if (to < 0) continue;
      Variant value;
      RETURN_IF_FAILED(row->get_Value(i, &value));
      RETURN_IF_FAILED(buffer->put_Value(to, value));
    }
    Variant id;
    return inserter->InsertRow(buffer, &id);
  }));
  return inserter->Flush();
}

// A record set that names its spatial reference once, for all its features, holds each feature's
// shape in it: a class of another coordinate system projects the shapes that it loads. A
// geometry that names its own is in that one, and a record set that names none is taken to be
// in the class's own.
TEST(JsonLoads, ProjectTheShapesOfARecordSetInTheSpatialReferenceThatItNames) {
  constexpr char16_t kFields[] =
      u"\"fields\":[{\"name\":\"OBJECTID\",\"type\":\"qeltFieldTypeOID\"},"
      u"{\"name\":\"Depth\",\"type\":\"qeltFieldTypeInteger\"}],";
  const Place projected = WebMercatorOf(13.4, 52.5);
  const struct {
    const char* what;
    String json;
    Place place;
  } cases[] = {
      {"spatial reference of the record set",
       String(u"{\"geometryType\":\"qeltGeometryPoint\",\"spatialReference\":{\"wkid\":4326},") +
           kFields +
           u"\"features\":[{\"attributes\":{\"Depth\":7},"
           u"\"geometry\":{\"x\":13.4,\"y\":52.5}}]}",
       projected},
      {"spatial reference under \"sr\"",
       String(u"{\"geometryType\":\"qeltGeometryPoint\",\"sr\":{\"wkid\":4326},") + kFields +
           u"\"features\":[{\"attributes\":{\"Depth\":7},\"geometry\":{\"x\":13.4,\"y\":52.5}}]}",
       projected},
      {"spatial reference of the geometry",
       String(u"{\"geometryType\":\"qeltGeometryPoint\",") + kFields +
           u"\"features\":[{\"attributes\":{\"Depth\":7},\"geometry\":{\"x\":13.4,\"y\":52.5,"
           u"\"spatialReference\":{\"wkid\":4326}}}]}",
       projected},
      {"no spatial reference",
       String(u"{\"geometryType\":\"qeltGeometryPoint\",") + kFields +
           u"\"features\":[{\"attributes\":{\"Depth\":7},\"geometry\":{\"x\":1000,\"y\":2000}}]}",
       {1000, 2000}},
  };
  for (const SchemaForm form : {SchemaForm::kCatalog, SchemaForm::kPerKind}) {
    for (const auto& [what, json, place] : cases) {
      for (const bool buffered : {false, true}) {
        for (const bool session : {false, true}) {
          SCOPED_TRACE(std::string(what) + (buffered ? ", buffered" : ", unbuffered") +
                       (session ? ", in an edit session" : ", outside a session") +
                       (form == SchemaForm::kCatalog ? ", catalog" : ", per kind"));
          TempWorkspace workspace(form);
          const ITablePtr wells(workspace.CreatePointClass(
              u"Wells", {MakeOIDField(u"OBJECTID"), MakeField(u"Depth", qeltFieldTypeInteger)},
              MakeSpatialReference(3857)));
          const IRecordSetPtr records = ReadRecordSet(json);
          ASSERT_TRUE(records);
          const IWorkspaceEditPtr edit = workspace.As<IWorkspaceEdit>();
          if (session) {
            ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
          }
          ASSERT_OK(Load(records, wells, buffered));
          if (session) {
            ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
          }
          EXPECT_EQ(workspace.PlainSql("SELECT Depth FROM Wells"), "7");
          EXPECT_EQ(workspace.PlainSql("SELECT abs(minx - (" + std::to_string(place.x) +
                                       ")) < 1 AND abs(miny - (" + std::to_string(place.y) +
                                       ")) < 1 FROM \"Wells$shapes\""),
                    "1")
              << workspace.PlainSql("SELECT minx || ',' || miny FROM \"Wells$shapes\"");
        }
      }
    }
  }
}

// The rows of a record set go straight into a class whose rules and editor tracking run on each
// of them, inside an edit session or not: the rules run on a row of the class, which holds the
// fields that they set, and the record set keeps what it read.
TEST(JsonLoads, HandTheRowsOfARecordSetStraightToAClassThatRunsRulesOnThem) {
  const IRecordSetPtr records = ReadRecordSet(
      u"{\"geometryType\":\"qeltGeometryPoint\",\"spatialReference\":{\"wkid\":3857},"
      u"\"fields\":[{\"name\":\"OBJECTID\",\"type\":\"qeltFieldTypeOID\"},"
      u"{\"name\":\"Depth\",\"type\":\"qeltFieldTypeInteger\"}],"
      u"\"features\":[{\"attributes\":{\"OBJECTID\":1,\"Depth\":7},"
      u"\"geometry\":{\"x\":1000,\"y\":2000}},{\"attributes\":{\"OBJECTID\":2,\"Depth\":8},"
      u"\"geometry\":{\"x\":1000,\"y\":2000}}]}");
  ASSERT_TRUE(records);
  for (const bool tracked : {false, true}) {
    for (const bool buffered : {false, true}) {
      for (const bool session : {false, true}) {
        SCOPED_TRACE(std::string(tracked ? "tracked" : "untracked") +
                     (buffered ? ", buffered" : ", unbuffered") +
                     (session ? ", in an edit session" : ", outside a session"));
        TempWorkspace workspace(SchemaForm::kCatalog);
        std::vector<IFieldPtr> fields = {
            MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
            MakeField(u"Depth", qeltFieldTypeInteger), MakeField(u"Note", qeltFieldTypeString)};
        if (tracked) fields = WithEditTrackingFields(fields);
        const ITablePtr wells(
            workspace.CreatePointClass(u"Wells", fields, MakeSpatialReference(3857)));
        AddCalculationRule(wells, u"Note", u"return 'n' + $feature.Depth", {qeltARTEInsert});
        if (tracked) TrackEdits(wells);
        const IWorkspaceEditPtr edit = workspace.As<IWorkspaceEdit>();
        if (session) {
          ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
        }
        ICursorPtr inserter, rows;
        ASSERT_OK(wells->Insert(buffered ? VARIANT_TRUE : VARIANT_FALSE, &inserter));
        ASSERT_OK(records->get_Cursor(VARIANT_FALSE, &rows));
        EXPECT_OK(ForEachRow(rows, [&](IRow* row) {
          Variant id;
          return inserter->InsertRow(IRowBufferPtr(row), &id);
        }));
        EXPECT_OK(inserter->Flush());
        inserter = nullptr;
        if (session) {
          ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
        }
        EXPECT_EQ(workspace.PlainSql("SELECT Depth, Note, length(GlobalID) FROM Wells"),
                  "7|n7|38\n8|n8|38");
        if (tracked) {
          EXPECT_EQ(workspace.PlainSql("SELECT count(*) FROM Wells WHERE Creator <> '' AND "
                                       "Editor = Creator AND Created IS NOT NULL"),
                    "2");
        }
        EXPECT_EQ(workspace.PlainSql("SELECT count(*) FROM \"Wells$shapes\" WHERE abs(minx - "
                                     "1000) < 1 AND abs(miny - 2000) < 1"),
                  "2");
      }
    }
  }
  // What the record set holds is as it was read.
  ICursorPtr rows;
  ASSERT_OK(records->get_Cursor(VARIANT_FALSE, &rows));
  std::vector<int64_t> ids;
  EXPECT_OK(ForEachRow(rows, [&](IRow* row) {
    ids.push_back(ValueOf(row, &IRow::get_OID));
    return S_OK;
  }));
  EXPECT_EQ(ids, (std::vector<int64_t>{1, 2}));
}

// Writing a feature as JSON with its geometry generalized or densified reshapes a copy: the
// feature that an edit session holds keeps its shape, and so does what a later store of it writes,
// in the JSON form, the GeoJSON form and the form of single edited rows.
TEST(JsonLoads, WriteAFeaturesShapeGeneralizedWithoutChangingTheFeature) {
  enum class Form { kRecordSetRow, kGeoJson, kEditedRow };
  for (const Form form : {Form::kRecordSetRow, Form::kGeoJson, Form::kEditedRow}) {
    for (const bool densify : {false, true}) {
      SCOPED_TRACE(std::string(form == Form::kRecordSetRow ? "JSON"
                               : form == Form::kGeoJson    ? "GeoJSON"
                                                           : "edited row") +
                   (densify ? ", densified" : ", generalized"));
      TempWorkspace workspace(SchemaForm::kCatalog);
      const auto reference = MakeSpatialReference(3857);
      IFeatureClassPtr roads;
      ASSERT_OK(workspace.Features()->CreateFeatureClass(
          u"Roads",
          MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"Depth", qeltFieldTypeInteger),
                      MakeGeometryField(u"Shape", qeltGeometryPolyline, reference)}),
          nullptr, nullptr, qeltFTSimple, u"Shape", {}, &roads));
      const Points zigzag = {{0, 0}, {10, 50}, {20, 0}, {30, 50}, {40, 0}};
      const IWorkspaceEditPtr edit = workspace.As<IWorkspaceEdit>();
      ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
      IFeaturePtr road;
      ASSERT_OK(roads->CreateFeature(&road));
      ASSERT_OK(road->putref_Shape(MakeLine(zigzag, reference)));
      ASSERT_OK(IRowPtr(road)->Store());

      geometry_options options;
      if (densify) {
        options.densify = VARIANT_TRUE;
        options.densifyParameter1 = 1;
      } else {
        options.generalize = VARIANT_TRUE;
        options.generalizationOffset = 100;
      }
      recordset_params params;
      params.changedValuesOnly = false;
      const auto writer = CreateObject<IJSONWriter>(kJSONWriterClass);
      const auto converter = CreateObject<IJSONConverterGeometry>(kJSONConverterGeometryClass);
      const IFieldsPtr fields = ObjectOf(ITablePtr(roads), &ITable::get_Fields);
      const IRowPtr row(road);
      switch (form) {
        case Form::kRecordSetRow:
          ASSERT_OK(JSONSerializerKivImpl::WriteRowInternal(writer, converter, params, u"", row,
                                                            fields, {}, &options));
          break;
        case Form::kGeoJson:
          ASSERT_OK(JSONSerializerKivImpl::WriteRowInternalInGeoJson(writer, converter, params, u"",
                                                                     row, fields, {}, &options));
          break;
        case Form::kEditedRow:
          ASSERT_OK(JSONSerializerKivImpl::WriteRow(writer, converter, params, u"", row, fields, {},
                                                    options));
          break;
      }
      BString text;
      ASSERT_OK(IJSONWriterOutputPtr(writer)->get_Text(&text));
      // The text holds the reshaped line, of one path: two vertices, or many.
      const std::string written = ToUtf8(text);
      size_t vertices = 1;
      for (size_t at = written.find("],["); at != written.npos; at = written.find("],[", at + 1)) {
        ++vertices;
      }
      EXPECT_EQ(vertices > zigzag.size(), densify) << written;
      EXPECT_EQ(vertices < zigzag.size(), !densify) << written;

      EXPECT_EQ(VerticesOf(ObjectOf(road, &IFeature::get_Shape)).size(), zigzag.size());
      IRowPtr again;
      ASSERT_OK(ITablePtr(roads)->GetRow(1, &again));
      EXPECT_EQ(VerticesOf(ObjectOf(IFeaturePtr(again), &IFeature::get_Shape)).size(),
                zigzag.size());
      ASSERT_OK(PutValueNamed(again, u"Depth", Variant(7)));
      ASSERT_OK(again->Store());
      ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
      EXPECT_EQ(workspace.PlainSql("SELECT Depth, maxy FROM Roads JOIN \"Roads$shapes\" ON id = "
                                   "OBJECTID"),
                "7|50.0");
      IRowPtr stored;
      ASSERT_OK(ITablePtr(roads)->GetRow(1, &stored));
      EXPECT_EQ(VerticesOf(ObjectOf(IFeaturePtr(stored), &IFeature::get_Shape)).size(),
                zigzag.size());
    }
  }
}

// A class whose shapes have Z values, some of them never given, is written as GeoJSON that the
// reader takes back: a vertex without a height has a position of two numbers.
TEST(JsonLoads, WriteAsGeoJsonAClassOfHeightsThatSomeShapesLack) {
  TempWorkspace workspace(SchemaForm::kCatalog);
  const auto reference = MakeSpatialReference(3857);
  const auto shape = MakeGeometryField(u"Shape", qeltGeometryPolyline, reference);
  ASSERT_OK(IGeometryDefEditPtr(ObjectOf(shape, &IField::get_GeometryDef))->put_HasZ(VARIANT_TRUE));
  IFeatureClassPtr roads;
  ASSERT_OK(workspace.Features()->CreateFeatureClass(
      u"Roads", MakeFields({MakeOIDField(u"OBJECTID"), shape}), nullptr, nullptr, qeltFTSimple,
      u"Shape", {}, &roads));
  for (const bool withHeights : {false, true}) {
    IFeaturePtr road;
    ASSERT_OK(roads->CreateFeature(&road));
    const IGeometryPtr line = MakeLine({{1000, 2000}, {1100, 2100}}, reference);
    ASSERT_OK(IZAwarePtr(line)->put_ZAware(VARIANT_TRUE));
    if (withHeights) {
      ASSERT_OK(IZValuesPtr(line)->SetConstantZ(7));
    }
    ASSERT_OK(road->putref_Shape(line));
    ASSERT_OK(IRowPtr(road)->Store());
  }
  ICursorPtr cursor;
  ASSERT_OK(ITablePtr(roads)->Search(nullptr, VARIANT_TRUE, &cursor));
  const auto records = CreateObject<IRecordSetFill>(kRecordSetClass);
  ASSERT_OK(records->FillFromCursor(cursor, ObjectOf(ITablePtr(roads), &ITable::get_Fields)));
  recordset_params params;
  params.geoJson = true;
  params.returnZ = true;
  const auto writer = CreateObject<IJSONWriter>(kJSONWriterClass);
  ASSERT_OK(JSONSerializerKivImpl::WriteRecordSet(writer, nullptr, params, u"",
                                                  IRecordSetPtr(records), nullptr, VARIANT_TRUE,
                                                  nullptr, reference, nullptr, false));
  BString text;
  ASSERT_OK(IJSONWriterOutputPtr(writer)->get_Text(&text));
  EXPECT_EQ(ToUtf8(text).find("null]"), std::string::npos) << ToUtf8(text);

  const auto object = CreateObject<IJSONObject>(kJSONObjectClass);
  ASSERT_OK(object->ParseString(text));
  IRecordSetPtr back;
  ASSERT_OK(JSONDeserializerKivImpl::ToRecordSet(
      nullptr, object, nullptr, MakePropertySet({{u"format", u"geojson"}}), &back, nullptr));
  EXPECT_EQ(ValueOf(back, &IRecordSet::get_Count, int64_t{0}), 2);
}

// Dates read from JSON are kept as the class keeps its dates: a date to the whole second, half a
// second or more counting as a whole one; a date-only value without its time of day; a time of
// day to the whole second. So in either schema form, buffered or not.
TEST(JsonLoads, KeepADateGivenWithAFractionAsTheClassKeepsItsDates) {
  const IRecordSetPtr records = ReadRecordSet(
      uR"({"fields": [{"name": "OBJECTID", "type": "qeltFieldTypeOID"},
                      {"name": "Seen", "type": "qeltFieldTypeDate"},
                      {"name": "Day", "type": "qeltFieldTypeDateOnly"},
                      {"name": "Hour", "type": "qeltFieldTypeTimeOnly"}],
          "features": [{"attributes": {"Seen": 1577836800499, "Day": "2020-01-01T23:59:59",
                                       "Hour": "12:00:00.499"}},
                       {"attributes": {"Seen": 1577836800500, "Day": "2020-01-01T12:00:00",
                                       "Hour": "12:00:00.500"}}]})");
  ASSERT_TRUE(records);
  for (const SchemaForm form : kBothSchemaForms) {
    for (const bool buffered : {false, true}) {
      SCOPED_TRACE(std::string(form == SchemaForm::kCatalog ? "catalog" : "per kind") +
                   (buffered ? ", buffered" : ", unbuffered"));
      TempWorkspace workspace(form);
      const ITablePtr visits = workspace.CreateTable(
          u"Visits",
          {MakeOIDField(u"OBJECTID"), MakeField(u"Seen", qeltFieldTypeDate),
           MakeField(u"Day", qeltFieldTypeDateOnly), MakeField(u"Hour", qeltFieldTypeTimeOnly)},
          kObjectClass);
      ASSERT_OK(Load(records, visits, buffered));
      EXPECT_EQ(workspace.PlainSql("SELECT strftime('%Y-%m-%d %H:%M:%f', Seen), "
                                   "strftime('%Y-%m-%d %H:%M:%f', Day), Hour FROM Visits "
                                   "ORDER BY OBJECTID"),
                "2020-01-01 00:00:00.000|2020-01-01 00:00:00.000|12:00:00\n"
                "2020-01-01 00:00:01.000|2020-01-01 00:00:00.000|12:00:01");
    }
  }
}

}  // namespace
}  // namespace morvath
