#include "morvath/catalog/items/contents/domain_items.h"

#include "contents_fixture.h"
#include "morvath/catalog/elements/element_info.h"
#include "morvath/catalog/items/contents/domain_usage.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/data_elements/domain_descriptions.h"
#include "morvath/model/data_elements/field_descriptions.h"
#include "morvath/model/errors/domains.h"
#include "morvath/model/schema/domain.h"

namespace morvath {
namespace {

using namespace KivCatalogUtil;

IDomainPtr NewDomain(TextView name, const GUID& classId = kRangeDomainClass) {
  const auto domain = CreateObject<IDomain>(classId);
  domain->put_Name(name);
  domain->put_FieldType(qeltFieldTypeInteger);
  return domain;
}

/// A table whose fields A and B have the first domain, if any, and whose one subtype gives the
/// second to the plain field C.
IDEKivTablePtr NewTable(TextView name, IDomain* ofFields, TextView ofSubtype) {
  const auto a = MakeField(u"A", qeltFieldTypeInteger), b = MakeField(u"B", qeltFieldTypeInteger);
  a->putref_Domain(ofFields);
  b->putref_Domain(ofFields);
  const auto subtype = CreateObject<IGPSubtype>(kGPSubtypeClass);
  subtype->put_DomainName(u"C", ofSubtype);

  IDETablePtr element;
  const auto fields =
      MakeFields({MakeOIDField(u"ID"), a, b, MakeField(u"C", qeltFieldTypeInteger)});
  EXPECT_OK(
      KivCoreUtil::DETableFromArgumentList(u"\\", name, fields, nullptr, nullptr, {}, &element));
  const IDEKivTablePtr table(element);
  table->putref_Subtypes(MakeArray(std::vector{subtype}));
  return table;
}

class DomainItems : public CatalogContentsTest {
 protected:
  IDomainPtr Store(TextView name) {
    const IDomainPtr domain = NewDomain(name);
    EXPECT_OK(WriteDomainRecord(workspace_, domain, nullptr));
    return domain;
  }

  int32_t UserCount(TextView name) {
    VARIANT_BOOL unknown = VARIANT_FALSE;
    int32_t count = -1;
    EXPECT_OK(GetCountOfObjectClassesUsingDomain(workspace_, name, nullptr, &unknown, &count));
    return count;
  }
};

TEST_F(DomainItems, SurviveRenamingAndReopening) {
  const IDomainPtr domain = NewDomain(u"Material", kCodedValueDomainClass);
  domain->put_Owner(u"ann");
  domain->put_SplitPolicy(qeltSPTDuplicate);
  ICodedValueDomainPtr(domain)->AddCode(Variant(7), u"Steel");
  ASSERT_OK(WriteDomainRecord(workspace_, domain, nullptr));
  GUID before{}, after{};
  ASSERT_OK(GetDomainID(workspace_, u"MATERIAL", &before));

  domain->put_Name(u"Stuff");
  ICodedValueDomainPtr(domain)->AddCode(Variant(3), u"Clay");
  ASSERT_OK(AlterDomainRecord(workspace_, domain, u"material"));
  workspace_.Reopen();

  EXPECT_EQ(GetDomainID(workspace_, u"Material", &after), kErrorItemNotFound);
  ASSERT_OK(GetDomainID(workspace_, u"Stuff", &after));
  EXPECT_EQ(after, before);
  BString owner;
  qeltDomainType type{};
  qeltSplitPolicyType split{};
  ASSERT_OK(
      ReadDomainsRecord(workspace_, u"Stuff", nullptr, &owner, &type, nullptr, nullptr, &split));
  EXPECT_EQ(String(owner), u"ann");
  EXPECT_EQ(type, qeltDTCodedValue);
  EXPECT_EQ(split, qeltSPTDuplicate);
  IGPCodedValueDomainPtr codes;
  ASSERT_OK(ReadDefinition(Item(after), &codes));
  BString second;
  ASSERT_OK(codes->get_CodeName(1, &second));
  EXPECT_EQ(String(second), u"Clay");

  ASSERT_OK(DeleteDomain(workspace_, u"Stuff", false));
  EXPECT_EQ(AlterDomainRecord(workspace_, domain, u"Stuff"), kErrorDomainNotFound);
  EXPECT_EQ(DeleteDomain(workspace_, u"Stuff", false), kErrorItemNotFound);
}

TEST_F(DomainItems, RefuseACodeWithoutAName) {
  const IDomainPtr domain = NewDomain(u"Material", kCodedValueDomainClass);
  ASSERT_OK(ICodedValueDomainPtr(domain)->AddCode(Variant(7), u""));
  EXPECT_EQ(WriteDomainRecord(workspace_, domain, nullptr), kErrorCodedValueNameEmpty);
  EXPECT_NE(TakeErrorText().find("domain name: Material"), std::string::npos);
}

TEST_F(DomainItems, AreLinkedOnceToEachClass) {
  const IDomainPtr width = Store(u"Width");
  Store(u"Depth");
  for (const auto& table :
       {NewTable(u"Pipes", width, u"WIDTH"), NewTable(u"Wells", width, u"Depth")}) {
    ASSERT_OK(AssociateObjectClassWithDomains(workspace_, table, Add(table)));
  }
  EXPECT_EQ(UserCount(u"Width"), 2);
  EXPECT_EQ(UserCount(u"Depth"), 1);

  const StringHash<bool> known = {{u"wells", true}};
  for (const auto& [name, expected] : {std::pair{u"Width", true}, std::pair{u"Depth", false}}) {
    VARIANT_BOOL someUnknown = VARIANT_FALSE;
    int32_t count = 0;
    ASSERT_OK(GetCountOfObjectClassesUsingDomain(workspace_, name, &known, &someUnknown, &count));
    EXPECT_EQ(someUnknown, ToVariantBool(expected));
  }
}

TEST(DomainUse, IsFoundAlikeInAnElementAndInItsRecord) {
  const IDETablePtr element = NewTable(u"Wells", NewDomain(u"Width"), u"Depth");
  IDETableInfoPtr record;
  ASSERT_OK(KivCoreUtil::DataElementInfoFromDataElement(element, &record));

  const struct {
    const char16_t* name;
    bool byField, bySubtype;
  } cases[] = {{u"width", true, false},
               {u"DEPTH", false, true},
               {u"Age", false, false},
               {u"", false, false}};
  for (const IDETablePtr& definition : {element, IDETablePtr(record)}) {
    for (const auto& each : cases) {
      bool byField = true, bySubtype = true;
      EXPECT_EQ(DataElementUsesDomain(definition, each.name, &byField, &bySubtype),
                each.byField || each.bySubtype);
      EXPECT_EQ(std::pair(byField, bySubtype), std::pair(each.byField, each.bySubtype));
    }
  }
  EXPECT_FALSE(DataElementUsesDomain(nullptr, u"Width", nullptr, nullptr));
}

}  // namespace
}  // namespace morvath
