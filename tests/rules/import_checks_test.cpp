/*
 * Tests the check that decides whether a data rule's parameters fit a table when the rule is
 * imported. Most tests share a fixture that builds classes in a temporary workspace and records
 * log messages, so a refusal can be told both by its answer and by its message. The parameters are
 * input and output at once: some checks write resolved names or field lists back, and tests that
 * care keep the property set to read it afterwards. Tests of routes must register a route service
 * first, and a registration serves only while its object lives. The last tests call the helpers
 * for spatial relations, numbers and where clauses directly.
 */
#include "morvath/rules/quality/import/import_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/item_types.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/catalog/catalog_workspace.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/geometry/geometry_environment.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/networks/route_networks.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/values/property_set.h"
#include "morvath/model/workspace/database_connection.h"
#include "morvath/model/workspace/storage_kinds.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/platform/services/event_log.h"
#include "morvath/platform/services/service_locator.h"
#include "morvath/quality/utilities/decimal_parameters.h"
#include "morvath/quality/utilities/quality_names.h"
#include "morvath/quality/utilities/secondary_resources.h"
#include "morvath/quality/utilities/where_clause_comparisons.h"
#include "morvath/rules/quality/import/spatial_relations.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/mock_workspace.h"
#include "support/stub_class.h"
#include "support/temp_workspace.h"

namespace morvath::AttributeRuleUtil {
namespace {

/// The linear-referencing service of a host, which knows one route network, and answers with
/// `answer` once it has told it.
class RouteService final : public Implements<ILocationReferencingSharedService> {
 public:
  RouteService(String network, String method, String offset, HRESULT answer = S_OK)
      : network_(std::move(network)),
        method_(std::move(method)),
        offset_(std::move(offset)),
        answer_(answer) {}

  // The three texts are filled before `answer_` is returned, so a test can pair complete texts
  // with S_FALSE or E_FAIL and see what the caller makes of the code alone.
  HRESULT GetLrsInfoForNetwork(ITable*, BSTR* name, BSTR* method, BSTR* offset) override {
    RETURN_IF_FAILED(Answer(name, network_));
    RETURN_IF_FAILED(Answer(method, method_));
    RETURN_IF_FAILED(Answer(offset, offset_));
    return answer_;
  }

 private:
  String network_, method_, offset_;
  HRESULT answer_;
};

/// A connection to a database server as the user "ann" of "gis". Its item catalog is that of
/// `holder`, and its dialect splits qualified column names at the dots.
class ServerDatabase final
    : public Implements<MockWorkspace, IEnterpriseWorkspaceImpl, IDatabaseConnectionView,
                        IWorkspaceCatalogManagerImpl> {
 public:
  explicit ServerDatabase(IWorkspace* holder) : holder_(holder) {
    // It is no workspace that a factory opened.
    EXPECT_CALL(*this, get_WorkspaceFactory).Times(testing::AnyNumber());
    // These expectations name no action, so they allow any number of calls while the defaults set
    // below still decide what is returned.
    EXPECT_CALL(*this, ParseColumnName).Times(testing::AnyNumber());
    EXPECT_CALL(*this, OpenFeatureClass).Times(testing::AnyNumber());
    ON_CALL(*this, OpenFeatureClass).WillByDefault([this](TextView name, IFeatureClass** opened) {
      return IFeatureWorkspacePtr(holder_)->OpenFeatureClass(name, opened);
    });
    ON_CALL(*this, ParseColumnName)
        .WillByDefault([](TextView name, BSTR* database, BSTR* owner, BSTR* table, BSTR* column) {
          std::vector<String> parts = VettorUtilities::SplitNameList(name, u'.');
          // A name without a dot gives fewer than two parts and is refused before the padding.
          if (parts.size() < 2) return E_INVALIDARG;
          // Empty texts go in front until there are four parts: `Events.RouteName` becomes two
          // empty texts, `Events` and `RouteName`, while `x.y.Events.Name` needs none. Taking the
          // smaller of the size and 4 keeps the unsigned subtraction from wrapping when there are
          // more than four parts.
          parts.insert(parts.begin(), 4 - std::min<size_t>(parts.size(), 4), String());
          RETURN_IF_FAILED(Answer(database, parts[0]));
          RETURN_IF_FAILED(Answer(owner, parts[1]));
          RETURN_IF_FAILED(Answer(table, parts[2]));
          return Answer(column, parts[3]);
        });
  }

  // These queries fail rather than give a made-up value, so a check that came to depend on one of
  // them would meet an error.
  HRESULT get_IsAdministrator(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT IsBarredFromFeatureDatasets(TextView, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT SetQueryVersion(TextView) override { return E_NOTIMPL; }
  HRESULT GetServerRelease(int32_t*, int32_t*, int32_t*, int32_t*) override { return E_NOTIMPL; }
  HRESULT get_QueryClassesFilterShapes(VARIANT_BOOL*) override { return E_NOTIMPL; }

  HRESULT get_ConnectionDatabase(BSTR* database) override { return Answer(database, u"gis"); }
  HRESULT get_ConnectionUser(BSTR* user) override { return Answer(user, u"ann"); }
  HRESULT get_DatabaseKind(int32_t* kind) override { return Answer(kind, 1); }

  HRESULT get_VornastCatalog(ICatalogDataset** catalog) override {
    return IWorkspaceCatalogManagerImplPtr(holder_)->get_VornastCatalog(catalog);
  }
  HRESULT AddDataElementToCatalog(IDataElement*, TextView, VARIANT_BOOL, const GUID&,
                                  IWorkspaceItem**) override {
    return E_NOTIMPL;
  }

 private:
  IWorkspacePtr holder_;
};

/// Routes in the server's database, which any input filter selects.
class ServerRoutes final : public StubClass {
 public:
  // `hasM` reaches the geometry field, so a test can have the same routes with and without M
  // values.
  ServerRoutes(IWorkspace* server, bool hasM)
      : StubClass(MakeFields({MakeOIDField(u"OBJECTID"),
                              MakeField(u"Name", qeltFieldTypeString, {.length = 32}),
                              MakeGeometryField(u"Shape", qeltGeometryPolyline,
                                                MakeSpatialReference(4326), false, hasM)})) {
    workspace = server;
    put_ShapeType(qeltGeometryPolyline);
  }

  // The filter is ignored and an empty cursor is a success, so a refusal in the overlay tests does
  // not come from searching this class.
  HRESULT Search(IQueryFilter*, VARIANT_BOOL, ICursor** cursor) override {
    return Answer(cursor, MakeObject<ListCursor>(std::vector<IRowPtr>{}));
  }
};

/// Parcels and lots (polygons), wells (points), spots (multipoints), roads (lines with M values),
/// trails (lines without) and owners (a table); all with global ids but the zones (polygons).
class ImportChecks : public testing::Test {
 protected:
  // Members keep the classes that tests pass as the rule's own table; Lots and Zones are reached
  // by name.
  void SetUp() override {
    parcels_ = MakeClass(u"Parcels", qeltGeometryPolygon);
    // Lots go without Code, so that a field can exist in the parcels and be missing in a class
    // they are compared with.
    MakeClass(u"Lots", qeltGeometryPolygon, true, false);
    wells_ = MakeClass(u"Wells", qeltGeometryPoint);
    spots_ = MakeClass(u"Spots", qeltGeometryMultipoint);
    roads_ = MakeClass(u"Roads", qeltGeometryPolyline, true, true, true);
    trails_ = MakeClass(u"Trails", qeltGeometryPolyline);
    MakeClass(u"Zones", qeltGeometryPolygon, false);
    owners_ = workspace_.CreateTable(
        u"Owners",
        {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
         MakeField(u"Name", qeltFieldTypeString, {.length = 32})},
        kObjectClass);
  }

  // Without a reference of its own, a class takes the one the fixture shares. `hasM` comes before
  // `hasZ` here, but the geometry field takes Z first, so the two are passed on in the other
  // order.
  ITablePtr MakeClass(TextView name, qeltGeometryType shape, bool globalId = true,
                      bool withCode = true, bool hasM = false, bool hasZ = false,
                      ISpatialReference* reference = nullptr) {
    std::vector<IFieldPtr> fields = {
        MakeOIDField(u"OBJECTID"), MakeField(u"Name", qeltFieldTypeString, {.length = 32}),
        MakeGeometryField(u"Shape", shape, reference ? reference : reference_.Get(), hasZ, hasM)};
    if (globalId) fields.push_back(MakeField(u"GlobalID", qeltFieldTypeGlobalID));
    if (withCode) fields.push_back(MakeField(u"Code", qeltFieldTypeInteger));
    IFeatureClassPtr features;
    EXPECT_OK(workspace_.Features()->CreateFeatureClass(name, MakeFields(fields), nullptr, nullptr,
                                                        qeltFTSimple, u"Shape", {}, &features));
    return ITablePtr(features);
  }

  /// The answer for check parameters of a rule of the category, with the input filter given
  /// unless it is none.
  static int32_t Check(ITable* table, std::vector<NamedValue> parameters,
                       std::optional<TextView> filter = TextView(u""), int32_t category = 8) {
    // The set is made anew for each call and dropped at its end, so anything a check writes back
    // is lost. Tests that read rewritten parameters call IsDataVettorRuleValidOnImport themselves.
    const IPropertySetPtr set = MakePropertySet();
    for (const auto& [name, value] : parameters) set->SetProperty(name, value);
    // An empty filter is still a property and is accepted; one that is left out makes the check
    // answer E_FAIL.
    if (filter) set->SetProperty(u"InputFilters", Variant(*filter));
    return IsDataVettorRuleValidOnImport(table, set, category);
  }

  /// A reference of geographic coordinates with heights in the vertical system of the code.
  static ISpatialReferencePtr WithHeights(int32_t code) {
    // Heights are put on a reference made here and not on `reference_`, because the parcels must
    // stay without a vertical system to be refused by rule type 22.
    const ISpatialReferencePtr reference = MakeSpatialReference(4326);
    IVerticalCoordinateSystemPtr vertical;
    EXPECT_OK(CreateObject<ISpatialReferenceFactory>(kSpatialReferenceEnvironmentClass)
                  ->CreateVerticalCoordinateSystem(code, &vertical));
    EXPECT_OK(ISpatialReferenceExtensionsPtr(reference)->putref_VerticalCoordinateSystem(vertical));
    return reference;
  }

  /// Relates a class to parcels by name.
  void Relate(TextView name, TextView origin) {
    // Parcels are passed as the destination, which the tests of the role rely on, and both sides
    // are related by their Name fields.
    IRelationshipClassPtr created;
    ASSERT_OK(workspace_.Features()->CreateRelationshipClass(
        name, IObjectClassPtr(workspace_.OpenTable(origin)), IObjectClassPtr(parcels_), u"has",
        u"of", qeltRelCardinalityOneToMany, qeltRelNotificationNone, VARIANT_FALSE, VARIANT_FALSE,
        nullptr, u"Name", {}, u"Name", {}, &created));
  }

  /// Whether a message that begins so was logged.
  bool Logged(TextView message) const {
    // Only the beginning is compared, so a message may go on with details. A message shorter than
    // the one asked for simply differs. Messages add up until `logged_` is cleared, so a match may
    // come from an earlier check in the same test.
    return std::ranges::any_of(logged_, [&](const String& text) {
      return TextView(text).substr(0, message.size()) == message;
    });
  }

  // The number travels as text, such as `13`; the same number as an integer is refused.
  static NamedValue Type(int32_t type) {
    return {u"VettorRuleType", Variant(FromUtf8(std::to_string(type)))};
  }

  TempWorkspace workspace_{SchemaForm::kCatalog};
  ISpatialReferencePtr reference_ = MakeSpatialReference(4326);
  ITablePtr parcels_, wells_, spots_, roads_, trails_, owners_;
  // Must be declared before `listener_`: it is then built earlier and destroyed later, so the
  // callback has a list to append to for as long as the listener lives.
  std::vector<String> logged_;
  const EventLog::Listener listener_{EventLog::kDebug, [this](const EventLog::Event& event) {
                                       logged_.emplace_back(event.message);
                                     }};
};

TEST_F(ImportChecks, AsksForAShapeThatTheRuleCanCheck) {
  // Types 13, 6 and 0 are tried on both sides. Type 13 takes the polygons and refuses the lines,
  // type 6 takes points but not multipoints, and type 0 takes polygons but not points.
  EXPECT_EQ(Check(roads_, {Type(13)}), 0);
  EXPECT_EQ(Check(parcels_, {Type(13)}), 1);
  // A filter over a field that exists leaves the answer as it is.
  EXPECT_EQ(Check(parcels_, {Type(13)}, u"Name = 'A'"), 1);
  EXPECT_EQ(Check(spots_, {Type(6)}), 0);
  EXPECT_EQ(Check(wells_, {Type(6)}), 1);
  // Owners have no shape at all, so a rule type that passes here asks for none.
  EXPECT_EQ(Check(owners_, {Type(2)}), 1);
  EXPECT_EQ(Check(owners_, {Type(21)}), 0);  // no subtypes
  EXPECT_EQ(Check(trails_, {Type(15)}), 1);
  EXPECT_EQ(Check(parcels_, {Type(0)}), 1);
  EXPECT_EQ(Check(wells_, {Type(0)}), 0);
  EXPECT_EQ(Check(parcels_, {Type(22)}), 0);  // no vertical coordinate system
  EXPECT_EQ(Check(parcels_, {Type(4)}), 0);
  EXPECT_EQ(Check(parcels_, {Type(38)}), 0);
}

TEST_F(ImportChecks, AsksForHeightsInAVerticalSystem) {
  // Pipes and mains share one vertical system and drains have another, while all three have Z
  // values, so the vertical system alone tells mains from drains.
  const ITablePtr pipes =
      MakeClass(u"Pipes", qeltGeometryPolyline, true, true, false, true, WithHeights(5703));
  MakeClass(u"Mains", qeltGeometryPolyline, true, true, false, true, WithHeights(5703));
  MakeClass(u"Drains", qeltGeometryPolyline, true, true, false, true, WithHeights(6360));
  // Ditches have the same vertical system as the pipes, so only the lack of Z values can account
  // for their refusal.
  const ITablePtr flat =
      MakeClass(u"Ditches", qeltGeometryPolyline, true, true, false, false, WithHeights(5703));
  EXPECT_EQ(Check(pipes, {Type(22)}), 1);
  EXPECT_EQ(Check(pipes, {Type(30)}), 1);
  EXPECT_EQ(Check(flat, {Type(30)}), 0);  // no Z values
  const auto heights = [&](TextView other) {
    return Check(pipes, {Type(36), {u"featurestocompare", Variant(other)}});
  };
  // Type 36 wants both classes in one vertical system: 5703 with 5703 passes and 5703 with 6360
  // does not. Roads have neither Z values nor a vertical system.
  EXPECT_EQ(heights(u"Mains"), 1);
  EXPECT_EQ(heights(u"Drains"), 0);
  EXPECT_EQ(heights(u"Roads"), 0);
}

TEST_F(ImportChecks, RefusesParametersItCanNotRead) {
  // Without an input filter the answer is a failure, even for a rule that fits.
  EXPECT_EQ(Check(parcels_, {Type(13)}, std::nullopt), E_FAIL);
  // A filter that is there but names an unknown field is an ordinary refusal, 0, unlike the
  // failure code for a filter left out.
  EXPECT_EQ(Check(parcels_, {Type(13)}, u"Missing = 1"), 0);
  EXPECT_EQ(Check(parcels_, {Type(99)}), 0);
  EXPECT_EQ(Check(parcels_, {{u"VettorRuleType", Variant(int32_t{13})}}), 0);
  // The composite flag calls for a name as well: the flag alone is refused, and the same rule
  // passes once it is called `Areas`.
  EXPECT_EQ(Check(parcels_, {Type(13), {u"iscompositerule", Variant(u"true")}}), 0);
  EXPECT_EQ(Check(parcels_, {Type(13),
                             {u"iscompositerule", Variant(u"true")},
                             {u"compositerulename", Variant(u"Areas")}}),
            1);
  // A missing table or missing parameters count as a refusal, not as a failure. Since 0 is also
  // the value of S_OK and 1 that of S_FALSE, an answer of this check must be compared with 1 and
  // not be tested with SUCCEEDED.
  EXPECT_EQ(IsDataVettorRuleValidOnImport(nullptr, MakePropertySet({Type(2)}), 8), 0);
  EXPECT_EQ(IsDataVettorRuleValidOnImport(parcels_, nullptr, 8), 0);
}

TEST_F(ImportChecks, ComparesWithAClassOfTheWorkspace) {
  // The pattern is sent even when it is empty, and the words `within` and `Contains` don't need
  // one.
  const auto relation = [&](TextView word, TextView other, TextView pattern = {}) {
    return Check(parcels_, {Type(3),
                            {u"featurestocompare", Variant(other)},
                            {u"spatialrelation", Variant(word)},
                            {u"customrelation", Variant(pattern)}});
  };
  // The relation is read from the parcels to the other class: a polygon can contain a point but
  // can't lie within one. The two words also show that upper and lower case don't matter.
  EXPECT_EQ(relation(u"within", u"Wells"), 0);
  EXPECT_EQ(relation(u"Contains", u"Wells"), 1);
  // Blanks around the pattern are dropped, which leaves the nine characters of an intersection
  // matrix. `T*F` has only three and is refused.
  EXPECT_EQ(relation(u"relation", u"Wells", u" T*F**F*** "), 1);
  EXPECT_EQ(relation(u"relation", u"Wells", u"T*F"), 0);
  EXPECT_EQ(relation(u"contains", u"Zones"), 0);  // no global id
  EXPECT_TRUE(
      Logged(u"Attribute rules require Global ID field for Features/Rows To Compare 'Zones'"));
  EXPECT_EQ(relation(u"contains", u"Nowhere"), 0);

  const auto sameShape = [&](TextView ignored) {
    return Check(parcels_, {Type(1),
                            {u"featurestocompare", Variant(u"Lots")},
                            {u"ignoreattributes", Variant(ignored)}});
  };
  // A field to ignore has to exist on both sides, and one that the other class lacks refuses the
  // whole list.
  EXPECT_EQ(sameShape(u"Name"), 1);
  EXPECT_EQ(sameShape(u"Name, Code"), 0);  // the lots have no code
  // Wells have a global id, as Lots do, so the shape is what refuses them: points can't equal
  // polygons.
  EXPECT_EQ(Check(parcels_, {Type(1), {u"featurestocompare", Variant(u"Wells")}}), 0);
  // A name qualified as another database would is found unqualified, and kept so.
  const IPropertySetPtr qualified = MakePropertySet(
      {Type(1), {u"featurestocompare", Variant(u"gis.ann.Lots")}, {u"InputFilters", Variant(u"")}});
  EXPECT_EQ(IsDataVettorRuleValidOnImport(parcels_, qualified, 8), 1);
  // The property is set as `featurestocompare` and read here in another case, so its lookup does
  // not depend on case.
  EXPECT_EQ(PropertyOf(qualified, u"featuresToCompare").AsString(), u"Lots");

  const auto tables = [&](TextView comparison) {
    return Check(owners_, {Type(10),
                           {u"featurestocompare", Variant(u"Parcels")},
                           {u"attributecomparison", Variant(comparison)}});
  };
  // Both sides must name an existing field, whatever its case. `Title` is in neither class and is
  // refused on either side, and an empty comparison is refused too.
  EXPECT_EQ(tables(u"Name = name"), 1);
  EXPECT_EQ(tables(u"Name = Title"), 0);
  EXPECT_EQ(tables(u"Title = Name"), 0);
  EXPECT_EQ(tables(u""), 0);

  // Type 25 takes a list of classes, and one class that doesn't fit refuses all of it: Lots pass
  // alone but not together with Zones, which lack a global id.
  EXPECT_EQ(Check(parcels_, {Type(25), {u"featurestocompare", Variant(u"Lots")}}), 1);
  EXPECT_EQ(Check(parcels_, {Type(25), {u"featurestocompare", Variant(u"Wells")}}), 0);
  EXPECT_EQ(Check(parcels_, {Type(25), {u"featurestocompare", Variant(u"Lots,Zones")}}), 0);
  const IPropertySetPtr two = MakePropertySet({Type(25),
                                               {u"featurestocompare", Variant(u" Lots , Parcels")},
                                               {u"InputFilters", Variant(u"")}});
  // The class itself may stand in its own list, as the parcels do here.
  EXPECT_EQ(IsDataVettorRuleValidOnImport(parcels_, two, 8), 1);
  // The list is written back without the blanks around its names, so ` Lots , Parcels` turns into
  // `Lots,Parcels`.
  EXPECT_EQ(PropertyOf(two, u"featurestocompare").AsString(), u"Lots,Parcels");
}

TEST_F(ImportChecks, VerifiesEachClassToCompareWith) {
  const ITablePtr blocks = MakeClass(u"Blocks", qeltGeometryPolygon, true, true, false, false,
                                     MakeSpatialReference(3857));
  MakeClass(u"Tracts", qeltGeometryPolygon, true, true, false, false, MakeSpatialReference(32633));
  // The answer, and the list that the parameters hold after it.
  const auto verify = [&](ITable* primary, const Variant& names,
                          std::vector<qeltGeometryType> allowed = {}) {
    // This calls one step of the import check directly, so its error codes can be seen before they
    // become a plain 0. The property is read only after the call, which shows whether the names
    // were rewritten or left alone.
    const IPropertySetPtr parameters = MakePropertySet({{u"featurestocompare", names}});
    const HRESULT result = VettorUtilities::VerifySecondaryResourceOnImport(
        workspace_.Get(), parameters, IFeatureClassPtr(primary), allowed);
    return std::pair(result, PropertyOf(parameters, u"featurestocompare"));
  };
  const std::vector<qeltGeometryType> areas = {qeltGeometryPolyline, qeltGeometryPolygon};
  const auto [noGlobalId, keptOnRefusal] = verify(parcels_, Variant(u"Lots, Zones"), areas);
  EXPECT_EQ(noGlobalId, kErrorFieldsUnavailable);
  EXPECT_TRUE(
      Logged(u"Attribute rules require Global ID field for Features/Rows To Compare 'Zones'"));
  EXPECT_EQ(keptOnRefusal.AsString(), u"Lots, Zones");  // a refusal leaves the list as it was
  // Wells fail here only because of the list of allowed shapes; with an empty list the same names
  // pass, so empty lifts the limit and does not forbid everything.
  EXPECT_EQ(verify(parcels_, Variant(u"Lots,Wells"), areas).first, E_FAIL);
  EXPECT_EQ(verify(parcels_, Variant(u"Lots,Wells")).first, S_OK);  // any shape
  EXPECT_EQ(verify(parcels_, Variant(u"Nowhere")).first, E_FAIL);
  // The names must come as text; a number is a failure, not an empty list.
  EXPECT_EQ(verify(parcels_, Variant(int32_t{1})).first, E_FAIL);
  // Coordinate systems of one kind on one datum: a projected one and a geographic one never fit.
  EXPECT_EQ(verify(parcels_, Variant(u"Blocks")).first, E_FAIL);
  EXPECT_EQ(verify(blocks, Variant(u"Lots")).first, E_FAIL);
  // Blocks and Tracts have different projected systems and still fit, so the two references need
  // not be equal. The blanks around the name are dropped when it is written back.
  const auto [projected, resolved] = verify(blocks, Variant(u" Tracts "), areas);
  EXPECT_EQ(projected, S_OK);
  EXPECT_EQ(resolved.AsString(), u"Tracts");
  const auto [none, empty] = verify(parcels_, Variant(u""), areas);
  EXPECT_EQ(none, S_OK);
  // With no names to resolve, the property must stay a text and not turn into an empty variant.
  EXPECT_EQ(empty.vt, VT_BSTR);
  EXPECT_EQ(empty.AsString(), u"");
}

TEST_F(ImportChecks, FindsTheRelationshipClassAndTheRoleInIt) {
  Relate(u"Plots", u"Lots");
  Relate(u"Zoning", u"Zones");
  Relate(u"Holdings", u"Owners");
  const auto relationship = [&](ITable* table, TextView name, std::vector<NamedValue> more = {}) {
    // The rule type and the class name go in front of whatever a case adds, so a case lists only
    // what is special to it.
    more.insert(more.begin(), {Type(31), {u"relationshipclass", Variant(name)}});
    return Check(table, more);
  };
  EXPECT_EQ(relationship(parcels_, u"Plots"), 1);
  // Neither the name of the relationship class nor the role depends on case.
  EXPECT_EQ(relationship(parcels_, u"plots", {{u"type", Variant(u"Destination")}}), 1);
  // Relate makes the parcels the destination, so the role `origin` contradicts the class, while
  // `middle` is no role at all.
  EXPECT_EQ(relationship(parcels_, u"Plots", {{u"type", Variant(u"origin")}}), 0);
  EXPECT_EQ(relationship(parcels_, u"Plots", {{u"type", Variant(u"middle")}}), 0);
  EXPECT_EQ(relationship(parcels_, u"Plots", {{u"relationshiprule", Variant(true)}}), 1);
  EXPECT_EQ(relationship(trails_, u"Plots"), 0);  // not one of the trails'
  EXPECT_EQ(relationship(parcels_, u"Nowhere"), 0);
  // An empty name passes, whereas a name that can't be found is refused.
  EXPECT_EQ(relationship(parcels_, u""), 1);
  // The zones have no global ids; the owners are no feature class, so the catalog can't tell.
  EXPECT_EQ(relationship(parcels_, u"Zoning"), 0);
  EXPECT_TRUE(Logged(u"Attribute rules require Global ID field for Relationship Classes 'Zoning'"));
  EXPECT_EQ(relationship(parcels_, u"Holdings"), 0);
}

TEST_F(ImportChecks, AsksAnAttributedRelationshipClassForAGlobalIdOfItsOwn) {
  // Both classes have global ids; the table of "Shares" has none, that of "Deeds" has one.
  Relate(u"Plots", u"Lots");
  // The flag for attributes is set, so the relationship class has a table of its own that holds
  // the given fields. LotID and ParcelID are the keys in that table which refer to the OBJECTID of
  // each class.
  const auto attributed = [&](TextView name, std::vector<IFieldPtr> fields) {
    IRelationshipClassPtr made;
    EXPECT_OK(workspace_.Features()->CreateRelationshipClass(
        name, IObjectClassPtr(workspace_.OpenTable(u"Lots")), IObjectClassPtr(parcels_), u"has",
        u"of", qeltRelCardinalityManyToMany, qeltRelNotificationNone, VARIANT_FALSE, VARIANT_TRUE,
        MakeFields(fields), u"OBJECTID", u"OBJECTID", u"LotID", u"ParcelID", &made));
  };
  attributed(u"Shares", {MakeField(u"Since", qeltFieldTypeInteger)});
  attributed(u"Deeds", {MakeField(u"Since", qeltFieldTypeInteger),
                        MakeField(u"GlobalID", qeltFieldTypeGlobalID)});
  ICatalogSearchPtr catalog;
  ASSERT_OK(KivCatalogUtil::GetCatalog(workspace_.Get(), &catalog));
  // The item is looked up by type and name together, so a case must give the right type even when
  // only the name seems to matter.
  const auto holds = [&](qeltDatasetType type, TextView name) {
    ICatalogItemPtr item;
    EXPECT_OK(catalog->GetItemByName(KivCatalogUtil::CatalogTypeGUID(type), name, &item));
    return VettorUtilities::RelationshipClassItemsHaveGlobalID(catalog, item);
  };
  EXPECT_TRUE(holds(qeltDTRelationshipClass, u"Plots"));
  EXPECT_FALSE(holds(qeltDTRelationshipClass, u"Shares"));
  EXPECT_TRUE(holds(qeltDTRelationshipClass, u"Deeds"));
  // An item of another kind also answers true, so a true answer does not prove that the item is a
  // relationship class.
  EXPECT_TRUE(holds(qeltDTFeatureClass, u"Lots")) << "no relationship class";
}

TEST_F(ImportChecks, ReadsTheFieldsThatTheRuleNames) {
  const auto goal = [&](TextView text) {
    return Check(parcels_, {Type(9), {u"searchgoal", Variant(text)}});
  };
  // A goal gives a field, a number and then a text to look for. One goal may hold several such
  // groups, as the next case does with 2 and 3.
  EXPECT_EQ(goal(u"Name 6 [A-Z]+"), 1);
  EXPECT_EQ(goal(u"Name 2 a Name 3 b c"), 1);
  EXPECT_EQ(goal(u"Code 3 \\d+"), 0);  // not a text field
  // The number has limits: 9 is refused for the same field and a similar pattern that pass with 6.
  EXPECT_EQ(goal(u"Name 9 [A-Z]"), 0);
  EXPECT_EQ(goal(u"Name"), 0);
  EXPECT_TRUE(Logged(u"The 'searchgoal' parameter does not read as fields"));

  EXPECT_EQ(Check(parcels_, {Type(11), {u"compareattributes", Variant(u"Name,Code")}}), 1);
  // It is not enough that a field exists: the class has an OBJECTID, and it is still refused as a
  // field to compare.
  EXPECT_EQ(Check(parcels_, {Type(11), {u"compareattributes", Variant(u"OBJECTID")}}), 0);

  EXPECT_EQ(Check(parcels_, {Type(19), {u"ignoreattributes", Variant(u"Name")}}), 0);
  // One unknown name refuses the list, even though Name itself is a field of the class.
  EXPECT_EQ(Check(parcels_, {Type(18), {u"ignoreattributes", Variant(u"Name,Nope")}}), 0);
  EXPECT_EQ(Check(parcels_, {Type(20), {u"ignoreattributes", Variant(u"name,CODE")}}), 1);
  // The list covers the fields that MakeClass gives the parcels, together with the length and area
  // of the shape. Ignoring them all leaves nothing to compare, whereas `name,CODE` leaves some.
  EXPECT_EQ(Check(parcels_,
                  {Type(20),
                   {u"ignoreattributes", Variant(u"OBJECTID,Name,Shape,GlobalID,Code,Shape_Length,"
                                                 u"Shape_Area")}}),
            0);
}

TEST_F(ImportChecks, PutsTheSystemFieldsIntoTheFieldsToIgnore) {
  const IPropertySetPtr parameters = MakePropertySet({Type(18),
                                                      {u"ignoreattributes", Variant(u"Name")},
                                                      {u"ignoresystemattributes", Variant(u"true")},
                                                      {u"InputFilters", Variant(u"")}});
  // With category 6 the check replaces the text `true` by the names of the system fields, which
  // the next lines read back.
  EXPECT_EQ(IsDataVettorRuleValidOnImport(parcels_, parameters, 6), 1);
  const String fields = PropertyOf(parameters, u"ignoresystemattributes").AsString();
  // Cutting at `,GlobalID` must leave VALIDATIONSTATUS alone, so that field comes first and
  // nothing stands between the two.
  EXPECT_EQ(fields.substr(0, fields.find(u",GlobalID")), u"VALIDATIONSTATUS");
  // Only this stretch of the list is pinned down; what stands around it is left open.
  EXPECT_NE(fields.find(u",OBJECTID,Shape"), String::npos) << ToUtf8(fields);

  // A validation rule keeps the list it has.
  ASSERT_OK(parameters->SetProperty(u"ignoresystemattributes", Variant(u"true")));
  // The first check has overwritten the property, so it is set to `true` again before this one.
  // Otherwise the test would start from the expanded list and could not tell whether category 8
  // expands it.
  EXPECT_EQ(IsDataVettorRuleValidOnImport(parcels_, parameters, 8), 1);
  EXPECT_EQ(PropertyOf(parameters, u"ignoresystemattributes").AsString(), u"true");
}

TEST_F(ImportChecks, FitsCalibrationToWhatTheRouteServiceSays) {
  const auto monotonicity = [&](ITable* table, TextView evaluation, bool isRoute = false,
                                TextView method = {}, TextView offset = {}) {
    // Every parameter is sent, even when it is empty or false, because leaving some out is a
    // refusal in itself, as the call with only the evaluation type shows.
    return Check(table, {Type(5),
                         {u"monotonicityevaluationtype", Variant(evaluation)},
                         {u"nonmonotonicaserror", Variant(true)},
                         {u"ignoreduplicatemeasure", Variant(false)},
                         {u"islrsroute", Variant(isRoute)},
                         {u"calibratingmethod", Variant(method)},
                         {u"calibrationoffset", Variant(offset)}});
  };
  // Without the host's service nothing can be told of routes.
  EXPECT_EQ(monotonicity(roads_, u"evaluatem"), 0);
  // The message quotes the expression that failed, so rewording that expression means changing the
  // text expected here.
  EXPECT_TRUE(Logged(u"MivCore::FindService(__uuidof(ILocationReferencingSharedService)"));

  // Empty texts describe a table that is in no route network. This registration lasts to the end
  // of the test, but a later one takes its place for as long as that one lives.
  const MivCore::ServiceRegistration plain(ILocationReferencingSharedService::kId,
                                           MakeObject<RouteService>(u"", u"", u""));
  EXPECT_EQ(monotonicity(roads_, u"EvaluateM"), 1);
  EXPECT_EQ(monotonicity(trails_, u"evaluatem"), 0);  // no M values
  EXPECT_EQ(monotonicity(roads_, u"evaluatez"), 0);
  EXPECT_EQ(monotonicity(parcels_, u"evaluatem"), 0);
  // A table outside a network has no calibrating method, so naming one refuses a rule that passed
  // without it.
  EXPECT_EQ(monotonicity(roads_, u"evaluatem", false, u"Length"), 0);
  EXPECT_EQ(Check(roads_, {Type(5), {u"monotonicityevaluationtype", Variant(u"evaluatem")}}), 0);

  {
    // Any success of the service tells the network; only a failure stops the check.
    const MivCore::ServiceRegistration partial(
        ILocationReferencingSharedService::kId,
        MakeObject<RouteService>(u"Streets", u"Length", u"0", S_FALSE));
    // The method is compared without regard to case: `length` from the rule matches `Length` from
    // the service.
    EXPECT_EQ(monotonicity(roads_, u"evaluatem", true, u"length", u"0"), 1);
  }
  {
    const MivCore::ServiceRegistration failing(
        ILocationReferencingSharedService::kId,
        MakeObject<RouteService>(u"Streets", u"Length", u"0", E_FAIL));
    // The service still fills in the same texts as in the block above, so the failure code alone
    // turns the answer from 1 to 0.
    EXPECT_EQ(monotonicity(roads_, u"evaluatem", true, u"length", u"0"), 0);
    EXPECT_TRUE(Logged(u"ipLRSS->GetLrsInfoForNetwork(ipRouteTable, &lrsNetworkInfo) FAILED"));
  }
  {
    // An offset that is no number, the network's or the rule's, is an invalid offset.
    const MivCore::ServiceRegistration odd(
        ILocationReferencingSharedService::kId,
        MakeObject<RouteService>(u"Streets", u"Length", u"none"));
    // Cleared so that the message expected below can come only from this check.
    logged_.clear();
    EXPECT_EQ(monotonicity(roads_, u"evaluatem", true, u"length", u"0"), 0);
    EXPECT_TRUE(Logged(u"The 'calibrationoffset' parameter is invalid for this LrsRoute feature"));
  }
  // From here on the table belongs to the network `Streets`, and the rule's method and offset are
  // held against `Length` and `0`.
  const MivCore::ServiceRegistration routes(ILocationReferencingSharedService::kId,
                                            MakeObject<RouteService>(u"Streets", u"Length", u"0"));
  logged_.clear();
  EXPECT_EQ(monotonicity(roads_, u"evaluatem", true, u"length", u"two"), 0);
  EXPECT_TRUE(Logged(u"The 'calibrationoffset' parameter is invalid for this LrsRoute feature"));
  // The route flag, the method and the offset all agree with the service, which makes this the one
  // call with this service that passes.
  EXPECT_EQ(monotonicity(roads_, u"evaluatem", true, u"length", u"0"), 1);
  // 2.5 is a proper number but not the network's 0, so it is refused for its value, where `two`
  // was refused for its form.
  EXPECT_EQ(monotonicity(roads_, u"evaluatem", true, u"length", u"2.5"), 0);
  EXPECT_TRUE(Logged(u"The 'calibrationoffset' parameter is invalid for this LrsRoute feature"));
  EXPECT_EQ(monotonicity(roads_, u"evaluatem", true, u"Measure", u"0"), 0);
  // A table that is in a network must be declared a route; the right method and offset don't make
  // up for the flag.
  EXPECT_EQ(monotonicity(roads_, u"evaluatem", false, u"length", u"0"), 0);
  EXPECT_TRUE(Logged(u"The 'islrsroute' parameter is invalid for the LrsRoute feature class"));

  // Every condition that fails is told, not only the first.
  logged_.clear();
  // Three things disagree at once: the flag is false for a table in a network, `Measure` is not
  // `Length`, and 2.5 is not 0. The log was cleared just before, so all three messages belong to
  // this one call.
  EXPECT_EQ(monotonicity(roads_, u"evaluatem", false, u"Measure", u"2.5"), 0);
  EXPECT_TRUE(Logged(u"The 'islrsroute' parameter is invalid for the LrsRoute feature class"));
  EXPECT_TRUE(Logged(u"The 'calibratingmethod' parameter is invalid for this LrsRoute feature"));
  EXPECT_TRUE(Logged(u"The 'calibrationoffset' parameter is invalid for this LrsRoute feature"));
  logged_.clear();
  // Leaves out the three route parameters and asks to ignore duplicate measures while evaluating
  // Z. These are separate faults in the rule, and both are expected in the log.
  EXPECT_EQ(Check(roads_, {Type(5),
                           {u"monotonicityevaluationtype", Variant(u"evaluatez")},
                           {u"nonmonotonicaserror", Variant(true)},
                           {u"ignoreduplicatemeasure", Variant(true)}}),
            0);
  EXPECT_TRUE(Logged(u"'ignoreduplicatemeasure=true' only in case of"));
  EXPECT_TRUE(Logged(u"One or more of the following is not defined: 'islrsroute'"));
}

TEST_F(ImportChecks, FindsTheFieldsOfEventsAndRoutes) {
  // The check asks only that each field exists, whatever its type.
  const std::vector<NamedValue> named = {
      {u"eventfromrouteid", Variant(u"Name")}, {u"eventfrommeasure", Variant(u"Code")},
      {u"eventtomeasure", Variant(u"Code")},   {u"eventfromdate", Variant(u"Name")},
      {u"eventtodate", Variant(u"Code")},      {u"routeid", Variant(u"Name")},
      {u"routefromdate", Variant(u"Name")},    {u"routetodate", Variant(u"Code")},
  };
  const auto events = [&](ITable* table, TextView left, std::vector<NamedValue> more = {}) {
    std::vector<NamedValue> fields = {Type(32), {u"featurestocompare", Variant(u"Roads")}};
    // Skips the one field called `left`, so a case can test the lack of a single name. An empty
    // `left` matches none of them and keeps all eight.
    for (const NamedValue& field : named) {
      if (field.first != left) fields.push_back(field);
    }
    // Check sets the properties in order, so a value appended here replaces an earlier one of the
    // same name: `eventtodate` with `X` takes the place of `Code`.
    fields.insert(fields.end(), more.begin(), more.end());
    return Check(table, fields);
  };
  // The first cases vary the class alone: points and lines can hold events, polygons can't. After
  // them each case leaves out or overrides a single field, so a wrong answer points to that field.
  const struct {
    ITable* table;
    TextView left;
    std::vector<NamedValue> more;
    int32_t expected;
  } cases[] = {
      {wells_, u"", {}, 1},
      {trails_, u"", {}, 1},
      {parcels_, u"", {}, 0},
      // Each field must be named, the dates too.
      {wells_, u"eventfromrouteid", {}, 0},
      {wells_, u"eventtomeasure", {}, 0},
      {wells_, u"eventfromdate", {}, 0},
      {wells_, u"eventtodate", {}, 0},
      {wells_, u"routeid", {}, 0},
      {wells_, u"routefromdate", {}, 0},
      {trails_, u"routetodate", {}, 0},
      // A field that the class lacks; the route id where events end is checked when given.
      {wells_, u"", {{u"eventtodate", Variant(u"X")}}, 0},
      {wells_, u"", {{u"eventtorouteid", Variant(u"Name")}}, 1},
      {wells_, u"", {{u"eventtorouteid", Variant(u"X")}}, 0},
      {wells_, u"", {{u"routetodate", Variant(u"X")}}, 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(events(cases[i].table, cases[i].left, cases[i].more), cases[i].expected)
        << "case " << i;
  }
  // Routes are lines.
  EXPECT_EQ(events(wells_, u"", {{u"featurestocompare", Variant(u"Parcels")}}), 0);
  EXPECT_TRUE(Logged(u"The route class 'Parcels' of the events is no polyline class"));
  // Overlay events are known only to an enterprise database.
  EXPECT_EQ(Check(roads_, {Type(7)}), 0);
}

TEST_F(ImportChecks, FindsOverlayEventsAndTheirFieldsInAnEnterpriseDatabase) {
  // The catalog keeps no record of a field that says no more than its name and type, as the
  // events' measure; their route field has an alias.
  IFieldEditPtr routeName = MakeField(u"RouteName", qeltFieldTypeString, {.length = 32});
  ASSERT_OK(routeName->put_AliasName(u"Route name"));
  IFeatureClassPtr events;
  ASSERT_OK(workspace_.Features()->CreateFeatureClass(
      u"Events",
      MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
                  routeName, MakeField(u"Measure", qeltFieldTypeDouble),
                  MakeGeometryField(u"Shape", qeltGeometryPolyline, reference_)}),
      nullptr, nullptr, qeltFTSimple, u"Shape", {}, &events));
  // Events are created in the temporary workspace, and the server passes on that workspace's
  // catalog and classes. That is how a check on the server's routes finds them by name.
  const auto server = MakeObject<ServerDatabase>(workspace_.Get());
  const ITablePtr routes(MakeObject<ServerRoutes>(server, true));
  const MivCore::ServiceRegistration service(ILocationReferencingSharedService::kId,
                                             MakeObject<RouteService>(u"Streets", u"Length", u"0"));

  const auto overlay = [&](ITable* table, TextView names, TextView fields, TextView goal,
                           IPropertySet** kept = nullptr) {
    const IPropertySetPtr parameters =
        MakePropertySet({Type(7),
                         {u"SelectedOverlayEventNames", Variant(names)},
                         {u"QueryFullyQualifiedFields", Variant(fields)},
                         {u"searchgoal", Variant(goal)},
                         {u"InputFilters", Variant(u"")}});
    // Detaching a second pointer gives the caller a reference of its own, while `parameters` keeps
    // its own. It is handed over before the check runs, yet it shows what the check writes,
    // because both refer to the same set.
    if (kept) *kept = IPropertySetPtr(parameters).Detach();
    return IsDataVettorRuleValidOnImport(table, parameters, 8);
  };
  IPropertySetPtr parameters;
  EXPECT_EQ(
      overlay(routes, u"Events", u"other.bob.Events.RouteName", u"RouteName = 'A'", &parameters),
      1);
  // The database and the owner are replaced by those of this connection, `gis` and `ann`, while
  // the class and the field stay. A rule made in another database is thus fitted to this one.
  EXPECT_EQ(PropertyOf(parameters, u"QueryFullyQualifiedFields").AsString(),
            u"gis.ann.Events.RouteName");
  EXPECT_EQ(PropertyOf(parameters, u"SelectedOverlayEventNames").AsString(), u"Events");
  // The event names may be empty as long as the qualified fields resolve. Both fields in the goal
  // are among those listed, and two comparisons joined by AND are accepted.
  EXPECT_EQ(overlay(routes, u"", u"a.b.Events.RouteName, a.b.Events.Measure",
                    u"RouteName = 'A' AND Measure > 2"),
            1);

  EXPECT_EQ(overlay(routes, u"Zones", u"", u""), 0);
  EXPECT_TRUE(Logged(u"Attribute rules require Global ID field for Overlay Events 'Zones'"));
  // The class is found, but `Name` is not one of its fields: Events have RouteName instead.
  EXPECT_EQ(overlay(routes, u"Events", u"x.y.Events.Name", u""), 0);
  EXPECT_TRUE(Logged(u"!VettorUtilities::FieldExist(ipFieldInfos, BString(unqName))"));
  // With two parts the class is `Nowhere` and the field RouteName, and the search of the catalog
  // for that class is what fails.
  EXPECT_EQ(overlay(routes, u"Events", u"Nowhere.RouteName", u""), 0);
  EXPECT_TRUE(
      Logged(u"((ICatalogSearchPtr)ipKIVCatalog)->GetItemByName(KivCatalogUtil::"
             u"CatalogTypeGUID(qeltDTFeatureClass), BString(fcName)"));
  // A field in the goal must be among the listed ones; `Other` is not, so the search through the
  // resolved names comes to its end.
  EXPECT_EQ(overlay(routes, u"Events", u"a.b.Events.RouteName", u"Other = 'A'"), 0);
  EXPECT_TRUE(Logged(u"iterator == unqualifiedResolvedFieldNames.cend()"));
  // The field is a listed one this time, but a negated condition can't be taken apart into
  // comparisons, so the goal is refused as a whole.
  EXPECT_EQ(overlay(routes, u"Events", u"a.b.Events.RouteName", u"NOT (RouteName = 'A')"), 0);
  EXPECT_TRUE(Logged(u"FAILED(VettorUtilities::GetClausesListFromQuery(query, clauses))"));
  // These routes differ from the ones above only in having no M values.
  EXPECT_EQ(overlay(ITablePtr(MakeObject<ServerRoutes>(server, false)), u"Events", u"", u""), 0);
  EXPECT_TRUE(Logged(u"hasMs != VARIANT_TRUE"));

  // Overlay events take the service's S_OK alone.
  EXPECT_EQ(overlay(routes, u"Events", u"", u""), 1);
  // The texts are the same as those of `service`, so S_FALSE alone makes the difference. The
  // calibration check accepts that same answer, and the two must not be made alike by mistake.
  const MivCore::ServiceRegistration partial(
      ILocationReferencingSharedService::kId,
      MakeObject<RouteService>(u"Streets", u"Length", u"0", S_FALSE));
  logged_.clear();
  EXPECT_EQ(overlay(routes, u"Events", u"", u""), 0);
  EXPECT_TRUE(Logged(u"ipLRSS->GetLrsInfoForNetwork(ipRouteTable, &lrsNetworkInfo) FAILED"));
}

TEST(SpatialRelations, NameAndFitTheRelations) {
  qeltSpatialRelEnum relation = qeltSpatialRelIntersects;
  ASSERT_OK(GetSpatialRelEnumValueFromString(u"Contains", &relation));
  EXPECT_EQ(relation, qeltSpatialRelContains);
  // The call succeeds for `disjoint` but gives the undefined relation, overwriting what the
  // variable held. A caller therefore has to look at the relation as well as at the result.
  ASSERT_OK(GetSpatialRelEnumValueFromString(u"disjoint", &relation));
  EXPECT_EQ(relation, qeltSpatialRelUndefined);
  // An empty word is a bad argument, and a missing place for the answer is a bad pointer; neither
  // counts as an undefined relation.
  EXPECT_EQ(GetSpatialRelEnumValueFromString(TextView(), &relation), E_INVALIDARG);
  EXPECT_EQ(GetSpatialRelEnumValueFromString(u"within", nullptr), E_POINTER);

  const struct {
    qeltSpatialRelEnum relation;
    // The order matters: with `own` a polygon and `other` a point, contains fits and within does
    // not, and swapping the shapes makes within fit.
    qeltGeometryType own, other;
    bool fits;
  } cases[] = {
      {qeltSpatialRelWithin, qeltGeometryPolygon, qeltGeometryPoint, false},
      {qeltSpatialRelContains, qeltGeometryPolygon, qeltGeometryPoint, true},
      {qeltSpatialRelWithin, qeltGeometryPoint, qeltGeometryPolygon, true},
      {qeltSpatialRelTouches, qeltGeometryPoint, qeltGeometryPoint, false},
      {qeltSpatialRelTouches, qeltGeometryPoint, qeltGeometryMultipoint, true},
      {qeltSpatialRelOverlaps, qeltGeometryMultipoint, qeltGeometryMultipoint, true},
      {qeltSpatialRelOverlaps, qeltGeometryPolyline, qeltGeometryPolygon, false},
      {qeltSpatialRelCrosses, qeltGeometryPolygon, qeltGeometryPolyline, true},
      {qeltSpatialRelCrosses, qeltGeometryPolygon, qeltGeometryPolygon, false},
      {qeltSpatialRelEnvelopeIntersects, qeltGeometryPoint, qeltGeometryPoint, false},
      {qeltSpatialRelRelation, qeltGeometryEnvelope, qeltGeometryPoint, true},
      {qeltSpatialRelRelation, qeltGeometryNull, qeltGeometryPoint, false},
      {qeltSpatialRelIntersects, qeltGeometryEnvelope, qeltGeometryPoint, false},
  };
  for (const auto& [relation, own, other, fits] : cases) {
    EXPECT_EQ(IsSpatialRelationshipCompatible(relation, own, other), fits)
        << relation << " " << own << " " << other;
  }
}

TEST(QualityNumbers, ReadTheWholeTextInTheInvariantForm) {
  EXPECT_EQ(VettorUtilities::StringToDouble(u"0.25"), 0.25);
  EXPECT_EQ(VettorUtilities::StringToDouble(u"+2e3"), 2000.0);
  EXPECT_EQ(VettorUtilities::StringToDouble(u"-infinity"),
            -std::numeric_limits<double>::infinity());
  // NaN is not equal to itself, so it can't be compared like the others. A refused text would
  // become 0 here and fail the test too.
  EXPECT_TRUE(std::isnan(VettorUtilities::StringToDouble(u"NaN").value_or(0)));
  // Nothing may be left over or added: a comma, a blank at either end, a second sign or a
  // hexadecimal prefix each refuse the text, although a single plus sign is allowed above.
  for (const TextView text : {u"1,5", u"", u" 1", u"1 ", u"+-1", u"0x10", u"two"}) {
    EXPECT_FALSE(VettorUtilities::StringToDouble(text)) << ToUtf8(text);
  }
}

TEST(WhereClauseComparisons, ListTheComparisonsOfAndAndOrTerms) {
  std::vector<QueryBuilderClause> clauses;
  ASSERT_OK(VettorUtilities::ExtractWhereClauseComparisons(u"A = 1 AND (B > 2 OR C < 3)", clauses));
  // Stops the test on a wrong count, because the loop below uses the position in `clauses` as an
  // index into `expected`.
  ASSERT_EQ(clauses.size(), 3u);
  // The list is flat and drops the parentheses, so three comparisons come out in the order of the
  // text. A and B carry connector 15, and C, which follows the OR, carries 16.
  const struct {
    const char16_t* field;
    int32_t connector, comparison;
    const char16_t* value;
  } expected[] = {{u"A", 15, 1, u"1"}, {u"B", 15, 6, u"2"}, {u"C", 16, 4, u"3"}};
  for (size_t i = 0; i < clauses.size(); ++i) {
    EXPECT_EQ(clauses[i].field, expected[i].field);
    EXPECT_EQ(clauses[i].connector, expected[i].connector);
    EXPECT_EQ(clauses[i].comparison, expected[i].comparison);
    EXPECT_EQ(clauses[i].value, expected[i].value);
  }

  clauses.clear();
  ASSERT_OK(VettorUtilities::ExtractWhereClauseComparisons(u"5 < D", clauses));
  ASSERT_EQ(clauses.size(), 1u);
  EXPECT_EQ(clauses[0].field, u"D");
  // With the value on the left the comparison is turned round: `5 < D` is stored as D greater than
  // 5, hence 6 as for `B > 2` and not 4 as for `C < 3`.
  EXPECT_EQ(clauses[0].comparison, 6);
  // A comparison that stands alone is joined to nothing and has connector 0.
  EXPECT_EQ(clauses[0].connector, 0);

  clauses.clear();
  ASSERT_OK(VettorUtilities::ExtractWhereClauseComparisons(u"", clauses));
  // An empty clause is a success that yields no comparisons, not a failure.
  EXPECT_TRUE(clauses.empty());
  // None of these is a plain field compared with a value: one is negated, one is a range, one has
  // no field, one breaks off, and one wraps the field in a function. Each must fail rather than
  // give a partial list as a success.
  for (const char16_t* clause :
       {u"NOT (A = 1)", u"A BETWEEN 1 AND 2", u"1 = 1", u"A = (", u"UPPER(A) = 'X'"}) {
    EXPECT_EQ(VettorUtilities::ExtractWhereClauseComparisons(clause, clauses), E_FAIL)
        << ToUtf8(clause);
  }
}

}  // namespace
}  // namespace morvath::AttributeRuleUtil
