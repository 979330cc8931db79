/*
 * Exercises the making of dataset names and the keys that pair replica dataset definitions with
 * the datasets of a replica description. A key is a name and a dataset type; one helper maps keys
 * to definitions, the other maps them to and from dataset indices, and the transfer of rows types
 * joins the two through equal keys. The fixture's tests share a schema built afresh for each test,
 * while the network tests build their own workspaces and insert rows into its system tables. Two
 * small doubles stand in for a description and for a name given by an extension.
 */
#include "morvath/replication/generation/dataset_names.h"

#include "morvath/core/enumerators/simple_enumerator.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/extensions.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/class_ids/replicas.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/out_params.h"
#include "support/dataset_extension_double.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

namespace Rep = KIVReplicationUtil;

// The rows type defaults to qeltRowsTypeAll, so tests that look at keys alone can leave it out.
IGPReplicaDatasetPtr Definition(TextView name, qeltDatasetType type,
                                qeltRowsType rows = qeltRowsTypeAll) {
  const auto definition = CreateObject<IGPReplicaDataset>(kGPReplicaDatasetClass);
  definition->put_DatasetName(name);
  definition->put_DatasetType(type);
  definition->put_RowsType(rows);
  return definition;
}

// Elements go in as given, and tests rely on that order: the first of two equal keys wins, and
// names are listed in list order.
IGPReplicaDatasetsPtr Definitions(const std::vector<IGPReplicaDatasetPtr>& elements) {
  const auto list = CreateObject<IGPReplicaDatasets>(kGPReplicaDatasetsClass);
  for (const IGPReplicaDatasetPtr& element : elements) list->Add(element);
  return list;
}

// Every name in the enumerator has to offer IDatasetName, because its text is read through that
// interface.
std::vector<String> NamesOf(IEnumName* names) {
  std::vector<String> found;
  // Starts from the beginning even if the enumerator has been read before; the loop below ends at
  // the first result other than S_OK.
  names->Reset();
  INamePtr name;
  while (names->Next(&name) == S_OK) found.push_back(NameOf(IDatasetNamePtr(name)));
  return found;
}

/// A description that names its first dataset by a name that is no dataset name and its second by
/// none, and that tells no dataset types; it records the rows types that it is given.
class NamelessDescription final
    : public Implements<IReplicaDescription, IReplicaFilterDescriptionEdit> {
 public:
  // The null keeps position 1 occupied, so the count is 3 and the usable name, owners, sits at
  // index 2.
  explicit NamelessDescription(IName* unnamed, INamePtr owners)
      : names_{INamePtr(unnamed), nullptr, std::move(owners)} {}

  HRESULT get_DatasetCount(int32_t* count) override {
    return Answer(count, static_cast<int32_t>(names_.size()));
  }
  // at() throws on an index outside 0 to 2 instead of answering an error code, so callers have to
  // stay below the count.
  HRESULT get_DatasetName(int32_t index, IName** name) override {
    return Answer(name, names_.at(index));
  }
  // A second call for the same index replaces the first, so the map shows the last value per
  // dataset and not how often it was set.
  HRESULT put_RowsType(int32_t index, qeltRowsType type) override {
    rows[index] = type;
    return S_OK;
  }

  // From here on the methods answer E_NOTIMPL, so tests with this double pass only while the
  // helper can do its work without them.
  HRESULT FindDataset(IName*, int32_t*) override { return E_NOTIMPL; }
  HRESULT get_IsExcluded(int32_t, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_UseGeometry(int32_t, VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT put_UseSelection(int32_t, VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT put_UseDefinitionQuery(int32_t, VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT put_DefinitionQuery(int32_t, TextView) override { return E_NOTIMPL; }
  HRESULT put_IsExcluded(int32_t, VARIANT_BOOL) override { return E_NOTIMPL; }

  // Public so that a test can compare it as a whole. An index that is absent was never given a
  // rows type.
  std::map<int32_t, qeltRowsType> rows;

 private:
  std::vector<INamePtr> names_;
};

// Googletest makes a new fixture object for each test, so changes to the workspace don't carry
// over from one test to the next.
class DatasetNames : public testing::Test {
 protected:
  // The order matters: Roads is created inside Town, and Holdings needs both of its classes to
  // exist.
  void SetUp() override {
    IFeatureDatasetPtr town;
    ASSERT_OK(
        workspace_.Features()->CreateFeatureDataset(u"Town", MakeSpatialReference(4326), &town));
    IFeatureClassPtr roads;
    ASSERT_OK(town->CreateFeatureClass(
        u"Roads",
        MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"KEY", qeltFieldTypeInteger),
                    MakeGeometryField(u"SHAPE", qeltGeometryPolyline, MakeSpatialReference(4326))}),
        nullptr, nullptr, qeltFTSimple, u"SHAPE", u"", &roads));
    const ITablePtr owners = workspace_.CreateTable(
        u"Owners", {MakeOIDField(u"OBJECTID"), MakeField(u"KEY", qeltFieldTypeInteger)},
        kObjectClass);
    IRelationshipClassPtr holdings;
    // Owners is the origin and Roads the destination, one owner to many roads, tied through the
    // KEY field that both classes have.
    ASSERT_OK(workspace_.Features()->CreateRelationshipClass(
        u"Holdings", IObjectClassPtr(owners), IObjectClassPtr(roads), u"owns", u"owned by",
        qeltRelCardinalityOneToMany, qeltRelNotificationNone, VARIANT_FALSE, VARIANT_FALSE, nullptr,
        u"KEY", {}, u"KEY", {}, &holdings));
  }

  TempWorkspace workspace_{SchemaForm::kCatalog};
};

// Covers a feature class, a relationship class, kinds that yield no name and a null workspace. The
// same name pointer serves throughout, so the checks for an empty pointer also show that no
// earlier result lingers.
TEST_F(DatasetNames, MakeNamesOfPlainKindsAndAskTheWorkspaceForTheRest) {
  INamePtr name;
  ASSERT_OK(Rep::GetNameForDataset(workspace_, u"Roads", qeltDTFeatureClass, &name));
  EXPECT_EQ(NameOf(IDatasetNamePtr(name)), u"Roads");
  IUnknownPtr opened;
  ASSERT_OK(name->Open(&opened));  // the name points at the workspace
  EXPECT_TRUE(IObjectClassPtr(opened));

  ASSERT_OK(Rep::GetNameForDataset(workspace_, u"Holdings", qeltDTRelationshipClass, &name));
  EXPECT_EQ(ValueOf(IDatasetNamePtr(name), &IDatasetName::get_Type), qeltDTRelationshipClass);

  // A relationship class that isn't there fails as opening it does.
  IRelationshipClassPtr missing;
  // The expected code is taken from the workspace itself and not written out. The assertion that
  // it is a failure keeps the comparison below from passing on two successes.
  const HRESULT notOpened = workspace_.Features()->OpenRelationshipClass(u"Missing", &missing);
  ASSERT_TRUE(FAILED(notOpened));
  EXPECT_EQ(Rep::GetNameForDataset(workspace_, u"Missing", qeltDTRelationshipClass, &name),
            notOpened);
  // Roads exists, but as a feature class. Asking for it as one of these kinds has to fail and
  // leave the pointer empty, not hand back a name of another type.
  for (const qeltDatasetType type :
       {qeltDTTin, qeltDTNetworkDataset, qeltDTGeometricNetwork, qeltDTTopology}) {
    EXPECT_EQ(Rep::GetNameForDataset(workspace_, u"Roads", type, &name), E_FAIL) << type;
    EXPECT_FALSE(name);
  }
  // No extension of the workspace serves cadastral fabrics.
  EXPECT_EQ(Rep::GetNameForDataset(workspace_, u"Town", qeltDTCadastralFabric, &name), E_FAIL);
  // A null workspace gives E_POINTER, which callers can tell from the E_FAIL of a dataset that
  // isn't found.
  EXPECT_EQ(Rep::GetNameForDataset(nullptr, u"Roads", qeltDTTable, &name), E_POINTER);
}

TEST_F(DatasetNames, KeyDefinitionsByNameInAnyCaseAndTypeTheFirstStaying) {
  const IGPReplicaDatasetPtr first = Definition(u"Roads", qeltDTFeatureClass);
  // Five definitions make four keys: ROADS falls together with Roads as a feature class, while
  // Roads as a table differs in type and keeps a key of its own.
  const IGPReplicaDatasetsPtr list = Definitions(
      {first, Definition(u"ROADS", qeltDTFeatureClass), Definition(u"Roads", qeltDTTable),
       Definition(u"Owners", qeltDTTable), Definition(u"Lake", qeltDTTin)});
  Rep::GPReplicaDatasetsHelper helper(list, workspace_.Get());
  const Rep::DatasetKeyMap& keys = helper.GetDatasetKeyToGPReplicaDatasetMap();
  EXPECT_EQ(keys.size(), 4u);
  // Found in lower case, and it is the first definition, so the later ROADS did not replace it.
  EXPECT_EQ(keys.at({u"roads", qeltDTFeatureClass}), first);
  // Added after the map was made. The map stays at four entries, but the enumeration below reads
  // the list as it is now and includes Deeds.
  list->Add(Definition(u"Deeds", qeltDTTable));
  EXPECT_EQ(helper.GetDatasetKeyToGPReplicaDatasetMap().size(), 4u);  // made once

  // Names are not merged as keys are, so Roads, ROADS and the table Roads all appear. Lake is left
  // out without failing the rest: a tin gets no name.
  EXPECT_EQ(NamesOf(helper.GetEnumName()),
            (std::vector<String>{u"Roads", u"ROADS", u"Roads", u"Owners", u"Deeds"}));
  // A null list gives an enumerator with nothing in it and not a null pointer, so a caller can
  // loop over the result without a check.
  Rep::GPReplicaDatasetsHelper empty(IGPReplicaDatasetsPtr(), workspace_.Get());
  const IEnumNamePtr none = empty.GetEnumName();
  ASSERT_TRUE(none);
  EXPECT_TRUE(NamesOf(none).empty());
}

TEST_F(DatasetNames, GiveADescriptionTheRowsTypesOfItsDefinitions) {
  const auto edit = CreateObject<IReplicaDescriptionImpl>(kReplicaDescriptionClass);
  // The class of the name object decides the dataset type seen later in the keys:
  // qeltDTFeatureClass for Roads, qeltDTTable for Owners.
  for (const auto& [nameClass, name] :
       {std::pair{&kFeatureClassNameClass, u"Roads"}, std::pair{&kTableNameClass, u"Owners"}}) {
    const auto datasetName = CreateObject<IDatasetName>(*nameClass);
    datasetName->put_Name(name);
    int32_t index = -1;
    // The order of adding sets the indices that the maps below expect, 0 for Roads and 1 for
    // Owners.
    ASSERT_OK(edit->AddDataset(datasetName, workspace_.As<ISQLSyntax>(), &index));
  }
  // Another interface of the same object, so what the helper writes through the description can be
  // read back through edit.
  const IReplicaDescriptionPtr description(edit);
  Rep::ReplicaDescriptionHelper helper(description);
  EXPECT_EQ(helper.GetDatasetIndexToDatasetKeyMap(),
            (std::map<int32_t, Rep::DatasetKey>{{0, {u"Roads", qeltDTFeatureClass}},
                                                {1, {u"Owners", qeltDTTable}}}));
  // The way back from key to index disregards case as well: OWNERS finds the dataset added as
  // Owners.
  EXPECT_EQ(helper.GetDatasetKeyToDatasetIndexMap().at({u"OWNERS", qeltDTTable}), 1);

  Rep::GPReplicaDatasetsHelper definitions(
      Definitions({Definition(u"ROADS", qeltDTFeatureClass, qeltRowsTypeFilter)}),
      workspace_.Get());
  // False means that some dataset had no definition, not that nothing was done: Roads matches
  // ROADS and takes the filter type, as read back below.
  EXPECT_FALSE(helper.TransferRowsTypesFromGPReplicaDatasets(definitions));  // Owners has none
  IGPReplicaDatasetsPtr stored;
  ASSERT_OK(edit->get_ReplicaDatasets(&stored));
  IGPReplicaDatasetPtr roads, owners;
  stored->get_Element(0, &roads);
  stored->get_Element(1, &owners);
  EXPECT_EQ(ValueOf(roads, &IGPReplicaDataset::get_RowsType), qeltRowsTypeFilter);
  EXPECT_EQ(ValueOf(owners, &IGPReplicaDataset::get_RowsType), qeltRowsTypeAll);
}

TEST_F(DatasetNames, KeyADatasetWithoutADatasetNameByItsPosition) {
  const auto owners = CreateObject<IDatasetName>(kTableNameClass);
  owners->put_Name(u"Owners");
  // The full name of a workspace is an IName but no dataset name, which makes it fit for position
  // 0.
  const INamePtr workspaceName = ObjectOf(IDatasetPtr(workspace_.Get()), &IDataset::get_FullName);
  // Kept as the concrete type, since the recorded rows types are not reachable through the
  // description interface.
  const auto made = MakeObject<NamelessDescription>(workspaceName, INamePtr(owners));
  const IReplicaDescriptionPtr description(made);
  Rep::ReplicaDescriptionHelper helper(description);
  // Positions 0 and 1 fall back to a key built from the index. Owners keeps its own name but has
  // the type qeltDTAny although it was made as a table name, because the description tells no
  // types.
  EXPECT_EQ(helper.GetDatasetIndexToDatasetKeyMap(),
            (std::map<int32_t, Rep::DatasetKey>{{0, {u"Dataset[0]", qeltDTAny}},
                                                {1, {u"Dataset[1]", qeltDTAny}},
                                                {2, {u"Owners", qeltDTAny}}}));

  // The first dataset has no definition; the others still get their rows types.
  Rep::GPReplicaDatasetsHelper definitions(
      Definitions({Definition(u"DATASET[1]", qeltDTAny, qeltRowsTypeFilter),
                   Definition(u"owners", qeltDTAny, qeltRowsTypeNone)}),
      workspace_.Get());
  // A key built from a position matches like any other, in any case: DATASET[1] reaches index 1
  // and owners index 2. Index 0 has no match, hence false.
  EXPECT_FALSE(helper.TransferRowsTypesFromGPReplicaDatasets(definitions));
  // Index 0 is missing from the record, so an unmatched dataset is left alone and not given a
  // default.
  EXPECT_EQ(made->rows,
            (std::map<int32_t, qeltRowsType>{{1, qeltRowsTypeFilter}, {2, qeltRowsTypeNone}}));
}

TEST(DatasetNamesOfNetworks, FindAGeometricNetworkInAnyFeatureDatasetInAnyCase) {
  const TempWorkspace workspace(SchemaForm::kPerKind);
  // Two feature datasets with the network in just one of them, so the search has to cope with a
  // dataset that holds none.
  for (const char16_t* name : {u"Town", u"Country"}) {
    IFeatureDatasetPtr made;
    ASSERT_OK(workspace.Features()->CreateFeatureDataset(name, MakeSpatialReference(4326), &made));
  }
  // The SELECT takes the ID of Country from its own row, which ties the network to that dataset
  // without the test knowing the number.
  workspace.PlainSql(
      "INSERT INTO KIV_GeomNetworks (Name, NetworkType, DatasetID) SELECT 'Grid', 1, ID FROM "
      "KIV_FeatureDataset WHERE Name = 'Country'");
  INamePtr name;
  ASSERT_OK(Rep::GetNameForDataset(workspace, u"GRID", qeltDTGeometricNetwork, &name));
  // The name comes back as it is stored, Grid, and not as it was asked for, GRID.
  EXPECT_EQ(NameOf(IDatasetNamePtr(name)), u"Grid");
  EXPECT_EQ(ValueOf(IDatasetNamePtr(name), &IDatasetName::get_Type), qeltDTGeometricNetwork);
  EXPECT_EQ(Rep::GetNameForDataset(workspace, u"Mains", qeltDTGeometricNetwork, &name), E_FAIL);
  EXPECT_FALSE(name);
}

/// The name that an extension gives a dataset of its kind.
class ServedName final : public Implements<IName, IDatasetName> {
 public:
  // Name and type are fixed here, and the two getters are the only methods that succeed, so the
  // search can rest on nothing else.
  ServedName(TextView name, qeltDatasetType type) : name_(name), type_(type) {}
  HRESULT get_Name(BSTR* name) override { return Answer(name, name_); }
  HRESULT get_Type(qeltDatasetType* type) override { return Answer(type, type_); }

  HRESULT get_NameString(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_NameString(TextView) override { return E_NOTIMPL; }
  HRESULT Open(IUnknown**) override { return E_NOTIMPL; }
  HRESULT put_Name(TextView) override { return E_NOTIMPL; }
  HRESULT get_Category(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_Category(TextView) override { return E_NOTIMPL; }
  HRESULT get_WorkspaceName(IWorkspaceName**) override { return E_NOTIMPL; }
  HRESULT putref_WorkspaceName(IWorkspaceName*) override { return E_NOTIMPL; }
  HRESULT get_SubsetNames(IEnumDatasetName**) override { return E_NOTIMPL; }

 private:
  String name_;
  qeltDatasetType type_;
};

// The extension that serves cadastral fabrics lists those of a feature dataset.
TEST(DatasetNamesOfNetworks, FindACadastralFabricAmongThoseThatItsExtensionListsInAFeatureDataset) {
  const TempWorkspace workspace(SchemaForm::kPerKind);
  for (const char16_t* name : {u"Town", u"Country"}) {
    IFeatureDatasetPtr made;
    ASSERT_OK(workspace.Features()->CreateFeatureDataset(name, MakeSpatialReference(4326), &made));
  }
  // The workspace holds a fabric, so it asks the extension of fabrics.
  workspace.PlainSql(
      "INSERT INTO KIV_ExtensionDatasets (DatasetType, Name, DatasetID) SELECT 22, 'Parcels', ID "
      "FROM KIV_FeatureDataset WHERE Name = 'Country'");
  const ClassRegistration fabric = RegisterDatasetExtension(
      kCadastralFabricExtensionClass,
      std::make_shared<DatasetExtensionScript>(DatasetExtensionScript{
          .type = qeltDTCadastralFabric,
          .namesIn = [](qeltDatasetType type, IDatasetName* featureDataset,
                        IEnumDatasetName** names) {
            // Stays empty for another type or for Town, and the answer is then an empty enumerator
            // and not an error.
            std::vector<IDatasetNamePtr> listed;
            if (type == qeltDTCadastralFabric && NameOf(featureDataset) == u"Country") {
              // Roads is listed on purpose although it is a feature class, to show that the type
              // of a listed name is checked too.
              listed = {IDatasetNamePtr(MakeObject<ServedName>(u"Roads", qeltDTFeatureClass)),
                        IDatasetNamePtr(MakeObject<ServedName>(u"Parcels", type))};
            }
            return Answer(names, MakeObject<SimpleEnumerator2<IEnumDatasetName, IDatasetName>>(
                                     std::move(listed)));
          }}));
  INamePtr name;
  ASSERT_OK(Rep::GetNameForDataset(workspace, u"parcels", qeltDTCadastralFabric, &name));
  EXPECT_EQ(NameOf(IDatasetNamePtr(name)), u"Parcels");
  // Three ways to miss: Deeds isn't listed, Roads is listed with another type, and for
  // qeltDTParcelDataset the extension lists nothing.
  for (const auto& [sought, type] :
       {std::pair{u"Deeds", qeltDTCadastralFabric}, std::pair{u"Roads", qeltDTCadastralFabric},
        std::pair{u"Parcels", qeltDTParcelDataset}}) {
    EXPECT_EQ(Rep::GetNameForDataset(workspace, sought, type, &name), E_FAIL) << ToUtf8(sought);
  }
}

}  // namespace
}  // namespace morvath
