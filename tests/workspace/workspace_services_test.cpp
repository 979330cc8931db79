#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/classes/contingent_values.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/precision.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/schema/geometry_def.h"
#include "morvath/model/values/property_set.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/metadata.h"
#include "morvath/model/workspace/workspace_services.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/storage/sqlite/connection_properties.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

/// A connection that lets a test reach what the workspace offers its storage module.
class ServicesConnection : public sqlite::SqliteWorkspace {
 public:
  using FdbWorkspace::ValidatePrecisionModel;
};

ComPtr<ServicesConnection> ConnectTo(const TempWorkspace& file) {
  const auto connection = MakeObject<ServicesConnection>();
  EXPECT_OK(connection->put_ConnectionProperties(
      MakePropertySet({{sqlite::kDatabaseProperty, file.Path()}})));
  connection->put_PathName(file.Path());
  EXPECT_OK(connection->Connect());
  return connection;
}

/// A point field whose geometry has Z or M values as asked, in `reference`.
IFieldsPtr ShapeFields(ISpatialReference* reference, bool hasZ, bool hasM) {
  const auto shape = MakeGeometryField(u"Shape", qeltGeometryPoint, reference);
  const IGeometryDefEditPtr definition(ObjectOf(shape, &IField::get_GeometryDef));
  definition->put_HasZ(ToVariantBool(hasZ));
  definition->put_HasM(ToVariantBool(hasM));
  return MakeFields({MakeOIDField(u"OBJECTID"), shape});
}

TEST(SmallWorkspaceServices, ChecksTheSpatialReferenceOfANewFeatureClass) {
  const TempWorkspace file;
  const auto workspace = ConnectTo(file);
  // A grid for XY alone, none at all, and a full one of low precision.
  const auto planar = CreateObject<ISpatialReferenceResolution>(kUnknownCoordinateSystemClass);
  ASSERT_OK(planar->SetDefaultXYResolution());
  const auto gridless = CreateObject<ISpatialReference>(kUnknownCoordinateSystemClass);
  const ISpatialReferencePtr coarse = MakeSpatialReference(3857);
  ASSERT_OK(IPrecisionControlPtr(coarse)->put_IsHighPrecision(VARIANT_FALSE));

  const struct {
    const char* what;
    IFieldsPtr fields;
    HRESULT expected;
  } cases[] = {
      {"plain", ShapeFields(ISpatialReferencePtr(planar), false, false), S_OK},
      {"without an XY grid", ShapeFields(gridless, false, false), kErrorNoXYPrecision},
      {"low precision, which SQLite does not take", ShapeFields(coarse, false, false),
       kErrorHighPrecisionRequired},
      {"Z and M without either precision: M is checked first",
       ShapeFields(ISpatialReferencePtr(planar), true, true), kErrorNoMPrecision},
      {"Z without its precision", ShapeFields(ISpatialReferencePtr(planar), true, false),
       kErrorNoZPrecision},
      {"no shape field", MakeFields({MakeOIDField(u"OBJECTID")}), kErrorShapeFieldNotFound},
  };
  for (const auto& [what, fields, expected] : cases) {
    EXPECT_EQ(workspace->ValidatePrecisionModel(fields, u"Shape"), expected) << what;
  }
}

TEST(SmallWorkspaceServices, ValidationIsSupportedWhenAllFourErrorTablesAreThere) {
  TempWorkspace file(SchemaForm::kCatalog);
  for (const char* kind : {"Object", "Point", "Line"}) {
    file.PlainSql(std::string("CREATE TABLE KIV_Validation") + kind + "Errors (OID INTEGER)");
  }
  const auto workspace = ConnectTo(file);
  VARIANT_BOOL supported = VARIANT_TRUE;
  ASSERT_OK(workspace->get_SupportsValidation(&supported));
  EXPECT_FALSE(supported);

  // The answer stays for the life of the connection; a new one looks again.
  file.PlainSql("CREATE TABLE KIV_ValidationPolygonErrors (OID INTEGER)");
  ASSERT_OK(workspace->get_SupportsValidation(&supported));
  EXPECT_FALSE(supported);
  ASSERT_OK(ConnectTo(file)->get_SupportsValidation(&supported));
  EXPECT_TRUE(supported);
  EXPECT_EQ(workspace->get_SupportsValidation(nullptr), E_POINTER);
}

TEST(SmallWorkspaceServices, KeepsTheWorkspacesOwnMetadata) {
  for (const SchemaForm form : kBothSchemaForms) {
    TempWorkspace workspace(form);
    const auto metadata = workspace.As<IMetadata>();
    IPropertySetPtr document;
    ASSERT_OK(metadata->get_Metadata(&document));
    ASSERT_TRUE(document);
    ASSERT_OK(document->SetProperty(u"Summary", Variant(u"Trees of the park")));
    ASSERT_OK(metadata->put_Metadata(document));
    workspace.Reopen();
    IPropertySetPtr read;
    ASSERT_OK(workspace.As<IMetadata>()->get_Metadata(&read));
    Variant summary;
    ASSERT_OK(read->GetProperty(u"Summary", &summary));
    EXPECT_EQ(summary.AsString(), u"Trees of the park") << form;
  }
}

/// The query of the object model, which lives outside this library.
struct QueryJournal {
  std::vector<std::string> added;
  std::string request;
} queried;

class ContingentValueQueryDouble final : public Implements<IContingentValueQuery> {
 public:
  HRESULT AddClass(int32_t classId, ITable* table) override {
    queried.added.push_back(std::to_string(classId) + " " +
                            ToUtf8(TextOf(IDatasetPtr(table), &IDataset::get_Name)));
    return S_OK;
  }
  HRESULT Query(TextView request, VARIANT* result) override {
    queried.request = ToUtf8(request);
    return Answer(result, Variant(u"answer"));
  }
};

TEST(SmallWorkspaceServices, QueriesTheContingentValuesOfTheClassesListed) {
  const ClassRegistration registered =
      RegisterClass<ContingentValueQueryDouble>(kContingentValueQueryClass);
  const TempWorkspace workspace;
  workspace.CreateTable(u"Parcels", {MakeOIDField(u"OBJECTID")}, kObjectClass);
  const auto contingent = workspace.As<IWorkspaceContingentValues>();
  const auto classes = [](TextView json) {
    const auto array = CreateObject<IJSONArray>(kJSONArrayClass);
    EXPECT_OK(array->ParseString(json));
    return array;
  };

  const struct {
    const char16_t* json;
    HRESULT expected;
  } refused[] = {
      {u"[[5, \"Parcels\", 1]]", E_INVALIDARG},
      {u"[[\"5\", \"Parcels\"]]", E_INVALIDARG},
      {u"[[5, 6]]", E_INVALIDARG},
      {u"[5]", E_FAIL},
  };
  Variant result;
  for (const auto& [json, expected] : refused) {
    queried = {};
    EXPECT_EQ(contingent->QueryContingentValues(classes(json), u"{}", &result), expected)
        << ToUtf8(json);
    EXPECT_TRUE(queried.request.empty());
  }

  queried = {};
  ASSERT_OK(
      contingent->QueryContingentValues(classes(u"[[5, \"Parcels\"]]"), u"{\"a\": 1}", &result));
  EXPECT_EQ(queried.added, std::vector<std::string>{"5 Parcels"});
  EXPECT_EQ(queried.request, "{\"a\": 1}");
  EXPECT_EQ(result.AsString(), u"answer");
  EXPECT_EQ(contingent->QueryContingentValues(nullptr, u"{}", &result), E_INVALIDARG);
}

}  // namespace
}  // namespace morvath
