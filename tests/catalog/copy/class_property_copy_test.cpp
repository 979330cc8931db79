// Copying what describes an object class, its editor tracking and its field domains, between
// workspaces of either form.

#include "morvath/catalog/copy/class_property_copy.h"

#include <gtest/gtest.h>

#include <string>

#include "catalog/copy/copy_pair.h"
#include "morvath/catalog/items/catalog_access.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/errors/domains.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/naming/name_mapping.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/schema/model_info.h"
#include "morvath/model/values/property_set.h"
#include "morvath/model/workspace/workspace_domains.h"
#include "morvath/platform/com/class_registry.h"
#include "support/domains.h"
#include "support/errors.h"

namespace morvath {
namespace {

// Runs against each pair of schema forms, the first for the source and the second for the target.
// Both workspaces have a table Owners, but its ID is looked up in each, since the two need not be
// equal.
class ClassPropertyCopy : public CopyPair {
 protected:
  HRESULT CopyProperties(bool withClassId) {
    return KivCopyUtil::UpdateObjectClassProperties(source_, target_, ClassId(source_, u"Owners"),
                                                    ClassId(target_, u"Owners"), withClassId);
  }

  bool BothInCatalogs() const {
    return GetParam() == FormPair{SchemaForm::kCatalog, SchemaForm::kCatalog};
  }
};

TEST_P(ClassPropertyCopy, CarriesAliasModelNameAndSubtypeField) {
  const IClassSchemaEditPtr edit(source_.OpenTable(u"Owners"));
  ASSERT_OK(edit->AlterAliasName(u"Landowners"));
  ASSERT_OK(edit->AlterModelName(u"OWNERS"));
  ASSERT_OK(ISubtypesPtr(source_.OpenTable(u"Owners"))->put_SubtypeFieldName(u"KIND"));
  // Gives the target an alias of its own, so the test shows that the copy replaces a value and
  // does not merely fill an empty one.
  ASSERT_OK(IClassSchemaEditPtr(target_.OpenTable(u"Owners"))->AlterAliasName(u"Old"));

  // S_FALSE says that the editor tracking was left out, not that nothing was copied: the checks
  // below hold for every pair of forms.
  EXPECT_EQ(CopyProperties(true), BothInCatalogs() ? S_OK : S_FALSE)
      << "only catalogs hold editor tracking";

  // Reopens first so that the properties are read from what was stored, not from a class that was
  // opened before the copy.
  target_.Reopen();
  const ITablePtr copied = target_.OpenTable(u"Owners");
  EXPECT_EQ(TextOf(IObjectClassPtr(copied), &IObjectClass::get_AliasName), u"Landowners");
  EXPECT_EQ(TextOf(IModelInfoPtr(copied), &IModelInfo::get_ModelName), u"OWNERS");
  EXPECT_EQ(TextOf(ISubtypesPtr(copied), &ISubtypes::get_SubtypeFieldName), u"KIND");
  EXPECT_TRUE(Supports<IObjectClass>(copied)) << "the class of its rows came along";
}

TEST_P(ClassPropertyCopy, WritesTheClassOfTheRowsOnlyWhenAsked) {
  // A class ID that the source does not have. The target gets it first, so keeping it and
  // replacing it can be told apart.
  constexpr char16_t kOther[] = u"{00000000-0000-0000-0000-0000000000AB}";
  const int32_t targetId = ClassId(target_, u"Owners");
  const bool intoCatalog = GetParam().second == SchemaForm::kCatalog;
  // Reads the class ID where the form keeps it: through the item's definition in a catalog, with
  // null for the outputs not wanted, or from the CLSID column of the older table.
  const auto storedClassId = [&] {
    BString text;
    if (intoCatalog) {
      EXPECT_OK(KivCopyUtil::ReadObjectClassPropertiesEx(target_, targetId, &text, nullptr, nullptr,
                                                         nullptr, nullptr, nullptr));
      return ToUtf8(text);
    }
    return target_.PlainSql("SELECT CLSID FROM KIV_ObjectClasses WHERE ID = " +
                            std::to_string(targetId));
  };
  if (intoCatalog) {
    ASSERT_OK(KivCopyUtil::WriteObjectClassPropertiesEx(target_, targetId, kOther, {}, nullptr, {},
                                                        {}, {}, true));
  } else {
    target_.PlainSql("UPDATE KIV_ObjectClasses SET CLSID = '" + ToUtf8(kOther) +
                     "' WHERE ID = " + std::to_string(targetId));
  }
  // The lambda is called on the spot, so only the branch for the source's form runs and the result
  // can still be const.
  const std::string sourceClassId =
      GetParam().first == SchemaForm::kCatalog
          ? [&] {
              BString text;
              EXPECT_OK(KivCopyUtil::ReadObjectClassPropertiesEx(
                  source_, ClassId(source_, u"Owners"), &text, nullptr, nullptr, nullptr, nullptr,
                  nullptr));
              return ToUtf8(text);
            }()
          : source_.PlainSql("SELECT CLSID FROM KIV_ObjectClasses WHERE Name = 'Owners'");
  // If the two were equal, both copies below would leave the same text and the test could not
  // fail.
  ASSERT_NE(sourceClassId, ToUtf8(kOther));

  // The order matters: the copy without the class ID must leave kOther in place, and only then may
  // the second copy overwrite it. SUCCEEDED is used because S_FALSE is a normal answer for some
  // pairs of forms.
  ASSERT_TRUE(SUCCEEDED(CopyProperties(false)));
  EXPECT_EQ(storedClassId(), ToUtf8(kOther));
  ASSERT_TRUE(SUCCEEDED(CopyProperties(true)));
  EXPECT_EQ(storedClassId(), sourceClassId);
}

TEST_P(ClassPropertyCopy, CarriesEditorTrackingBetweenCatalogsOnly) {
  // Only a catalog source has settings to prepare. The definition is read, changed and written
  // back whole, so the settings not named here keep their values.
  if (GetParam().first == SchemaForm::kCatalog) {
    ICatalogSearchPtr search;
    ASSERT_OK(KivCatalogUtil::GetCatalog(source_.Get(), &search));
    ICatalogItemPtr item;
    ASSERT_OK(search->GetItemByDatasetID(ClassId(source_, u"Owners"), &item));
    IDEEditorTrackingPtr settings;
    ASSERT_OK(KivCatalogUtil::ReadDefinition(item, &settings));
    ASSERT_OK(settings->put_EditorTrackingEnabled(VARIANT_TRUE));
    ASSERT_OK(settings->put_EditorFieldName(u"OKEY"));
    // Set to false because true is what a target without copied settings reports, as the last
    // check shows. A copied value could not be recognized otherwise.
    ASSERT_OK(settings->put_IsTimeInUTC(VARIANT_FALSE));
    ASSERT_OK(KivCatalogUtil::WriteDefinition(source_, item, settings));
  }

  EXPECT_EQ(KivCopyUtil::UpdateTopologyProperties(source_, target_, ClassId(source_, u"Owners"),
                                                  ClassId(target_, u"Owners")),
            BothInCatalogs() ? S_OK : S_FALSE);

  // An older target has no definition to read, so for it the S_FALSE above is the whole test.
  if (GetParam().second != SchemaForm::kCatalog) return;
  IDEEditorTrackingPtr copied;
  ASSERT_OK(
      KivCatalogUtil::ReadDefinition(target_.Get(), kAbstractTableItemType, u"Owners", &copied));
  // For an older source and a catalog target these checks describe untouched settings: tracking
  // off, no editor field and time in UTC.
  EXPECT_EQ(FlagOf(copied, &IDEEditorTracking::get_EditorTrackingEnabled), BothInCatalogs());
  EXPECT_EQ(TextOf(copied, &IDEEditorTracking::get_EditorFieldName),
            BothInCatalogs() ? u"OKEY" : u"");
  // Empty in every pair, since the source never names a creator field: the copy must not put the
  // editor field in its place.
  EXPECT_EQ(TextOf(copied, &IDEEditorTracking::get_CreatorFieldName), u"");
  EXPECT_EQ(FlagOf(copied, &IDEEditorTracking::get_IsTimeInUTC), !BothInCatalogs());
}

INSTANTIATE_TEST_SUITE_P(Forms, ClassPropertyCopy, testing::ValuesIn(kAllFormPairs));

TEST(ExtensionPropertyCopy, CarriesThemThroughTheOlderTables) {
  // The middle workspace has the older form, so the properties must survive two conversions, from
  // a definition to a stream and back to a definition.
  TempWorkspace first(SchemaForm::kCatalog), middle(SchemaForm::kPerKind),
      last(SchemaForm::kCatalog);
  for (const TempWorkspace* workspace : {&first, &middle, &last}) {
    workspace->CreateTable(u"Owners", {MakeOIDField(u"OBJECTID")}, kObjectClass);
  }
  const int32_t firstId = ClassId(first, u"Owners"), middleId = ClassId(middle, u"Owners"),
                lastId = ClassId(last, u"Owners");
  const auto properties = CreateObject<IPropertySet>(kPropertySetClass);
  // A number and a text, so that the round trip has to keep the type of a value and not only its
  // name.
  ASSERT_OK(properties->SetProperty(u"Tolerance", Variant(0.5)));
  ASSERT_OK(properties->SetProperty(u"Owner", Variant(u"survey")));
  ASSERT_OK(KivCopyUtil::WriteObjectClassPropertiesEx(first, firstId, {}, {}, properties, {}, {},
                                                      {}, false));

  // Into the older tables, which keep them as a stream, and out of them again.
  ASSERT_TRUE(
      SUCCEEDED(KivCopyUtil::UpdateObjectClassProperties(first, middle, firstId, middleId, false)));
  EXPECT_EQ(middle.PlainSql("SELECT EXTPROPS IS NOT NULL FROM KIV_ObjectClasses WHERE ID = " +
                            std::to_string(middleId)),
            "1");
  ASSERT_TRUE(
      SUCCEEDED(KivCopyUtil::UpdateObjectClassProperties(middle, last, middleId, lastId, false)));

  IPropertySetPtr copied;
  ASSERT_OK(KivCopyUtil::ReadObjectClassPropertiesEx(last, lastId, nullptr, nullptr, &copied,
                                                     nullptr, nullptr, nullptr));
  // Stops here if no property set came back, since the calls that follow go through the pointer.
  ASSERT_TRUE(copied);
  Variant tolerance, owner;
  ASSERT_OK(copied->GetProperty(u"Tolerance", &tolerance));
  ASSERT_OK(copied->GetProperty(u"Owner", &owner));
  EXPECT_EQ(tolerance, Variant(0.5));
  EXPECT_EQ(owner, Variant(u"survey"));
}

/// A list of mappings, each of a domain of the source to a target name.
IEnumNameMappingPtr MapDomains(const TempWorkspace& source,
                               std::initializer_list<std::pair<TextView, TextView>> names) {
  // The mapping holds the source's domain object, not its name, so each domain must already exist
  // in the source when the list is made. An empty list of names gives an empty enumeration, not
  // null.
  const auto list = CreateObject<IEnumNameMapping>(kNameMappingsClass);
  for (const auto& [from, to] : names) {
    IDomainPtr domain;
    EXPECT_OK(source.As<IWorkspaceDomains>()->get_DomainByName(from, &domain));
    const auto mapping = CreateObject<INameMapping>(kNameMappingClass);
    mapping->putref_SourceObject(domain);
    mapping->put_TargetName(to);
    IEnumNameEditPtr(list)->Add(mapping);
  }
  return list;
}

class FieldDomainCopy : public CopyPair {
 protected:
  // The assertions in this helper and the next return from the helper only, not from the test that
  // calls it, and they require it to return void.
  static void AddDomain(const TempWorkspace& workspace, IDomain* domain) {
    int32_t id = -1;
    ASSERT_OK(workspace.As<IWorkspaceDomains>()->AddDomain(domain, &id));
  }

  static void UseDomain(const TempWorkspace& workspace, TextView field, TextView domainName) {
    IDomainPtr domain;
    ASSERT_OK(workspace.As<IWorkspaceDomains>()->get_DomainByName(domainName, &domain));
    ASSERT_OK(IClassSchemaEditPtr(workspace.OpenTable(u"Owners"))->AlterDomain(field, domain));
  }

  // Reopens the workspace before reading, so objects opened earlier should not be used after the
  // call. A field without a domain gives an empty name. As it returns a value, the check inside is
  // an EXPECT.
  static String DomainOf(TempWorkspace& workspace, TextView field) {
    workspace.Reopen();
    IFieldsPtr fields;
    EXPECT_OK(workspace.OpenTable(u"Owners")->get_Fields(&fields));
    return NameOf(ObjectOf(FieldNamed(fields, field), &IField::get_Domain));
  }

  HRESULT Copy(IEnumNameMapping* mappings) {
    return KivCopyUtil::UpdateFieldDomains(mappings, source_, target_, ClassId(source_, u"Owners"),
                                           ClassId(target_, u"Owners"));
  }
};

TEST_P(FieldDomainCopy, GivesTheFieldsTheirDomainsUnderTheMappedNames) {
  // Two fields share Heights and one uses Materials, which covers a domain used twice as well as a
  // mapping that changes the name and one that keeps it.
  AddDomain(source_, MakeRangeDomain(u"Heights", 0, 100));
  AddDomain(source_, MakeCodedDomain(u"Materials", {{1, u"Oak"}}));
  UseDomain(source_, u"Height", u"Heights");
  UseDomain(source_, u"KIND", u"Heights");
  UseDomain(source_, u"Material", u"Materials");
  // The copy of the domains that comes first has given one of them another name. The target's
  // fields were made with domains of their own, which the copy puts right.
  AddDomain(target_, MakeRangeDomain(u"Tall", 0, 100));
  AddDomain(target_, MakeCodedDomain(u"Materials", {{1, u"Oak"}}));
  // All three target fields start with Materials, so Height and KIND have to change to Tall while
  // Material is already right.
  for (const TextView field : {u"Height", u"KIND", u"Material"}) {
    UseDomain(target_, field, u"Materials");
  }

  // Heights is looked up in the mappings and its target name Tall in the target, so Tall has to
  // exist there already: the copy assigns domains to fields and is not given any to create.
  ASSERT_OK(Copy(MapDomains(source_, {{u"Heights", u"Tall"}, {u"Materials", u"Materials"}})));

  EXPECT_EQ(DomainOf(target_, u"Height"), u"Tall");
  EXPECT_EQ(DomainOf(target_, u"KIND"), u"Tall");
  EXPECT_EQ(DomainOf(target_, u"Material"), u"Materials");
  EXPECT_EQ(DomainOf(source_, u"Height"), u"Heights") << "the source is unchanged";
  if (GetParam().second == SchemaForm::kCatalog) {
    // Counts the relationships that end at the domain's item. Height and KIND both use Tall, yet
    // the expected count is 1, so a link must not be added for each field.
    EXPECT_EQ(target_.PlainSql("SELECT count(*) FROM KIV_ItemRelationships r JOIN KIV_Items d "
                               "ON d.UUID = r.DestID WHERE d.Name = 'Tall'"),
              "1")
        << "two fields with one domain link the class to it once";
  }
}

TEST_P(FieldDomainCopy, RefusesADomainWithoutAMapping) {
  AddDomain(source_, MakeRangeDomain(u"Heights", 0, 100));
  UseDomain(source_, u"Height", u"Heights");
  // Both outcomes matter: the copy fails with the domain error instead of skipping the field, and
  // the target's field is left without a domain.
  EXPECT_EQ(Copy(MapDomains(source_, {})), kErrorDomainNotFound);
  EXPECT_EQ(DomainOf(target_, u"Height"), u"");
}

// Owners has no domains at first, so no mapping is ever needed and null is accepted in place of
// the list.
TEST_P(FieldDomainCopy, AClassWithoutDomainsCopiesNothing) { EXPECT_EQ(Copy(nullptr), S_OK); }

INSTANTIATE_TEST_SUITE_P(Forms, FieldDomainCopy, testing::ValuesIn(kAllFormPairs));

}  // namespace
}  // namespace morvath
