#include <gtest/gtest.h>

#include "morvath/catalog/per_kind/relationships/relationship_indexes.h"
#include "morvath/catalog/per_kind/relationships/relationship_keys.h"
#include "morvath/core/enumerators/simple_enumerator.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/errors/editing.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/format.h"
#include "support/errors.h"
#include "support/relationship_class_double.h"
#include "support/stub_class.h"
#include "support/temp_workspace.h"

namespace morvath::KivCoreUtil {
namespace {

/// A class that keeps the indexes it is given.
class IndexedClass : public StubClass {
 public:
  // The three fields are what the key and index functions can find: an object ID, an integer and a
  // double. The default id of 12 shows up in the generated index names, as in KIV_12_Plot.
  explicit IndexedClass(TextView name, int32_t id = 12)
      : StubClass(MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"Plot", qeltFieldTypeInteger),
                              MakeField(u"Share", qeltFieldTypeDouble)})),
        name_(name),
        id_(id) {}

  HRESULT get_Name(BSTR* name) override { return Answer(name, name_); }
  HRESULT get_ObjectClassID(int32_t* id) override { return Answer(id, id_); }
  HRESULT get_Indexes(IIndexes** indexes) override { return Answer(indexes, indexes_); }
  // The index is noted as text and also kept in the collection that get_Indexes returns, so a
  // later call can see that a field is already indexed. Without the second step the test for
  // single indexing could not work.
  HRESULT AddIndex(IIndex* index) override {
    added.push_back(Format(u"%s/%d/%d", NameOf(index),
                           FieldCountOf(ObjectOf(index, &IIndex::get_Fields)),
                           int{FlagOf(index, &IIndex::get_IsUnique)}));
    return indexes_->AddIndex(index);
  }

  // The role is ignored, so the same relationships are listed whichever end is asked about.
  HRESULT get_RelationshipClasses(qeltRelRole, IEnumRelationshipClass** classes) override {
    return Answer(
        classes,
        MakeObject<SimpleEnumerator2<IEnumRelationshipClass, IRelationshipClass>>(related));
  }

  std::vector<IRelationshipClassPtr> related;
  std::vector<String> added;  ///< name/fields/unique

 private:
  const String name_;
  const int32_t id_;
  const IIndexesEditPtr indexes_ = CreateObject<IIndexesEdit>(kIndexesClass);
};

/// A one-to-many relationship class from OBJECTID to Plot. It does not hold its classes.
class SimpleRelationship : public RelationshipClassDouble {
 public:
  // The ends are plain pointers because a class holds its relationships in related, and counted
  // pointers back would form a cycle that is never released. The classes must therefore outlive
  // this object.
  SimpleRelationship(IObjectClass* origin, IObjectClass* destination, bool composite)
      : origin_(origin), destination_(destination), composite_(composite) {}

  HRESULT get_OriginPrimaryKey(BSTR* out) override { return Answer(out, u"OBJECTID"); }
  HRESULT get_OriginForeignKey(BSTR* out) override { return Answer(out, u"Plot"); }
  HRESULT get_OriginClass(IObjectClass** out) override { return Answer(out, origin_); }
  HRESULT get_DestinationClass(IObjectClass** out) override { return Answer(out, destination_); }
  HRESULT get_Cardinality(qeltRelCardinality* out) override {
    return Answer(out, qeltRelCardinalityOneToMany);
  }
  HRESULT get_IsAttributed(VARIANT_BOOL* out) override { return Answer(out, false); }
  HRESULT get_IsComposite(VARIANT_BOOL* out) override { return Answer(out, composite_); }

 private:
  IObjectClass* const origin_;
  IObjectClass* const destination_;
  const bool composite_;
};

TEST(RelationshipKeys, ACompositeRelationshipToleratesLittle) {
  const auto a = MakeObject<IndexedClass>(u"A", 1);
  const auto b = MakeObject<IndexedClass>(u"B", 2);
  const auto c = MakeObject<IndexedClass>(u"C", 3);
  // Each case sets one existing relationship from A to B against a proposed one. In the fifth, B
  // is already the destination of a composite one, and a second composite from C with an integer
  // key is refused. The sixth differs only in its GUID key and is accepted.
  const struct {
    bool existingIsComposite;  // from A to B
    IndexedClass* origin;
    IndexedClass* destination;
    bool isComposite;
    qeltFieldType foreignKeyType;
    bool compatible;
  } cases[] = {
      {false, a, b, false, qeltFieldTypeInteger, true},
      {false, b, a, true, qeltFieldTypeInteger, false},
      {true, b, a, false, qeltFieldTypeInteger, false},
      {true, c, b, false, qeltFieldTypeInteger, true},
      {true, c, b, true, qeltFieldTypeInteger, false},
      {true, c, b, true, qeltFieldTypeGUID, true},
  };
  for (const auto& each : cases) {
    // Both ends get the same new relationship, which replaces the one from the previous case, so
    // the cases do not affect each other.
    a->related = b->related = {MakeObject<SimpleRelationship>(
        IObjectClassPtr(a), IObjectClassPtr(b), each.existingIsComposite)};
    VARIANT_BOOL compatible = VARIANT_FALSE;
    ASSERT_OK(IsCompatibleRelationship(
        nullptr, IObjectClassPtr(each.origin), IObjectClassPtr(each.destination),
        ToVariantBool(each.isComposite), qeltFieldTypeOID, each.foreignKeyType, &compatible));
    // The loop variable refers to the array element itself, so the pointer difference prints the
    // index of the case that failed.
    EXPECT_EQ(compatible != 0, each.compatible) << &each - cases;
  }
}

TEST(RelationshipIndexes, EachKeyIsIndexedWhereItIsStored) {
  const auto a = MakeObject<IndexedClass>(u"A", 1);
  const auto b = MakeObject<IndexedClass>(u"B", 2);
  // Without an origin class the answer is S_FALSE and not an error, and the foreign key is still
  // indexed at the destination.
  EXPECT_EQ(
      CreateRelationshipIndexes(MakeObject<SimpleRelationship>(nullptr, IObjectClassPtr(b), false)),
      S_FALSE);
  // The name is made of a prefix, the class id and the field: class 2 and Plot give KIV_2_Plot,
  // over one field and not unique.
  EXPECT_EQ(b->added, std::vector<String>{u"KIV_2_Plot/1/0"});
  EXPECT_EQ(CreateRelationshipIndexes(
                MakeObject<SimpleRelationship>(IObjectClassPtr(a), IObjectClassPtr(b), false)),
            S_OK);
  // The origin stores the primary key, so OBJECTID is indexed there. This index is not unique
  // either.
  EXPECT_EQ(a->added, std::vector<String>{u"KIV_1_OBJECTID/1/0"});
}

TEST(RelationshipKeys, DefaultsComeFromTheClasses) {
  TempWorkspace workspace(SchemaForm::kNone);
  const IObjectClassPtr plots(MakeObject<IndexedClass>(u"ann.Plots"));
  const IObjectClassPtr owners(MakeObject<IndexedClass>(u"Owners"));
  // The slots are the origin primary, destination primary, origin foreign and destination foreign
  // key, in that order.
  std::vector<BString> keys(4);
  const auto settle = [&](IObjectClass* destination, TextView destinationForeignKey) {
    return GetRelClassKeyNames(workspace, plots, destination, u"Plot", {}, {},
                               destinationForeignKey, &keys[0], &keys[1], &keys[2], &keys[3]);
  };
  ASSERT_OK(settle(owners, {}));
  // A missing foreign key is built from the class name without its owner and the primary key, in
  // capitals: ann.Plots and Plot give PLOTS_PLOT. The missing destination primary key becomes the
  // object ID field.
  EXPECT_EQ(Join(keys, u" "), u"Plot OBJECTID PLOTS_PLOT OWNERS_OBJECTID");
  // The given name equals the default PLOTS_PLOT apart from case, and that is enough to make the
  // two foreign keys clash.
  EXPECT_EQ(settle(owners, u"plots_plot"), kErrorDuplicateKeyField);

  bool exist = false;
  // The foreign key "Absent" is a field of neither class. One-to-many needs it as a field and
  // reports false, while many-to-many does not and reports true.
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
  // A field that the class lacks is a failure and leaves no index behind, as the final list shows.
  EXPECT_EQ(CreateIndex(table, u"Absent", VARIANT_FALSE), E_FAIL);
  ASSERT_OK(CreateIndex(table, u"Plot", VARIANT_FALSE));
  // Plot already has an index, so this call succeeds without adding one, despite the other case
  // and the wish for a unique index.
  ASSERT_OK(CreateIndex(table, u"PLOT", VARIANT_TRUE));
  ASSERT_OK(CreateIndex(table, {u"Both", true, false, kBoth}));
  // Share comes first in the two-field index just made, and no separate index is added for it.
  ASSERT_OK(CreateIndex(table, u"Share", VARIANT_FALSE));
  EXPECT_EQ(plots->added, (std::vector<String>{u"KIV_12_Plot/1/0", u"KIV_12_Both/2/1"}));
}

}  // namespace
}  // namespace morvath::KivCoreUtil
