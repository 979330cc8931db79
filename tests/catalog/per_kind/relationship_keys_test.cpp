#include <gtest/gtest.h>

#include "morvath/catalog/per_kind/relationships/relationship_indexes.h"
#include "morvath/catalog/per_kind/relationships/relationship_keys.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/errors/editing.h"
#include "morvath/model/errors/fields.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/format.h"
#include "support/errors.h"
#include "support/stub_class.h"
#include "support/temp_workspace.h"

namespace morvath::KivCoreUtil {
namespace {

/// A class with the id 12 that keeps the indexes it is given.
class IndexedClass : public StubClass {
 public:
  explicit IndexedClass(TextView name)
      : StubClass(MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"Plot", qeltFieldTypeInteger),
                              MakeField(u"Share", qeltFieldTypeDouble)})),
        name_(name) {}

  HRESULT get_Name(BSTR* name) override { return Answer(name, name_); }
  HRESULT get_ObjectClassID(int32_t* id) override { return Answer(id, 12); }
  HRESULT get_Indexes(IIndexes** indexes) override { return Answer(indexes, indexes_); }
  HRESULT AddIndex(IIndex* index) override {
    added.push_back(Format(u"%s/%d/%d", NameOf(index),
                           FieldCountOf(ObjectOf(index, &IIndex::get_Fields)),
                           int{FlagOf(index, &IIndex::get_IsUnique)}));
    return indexes_->AddIndex(index);
  }

  std::vector<String> added;  ///< name/fields/unique

 private:
  const String name_;
  const IIndexesEditPtr indexes_ = CreateObject<IIndexesEdit>(kIndexesClass);
};

TEST(RelationshipKeys, DefaultsComeFromTheClasses) {
  TempWorkspace workspace(SchemaForm::kNone);
  const IObjectClassPtr plots(MakeObject<IndexedClass>(u"ann.Plots"));
  const IObjectClassPtr owners(MakeObject<IndexedClass>(u"Owners"));
  std::vector<BString> keys(4);
  const auto settle = [&](IObjectClass* destination, TextView destinationForeignKey) {
    return GetRelClassKeyNames(workspace, plots, destination, u"Plot", {}, {},
                               destinationForeignKey, &keys[0], &keys[1], &keys[2], &keys[3]);
  };
  ASSERT_OK(settle(owners, {}));
  EXPECT_EQ(Join(keys, u" "), u"Plot OBJECTID PLOTS_PLOT OWNERS_OBJECTID");
  EXPECT_EQ(settle(owners, u"plots_plot"), kErrorDuplicateKeyField);

  bool exist = false;
  for (const auto cardinality : {qeltRelCardinalityOneToMany, qeltRelCardinalityManyToMany}) {
    VerifyKeysExistAsFields(plots, owners, u"Plot", u"OBJECTID", u"Absent", cardinality,
                            VARIANT_FALSE, exist);
    EXPECT_EQ(exist, cardinality == qeltRelCardinalityManyToMany);
  }
  qeltFieldType type{};
  EXPECT_EQ(GetFieldType(ITablePtr(plots), u"Absent", &type), kErrorFieldNotFound);
  ASSERT_OK(GetFieldType(ITablePtr(plots), u"share", &type));
  EXPECT_EQ(type, qeltFieldTypeDouble);
}

TEST(RelationshipIndexes, AFieldIsIndexedOnce) {
  const auto plots = MakeObject<IndexedClass>(u"Plots");
  const ITablePtr table(plots);
  constexpr IndexFieldDef kBoth[] = {{u"Share"}, {u"OBJECTID"}};
  EXPECT_EQ(CreateIndex(table, u"Absent", VARIANT_FALSE), E_FAIL);
  ASSERT_OK(CreateIndex(table, u"Plot", VARIANT_FALSE));
  ASSERT_OK(CreateIndex(table, u"PLOT", VARIANT_TRUE));
  ASSERT_OK(CreateIndex(table, {u"Both", true, false, kBoth}));
  ASSERT_OK(CreateIndex(table, u"Share", VARIANT_FALSE));
  EXPECT_EQ(plots->added, (std::vector<String>{u"KIV_12_Plot/1/0", u"KIV_12_Both/2/1"}));
}

}  // namespace
}  // namespace morvath::KivCoreUtil
