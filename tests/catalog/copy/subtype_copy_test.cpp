// Copying subtypes, their default values and their domains: between open tables, and by class id
// between workspaces of either form.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "catalog/copy/copy_pair.h"
#include "morvath/catalog/copy/class_subtype_copy.h"
#include "morvath/catalog/copy/table_subtype_copy.h"
#include "morvath/core/values/for_each.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/naming/name_mapping.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/workspace/workspace_domains.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/object_base.h"
#include "support/domains.h"
#include "support/errors.h"

namespace morvath {
namespace {

int32_t AddDomain(const TempWorkspace& workspace, IDomain* domain) {
  int32_t id = -1;
  EXPECT_OK(workspace.As<IWorkspaceDomains>()->AddDomain(domain, &id));
  return id;
}

/// Owners gets the subtypes Steel and Wood, Wood being the default; Steel's height defaults to 10
/// within Heights, and Wood's material is one of Materials.
void GiveSubtypes(const TempWorkspace& workspace) {
  AddDomain(workspace, MakeRangeDomain(u"Heights", 0, 100));
  AddDomain(workspace, MakeCodedDomain(u"Materials", {{1, u"Oak"}, {2, u"Pine"}}));
  const ITablePtr owners = workspace.OpenTable(u"Owners");
  const ISubtypesPtr subtypes(owners);
  ASSERT_OK(subtypes->put_SubtypeFieldName(u"KIND"));
  ASSERT_OK(subtypes->AddSubtype(1, u"Steel"));
  ASSERT_OK(subtypes->AddSubtype(2, u"Wood"));
  ASSERT_OK(subtypes->put_DefaultSubtypeCode(2));
  ASSERT_OK(subtypes->put_DefaultValue(1, u"Height", Variant(10)));
  IDomainPtr heights, materials;
  ASSERT_OK(workspace.As<IWorkspaceDomains>()->get_DomainByName(u"Heights", &heights));
  ASSERT_OK(workspace.As<IWorkspaceDomains>()->get_DomainByName(u"Materials", &materials));
  ASSERT_OK(subtypes->putref_Domain(1, u"Height", heights));
  ASSERT_OK(subtypes->putref_Domain(2, u"Material", materials));
}

const SubtypeView kCopied{.names = {{1, u"Steel"}, {2, u"Wood"}},
                          .defaultCode = 2,
                          .heightDefaults = {{1, Variant(10)}},
                          .heightDomains = {{1, u"Heights"}},
                          .materialDomains = {{2, u"Materials"}}};

IEnumNameMappingPtr MapDomain(TextView source, TextView target) {
  const auto mapping = CreateObject<INameMapping>(kNameMappingClass);
  mapping->putref_SourceObject(MakeCodedDomain(source, {{1, u"Oak"}}));
  mapping->put_TargetName(target);
  const auto list = CreateObject<IEnumNameMapping>(kNameMappingsClass);
  IEnumNameEditPtr(list)->Add(mapping);
  return list;
}

class ClassSubtypeCopy : public CopyPair {};

TEST_P(ClassSubtypeCopy, CarriesSubtypesDefaultsAndDomainsIntoTheTargetsForm) {
  GiveSubtypes(source_);
  // The target has the domains already, Materials under another name.
  AddDomain(target_, MakeRangeDomain(u"Heights", 0, 100));
  AddDomain(target_, MakeCodedDomain(u"Woods", {{1, u"Oak"}, {2, u"Pine"}}));
  ASSERT_OK(ISubtypesPtr(target_.OpenTable(u"Owners"))->put_SubtypeFieldName(u"KIND"));

  ASSERT_EQ(
      KivCopyUtil::CopySubtypes(source_, target_, ClassId(source_, u"Owners"),
                                ClassId(target_, u"Owners"), MapDomain(u"Materials", u"Woods")),
      S_OK);

  target_.Reopen();
  SubtypeView expected = kCopied;
  expected.materialDomains = {{2, u"Woods"}};
  EXPECT_EQ(ViewOf(target_.OpenTable(u"Owners")), expected);
  if (GetParam().second == SchemaForm::kPerKind) {
    EXPECT_EQ(target_.PlainSql("SELECT FieldName, DefaultNumber FROM KIV_DefaultValues "
                               "WHERE Subtype = -1"),
              "KIND|2.0")
        << "the default subtype code is a default value of the class";
  }
  source_.Reopen();
  EXPECT_EQ(ViewOf(source_.OpenTable(u"Owners")), kCopied) << "the source is unchanged";
}

TEST_P(ClassSubtypeCopy, AClassWithoutSubtypesWritesNothing) {
  EXPECT_EQ(KivCopyUtil::CopySubtypes(source_, target_, ClassId(source_, u"Owners"),
                                      ClassId(target_, u"Owners"), nullptr),
            S_FALSE);
  target_.Reopen();
  EXPECT_TRUE(ViewOf(target_.OpenTable(u"Owners")).heightDomains.empty());
}

INSTANTIATE_TEST_SUITE_P(Forms, ClassSubtypeCopy, testing::ValuesIn(kAllFormPairs));

/// A source in the older tables, whose rows can name what no class of this database has.
class OlderSubtypeCopy : public CopyPair {};

TEST_P(OlderSubtypeCopy, NamesFieldsAsTheTargetAcceptsThem) {
  GiveSubtypes(source_);
  // A default that the older tables of some other database held for a field "1st", which no
  // SQLite class can have.
  source_.PlainSql(
      "INSERT INTO KIV_DefaultValues (ClassID, FieldName, Subtype, DefaultNumber) "
      "VALUES (" +
      std::to_string(ClassId(source_, u"Owners")) + ", '1st', 2, 5)");
  ASSERT_OK(ISubtypesPtr(target_.OpenTable(u"Owners"))->put_SubtypeFieldName(u"KIND"));
  AddDomain(target_, MakeRangeDomain(u"Heights", 0, 100));
  AddDomain(target_, MakeCodedDomain(u"Materials", {{1, u"Oak"}, {2, u"Pine"}}));

  ASSERT_EQ(KivCopyUtil::CopySubtypes(source_, target_, ClassId(source_, u"Owners"),
                                      ClassId(target_, u"Owners"), nullptr),
            S_OK);

  std::vector<std::string> named;
  if (GetParam().second == SchemaForm::kCatalog) {
    KivCopyUtil::Subtypes subtypes;
    KivCopyUtil::SubtypeFieldInfos infos;
    ASSERT_OK(KivCopyUtil::ReadSubtypesEx(target_, ClassId(target_, u"Owners"), subtypes, infos));
    for (const KivCopyUtil::SubtypeFieldInfo& info : infos) {
      if (info.code == 2 && !info.defaultValue.IsNullOrEmpty())
        named.push_back(ToUtf8(info.fieldName));
    }
  } else {
    named.push_back(target_.PlainSql("SELECT FieldName FROM KIV_DefaultValues WHERE Subtype = 2"));
  }
  EXPECT_EQ(named, std::vector<std::string>{"F1st"});
}

INSTANTIATE_TEST_SUITE_P(Forms, OlderSubtypeCopy,
                         testing::Values(FormPair{SchemaForm::kPerKind, SchemaForm::kPerKind},
                                         FormPair{SchemaForm::kPerKind, SchemaForm::kCatalog}));

TEST(ClassSubtypeRecords, AreWrittenAfterThoseThatTheClassHas) {
  TempWorkspace target(SchemaForm::kCatalog);
  const ITablePtr owners =
      target.CreateTable(u"Owners",
                         {MakeOIDField(u"OBJECTID"), MakeField(u"KIND", qeltFieldTypeInteger),
                          MakeField(u"Height", qeltFieldTypeInteger)},
                         kObjectClass);
  const ISubtypesPtr subtypes(owners);
  ASSERT_OK(subtypes->put_SubtypeFieldName(u"KIND"));
  ASSERT_OK(subtypes->AddSubtype(1, u"Old"));
  AddDomain(target, MakeRangeDomain(u"Heights", 0, 100));
  const int32_t classId = ValueOf(IObjectClassPtr(owners), &IObjectClass::get_ObjectClassID, -1);

  const KivCopyUtil::Subtypes added{{BString(u"New"), 5}, {BString(u"Newer"), 6}};
  const KivCopyUtil::SubtypeFieldInfos infos{
      {-1, BString(u"KIND"), Variant(6.0), {}},
      {5, BString(u"Height"), Variant(3), BString(u"Heights")},
      {6, BString(u"Height"), Variant(4), BString(u"heights")}};
  ASSERT_OK(KivCopyUtil::WriteSubtypesEx(target, classId, added, infos));

  KivCopyUtil::Subtypes read;
  KivCopyUtil::SubtypeFieldInfos readInfos;
  ASSERT_OK(KivCopyUtil::ReadSubtypesEx(target, classId, read, readInfos));
  std::vector<int32_t> codes;
  for (const KivCopyUtil::Subtype& subtype : read) codes.push_back(subtype.code);
  EXPECT_EQ(codes, (std::vector<int32_t>{1, 5, 6})) << "the new ones come after the old";
  ASSERT_FALSE(readInfos.empty());
  EXPECT_EQ(readInfos[0].code, -1);
  EXPECT_EQ(readInfos[0].defaultValue, Variant(6.0));
  EXPECT_EQ(target.PlainSql("SELECT count(*) FROM KIV_ItemRelationships r JOIN KIV_Items d ON "
                            "d.UUID = r.DestID WHERE d.Name = 'Heights'"),
            "1")
      << "two subtypes using one domain link the class to it once";

  EXPECT_TRUE(
      FAILED(KivCopyUtil::WriteSubtypesEx(target, classId, {{BString(u"Lost"), 7}},
                                          {{7, BString(u"Height"), {}, BString(u"Nowhere")}})))
      << "a domain that the target lacks";
  read.clear();
  readInfos.clear();
  ASSERT_OK(KivCopyUtil::ReadSubtypesEx(target, classId, read, readInfos));
  EXPECT_EQ(read.size(), 3u) << "the definition is not stored";
}

// ---- Between open tables

/// Each domain that a workspace holds, by name, with its type.
std::map<String, qeltDomainType> DomainsOf(const TempWorkspace& workspace) {
  std::map<String, qeltDomainType> domains;
  IEnumDomainPtr all;
  EXPECT_OK(workspace.As<IWorkspaceDomains>()->get_Domains(&all));
  ForEach(all,
          [&](IDomain* domain) { domains[NameOf(domain)] = ValueOf(domain, &IDomain::get_Type); });
  return domains;
}

class TableSubtypeCopy : public CopyPair {};

TEST_P(TableSubtypeCopy, AddsTheDomainsThatTheTargetLacks) {
  GiveSubtypes(source_);
  AddDomain(target_, MakeRangeDomain(u"Heights", 0, 100));  // equal: it is used
  AddDomain(target_, MakeRangeDomain(u"materials", 5, 6));  // another domain of that name
  const ITablePtr from = source_.OpenTable(u"Owners");

  ASSERT_OK(KivCopyUtil::CopySubtypes(from, target_.OpenTable(u"Owners")));

  EXPECT_EQ(DomainsOf(target_),
            (std::map<String, qeltDomainType>{{u"Heights", qeltDTRange},
                                              {u"materials", qeltDTRange},
                                              {u"Materials_1", qeltDTCodedValue}}));
  SubtypeView expected = kCopied;
  expected.materialDomains = {{2, u"Materials_1"}};
  EXPECT_EQ(ViewOf(target_.OpenTable(u"Owners")), expected);
  target_.Reopen();
  EXPECT_EQ(ViewOf(target_.OpenTable(u"Owners")), expected) << "as stored";
  EXPECT_EQ(ViewOf(from), kCopied) << "the source is unchanged";
}

TEST_P(TableSubtypeCopy, RefusesATargetWhoseSubtypeFieldDiffers) {
  GiveSubtypes(source_);
  const ITablePtr other = target_.CreateTable(
      u"Others", {MakeOIDField(u"OBJECTID"), MakeField(u"KIND", qeltFieldTypeString)});
  EXPECT_EQ(KivCopyUtil::CopySubtypes(source_.OpenTable(u"Owners"), other), E_FAIL);
  EXPECT_EQ(KivCopyUtil::CopySubtypes(source_.OpenTable(u"Owners"), target_.OpenTable(u"Parcels")),
            E_FAIL);
  EXPECT_FALSE(FlagOf(ISubtypesPtr(other), &ISubtypes::get_HasSubtype));
  EXPECT_TRUE(DomainsOf(target_).empty());
  EXPECT_EQ(KivCopyUtil::CopySubtypes(source_.OpenTable(u"Parcels"), other), S_OK)
      << "a source without subtypes changes nothing";
}

INSTANTIATE_TEST_SUITE_P(Forms, TableSubtypeCopy, testing::ValuesIn(kAllFormPairs));

/// Domains of a workspace that refuses to add any.
class RefusingDomains final : public Implements<IWorkspaceDomains> {
 public:
  HRESULT AddDomain(IDomain*, int32_t*) override { return E_ACCESSDENIED; }
  HRESULT get_CanDeleteDomain(TextView, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT DeleteDomain(TextView) override { return E_NOTIMPL; }
  HRESULT get_Domains(IEnumDomain** domains) override {
    *domains = nullptr;
    return S_OK;
  }
  HRESULT get_DomainByName(TextView, IDomain**) override { return E_NOTIMPL; }
  HRESULT get_DomainsByFieldType(qeltFieldType, IEnumDomain**) override { return E_NOTIMPL; }
};

TEST(FindOrAddDomain, GivesTheFailureOfAddingTheDomain) {
  IDomainPtr found;
  EXPECT_EQ(KivCopyUtil::FindOrAddDomain(MakeObject<RefusingDomains>(),
                                         MakeRangeDomain(u"Heights", 0, 1), &found),
            E_ACCESSDENIED);
  EXPECT_FALSE(found);
  EXPECT_EQ(KivCopyUtil::FindOrAddDomain(MakeObject<RefusingDomains>(), nullptr, &found),
            E_POINTER);
}

// ---- The names of the domains that a class uses

TEST(FieldDomains, ListTheDomainsOfFieldsAndSubtypes) {
  for (const SchemaForm form : kBothSchemaForms) {
    SCOPED_TRACE(testing::Message() << form);
    TempWorkspace workspace(form);
    workspace.CreateTable(
        u"Owners",
        {MakeOIDField(u"OBJECTID"), MakeField(u"KIND", qeltFieldTypeInteger),
         MakeField(u"Height", qeltFieldTypeInteger), MakeField(u"Material", qeltFieldTypeInteger)},
        kObjectClass);
    GiveSubtypes(workspace);
    AddDomain(workspace, MakeRangeDomain(u"Widths", 0, 9));
    IDomainPtr widths;
    ASSERT_OK(workspace.As<IWorkspaceDomains>()->get_DomainByName(u"Widths", &widths));
    ASSERT_OK(IClassSchemaEditPtr(workspace.OpenTable(u"Owners"))->AlterDomain(u"Height", widths));

    StringArray names;
    const int32_t classId = ValueOf(IObjectClassPtr(workspace.OpenTable(u"Owners")),
                                    &IObjectClass::get_ObjectClassID, -1);
    ASSERT_OK(form == SchemaForm::kCatalog
                  ? KivCopyUtil::GetFieldDomainsEx(workspace, classId, names)
                  : KivCopyUtil::GetFieldDomains(workspace, classId, names));
    const std::set<String> distinct(names.begin(), names.end());
    EXPECT_EQ(distinct, (std::set<String>{u"Heights", u"Materials", u"Widths"}));
  }
}

}  // namespace
}  // namespace morvath
