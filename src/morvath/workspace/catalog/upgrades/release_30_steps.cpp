/*
 * Takes a catalog through its last steps to release 3.0. The step to 3.0.-1 runs in the shared
 * upgrade frame: it adds the info columns, because the later pass over the rows writes to one of
 * them, and then rewrites the stored XML of items and relationships. The step to 3.0.0 works
 * through the catalog's query and edit interfaces, visits the items related to each controller and
 * stores those that changed, then writes the release and goes on to the replicas. Helpers that
 * take the upgrader report failures to it where they arise, so their callers hand the result on
 * without reporting it again.
 */
#include "morvath/workspace/catalog/upgrades/release_30_steps.h"

#include <string>

#include "morvath/catalog/elements/definition_xml.h"
#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/release_item.h"
#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/guards/transactions.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/data_elements/controller_elements.h"
#include "morvath/model/data_elements/memberships.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/names/catalog_columns.h"
#include "morvath/model/names/item_relationship_types.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/xml/xml_property_set.h"
#include "morvath/model/xml/xml_serialize.h"
#include "morvath/model/xml/xml_streams.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/stream.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/replication/replica_upgrade.h"
#include "morvath/workspace/catalog/upgrades/upgrade_frame.h"

namespace morvath::KivCoreUtil {
namespace {

// Filled in the order table, column to set, new value, column to match, value to match. Nothing is
// escaped, so the two values must hold no single quote; the one use here passes a constant name
// and a GUID.
constexpr char16_t kSetOne[] = u"UPDATE %s SET %s = '%s' WHERE %s = '%s'";
constexpr char16_t kReplicaDatasetInReplicaName[] = u"ReplicaDatasetInReplica";
// The variant type of an array of bytes. StoreDocumentAsUtf8 compares with it exactly, so a null
// or a text value does not match.
constexpr VARTYPE kByteArray = VT_ARRAY | VT_UI1;
/// What the root item's first subtype holds once the replicas of the workspace were upgraded.
constexpr int32_t kReplicasUpgraded = 1;

/// A stored XML value, read into a reader over its bytes.
HRESULT ReadXml(const VARIANT& stored, IXMLReader** reader) {
  // The stream is filled before the reader is attached, since the reader takes its input from it.
  // `reader` is not written until every step has succeeded.
  IXMLStreamPtr stream;
  IXMLReaderPtr made;
  RETURN_IF_FAILED(CreateObject(kXmlStreamClass, &stream));
  RETURN_IF_FAILED(CreateObject(kXmlReaderClass, &made));
  RETURN_IF_FAILED(stream->LoadFromBytes(stored));
  RETURN_IF_FAILED(made->ReadFrom(IStreamPtr(stream)));
  return Answer(reader, made);
}

// Makes the object that the XML at the reader describes. The failure is returned unreported
// because callers differ about it: for a feature class's definition it ends the step, for
// documentation it only means that the XML is no object.
HRESULT ObjectOfReader(IXMLReader* reader, IUnknown** object) {
  IXMLSerializerPtr serializer;
  RETURN_IF_FAILED(CreateObject(kXmlSerializerClass, &serializer));
  return serializer->ReadObject(reader, object);
}

/// The column positions of a row of the table of items that the pass over the rows uses.
struct ItemColumns {
  // The positions start at -1, which is no column, until FindItemColumns has run on the cursor
  // whose rows are read.
  int32_t definition = -1;
  int32_t itemInfo = -1;
  int32_t documentation = -1;
  int32_t type = -1;
  int32_t datasetInfo1 = -1;
};

HRESULT FindItemColumns(IFeatureCursor& cursor, ItemColumns& columns) {
  // Pairs each column name with the member that takes its position, so a further column needs one
  // member and one entry here. The first lookup that fails ends the search.
  const std::pair<TextView, int32_t*> wanted[] = {
      {c_fnCatalogItemsDefinition, &columns.definition},
      {c_fnCatalogItemsItemInfo, &columns.itemInfo},
      {c_fnCatalogItemsDocumentation, &columns.documentation},
      {c_fnCatalogItemsType, &columns.type},
      {c_fnCatalogItemsDatasetInfo1, &columns.datasetInfo1},
  };
  for (const auto& [name, index] : wanted) RETURN_IF_FAILED(cursor.FindField(name, index));
  return S_OK;
}

// Copies the id of each topology out of its definition into the first subtype of its item. It
// works on catalog items, while UpgradeItemRows later goes over the same table row by row.
HRESULT StoreTopologyIds(IWorkspace& workspace, ICatalogUpgraderImpl& upgrader) {
  ICatalogQueryPtr query;
  ICatalogEditPtr store;
  CatalogItems topologies;
  RETURN_IF_FAILED(Reported(upgrader, KivCatalogUtil::GetCatalog(&workspace, &query)));
  RETURN_IF_FAILED(Reported(upgrader, KivCatalogUtil::GetCatalog(&workspace, &store)));
  // The refresh comes before the first query, which in this step follows a change to the columns
  // of the table of items.
  RETURN_IF_FAILED(Reported(upgrader, query->Refresh()));
  RETURN_IF_FAILED(Reported(upgrader, query->GetAllItemsByType(kTopologyItemType, &topologies)));
  for (const ICatalogItemPtr& topology : topologies) {
    IDETopologyImplPtr definition;
    RETURN_IF_FAILED(KivCatalogUtil::ReadDefinition(topology, &definition));
    int32_t topologyId = -1;
    RETURN_IF_FAILED(Reported(upgrader, definition->get_TopologyID(&topologyId)));
    RETURN_IF_FAILED(Reported(upgrader, topology->put_DatasetSubtype1(topologyId)));
    RETURN_IF_FAILED(Reported(upgrader, store->UpdateItem(topology)));
  }
  return S_OK;
}

/// Stores the shape field name of a feature class's row in its info column.
HRESULT StoreShapeFieldName(IRow& row, const ItemColumns& columns, ICatalogUpgraderImpl& upgrader) {
  Variant stored;
  if (FAILED(row.get_Value(columns.definition, &stored))) {
    return KivCatalogUtil::DefinitionIsUnreadable();
  }
  IXMLReaderPtr reader;
  IUnknownPtr object;
  RETURN_IF_FAILED(Reported(upgrader, ReadXml(stored, &reader)));
  RETURN_IF_FAILED(ObjectOfReader(reader, &object));
  // The cast asks the object for the interface, so a definition that was read well but describes
  // something else gives null here and must be tested.
  const IDEFeatureClassPtr definition(object);
  if (!definition) return ReportUpgradeFailure(upgrader, KivCatalogUtil::DefinitionIsUnreadable());
  const String shapeField = TextOf(definition, &IDEFeatureClass::get_ShapeFieldName);
  // A missing name is stored as null and not as empty text, which the column allows because it was
  // added as nullable. A name such as Shape is stored unchanged.
  const Variant value = shapeField.empty() ? Variant::Null() : Variant(shapeField);
  return Reported(upgrader, row.put_Value(columns.datasetInfo1, value));
}

/// Documentation written as an object becomes its document, in UTF-8 and without a document type
/// declaration. Documentation that is no object is left as it is.
HRESULT StoreDocumentAsUtf8(IRow& row, int32_t column, ICatalogUpgraderImpl& upgrader) {
  Variant stored;
  RETURN_IF_FAILED(Reported(upgrader, row.get_Value(column, &stored)));
  // A row without documentation holds a null, not a byte array, and is done here before any XML is
  // read.
  if (stored.vt != kByteArray) return S_OK;

  IXMLReaderPtr reader;
  IUnknownPtr object;
  // Bytes that cannot be loaded into a reader at all do end the step, unlike XML that is read but
  // describes no object.
  RETURN_IF_FAILED(Reported(upgrader, ReadXml(stored, &reader)));
  if (FAILED(ObjectOfReader(reader, &object))) {
    // The failure is not passed on, so the error object it may have left on the thread is cleared;
    // otherwise a later failure could be described by it.
    SetErrorInfo(0, nullptr);
    return S_OK;
  }
  const IXmlPropertySet2Ptr document(object);
  // An object that is no property set has no document to take out. This fails the step, since the
  // content is neither plain documentation nor something that can be converted.
  if (!document) return ReportUpgradeFailure(upgrader, E_NOINTERFACE);
  BString xml;
  RETURN_IF_FAILED(Reported(upgrader, document->GetXml({}, &xml)));
  String text(xml);
  // The text is replaced only when RemoveDTD answers true; otherwise the XML goes on as the
  // property set gave it.
  if (String withoutDtd; RemoveDTD(text, withoutDtd)) text = std::move(withoutDtd);

  // From here sizes count bytes and not characters: a text of four letters with one é takes five
  // bytes. No terminating zero is stored.
  const std::string utf8 = ToUtf8(text);
  const Variant bytes =
      Variant::Bytes({reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size()});
  // A shorter array means that the bytes could not all be allocated. Writing it would cut the
  // documentation off, so the row is left alone.
  if (BytesOf(bytes).size() != utf8.size()) return ReportUpgradeFailure(upgrader, E_OUTOFMEMORY);
  return Reported(upgrader, row.put_Value(column, bytes));
}

// Changes the values of one row in memory; the caller stores the row. The shape field name is
// taken from the definition as it was stored, before the namespace in it is rewritten.
HRESULT UpgradeItemRow(IRow& row, const ItemColumns& columns, ICatalogUpgraderImpl& upgrader) {
  Variant type;
  RETURN_IF_FAILED(Reported(upgrader, row.get_Value(columns.type, &type)));
  // The type is kept as text, so it is compared with the GUID's text, without regard to the case
  // of the hex digits. A null or empty type is no feature class and skips the shape field.
  const bool isFeatureClass = type.vt == VT_BSTR && !TextOf(type).empty() &&
                              EqualsNoCase(TextOf(type), GuidToText(kFeatureClassItemType));
  if (isFeatureClass) RETURN_IF_FAILED(StoreShapeFieldName(row, columns, upgrader));
  RETURN_IF_FAILED(Reported(upgrader, UpgradeDefinitionNamespace(&row, columns.definition)));
  RETURN_IF_FAILED(Reported(upgrader, UpgradeDefinitionNamespace(&row, columns.itemInfo)));
  return StoreDocumentAsUtf8(row, columns.documentation, upgrader);
}

HRESULT UpgradeItemRows(IWorkspace& workspace, ICatalogUpgraderImpl& upgrader) {
  const IFeatureWorkspacePtr opener(&workspace);
  if (!opener) return ReportUpgradeFailure(upgrader, E_NOINTERFACE);
  String name;
  RETURN_IF_FAILED(Reported(upgrader, GetSqlTableName(&workspace, c_tnCatalogItems, name)));
  IFeatureClassPtr items;
  IFeatureCursorPtr cursor;
  ItemColumns columns;
  RETURN_IF_FAILED(Reported(upgrader, opener->OpenFeatureClass(name, &items)));
  RETURN_IF_FAILED(Reported(upgrader, items->Update(nullptr, VARIANT_TRUE, &cursor)));
  // The positions are looked up once, on the cursor that delivers the rows, before the loop uses
  // them.
  RETURN_IF_FAILED(Reported(upgrader, FindItemColumns(*cursor, columns)));
  return ForEachFeature(cursor, [&](IFeature* feature) -> HRESULT {
    // The row is written once, after all its columns are done. A failure in any of them ends the
    // pass before this row is stored.
    RETURN_IF_FAILED(UpgradeItemRow(*feature, columns, upgrader));
    return Reported(upgrader, cursor->UpdateFeature(feature));
  });
}

// Finds the relationship type by its UUID and not by its old name, so a second run sets the same
// name again and does no harm.
HRESULT RenameReplicaDatasetRelationship(IWorkspace& workspace, ICatalogUpgraderImpl& upgrader) {
  String types;
  RETURN_IF_FAILED(
      Reported(upgrader, GetSqlTableName(&workspace, c_tnCatalogRelationshipTypes, types)));
  return Reported(
      upgrader, workspace.ExecuteSQL(Format(
                    kSetOne, types, c_fnCatalogRelationshipTypesName, kReplicaDatasetInReplicaName,
                    c_fnCatalogRelationshipTypesUUID, kReplicaDatasetInReplicaRelationship)));
}

/// True when a member of the list answers IGPTopologyMembership.
HRESULT HasTopologyMembership(IArray* memberships, bool& has) {
  // Cleared first, so that an empty list gives false. Only the kind of membership counts here, not
  // the name of the topology in it, and the first match ends the search.
  has = false;
  return ForEachElement<IGPTopologyMembership>(memberships, [&](IGPTopologyMembership*) {
    has = true;
    return kStopLoop;
  });
}

/// Gives a feature class of the topology a membership in it, unless it has one in some topology
/// already, when the item only takes the topology's name as its controller.
HRESULT RecordTopologyMembership(ICatalogItem& item, TextView topologyName,
                                 ICatalogUpgraderImpl& upgrader) {
  IDEKivTablePtr definition;
  RETURN_IF_FAILED(KivCatalogUtil::ReadDefinition(&item, &definition));
  IArrayPtr memberships;
  RETURN_IF_FAILED(Reported(upgrader, definition->get_ControllerMemberships(&memberships)));
  // A definition without a list gets a new one, which becomes part of the definition only through
  // putref_ControllerMemberships below.
  if (!memberships) RETURN_IF_FAILED(Reported(upgrader, CreateObject(kArrayClass, &memberships)));
  bool isMember = false;
  RETURN_IF_FAILED(Reported(upgrader, HasTopologyMembership(memberships, isMember)));
  // The definition stays untouched in this case. A class whose record names topology A and that is
  // visited for topology B gets no second record; its item only takes B as its second info value.
  if (isMember) return Reported(upgrader, item.put_DatasetInfo2(topologyName));

  IGPTopologyMembershipPtr membership;
  RETURN_IF_FAILED(Reported(upgrader, CreateObject(kGPTopologyMembershipClass, &membership)));
  RETURN_IF_FAILED(Reported(upgrader, membership->put_ControllerName(topologyName)));
  RETURN_IF_FAILED(Reported(upgrader, memberships->Add(membership)));
  RETURN_IF_FAILED(Reported(upgrader, definition->putref_ControllerMemberships(memberships)));
  return Reported(upgrader, item.putref_Definition(definition));
}

/// What ties the items of a controller, such as a topology, to the items related to it.
struct ItemRelation {
  // Items of this type are taken one after another. The role and the relationship type choose the
  // links followed from each, and the related type the items wanted at the other end.
  GUID controllerType;
  qeltWorkspaceItemRelationshipRole role;
  GUID relationshipType;
  GUID relatedType;
};

/// Calls `visit(ICatalogItem& related, TextView controllerName)` for each item related to an item
/// of the controller's type, and stores the related item again when `visit` answers S_OK; S_FALSE
/// leaves it as it is.
template <class Visit>
HRESULT UpdateRelatedItems(ICatalogQuery& query, ICatalogEdit& store, const ItemRelation& relation,
                           ICatalogUpgraderImpl& upgrader, Visit visit) {
  CatalogItems controllers;
  RETURN_IF_FAILED(
      Reported(upgrader, query.GetAllItemsByType(relation.controllerType, &controllers)));
  for (const ICatalogItemPtr& controller : controllers) {
    const String controllerName = NameOf(controller);
    CatalogItems related;
    // The related items are collected before the first is visited, so storing one does not disturb
    // the list being walked. An item related to two controllers is visited under each, and the
    // second query runs after the first store.
    RETURN_IF_FAILED(Reported(
        upgrader,
        query.GetAllRelatedItems(ValueOf(controller, &ICatalogItem::get_UUID), relation.role,
                                 relation.relationshipType, &relation.relatedType, &related)));
    for (const ICatalogItemPtr& item : related) {
      // `visit` reports its own failures. S_FALSE is a success code and passes RETURN_IF_FAILED,
      // so the comparison with S_OK is what keeps an unchanged item from being written.
      const HRESULT visited = visit(*item, TextView(controllerName));
      RETURN_IF_FAILED(visited);
      if (visited == S_OK) RETURN_IF_FAILED(Reported(upgrader, store.UpdateItem(item)));
    }
  }
  return S_OK;
}

HRESULT CompleteTopologyMemberships(ICatalogQuery& query, ICatalogEdit& store,
                                    ICatalogUpgraderImpl& upgrader) {
  const ItemRelation members{kTopologyItemType, qeltWIRROrigin, kFeatureClassInTopologyRelationship,
                             kFeatureClassItemType};
  return UpdateRelatedItems(
      query, store, members, upgrader, [&](ICatalogItem& member, TextView topologyName) -> HRESULT {
        // Both ways through RecordTopologyMembership change the item, so each success is answered
        // as S_OK and the item is stored.
        RETURN_IF_FAILED(RecordTopologyMembership(member, topologyName, upgrader));
        return S_OK;
      });
}

HRESULT ListsName(IStringArray* names, TextView name, bool& lists) {
  lists = false;
  const int32_t count = ValueOf(names, &IStringArray::get_Count);
  return ForEachIndex(count, [&](int32_t index) -> HRESULT {
    BString listed;
    RETURN_IF_FAILED(names->get_Element(index, &listed));
    // `lists` holds the result of the latest comparison, so the loop must stop at the first match.
    // Looking for owners in Roads, Owners, Parcels gives false, then true and the end; going on
    // would turn it back to false.
    lists = EqualsNoCase(listed, name);
    return lists ? kStopLoop : S_OK;
  });
}

/// Adds the relationship class to the names that the class's definition lists; S_FALSE when it
/// lists it already, and the item need not be written.
HRESULT ListRelationshipClass(ICatalogItem& item, TextView relationshipName,
                              ICatalogUpgraderImpl& upgrader) {
  IDEKivTablePtr definition;
  RETURN_IF_FAILED(Reported(upgrader, KivCatalogUtil::ReadDefinition(&item, &definition)));
  IStringArrayPtr names;
  RETURN_IF_FAILED(Reported(upgrader, definition->get_RelationshipClassNames(&names)));
  if (!names) RETURN_IF_FAILED(Reported(upgrader, CreateObject(kStringArrayClass, &names)));
  bool isListed = false;
  RETURN_IF_FAILED(Reported(upgrader, ListsName(names, relationshipName, isListed)));
  // This makes the step repeatable: once a table lists Owners, a second run finds the name, adds
  // nothing and leaves the item unwritten.
  if (isListed) return S_FALSE;

  RETURN_IF_FAILED(Reported(upgrader, names->Add(relationshipName)));
  RETURN_IF_FAILED(Reported(upgrader, definition->putref_RelationshipClassNames(names)));
  RETURN_IF_FAILED(Reported(upgrader, item.putref_Definition(definition)));
  return S_OK;
}

HRESULT CompleteRelationshipClassNames(ICatalogQuery& query, ICatalogEdit& store,
                                       ICatalogUpgraderImpl& upgrader) {
  // Any role is accepted, so the classes at both ends of a relationship class are visited. The
  // related type is the one under which an earlier step put the table-like item types.
  const ItemRelation classes{kRelationshipClassItemType, qeltWIRRAny,
                             kDatasetsRelatedThroughRelationship, kAbstractTableItemType};
  return UpdateRelatedItems(query, store, classes, upgrader,
                            [&](ICatalogItem& table, TextView relationshipName) {
                              return ListRelationshipClass(table, relationshipName, upgrader);
                            });
}

}  // namespace

HRESULT Upgrade24minus5to30minus1(IWorkspace* workspace, ICatalogUpgraderImpl* upgrader) {
  // The bugfix number -1 places this pre-release below 3.0.0, so a workspace at 3.0.-1 or at 3.0.0
  // skips the work.
  return RunUpgradeStep(workspace, upgrader, {3, 0, -1}, [&]() -> HRESULT {
    const IFieldPtr infoFields[] = {
        MakeField(c_fnCatalogItemsDatasetInfo1, qeltFieldTypeString, {.nullable = true}),
        MakeField(c_fnCatalogItemsDatasetInfo2, qeltFieldTypeString, {.nullable = true})};
    // Both fields are tested before the first is added, so a field that could not be made does not
    // leave the table with only one of the two columns.
    for (const IFieldPtr& field : infoFields) {
      if (!field) return ReportUpgradeFailure(*upgrader, E_OUTOFMEMORY);
    }
    RETURN_IF_FAILED(AddFieldsToItems(*workspace, *upgrader, infoFields));
    RETURN_IF_FAILED(StoreTopologyIds(*workspace, *upgrader));
    RETURN_IF_FAILED(UpgradeItemRows(*workspace, *upgrader));
    return UpgradeRelationshipAttributes(*workspace, *upgrader);
  });
}

HRESULT Upgrade30minus1to300(IWorkspace* workspace, ICatalogUpgraderImpl* upgrader) {
  if (!workspace || !upgrader) return E_POINTER;
  RETURN_IF_FAILED(RenameReplicaDatasetRelationship(*workspace, *upgrader));

  ICatalogQueryPtr query;
  ICatalogEditPtr store;
  RETURN_IF_FAILED(Reported(*upgrader, KivCatalogUtil::GetCatalog(workspace, &query)));
  RETURN_IF_FAILED(Reported(*upgrader, KivCatalogUtil::GetCatalog(workspace, &store)));
  RETURN_IF_FAILED(CompleteTopologyMemberships(*query, *store, *upgrader));
  RETURN_IF_FAILED(CompleteRelationshipClassNames(*query, *store, *upgrader));
  // The step to 3.0.-1 makes the same pass, so rows may arrive here with their namespace already
  // up to date.
  RETURN_IF_FAILED(UpgradeRelationshipAttributes(*workspace, *upgrader));
  // Written only after all the work above, so a run that failed earlier has not claimed the new
  // release and can be repeated.
  RETURN_IF_FAILED(Reported(*upgrader, KivCatalogUtil::UpdateReleaseInfo(workspace, 3, 0, 0)));
  return Upgrade300to3001(workspace, upgrader);
}

HRESULT Upgrade300to3001(IWorkspace* workspace, ICatalogUpgraderImpl* /*upgrader*/) {
  if (!workspace) return E_POINTER;
  if (ValueOf(workspace, &IWorkspace::get_Type) != qeltRemoteDatabaseWorkspace) return S_OK;

  ICatalogQueryPtr query;
  ICatalogEditPtr store;
  CatalogItems roots;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace, &query));
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace, &store));
  RETURN_IF_FAILED(query->GetAllItemsByType(kWorkspaceItemType, &roots));
  // The mark is kept on the root item. Without one there is nowhere to record the upgrade, so the
  // replicas are not touched.
  if (roots.empty()) return kErrorItemNotFound;
  const ICatalogItemPtr& root = roots.front();
  if (ValueOf(root, &ICatalogItem::get_DatasetSubtype1) == kReplicasUpgraded) return S_OK;

  // The replicas are upgraded before the transaction below starts, which covers only the mark. A
  // failure here leaves the root unmarked, and the next call tries again.
  RETURN_IF_FAILED(KIVReplicationUtil::UpgradeReplicas(workspace));
  AutoTransaction transaction{ITransactionsPtr(workspace)};
  RETURN_IF_FAILED(transaction.Start());
  RETURN_IF_FAILED(root->put_DatasetSubtype1(kReplicasUpgraded));
  RETURN_IF_FAILED(store->UpdateItem(root));
  RETURN_IF_FAILED(transaction.Commit());
  return S_OK;
}

}  // namespace morvath::KivCoreUtil
