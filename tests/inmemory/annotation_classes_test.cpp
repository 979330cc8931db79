/*
 * Creates annotation classes in an in-memory workspace and checks what they keep and what the
 * workspace reports about them. A test calls the fixture's `Create` to make a class, then adds or
 * replaces symbols through `IFeatureWorkspaceAnno` and reads them back from the class's extension
 * properties. `Symbols` and `Read` are opposites, turning a map into a symbol collection and back,
 * so expectations are plain maps. A listener connected in `SetUp`, before a test makes its first
 * class, records the names of datasets created and deleted.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/annotation/symbol_collection.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/classes/class_extension.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/errors/object_classes.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/extension_events.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/connections.h"
#include "morvath/platform/com/error_info.h"
#include "support/geometries.h"
#include "support/in_memory_workspaces.h"

namespace morvath {
namespace {

// The fixture registers `LabelExtension` under this id, and `Create` asks for it unless a test
// passes another.
constexpr GUID kLabelExtension = "{6F0D3A1C-2B47-4E58-9C61-0A7D5E4F3B21}"_guid;

// Accepts both calls and keeps nothing. That is enough here, because the tests read the symbols
// from the class's extension properties and never from this object.
class LabelExtension final : public Implements<IClassExtension> {
 public:
  HRESULT Init(IClassExtensionHost*, IPropertySet*) override { return S_OK; }
  HRESULT Shutdown() override { return S_OK; }
};

// Takes the name of a dataset while the event is being delivered, so the record holds no reference
// to the dataset and can still be compared after a deletion.
class DatasetListener final : public Implements<IWorkspaceEvents> {
 public:
  HRESULT OnCreateDataset(IDataset* dataset) override {
    created.push_back(NameOf(dataset));
    return S_OK;
  }
  HRESULT OnRenameDataset(IDataset*, TextView, TextView) override { return S_OK; }
  HRESULT OnDeleteDataset(IDataset* dataset) override {
    deleted.push_back(NameOf(dataset));
    return S_OK;
  }
  std::vector<String> created, deleted;
};

// Each symbol is a bare property set with a NAME, which is the one property `Read` looks for. An
// empty map gives an empty collection, as the lookup of an unknown class below uses.
ISymbolCollectionPtr Symbols(const std::map<int32_t, const char16_t*>& symbols) {
  const ISymbolCollectionPtr made = CreateObject<ISymbolCollection>(kSymbolCollectionClass);
  for (const auto& [id, name] : symbols) {
    EXPECT_EQ(made->putref_Symbol(id, MakePropertySet({{u"NAME", Variant(name)}})), S_OK);
  }
  return made;
}

// The result is keyed by id, so a comparison doesn't depend on the order in which the collection
// enumerates. If two items had the same id, `emplace` would keep the first.
std::map<int32_t, String> Read(ISymbolCollection* symbols) {
  std::map<int32_t, String> read;
  // The collection holds its own enumeration position, so it is rewound before the loop.
  EXPECT_EQ(symbols->Reset(), S_OK);
  ISymbolIdentifierPtr item;
  while (symbols->Next(&item) == S_OK) {
    const IPropertySetPtr symbol(ObjectOf(item, &ISymbolIdentifier::get_Symbol));
    const Variant name = PropertyOf(symbol, u"NAME");
    read.emplace(ValueOf(item, &ISymbolIdentifier::get_ID), String(TextOf(name)));
  }
  return read;
}

class AnnotationClassTest : public testing::Test {
 protected:
  // The order matters: the annotation interface and the connection point both come from the
  // workspace, and the listener has to be connected before a class is made or its creation would
  // go unrecorded.
  void SetUp() override {
    workspace = MakeInMemoryWorkspace(factory, u"labels");
    anno = IFeatureWorkspaceAnnoPtr(workspace);
    ASSERT_TRUE(anno);
    IConnectionPointPtr point;
    ASSERT_EQ(ComPtr<IConnectionPointContainer>(workspace)->FindConnectionPoint(
                  IWorkspaceEvents::kId, &point),
              S_OK);
    ASSERT_EQ(point->Advise(static_cast<IWorkspaceEvents*>(listener.Get()), &cookie), S_OK);
  }

  // Hands back the result code instead of asserting on it, so that a test can expect a refusal.
  // Without `symbols` the class starts with 2 "old" and 3 "three", the state from which the merge
  // below is worked out. TEXT gets no length and FONT gets 50, which the first test tells apart.
  HRESULT Create(TextView name, IFeatureClass* source, IFeatureClassPtr& made,
                 IUnknown* symbols = nullptr, const GUID& extension = kLabelExtension) {
    const auto fields =
        MakeFields({MakeOIDField(u"OBJECTID"),
                    MakeGeometryField(u"SHAPE", qeltGeometryPolygon, MakeSpatialReference(4326)),
                    MakeField(u"TEXT", qeltFieldTypeString),
                    MakeField(u"FONT", qeltFieldTypeString, {.length = 50})});
    return anno->CreateAnnotationClass(
        name, fields, nullptr, MakeUID(extension), u"SHAPE", u"", nullptr, source, nullptr, nullptr,
        symbols ? symbols : Symbols({{2, u"old"}, {3, u"three"}}), VARIANT_TRUE, &made);
  }

  // Declared first and therefore destroyed last, so the extension class stays registered until the
  // workspace and the other members are gone.
  const ClassRegistration registration_ = RegisterClass<LabelExtension>(kLabelExtension);
  IWorkspaceFactoryPtr factory = CreateObject<IWorkspaceFactory>(kInMemoryWorkspaceFactoryClass);
  IWorkspacePtr workspace;
  IFeatureWorkspaceAnnoPtr anno;
  ComPtr<DatasetListener> listener = MakeObject<DatasetListener>();
  uint32_t cookie = 0;
};

TEST_F(AnnotationClassTest, MakesAClassWhoseExtensionKeepsItsSymbols) {
  IFeatureClassPtr labels;
  ASSERT_EQ(Create(u"Labels", nullptr, labels), S_OK);
  EXPECT_EQ(ValueOf(labels, &IFeatureClass::get_FeatureType), qeltFTAnnotation);
  const IFieldsPtr fields = ObjectOf(labels, &IClass::get_Fields);
  // TEXT was made without a length and comes back with the largest 32-bit signed value, while FONT
  // keeps the 50 it asked for.
  EXPECT_EQ(ValueOf(FieldAt(fields, IndexOfField(fields, u"TEXT")), &IField::get_Length),
            2147483647);
  EXPECT_EQ(ValueOf(FieldAt(fields, IndexOfField(fields, u"FONT")), &IField::get_Length), 50);
  const IPropertySetPtr properties = ObjectOf(labels, &IClass::get_ExtensionProperties);
  EXPECT_EQ(PropertyOf(properties, u"Version"), Variant(int16_t{2}));
  EXPECT_EQ(PropertyOf(properties, u"AutoCreate"), Variant(true));
  // The whole vector is compared, so a second creation event for the same class would fail here as
  // well.
  EXPECT_EQ(listener->created, std::vector<String>{u"Labels"});

  // Fetches the extension properties anew at each call, so the result shows the class as the
  // latest change left it.
  const auto kept = [&] {
    const IPropertySetPtr now = ObjectOf(labels, &IClass::get_ExtensionProperties);
    const Variant symbols = PropertyOf(now, u"SymbolCollection");
    return Read(ISymbolCollectionPtr(symbols.punkVal));
  };
  // Adding merges by id: {2 old, 3 three} with {1 one, 2 new} gives {1 one, 2 new, 3 three}. Id 2
  // is overwritten and id 3 stays. The lower-case name also shows that the class is found without
  // regard to case.
  ASSERT_EQ(anno->AddSymbolCollection(u"labels", Symbols({{1, u"one"}, {2, u"new"}})), S_OK);
  EXPECT_EQ(kept(), (std::map<int32_t, String>{{1, u"one"}, {2, u"new"}, {3, u"three"}}));
  // Replacing drops what isn't in the new collection, so id 3 disappears.
  ASSERT_EQ(anno->ReplaceSymbolCollection(u"Labels", Symbols({{1, u"one"}, {2, u"new"}})), S_OK);
  EXPECT_EQ(kept(), (std::map<int32_t, String>{{1, u"one"}, {2, u"new"}}));

  // Three refusals with codes of their own: no collection, an object that isn't a symbol
  // collection, and a class name the workspace doesn't have.
  EXPECT_EQ(anno->AddSymbolCollection(u"Labels", nullptr), E_POINTER);
  EXPECT_EQ(anno->AddSymbolCollection(u"Labels", MakePropertySet()), E_INVALIDARG);
  EXPECT_EQ(anno->AddSymbolCollection(u"Nothing", Symbols({})), E_FAIL);
}

TEST_F(AnnotationClassTest, ReportsAnExtensionThatCanNoLongerBeMade) {
  constexpr GUID kRetired = "{3C9E7B52-81D4-4F0A-B6E3-5A2F9D1C7E48}"_guid;
  IFeatureClassPtr labels;
  {
    // The registration ends with this block, so the class is created while its extension can still
    // be made, and the later call finds the extension's class id unregistered.
    const ClassRegistration retired = RegisterClass<LabelExtension>(kRetired);
    ASSERT_EQ(Create(u"Labels", nullptr, labels, nullptr, kRetired), S_OK);
  }
  // Clears the thread's error object first, so the one fetched below must have been set by the
  // failing call.
  SetErrorInfo(0, nullptr);
  EXPECT_EQ(anno->AddSymbolCollection(u"Labels", Symbols({{1, u"one"}})),
            kErrorClassExtensionCreateFailed);
  // The failure is told by the class whose extension is missing.
  IErrorInfoPtr error;
  ASSERT_EQ(GetErrorInfo(0, &error), S_OK);
  BString description;
  ASSERT_EQ(error->GetDescription(&description), S_OK);
  EXPECT_EQ(description.View(), TextView(u"Labels"));
}

TEST_F(AnnotationClassTest, LeavesTheAnnotationOfAnotherClassToIt) {
  IFeatureClassPtr parcels;
  // An ordinary feature class, made to serve as the source that the annotation is linked to.
  ASSERT_EQ(
      IFeatureWorkspacePtr(workspace)->CreateFeatureClass(
          u"Parcels",
          MakeFields({MakeOIDField(u"OBJECTID"), MakeGeometryField(u"SHAPE", qeltGeometryPolygon,
                                                                   MakeSpatialReference(4326))}),
          nullptr, nullptr, qeltFTSimple, u"SHAPE", u"", &parcels),
      S_OK);
  IFeatureClassPtr labels;
  // With a source class the call answers E_NOTIMPL and gives back no class, yet the dataset exists
  // afterwards: it can be opened by name, and its properties record "Parcels" as the source.
  EXPECT_EQ(Create(u"ParcelLabels", parcels, labels), E_NOTIMPL);
  EXPECT_FALSE(labels);
  IFeatureClassPtr made;
  ASSERT_EQ(IFeatureWorkspacePtr(workspace)->OpenFeatureClass(u"ParcelLabels", &made), S_OK);
  const IPropertySetPtr properties = ObjectOf(made, &IClass::get_ExtensionProperties);
  EXPECT_EQ(String(TextOf(PropertyOf(properties, u"SourceFeatureClass"))), String(u"Parcels"));

  // A deleted class is announced too.
  ASSERT_EQ(IDatasetPtr(made)->Delete(), S_OK);
  EXPECT_EQ(listener->deleted, std::vector<String>{u"ParcelLabels"});
}

}  // namespace
}  // namespace morvath
