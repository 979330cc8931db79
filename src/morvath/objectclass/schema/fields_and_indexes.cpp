/*
 * Checks a field or index change before a class's storage makes it, then brings the class's
 * catalog definition into step. The members `AddField` and `DeleteField` only refuse or prepare.
 * `AddFieldEx` and `DeleteFieldEx` edit the definition in memory under a `SchemaEdit`, then open a
 * transaction for what goes to the catalog: the definition and the links between class and
 * domains. `PostAddField` and `PostDeleteField` come last and repeat the change on the original
 * rows of a check-out database. The index functions follow the same pattern, and
 * `RecreateSpatialIndex` builds on finding, deleting and adding.
 */
#include "morvath/objectclass/schema/fields_and_indexes.h"

#include <algorithm>

#include "morvath/catalog/items/contents/domain_items.h"
#include "morvath/catalog/items/contents/domain_usage.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/default_validation.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/names/name_maps.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/data_elements/field_descriptions.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/networks.h"
#include "morvath/model/errors/object_classes.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/replicas/replica.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/schema/geometry_def.h"
#include "morvath/model/schema/rules.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/model/workspace/workspace_replicas.h"
#include "morvath/networks/source_classes.h"
#include "morvath/objectclass/opening/capabilities.h"
#include "morvath/objectclass/opening/class_metadata.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/objectclass/rules/default_values.h"
#include "morvath/objectclass/rules/validation.h"
#include "morvath/objectclass/schema/editor_tracking.h"
#include "morvath/objectclass/schema/field_checks.h"
#include "morvath/objectclass/schema/membership.h"
#include "morvath/objectclass/schema/relationship_lists.h"
#include "morvath/objectclass/schema/schema_edit.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/error_info.h"

namespace morvath {
namespace {

// Goes before the class's own name, so the original rows of `Roads` are looked for in `ORG_Roads`.
constexpr TextView kOriginalRowsPrefix = u"ORG_";
// Used only when neither the caller nor an old index gives a name: a shape field `Shape` then
// leads to `Shape_INDEX`.
constexpr TextView kSpatialIndexSuffix = u"_INDEX";

HRESULT RefuseFieldEdit(HRESULT code) { return FdaCoreUtil::ChainError(code, IObjectClass::kId); }

// The callers take an empty name to mean that the field has no domain.
String DomainNameOf(IField* field) { return NameOf(ObjectOf(field, &IField::get_Domain)); }

IFieldsPtr FieldsOf(IIndex* index) { return ObjectOf(index, &IIndex::get_Fields); }

// Goes by the first field of the index alone.
bool IsSpatial(IIndex* index) {
  return TypeOf(FieldAt(FieldsOf(index), 0)) == qeltFieldTypeGeometry;
}

// Lets through a date field of precision 0 for any class, but one of another precision only for a
// class that uses the item catalog. A raster field has to bring its raster definition along.
HRESULT CheckTypeCanBeAdded(FdbClass& table, IField* field) {
  const qeltFieldType type = TypeOf(field);
  // Only `AddField` is held to this. `AddFieldEx` runs no type check and does name a global-id
  // field in the definition.
  if (type == qeltFieldTypeGlobalID) {
    return FdaCoreUtil::ChainError(kErrorNotSupported, IFeatureWorkspace::kId);
  }
  if (type == qeltFieldTypeDate && ValueOf(field, &IField::get_Precision) != 0 &&
      !table.UsesItemCatalog()) {
    return RefuseFieldEdit(kErrorRequiresCatalogSchema);
  }
  if (type == qeltFieldTypeRaster && !ObjectOf(field, &IField::get_RasterDef)) {
    return RefuseFieldEdit(kErrorFieldInvalid);
  }
  return S_OK;
}

/// A default that does not convert to the field's type is dropped.
void FitDefaultValue(IField* field) {
  // Works on the caller's own field, not on a copy. A field that can't be edited, or whose default
  // can't be read, is left alone, and adding it goes on.
  Variant value;
  const IFieldEditPtr fieldEdit(field);
  if (!fieldEdit || FAILED(field->get_DefaultValue(&value))) return;
  // Every answer but S_OK counts as a misfit, S_FALSE included, and then `value`, as it stands
  // after the check, is written to the field.
  if (KivCoreUtil::ValidateDefaultValue(field, value, false) != S_OK) {
    fieldEdit->put_DefaultValue(value);
  }
}

/// A new validator finds the domains of the fields by itself.
HRESULT TellValidatorOfDomain(FdbClass& table, IField* field) {
  const String domainName = DomainNameOf(field);
  if (domainName.empty()) return S_OK;
  const IValidationImplPtr validator(table.Validation().validator);
  // Without a validator there is nothing to bring up to date, so one is made and no rule is handed
  // over.
  if (!validator) return table.Validation().InitValidator();
  // A validator that exists already gets a rule that ties the domain to the field for the class as
  // a whole, not for one subtype. `DeleteFieldEx` takes such a rule away again by the field's
  // name.
  IAttributeRule2Ptr phantom;
  RETURN_IF_FAILED(CreateObject(kAttributeRuleClass, &phantom));
  phantom->put_SubtypeCode(0);
  phantom->put_IsClassLevel(VARIANT_TRUE);
  phantom->put_DomainName(domainName);
  phantom->put_FieldName(NameOf(field));
  validator->AddPhantomAttributeRule(phantom);
  return S_OK;
}

/// Names the definition's shape, raster or global-id field, by `type`; an empty name for none.
HRESULT SetFieldOfRole(IDEKivTable& definition, qeltFieldType type, TextView name) {
  if (type == qeltFieldTypeRaster) return definition.put_RasterFieldName(name);
  if (type == qeltFieldTypeGlobalID) {
    RETURN_IF_FAILED(definition.put_GlobalIDFieldName(name));
    // The flag follows the name: `AddFieldEx` passes the field's name and turns it on,
    // `DeleteFieldEx` passes an empty one and turns it off.
    return definition.put_HasGlobalID(ToVariantBool(!name.empty()));
  }
  // The shape field's name belongs to the feature-class interface, so a definition without it,
  // like a field of any other type, is left unchanged with S_OK.
  const IDEFeatureClassPtr features(&definition);
  return type == qeltFieldTypeGeometry && features ? features->put_ShapeFieldName(name) : S_OK;
}

// Changes the catalog, so `AddFieldEx` calls it only once its transaction has started. The same
// holds for `UntieFromDomain` in `DeleteFieldEx`.
HRESULT TieToDomain(FdbClass& table, TextView domainName) {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(table.get_Workspace(&workspace));
  return KivCatalogUtil::LinkClassToDomain(workspace, table.Identity().catalogId, domainName);
}

/// A domain that has gone, or a link that is not there, leaves nothing to do; a catalog that can't
/// be read is a failure.
HRESULT UntieFromDomain(FdbClass& table, TextView domainName) {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(table.get_Workspace(&workspace));
  GUID domainId{};
  // The id itself is not used. The lookup is there to tell a domain that has gone from a catalog
  // that can't be read.
  const HRESULT found = KivCatalogUtil::GetDomainID(workspace, domainName, &domainId);
  if (found == kErrorItemNotFound) return S_OK;
  RETURN_IF_FAILED(found);
  const HRESULT unlinked =
      KivCatalogUtil::UnlinkClassFromDomain(workspace, table.Identity().catalogId, domainName);
  // Other success codes become S_OK, so the caller need not tell a link removed from a link that
  // was not there.
  return FAILED(unlinked) ? unlinked : S_OK;
}

// An index goes as a whole, even when it holds other fields too: deleting `A` also takes away an
// index over `A` and `B`. A definition without an index collection has nothing to delete.
HRESULT DeleteIndexesOfField(IDETable& definition, TextView name) {
  const IIndexesEditPtr indexes(ObjectOf(&definition, &IDETable::get_Indexes));
  if (!indexes) return S_OK;
  IEnumIndexPtr holders;
  RETURN_IF_FAILED(indexes->FindIndexesByFieldName(name, &holders));
  return ForEach(holders, [&](IIndex* index) { return indexes->DeleteIndex(index); });
}

/// Adds the domains that the entries named to `domainNames`.
HRESULT DeleteSubtypeEntries(IDEKivTable& definition, TextView name, SortedNameSet& domainNames) {
  const IArrayPtr subtypes = ObjectOf(&definition, &IDEKivTable::get_Subtypes);
  return ForEachElement<IGPSubtype>(subtypes, [&](IGPSubtype* subtype) {
    const IArrayPtr entries = ObjectOf(subtype, &IGPSubtype::get_FieldInfos);
    return ForEachIndex(CountOf(entries), [&](int32_t position) {
      IUnknownPtr element;
      RETURN_IF_FAILED(entries->get_Element(position, &element));
      const IGPSubtypeFieldInfoPtr entry(element);
      if (!EqualsNoCase(TextOf(entry, &IGPSubtypeFieldInfo::get_FieldName), name)) return S_OK;
      // Has to be read before the entry is removed. The name may be empty for an entry without a
      // domain, which is why `DeleteFieldEx` skips empty names.
      domainNames.insert(TextOf(entry, &IGPSubtypeFieldInfo::get_DomainName));
      RETURN_IF_FAILED(entries->Remove(position));
      // The removal shifts the later entries, so the count taken before the loop no longer fits
      // and the loop must end here. At most one entry for the field is removed from each subtype.
      return kStopLoop;
    });
  });
}

/// Storage indexes the ids and the shapes by itself, so the definition may have the index already.
bool RepeatsBuiltInIndex(IIndexes& indexes, IIndex* index) {
  // Only an index over a single id, shape or global-id field can be a repeat. An index over the
  // object id and a second field never is, and gets added.
  const IFieldsPtr fields = FieldsOf(index);
  const IFieldPtr field = FieldAt(fields, 0);
  const qeltFieldType type = TypeOf(field);
  if (FieldCountOf(fields) != 1 || (type != qeltFieldTypeOID && type != qeltFieldTypeGeometry &&
                                    type != qeltFieldTypeGlobalID)) {
    return false;
  }
  IEnumIndexPtr holders;
  indexes.FindIndexesByFieldName(NameOf(field), &holders);
  bool repeats = false;
  // A holder that covers further fields does not count, as it is not the same index as the
  // one-field one.
  ForEach(holders, [&](IIndex* holder) { repeats |= FieldCountOf(FieldsOf(holder)) == 1; });
  return repeats;
}

// `change` is the `IClass` method to repeat, adding or deleting, and is called on the other table
// with the same field.
HRESULT RepeatOnOriginalRows(FdbClass& table, IField* field, HRESULT (IClass::*change)(IField*)) {
  if (!field) return E_POINTER;
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(table.get_Workspace(&workspace));
  const IFeatureWorkspacePtr tables(workspace);
  ITablePtr originals;
  if (tables && IsCheckOutDatabase(workspace)) {
    // The result is not looked at: when no such table opens, `originals` stays null and the change
    // counts as done.
    tables->OpenTable(kOriginalRowsPrefix + table.Identity().name, &originals);
  }
  return originals ? (*originals.*change)(field) : S_OK;
}

/// The grids are the leading sizes above 0.
HRESULT MakeSpatialIndex(FdbClass& table, TextView name, std::initializer_list<double> gridSizes,
                         IIndex** index) {
  const FieldCache& fields = table.Fields();
  if (!fields.all) return kErrorFieldsUnavailable;
  const IGeometryDefPtr shapes =
      ObjectOf(FieldNamed(fields.all, fields.shape.name), &IField::get_GeometryDef);
  if (!shapes) return E_FAIL;

  // The grids are set on a new geometry field with the type and spatial reference of the class's
  // shape field, so the cached field itself is not altered.
  const IFieldEditPtr field =
      MakeGeometryField(fields.shape.name, ValueOf(shapes, &IGeometryDef::get_GeometryType),
                        ObjectOf(shapes, &IGeometryDef::get_SpatialReference));
  const IGeometryDefEditPtr grids(ObjectOf(field, &IField::get_GeometryDef));
  if (!grids) return E_OUTOFMEMORY;
  int32_t count = 0;
  RETURN_IF_FAILED(grids->put_GridCount(count));
  for (const double size : gridSizes) {
    // The first size that is not above 0 ends the list, whatever follows: {100, 0, 50} gives one
    // grid of 100. Written as a negation, the test stops at NaN too.
    if (!(size > 0)) break;
    // The count is raised first so that the position about to be set exists. With two sizes the
    // calls run: count 1, size 0, count 2, size 1.
    RETURN_IF_FAILED(grids->put_GridCount(count + 1));
    RETURN_IF_FAILED(grids->put_GridSize(count++, size));
  }
  RETURN_IF_FAILED(Answer(index, MakeIndex(name, {field})));
  return *index ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

// ---- Fields

HRESULT FdbClass::AddField(IField* field) {
  // Adds nothing to the class's fields yet. The validator is told last, so it never hears of a
  // field whose type or alias was refused.
  if (!field) return E_INVALIDARG;
  if (!capabilities_->externClientEditable) return RefuseFieldEdit(kErrorClassNotEditableByClient);
  RETURN_IF_FAILED(CheckTypeCanBeAdded(*this, field));
  FitDefaultValue(field);
  RETURN_IF_FAILED(CheckFieldAlias(NameOf(field), TextOf(field, &IField::get_AliasName)));
  return TellValidatorOfDomain(*this, field);
}

// Only decides whether the field may go. Nothing is changed here, so a refusal needs no undoing.
HRESULT FdbClass::DeleteField(IField* field) {
  if (!field) return E_INVALIDARG;
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  if (!capabilities_->externClientEditable) return RefuseFieldEdit(kErrorClassNotEditableByClient);
  const String name = NameOf(field);
  RETURN_IF_FAILED(CheckFieldNotInRules(*this, name));

  // Only a class controlled by a utility or trace network can have a field assigned to a network
  // attribute, so other classes skip the lookup.
  const qeltDatasetType controller = membership_->controllerType;
  if ((controller == qeltDTUtilityNetwork || controller == qeltDTTraceNetwork) &&
      UtilityNetworkUtil::IsFieldAssignedToNetworkAttribute(workspace, identity_.catalogDefinition,
                                                            name)) {
    return RefuseFieldEdit(kErrorFieldIsNetworkAttribute);
  }
  return S_OK;
}

HRESULT AddFieldEx(FdbClass& table, IField* field) {
  if (!field) return E_POINTER;
  const IDEKivTablePtr definition(table.Identity().catalogDefinition);
  if (!definition) return S_OK;
  const String name = NameOf(field);
  RETURN_IF_FAILED(CheckFieldAlias(name, TextOf(field, &IField::get_AliasName)));
  const IFieldsEditPtr fields(ObjectOf(definition, &IDETable::get_Fields));
  if (!fields) return kErrorFieldsUnavailable;
  const String domainName = DomainNameOf(field);
  // Must be worked out before the copy joins the definition, which would afterwards use the domain
  // in any case and no link would be made. The first field with domain `Color` gives true, a
  // second one false, as the class is linked already.
  const bool bringsDomain = !domainName.empty() && !KivCatalogUtil::DataElementUsesDomain(
                                                       definition, domainName, nullptr, nullptr);

  SchemaEdit edit(table);
  // The validator is no part of the definition, and by the time of a failure it may hold the rule
  // for the new field. Dropping it lets the next one be built afresh.
  edit.OnFailure([&table] { table.Validation().validator.Reset(); });
  RETURN_IF_FAILED(TellValidatorOfDomain(table, field));
  IFieldPtr copy;
  // The definition gets a copy of its own, so later changes to the caller's field don't reach it.
  RETURN_IF_FAILED(CloneObject(field, &copy));
  RETURN_IF_FAILED(fields->AddField(copy));
  RETURN_IF_FAILED(SetFieldOfRole(*definition, TypeOf(field), name));
  RETURN_IF_FAILED(edit.StartTransaction());
  if (bringsDomain) RETURN_IF_FAILED(TieToDomain(table, domainName));
  return edit.PersistAndCommit();
}

HRESULT DeleteFieldEx(FdbClass& table, IField* field) {
  if (!field) return E_POINTER;
  const IDEKivTablePtr definition(table.Identity().catalogDefinition);
  if (!definition) return S_OK;
  const String name = NameOf(field);
  const IFieldsEditPtr fields(ObjectOf(definition, &IDETable::get_Fields));
  // From here on the definition's own field counts, not the caller's: its type and domain decide
  // what else is cleared.
  const IFieldPtr defined = FieldNamed(fields, name);
  if (!defined) return kErrorFieldNotFound;

  SchemaEdit edit(table);
  edit.OnFailure([&table] { table.Validation().validator.Reset(); });
  // Has to come before `ForgetDeletedFields` below, which changes the settings that a failed edit
  // must restore.
  table.Tracking().RememberSettings(edit);
  const String ownDomain = DomainNameOf(defined);
  // Starts with the field's own domain, and `DeleteSubtypeEntries` adds those that single subtypes
  // gave the field. As a set it holds each domain once, so no link is removed twice.
  SortedNameSet domainNames = {ownDomain};
  RETURN_IF_FAILED(fields->DeleteField(defined));
  RETURN_IF_FAILED(DeleteIndexesOfField(*definition, name));
  RETURN_IF_FAILED(DeleteSubtypeEntries(*definition, name, domainNames));
  RETURN_IF_FAILED(SetFieldOfRole(*definition, TypeOf(defined), u""));
  RETURN_IF_FAILED(table.Tracking().ForgetDeletedFields());
  RETURN_IF_FAILED(table.Metadata().CacheTrackingAndFilteringMetadata());

  RETURN_IF_FAILED(edit.StartTransaction());
  RETURN_IF_FAILED(table.UpdatePersistedCatalogItem());
  if (!ownDomain.empty()) RETURN_IF_FAILED(table.DeletePhantomAttributeRule(name));
  // The field and its subtype entries are out of the definition by now, so the question is whether
  // anything else uses the domain. If the field had `Color` and one subtype `Shade`, and another
  // field still has `Color`, only the link to `Shade` goes.
  for (const String& domainName : domainNames) {
    if (!domainName.empty() &&
        !KivCatalogUtil::DataElementUsesDomain(definition, domainName, nullptr, nullptr)) {
      RETURN_IF_FAILED(UntieFromDomain(table, domainName));
    }
  }
  return edit.Commit();
}

HRESULT PostAddField(FdbClass& table, IField* field) {
  return RepeatOnOriginalRows(table, field, &IClass::AddField);
}

// The caches are cleared before the original rows are touched, so they are cleared even if that
// step fails.
HRESULT PostDeleteField(FdbClass& table, IField* field) {
  // The fields after the deleted one moved up, and with them the keys that relationship classes
  // found in the class: they look for them again, and again once a rollback puts the field back.
  table.Relationships().ForgetKeyPositions();
  // The cached defaults know the field by its name, which a field added later may take.
  table.DefaultValues().ReleaseDefaultValues();
  // A workspace without this interface gets no callback. The callback holds `table` by reference,
  // so it may run only while the class object lives.
  ITransactionRollbackImplPtr rollback;
  if (SUCCEEDED(table.GetWorkspaceAs(&rollback)) && rollback) {
    rollback->PutBackOnRollback(table.AsUnknown(),
                                [&table] { table.Relationships().ForgetKeyPositions(); });
  }
  return RepeatOnOriginalRows(table, field, &IClass::DeleteField);
}

bool IsCheckOutDatabase(IWorkspace* workspace) {
  // Only a local database can be a check-out database, so the replicas of other workspaces are not
  // read at all.
  if (ValueOf(workspace, &IWorkspace::get_Type) != qeltLocalDatabaseWorkspace) return false;
  const IWorkspaceReplicas2Ptr registry(workspace);
  IEnumReplicaPtr replicas;
  if (!registry || FAILED(registry->get_Replicas(&replicas))) {
    // A workspace whose replicas can't be read is taken for none; its reason must not be told
    // as the reason of a later failure.
    SetErrorInfo(0, nullptr);
    return false;
  }
  bool isCheckOut = false;
  ForEach(replicas, [&](IReplica* first) {
    // The first replica decides and the loop ends with it. Without replicas the answer stays
    // false.
    isCheckOut = ValueOf(first, &IReplica::get_ReplicaType) == qeltReplicaTypeCheckOut;
    return kStopLoop;
  });
  return isCheckOut;
}

// ---- Indexes

HRESULT AddIndexToDefinition(FdbClass& table, IIndex* index) {
  if (!index) return E_POINTER;
  const IDETablePtr definition(table.Identity().catalogDefinition);
  if (!definition || !table.UsesItemCatalog()) return S_OK;
  IIndexesEditPtr indexes(ObjectOf(definition, &IDETable::get_Indexes));
  // A definition without indexes gets a new collection, which becomes part of it only through
  // `putref_Indexes` below.
  if (!indexes) RETURN_IF_FAILED(CreateObject(kIndexesClass, &indexes));
  if (RepeatsBuiltInIndex(*indexes, index)) return S_OK;

  // Storage takes the index back with a rollback of the caller's transaction, and so must the
  // definition, or the next change to be stored would list it again.
  PutBackOnRollback(table, [] {});
  SchemaEdit edit(table);
  IIndexPtr copy;
  RETURN_IF_FAILED(CloneObject(index, &copy));
  RETURN_IF_FAILED(indexes->AddIndex(copy));
  RETURN_IF_FAILED(definition->putref_Indexes(indexes));
  const IDEFeatureClassPtr features(definition);
  // An index that is not spatial ends here: the definition in memory lists it, but is not stored.
  if (!features || !IsSpatial(index)) return edit.Commit();

  // The shape field carries the grids of the new index.
  IFieldsPtr fields;
  // The whole field list is replaced by a clone of the class's cached fields, so those have to
  // show the new grids before this function is called.
  RETURN_IF_FAILED(CloneObject(table.Fields().all, &fields));
  RETURN_IF_FAILED(definition->putref_Fields(fields));
  RETURN_IF_FAILED(features->put_HasSpatialIndex(VARIANT_TRUE));
  return edit.PersistAndCommit();
}

HRESULT RemoveIndexFromDefinition(FdbClass& table, IIndex* index) {
  if (!index) return E_POINTER;
  const IDETablePtr definition(table.Identity().catalogDefinition);
  if (!definition || !table.UsesItemCatalog()) return S_OK;

  // As for an index added: a rollback brings the index back, and the definition lists it again.
  PutBackOnRollback(table, [] {});
  SchemaEdit edit(table);
  if (const IIndexesEditPtr indexes{ObjectOf(definition, &IDETable::get_Indexes)}) {
    // The answer is passed over, so an index that the definition does not list does not stop the
    // removal.
    indexes->DeleteIndex(index);
  }
  const IDEFeatureClassPtr features(definition);
  if (features && IsSpatial(index)) RETURN_IF_FAILED(features->put_HasSpatialIndex(VARIANT_FALSE));
  return edit.PersistAndCommit();
}

// Answers the first index with a geometry field at any position. S_FALSE with a null index means
// that there is none, or that the class has no features.
HRESULT FdbClass::FindSpatialIndex(IIndex** index) {
  RETURN_IF_FAILED(ClearOut(index));
  if (!identity_.isFeatureClass) return S_FALSE;
  const IIndexesPtr indexes = ObjectOf(this, &FdbClass::get_Indexes);
  const int32_t count = ValueOf(indexes, &IIndexes::get_IndexCount);
  for (int32_t position = 0; position < count; ++position) {
    IIndexPtr candidate;
    RETURN_IF_FAILED(indexes->get_Index(position, &candidate));
    if (IndexOfFirstField(FieldsOf(candidate), qeltFieldTypeGeometry) != -1) {
      return Answer(index, candidate);
    }
  }
  return S_FALSE;
}

HRESULT FdbClass::DeleteSpatialIndex() {
  IIndexPtr index;
  const HRESULT found = FindSpatialIndex(&index);
  // S_FALSE from the search is passed on, so a caller can tell that there was nothing to delete
  // from a deletion.
  return found == S_OK ? DeleteIndex(index) : found;
}

HRESULT FdbClass::RecreateSpatialIndex(TextView name, double gridSize1, double gridSize2,
                                       double gridSize3) {
  if (!identity_.isFeatureClass) return S_FALSE;
  IIndexPtr oldIndex;
  // S_FALSE is no failure here: `oldIndex` stays null and the index is made for the first time.
  RETURN_IF_FAILED(FindSpatialIndex(&oldIndex));
  // The caller's name comes first, then the old index's, then one made from the shape field. The
  // grid sizes are not inherited in this way: they come from the arguments alone.
  String newName = name.empty() ? NameOf(oldIndex) : String(name);
  if (newName.empty()) newName = fields_->shape.name + kSpatialIndexSuffix;
  IIndexPtr newIndex;
  // The new index is made before the old one is deleted, so a failure to make it leaves the old
  // one in place.
  RETURN_IF_FAILED(MakeSpatialIndex(*this, newName, {gridSize1, gridSize2, gridSize3}, &newIndex));

  if (oldIndex) RETURN_IF_FAILED(DeleteSpatialIndex());
  const HRESULT added = AddIndex(newIndex);
  // Puts the old index back when the new one can't be added. The caller still gets the first
  // failure, whatever comes of this attempt.
  if (FAILED(added) && oldIndex) AddIndex(oldIndex);
  return added;
}

}  // namespace morvath
