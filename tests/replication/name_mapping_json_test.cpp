/*
 * Compares the JSON and the one-line descriptions made from name mappings, and the JSON of plain
 * names, with exact texts. Small makers build mappings from dataset names, domains or data
 * elements, and Mappings() joins them into the tree that several tests share. Because whole
 * strings are compared, the order of members and elements counts too.
 */
#include "morvath/replication/texts/name_mapping_json.h"

#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/model/schema/domain.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "support/errors.h"

namespace morvath {
namespace {

namespace Rep = KIVReplicationUtil;

IEnumNameMappingPtr NewList() { return CreateObject<IEnumNameMapping>(kNameMappingsClass); }

// A null source leaves the mapping with a target name alone. The mapping is returned so that a
// caller can attach children to it.
INameMappingPtr Add(IEnumNameMapping* list, IUnknown* source, TextView target) {
  const auto mapping = CreateObject<INameMapping>(kNameMappingClass);
  if (source) mapping->putref_SourceObject(source);
  mapping->put_TargetName(target);
  EXPECT_OK(IEnumNameEditPtr(list)->Add(mapping));
  return mapping;
}

IUnknownPtr DatasetName(const GUID& nameClass, TextView name) {
  const auto made = CreateObject<IDatasetName>(nameClass);
  made->put_Name(name);
  return IUnknownPtr(made);
}

IUnknownPtr Domain(TextView name) {
  const auto domain = CreateObject<IDomain>(kCodedValueDomainClass);
  domain->put_Name(name);
  return IUnknownPtr(domain);
}

// A template because arrays and objects are both written through ToJSONString.
template <class Json>
std::string TextOf(Json* json) {
  BString text;
  EXPECT_OK(json->ToJSONString(&text));
  return ToUtf8(text);
}

/// A feature dataset with a class and a domain, a table, a domain, and a mapping of nothing.
IEnumNameMappingPtr Mappings() {
  const IEnumNameMappingPtr list = NewList();
  const IEnumNameMappingPtr members = NewList();
  // The child list is attached while still empty. The mapping refers to that list and doesn't copy
  // it, so the members added next still show up under Town.
  Add(list, DatasetName(kFeatureDatasetNameClass, u"Town"), u"Town2")->putref_Children(members);
  Add(members, DatasetName(kFeatureClassNameClass, u"Roads"), u"Roads2");
  Add(members, Domain(u"Kinds"), u"Kinds2");
  const INameMappingPtr owners = Add(list, DatasetName(kTableNameClass, u"Owners"), u"Owners2");
  // An empty child list is not the same as none: Owners is written with "children":[], while Roads
  // has no such member.
  owners->putref_Children(NewList());
  Add(list, Domain(u"Sizes"), u"Sizes2");
  Add(list, nullptr, u"Nothing");
  return list;
}

TEST(NameMappingJson, WritesEachMappingWithItsChildren) {
  IJSONArrayPtr withoutDomains, withDomains;
  // Without domains, Kinds disappears from the children of Town and Sizes from the top level. The
  // mapping of nothing stays, with its target name alone.
  ASSERT_OK(Rep::GetJSONForEnumNameMapping(Mappings(), false, &withoutDomains));
  EXPECT_EQ(TextOf(withoutDomains.Get()),
            R"([{"sourceName":"Town","type":"qeltDTFeatureDataset","targetName":"Town2",)"
            R"("children":[{"sourceName":"Roads","type":"qeltDTFeatureClass","targetName":)"
            R"("Roads2"}]},{"sourceName":"Owners","type":"qeltDTTable","targetName":"Owners2",)"
            R"("children":[]},{"targetName":"Nothing"}])");
  ASSERT_OK(Rep::GetJSONForEnumNameMapping(Mappings(), true, &withDomains));
  EXPECT_NE(TextOf(withDomains.Get())
                .find(R"({"sourceName":"Kinds","type":"Domain","targetName":"Kinds2"})"),
            std::string::npos);
  EXPECT_NE(TextOf(withDomains.Get()).find(R"("sourceName":"Sizes")"), std::string::npos);

  const IEnumNameMappingPtr domainOnly = NewList();
  const INameMappingPtr domain = Add(domainOnly, Domain(u"Sizes"), u"Sizes2");
  IJSONObjectPtr none;
  // A domain that is left out gives S_FALSE and no object. That is a success code, so a caller has
  // to look at the pointer before using it.
  EXPECT_EQ(Rep::GetJSONForNameMapping(domain, false, &none), S_FALSE);
  EXPECT_FALSE(none);
  EXPECT_EQ(Rep::GetJSONForNameMapping(nullptr, true, &none), E_POINTER);
}

TEST(NameMappingJson, WritesADataElementWithItsOwnType) {
  const auto element = CreateObject<IDataElement>(kDETableClass);
  element->put_Name(u"Deeds");
  const IEnumNameMappingPtr list = NewList();
  const INameMappingPtr mapping = Add(list, element, u"Deeds2");
  IJSONObjectPtr json;
  ASSERT_OK(Rep::GetJSONForNameMapping(mapping, false, &json));
  // The type is the data element's own, Table, where a dataset name would give qeltDTTable.
  EXPECT_EQ(TextOf(json.Get()), R"({"sourceName":"Deeds","type":"Table","targetName":"Deeds2"})");
  // The descriptor leaves the source of a data element blank, although the JSON above does give
  // its name.
  EXPECT_EQ(Rep::GetEnumNameMappingDebugDescriptor(list), u"DataElementDataset(,Deeds2)");
}

TEST(NameMappingJson, DescribesMappingsInOneLine) {
  // Only the top level is described: Roads and Kinds, the children of Town, don't appear. Domains
  // do, as there is no switch to leave them out.
  EXPECT_EQ(Rep::GetEnumNameMappingDebugDescriptor(Mappings()),
            u"Dataset(Town,Town2),Dataset(Owners,Owners2),Domain(Sizes,Sizes2),Unknown(,Nothing)");
  EXPECT_EQ(Rep::GetEnumNameMappingDebugDescriptor(NewList()), u"");
}

TEST(NameMappingJson, WritesANameByItsNameStringOrItsPath) {
  const auto named = CreateObject<IName>(kTableNameClass);
  named->put_NameString(u"db|Owners");
  const auto workspace = CreateObject<IWorkspaceName>(kWorkspaceNameClass);
  workspace->put_PathName(u"/data/town.sqlite");
  const auto bare = CreateObject<IName>(kTableNameClass);

  const auto names = CreateObject<IEnumName>(kNamesEnumeratorClass);
  // The list type is spelled out because the three pointers have different interface types and
  // need IUnknown in common.
  for (IUnknown* name : std::initializer_list<IUnknown*>{named, workspace, bare})
    ASSERT_OK(IEnumNameEditPtr(names)->Add(name));
  IJSONObjectPtr json;
  ASSERT_OK(Rep::GetJSONForEnumName(names, &json));
  // A name with neither a name string nor a path still takes its place as an empty object, so
  // positions match those of the enumerator.
  EXPECT_EQ(TextOf(json.Get()),
            R"({"names":[{"nameString":"db|Owners"},{"pathName":"/data/town.sqlite"},{}]})");
  // With no names the member is still there, holding an empty array.
  ASSERT_OK(Rep::GetJSONForEnumName(CreateObject<IEnumName>(kNamesEnumeratorClass), &json));
  EXPECT_EQ(TextOf(json.Get()), R"({"names":[]})");
}

}  // namespace
}  // namespace morvath
