#include "morvath/replication/records/name_mappings.h"

#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/platform/com/class_registry.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

INameMappingPtr AddMapping(IEnumNameMapping* list, const GUID& nameClass, TextView source) {
  const auto mapping = CreateObject<INameMapping>(kNameMappingClass);
  if (nameClass != GUID{}) {
    const auto name = CreateObject<IDatasetName>(nameClass);
    name->put_Name(source);
    mapping->putref_SourceObject(name);
  }
  mapping->put_TargetName(source + u"_copy");
  EXPECT_OK(IEnumNameEditPtr(list)->Add(mapping));
  return mapping;
}

TEST(ReplicaNameMappings, FlattenChildrenBeforeTheirParentAndKeepTheArraysAligned) {
  const auto list = CreateObject<IEnumNameMapping>(kNameMappingsClass);
  const auto members = CreateObject<IEnumNameMapping>(kNameMappingsClass);
  AddMapping(list, kFeatureDatasetNameClass, u"Town")->putref_Children(members);
  AddMapping(members, kFeatureClassNameClass, u"Parcels");
  AddMapping(members, kFeatureClassNameClass, u"Roads");
  AddMapping(list, GUID{}, u"NoName");

  KIVReplicationUtil::InputOutputNames plain, flagged;
  ASSERT_OK(KIVReplicationUtil::GetInputOutputNames(list, plain));
  EXPECT_EQ(plain.outputNames, (std::vector<String>{u"Parcels_copy", u"Roads_copy", u"Town_copy"}));
  EXPECT_EQ(NameOf(IDatasetNamePtr(plain.inputNames[2])), u"Town");
  EXPECT_TRUE(plain.firstValues.empty());

  ASSERT_OK(KIVReplicationUtil::GetInputOutputNames(list, flagged, VARIANT_TRUE));
  EXPECT_EQ(flagged.outputNames, plain.outputNames);
  for (const size_t size : {flagged.inputNames.size(), flagged.firstValues.size(),
                            flagged.secondValues.size(), flagged.thirdValues.size()}) {
    EXPECT_EQ(size, 3u);
  }
  EXPECT_EQ(KIVReplicationUtil::GetInputOutputNames(nullptr, plain), E_POINTER);
}

std::vector<String> SourceNames(IEnumNameMapping* list) {
  std::vector<String> names;
  ForEach(list, [&](INameMapping* mapping) {
    names.push_back(NameOf(IDatasetNamePtr(ObjectOf(mapping, &INameMapping::get_SourceObject))));
    if (const IEnumNameMappingPtr children = ObjectOf(mapping, &INameMapping::get_Children)) {
      for (const String& child : SourceNames(children)) names.push_back(u"  " + child);
    }
  });
  return names;
}

TEST(ReplicaNameMappings, KeepOnlyWhatTheOtherWorkspaceHolds) {
  TempWorkspace target;
  target.CreateTable(u"Parcels_copy", {MakeOIDField(u"OBJECTID")}, kObjectClass);
  const auto list = CreateObject<IEnumNameMapping>(kNameMappingsClass);
  const auto members = CreateObject<IEnumNameMapping>(kNameMappingsClass);
  AddMapping(list, kFeatureDatasetNameClass, u"Town")->putref_Children(members);
  AddMapping(members, kFeatureClassNameClass, u"Parcels");
  AddMapping(members, kFeatureClassNameClass, u"Gone");
  AddMapping(list, kGeometricNetworkNameClass, u"Net");
  AddMapping(list, kFeatureClassNameClass, u"Net_Junctions");

  VARIANT_BOOL allDropped = VARIANT_TRUE;
  ASSERT_OK(KIVReplicationUtil::ValidateMatchDatasets(target, target, list, false, &allDropped));
  EXPECT_FALSE(allDropped);
  EXPECT_EQ(SourceNames(list),
            (std::vector<String>{u"Town", u"  Parcels", u"Net", u"Net_Junctions"}));

  // With a GlobalID field required, the feature dataset loses its last member, and so itself.
  ASSERT_OK(KIVReplicationUtil::ValidateMatchDatasets(target, target, members, true, &allDropped));
  EXPECT_TRUE(allDropped);
  ASSERT_OK(KIVReplicationUtil::ExcludeEmptyFeatureDatasets(list));
  EXPECT_EQ(SourceNames(list), (std::vector<String>{u"Net", u"Net_Junctions"}));
}

}  // namespace
}  // namespace morvath
