// Attribute-rule scripts of a copied network follow its system tables to their new names.

#include <gtest/gtest.h>

#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/datasets/feature_dataset_extensions.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/model/values/clone.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/networks/util/rule_script_swizzle.h"
#include "morvath/networks/util/system_table_pairs.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/format.h"
#include "support/geometries.h"
#include "support/network_elements.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using namespace UtilityNetworkUtil;

// The dataset ID becomes the number in the system table names, as in "UN_3_Rules", and the
// generation decides which system tables there are. These are plain elements; no workspace is
// involved.
IDEBaseNetworkPtr Network(int32_t id, int32_t generation) {
  const IDEUtilityNetworkPtr network = MakeSampleUtilityNetwork(generation);
  IDEDatasetPtr(network)->put_DSID(id);
  return IDEBaseNetworkPtr(network);
}

/// A table element with one rule of that script.
IDETablePtr TableWithRule(TextView script) {
  const auto rule = CreateObject<IGPAttributeRule>(kGPAttributeRuleClass);
  rule->put_ScriptExpression(script);
  const auto table = CreateObject<IDETable>(kDETableClass);
  IDEKivTable3Ptr(table)->putref_AttributeRules(MakeArray(std::vector<IUnknownPtr>{rule}));
  return table;
}

// Reads only the first rule, which suffices because TableWithRule stores exactly one.
String ScriptOf(IDETable* table) {
  const IArrayPtr rules = ObjectOf(IDEKivTable3Ptr(table), &IDEKivTable3::get_AttributeRules);
  IUnknownPtr rule;
  EXPECT_EQ(rules->get_Element(0, &rule), S_OK);
  return TextOf(IGPAttributeRulePtr(rule), &IGPAttributeRule::get_ScriptExpression);
}

TEST(RuleScriptSwizzle, PairsSystemTablesByTheirWords) {
  // Generation 5 names trace configurations and generation 4 does not.
  const auto pairs = PairSystemTableNames(Network(3, 5), Network(9, 4));
  // An empty list would let the loop below pass without checking anything, so the test stops here.
  ASSERT_FALSE(pairs.empty());
  for (const auto& [oldName, newName] : pairs) {
    // A table known only to the source network has no partner and is left out of the pairs.
    EXPECT_NE(oldName, u"UN_3_TraceConfigurations");
    // Dropping five characters removes "UN_3_" and "UN_9_" and leaves the word, such as "Rules".
    // This holds only while both dataset IDs have one digit.
    EXPECT_EQ(oldName.substr(5), newName.substr(5));
  }
}

TEST(RuleScriptSwizzle, RewritesOnlyLiteralsOfFeatureSetByNameOnTheDatastore) {
  // The script mixes what must change with what must not: a system table name in a comment, two
  // system tables as literals, and the ordinary class "Devices" in the same kind of call.
  const IDETablePtr table = TableWithRule(
      u"// reads un_3_rules\n"
      u"var s = FeatureSetByName($datastore, 'UN_3_Subnetworks');\n"
      u"var d = FeatureSetByName($datastore, \"Devices\");\n"
      u"var t = FeatureSetByName($datastore, 'UN_3_Templates');\n"
      u"return Count(s) + Count(d) + Count(t);");
  TableNameMap names;
  ASSERT_EQ(SwizzleTableNameInAttributeRules(Network(3, 5), Network(9, 4), table, names, nullptr),
            S_OK);
  EXPECT_EQ(ScriptOf(table),
            u"// reads un_3_rules\n"
            u"var s = FeatureSetByName($datastore, 'UN_9_Subnetworks');\n"
            u"var d = FeatureSetByName($datastore, \"Devices\");\n"
            u"var t = FeatureSetByName($datastore, 'UN_9_Templates');\n"
            u"return Count(s) + Count(d) + Count(t);");
  // The map receives only the names that were really rewritten. "UN_3_Rules" stands just in the
  // comment, so it gets no entry, and neither does "Devices".
  EXPECT_EQ(names, (TableNameMap{{u"UN_3_Subnetworks", u"UN_9_Subnetworks"},
                                 {u"UN_3_Templates", u"UN_9_Templates"}}));

  // Here the table name reaches the call through a variable. The literal is not itself an argument
  // of FeatureSetByName, so the script stays as it was and the map stays empty.
  const IDETablePtr variable =
      TableWithRule(u"var n = 'UN_3_Rules'; return Count(FeatureSetByName($datastore, n));");
  TableNameMap none;
  ASSERT_EQ(SwizzleTableNameInAttributeRules(Network(3, 5), Network(9, 5), variable, none, nullptr),
            S_OK);
  EXPECT_EQ(ScriptOf(variable),
            u"var n = 'UN_3_Rules'; return Count(FeatureSetByName($datastore, n));");
  EXPECT_TRUE(none.empty());
}

TEST(RuleScriptSwizzle, ChangesNothingForTheSameDatasetId) {
  const String script = u"return Count(FeatureSetByName($datastore, 'UN_3_Rules'));";
  // With ID 3 on both sides the old and new names would be equal. The call still succeeds, and it
  // records no pair of identical names.
  const IDETablePtr table = TableWithRule(script);
  TableNameMap names;
  ASSERT_EQ(SwizzleTableNameInAttributeRules(Network(3, 5), Network(3, 5), table, names, nullptr),
            S_OK);
  EXPECT_EQ(ScriptOf(table), script);
  EXPECT_TRUE(names.empty());
}

TEST(RuleScriptSwizzle, KnowsTheSystemTablesOfTheWorkspacesNetworks) {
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
  // The ID is read back from the created dataset, so the names below do not depend on which number
  // the workspace gave it.
  const int32_t id = ValueOf(IDatasetImplPtr(made), &IDatasetImpl::get_ID, -1);
  EXPECT_TRUE(IsSystemTableOfANetwork(workspace, Format(u"UN_%d_Associations", id)));
  // The comparison ignores case: both the prefix and the word are in lower case here.
  EXPECT_TRUE(IsSystemTableOfANetwork(workspace, Format(u"un_%d_dirtyareas", id)));
  // A known word is not enough; the number must also belong to a network of this workspace.
  EXPECT_FALSE(IsSystemTableOfANetwork(workspace, Format(u"UN_%d_Associations", id + 1)));
  EXPECT_FALSE(IsSystemTableOfANetwork(workspace, u"Devices"));
}

}  // namespace
}  // namespace morvath
