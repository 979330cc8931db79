// The names inside a copied network's diagram templates follow it into the target workspace.

#include <gtest/gtest.h>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/datasets/feature_dataset_extensions.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/naming/name_mapping.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/model/networks/network_tables.h"
#include "morvath/model/values/clone.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/networks/util/schema_swizzle.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/format.h"
#include "support/geometries.h"
#include "support/network_elements.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using namespace UtilityNetworkUtil;

TEST(NamesInText, ReplaceInOnePassLongestFirstWithoutRescanning) {
  // "Pipe" is the start of "PipeJoint" and comes first in the list. Replacing one name after the
  // other would turn "PipeJoint" into "main.PipeJoint" and then into "main.main.PipeJoint".
  const std::vector<NameReplacement> pipes = {{u"Pipe", u"main.Pipe"},
                                              {u"PipeJoint", u"main.PipeJoint"}};
  String text = u"<layer name=\"PipeJoint\"/><layer name=\"Pipe\"/>";
  EXPECT_TRUE(ReplaceNamesInText(pipes, text, false));
  EXPECT_EQ(text, u"<layer name=\"main.PipeJoint\"/><layer name=\"main.Pipe\"/>");

  // Swapping two names shows that replaced text is not read again: two passes would turn "a b a"
  // into "b b b" and then into "a a a".
  String swapped = u"a b a";
  EXPECT_TRUE(ReplaceNamesInText({{u"a", u"b"}, {u"b", u"a"}}, swapped, false));
  EXPECT_EQ(swapped, u"b a b");

  // With the last argument true, a name is replaced only where a dot follows it. The first
  // occurrence qualifies; the second ends the text and stays.
  String dotted = u"UN_3_Associations.GLOBALID UN_3_Associations";
  EXPECT_TRUE(ReplaceNamesInText({{u"UN_3_Associations", u"gis.UN_9_Associations"}}, dotted, true));
  EXPECT_EQ(dotted, u"gis.UN_9_Associations.GLOBALID UN_3_Associations");

  String untouched = u"nothing here";
  // The result tells whether anything was replaced, so a caller can skip writing back an unchanged
  // text.
  EXPECT_FALSE(ReplaceNamesInText(pipes, untouched, false));
  EXPECT_EQ(untouched, u"nothing here");
}

TEST(NamesInText, TakeTheCopiedNetworkFromTheMappings) {
  const auto mappings = CreateObject<IEnumNameMapping>(kNameMappingsClass);
  IDEBaseNetworkPtr network;
  // Without mappings the pointer stays null, which is how a caller learns that no network is being
  // copied.
  GetSourceDEBaseNetwork(mappings, &network);
  EXPECT_EQ(network, nullptr);

  const auto featureDataset = CreateObject<IDataElement>(kDEFeatureDatasetClass);
  // The network is not the source object itself but a child of the feature dataset, placed after a
  // table, so the search has to go down into the children and pass over other elements.
  featureDataset->putref_Children(MakeArray(std::vector<IUnknownPtr>{
      CreateObject<IDataElement>(kDETableClass), MakeSampleUtilityNetwork(5)}));
  const auto mapping = CreateObject<INameMapping>(kNameMappingClass);
  mapping->putref_SourceObject(featureDataset);
  IEnumNameEditPtr(mappings)->Add(mapping);
  GetSourceDEBaseNetwork(mappings, &network);
  ASSERT_NE(network, nullptr);
  EXPECT_EQ(NameOf(IDataElementPtr(network)), u"ElectricNetwork");
}

TEST(DiagramTemplates, FollowTheNetworkToItsNewTables) {
  TempWorkspace workspace(SchemaForm::kCatalog);
  IFeatureDatasetPtr dataset;
  ASSERT_EQ(
      workspace.Features()->CreateFeatureDataset(u"Electric", MakeSpatialReference(4326), &dataset),
      S_OK);
  IFeatureDatasetExtensionPtr extension;
  ASSERT_EQ(IFeatureDatasetExtensionContainerPtr(dataset)->FindExtension(qeltDTUtilityNetwork,
                                                                         &extension),
            S_OK);
  IDatasetPtr made;
  ASSERT_EQ(IExtensionDatasetContainerPtr(extension)->CreateDataset(
                IDEDatasetPtr(MakeSampleUtilityNetwork(5)), &made),
            S_OK);
  IDataElementPtr target;
  // The target definition comes from the network that was really created, so its dataset ID
  // matches the system tables in the workspace.
  ASSERT_EQ(IDatasetImplPtr(made)->get_CatalogDefinition(&target), S_OK);
  const int32_t id = ValueOf(IDEDatasetPtr(target), &IDEDataset::get_DSID, -1);

  // The source network is a copy of the target with another dataset ID. It must be a clone, since
  // changing the ID on the shared element would change the target too. With a target ID of 1, the
  // old names would start with "UN_41_".
  IClonePtr old;
  ASSERT_EQ(IClonePtr(target)->Clone(&old), S_OK);
  IDEDatasetPtr(old)->put_DSID(id + 40);
  ITablePtr templates;
  ASSERT_EQ(IBaseNetworkTablesPtr(made)->get_DiagramTable(qeltNDTTemplates, &templates), S_OK);
  const String oldAssociations = Format(u"UN_%d_Associations", id + 40);
  // The three columns hold different forms: a qualified system table name, the same name followed
  // by a field, and a qualified ordinary class with a field. The first two need a new number, the
  // third only loses its qualifier.
  InsertRow(templates, {{u"BUILDERDEFINITION", u"src.owner." + oldAssociations},
                        {u"LAYERDEFINITION", u"src.owner." + oldAssociations + u".GLOBALID"},
                        {u"TMPLAYERDEFINITION", u"src.owner.Devices.ASSETGROUP"}});
  // This row has nothing to rewrite and leaves two columns null.
  InsertRow(templates, {{u"BUILDERDEFINITION", u"plain"}});

  // The owner is passed before the database, the reverse of their order in "src.owner.".
  ASSERT_EQ(RewriteDiagramTemplates(workspace, u"owner", u"src", IDEBaseNetworkPtr(old),
                                    IDEBaseNetworkPtr(target)),
            S_OK);
  const String associations = Format(u"UN_%d_Associations", id);
  // The qualifiers are gone from the new names, text after the table name such as ".GLOBALID" is
  // kept, and the nulls of the second row remain null rather than becoming empty texts.
  EXPECT_EQ(ReadRows(templates, u"BUILDERDEFINITION,LAYERDEFINITION,TMPLAYERDEFINITION"),
            (ValueRows{{associations, associations + u".GLOBALID", u"Devices.ASSETGROUP"},
                       {u"plain", Variant::Null(), Variant::Null()}}));
}

}  // namespace
}  // namespace morvath
