// A network of the network module copied into another workspace under a new dataset id: its
// sources tie to it there, and its domains, templates and associations follow it.

#include <gtest/gtest.h>

#include <set>

#include "morvath/catalog/items/contents/class_memberships.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/datasets/feature_dataset_extensions.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/errors/editing.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/naming/name_mapping.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/model/networks/network_maintenance.h"
#include "morvath/model/networks/network_tables.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/values/clone.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/model/workspace/workspace_domains.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/networks/util/schema_swizzle.h"
#include "morvath/networks/util/source_id_domain.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/framework/text/format.h"
#include "support/domains.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/network_elements.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using namespace UtilityNetworkUtil;

// Makes a feature dataset, finds its extension for the network type and has that extension create
// the network. The network is named by its element, not by the feature dataset, so a second call
// in the same workspace passes another feature dataset name, as the test of domains does with
// "Hydro". The checks are EXPECT because ASSERT needs a function that returns void.
IBaseNetworkPtr MakeNetwork(const TempWorkspace& workspace, qeltDatasetType type,
                            IDataElement* element, TextView featureDataset = u"Electric") {
  IFeatureDatasetPtr dataset;
  EXPECT_EQ(workspace.Features()->CreateFeatureDataset(featureDataset, MakeSpatialReference(4326),
                                                       &dataset),
            S_OK);
  IFeatureDatasetExtensionPtr extension;
  EXPECT_EQ(IFeatureDatasetExtensionContainerPtr(dataset)->FindExtension(type, &extension), S_OK);
  // Creation gets a clone, so the element that the caller passed in is not the object that the new
  // network receives. SetUp depends on this when it hands over the definition of another network.
  IClonePtr copy;
  EXPECT_EQ(IClonePtr(element)->Clone(&copy), S_OK);
  IDatasetPtr made;
  EXPECT_EQ(IExtensionDatasetContainerPtr(extension)->CreateDataset(IDEDatasetPtr(copy), &made),
            S_OK);
  return IBaseNetworkPtr(made);
}

// Asks the open network for its catalog definition on each call, so the element shows the network
// as it is at that moment and not as it was when the test made it.
IDEBaseNetworkPtr ElementOf(IBaseNetwork* network) {
  IDataElementPtr element;
  EXPECT_EQ(IDatasetImplPtr(network)->get_CatalogDefinition(&element), S_OK);
  return IDEBaseNetworkPtr(element);
}

// The dataset id is part of the names of the network's domains and system tables. The fallback of
// -1 stands for an id that could not be read.
int32_t IdOf(IBaseNetwork* network) {
  return ValueOf(IDatasetImplPtr(network), &IDatasetImpl::get_ID, -1);
}

/// The codes of a coded domain with their names; empty when the workspace has no such domain.
std::map<int32_t, String> CodesOf(IWorkspace* workspace, TextView name) {
  IDomainPtr domain;
  IWorkspaceDomainsPtr(workspace)->get_DomainByName(name, &domain);
  std::map<int32_t, String> codes;
  const ICodedValueDomainPtr coded(domain);
  // The pointer is tested before the count is read, so a null pointer ends the loop at once. That
  // covers a missing domain and also a domain that holds no codes, such as a range.
  for (int32_t i = 0; coded && i < ValueOf(coded, &ICodedValueDomain::get_CodeCount); ++i) {
    Variant value;
    BString label;
    coded->get_Value(i, &value);
    coded->get_Name(i, &label);
    // The map sorts by code, so comparisons do not depend on the order in which the domain lists
    // its codes.
    codes[value.AsInt32()] = String(label);
  }
  return codes;
}

/// The devices source of the sample network, with a global id and an association status.
ITablePtr MakeDevices(const TempWorkspace& workspace) {
  return workspace.CreateTable(
      u"Devices",
      {MakeOIDField(u"OBJECTID"), MakeField(u"GLOBALID", qeltFieldTypeGlobalID),
       MakeField(u"ASSOCIATIONSTATUS", qeltFieldTypeSmallInteger)},
      kObjectClass);
}

// Opens the table by name on each call instead of taking a pointer, so that after a reopening the
// answer comes from the newly opened workspace. A failed read gives qeltDTAny, which differs from
// the utility network type that the tests look for.
qeltDatasetType ControllerOf(const TempWorkspace& workspace, TextView table) {
  return ValueOf(ITableImplPtr(workspace.OpenTable(table)), &ITableImpl::get_ControllerDatasetType,
                 qeltDTAny);
}

// Devices is made before the network and Junctions after it, and one refresh has to tie both. The
// sample also names sources that have no table here, Lines and OtherDevices, and Refresh must
// still succeed without them.
TEST(NetworkSourceTies, TieTheClassesThatTheWorkspaceHoldsOnRefresh) {
  TempWorkspace workspace(SchemaForm::kCatalog);
  MakeDevices(workspace);
  const IBaseNetworkPtr network =
      MakeNetwork(workspace, qeltDTUtilityNetwork, IDataElementPtr(MakeSampleUtilityNetwork(5)));
  workspace.CreateTable(u"Junctions", {MakeOIDField(u"OBJECTID")}, kObjectClass);
  workspace.Reopen();
  EXPECT_NE(ControllerOf(workspace, u"Devices"), qeltDTUtilityNetwork);  // not tied yet
  ASSERT_EQ(INetworkMaintenancePtr(network)->Refresh(), S_OK);
  ASSERT_EQ(INetworkMaintenancePtr(network)->Refresh(), S_OK);  // ties nothing twice
  workspace.Reopen();

  for (const char16_t* name : {u"Devices", u"Junctions"}) {
    SCOPED_TRACE(ToUtf8(name));
    EXPECT_EQ(ControllerOf(workspace, name), qeltDTUtilityNetwork);
    // The results start with values other than the expected ones, so a call that returns S_OK but
    // writes nothing fails the checks below.
    VARIANT_BOOL inNetwork = VARIANT_FALSE;
    BString networkName;
    qeltDatasetType type = qeltDTAny;
    ASSERT_EQ(KivCatalogUtil::ClassInNetwork(workspace, name, &inNetwork, &networkName, &type),
              S_OK);
    EXPECT_TRUE(inNetwork);
    EXPECT_EQ(networkName, u"ElectricNetwork");
  }
}

// Only Devices has a table here, and its alias differs from its name. The domain must therefore
// take "Switchgear" from the class for code 3, and the names in the network's own definition for
// codes 4 to 6.
TEST(NetworkUtilities, BringTheDomainOfSourcesInLineWithTheSources) {
  TempWorkspace workspace(SchemaForm::kCatalog);
  IClassSchemaEditPtr(MakeDevices(workspace))->AlterAliasName(u"Switchgear");
  const IBaseNetworkPtr network =
      MakeNetwork(workspace, qeltDTUtilityNetwork, IDataElementPtr(MakeSampleUtilityNetwork(5)));
  // The domain's name joins the network's name and its dataset id: with an id of 7 it would be
  // ElectricNetwork_7_FeatureSourceID.
  const String domain = Format(u"ElectricNetwork_%d_FeatureSourceID", IdOf(network));
  ASSERT_EQ(UpdateFeatureSourceIDDomain(workspace, network, ElementOf(network)), S_OK);
  const std::map<int32_t, String> made = {
      {3, u"Switchgear"}, {4, u"Lines"}, {5, u"OtherDevices"}, {6, u"Junctions"}};
  EXPECT_EQ(CodesOf(workspace, domain), made);

  // A second run keeps a code of no source and names the others again.
  const ICodedValueDomainPtr coded = [&] {
    IDomainPtr found;
    workspace.As<IWorkspaceDomains>()->get_DomainByName(domain, &found);
    return ICodedValueDomainPtr(found);
  }();
  ASSERT_EQ(coded->AddCode(Variant(int16_t{99}), u"Retired"), S_OK);
  // The label of code 4 is changed by deleting the code and adding it again. These edits are made
  // on the domain object, and AlterDomain then hands the edited domain to the workspace, which
  // must happen before the second run.
  ASSERT_EQ(coded->DeleteCode(Variant(int16_t{4})), S_OK);
  ASSERT_EQ(coded->AddCode(Variant(int16_t{4}), u"Stale"), S_OK);
  ASSERT_EQ(workspace.As<IWorkspaceDomains2>()->AlterDomain(IDomainPtr(coded)), S_OK);
  ASSERT_EQ(UpdateFeatureSourceIDDomain(workspace, network, ElementOf(network)), S_OK);
  // Code 99 belongs to no source and stays as "Retired". Code 4 belongs to Lines, so its label
  // "Stale" must give way to "Lines" again, which is why the rest equals the first result.
  std::map<int32_t, String> kept = made;
  kept[99] = u"Retired";
  EXPECT_EQ(CodesOf(workspace, domain), kept);

  // A trace network goes through the same function. It needs a feature dataset of its own because
  // "Electric" already exists in this workspace.
  const IBaseNetworkPtr rivers = MakeNetwork(workspace, qeltDTTraceNetwork,
                                             IDataElementPtr(MakeSampleTraceNetwork()), u"Hydro");
  EXPECT_EQ(UpdateFeatureSourceIDDomain(workspace, rivers, ElementOf(rivers)), S_OK);
}

/// A network made in a source workspace and copied into a target one, where the dataset ids
/// differ: the target holds more datasets before the copy is made.
class NetworkCopy : public testing::Test {
 protected:
  // The order matters: the tables come first so that they use up dataset ids before the copy is
  // made, and the domain and template rows are then planted under the old id, as data that came
  // along from the source workspace would hold them.
  void SetUp() override {
    original_ =
        MakeNetwork(source_, qeltDTUtilityNetwork, IDataElementPtr(MakeSampleUtilityNetwork(5)));
    oldId_ = IdOf(original_);
    for (int i = 0; i < 3; ++i) {
      target_.CreateTable(Format(u"Padding%d", i), {MakeOIDField(u"OBJECTID")}, kObjectClass);
    }
    // This table is kept in a field because the test of a whole copy adds rows to it. The other
    // three source tables only have to exist.
    devices_ = MakeDevices(target_);
    for (const char16_t* name : {u"Lines", u"OtherDevices", u"Junctions"}) {
      target_.CreateTable(name, {MakeOIDField(u"OBJECTID")}, kObjectClass);
    }
    int32_t domainId = 0;
    ASSERT_EQ(target_.As<IWorkspaceDomains>()->AddDomain(
                  MakeCodedDomain(Format(u"ElectricNetwork_%d_IsDirty", oldId_),
                                  {{0, u"Clean"}, {1, u"Dirty"}}),
                  &domainId),
              S_OK);
    // The copy is created from the original's own definition, so it has the same name and sources
    // and differs in its dataset id.
    copy_ = MakeNetwork(target_, qeltDTUtilityNetwork, IDataElementPtr(ElementOf(original_)));
    newId_ = IdOf(copy_);
    // With equal ids the old and new names would be the same, and the tests could not tell a
    // renamed domain from an untouched one.
    ASSERT_NE(oldId_, newId_);

    ITablePtr templates;
    ASSERT_EQ(IBaseNetworkTablesPtr(copy_)->get_DiagramTable(qeltNDTTemplates, &templates), S_OK);
    const String associations = Format(u"UN_%d_Associations", oldId_);
    // Two of the three texts hold the name of the old associations table, once alone and once with
    // a field behind it. The third names an ordinary source and must come through unchanged.
    InsertRow(templates, {{u"BUILDERDEFINITION", associations},
                          {u"LAYERDEFINITION", associations + u".GLOBALID"},
                          {u"TMPLAYERDEFINITION", u"Devices.ASSETGROUP"}});
  }

  /// The mappings of a copy whose feature dataset holds the network.
  IEnumNameMappingPtr Mappings() const {
    const auto children = CreateObject<IEnumNameMapping>(kNameMappingsClass);
    const auto child = CreateObject<INameMapping>(kNameMappingClass);
    // The source object is the element of the copy, while the original comes in through
    // OldElements. The network sits one level down, among the children of a mapping without a
    // source object of its own, so it is found only by going through the children.
    child->putref_SourceObject(ElementOf(copy_));
    IEnumNameEditPtr(children)->Add(child);
    const auto mapping = CreateObject<INameMapping>(kNameMappingClass);
    mapping->putref_Children(children);
    const auto mappings = CreateObject<IEnumNameMapping>(kNameMappingsClass);
    IEnumNameEditPtr(mappings)->Add(mapping);
    return mappings;
  }

  // A plain table element stands before the network, so the search for the old network has to pass
  // over elements of other kinds instead of taking the first one.
  IArrayPtr OldElements() const {
    return MakeArray(
        std::vector<IUnknownPtr>{CreateObject<IDataElement>(kDETableClass), ElementOf(original_)});
  }

  // Only the export type varies between the tests that use this helper. Tests that need other
  // mappings or old elements call the function directly.
  HRESULT Swizzle(qeltExportType kind) const {
    return SwizzleExtensionDatasetSchema(target_, Mappings(), u"", u"", 0, OldElements(), kind);
  }

  // Opens the table again on each call and reads the columns in the order in which SetUp filled
  // them, so a row compares directly with the three planted texts.
  ValueRows Templates() const {
    ITablePtr templates;
    EXPECT_EQ(IBaseNetworkTablesPtr(copy_)->get_DiagramTable(qeltNDTTemplates, &templates), S_OK);
    return ReadRows(templates, u"BUILDERDEFINITION,LAYERDEFINITION,TMPLAYERDEFINITION");
  }

  TempWorkspace source_{SchemaForm::kCatalog};
  TempWorkspace target_{SchemaForm::kCatalog};
  IBaseNetworkPtr original_;
  IBaseNetworkPtr copy_;
  ITablePtr devices_;
  int32_t oldId_ = -1;
  int32_t newId_ = -1;
};

// With an old id of 4 and a new one of 12, UN_4_Associations becomes UN_12_Associations in both
// texts that hold it, and the planted domain moves from ElectricNetwork_4_IsDirty to
// ElectricNetwork_12_IsDirty with its two codes.
TEST_F(NetworkCopy, OfTheConfigurationNamesTheNewIdInItsDomainsAndTemplates) {
  ASSERT_EQ(Swizzle(qeltExportConfiguration), S_OK) << TakeErrorText();
  const String associations = Format(u"UN_%d_Associations", newId_);
  EXPECT_EQ(Templates(),
            (ValueRows{{associations, associations + u".GLOBALID", u"Devices.ASSETGROUP"}}));
  EXPECT_TRUE(CodesOf(target_, Format(u"ElectricNetwork_%d_IsDirty", oldId_)).empty());
  EXPECT_EQ(CodesOf(target_, Format(u"ElectricNetwork_%d_IsDirty", newId_)).size(), 2u);
  EXPECT_EQ(CodesOf(target_, Format(u"ElectricNetwork_%d_FeatureSourceID", newId_)).at(3),
            u"Devices");
  // The source is as it was.
  EXPECT_EQ(IdOf(original_), oldId_);
  // Nothing in this fixture makes a domain of sources in the source workspace, so finding one
  // there would mean that the call wrote to the wrong workspace.
  EXPECT_TRUE(CodesOf(source_, Format(u"ElectricNetwork_%d_FeatureSourceID", oldId_)).empty());

  // The copy holds its sources, as the target's catalog shows after reopening.
  target_.Reopen();
  EXPECT_EQ(ControllerOf(target_, u"Devices"), qeltDTUtilityNetwork);
}

TEST_F(NetworkCopy, OfTheContentKeepsTheDomainsAndTidiesTheAssociations) {
  const int64_t first = InsertRow(devices_, {});
  // The first device starts without a status and the second with 9, so the statuses checked at the
  // end must have been written by the call.
  const int64_t second = InsertRow(devices_, {{u"ASSOCIATIONSTATUS", int16_t{9}}});
  std::vector<String> ids;
  // The ids are used by position: ids[0] is taken as the first device and ids[1] as the second, so
  // the rows must be read in the order of insertion.
  for (const auto& row : ReadRows(devices_, u"GLOBALID")) ids.push_back(row[0].AsString());
  ITablePtr associations;
  ASSERT_EQ(copy_->get_AssociationsTable(&associations), S_OK);
  // Both ends lie in source 3, Devices, so whether an association survives depends on its two
  // global ids alone.
  const auto associate = [&](int32_t type, TextView from, TextView to) {
    InsertRow(associations, {{u"ASSOCIATIONTYPE", type},
                             {u"FROMNETWORKSOURCEID", 3},
                             {u"FROMGLOBALID", from},
                             {u"FROMTERMINALID", 0},
                             {u"TONETWORKSOURCEID", 3},
                             {u"TOGLOBALID", to},
                             {u"TOTERMINALID", 0},
                             {u"STATUS", 0}});
  };
  associate(qeltUNATContainment, ids[0], ids[1]);
  associate(qeltUNATJunctionJunctionConnectivity, ids[1],
            u"{00000000-0000-4000-8000-0000000000F0}");  // its end was not copied

  ASSERT_EQ(Swizzle(qeltExportAll), S_OK);
  EXPECT_EQ(ReadRows(associations, u"ASSOCIATIONTYPE,FROMGLOBALID"),
            (ValueRows{{int32_t{qeltUNATContainment}, ids[0]}}));
  // The statuses follow from the one association that is left: its from end gets 1 and its to end
  // gets 4. The removed connectivity association adds nothing to the second device.
  EXPECT_EQ(ReadRows(devices_, u"OBJECTID,ASSOCIATIONSTATUS"),
            (ValueRows{{static_cast<int32_t>(first), int16_t{1}},
                       {static_cast<int32_t>(second), int16_t{4}}}));
  // A whole copy leaves the system domains as they came; the domain of sources follows the id.
  EXPECT_EQ(CodesOf(target_, Format(u"ElectricNetwork_%d_IsDirty", oldId_)).size(), 2u);
  EXPECT_EQ(CodesOf(target_, Format(u"ElectricNetwork_%d_FeatureSourceID", newId_)).size(), 4u);
  // The call must leave no edit session open behind it. It also refuses to start inside one, as
  // the next test shows.
  EXPECT_FALSE(FlagOf(target_.As<IWorkspaceEdit>(), &IWorkspaceEdit::IsBeingEdited));
}

TEST_F(NetworkCopy, RefusesAWholeCopyWhileTheWorkspaceIsBeingEdited) {
  ASSERT_EQ(target_.As<IWorkspaceEdit>()->StartEditing(VARIANT_FALSE), S_OK);
  EXPECT_EQ(Swizzle(qeltExportAll), kErrorEditSessionInProgress);
  // The session is closed by the test that opened it, so the workspace is not torn down in the
  // middle of an edit.
  ASSERT_EQ(target_.As<IWorkspaceEdit>()->StopEditing(VARIANT_FALSE), S_OK);
}

// The sides answer differently. Without a network among the mappings there is nothing to do and
// the call succeeds; without the old network in the array it reports a missing dataset; without an
// array at all it reports a bad pointer.
TEST_F(NetworkCopy, NeedsANetworkOnBothSides) {
  const auto empty = CreateObject<IEnumNameMapping>(kNameMappingsClass);
  EXPECT_EQ(
      SwizzleExtensionDatasetSchema(target_, empty, u"", u"", 0, OldElements(), qeltExportAll),
      S_OK);
  EXPECT_EQ(SwizzleExtensionDatasetSchema(target_, Mappings(), u"", u"", 0,
                                          MakeArray(std::vector<IUnknownPtr>{}), qeltExportAll),
            kErrorDatasetNotFound);
  EXPECT_EQ(SwizzleExtensionDatasetSchema(target_, Mappings(), u"", u"", 0, nullptr, qeltExportAll),
            E_POINTER);
  EXPECT_EQ(Templates()[0][0].AsString(),
            Format(u"UN_%d_Associations", oldId_));  // nothing was changed
}

}  // namespace
}  // namespace morvath
