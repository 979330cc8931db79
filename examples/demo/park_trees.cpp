// A tour of the library on a SQLite workspace: the trees of a park and their inspections.
//
//     park_trees [folder]
//
// makes <folder>/park.sqlite (by default in the current folder) and <folder>/tall_trees.geojson,
// and says at each step what it did. The database is an ordinary SQLite file.

#include "demo/demo_steps.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/geo_dataset.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/classes/validation.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/errors/attribute_rules.h"
#include "morvath/model/relationships/relationship.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/rows/selection_set.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_domains.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath::demo {
namespace {

// Web Mercator: coordinates in metres.
constexpr int32_t kParkReference = 3857;
// The limit is also written in the script of the rule Tallest in Run, and the two must change
// together.
constexpr char16_t kTallestMessage[] = u"No tree is taller than 60 m";
// Where a refusal's description quotes the rule's message.
constexpr char16_t kRuleMessage[] = u"Error message: ";

// The codes are integers, like the field Kind that takes this domain. LoadTrees relies on 1 to 3
// being known here and 9 not.
IDomainPtr TreeKinds() {
  const auto domain = CreateObject<IDomain>(kCodedValueDomainClass);
  Check(domain->put_Name(u"TreeKinds"), "put_Name");
  Check(domain->put_FieldType(qeltFieldTypeInteger), "put_FieldType");
  const ICodedValueDomainPtr codes(domain);
  Check(codes->AddCode(Variant(1), u"Oak"), "AddCode");
  Check(codes->AddCode(Variant(2), u"Beech"), "AddCode");
  Check(codes->AddCode(Variant(3), u"Pine"), "AddCode");
  return domain;
}

// Builds the schema from the outside in: the dataset, the class inside it, then the domain on its
// field Kind. The class needs no reference of its own in the shape field's definition, which
// passes null, because the dataset was given one.
IFeatureClassPtr CreateTrees(IFeatureWorkspace* workspace) {
  IFeatureDatasetPtr park;
  Check(workspace->CreateFeatureDataset(u"Park", MakeSpatialReference(kParkReference), &park),
        "CreateFeatureDataset");
  const auto fields = MakeFields(
      {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
       MakeField(u"Kind", qeltFieldTypeInteger), MakeField(u"Height", qeltFieldTypeDouble),
       MakeField(u"Label", qeltFieldTypeString, {.length = 40}),
       MakeGeometryField(u"Shape", qeltGeometryPoint, nullptr)});
  IFeatureClassPtr trees;
  Check(park->CreateFeatureClass(u"Trees", fields, MakeUID(kFeatureClass), nullptr, qeltFTSimple,
                                 u"Shape", {}, &trees),
        "CreateFeatureClass");
  int32_t id = 0;
  // The domain has to be in the workspace before a field can use it. It is then fetched back by
  // name, so that the field gets the workspace's domain and not the object that TreeKinds built.
  Check(IWorkspaceDomainsPtr(workspace)->AddDomain(TreeKinds(), &id), "AddDomain");
  IDomainPtr kinds;
  Check(IWorkspaceDomainsPtr(workspace)->get_DomainByName(u"TreeKinds", &kinds), "DomainByName");
  Check(IClassSchemaEditPtr(trees)->AlterDomain(u"Kind", kinds), "AlterDomain");
  return trees;
}

// One tree can have many inspections: the tree's OBJECTID is the key on the origin side, and
// TreeID holds it in each inspection. Both names must match the fields given to the two classes.
IRelationshipClassPtr CreateInspections(IFeatureWorkspace* workspace, IFeatureClass* trees) {
  const auto fields =
      MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"TreeID", qeltFieldTypeInteger),
                  MakeField(u"Note", qeltFieldTypeString, {.length = 80})});
  ITablePtr inspections;
  Check(workspace->CreateTable(u"Inspections", fields, MakeUID(kObjectClass), nullptr, {},
                               &inspections),
        "CreateTable");
  IRelationshipClassPtr relationship;
  Check(workspace->CreateRelationshipClass(
            u"TreeInspections", IObjectClassPtr(trees), IObjectClassPtr(inspections),
            u"inspected in", u"inspects", qeltRelCardinalityOneToMany, qeltRelNotificationNone,
            VARIANT_FALSE, VARIANT_FALSE, nullptr, u"OBJECTID", {}, u"TreeID", {}, &relationship),
        "CreateRelationshipClass");
  return relationship;
}

// Adds a rule that runs on inserts and on updates, so it applies to the trees of LoadTrees as well
// as to later edits. A calculation names the field that it fills; a constraint leaves `field`
// empty.
void AddRule(IFeatureClass* trees, TextView name, qeltAttributeRuleType type, TextView script,
             TextView field = {}) {
  const auto rule = CreateObject<IGPAttributeRule>(kGPAttributeRuleClass);
  Check(rule->put_Name(name), "put_Name");
  Check(rule->put_Type(type), "put_Type");
  Check(rule->put_ScriptExpression(script), "put_ScriptExpression");
  Check(rule->put_FieldName(field), "put_FieldName");
  Check(rule->put_TriggeringEvent(qeltARTEInsert, VARIANT_TRUE), "put_TriggeringEvent");
  Check(rule->put_TriggeringEvent(qeltARTEUpdate, VARIANT_TRUE), "put_TriggeringEvent");
  // Each constraint added through this function gets the same number and message, so a second one
  // with another meaning would need its own passed in.
  if (type == qeltARTConstraint) {
    Check(rule->put_ErrorNumber(1), "put_ErrorNumber");
    Check(rule->put_ErrorMessage(kTallestMessage), "put_ErrorMessage");
  }
  int32_t id = 0;
  Check(IAttributeRulesPtr(trees)->AddAttributeRule(rule, &id), "AddAttributeRule");
}

/// A grid of 10 by 10 trees, 10 m apart, of the three kinds; every 25th has kind 9, which the
/// domain does not know.
void LoadTrees(IFeatureClass* trees) {
  const ITablePtr table(trees);
  const int32_t kind = IndexOf(table, u"Kind"), height = IndexOf(table, u"Height");
  // One buffer serves all the trees. Each pass sets shape, kind and height anew, so nothing of the
  // previous tree remains in those; Label is left to its rule.
  IFeatureBufferPtr buffer;
  Check(trees->CreateFeatureBuffer(&buffer), "CreateFeatureBuffer");
  IFeatureCursorPtr cursor;
  Check(trees->Insert(VARIANT_TRUE, &cursor), "Insert");
  const auto reference = MakeSpatialReference(kParkReference);
  // For example, i = 37 stands at (70, 30), with kind 1 + 37 % 3 = 2 and height 5 + 259 % 30 = 24.
  // Heights run from 5 to 34, so the rule Tallest refuses none of them. Kind 9 falls to i = 24,
  // 49, 74 and 99.
  for (int32_t i = 0; i < 100; ++i) {
    Check(buffer->putref_Shape(MakePoint(10.0 * (i % 10), 10.0 * (i / 10), reference)), "Shape");
    Check(buffer->put_Value(kind, Variant(i % 25 == 24 ? 9 : 1 + i % 3)), "Kind");
    Check(buffer->put_Value(height, Variant(5.0 + (i * 7) % 30)), "Height");
    Variant id;
    Check(cursor->InsertFeature(buffer, &id), "InsertFeature");
  }
  // Checked before the cursor goes, so that a failure to write pending trees is reported and not
  // lost.
  Check(cursor->Flush(), "Flush");
}

/// Records an inspection of the tree, related to it through the relationship class, which fills
/// in its TreeID.
void Inspect(IRelationshipClass* inspectedIn, IFeatureClass* trees, int64_t id, TextView note) {
  // The table comes from the relationship class itself, so the new row is sure to be of the class
  // that it relates to trees.
  IObjectClassPtr destination;
  Check(inspectedIn->get_DestinationClass(&destination), "get_DestinationClass");
  const ITablePtr inspections(destination);
  IRowPtr inspection;
  Check(inspections->CreateRow(&inspection), "CreateRow");
  Check(inspection->put_Value(IndexOf(inspections, u"Note"), Variant(note)), "Note");
  // The row is stored with its note alone, so that it already exists in the table when it is
  // related to the tree.
  Check(inspection->Store(), "Store");
  IFeaturePtr tree;
  Check(trees->GetFeature(id, &tree), "GetFeature");
  IRelationshipPtr relationship;
  Check(inspectedIn->CreateRelationship(IObjectPtr(tree), IObjectPtr(inspection), &relationship),
        "CreateRelationship");
}

// Counts through the relationship and not by a query on TreeID, so it also shows that Inspect
// related the rows: after its two calls for tree 1 the result is 2.
int32_t InspectionsOf(IRelationshipClass* inspectedIn, IFeatureClass* trees, int64_t id) {
  IFeaturePtr tree;
  Check(trees->GetFeature(id, &tree), "GetFeature");
  ISetPtr related;
  Check(inspectedIn->GetObjectsRelatedToObject(IObjectPtr(tree), &related),
        "GetObjectsRelatedToObject");
  int32_t count = 0;
  Check(related->get_Count(&count), "get_Count");
  return count;
}

/// What storing the tree with its new height gave: a rule may refuse it.
HRESULT StoreHeight(IFeatureClass* trees, int64_t id, double height) {
  IFeaturePtr tree;
  Check(trees->GetFeature(id, &tree), "GetFeature");
  Check(tree->put_Value(IndexOf(ITablePtr(trees), u"Height"), Variant(height)), "Height");
  return tree->Store();
}

// A null filter counts all the trees.
int64_t Count(IFeatureClass* trees, IQueryFilter* filter) {
  int64_t count = 0;
  Check(trees->FeatureCount(filter, &count), "FeatureCount");
  return count;
}

// Runs three operations in one session: one that is kept, one that a rule refuses and that is
// aborted, and one that is completed and then undone. Each is closed before the next starts. The
// height of tree 1 is the only change that remains.
void EditInASession(IWorkspace* workspace, IFeatureClass* trees) {
  const IWorkspaceEditPtr edit(workspace);
  Check(edit->StartEditing(VARIANT_TRUE), "StartEditing");

  Check(edit->StartEditOperation(), "StartEditOperation");
  Check(StoreHeight(trees, 1, 12), "Store");
  Check(edit->StopEditOperation(), "StopEditOperation");
  Say(u"  tree 1 is now 12 m high");

  Check(edit->StartEditOperation(), "StartEditOperation");
  const HRESULT stored = StoreHeight(trees, 2, 75);
  // The refusal is the expected outcome here. S_OK would mean that the rule didn't work, so it is
  // turned into E_UNEXPECTED to make Check throw; another failure is thrown as it is.
  if (stored != kErrorConstraintViolated) Check(stored == S_OK ? E_UNEXPECTED : stored, "a rule");
  // Has to come before AbortEditOperation, because the Check around a successful call clears the
  // error information.
  const String refusal = TakeErrorDescription();
  const size_t message = refusal.find(kRuleMessage);
  Check(edit->AbortEditOperation(), "AbortEditOperation");
  // Quotes what follows the marker. std::size counts the terminating null, hence the - 1: the
  // marker is 15 characters long, so if found at 20 the quote starts at 35. Without a marker the
  // whole description is quoted.
  Say(u"  tree 2 can't be 75 m high: the rule Tallest refused it (\"" +
      refusal.substr(message == String::npos ? 0 : message + std::size(kRuleMessage) - 1) + u"\")");

  Check(edit->StartEditOperation(), "StartEditOperation");
  IFeaturePtr tree;
  Check(trees->GetFeature(3, &tree), "GetFeature");
  Check(tree->Delete(), "Delete");
  Check(edit->StopEditOperation(), "StopEditOperation");
  // Counted before the undo and kept, as the message below needs both numbers: 99 after the
  // deletion and 100 after the undo.
  const int64_t afterDeletion = Count(trees, nullptr);
  Check(edit->UndoEditOperation(), "UndoEditOperation");
  Say(Format(u"  tree 3 was deleted, leaving %d trees, and the deletion undone, making %d again",
             afterDeletion, Count(trees, nullptr)));

  Check(edit->StopEditing(VARIANT_TRUE), "StopEditing");
}

// The order matters: the classes come first, then the rules, so that they already apply when
// LoadTrees inserts, and then the inspections, which need a stored tree.
void Run(const std::filesystem::path& folder) {
  const IWorkspacePtr workspace = CreateWorkspace(folder / "park.sqlite");
  const IFeatureWorkspacePtr features(workspace);
  const IFeatureClassPtr trees = CreateTrees(features);
  const IRelationshipClassPtr inspectedIn = CreateInspections(features, trees);
  Say(u"Created the feature dataset Park, with the feature class Trees, whose Kind has the domain "
      u"TreeKinds, and the table Inspections, related to Trees by TreeInspections");

  // The comparison is strict, so a tree of exactly 20 m is labelled 'young'.
  AddRule(trees, u"Label", qeltARTCalculation,
          u"return $feature.Height > 20 ? 'tall ' + $feature.Height + ' m' : 'young'", u"Label");
  AddRule(trees, u"Tallest", qeltARTConstraint, u"return $feature.Height <= 60");
  Say(u"Added the attribute rules Label, which labels each tree by its height, and Tallest, which "
      u"refuses trees taller than 60 m");

  LoadTrees(trees);
  Inspect(inspectedIn, trees, 1, u"healthy");
  Inspect(inspectedIn, trees, 1, u"pruned");
  Say(Format(u"Loaded %d trees, and related %d inspections to tree 1", Count(trees, nullptr),
             InspectionsOf(inspectedIn, trees, 1)));

  Say(u"Edited in an edit session:");
  EditInASession(workspace, trees);

  // Of the loaded heights 46 exceed 20 m, and the edit session doesn't change that number, since
  // tree 1 ends at 12 m.
  Say(Format(u"%d trees are taller than 20 m", Count(trees, MakeQueryFilter(u"Height > 20"))));
  // The square takes in nine trees, at 0, 10 and 20 m each way. Those with i = 11, 12, 20 and 21
  // are 22, 29, 25 and 32 m high, so four pass the filter.
  const auto area = MakeEnvelope({0, 0, 25, 25}, MakeSpatialReference(kParkReference));
  const auto inArea = MakeSpatialFilter(area, qeltSpatialRelIntersects, u"Height > 20");
  Say(Format(u"%d of them stand in the square from (0, 0) to (25, 25)", Count(trees, inArea)));

  // Finds the trees that LoadTrees gave kind 9, which were inserted although the domain lacks that
  // code.
  ISelectionSetPtr invalid;
  Check(IValidationPtr(trees)->Validate(nullptr, nullptr, &invalid), "Validate");
  int64_t invalidCount = 0;
  Check(invalid->get_Count(&invalidCount), "get_Count");
  Say(Format(u"Validation found %d trees whose kind is not in TreeKinds", invalidCount));

  const auto reference = ObjectOf(IGeoDatasetPtr(trees), &IGeoDataset::get_SpatialReference);
  const auto geoJson = folder / "tall_trees.geojson";
  // The filter is the one counted above, so the file holds the same four trees. It is written
  // while the arguments are evaluated, so the line appears only once the file is complete.
  Say(Format(u"Wrote the %d tall trees of the square to %s",
             WriteGeoJson(ITablePtr(trees), inArea, reference, geoJson),
             TextView(FromUtf8(geoJson.string()))));
  Say(u"The workspace is " + FromUtf8((folder / "park.sqlite").string()));
}

}  // namespace
}  // namespace morvath::demo

// Failures from Check and from the file system both arrive here as std::exception, and end the
// program with 1.
int main(int argc, char** argv) {
  try {
    const std::filesystem::path folder = argc > 1 ? argv[1] : ".";
    std::filesystem::create_directories(folder);
    // Made absolute so that the database path has a parent folder for CreateWorkspace, even with
    // the default ".", and so that the printed paths are complete.
    morvath::demo::Run(std::filesystem::absolute(folder));
    return 0;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "park_trees: %s\n", failure.what());
    return 1;
  }
}
