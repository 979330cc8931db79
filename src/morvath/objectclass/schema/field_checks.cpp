/*
 * Decides whether a field may be altered, by asking in turn everything that could depend on it:
 * the class's state, the field's role, controllers, relationship keys and attribute rules.
 * CheckCanChange does this for ordinary fields and CheckCanChangeObjectID for the object id, which
 * has stricter rules on controllers and replicas. The checks return the reason as a failure code,
 * but the questions IsRelationshipKey and IsFieldAssociatedWithIndex answer S_OK for yes and
 * S_FALSE for no. Nothing is altered or locked here.
 */
#include "morvath/objectclass/schema/field_checks.h"

#include "morvath/catalog/per_kind/replica_references.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/data_elements/controller_elements.h"
#include "morvath/model/data_elements/memberships.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/object_classes.h"
#include "morvath/model/errors/versioning.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/networks/logical_network.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/relationships/relationship_class_impl.h"
#include "morvath/model/schema/indexes.h"
#include "morvath/objectclass/opening/capabilities.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/objectclass/schema/class_catalog.h"
#include "morvath/objectclass/schema/editor_tracking.h"
#include "morvath/objectclass/schema/schema_edit.h"
#include "morvath/rules/field_use.h"

namespace morvath {
namespace {

HRESULT RefuseChange(HRESULT code) { return FdaCoreUtil::ChainError(code, IClassSchemaEdit4::kId); }

/// Why no field of the class can be altered, or S_OK.
HRESULT ClassRefusal(FdbClass& table) {
  // Returns a bare code without recording an error, so that each caller can report it under its
  // own interface.
  if (!table.Identity().catalogDefinition || !table.UsesItemCatalog()) {
    return kErrorRequiresCatalogSchema;
  }
  return table.Capabilities().externClientEditable ? S_OK : kErrorClassNotEditableByClient;
}

/// Why the field's role in its class keeps it as it is, or S_OK.
HRESULT RoleRefusal(FdbClass& table, int32_t index, IField* field) {
  // The order decides which reason is reported: a subtype field that is also required is refused
  // as the subtype field. Object id, shape, length and area fields are known by their position,
  // raster and global id fields by their type.
  const FieldCache& fields = table.Fields();
  const qeltFieldType type = TypeOf(field);
  if (index == fields.oid.index || index == fields.shape.index || index == fields.lengthIndex ||
      index == fields.areaIndex || type == qeltFieldTypeRaster || type == qeltFieldTypeGlobalID) {
    return kErrorNotSupported;
  }
  if (index == fields.subtype.index) return kErrorFieldIsSubtypeField;
  if (table.Tracking().TracksField(index)) return kErrorFieldIsEditorTracking;
  if (FlagOf(field, &IField::get_Required)) return kErrorFieldRequired;
  return FlagOf(field, &IField::get_Editable) ? S_OK : kErrorFieldNotEditable;
}

IArrayPtr MembershipsOf(FdbClass& table) {
  return ObjectOf(IDEKivTablePtr(table.Identity().catalogDefinition),
                  &IDEKivTable::get_ControllerMemberships);
}

HRESULT CheckNotInGeometricNetwork(FdbClass& table, IGPGeometricNetworkMembership* membership,
                                   TextView name) {
  using Membership = IGPGeometricNetworkMembership;
  // These two names are held in the membership itself, so they are compared before the catalog has
  // to be opened for the network's weights.
  if (EqualsNoCase(name, TextOf(membership, &Membership::get_EnabledFieldName))) {
    return RefuseChange(kErrorFieldIsNetworkEnabledField);
  }
  if (EqualsNoCase(name, TextOf(membership, &Membership::get_AncillaryRoleFieldName))) {
    return RefuseChange(kErrorFieldIsNetworkAncillaryRole);
  }

  ClassCatalog catalog(table);
  RETURN_IF_FAILED(catalog.Open());
  ICatalogItemPtr item;
  // The membership gives only the network's name; the weights are listed in the network's own
  // definition, which has to be fetched from the catalog and read.
  RETURN_IF_FAILED(catalog.search->GetItemByName(
      kGeometricNetworkItemType, TextOf(membership, &Membership::get_ControllerName), &item));
  IUnknownPtr network;
  RETURN_IF_FAILED(KivCatalogUtil::ReadDefinition(item, &network));
  return ForEachElement<INetWeightAssociation>(
      ObjectOf(IDENetworkRulesPtr(network), &IDENetworkRules::get_WeightAssociations),
      [&](INetWeightAssociation* weight) {
        const String source = TextOf(weight, &INetWeightAssociation::get_FieldName);
        return EqualsNoCase(name, source) ? RefuseChange(kErrorFieldIsNetworkWeight) : S_OK;
      });
}

HRESULT CheckControllersAllowChange(FdbClass& table, TextView name) {
  // A geometric network is asked about the field by name, as it forbids only the fields it uses.
  // The four kinds below allow the change for any field, and a controller of any other kind
  // forbids it, so a new kind stays refused until it is listed.
  return ForEachElement<IUnknown>(MembershipsOf(table), [&](IUnknown* membership) {
    if (const IGPGeometricNetworkMembershipPtr network{membership}) {
      return CheckNotInGeometricNetwork(table, network, name);
    }
    const bool allows = Supports<IGPTopologyMembership>(membership) ||
                        Supports<IGPUtilityNetworkMembership>(membership) ||
                        Supports<IGPTraceNetworkMembership>(membership) ||
                        Supports<IGPParcelDatasetMembership>(membership);
    return allows ? S_OK : table.Refuse(kErrorClassControllerForbidsChange, IClassSchemaEdit4::kId);
  });
}

/// The field by which a class in `role` takes part in the relationship class.
String KeyOf(IRelationshipClass* relationshipClass, qeltRelRole role) {
  // The origin always takes part by its primary key. In a plain one-to-many relationship the
  // destination holds the origin's foreign key; an attributed or many-to-many one keeps its links
  // in a table of its own, so the destination takes part by its own primary key.
  if (role == qeltRelRoleOrigin) {
    return TextOf(relationshipClass, &IRelationshipClass::get_OriginPrimaryKey);
  }
  const bool hasTable = FlagOf(relationshipClass, &IRelationshipClass::get_IsAttributed) ||
                        ValueOf(relationshipClass, &IRelationshipClass::get_Cardinality) ==
                            qeltRelCardinalityManyToMany;
  return TextOf(relationshipClass, hasTable ? &IRelationshipClass::get_DestinationPrimaryKey
                                            : &IRelationshipClass::get_OriginForeignKey);
}

/// S_OK or S_FALSE.
HRESULT IsRelationshipKey(FdbClass& table, TextView name) {
  IEnumRelationshipClassPtr relationshipClasses;
  // Gathers the answer over both roles and all relationship classes; one match is enough and later
  // ones can't undo it.
  bool isKey = false;
  for (const qeltRelRole role : {qeltRelRoleOrigin, qeltRelRoleDestination}) {
    RETURN_IF_FAILED(table.get_RelationshipClasses(role, &relationshipClasses));
    RETURN_IF_FAILED(ForEach(relationshipClasses, [&](IRelationshipClass* relationshipClass) {
      isKey |= EqualsNoCase(name, KeyOf(relationshipClass, role));
      // In the catalog a class that is related to itself is listed as the origin only.
      const String destination = TextOf(IRelationshipClassImpl2Ptr(relationshipClass),
                                        &IRelationshipClassImpl2::get_DestinationClassName);
      // While walking the origin role, this also tests the destination key if the destination is
      // this very class. Otherwise the foreign key of a self-related class would go unnoticed.
      isKey |= EqualsNoCase(destination, table.Identity().name) &&
               EqualsNoCase(name, KeyOf(relationshipClass, qeltRelRoleDestination));
    }));
  }
  return isKey ? S_OK : S_FALSE;
}

HRESULT CheckNotInReplica(FdbClass& table) {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(table.get_Workspace(&workspace));
  // Both replica lookups identify the class by its dataset type and id, not by its name.
  const qeltDatasetType type = ValueOf(&table, &FdbClass::get_Type);
  const int32_t id = table.Identity().objectClassId;
  const bool inReplica = KivCoreUtil::IsReferencedByReplica(workspace, type, id) == S_OK ||
                         KivCoreUtil::IsReferencedBySyncReplica(workspace, type, id) == S_OK;
  return inReplica ? table.Refuse(kErrorDatasetInReplica, IDataset::kId) : S_OK;
}

}  // namespace

// The first refusal wins. Class and role are tested ahead of the controllers, relationships and
// rules, which may need the catalog or the workspace.
HRESULT CheckCanChange(FdbClass& table, int32_t index, IField* field) {
  if (!field) return E_POINTER;
  RETURN_IF_FAILED(ChainIfFailed(ClassRefusal(table), IClassSchemaEdit4::kId));
  RETURN_IF_FAILED(ChainIfFailed(RoleRefusal(table, index, field), IClassSchemaEdit4::kId));
  const String name = NameOf(field);
  RETURN_IF_FAILED(CheckControllersAllowChange(table, name));

  const HRESULT isKey = IsRelationshipKey(table, name);
  RETURN_IF_FAILED(isKey);
  // S_FALSE, meaning no key, isn't a failure and passes the line above, so a key has to be caught
  // by comparing with S_OK.
  if (isKey == S_OK) return RefuseField(kErrorFieldIsRelationshipKey, IClassSchemaEdit4::kId, name);
  return CheckFieldNotInRules(table, name);
}

// RoleRefusal is left out on purpose of the rule it holds: it refuses the object id field
// outright, and no id could ever be widened.
HRESULT CheckCanChangeObjectID(FdbClass& table, IField* field) {
  if (!field) return E_POINTER;
  const auto refuse = [&](HRESULT code) { return table.Refuse(code, IObjectIdMigration::kId); };
  if (const HRESULT reason = ClassRefusal(table); FAILED(reason)) return refuse(reason);
  // Membership in any controller is enough to refuse here, even a topology, which
  // CheckControllersAllowChange lets pass for other fields.
  if (CountOf(MembershipsOf(table)) > 0) return refuse(kErrorClassControllerForbidsChange);

  const String& name = table.Fields().oid.name;
  const HRESULT isKey = IsRelationshipKey(table, name);
  RETURN_IF_FAILED(isKey);
  if (isKey == S_OK) return refuse(kErrorFieldIsRelationshipKey);
  RETURN_IF_FAILED(CheckFieldNotInRules(table, name));
  // An index on the object id doesn't prevent the change; only a failure to read the indexes does.
  const HRESULT indexesRead = IsFieldAssociatedWithIndex(table, name);
  return FAILED(indexesRead) ? refuse(indexesRead) : CheckNotInReplica(table);
}

HRESULT CheckFieldNotInRules(FdbClass& table, TextView name) {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(table.get_Workspace(&workspace));
  bool inUse = false;
  // The rules are searched through the class's ITable interface, and an answer of "in use" becomes
  // a refusal that names the field.
  RETURN_IF_FAILED(
      AttributeRuleUtil::IsFieldInUse(workspace, static_cast<ITable*>(&table), name, inUse));
  return inUse ? RefuseField(kErrorFieldInAttributeRule, IObjectClass::kId, name) : S_OK;
}

HRESULT IsFieldAssociatedWithIndex(FdbClass& table, TextView name) {
  const IDETablePtr definition(table.Identity().catalogDefinition);
  if (!definition) return kErrorRequiresCatalogSchema;
  IIndexesPtr indexes;
  RETURN_IF_FAILED(definition->get_Indexes(&indexes));
  IEnumIndexPtr holders;
  if (indexes) RETURN_IF_FAILED(indexes->FindIndexesByFieldName(name, &holders));
  IIndexPtr first;
  // Asking for the first holder is enough: Next gives S_OK when there is one and S_FALSE when the
  // enumeration is empty. A definition without an index list also means S_FALSE.
  return holders ? holders->Next(&first) : S_FALSE;
}

// The out value is cleared before the null test, so it is false even when E_POINTER is returned.
HRESULT IsSubtypeField(FdbClass& table, IField* field, VARIANT_BOOL* isSubtypeField) {
  RETURN_IF_FAILED(ClearOut(isSubtypeField));
  if (!field) return E_POINTER;
  int32_t index = -1, subtypeIndex = -1;
  RETURN_IF_FAILED(table.FindField(NameOf(field), &index));
  RETURN_IF_FAILED(table.get_SubtypeFieldIndex(&subtypeIndex));
  // Without the test for -1, an unknown field in a class without subtypes would match, since both
  // positions would be -1.
  return Answer(isSubtypeField, index != -1 && index == subtypeIndex);
}

HRESULT IsWeightField(FdbClass& table, IField* field, VARIANT_BOOL* isWeightField) {
  RETURN_IF_FAILED(ClearOut(isWeightField));
  if (!field) return E_POINTER;
  int32_t index = -1, count = 0;
  RETURN_IF_FAILED(table.FindField(NameOf(field), &index));
  RETURN_IF_FAILED(table.get_WeightFieldCount(&count));
  return ForEachIndex(count, [&](int32_t position) {
    int32_t weightIndex = -1, weightId = -1;
    // The answer is overwritten at each position, so the loop has to stop at a match. If the field
    // is the first of three weights, going on would turn the answer back to false.
    RETURN_IF_FAILED(table.GetWeightFieldInfo(position, &weightIndex, &weightId));
    *isWeightField = ToVariantBool(weightIndex == index);
    return *isWeightField ? kStopLoop : S_OK;
  });
}

}  // namespace morvath
