/*
 * Checks how domains are stored as catalog items, renamed, linked to the classes that use them and
 * deleted. A class uses a domain either through a field, which holds the domain object, or through
 * a subtype, which holds only the domain's name. Uses are recorded twice, as links between items
 * and inside the class definitions, and several tests let the two disagree to see which one
 * counts. Where the code needs an open class or a domain object, a front workspace supplies stubs
 * and passes catalog access on to the real workspace.
 */
#include "morvath/catalog/items/contents/domain_items.h"

#include "catalog/items/contents_fixture.h"
#include "morvath/catalog/elements/element_info.h"
#include "morvath/catalog/items/contents/class_items.h"
#include "morvath/catalog/items/contents/domain_usage.h"
#include "morvath/model/catalog/catalog_workspace.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/data_elements/domain_descriptions.h"
#include "morvath/model/data_elements/field_descriptions.h"
#include "morvath/model/errors/domains.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/workspace/workspace_domains.h"
#include "support/mock_workspace.h"
#include "support/stub_class.h"

namespace morvath {
namespace {

using namespace KivCatalogUtil;

// The integer field type matches the fields made by NewTable. Tests that need codes pass the coded
// value class instead of the default range class.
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
  // The subtype refers to its domain by text, so renaming the domain object does not reach it. The
  // fields above were given the object itself.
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

/// An open class, which holds its definition whole.
struct OpenClass : StubClass {
  using StubClass::StubClass;
  // Callers get the held element itself to work on, so a test can look at held afterwards to see
  // what was changed in it.
  HRESULT get_CatalogDefinition(IDataElement** element) override { return Answer(element, held); }
  // Code that tries to store a definition through the open class gets an error, so such a path
  // makes the test fail.
  HRESULT put_CatalogDefinition(IDataElement*) override { return E_UNEXPECTED; }
  IDETablePtr held;
};

/// Lends a real workspace's catalog. Its one class answers to any name, and so does its one domain.
struct CatalogFront : Implements<MockWorkspace, IWorkspaceCatalogManagerImpl, IWorkspaceDomains> {
  explicit CatalogFront(IWorkspace* workspace) : real(workspace) {}

  HRESULT get_VornastCatalog(ICatalogDataset** catalog) override {
    return GetCatalog(real, catalog);
  }
  HRESULT get_ConnectionProperties(IPropertySet** set) override {
    return Answer(set, MakePropertySet());
  }
  HRESULT OpenTable(TextView, ITable** table) override { return Answer(table, openClass); }
  HRESULT get_DomainByName(TextView, IDomain** found) override { return Answer(found, domain); }
  HRESULT AddDataElementToCatalog(IDataElement*, TextView, VARIANT_BOOL, const GUID&,
                                  IWorkspaceItem**) override {
    return E_NOTIMPL;
  }
  HRESULT AddDomain(IDomain*, int32_t*) override { return E_NOTIMPL; }
  HRESULT get_CanDeleteDomain(TextView, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT DeleteDomain(TextView) override { return E_NOTIMPL; }
  HRESULT get_Domains(IEnumDomain**) override { return E_NOTIMPL; }
  HRESULT get_DomainsByFieldType(qeltFieldType, IEnumDomain**) override { return E_NOTIMPL; }

  // A plain pointer that keeps nothing alive. The workspace must outlive the front, and the
  // pointer has to be set again after the workspace is reopened.
  IWorkspace* real;
  IDomainPtr domain = NewDomain(u"Any");
  ComPtr<OpenClass> openClass = MakeObject<OpenClass>(
      MakeFields({MakeOIDField(u"ID"), MakeField(u"A", qeltFieldTypeInteger)}));
};

class DomainItems : public CatalogContentsTest {
 protected:
  IDomainPtr Store(TextView name) {
    const IDomainPtr domain = NewDomain(name);
    EXPECT_OK(WriteDomainRecord(workspace_, domain, nullptr));
    return domain;
  }

  int32_t UserCount(TextView name) {
    VARIANT_BOOL unknown = VARIANT_FALSE;
    // Starting from -1 keeps a count that was never written apart from a true count of 0.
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
  // Domain names are matched without regard to case: Material is found as MATERIAL here and
  // altered as material below.
  ASSERT_OK(GetDomainID(workspace_, u"MATERIAL", &before));

  domain->put_Name(u"Stuff");
  ICodedValueDomainPtr(domain)->AddCode(Variant(3), u"Clay");
  // The domain object already carries its new name, so the record to change has to be named by the
  // old one.
  ASSERT_OK(AlterDomainRecord(workspace_, domain, u"material"));
  workspace_.Reopen();

  EXPECT_EQ(GetDomainID(workspace_, u"Material", &after), kErrorItemNotFound);
  ASSERT_OK(GetDomainID(workspace_, u"Stuff", &after));
  // Renaming changes the item in place. Its GUID stays the same, so links that point to the item
  // remain valid.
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
  // Codes keep the order in which they were added. Index 1 is Clay, with value 3, after Steel,
  // with value 7; sorting by value would put Clay at index 0.
  ASSERT_OK(codes->get_CodeName(1, &second));
  EXPECT_EQ(String(second), u"Clay");

  ASSERT_OK(DeleteDomain(workspace_, u"Stuff", false));
  // For a domain that is gone, altering and deleting report different error codes.
  EXPECT_EQ(AlterDomainRecord(workspace_, domain, u"Stuff"), kErrorDomainNotFound);
  EXPECT_EQ(DeleteDomain(workspace_, u"Stuff", false), kErrorItemNotFound);
}

TEST_F(DomainItems, RefuseACodeWithoutAName) {
  const IDomainPtr domain = NewDomain(u"Material", kCodedValueDomainClass);
  // Adding the code succeeds. The missing name is noticed only when the domain is written, and the
  // error text then tells which domain it was.
  ASSERT_OK(ICodedValueDomainPtr(domain)->AddCode(Variant(7), u""));
  EXPECT_EQ(WriteDomainRecord(workspace_, domain, nullptr), kErrorCodedValueNameEmpty);
  EXPECT_NE(TakeErrorText().find("domain name: Material"), std::string::npos);
}

TEST_F(DomainItems, AreLinkedOnceToEachClass) {
  const IDomainPtr width = Store(u"Width");
  Store(u"Depth");
  // Pipes uses Width three times, through fields A and B and through its subtype in another case,
  // yet counts as one user. Wells uses Width by its fields and Depth by its subtype. That makes
  // two classes for Width and one for Depth.
  for (const auto& table :
       {NewTable(u"Pipes", width, u"WIDTH"), NewTable(u"Wells", width, u"Depth")}) {
    ASSERT_OK(AssociateObjectClassWithDomains(workspace_, table, Add(table)));
  }
  EXPECT_EQ(UserCount(u"Width"), 2);
  EXPECT_EQ(UserCount(u"Depth"), 1);

  // The flag tells whether some user is absent from the given set. Width is also used by Pipes,
  // which is not in the set, so it is raised. Depth is used by Wells alone, which matches the
  // lower-case key.
  const StringHash<bool> known = {{u"wells", true}};
  for (const auto& [name, expected] : {std::pair{u"Width", true}, std::pair{u"Depth", false}}) {
    VARIANT_BOOL someUnknown = VARIANT_FALSE;
    int32_t count = 0;
    ASSERT_OK(GetCountOfObjectClassesUsingDomain(workspace_, name, &known, &someUnknown, &count));
    EXPECT_EQ(someUnknown, ToVariantBool(expected));
  }
}

TEST_F(DomainItems, AreRenamedInTheClassesThatUseThemAndThenStay) {
  const IDomainPtr width = Store(u"Width"), depth = Store(u"Depth");
  const IDEKivTablePtr table = NewTable(u"Wells", width, u"Depth");
  const GUID wells = Add(table);
  ASSERT_OK(AssociateObjectClassWithDomains(workspace_, table, wells));

  auto front = MakeObject<CatalogFront>(workspace_.Get());
  // A second element with the same name and domains plays the definition that the open class has
  // in memory, separate from the one stored in the catalog.
  front->openClass->held = NewTable(u"Wells", width, u"Depth");
  width->put_Name(u"Breadth");
  depth->put_Name(u"Height");
  // Each call gets the domain under its new name together with the old name, by which the record
  // and its users are found.
  ASSERT_OK(AlterDomainRecord(front, width, u"Width"));
  ASSERT_OK(AlterDomainRecord(front, depth, u"Depth"));
  // The class that is open changes its own definition, which keeps its fields' domains.
  const IDETablePtr& held = front->openClass->held;
  for (const auto& [name, used] : {std::pair{u"Breadth", true}, std::pair{u"Height", true},
                                   std::pair{u"Width", false}, std::pair{u"Depth", false}}) {
    // Height can be found here only if the subtype's text in the held definition was rewritten,
    // because the subtype does not share the domain object.
    EXPECT_EQ(DataElementUsesDomain(held, name, nullptr, nullptr), used) << ToUtf8(name);
  }

  workspace_.Reopen();
  // The front still has the pointer from before the reopening, so it is renewed before the next
  // use.
  front->real = workspace_;
  IDETablePtr stored;
  ASSERT_OK(ReadDefinition(Item(wells), &stored));
  EXPECT_FALSE(DataElementUsesDomain(stored, u"Width", nullptr, nullptr));
  EXPECT_FALSE(DataElementUsesDomain(stored, u"Depth", nullptr, nullptr));
  // With the last argument true, deletion looks for users first and refuses. The error tells a use
  // by a field from a use by a subtype.
  EXPECT_EQ(DeleteDomain(front, u"Breadth", true), kErrorDomainUsedByField);
  EXPECT_EQ(DeleteDomain(front, u"Height", true), kErrorDomainUsedBySubtype);
  ISetPtr users;
  // The refused deletion left the link in place, so Wells is still found as a user of Height.
  ASSERT_OK(GetObjectClassesUsingDomain(front, u"Height", &users));
  EXPECT_EQ(CountOf(users), 1);
}

TEST_F(DomainItems, MayGoOnceOnlyStaleLinksAreLeft) {
  const IDomainPtr width = Store(u"Width");
  const GUID wells = Add(NewTable(u"Wells", nullptr, u""));
  // The stored definition of Wells has no field domain, but the link is made from another element
  // that has one. The result is a link that the definition no longer bears out.
  ASSERT_OK(AssociateObjectClassWithDomains(workspace_, NewTable(u"Wells", width, u""), wells));
  const auto front = MakeObject<CatalogFront>(workspace_.Get());

  VARIANT_BOOL can = VARIANT_FALSE;
  front->domain->put_Owner(u"someone");
  // Ownership is checked before anything is cleaned up: the call is refused and the stale link is
  // still counted.
  EXPECT_EQ(CanDeleteDomain(front, u"Width", &can, nullptr), kErrorMustBeOwner);
  EXPECT_EQ(UserCount(u"Width"), 1);
  front->domain->put_Owner(u"");
  ASSERT_OK(CanDeleteDomain(front, u"Width", &can, nullptr));
  EXPECT_TRUE(can);
  // Asking whether the domain can go has a side effect. The link that no definition supports is
  // removed, so the count falls from 1 to 0.
  EXPECT_EQ(UserCount(u"Width"), 0);
}

TEST_F(DomainItems, ADefaultValueGoesIntoTheStoredRecord) {
  const auto front = MakeObject<CatalogFront>(workspace_.Get());
  const IFieldEditPtr field = MakeField(u"A", qeltFieldTypeInteger);
  field->put_DefaultValue(Variant(42));
  // The class is open, but the catalog has no item for it yet, so there is no record to take the
  // value. The same call succeeds once Things has been added.
  EXPECT_EQ(AlterDefaultValue(workspace_, front->openClass, field), kErrorItemNotFound);

  const GUID things = Add(NewTable(u"Things", nullptr, u""));
  EXPECT_EQ(AlterDefaultValue(workspace_, front->openClass, MakeField(u"Z", qeltFieldTypeInteger)),
            kErrorFieldNotFound);
  ASSERT_OK(AlterDefaultValue(workspace_, front->openClass, field));

  IDETableInfoPtr record;
  ASSERT_OK(ReadDefinition(Item(things), &record));
  EXPECT_TRUE(FlagOf(record, &IDETableInfo::get_SupportsTableInfo));
  // The value is read back as a double. If field A were missing from the record, this would stay 0
  // and the last check would fail.
  double stored = 0;
  ForEachElement<IGPFieldInfoEx>(ObjectOf(record, &IDETableInfo::get_FieldInfos),
                                 [&](IGPFieldInfoEx* info) {
                                   if (NameOf(info) == u"A") info->get_DefaultValueNumeric(&stored);
                                 });
  EXPECT_EQ(stored, 42);
}

TEST(DomainUse, IsFoundAlikeInAnElementAndInItsRecord) {
  const IDETablePtr element = NewTable(u"Wells", NewDomain(u"Width"), u"Depth");
  IDETableInfoPtr record;
  // The same definition is tried in two forms, as a full element and as the compact record made
  // from it. Both must give the same answers.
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
      // Both flags start as true, so the function has to write false itself where there is no use
      // of that sort.
      bool byField = true, bySubtype = true;
      EXPECT_EQ(DataElementUsesDomain(definition, each.name, &byField, &bySubtype),
                each.byField || each.bySubtype);
      EXPECT_EQ(std::pair(byField, bySubtype), std::pair(each.byField, each.bySubtype));
    }
  }
  // A null definition counts as one that uses nothing, and the two flag pointers may be left out.
  EXPECT_FALSE(DataElementUsesDomain(nullptr, u"Width", nullptr, nullptr));
}

}  // namespace
}  // namespace morvath
