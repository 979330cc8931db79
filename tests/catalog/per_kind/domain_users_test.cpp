/*
 * Checks which classes count as users of a domain, either through the default domain of a field or
 * through an attribute rule of a subtype. The fixture creates tables with class records, the test
 * inserts the referring rows by SQL, and the set found is joined into one string in its own order.
 */
#include "morvath/catalog/per_kind/domains/domain_users.h"

#include "catalog/per_kind/per_kind_fixture.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/workspace/dataset.h"

namespace morvath {
namespace {

class DomainUsers : public PerKindTest {
 protected:
  // Returns the class ID as text, ready to be put into a statement.
  std::string AddTable(TextView name) {
    tables_.push_back(workspace_.CreateTable(
        name, {MakeOIDField(u"OBJECTID"), MakeField(u"A", qeltFieldTypeInteger)}));
    return std::to_string(AddClass(name));
  }

  String UsersOf(TextView domainName) {
    ISetPtr classes;
    EXPECT_OK(KivCoreUtil::GetObjectClassesUsingDomain(workspace_, domainName, &classes));
    std::vector<String> names;
    ForEachMember<IDataset>(classes, [&](IDataset* dataset) { names.push_back(NameOf(dataset)); });
    return Join(names, u",");
  }

  // Through the open workspace, whose tables stay open: opened again, a class whose field names a
  // domain would look the domain up.
  void Insert(TextView sql) { ASSERT_OK(workspace_->ExecuteSQL(sql)); }

  std::vector<ITablePtr> tables_;
};

TEST_P(DomainUsers, AreThoseOfSubtypesAndThenThoseOfFields) {
  const std::string pipes = AddTable(u"Pipes"), wells = AddTable(u"Wells");
  AddTable(u"Roads");
  Insert(FromUtf8("INSERT INTO KIV_FieldInfo (ClassID, FieldName, DefaultDomainName) VALUES (" +
                  pipes + ", 'A', 'O''Size')"));
  Insert(
      FromUtf8("INSERT INTO KIV_ValidRules (ID, RuleType, ClassID, RuleCategory) VALUES (7, 1, " +
               wells + ", -1)"));
  Insert(
      u"INSERT INTO KIV_AttrRules (RuleID, Subtype, FieldName, DomainName) VALUES (7, 1, 'A', "
      u"'O''Size')");

  // Wells comes first although it was added second: rule 7 leads to it, while Pipes is found by
  // its field. Roads refers to no domain and is left out.
  EXPECT_EQ(UsersOf(u"O'Size"), u"Wells,Pipes");
  EXPECT_EQ(UsersOf(u"Other"), u"");
}

INSTANTIATE_TEST_SUITE_P(Caches, DomainUsers, kCacheStates);

}  // namespace
}  // namespace morvath
