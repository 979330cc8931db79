// What the record functions do for a storage module unlike the embedded one.

#include <gtest/gtest.h>

#include "morvath/catalog/per_kind/classes/field_records.h"
#include "morvath/catalog/per_kind/domains/domain_administration.h"
#include "morvath/catalog/per_kind/object_names.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/errors/domains.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/model/schema/domain.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/storage/sqlite/connection_properties.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath::KivCoreUtil {
namespace {

/// Its names keep their qualifiers, it has one domain under every name, and it notes each refresh.
class OtherWorkspace : public sqlite::SqliteWorkspace {
 public:
  // The name comes back exactly as it was given, so the qualifiers written in the tables reach the
  // code that asked for it.
  HRESULT GetFullyQualifiedName(TextView name, BSTR* qualified) override {
    return Answer(qualified, name);
  }
  // Both dots stay even when a part is empty: Db, no owner and Town give "Db..Town", which is the
  // answer the first test expects.
  HRESULT QualifyTableName(TextView database, TextView owner, TextView table, BSTR* name) override {
    return Answer(name, database + u'.' + owner + u'.' + table);
  }
  // The name asked for is ignored. Whether a domain counts as used therefore depends on the rows a
  // test inserts, and setting the member to null makes the lookup answer with nothing.
  HRESULT get_DomainByName(TextView, IDomain** found) override { return Answer(found, domain); }
  // Nothing is reloaded here. The list keeps the order and the number of the calls, so a test can
  // tell one refresh from three.
  HRESULT RefreshSchemaCache(qeltVornastSystemTable table) override {
    refreshed.push_back(table);
    return S_OK;
  }

  IDomainPtr domain = CreateObject<IDomain>(kRangeDomainClass);
  std::vector<qeltVornastSystemTable> refreshed;
};

// Two connections share one database file: file_ seeds and inspects the tables with plain SQL,
// while workspace_ is the one handed to the record functions. The workspace is declared last, so
// its pointer is released before the file object is destroyed.
class OtherStorage : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_OK(workspace_->put_ConnectionProperties(
        MakePropertySet({{sqlite::kDatabaseProperty, file_.Path()}})));
    workspace_->put_PathName(file_.Path());
    ASSERT_OK(workspace_->Connect());
  }

  TempWorkspace file_{SchemaForm::kPerKind};
  const ComPtr<OtherWorkspace> workspace_ = MakeObject<OtherWorkspace>();
};

TEST_F(OtherStorage, ANameWithADatabaseAndNoOwnerIsFound) {
  // The two rows differ in Owner alone, so a lookup that overlooks the owner could not tell them
  // apart.
  file_.PlainSql(
      "INSERT INTO KIV_FeatureDataset (DatabaseName, Owner, Name, SRID) "
      "VALUES ('Db', 'Ann', 'Town', 1), ('Db', NULL, 'Town', 1)");
  // The empty middle part of "db..town" has to match the null Owner and not Ann's row. Both names
  // are asked for in lower case and come back in the stored spelling.
  for (const auto& [asked, stored] :
       {std::pair(u"db..town", u"Db..Town"), std::pair(u"db.ann.town", u"Db.Ann.Town")}) {
    BString name;
    EXPECT_EQ(GetKivObjectName(IFeatureWorkspacePtr(workspace_), c_tnFeatureDatasets, asked, &name),
              S_OK);
    EXPECT_EQ(name, stored);
  }
}

TEST_F(OtherStorage, DeletedDefaultsLeaveTheCacheToo) {
  // No default values are seeded here, yet each of the three functions succeeds and asks for its
  // own refresh.
  ASSERT_OK(DeleteDefaultValue(workspace_, 1, u"A", 1));
  ASSERT_OK(DeleteDefaultValues(workspace_, 1, u"A"));
  ASSERT_OK(DeleteMetadataForDefaultValues(workspace_, 1));
  EXPECT_EQ(workspace_->refreshed, std::vector(3, qeltSystemTableDefaultValues));
}

TEST_F(OtherStorage, NewDomainsOfFieldsRefreshTheCacheOnceAllAreWritten) {
  // The trigger refuses one particular value, so the place of 'Bad' in the list of domains decides
  // at which write the update fails.
  file_.PlainSql(
      "INSERT INTO KIV_FieldInfo (ClassID, FieldName) VALUES (1, 'A'), (1, 'B'), (1, 'C');"
      "CREATE TRIGGER Refuse BEFORE UPDATE ON KIV_FieldInfo WHEN NEW.DefaultDomainName = 'Bad' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  const auto domains = [&] {
    return file_.PlainSql("SELECT DefaultDomainName FROM KIV_FieldInfo ORDER BY FieldName");
  };
  const BaseArray<int32_t> positions = {0, 1, 1};  // A has the first domain, B and C the second

  // The positions pair each field with a domain by index: A takes 0, Sizes, while B and C take 1,
  // Kinds. The field given as "c" still finds the row of C.
  ASSERT_OK(
      UpdateFieldInfoDomains(workspace_, 1, {u"Sizes", u"Kinds"}, {u"A", u"B", u"c"}, positions));
  EXPECT_EQ(domains(), "Sizes\nKinds\nKinds");
  EXPECT_EQ(workspace_->refreshed, std::vector{qeltSystemTableFieldInfo});

  // The last domain is written first: when it fails, nothing has changed and nothing is refreshed.
  workspace_->refreshed.clear();
  // Bad has index 1 and belongs to B and C. It is tried before Other, so A still reads Sizes
  // afterwards.
  EXPECT_TRUE(FAILED(
      UpdateFieldInfoDomains(workspace_, 1, {u"Other", u"Bad"}, {u"A", u"B", u"C"}, positions)));
  EXPECT_EQ(domains(), "Sizes\nKinds\nKinds");
  EXPECT_EQ(workspace_->refreshed, std::vector<qeltVornastSystemTable>{});

  // When a later one fails, what was written stays, and the cache must not keep what was before.
  EXPECT_TRUE(FAILED(
      UpdateFieldInfoDomains(workspace_, 1, {u"Bad", u"Other"}, {u"A", u"B", u"C"}, positions)));
  // Here index 1 is Other, which reaches B and C before Bad is refused for A. The list of
  // refreshes was empty before this call, so the single entry comes from the call that failed.
  EXPECT_EQ(domains(), "Sizes\nOther\nOther");
  EXPECT_EQ(workspace_->refreshed, std::vector{qeltSystemTableFieldInfo});
}

TEST_F(OtherStorage, OnlyItsOwnerDeletesAnUnusedDomain) {
  file_.PlainSql(
      "INSERT INTO KIV_AttrRules (RuleID, Subtype, FieldName, DomainName) VALUES (1, 0, 'A', "
      "'Ruled')");
  file_.PlainSql(
      "INSERT INTO KIV_FieldInfo (ClassID, FieldName, DefaultDomainName) VALUES (1, 'A', 'Usual')");
  VARIANT_BOOL can = VARIANT_FALSE;
  // No row names Free, and the domain has no owner set yet, so nothing stands in the way of
  // deleting it.
  EXPECT_EQ(CanDeleteDomain(workspace_, {}, u"Free", &can), S_OK);
  EXPECT_TRUE(can);
  EXPECT_EQ(CanDeleteDomain(workspace_, {}, u"Ruled", &can), kErrorDomainUsedByRule);
  EXPECT_EQ(CanDeleteDomain(workspace_, {}, u"Usual", &can), kErrorDomainUsedByField);
  // Free is still unused, so the owner alone now turns the answer into a refusal.
  workspace_->domain->put_Owner(u"Ann");
  EXPECT_EQ(CanDeleteDomain(workspace_, {}, u"Free", &can), kErrorMustBeOwner);
  workspace_->domain = nullptr;
  EXPECT_EQ(CanDeleteDomain(workspace_, {}, u"Free", &can), kErrorDomainNotFound);
  // The first call left this true and the later ones were all refused, so a refusal must also set
  // the answer back to false.
  EXPECT_FALSE(can);
}

TEST_F(OtherStorage, ARuleThatCannotBeReadIsNoProofThatADomainIsUnused) {
  // The view can be created, but the absolute value of the smallest 64-bit integer does not fit,
  // so SQLite fails when the row is evaluated. Taking that failure for an empty result would
  // report the domain as free to delete.
  file_.PlainSql(
      "DROP TABLE KIV_AttrRules; CREATE VIEW KIV_AttrRules (DomainName) AS SELECT "
      "abs(-9223372036854775808)");
  VARIANT_BOOL can = VARIANT_FALSE;
  EXPECT_TRUE(FAILED(CanDeleteDomain(workspace_, {}, u"Free", &can)));
  EXPECT_NE(TakeErrorText().find("overflow"), std::string::npos);
  EXPECT_FALSE(can);
}

}  // namespace
}  // namespace morvath::KivCoreUtil
