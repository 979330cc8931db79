// Opening a class from its record, and writing a class into a new one.

#include "morvath/core/names/ownership.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/opening/capabilities.h"
#include "morvath/objectclass/opening/class_metadata.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/objectclass/rules/attribute_rule_set.h"
#include "morvath/objectclass/schema/class_extensions.h"
#include "morvath/objectclass/schema/membership.h"
#include "morvath/objectclass/schema/relationship_lists.h"
#include "morvath/objectclass/schema/spatial_properties.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {
namespace {

constexpr qeltRelRole kRoles[] = {qeltRelRoleOrigin, qeltRelRoleDestination};

void ReadIdentity(IObjectClassRecord* record, FdbClass& target) {
  ClassIdentity& identity = target.Identity();
  record->get_ObjectClassID(&identity.objectClassId);
  identity.aliasName = TextOf(record, &IObjectClassRecord::get_AliasName);
  identity.modelName = TextOf(record, &IObjectClassRecord::get_ModelName);
  if (const IUIDPtr id = ObjectOf(record, &IObjectClassRecord::get_CLSID)) {
    target.SetCLSID(GuidOf(id));
  }

  ClassExtensions& extensions = target.Extensions();
  extensions.SetClassId(GuidOf(ObjectOf(record, &IObjectClassRecord::get_EXTCLSID)));
  record->get_ExtensionProperties(&extensions.properties);

  BString subtypeField;
  record->GetSubtypeField(&target.Fields().subtype.index, &subtypeField);
  target.Fields().subtype.name = subtypeField;
}

HRESULT OpenRelationshipClasses(IObjectClassRecord* record, FdbClass& target) {
  IFeatureWorkspacePtr workspace;
  RETURN_IF_FAILED(target.GetWorkspaceAs(&workspace));
  for (const qeltRelRole role : kRoles) {
    int32_t count = 0;
    record->get_RelationshipClassCount(role, &count);
    RETURN_IF_FAILED(ForEachIndex(count, [&](int32_t index) {
      if (!workspace) return E_NOINTERFACE;
      BString name;
      RETURN_IF_FAILED(record->get_RelationshipClassName(role, index, &name));
      IRelationshipClassPtr opened;
      RETURN_IF_FAILED(workspace->OpenRelationshipClass(name, &opened));
      target.Relationships().Append(role, opened);
      return S_OK;
    }));
  }
  return S_OK;
}

void ReadMembership(IObjectClassRecord* record, FdbClass& target) {
  ClassMembership& membership = target.Membership();
  const IFeatureClassRecordPtr features(record);
  if (!features) {
    record->get_ControllerDatasetType(&membership.controllerType);
    return;
  }
  features->get_FeatureType(&target.Identity().featureType);
  features->get_NetworkID(&membership.networkId);
  features->get_TopologyID(&membership.topologyId);
  features->get_ControllerDatasetType(&membership.controllerType);
}

void WriteTablePart(FdbClass& source, IObjectClassRecordEdit& record) {
  const ClassIdentity& identity = source.Identity();
  const FieldCache& fields = source.Fields();
  record.put_ObjectClassID(identity.objectClassId);
  record.put_HasOID64(ToVariantBool(fields.has64BitIds));
  record.put_Name(identity.name);
  record.put_AliasName(identity.aliasName);
  record.put_ModelName(identity.modelName);
  record.put_CatalogID(identity.catalogId);
  record.putref_CatalogDefinition(identity.catalogDefinition);
  record.putref_CLSID(MakeUID(identity.instanceClassId));
  record.putref_EXTCLSID(MakeUID(source.Extensions().classId));
  record.putref_ExtensionProperties(source.Extensions().properties);
  record.SetOIDField(fields.oid.index, fields.oid.name);
  record.SetSubtypeField(fields.subtype.index, fields.subtype.name);
  record.putref_Fields(fields.all);
  record.putref_QueryDef(ObjectOf(&source, &ITableImpl::get_QueryDef));
  if (!identity.isFeatureClass) {
    record.put_ControllerDatasetType(source.Membership().controllerType);
  }

  for (const qeltRelRole role : kRoles) {
    for (const auto& relationshipClass : source.Relationships().InRole(role)) {
      record.AddRelationshipClassName(role, NameOf(IDatasetPtr(relationshipClass)));
    }
  }
}

void WriteFeaturePart(FdbClass& source, IFeatureClassRecordEdit& record) {
  const FieldCache& fields = source.Fields();
  record.put_FeatureType(source.Identity().featureType);
  record.put_ShapeType(source.Spatial().shapeType);
  if (fields.areaField) record.SetAreaField(fields.areaIndex, NameOf(fields.areaField));
  if (fields.lengthField) record.SetLengthField(fields.lengthIndex, NameOf(fields.lengthField));
  record.SetShapeField(fields.shape.index, fields.shape.name);

  const ClassMembership& membership = source.Membership();
  record.put_NetworkID(membership.networkId);
  if (membership.topologyId == 0 || source.Capabilities().externClientEditable) {
    record.put_TopologyID(membership.topologyId);
  }
  record.put_ControllerDatasetType(membership.controllerType);
}

}  // namespace

HRESULT FdbClass::InitializeClassByRecord(IObjectClassRecord* record) {
  if (!record) return E_POINTER;

  ReadIdentity(record, *this);
  RETURN_IF_FAILED(OpenRelationshipClasses(record, *this));
  ReadMembership(record, *this);
  if (identity_.featureType == qeltFTRasterCatalogItem) {
    RETURN_IF_FAILED(metadata_->ReadRasterMetadata());
    metadata_->isRasterCatalog = !metadata_->isRasterDataset;
  }
  if (!UsesItemCatalog() && identity_.objectClassId != -1) {
    RETURN_IF_FAILED(metadata_->ReadObjectClassFieldInfo());
  }
  if (const IAttributeRulesRecordPtr rules{record}) {
    attributeRules_->enabled = FlagOf(rules, &IAttributeRulesRecord::get_AttributeRulesEnabled);
  }
  return metadata_->CachePropertiesFromDataElement();
}

HRESULT FdbClass::get_ObjectClassRecord(IObjectClassRecord** record) {
  RETURN_IF_FAILED(ClearOut(record));

  IObjectClassRecordEditPtr made;
  RETURN_IF_FAILED(CreateObject(
      identity_.isFeatureClass ? kFeatureClassRecordClass : kObjectClassRecordClass, &made));
  WriteTablePart(*this, *made);
  if (const IAttributeRulesRecordEditPtr rules{made}) {
    rules->put_AttributeRulesEnabled(ToVariantBool(attributeRules_->enabled));
  }
  if (const IFeatureClassRecordEditPtr features{made}) WriteFeaturePart(*this, *features);
  return Answer(record, made);
}

HRESULT FdbClass::SetDefaultClassInfo() {
  if (identity_.isFeatureClass) identity_.featureType = qeltFTSimple;
  identity_.instanceClassId = identity_.isFeatureClass ? kFeatureClass : kObjectClass;
  return S_OK;
}

HRESULT FdbClass::PostOpenSetup() {
  RETURN_IF_FAILED(capabilities_->SetupCapabilities());
  return fields_->RebuildDatetimeFieldIndexAndRTMap();
}

bool FdbClass::HasOwnerPrivileges() {
  IWorkspacePtr workspace;
  return SUCCEEDED(get_Workspace(&workspace)) &&
         FdaCoreUtil::UserIsOwner(workspace, identity_.name) == S_OK;
}

}  // namespace morvath
