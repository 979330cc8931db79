// Relationship classes made inside a feature dataset: where they are recorded, that they open
// from there and relate rows, and that deleting the dataset leaves nothing of them behind.

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "morvath/catalog/elements/element_builders.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/catalog/catalog_workspace.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/relationship_class_element.h"
#include "morvath/model/datasets/class_containers.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/relationships.h"
#include "morvath/model/relationships/relationship.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/workspace/dataset.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

// Creates relationship classes between two feature classes of one dataset and checks them through
// the open workspace, after a reopen and, for deletion, in the stored tables. The fixture first
// makes the dataset with its two classes; a test then makes the relationship class through the
// dataset, at the workspace root or from an element. Reopen drops the fixture's pointers and
// fetches them again, so what a test sees afterwards comes from storage. The test parameter pairs
// a schema form with this kind, which decides the cardinality and keys wherever Attributed() is
// asked.
enum class Kind { kSimple, kAttributed };

// Passed as the parent id only under the older tables, where the call is expected to fail for want
// of a catalog, whatever id it gets.
constexpr GUID kSomeGuid = "{6F1C2A34-5B7D-4E8F-9A0B-1C2D3E4F5A6B}"_guid;

class RelationshipClassesInDatasets : public testing::TestWithParam<std::tuple<SchemaForm, Kind>> {
 protected:
  void SetUp() override {
    ASSERT_OK(workspace_.Features()->CreateFeatureDataset(u"Grid", MakeSpatialReference(3857),
                                                          &dataset_));
    // TAG and POLE_TAG have the same type and length, so a pole's key fits the line's field whole.
    poles_ = CreateIn(u"Poles", MakeField(u"TAG", qeltFieldTypeString, {.length = 16}));
    lines_ = CreateIn(u"Lines", MakeField(u"POLE_TAG", qeltFieldTypeString, {.length = 16}));
  }

  // Helpers that return a value use EXPECT_OK, because gtest's ASSERT macros return void and
  // compile only in void functions. A failed creation is therefore reported here, and the test
  // runs on.
  IFeatureClassPtr CreateIn(TextView name, const IFieldPtr& key) {
    IFeatureClassPtr made;
    EXPECT_OK(dataset_->CreateFeatureClass(
        name,
        MakeFields({MakeOIDField(u"OBJECTID"), key,
                    MakeGeometryField(u"Shape", qeltGeometryPoint, nullptr)}),
        nullptr, nullptr, qeltFTSimple, u"Shape", {}, &made));
    return made;
  }

  bool Attributed() const { return std::get<1>(GetParam()) == Kind::kAttributed; }

  // The simple kind is one-to-many and needs only TAG and POLE_TAG, so the two destination keys
  // stay empty. The attributed kind is many-to-many and also names OBJECTID and LINE_ID for the
  // destination side. A failure is not reported here: callers must check the returned pointer or
  // pass `result`, since one test expects a refusal.
  IRelationshipClassPtr Create(TextView name, IObjectClass* origin, IObjectClass* destination,
                               HRESULT* result = nullptr) {
    IRelationshipClassPtr created;
    const HRESULT made = IRelationshipClassContainerPtr(dataset_)->CreateRelationshipClass(
        name, origin, destination, u"carries", u"hangs from",
        Attributed() ? qeltRelCardinalityManyToMany : qeltRelCardinalityOneToMany,
        qeltRelNotificationNone, VARIANT_FALSE, ToVariantBool(Attributed()), nullptr, u"TAG",
        Attributed() ? u"OBJECTID" : u"", u"POLE_TAG", Attributed() ? u"LINE_ID" : u"", &created);
    if (result) *result = made;
    return created;
  }

  IObjectPtr Insert(IFeatureClass* featureClass, TextView keyField, TextView key) {
    IFeaturePtr feature;
    EXPECT_OK(featureClass->CreateFeature(&feature));
    EXPECT_OK(PutValueNamed(feature, keyField, Variant(key)));
    EXPECT_OK(feature->Store());
    return IObjectPtr(feature);
  }

  // A null set counts as no related objects. Ids come in the order the set yields them, so a
  // comparison with more than one id would first need sorting.
  static std::vector<int64_t> RelatedIds(IRelationshipClass* relationships, IObject* object) {
    ISetPtr related;
    EXPECT_OK(relationships->GetObjectsRelatedToObject(object, &related));
    std::vector<int64_t> ids;
    if (!related) return ids;
    related->Reset();
    IUnknownPtr next;
    while (related->Next(&next) == S_OK && next) {
      ids.push_back(ValueOf(IRowPtr(next), &IRow::get_OID));
      // Cleared on each turn, so that the loop's test of `next` sees only what the latest call
      // delivered.
      next = nullptr;
    }
    return ids;
  }

  // Joins the names with commas, so a class listed twice would read "Carries,Carries" and fail a
  // comparison with "Carries". A null enumerator gives an empty text.
  static String NamesOf(IEnumRelationshipClass* classes) {
    String names;
    IRelationshipClassPtr next;
    while (classes && classes->Next(&next) == S_OK && next) {
      if (!names.empty()) names += u",";
      names += NameOf(IDatasetPtr(next));
      next = nullptr;
    }
    return names;
  }

  String ListedInDataset() const {
    IEnumRelationshipClassPtr listed;
    if (FAILED(IRelationshipClassContainerPtr(dataset_)->get_RelationshipClasses(&listed))) {
      // Differs from the empty text of an empty list, so a listing that fails can't pass for a
      // dataset without relationship classes.
      return u"?";
    }
    return NamesOf(listed);
  }

  // The fixture's pointers are released before the workspace reopens, then fetched anew by name. A
  // test must drop its own relationship class pointer first if it wants to see the stored state
  // rather than the object it already holds.
  void Reopen() {
    dataset_ = nullptr;
    poles_ = nullptr;
    lines_ = nullptr;
    workspace_.Reopen();
    ASSERT_OK(workspace_.Features()->OpenFeatureDataset(u"Grid", &dataset_));
    ASSERT_OK(workspace_.Features()->OpenFeatureClass(u"Poles", &poles_));
    ASSERT_OK(workspace_.Features()->OpenFeatureClass(u"Lines", &lines_));
  }

  // Declared before the pointers into it: members are destroyed in reverse order, so these are
  // released before the workspace goes.
  TempWorkspace workspace_{std::get<0>(GetParam())};
  IFeatureDatasetPtr dataset_;
  IFeatureClassPtr poles_, lines_;
};

TEST_P(RelationshipClassesInDatasets, BelongsToTheDatasetAndRelatesItsClassesAfterReopening) {
  IRelationshipClassPtr carries =
      Create(u"Carries", IObjectClassPtr(poles_), IObjectClassPtr(lines_));
  ASSERT_TRUE(carries);
  // Compares the pointers: the class must give back the very dataset object it was made in, not
  // another one of the same name.
  EXPECT_EQ(ObjectOf(carries, &IRelationshipClass::get_FeatureDataset), dataset_);
  EXPECT_EQ(ListedInDataset(), u"Carries");

  // The apostrophe makes the key one that must be quoted wherever it enters SQL text.
  const IObjectPtr pole = Insert(poles_, u"TAG", u"P'1");
  // The line starts with an empty key, so only CreateRelationship below can tie it to the pole.
  const IObjectPtr line = Insert(lines_, u"POLE_TAG", u"");
  Insert(lines_, u"POLE_TAG", u"");  // related to nothing
  IRelationshipPtr relationship;
  ASSERT_OK(carries->CreateRelationship(pole, line, &relationship));
  const std::vector<int64_t> lineId = {ValueOf(IRowPtr(line), &IRow::get_OID)};
  EXPECT_EQ(RelatedIds(carries, pole), lineId);

  carries = nullptr;
  relationship = nullptr;
  Reopen();
  ASSERT_OK(workspace_.Features()->OpenRelationshipClass(u"Carries", &carries));
  EXPECT_EQ(NameOf(IDatasetPtr(ObjectOf(carries, &IRelationshipClass::get_FeatureDataset))),
            u"Grid");
  EXPECT_EQ(ListedInDataset(), u"Carries");
  IFeaturePtr reread;
  // The pole is read again through the reopened class; from the old row only its object id is
  // taken.
  ASSERT_OK(poles_->GetFeature(ValueOf(IRowPtr(pole), &IRow::get_OID), &reread));
  EXPECT_EQ(RelatedIds(carries, IObjectPtr(reread)), lineId);
}

TEST_P(RelationshipClassesInDatasets, MovesInFromTheRootAndStaysAfterReopening) {
  IRelationshipClassPtr made;
  // The same arguments as in Create, but given to the workspace instead of the dataset. The class
  // therefore starts at the root, although both of its ends lie in the dataset.
  ASSERT_OK(workspace_.Features()->CreateRelationshipClass(
      u"Carries", IObjectClassPtr(poles_), IObjectClassPtr(lines_), u"carries", u"hangs from",
      Attributed() ? qeltRelCardinalityManyToMany : qeltRelCardinalityOneToMany,
      qeltRelNotificationNone, VARIANT_FALSE, ToVariantBool(Attributed()), nullptr, u"TAG",
      Attributed() ? u"OBJECTID" : u"", u"POLE_TAG", Attributed() ? u"LINE_ID" : u"", &made));
  EXPECT_FALSE(ObjectOf(made, &IRelationshipClass::get_FeatureDataset));
  EXPECT_EQ(ListedInDataset(), u"");

  // The object already open must report its new dataset at once; the reopening below shows that
  // the move was stored too.
  ASSERT_OK(IDatasetContainerPtr(dataset_)->AddDataset(IDatasetPtr(made)));
  EXPECT_EQ(ObjectOf(made, &IRelationshipClass::get_FeatureDataset), dataset_);
  made = nullptr;
  Reopen();
  ASSERT_OK(workspace_.Features()->OpenRelationshipClass(u"Carries", &made));
  EXPECT_EQ(NameOf(IDatasetPtr(ObjectOf(made, &IRelationshipClass::get_FeatureDataset))), u"Grid");
  EXPECT_EQ(ListedInDataset(), u"Carries");
}

TEST_P(RelationshipClassesInDatasets, RefusesTwoClassesThatLieElsewhere) {
  const ITablePtr owners = workspace_.CreateTable(
      u"Owners", {MakeOIDField(u"OBJECTID"), MakeField(u"TAG", qeltFieldTypeString)});
  // Owners and Deeds have the key fields that Create names for either kind, so the refusal is
  // about where the tables lie, not about a missing field.
  const ITablePtr deeds = workspace_.CreateTable(
      u"Deeds", {MakeOIDField(u"OBJECTID"), MakeField(u"POLE_TAG", qeltFieldTypeString),
                 MakeField(u"LINE_ID", qeltFieldTypeInteger)});
  HRESULT result = S_OK;
  EXPECT_FALSE(Create(u"Holds", IObjectClassPtr(owners), IObjectClassPtr(deeds), &result));
  EXPECT_EQ(result, kErrorRelationshipClassOutsideDataset);
  IRelationshipClassPtr missing;
  EXPECT_TRUE(FAILED(workspace_.Features()->OpenRelationshipClass(u"Holds", &missing)));
}

// A parent is named by its catalog item, which must be a feature dataset; the older tables have no
// items to name one by.
TEST_P(RelationshipClassesInDatasets, RefusesAParentThatIsNoFeatureDataset) {
  // The element is one-to-many for both kinds, since this test doesn't ask Attributed().
  IDERelationshipClassEx2Ptr element;
  KivCoreUtil::DERelationshipClassFromArgumentList(
      u"\\Grid\\Carries", u"Carries", u"Poles", u"Lines", u"carries", u"hangs from",
      qeltRelCardinalityOneToMany, qeltRelNotificationNone, VARIANT_FALSE, VARIANT_FALSE,
      VARIANT_FALSE, nullptr, u"TAG", u"OBJECTID", u"POLE_TAG", {}, &element);
  ASSERT_TRUE(element);
  const bool inCatalog = std::get<0>(GetParam()) == SchemaForm::kCatalog;
  // With a catalog, the id is that of a real item of the wrong type, the feature class Poles, so
  // looking up the id alone is not enough to refuse it.
  const GUID parent =
      inCatalog ? ValueOf(IDatasetImplPtr(poles_), &IDatasetImpl::get_CatalogID) : kSomeGuid;
  IRelationshipClassPtr made;
  EXPECT_EQ(workspace_.As<ICatalogWorkspaceImpl>()->CreateRelationshipClassFromElement(
                IDataElementPtr(element), u"Carries", VARIANT_TRUE, parent, &made),
            inCatalog ? kErrorDatasetNotFound : kErrorRequiresCatalogSchema);
  EXPECT_FALSE(made);
  IRelationshipClassPtr missing;
  EXPECT_TRUE(FAILED(workspace_.Features()->OpenRelationshipClass(u"Carries", &missing)));
}

TEST_P(RelationshipClassesInDatasets, DeletingTheDatasetLeavesNothingOfThem) {
  ASSERT_TRUE(Create(u"Carries", IObjectClassPtr(poles_), IObjectClassPtr(lines_)));
  Reopen();  // so that the class is known only from what was stored
  ASSERT_OK(IDatasetPtr(dataset_)->Delete());
  dataset_ = nullptr;
  poles_ = nullptr;
  lines_ = nullptr;

  // The first turn asks the workspace that did the deleting, where something kept in memory could
  // still answer; the second asks a reopened one, which has only the stored state.
  for (bool reopened : {false, true}) {
    if (reopened) workspace_.Reopen();
    IRelationshipClassPtr missing;
    EXPECT_TRUE(FAILED(workspace_.Features()->OpenRelationshipClass(u"Carries", &missing)))
        << "reopened: " << reopened;
  }
  // Looks for a table under the relationship class's own name. PlainSql returns its result as
  // text, hence "0" in quotes.
  EXPECT_EQ(workspace_.PlainSql(
                "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'Carries'"),
            "0");
  // The older tables must hold no relationship class at all, as the test made just one. The
  // catalog's items are asked for by name, which also covers the dataset and its two feature
  // classes.
  if (std::get<0>(GetParam()) == SchemaForm::kPerKind) {
    EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM KIV_RelClasses"), "0");
  } else {
    EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM KIV_Items WHERE Name IN "
                                  "('Carries', 'Grid', 'Poles', 'Lines')"),
              "0");
  }
}

INSTANTIATE_TEST_SUITE_P(, RelationshipClassesInDatasets,
                         testing::Combine(testing::ValuesIn(kBothSchemaForms),
                                          testing::Values(Kind::kSimple, Kind::kAttributed)));

}  // namespace
}  // namespace morvath
