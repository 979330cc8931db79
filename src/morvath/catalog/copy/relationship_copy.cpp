/*
 * Copies relationship rules between workspaces, creates relationship classes in either form of the
 * system tables, and lists the key fields that relationships use. Rules travel as plain records
 * that hold no class ids, so a reader for one form can feed the writer for the other, and the
 * target's class ids are supplied on writing. For the catalog form, a cloned definition is adapted
 * to its new workspace, added as an item, and then linked to the items of the two classes it
 * relates. Those classes must therefore be in the target's catalog beforehand.
 */
#include "morvath/catalog/copy/relationship_copy.h"

#include <vector>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/item_paths.h"
#include "morvath/catalog/items/item_placement.h"
#include "morvath/catalog/per_kind/relationships/relationship_records.h"
#include "morvath/catalog/per_kind/rules_with_details.h"
#include "morvath/core/names/catalog_path.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/relationship_class_element.h"
#include "morvath/model/names/item_relationship_types.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/schema/rules.h"
#include "morvath/model/values/clone.h"
#include "morvath/model/values/collections.h"

namespace morvath::KivCopyUtil {
namespace {

/// One relationship rule, without the classes it names.
struct RelationshipRuleRecord {
  // The rule's own id is left out as well: the catalog writer numbers the rules afresh, and the
  // older tables are given no id to keep.
  int32_t originSubtype = 0;
  int32_t originMinimum = 0;
  int32_t originMaximum = 0;
  int32_t destinationSubtype = 0;
  int32_t destinationMinimum = 0;
  int32_t destinationMaximum = 0;
  int32_t category = 0;
  String helpText;  ///< Empty for none.
};
using RelationshipRuleRecords = std::vector<RelationshipRuleRecord>;

HRESULT ReadRelationshipRuleRecords(IWorkspace* workspace, int32_t classId,
                                    RelationshipRuleRecords& records) {
  // A rule is spread over two tables. The subtypes and cardinalities come from the relationship
  // rules, the category and help text from the validation rules that share the rule id.
  RulesWithDetails rules(workspace, c_tnRelationshipRules, c_fnRelationshipRulesRuleID);
  const ColumnList columns =
      rules.DetailsThenRule({c_fnRelationshipRulesOriginSubtype, c_fnRelationshipRulesOriginMinCard,
                             c_fnRelationshipRulesOriginMaxCard, c_fnRelationshipRulesDestSubtype,
                             c_fnRelationshipRulesDestMinCard, c_fnRelationshipRulesDestMaxCard});
  return rules.Select(qeltRTRelationship, classId, columns, [&](const SystemRow& row) {
    // The values are matched to the record's members by position. The first seven are all of the
    // same type, so a swapped pair would compile and quietly mix up, for example, a minimum with a
    // maximum.
    records.push_back(
        {row.Int(c_fnRelationshipRulesOriginSubtype), row.Int(c_fnRelationshipRulesOriginMinCard),
         row.Int(c_fnRelationshipRulesOriginMaxCard), row.Int(c_fnRelationshipRulesDestSubtype),
         row.Int(c_fnRelationshipRulesDestMinCard), row.Int(c_fnRelationshipRulesDestMaxCard),
         row.Int(c_fnValidationRulesRuleCategory),
         String(row.Text(c_fnValidationRulesHelpString))});
  });
}

HRESULT ReadRelationshipRuleRecordsEx(IWorkspace* workspace, int32_t classId,
                                      RelationshipRuleRecords& records) {
  // In the catalog form the rules are part of the relationship class's definition, so no rule
  // table is read. The class ids inside each rule are not taken over, because they belong to the
  // source workspace.
  ICatalogItemPtr item;
  IDERelationshipClassExPtr definition;
  RETURN_IF_FAILED(KivCatalogUtil::ReadDefinitionOfDataset(workspace, classId, &item, &definition));
  IArrayPtr rules;
  RETURN_IF_FAILED(definition->get_RelationshipRules(&rules));
  return ForEachElement<IRelationshipRule>(rules, [&](IRelationshipRule* rule) {
    // The same order of members as in the reader for the older tables has to be kept here.
    records.push_back({ValueOf(rule, &IRelationshipRule::get_OriginSubtypeCode),
                       ValueOf(rule, &IRelationshipRule::get_OriginMinimumCardinality),
                       ValueOf(rule, &IRelationshipRule::get_OriginMaximumCardinality),
                       ValueOf(rule, &IRelationshipRule::get_DestinationSubtypeCode),
                       ValueOf(rule, &IRelationshipRule::get_DestinationMinimumCardinality),
                       ValueOf(rule, &IRelationshipRule::get_DestinationMaximumCardinality),
                       ValueOf(rule, &IRule::get_Category), TextOf(rule, &IRule::get_Helpstring)});
  });
}

HRESULT WriteRelationshipRuleRecords(IWorkspace* workspace, int32_t classId,
                                     const RelationshipRuleRecords& records) {
  if (records.empty()) return S_OK;
  // These rules are added to those the class already has; nothing is removed first, unlike in the
  // catalog form. If one insert fails, the rules before it stay.
  RulesWithDetails rules(workspace, c_tnRelationshipRules, c_fnRelationshipRulesRuleID);
  for (const RelationshipRuleRecord& record : records) {
    RETURN_IF_FAILED(
        rules.Insert(qeltRTRelationship, classId, record.category, record.helpText,
                     {{c_fnRelationshipRulesOriginSubtype, Variant(record.originSubtype)},
                      {c_fnRelationshipRulesOriginMinCard, Variant(record.originMinimum)},
                      {c_fnRelationshipRulesOriginMaxCard, Variant(record.originMaximum)},
                      {c_fnRelationshipRulesDestSubtype, Variant(record.destinationSubtype)},
                      {c_fnRelationshipRulesDestMinCard, Variant(record.destinationMinimum)},
                      {c_fnRelationshipRulesDestMaxCard, Variant(record.destinationMaximum)}}));
  }
  return S_OK;
}

HRESULT MakeRule(const RelationshipRuleRecord& record, int32_t id, int32_t originClassId,
                 int32_t destinationClassId, IRelationshipRule** made) {
  // The rule gets the target's class ids from the caller, while everything else comes from the
  // record. The subtype codes are taken over unchanged, so they have to mean the same subtypes in
  // the target classes.
  IRelationshipRulePtr rule;
  RETURN_IF_FAILED(CreateObject(kRelationshipRuleClass, &rule));
  RETURN_IF_FAILED(rule->put_ID(id));
  RETURN_IF_FAILED(rule->put_OriginClassID(originClassId));
  RETURN_IF_FAILED(rule->put_OriginSubtypeCode(record.originSubtype));
  RETURN_IF_FAILED(rule->put_OriginMinimumCardinality(record.originMinimum));
  RETURN_IF_FAILED(rule->put_OriginMaximumCardinality(record.originMaximum));
  RETURN_IF_FAILED(rule->put_DestinationClassID(destinationClassId));
  RETURN_IF_FAILED(rule->put_DestinationSubtypeCode(record.destinationSubtype));
  RETURN_IF_FAILED(rule->put_DestinationMinimumCardinality(record.destinationMinimum));
  RETURN_IF_FAILED(rule->put_DestinationMaximumCardinality(record.destinationMaximum));
  RETURN_IF_FAILED(rule->put_Category(record.category));
  RETURN_IF_FAILED(rule->put_Helpstring(record.helpText));
  return Answer(made, rule);
}

/// The copied rules take the place of those the target had.
HRESULT WriteRelationshipRuleRecordsEx(IWorkspace* workspace, int32_t classId,
                                       const RelationshipRuleRecords& records,
                                       int32_t originClassId, int32_t destinationClassId) {
  // With nothing to copy, the target keeps the rules it has instead of getting an empty list.
  if (records.empty()) return S_OK;
  ICatalogItemPtr item;
  IDERelationshipClassExPtr definition;
  RETURN_IF_FAILED(KivCatalogUtil::ReadDefinitionOfDataset(workspace, classId, &item, &definition));
  const IArrayPtr rules = MakeArray();
  if (!rules) return E_FAIL;
  for (int32_t index = 0; index < std::ssize(records); ++index) {
    IRelationshipRulePtr rule;
    // Ids are given by position from 1 up, so three records become the rules 1, 2 and 3. They are
    // unique within this definition because the new list replaces the old one whole.
    RETURN_IF_FAILED(MakeRule(records[index], index + 1, originClassId, destinationClassId, &rule));
    RETURN_IF_FAILED(rules->Add(rule));
  }
  RETURN_IF_FAILED(definition->putref_RelationshipRules(rules));
  // Until this call the new list exists only in memory, so a failure while building the rules
  // leaves the stored definition as it was.
  return KivCatalogUtil::WriteDefinition(workspace, item, definition);
}

HRESULT ItemIdOfClass(ICatalogSearch& search, int32_t classId, GUID& id) {
  ICatalogItemPtr item;
  RETURN_IF_FAILED(search.GetItemByDatasetID(classId, &item));
  // A search can succeed and still find no item; that is turned into an error, as there would be
  // no id to link.
  if (!item) return E_FAIL;
  return item->get_UUID(&id);
}

HRESULT LinkClassesTo(IWorkspace* workspace, const GUID& relationshipItemId, int32_t originClassId,
                      int32_t destinationClassId) {
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace, &search));
  const ICatalogEditPtr edit(search);
  if (!edit) return E_NOINTERFACE;
  // Both ids are found before any link is added, so a missing destination class does not leave the
  // origin class linked by itself.
  GUID originId{}, destinationId{};
  RETURN_IF_FAILED(ItemIdOfClass(*search, originClassId, originId));
  RETURN_IF_FAILED(ItemIdOfClass(*search, destinationClassId, destinationId));

  ICatalogItemRelationshipPtr link, stored;
  RETURN_IF_FAILED(CreateObject(kCatalogItemRelationshipClass, &link));
  RETURN_IF_FAILED(link->put_Type(kDatasetsRelatedThroughRelationship));
  // Both links point from a class to the relationship class. For origin A, destination B and
  // relationship item R they are A to R and B to R, so the link type alone does not tell which
  // class is the origin.
  RETURN_IF_FAILED(link->put_OriginID(originId));
  RETURN_IF_FAILED(link->put_DestinationID(relationshipItemId));
  RETURN_IF_FAILED(edit->AddRelationship(link, &stored));
  // Empties the pointer before it is used to receive the second stored link.
  stored = nullptr;
  // The same link object serves again with only its origin changed; the type and the destination
  // carry over from the first link.
  RETURN_IF_FAILED(link->put_OriginID(destinationId));
  return edit->AddRelationship(link, &stored);
}

HRESULT PutQualifiedName(IWorkspaceSchemaImpl& schema, TextView name,
                         HRESULT (IDERelationshipClass::*put)(IStringArray*),
                         IDERelationshipClass& definition) {
  // The caller chooses the origin or the destination names by passing the setter. The definition
  // takes a list of names, so the single qualified name is wrapped in a list of one.
  BString qualified;
  RETURN_IF_FAILED(schema.GetFullyQualifiedName(name, &qualified));
  const IStringArrayPtr names = MakeStringArray(std::vector<TextView>{qualified});
  if (!names) return E_FAIL;
  return (definition.*put)(names);
}

HRESULT AppendKeys(IObjectClass& objectClass, qeltRelRole role, StringArray& keys) {
  // Collects the fields of this class that relationships rely on, so the choice of key depends on
  // the side the class is on. Nothing here checks for repeats: a class that is the origin of two
  // relationships through the same field adds that field twice.
  IEnumRelationshipClassPtr classes;
  RETURN_IF_FAILED(objectClass.get_RelationshipClasses(role, &classes));
  return ForEach(classes, [&](IRelationshipClass* relationshipClass) -> HRESULT {
    BString key;
    // As the origin, the class is joined through its primary key.
    if (role == qeltRelRoleOrigin) {
      RETURN_IF_FAILED(relationshipClass->get_OriginPrimaryKey(&key));
    } else if (Supports<ITable>(relationshipClass)) {
      RETURN_IF_FAILED(relationshipClass->get_DestinationPrimaryKey(&key));
    } else {
      RETURN_IF_FAILED(relationshipClass->get_OriginForeignKey(&key));
    }
    keys.Add(String(key));
    return S_OK;
  });
}

}  // namespace

HRESULT CopyRelationshipRules(IWorkspace* source, IWorkspace* target, int32_t sourceClassId,
                              int32_t targetClassId, int32_t targetOriginClassId,
                              int32_t targetDestinationClassId) {
  // The two class ids of the target's origin and destination matter only when the target is in the
  // catalog form; the older tables are written without them.
  RelationshipRuleRecords records;
  RETURN_IF_FAILED(KivCatalogUtil::IsCatalogSchema(source)
                       ? ReadRelationshipRuleRecordsEx(source, sourceClassId, records)
                       : ReadRelationshipRuleRecords(source, sourceClassId, records));
  // Tells the caller that there was nothing to copy, and leaves the target untouched.
  if (records.empty()) return S_FALSE;
  return KivCatalogUtil::IsCatalogSchema(target)
             ? WriteRelationshipRuleRecordsEx(target, targetClassId, records, targetOriginClassId,
                                              targetDestinationClassId)
             : WriteRelationshipRuleRecords(target, targetClassId, records);
}

HRESULT CreateRelationshipClass(IWorkspace* workspace, TextView name, TextView,
                                TextView destinationClassName, int32_t originClassId,
                                int32_t destinationClassId, TextView forwardLabel,
                                TextView backwardLabel, qeltRelCardinality cardinality,
                                qeltRelNotification notification, VARIANT_BOOL isComposite,
                                VARIANT_BOOL isAttributed, TextView originPrimaryKey,
                                BString destinationPrimaryKey, TextView originForeignKey,
                                BString destinationForeignKey, int32_t datasetId, int32_t& id) {
  // Without a given key the destination is joined through its object id field, so the table has to
  // be opened by name to learn what that field is called. Both destination keys are taken by
  // value, so filling them in here does not change the caller's strings.
  if (destinationPrimaryKey.IsEmpty()) {
    const IFeatureWorkspacePtr tables(workspace);
    if (!tables) return E_NOINTERFACE;
    ITablePtr destination;
    RETURN_IF_FAILED(tables->OpenTable(destinationClassName, &destination));
    RETURN_IF_FAILED(IClassPtr(destination)->get_OIDFieldName(&destinationPrimaryKey));
  }
  // An empty destination foreign key is stored as two spaces, so a reader of the record cannot
  // rely on an empty text to mean that there is none.
  if (destinationForeignKey.IsEmpty()) destinationForeignKey = BString(u"  ");
  return KivCoreUtil::WriteRelationshipClassesRecord(
      workspace, name, originClassId, destinationClassId, forwardLabel, backwardLabel, cardinality,
      notification, isComposite, isAttributed, originPrimaryKey, destinationPrimaryKey,
      originForeignKey, destinationForeignKey, datasetId, &id);
}

HRESULT CreateRelationshipClassEx(IWorkspace* workspace, IDEDataset* definition, TextView name,
                                  int32_t originClassId, int32_t destinationClassId, int32_t,
                                  const GUID& parentId, int32_t& id) {
  // The query gives a null pointer both for a null definition and for one that is not a data
  // element, and both end in the same error.
  const IDataElementPtr element(definition);
  if (!element) return E_POINTER;
  ICatalogItemPtr item;
  // The item has to exist before the links, since they refer to its id. Its place in the catalog
  // follows from the parent id; the feature dataset id among the parameters is not used.
  RETURN_IF_FAILED(KivCatalogUtil::AddDataElementToCatalog(workspace, element, name, -1,
                                                           VARIANT_TRUE, parentId, &item));
  if (!item) return E_FAIL;
  GUID itemId{};
  RETURN_IF_FAILED(item->get_UUID(&itemId));
  // The id is handed out before the links are made, so the caller has it even when linking fails.
  // The item stays in the catalog in that case.
  RETURN_IF_FAILED(item->get_DatasetID(&id));
  return LinkClassesTo(workspace, itemId, originClassId, destinationClassId);
}

HRESULT SetupRelationshipClassInKivCatalog(IDEDataset* definition, IWorkspace* workspace,
                                           const BString& name, const BString& originClassName,
                                           const BString& destinationClassName,
                                           int32_t featureDatasetId, const GUID& parentId,
                                           const BString& featureDatasetName, int32_t originClassId,
                                           int32_t destinationClassId, int32_t& id) {
  if (!definition || !workspace) return E_POINTER;
  const IWorkspaceSchemaImplPtr schema(workspace);
  if (!schema) return E_NOINTERFACE;
  IClonePtr copy;
  // All changes below are made to a clone, so the caller's definition stays as it is. The pointers
  // taken from the clone are different interfaces of one object, and what is set through one is
  // part of what is stored in the end.
  RETURN_IF_FAILED(IClonePtr(definition)->Clone(&copy));
  const IDERelationshipClassPtr clone(copy);
  const IDataElementPtr element(copy);
  if (!clone || !element) return E_NOINTERFACE;
  // These interfaces are optional, and a definition without them is simply not reset. Where they
  // exist, the registration and tracking states are cleared, so that the new class does not claim
  // a state that only held for the original.
  if (const IDEDatasetStoragePtr storage(copy); storage) {
    RETURN_IF_FAILED(storage->put_RegistrationState(RegistrationState::kNotRegistered));
    RETURN_IF_FAILED(storage->put_ChangeTracked(VARIANT_FALSE));
  }
  if (const IDEReplicaTrackingPtr tracking(copy); tracking) {
    RETURN_IF_FAILED(tracking->put_ReplicaTracked(VARIANT_FALSE));
  }

  BString path;
  RETURN_IF_FAILED(KivCatalogUtil::GetRootFolderPath(workspace, &path));
  String catalogPath(path);
  // The id -1 stands for a class outside any feature dataset. With the dataset Water and the name
  // PipeValve, the path is made of the root, Water and PipeValve; with -1 it is made of the root
  // and PipeValve.
  if (featureDatasetId != -1) catalogPath = KivCoreUtil::MakePath(catalogPath, featureDatasetName);
  catalogPath = KivCoreUtil::MakePath(catalogPath, name);
  RETURN_IF_FAILED(element->put_CatalogPath(catalogPath));
  RETURN_IF_FAILED(element->put_Name(name));

  // The clone still carries the class names of its origin. Both are replaced by the new names as
  // this workspace qualifies them, and this has to happen before the definition is stored.
  RETURN_IF_FAILED(PutQualifiedName(*schema, originClassName,
                                    &IDERelationshipClass::putref_OriginClassNames, *clone));
  RETURN_IF_FAILED(PutQualifiedName(*schema, destinationClassName,
                                    &IDERelationshipClass::putref_DestinationClassNames, *clone));
  return CreateRelationshipClassEx(workspace, IDEDatasetPtr(copy), name, originClassId,
                                   destinationClassId, featureDatasetId, parentId, id);
}

HRESULT GetRelationshipKeys(ITable* table, StringArray& keys) {
  // This test comes first because a relationship class opened as a table has to answer with its
  // own two foreign keys. It is not asked which relationships it takes part in.
  if (const IRelationshipClassPtr relationshipClass(table); relationshipClass) {
    BString originKey, destinationKey;
    RETURN_IF_FAILED(relationshipClass->get_OriginForeignKey(&originKey));
    RETURN_IF_FAILED(relationshipClass->get_DestinationForeignKey(&destinationKey));
    keys.Add(String(originKey));
    keys.Add(String(destinationKey));
    return S_OK;
  }
  const IObjectClassPtr objectClass(table);
  // A table that is neither a relationship class nor an object class has no keys to report, and
  // the list stays as it was.
  if (!objectClass) return S_FALSE;
  // Keys are appended to what the list already holds, those of the origin role before those of the
  // destination role. If the second step fails, the keys from the first remain in the list.
  RETURN_IF_FAILED(AppendKeys(*objectClass, qeltRelRoleOrigin, keys));
  return AppendKeys(*objectClass, qeltRelRoleDestination, keys);
}

}  // namespace morvath::KivCopyUtil
