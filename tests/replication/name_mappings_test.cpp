/*
 * Exercises the helpers that work on name mappings: releasing a hash of interfaces, flattening a
 * tree of mappings into parallel arrays, expanding a cadastral fabric into its parts, and dropping
 * mappings whose targets a workspace lacks. Tests build their trees with AddMapping, nest one list
 * under a mapping through putref_Children, and read results back by dataset name. Where an
 * enumerator has to fail, end early or be generated on demand, scripted classes take the place of
 * real mapping lists. The scripted fabric generator reports its arguments through the global
 * lastCall, which a test clears before a call and reads after it.
 */
#include "morvath/replication/records/name_mappings.h"

#include "morvath/replication/records/interface_hash.h"

#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/out_params.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

// A default GUID leaves the mapping without a source object; any other one is the class of the
// dataset name that becomes the source. The target is the source text plus "_copy", so "Roads"
// maps to "Roads_copy" and a test can tell from a name which side it came from. Callers hang
// children on the returned mapping, or change its target, after it was added, and rely on the list
// holding this very object.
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

TEST(ReplicaNameMappings, AHashOfInterfacesLetsGoOfEachOnce) {
  StringHash<IUnknown*> hash;
  // An empty hash is a valid argument and stays empty.
  KIVReplicationUtil::ReleaseHash(hash);
  EXPECT_TRUE(hash.empty());

  const auto first = CreateObject<IUnknown>(kNameMappingClass);
  const auto second = CreateObject<IUnknown>(kNameMappingClass);
  for (const auto& [name, object] : {std::pair{u"first", first.Get()}, {u"second", second.Get()}}) {
    // The hash stores raw pointers and counts nothing itself. This extra reference is the one that
    // ReleaseHash has to give up; without it the release would use up the reference held by first
    // or second.
    object->AddRef();
    hash.emplace(name, object);
  }
  KIVReplicationUtil::ReleaseHash(hash);
  EXPECT_TRUE(hash.empty());
  // Only this test's own reference is left on each.
  for (IUnknown* object : {first.Get(), second.Get()}) {
    // AddRef returns the new count: 1 held by the smart pointer and 1 just added make 2. A 3 would
    // mean that ReleaseHash had passed the object over.
    EXPECT_EQ(object->AddRef(), 2u);
    object->Release();
  }
}

// The tree is Town with Parcels and Roads below it, followed by a mapping that has no source
// object. Children come out ahead of their parent, which puts Town at index 2, and the mapping
// without a source gives no entry with or without the flag.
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
  // The value arrays are filled only when the flag is passed. Then they get one entry for each
  // output name, so one index serves all five arrays.
  EXPECT_TRUE(plain.firstValues.empty());

  ASSERT_OK(KIVReplicationUtil::GetInputOutputNames(list, flagged, VARIANT_TRUE));
  EXPECT_EQ(flagged.outputNames, plain.outputNames);
  for (const size_t size : {flagged.inputNames.size(), flagged.firstValues.size(),
                            flagged.secondValues.size(), flagged.thirdValues.size()}) {
    EXPECT_EQ(size, 3u);
  }
  // A null list is refused; it is not read as an empty one.
  EXPECT_EQ(KIVReplicationUtil::GetInputOutputNames(nullptr, plain), E_POINTER);
}

/// Mappings that answer as a test scripts them, one answer for each call of Next.
class ScriptedMappings final : public Implements<IEnumNameMapping> {
 public:
  using Answers = std::vector<std::pair<HRESULT, INameMappingPtr>>;
  explicit ScriptedMappings(Answers answers) : answers_(std::move(answers)) {}

  // The pointer is cleared first, so an answer without a mapping leaves nothing stale in it. The
  // scripted result is returned as it stands, which allows S_OK with no mapping as well as a
  // failure. Past the last answer the list keeps giving S_FALSE until Reset.
  HRESULT Next(INameMapping** mapping) override {
    RETURN_IF_FAILED(ClearOut(mapping));
    if (next_ == answers_.size()) return S_FALSE;
    const auto& [result, given] = answers_[next_++];
    if (given) RETURN_IF_FAILED(Answer(mapping, given));
    return result;
  }
  HRESULT Reset() override {
    next_ = 0;
    return S_OK;
  }
  HRESULT FindNameMapping(TextView, INameMapping**) override { return E_NOTIMPL; }

 private:
  Answers answers_;
  size_t next_ = 0;
};

TEST(ReplicaNameMappings, ChildrenThatCannotBeReadAreTheFailure) {
  const auto list = CreateObject<IEnumNameMapping>(kNameMappingsClass);
  AddMapping(list, kFeatureClassNameClass, u"Roads");
  AddMapping(list, kFeatureDatasetNameClass, u"Town")
      ->putref_Children(
          MakeObject<ScriptedMappings>(ScriptedMappings::Answers{{E_ACCESSDENIED, nullptr}}));
  KIVReplicationUtil::InputOutputNames plain, flagged;
  // Roads is collected before the walk reaches Town, whose children fail at their first Next. That
  // code must come out unchanged, with the flag and without it.
  EXPECT_EQ(KIVReplicationUtil::GetInputOutputNames(list, plain), E_ACCESSDENIED);
  EXPECT_EQ(KIVReplicationUtil::GetInputOutputNames(list, flagged, VARIANT_TRUE), E_ACCESSDENIED);
  // What came before stays, for the caller to release.
  EXPECT_EQ(plain.outputNames, std::vector<String>{u"Roads_copy"});
  EXPECT_EQ(flagged.firstValues.size(), 1u);
}

// S_OK with a null mapping counts as the end of the list, so Rivers in the third answer must never
// show up.
TEST(ReplicaNameMappings, AListThatHandsOutNothingHasEnded) {
  const auto scratch = CreateObject<IEnumNameMapping>(kNameMappingsClass);
  const INameMappingPtr roads = AddMapping(scratch, kFeatureClassNameClass, u"Roads");
  const INameMappingPtr rivers = AddMapping(scratch, kFeatureClassNameClass, u"Rivers");
  const auto list = MakeObject<ScriptedMappings>(
      ScriptedMappings::Answers{{S_OK, roads}, {S_OK, nullptr}, {S_OK, rivers}});
  // Both rounds walk the same list object. The first stops after the second answer, so if the list
  // were not reset, the next round would begin with Rivers.
  for (const bool flagged : {false, true}) {
    KIVReplicationUtil::InputOutputNames names;
    ASSERT_OK(flagged ? KIVReplicationUtil::GetInputOutputNames(list, names, VARIANT_TRUE)
                      : KIVReplicationUtil::GetInputOutputNames(list, names));
    EXPECT_EQ(names.outputNames, std::vector<String>{u"Roads_copy"}) << flagged;
  }
}

/// The mapping of a cadastral fabric, with the settings that a replica keeps of it.
class FabricMapping final : public Implements<INameMapping, INameMappingReplicaSettings> {
 public:
  FabricMapping() {
    const auto name = CreateObject<IDatasetName>(kCadastralFabricNameClass);
    name->put_Name(u"Fabric");
    source_ = name;
  }

  HRESULT get_SourceObject(IUnknown** source) override { return Answer(source, source_); }
  HRESULT putref_SourceObject(IUnknown*) override { return E_NOTIMPL; }
  HRESULT get_TargetName(BSTR* name) override { return Answer(name, target); }
  HRESULT put_TargetName(TextView name) override {
    target = name;
    return S_OK;
  }
  // The fabric has no child mappings, so parts in a result can come only from the generator.
  HRESULT get_Children(IEnumNameMapping** children) override { return ClearOut(children); }
  HRESULT putref_Children(IEnumNameMapping*) override { return E_NOTIMPL; }
  // The three values differ, so one that lands in the wrong array shows up as a mismatch.
  HRESULT GetReplicaSettings(int32_t* first, int16_t* second, int16_t* third) override {
    *first = 7;
    *second = 8;
    *third = 9;
    return S_OK;
  }
  // This 42 has to arrive at the generator as the setting of GenerateNameMappings.
  HRESULT get_FabricPartsSetting(int32_t* value) override { return Answer(value, 42); }

  String target = u"Fabric";

 private:
  IUnknownPtr source_;
};

/// What the last generator of fabric mappings was asked.
struct GeneratorCall {
  String fabric;
  int32_t option = 0;
  int32_t setting = 0;
  qeltDatasetType type = qeltDTAny;
};
// Global because the generator is created by its class id inside the code under test, where a test
// has no pointer to it.
GeneratorCall lastCall;

/// Maps two parts of a fabric, named as the fabric's name with a suffix.
class FabricParts final : public Implements<IFabricNameMappingGenerator, IEnumNameMapping> {
 public:
  // Assigning the whole struct also puts setting and type back to their defaults, so what
  // GenerateNameMappings records is kept only if it runs after Initialize.
  HRESULT Initialize(IName* fabric, int32_t option) override {
    lastCall = {NameOf(IDatasetNamePtr(fabric)), option};
    return S_OK;
  }
  HRESULT GenerateNameMappings(int32_t setting, qeltDatasetType type) override {
    lastCall.setting = setting;
    lastCall.type = type;
    for (const TextView part : {u"Fabric_Parcels", u"Fabric_Lines"}) {
      // AddMapping makes the target "Fabric_Parcels_copy"; the second call sets it back to
      // "Fabric_Parcels". Parts thus leave here with equal source and target, and giving them the
      // fabric's new name is left to the code under test.
      AddMapping(parts_, kFeatureClassNameClass, part)->put_TargetName(part);
    }
    return S_OK;
  }
  HRESULT Next(INameMapping** mapping) override { return parts_->Next(mapping); }
  HRESULT Reset() override { return parts_->Reset(); }
  HRESULT FindNameMapping(TextView name, INameMapping** mapping) override {
    return parts_->FindNameMapping(name, mapping);
  }

 private:
  IEnumNameMappingPtr parts_ = CreateObject<IEnumNameMapping>(kNameMappingsClass);
};

TEST(ReplicaNameMappings, MapThePartsOfAFabricUnderItsNewNameWithItsSettings) {
  const auto list = CreateObject<IEnumNameMapping>(kNameMappingsClass);
  const auto fabric = MakeObject<FabricMapping>();
  fabric->target = u"NewFabric";
  ASSERT_OK(IEnumNameEditPtr(list)->Add(INameMappingPtr(fabric)));
  KIVReplicationUtil::InputOutputNames names;

  // Without the object model's generator no part can be mapped.
  EXPECT_EQ(KIVReplicationUtil::GetInputOutputNames(list, names, VARIANT_TRUE), E_FAIL);
  names = {};
  // Without the flag the fabric is not expanded, so no generator is needed and the fabric comes
  // out alone.
  ASSERT_OK(KIVReplicationUtil::GetInputOutputNames(list, names, VARIANT_FALSE));
  EXPECT_EQ(names.outputNames, std::vector<String>{u"NewFabric"});

  // Registered only now, because the first call above needs the class to be absent.
  const ClassRegistration registered = RegisterClass<FabricParts>(kFabricNameMappingGeneratorClass);
  // For NewFabric, the fabric's name at the front of each part is replaced: Fabric_Parcels becomes
  // NewFabric_Parcels. The fabric itself comes last, as a parent does after its children.
  const struct {
    TextView target;
    std::vector<String> outputs;
  } cases[] = {
      {u"NewFabric", {u"NewFabric_Parcels", u"NewFabric_Lines", u"NewFabric"}},
      // A target that differs only in case is the same fabric: the parts keep their names.
      {u"FABRIC", {u"Fabric_Parcels", u"Fabric_Lines", u"FABRIC"}},
  };
  for (const auto& c : cases) {
    fabric->target = c.target;
    names = {};
    lastCall = {};
    ASSERT_OK(KIVReplicationUtil::GetInputOutputNames(list, names, VARIANT_TRUE));
    EXPECT_EQ(names.outputNames, c.outputs);
    // Only targets are renamed; the source keeps the name that the generator gave it.
    EXPECT_EQ(NameOf(IDatasetNamePtr(names.inputNames[0])), u"Fabric_Parcels");
    // Every part takes the fabric's own settings, so the five arrays stay aligned.
    EXPECT_EQ(names.firstValues, std::vector<int32_t>(3, 7));
    EXPECT_EQ(names.secondValues, std::vector<int16_t>(3, 8));
    EXPECT_EQ(names.thirdValues, std::vector<int16_t>(3, 9));
    EXPECT_EQ(lastCall.fabric, u"Fabric");
    EXPECT_EQ(lastCall.option, -1);
    EXPECT_EQ(lastCall.setting, 42);
    EXPECT_EQ(lastCall.type, qeltDTCadastralFabric);
  }
}

// Writes the mappings as an outline, each parent followed by its children, which are indented by
// two more spaces for each level. The result shows which mappings are left and also where they
// hang.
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
  // The one dataset in the target. Parcels stays because Parcels_copy is found, and Gone is
  // dropped because Gone_copy is not. Town, Net and Net_Junctions stay although the target holds
  // none of them.
  target.CreateTable(u"Parcels_copy", {MakeOIDField(u"OBJECTID")}, kObjectClass);
  const auto list = CreateObject<IEnumNameMapping>(kNameMappingsClass);
  const auto members = CreateObject<IEnumNameMapping>(kNameMappingsClass);
  AddMapping(list, kFeatureDatasetNameClass, u"Town")->putref_Children(members);
  AddMapping(members, kFeatureClassNameClass, u"Parcels");
  AddMapping(members, kFeatureClassNameClass, u"Gone");
  AddMapping(list, kGeometricNetworkNameClass, u"Net");
  AddMapping(list, kFeatureClassNameClass, u"Net_Junctions");

  // Starts as true, so the check below proves that the call wrote false.
  VARIANT_BOOL allDropped = VARIANT_TRUE;
  ASSERT_OK(KIVReplicationUtil::ValidateMatchDatasets(target, target, list, false, &allDropped));
  EXPECT_FALSE(allDropped);
  EXPECT_EQ(SourceNames(list),
            (std::vector<String>{u"Town", u"  Parcels", u"Net", u"Net_Junctions"}));

  // With a GlobalID field required, the feature dataset loses its last member, and so itself.
  ASSERT_OK(KIVReplicationUtil::ValidateMatchDatasets(target, target, members, true, &allDropped));
  // Only members was passed, so the answer speaks for that list alone: Parcels was all it had
  // left, and Parcels_copy has no field but OBJECTID.
  EXPECT_TRUE(allDropped);
  // Validating the members leaves Town in the outer list with no children, and this separate step
  // removes it. Net and Net_Junctions have no children either, but they are not feature datasets
  // and stay.
  ASSERT_OK(KIVReplicationUtil::ExcludeEmptyFeatureDatasets(list));
  EXPECT_EQ(SourceNames(list), (std::vector<String>{u"Net", u"Net_Junctions"}));
}

}  // namespace
}  // namespace morvath
