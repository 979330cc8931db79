// Updating a dataset from a data element that describes it with some properties changed.
//
// The new element is compared with the one that the dataset's catalog item holds. A property that
// may not change refuses the whole update before anything is changed; the others are applied one
// after another through the dataset's own schema operations, and what was applied stays when a
// later step fails.

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/names/name_comparison.h"
#include "morvath/core/names/name_maps.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/catalog/workspace_contents.h"
#include "morvath/model/catalog/workspace_item.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/geo_dataset.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/controller_elements.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/field_descriptions.h"
#include "morvath/model/data_elements/relationship_class_element.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/errors/domains.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/networks/geometric_network.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/schema/geometry_def.h"
#include "morvath/model/schema/indexes.h"
#include "morvath/model/schema/model_info.h"
#include "morvath/model/schema/rules.h"
#include "morvath/model/topology/topology.h"
#include "morvath/model/values/clone.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/values/property_set.h"
#include "morvath/model/versions/versioned_object.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/model/workspace/workspace_domains.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/variant.h"
#include "morvath/workspace/extensions/workspace_extensions.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {
namespace {

// The common answer to a change that can't be made. Both the refusals and the steps return it, so
// the code alone does not say whether something was applied before it.
HRESULT Unchangeable() {
  return FdaCoreUtil::ChainError(kErrorItemPropertyNotUpdatable, IManageWorkspaceContents::kId);
}

// ---- The four ways of comparing

bool SameExactText(const String& a, const String& b) { return a == b; }
// For names, labels and class ids in text form, where a difference in case alone is no difference:
// ROADS and Roads are the same here.
bool SameText(const String& a, const String& b) { return KivCoreUtil::CompareFoldCase2(a, b) == 0; }

/// Both null, or both there and equal by content.
bool SameObject(IUnknown* a, IUnknown* b) {
  // Objects that can't be cloned, or whose comparison fails, count as different. Doubt therefore
  // leads to a refusal or to a step being run, and not to a change that is silently passed over.
  if (!a || !b) return !a && !b;
  const IClonePtr clone(a);
  VARIANT_BOOL equal = VARIANT_FALSE;
  return clone && SUCCEEDED(clone->IsEqual(IClonePtr(b), &equal)) && equal;
}

bool SameValue(const VARIANT& a, const VARIANT& b) { return a == b; }

/// A UID of the class id in the text; null for a text that is none.
IUIDPtr UIDOf(TextView text) {
  // Parsing decides whether there is an id, so malformed text gives null as well. The class id
  // steps hand that null on to the schema edit.
  const std::optional<GUID> id = ParseGuid(text);
  return id ? MakeUID(*id) : nullptr;
}

/// The same property of both, compared by value.
template <class Pointer, class Interface, class T>
bool SameProperty(const Pointer& a, const Pointer& b, HRESULT (Interface::*getter)(T*)) {
  // `Pointer` and `Interface` are deduced separately, so raw pointers and smart pointers both work
  // here, and the member pointer decides which interface is read.
  return ValueOf(a, getter) == ValueOf(b, getter);
}
template <class Pointer, class Interface>
bool SameFlag(const Pointer& a, const Pointer& b, HRESULT (Interface::*getter)(VARIANT_BOOL*)) {
  return FlagOf(a, getter) == FlagOf(b, getter);
}
// Used where spelling counts, such as the names of the OID, shape and area fields. There a change
// from Shape to SHAPE is a difference and leads to a refusal.
template <class Pointer, class Interface>
bool SameExactTextOf(const Pointer& a, const Pointer& b, HRESULT (Interface::*getter)(BSTR*)) {
  return SameExactText(TextOf(a, getter), TextOf(b, getter));
}
// The counterpart that ignores case, used for properties that a step can alter and for class ids.
template <class Pointer, class Interface>
bool SameTextOf(const Pointer& a, const Pointer& b, HRESULT (Interface::*getter)(BSTR*)) {
  return SameText(TextOf(a, getter), TextOf(b, getter));
}
// Compares what the two properties hold and not their addresses, since the new element and the
// stored one carry separate copies. A property missing on both sides is equal; one missing on a
// single side is different.
template <class Pointer, class Interface, class Result>
bool SameObjectOf(const Pointer& a, const Pointer& b, HRESULT (Interface::*getter)(Result**)) {
  return SameObject(ObjectOf(a, getter), ObjectOf(b, getter));
}

// The result of the getter is ignored, so a null field or a failed read gives the variant as
// constructed. Two such fields then compare by that same starting value.
Variant DefaultOf(IField* field) {
  Variant value;
  if (field) field->get_DefaultValue(&value);
  return value;
}

// The model name sits on a separate interface of the field, which is why the object is queried
// here.
String ModelNameOf(IUnknown* object) {
  return TextOf(IModelInfoPtr(object), &IModelInfo::get_ModelName);
}

/// The members of a collection, in its order, with a name for each.
template <class Item>
using Named = std::vector<std::pair<String, ComPtr<Item>>>;

// A member that can't be read or is null is left out of the list without an error, and an element
// without a field set gives an empty list. Callers treat a stored field that is absent from the
// new list as one to delete.
Named<IField> FieldsOf(IDETable* element) {
  Named<IField> named;
  const IFieldsPtr fields = ObjectOf(element, &IDETable::get_Fields);
  const int32_t count = fields ? ValueOf(fields, &IFields::get_FieldCount) : 0;
  for (int32_t index = 0; index < count; ++index) {
    IFieldPtr field;
    if (SUCCEEDED(fields->get_Field(index, &field)) && field)
      named.emplace_back(NameOf(field), field);
  }
  return named;
}

// Reads the indexes in the same way as FieldsOf reads the fields, including the omission of
// entries that can't be read.
Named<IIndex> IndexesOf(IDETable* element) {
  Named<IIndex> named;
  const IIndexesPtr indexes = ObjectOf(element, &IDETable::get_Indexes);
  const int32_t count = indexes ? ValueOf(indexes, &IIndexes::get_IndexCount) : 0;
  for (int32_t index = 0; index < count; ++index) {
    IIndexPtr each;
    if (SUCCEEDED(indexes->get_Index(index, &each)) && each) named.emplace_back(NameOf(each), each);
  }
  return named;
}

/// Takes the member of that name out of the stored ones; null when there is none.
template <class Item>
ComPtr<Item> TakeNamed(Named<Item>& stored, TextView name) {
  // Removing each match is what makes deletions fall out at the end. With A, B and C stored and a,
  // C and D new, A and C are taken, D finds nothing and is added, and B is left over to be
  // deleted.
  for (auto each = stored.begin(); each != stored.end(); ++each) {
    if (SameText(each->first, String(name))) {
      // The pointer is copied before `erase`, which releases the reference held by the list. The
      // loop must end here, since `erase` invalidates its iterator.
      ComPtr<Item> found = each->second;
      stored.erase(each);
      return found;
    }
  }
  return nullptr;
}

/// The first index that the table lists for a field; null when there is none.
HRESULT FirstIndexOf(ITable& table, TextView fieldName, IIndexPtr& index) {
  index = nullptr;
  const IIndexesPtr indexes = ObjectOf(IClassPtr(&table), &IClass::get_Indexes);
  if (!indexes) return S_OK;
  IEnumIndexPtr found;
  RETURN_IF_FAILED(indexes->FindIndexesByFieldName(fieldName, &found));
  // The result of `Next` is not looked at, so an enumeration without entries leaves `index` null
  // with S_OK. Callers test the pointer to learn whether there is an index.
  if (found) found->Next(&index);
  return S_OK;
}

/// The same index over the same fields, except that the field of the name of `field` is `field`
/// itself: an index added again takes the definition of its fields from the index, so the new grids
/// reach storage only through it.
HRESULT WithField(IIndex* index, IField* field, IIndexPtr& changed) {
  const IFieldsPtr fields = ObjectOf(index, &IIndex::get_Fields);
  const String name = NameOf(field);
  std::vector<IFieldPtr> replaced;
  RETURN_IF_FAILED(ForEachField(fields, [&](int32_t, IField* each) {
    // The fields keep their order, which matters for an index over several of them; just the one
    // of the matching name is swapped.
    replaced.push_back(SameText(NameOf(each), name) ? IFieldPtr(field) : IFieldPtr(each));
    return S_OK;
  }));
  IIndexEditPtr copy;
  // The change is made on a clone because the caller still needs the index it passed in,
  // unchanged, to delete it from the table.
  RETURN_IF_FAILED(CloneObject(index, &copy));
  if (!copy) return E_NOINTERFACE;
  RETURN_IF_FAILED(copy->putref_Fields(MakeFields(replaced)));
  changed = copy;
  return S_OK;
}

/// A spatial index over the shape field, as a new field set that holds it.
HRESULT AddShapeIndex(ITable& table, TextView shapeField) {
  // The shape field is looked up in the open table and not in the new element, so the index is
  // built over the field as the table has it now.
  const IFieldsPtr fields = ObjectOf(IClassPtr(&table), &IClass::get_Fields);
  if (!fields) return E_UNEXPECTED;
  int32_t position = -1;
  RETURN_IF_FAILED(fields->FindField(shapeField, &position));
  // FindField reports a name it doesn't know as a negative position, which must not reach
  // `get_Field`.
  if (position < 0) return Unchangeable();
  IFieldPtr shape;
  RETURN_IF_FAILED(fields->get_Field(position, &shape));
  const IIndexPtr index(MakeIndex({}, {shape}));
  return index ? table.AddIndex(index) : E_OUTOFMEMORY;
}

/// Whether a field keeps everything that can't be altered in place: its type and size, its
/// flags, the kind of its geometry and what a raster field holds.
bool KeepsWhatIsFixed(IField* field, IField* stored) {
  if (SameObject(field, stored)) return true;
  // Alias, model name, default value and domain are missing from this list because UpdateField has
  // a step for each of them. A property added here is refused from then on; one taken out needs a
  // step, or its change would go unnoticed.
  const bool fixed = SameProperty(field, stored, &IField::get_Type) &&
                     SameProperty(field, stored, &IField::get_Length) &&
                     SameProperty(field, stored, &IField::get_Precision) &&
                     SameProperty(field, stored, &IField::get_Scale) &&
                     SameFlag(field, stored, &IField::get_IsNullable) &&
                     SameFlag(field, stored, &IField::get_Required) &&
                     SameFlag(field, stored, &IField::get_Editable) &&
                     SameFlag(field, stored, &IField::get_DomainFixed);
  if (!fixed) return false;
  // What a raster field holds can't be read back, so no change of it can be carried over.
  if (!SameObjectOf(field, stored, &IField::get_RasterDef)) return false;
  if (SameObjectOf(field, stored, &IField::get_GeometryDef)) return true;
  // The geometry definitions differ at this point, and the difference is acceptable if it lies in
  // grid sizes or the spatial reference. Going from one grid of 100 to one of 250 passes; going
  // from one grid to two does not. A definition on one side alone fails the test.
  const IGeometryDefPtr updated = ObjectOf(field, &IField::get_GeometryDef);
  const IGeometryDefPtr old = ObjectOf(stored, &IField::get_GeometryDef);
  return updated && old && SameProperty(updated, old, &IGeometryDef::get_GeometryType) &&
         SameFlag(updated, old, &IGeometryDef::get_HasM) &&
         SameFlag(updated, old, &IGeometryDef::get_HasZ) &&
         SameProperty(updated, old, &IGeometryDef::get_GridCount);
}

/// The steps that carry one new element into its dataset.
class DatasetUpdate {
 public:
  // The object keeps a reference and plain pointers and adds no references of its own, so the
  // workspace, the dataset and both elements must outlive it. UpdateDataset holds them for the
  // length of the call.
  DatasetUpdate(FdbWorkspace& workspace, IDataset* dataset, IDataElement* updated,
                IDataElement* stored)
      : workspace_(workspace), dataset_(dataset), new_(updated), stored_(stored) {}

  /// Refuses what may not change, for the dataset kinds whose steps apply changes as they go.
  HRESULT Refusals(qeltDatasetType type);

  // These apply changes at once and don't repeat most of the checks, so Refusals has to succeed
  // before the first of them runs.
  HRESULT TableSteps();
  HRESULT ObjectClassSteps();
  HRESULT FeatureClassSteps();
  HRESULT RelationshipClassSteps();
  HRESULT GeoSteps();
  HRESULT GeometricNetworkSteps();
  HRESULT TopologySteps();
  HRESULT ExtensionSteps(qeltDatasetType type);

 private:
  HRESULT TableRefusals();
  HRESULT ObjectClassRefusals();
  HRESULT FeatureClassRefusals();
  HRESULT RelationshipClassRefusals();
  HRESULT GeoRefusals();
  HRESULT GeometricNetworkRefusals();
  HRESULT TopologyRefusals();
  HRESULT UpdateField(ITable& table, IField* field, IField* stored);
  HRESULT UpdateGeometry(ITable& table, IField* field, IField* stored);
  HRESULT UpdateIndexes(ITable& table);
  HRESULT UpdateSubtypes(IDEKivTable* updated, IDEKivTable* stored);
  HRESULT UpdateSubtypeFields(ISubtypes& subtypes, int32_t code, IGPSubtype* updated,
                              IGPSubtype* stored);
  HRESULT DomainNamed(TextView name, IDomain** domain);
  HRESULT UpdateRelationshipRules(IDERelationshipClassEx* updated, IDERelationshipClassEx* stored);
  HRESULT OpenClass(TextView name, IFeatureClassPtr& featureClass);

  template <class Interface>
  HRESULT DatasetAs(ComPtr<Interface>& wanted) {
    // Queries the dataset for the interface that a step needs. A dataset without it can't carry
    // out the change, which is answered as a refusal and not as E_NOINTERFACE.
    wanted = ComPtr<Interface>(dataset_);
    return wanted ? S_OK : Unchangeable();
  }

  FdbWorkspace& workspace_;
  IDataset* dataset_;
  IDataElement* new_;
  IDataElement* stored_;
};

// ---- Tables

HRESULT DatasetUpdate::Refusals(qeltDatasetType type) {
  // The cases and the nested interface tests mirror the switch in UpdateDataset. A kind that gets
  // steps there needs its refusals here, or a forbidden change would be met when others are
  // already applied.
  switch (type) {
    case qeltDTFeatureDataset:
    case qeltDTFeatureClass:
    case qeltDTTable:
    case qeltDTRelationshipClass:
      // What an element is gets decided by its interfaces and not by the type alone, and both
      // elements must offer the interface. A feature class passes the table, object class and
      // feature class checks in turn.
      if (IDETablePtr(new_) && IDETablePtr(stored_)) {
        RETURN_IF_FAILED(TableRefusals());
        if (IDEKivTablePtr(new_) && IDEKivTablePtr(stored_)) {
          RETURN_IF_FAILED(ObjectClassRefusals());
        }
        if (IDEFeatureClassPtr(new_) && IDEFeatureClassPtr(stored_)) {
          RETURN_IF_FAILED(FeatureClassRefusals());
        }
        if (IDERelationshipClassPtr(new_) && IDERelationshipClassPtr(stored_)) {
          RETURN_IF_FAILED(RelationshipClassRefusals());
        }
      }
      // Stands outside the table test, so a feature dataset, which need not be a table, still has
      // its geo properties checked.
      return GeoRefusals();
    case qeltDTGeometricNetwork:
      return GeometricNetworkRefusals();
    case qeltDTTopology:
      return TopologyRefusals();
    default:
      // For the remaining kinds nothing is refused here; the extension that handles the type
      // receives the whole update in ExtensionSteps.
      return S_OK;
  }
}

HRESULT DatasetUpdate::TableRefusals() {
  const IDETablePtr updated(new_), stored(stored_);
  if (!SameFlag(updated, stored, &IDETable::get_HasOID) ||
      !SameExactTextOf(updated, stored, &IDETable::get_OIDFieldName)) {
    return Unchangeable();
  }
  const Named<IField> storedFields = FieldsOf(stored);
  for (const auto& [name, field] : FieldsOf(updated)) {
    // The stored list is searched and not consumed, as nothing is deleted in this pass. A new
    // field without a match passes because it will be added, and a stored field that the new
    // element lacks isn't looked at because it will be deleted.
    const auto match = std::find_if(storedFields.begin(), storedFields.end(),
                                    [&](const auto& each) { return SameText(each.first, name); });
    if (match != storedFields.end() && !KeepsWhatIsFixed(field, match->second)) {
      return Unchangeable();
    }
  }
  return S_OK;
}

// Brings the table's fields and then its indexes in line with the new element. Fields are matched
// by name, so a renamed field counts as a new one plus an old one to delete, and no values are
// carried from one to the other here.
HRESULT DatasetUpdate::TableSteps() {
  const IDETablePtr updated(new_), stored(stored_);
  ITablePtr table;
  RETURN_IF_FAILED(DatasetAs(table));

  Named<IField> storedFields = FieldsOf(stored);
  for (const auto& [name, field] : FieldsOf(updated)) {
    // Taking the match out leaves in `storedFields` just those that the new element no longer has,
    // which the deletion loop below relies on.
    const IFieldPtr match = TakeNamed(storedFields, name);
    if (!match) {
      RETURN_IF_FAILED(table->AddField(field));
    } else {
      RETURN_IF_FAILED(UpdateField(*table, field, match));
    }
  }
  // The new fields are there before the old ones go.
  for (const auto& [name, field] : storedFields) RETURN_IF_FAILED(table->DeleteField(field));
  // The indexes come after the fields because an index of the new element may cover a field that
  // was added just above.
  return UpdateIndexes(*table);
}

// Alters one field that exists on both sides, property by property. Each schema call is made for a
// real difference only, and the first failure ends the update with the earlier alterations in
// place.
HRESULT DatasetUpdate::UpdateField(ITable& table, IField* field, IField* stored) {
  if (SameObject(field, stored)) return S_OK;
  // The same test as in TableRefusals, repeated so that this method doesn't alter a field whose
  // fixed properties differ, whoever calls it.
  if (!KeepsWhatIsFixed(field, stored)) return Unchangeable();

  // The new element's spelling of the name is used to address the field. It can differ from the
  // stored one in case, and no step here renames the field.
  const String name = NameOf(field);
  IClassSchemaEditPtr schema;
  RETURN_IF_FAILED(DatasetAs(schema));
  if (!SameTextOf(field, stored, &IField::get_AliasName)) {
    RETURN_IF_FAILED(schema->AlterFieldAliasName(name, TextOf(field, &IField::get_AliasName)));
  }
  if (!SameText(ModelNameOf(field), ModelNameOf(stored))) {
    RETURN_IF_FAILED(schema->AlterFieldModelName(name, ModelNameOf(field)));
  }
  if (const Variant value = DefaultOf(field); !SameValue(value, DefaultOf(stored))) {
    RETURN_IF_FAILED(schema->AlterDefaultValue(name, value));
  }
  if (!SameObjectOf(field, stored, &IField::get_Domain)) {
    // When the new field has no domain, the null that is read here is passed on, so the same call
    // covers setting, replacing and taking away a domain.
    RETURN_IF_FAILED(schema->AlterDomain(name, ObjectOf(field, &IField::get_Domain)));
  }
  if (!SameObjectOf(field, stored, &IField::get_GeometryDef)) {
    RETURN_IF_FAILED(UpdateGeometry(table, field, stored));
  }
  return S_OK;
}

// Carries over the two parts of a geometry definition that may differ after KeepsWhatIsFixed: the
// grid sizes, through the index, and the spatial reference, through the dataset.
HRESULT DatasetUpdate::UpdateGeometry(ITable& table, IField* field, IField* stored) {
  const IGeometryDefPtr updated = ObjectOf(field, &IField::get_GeometryDef);
  const IGeometryDefPtr old = ObjectOf(stored, &IField::get_GeometryDef);
  if (!updated || !old) return Unchangeable();
  // KeepsWhatIsFixed has made sure that both definitions have the same number of grids, so an
  // index valid for the new one is valid for the old one too.
  const int32_t grids = ValueOf(updated, &IGeometryDef::get_GridCount);
  bool gridsDiffer = false;
  for (int32_t grid = 0; grid < grids && !gridsDiffer; ++grid) {
    double size = 0, oldSize = 0;
    RETURN_IF_FAILED(updated->get_GridSize(grid, &size));
    RETURN_IF_FAILED(old->get_GridSize(grid, &oldSize));
    // The first difference ends the loop. With sizes 100 and 400 against 100 and 500, the second
    // grid sets the flag.
    gridsDiffer = size != oldSize;
  }
  if (gridsDiffer) {
    IIndexPtr index;
    RETURN_IF_FAILED(FirstIndexOf(table, NameOf(field), index));
    if (index) {
      IIndexPtr regridded;
      // The replacement is complete before the old index is deleted, so a failure while building
      // it leaves the table with its index. The deletion has to precede the addition, since both
      // indexes stand for the same one.
      RETURN_IF_FAILED(WithField(index, field, regridded));
      RETURN_IF_FAILED(table.DeleteIndex(index));
      RETURN_IF_FAILED(table.AddIndex(regridded));
    }
  }
  if (!SameObjectOf(updated, old, &IGeometryDef::get_SpatialReference)) {
    IGeoDatasetSchemaEditPtr geo;
    // The reference is altered on the dataset as a whole, as the schema edit for fields offers no
    // such call in the steps used here.
    RETURN_IF_FAILED(DatasetAs(geo));
    RETURN_IF_FAILED(
        geo->AlterSpatialReference(ObjectOf(updated, &IGeometryDef::get_SpatialReference)));
  }
  return S_OK;
}

// Matches indexes by name in the way TableSteps matches fields. Since a changed index is replaced
// and not altered, even a small difference costs a rebuild.
HRESULT DatasetUpdate::UpdateIndexes(ITable& table) {
  Named<IIndex> storedIndexes = IndexesOf(IDETablePtr(stored_));
  for (const auto& [name, index] : IndexesOf(IDETablePtr(new_))) {
    // An index without a name can't be matched, so it is taken as new and added.
    const IIndexPtr match = name.empty() ? nullptr : TakeNamed(storedIndexes, name);
    if (match && SameObject(index, match)) continue;
    // The old index goes first because the new one has the same name. If the addition then fails,
    // the table stays without that index.
    if (match) RETURN_IF_FAILED(table.DeleteIndex(match));
    RETURN_IF_FAILED(table.AddIndex(index));
  }
  // What is left in the list had no match in the new element.
  for (const auto& [name, index] : storedIndexes) RETURN_IF_FAILED(table.DeleteIndex(index));
  return S_OK;
}

// ---- Object classes

HRESULT DatasetUpdate::ObjectClassRefusals() {
  const IDEKivTablePtr updated(new_), stored(stored_);
  // Class ids, alias, model name, extension properties and subtypes are absent from this test
  // because ObjectClassSteps applies them. The names of the global id and raster fields must match
  // to the letter.
  const bool kept = SameObjectOf(updated, stored, &IDEKivTable::get_RelationshipClassNames) &&
                    SameObjectOf(updated, stored, &IDEKivTable::get_ControllerMemberships) &&
                    SameFlag(updated, stored, &IDEKivTable::get_HasGlobalID) &&
                    SameExactTextOf(updated, stored, &IDEKivTable::get_GlobalIDFieldName) &&
                    SameExactTextOf(updated, stored, &IDEKivTable::get_RasterFieldName);
  return kept ? S_OK : Unchangeable();
}

// Applies the changes that concern the class as a whole. It runs after TableSteps, so a field that
// a subtype refers to has been added by then.
HRESULT DatasetUpdate::ObjectClassSteps() {
  const IDEKivTablePtr updated(new_), stored(stored_);
  IClassSchemaEditPtr schema;
  RETURN_IF_FAILED(DatasetAs(schema));
  if (!SameTextOf(updated, stored, &IDEKivTable::get_AliasName)) {
    RETURN_IF_FAILED(schema->AlterAliasName(TextOf(updated, &IDEKivTable::get_AliasName)));
  }
  if (!SameTextOf(updated, stored, &IDEKivTable::get_ModelName)) {
    RETURN_IF_FAILED(schema->AlterModelName(TextOf(updated, &IDEKivTable::get_ModelName)));
  }
  // Class ids are compared as text without regard to case, so the same id with hexadecimal digits
  // in another case causes no alteration.
  if (!SameTextOf(updated, stored, &IDEKivTable::get_CLSID)) {
    RETURN_IF_FAILED(schema->AlterInstanceCLSID(UIDOf(TextOf(updated, &IDEKivTable::get_CLSID))));
  }
  const IPropertySetPtr properties = ObjectOf(updated, &IDEKivTable::get_ExtensionProperties);
  // A new extension class is given its properties in the same call. The separate call for
  // properties is for the case where the class stays, which is why the two branches exclude each
  // other.
  if (!SameTextOf(updated, stored, &IDEKivTable::get_EXTCLSID)) {
    const String extension = TextOf(updated, &IDEKivTable::get_EXTCLSID);
    RETURN_IF_FAILED(schema->AlterClassExtensionCLSID(UIDOf(extension), properties));
  } else if (!SameObjectOf(updated, stored, &IDEKivTable::get_ExtensionProperties)) {
    // This later interface is asked for just when it is needed, so a dataset without it can still
    // take the other changes.
    IClassSchemaEdit2Ptr extensionSchema;
    RETURN_IF_FAILED(DatasetAs(extensionSchema));
    RETURN_IF_FAILED(extensionSchema->AlterClassExtensionProperties(properties));
  }

  ISubtypesPtr subtypes;
  RETURN_IF_FAILED(DatasetAs(subtypes));
  if (!SameProperty(updated, stored, &IDEKivTable::get_DefaultSubtypeCode)) {
    RETURN_IF_FAILED(
        subtypes->put_DefaultSubtypeCode(ValueOf(updated, &IDEKivTable::get_DefaultSubtypeCode)));
  }
  if (!SameTextOf(updated, stored, &IDEKivTable::get_SubtypeFieldName)) {
    RETURN_IF_FAILED(
        subtypes->put_SubtypeFieldName(TextOf(updated, &IDEKivTable::get_SubtypeFieldName)));
  }
  // The comparison covers the whole list and says merely that something differs; UpdateSubtypes
  // finds out what.
  if (!SameObjectOf(updated, stored, &IDEKivTable::get_Subtypes)) {
    RETURN_IF_FAILED(UpdateSubtypes(updated, stored));
  }
  return S_OK;
}

/// The subtypes of an element with their codes.
std::vector<std::pair<int32_t, IGPSubtypePtr>> SubtypesOf(IDEKivTable* element) {
  std::vector<std::pair<int32_t, IGPSubtypePtr>> subtypes;
  const IArrayPtr list = ObjectOf(element, &IDEKivTable::get_Subtypes);
  const int32_t count = list ? CountOf(list) : 0;
  for (int32_t index = 0; index < count; ++index) {
    IUnknownPtr each;
    // Entries that can't be read, or that are not subtypes, are passed over without an error.
    if (FAILED(list->get_Element(index, &each))) continue;
    if (const IGPSubtypePtr subtype{each}) {
      subtypes.emplace_back(ValueOf(subtype, &IGPSubtype::get_SubtypeCode), subtype);
    }
  }
  return subtypes;
}

// UpdateSubtypes passes null for a subtype that it has just added, and the list is expected to be
// empty then.
Named<IGPSubtypeFieldInfo> SubtypeFieldsOf(IGPSubtype* subtype) {
  Named<IGPSubtypeFieldInfo> named;
  const IArrayPtr list = ObjectOf(subtype, &IGPSubtype::get_FieldInfos);
  const int32_t count = list ? CountOf(list) : 0;
  for (int32_t index = 0; index < count; ++index) {
    IUnknownPtr each;
    if (FAILED(list->get_Element(index, &each))) continue;
    if (const IGPSubtypeFieldInfoPtr info{each}) {
      // The entries are keyed by field name, which lets TakeNamed pair them up as it does for
      // fields and indexes.
      named.emplace_back(TextOf(info, &IGPSubtypeFieldInfo::get_FieldName), info);
    }
  }
  return named;
}

/// Taking away a domain that the subtype's field doesn't have is refused by the class, and there is
/// nothing to do, so it is not asked for.
HRESULT PutSubtypeDomain(ISubtypes& subtypes, int32_t code, TextView fieldName, IDomain* domain) {
  if (!domain) {
    IDomainPtr present;
    // The class is asked what it holds now, and not the stored element, so the answer also takes
    // in changes made earlier in this update.
    RETURN_IF_FAILED(subtypes.get_Domain(code, fieldName, &present));
    if (!present) return S_OK;
  }
  return subtypes.putref_Domain(code, fieldName, domain);
}

// Pairs the subtypes by code, adds those without a match and deletes the stored ones left over.
// With codes 1 and 2 stored and 2 and 3 new, 2 is compared, 3 is added and 1 is deleted at the
// end.
HRESULT DatasetUpdate::UpdateSubtypes(IDEKivTable* updated, IDEKivTable* stored) {
  ISubtypesPtr subtypes;
  RETURN_IF_FAILED(DatasetAs(subtypes));
  auto storedSubtypes = SubtypesOf(stored);
  for (const auto& [code, subtype] : SubtypesOf(updated)) {
    auto match = std::find_if(storedSubtypes.begin(), storedSubtypes.end(),
                              [code = code](const auto& each) { return each.first == code; });
    // Stays null for a subtype that is new, which tells UpdateSubtypeFields to write every default
    // value and domain without comparing.
    IGPSubtypePtr old;
    if (match == storedSubtypes.end()) {
      RETURN_IF_FAILED(subtypes->AddSubtype(code, TextOf(subtype, &IGPSubtype::get_SubtypeName)));
    } else {
      // The pointer is copied out before `erase`, which would otherwise release the stored subtype
      // that the next step compares with.
      old = match->second;
      storedSubtypes.erase(match);
    }
    RETURN_IF_FAILED(UpdateSubtypeFields(*subtypes, code, subtype, old));
  }
  for (const auto& [code, subtype] : storedSubtypes)
    RETURN_IF_FAILED(subtypes->DeleteSubtype(code));
  return S_OK;
}

// Writes the default values and domains of one subtype. The subtype must already exist in the
// class, so UpdateSubtypes adds a new one before it calls this.
HRESULT DatasetUpdate::UpdateSubtypeFields(ISubtypes& subtypes, int32_t code, IGPSubtype* updated,
                                           IGPSubtype* stored) {
  Named<IGPSubtypeFieldInfo> storedFields = SubtypeFieldsOf(stored);
  for (const auto& [name, info] : SubtypeFieldsOf(updated)) {
    const IGPSubtypeFieldInfoPtr old = TakeNamed(storedFields, name);
    Variant value, oldValue;
    RETURN_IF_FAILED(info->get_DefaultValue(&value));
    if (old) RETURN_IF_FAILED(old->get_DefaultValue(&oldValue));
    // Without a stored entry the value is written even if it equals the empty `oldValue`, since
    // there is nothing to show what the class holds.
    if (!old || !SameValue(value, oldValue)) {
      RETURN_IF_FAILED(subtypes.put_DefaultValue(code, name, value));
    }
    if (!old || !SameTextOf(info, old, &IGPSubtypeFieldInfo::get_DomainName)) {
      IDomainPtr domain;
      // The element gives the domain by name, so it is looked up in the workspace first. An
      // unknown name ends the update here, before the subtype's domain is touched.
      RETURN_IF_FAILED(DomainNamed(TextOf(info, &IGPSubtypeFieldInfo::get_DomainName), &domain));
      RETURN_IF_FAILED(PutSubtypeDomain(subtypes, code, name, domain));
    }
  }
  // Fields that the new subtype no longer lists lose what the subtype gave them: the default value
  // becomes Null and the domain is taken away.
  for (const auto& [name, info] : storedFields) {
    RETURN_IF_FAILED(subtypes.put_DefaultValue(code, name, Variant::Null()));
    RETURN_IF_FAILED(PutSubtypeDomain(subtypes, code, name, nullptr));
  }
  return S_OK;
}

/// Null for an empty name. A name that no domain of the workspace has is refused, with the name,
/// rather than taken for no domain.
HRESULT DatasetUpdate::DomainNamed(TextView name, IDomain** domain) {
  // Clearing the out pointer first makes the empty name and the failure below leave null behind.
  RETURN_IF_FAILED(ClearOut(domain));
  if (name.empty()) return S_OK;
  RETURN_IF_FAILED(workspace_.get_DomainByName(name, domain));
  // The lookup can succeed without finding a domain, so the pointer is tested as well as the
  // result.
  if (*domain) return S_OK;
  return FdaCoreUtil::ChainError(kErrorDomainNotFound, IManageWorkspaceContents::kId, name);
}

// ---- Feature classes, relationship classes and geo datasets

HRESULT DatasetUpdate::FeatureClassRefusals() {
  const IDEFeatureClassPtr updated(new_), stored(stored_);
  // The area and length field names sit on another interface of the same elements.
  const IDEGeometryAttributesPtr attributes(new_), storedAttributes(stored_);
  const bool kept =
      SameProperty(updated, stored, &IDEFeatureClass::get_FeatureType) &&
      SameProperty(updated, stored, &IDEFeatureClass::get_ShapeType) &&
      SameExactTextOf(updated, stored, &IDEFeatureClass::get_ShapeFieldName) &&
      SameFlag(updated, stored, &IDEFeatureClass::get_HasZ) &&
      SameFlag(updated, stored, &IDEFeatureClass::get_HasM) &&
      SameExactTextOf(attributes, storedAttributes, &IDEGeometryAttributes::get_AreaFieldName) &&
      SameExactTextOf(attributes, storedAttributes, &IDEGeometryAttributes::get_LengthFieldName);
  return kept ? S_OK : Unchangeable();
}

// Handles the spatial index flag. TableSteps has run before and may have added or deleted the same
// index through the index lists, so the table is asked for its present state.
HRESULT DatasetUpdate::FeatureClassSteps() {
  const IDEFeatureClassPtr updated(new_), stored(stored_);
  if (!SameFlag(updated, stored, &IDEFeatureClass::get_HasSpatialIndex)) {
    ITablePtr table;
    RETURN_IF_FAILED(DatasetAs(table));
    const String shapeField = TextOf(updated, &IDEFeatureClass::get_ShapeFieldName);
    IIndexPtr index;
    RETURN_IF_FAILED(FirstIndexOf(*table, shapeField, index));
    // When the flag was switched off and UpdateIndexes has already removed the index, nothing
    // remains to be done. The same holds below when it was switched on and an index is there.
    if (!FlagOf(updated, &IDEFeatureClass::get_HasSpatialIndex)) {
      if (index) RETURN_IF_FAILED(table->DeleteIndex(index));
    } else if (!index) {
      RETURN_IF_FAILED(AddShapeIndex(*table, shapeField));
    }
  }
  return S_OK;
}

HRESULT DatasetUpdate::RelationshipClassRefusals() {
  const IDERelationshipClassPtr updated(new_), stored(stored_);
  // The properties are spread over three interfaces that the element gained in turn, so the same
  // two objects are queried for each of them.
  const IDERelationshipClassExPtr updatedKeys(new_), storedKeys(stored_);
  const IDERelationshipClassEx2Ptr updatedKind(new_), storedKind(stored_);
  // The path labels, the composite flag and the rules are left out of this test because
  // RelationshipClassSteps can alter them.
  const bool kept =
      SameObjectOf(updated, stored, &IDERelationshipClass::get_OriginClassNames) &&
      SameObjectOf(updated, stored, &IDERelationshipClass::get_DestinationClassNames) &&
      SameObjectOf(updatedKeys, storedKeys, &IDERelationshipClassEx::get_OriginClassKeys) &&
      SameObjectOf(updatedKeys, storedKeys, &IDERelationshipClassEx::get_DestinationClassKeys) &&
      SameProperty(updated, stored, &IDERelationshipClass::get_Cardinality) &&
      SameProperty(updated, stored, &IDERelationshipClass::get_Notification) &&
      SameFlag(updated, stored, &IDERelationshipClass::get_IsAttributed) &&
      SameFlag(updatedKind, storedKind, &IDERelationshipClassEx2::get_IsAttachmentRelationship);
  return kept ? S_OK : Unchangeable();
}

// Applies what can change on an existing relationship class. For an attributed one, which is also
// a table, the table's own steps have been applied before.
HRESULT DatasetUpdate::RelationshipClassSteps() {
  const IDERelationshipClassPtr updated(new_), stored(stored_);
  const IDERelationshipClassExPtr updatedKeys(new_), storedKeys(stored_);
  IRelClassSchemaEditPtr schema;
  RETURN_IF_FAILED(DatasetAs(schema));
  if (!SameTextOf(updated, stored, &IDERelationshipClass::get_ForwardPathLabel)) {
    RETURN_IF_FAILED(schema->AlterForwardPathLabel(
        TextOf(updated, &IDERelationshipClass::get_ForwardPathLabel)));
  }
  if (!SameTextOf(updated, stored, &IDERelationshipClass::get_BackwardPathLabel)) {
    RETURN_IF_FAILED(schema->AlterBackwardPathLabel(
        TextOf(updated, &IDERelationshipClass::get_BackwardPathLabel)));
  }
  if (!SameFlag(updated, stored, &IDERelationshipClass::get_IsComposite)) {
    // The schema edit takes a VARIANT_BOOL, so the flag is converted back after it was read as a
    // plain truth value.
    RETURN_IF_FAILED(schema->AlterIsComposite(
        ToVariantBool(FlagOf(updated, &IDERelationshipClass::get_IsComposite))));
  }
  if (!SameObjectOf(updatedKeys, storedKeys, &IDERelationshipClassEx::get_RelationshipRules)) {
    RETURN_IF_FAILED(UpdateRelationshipRules(updatedKeys, storedKeys));
  }
  return S_OK;
}

// Rules have no key to pair them by, so they are compared by content. An edited rule equals none
// of the stored ones: it is added as a new rule, and the old form is then deleted.
HRESULT DatasetUpdate::UpdateRelationshipRules(IDERelationshipClassEx* updated,
                                               IDERelationshipClassEx* stored) {
  IRelationshipClassPtr relationshipClass;
  RETURN_IF_FAILED(DatasetAs(relationshipClass));
  const IArrayPtr rules = ObjectOf(updated, &IDERelationshipClassEx::get_RelationshipRules);
  const IArrayPtr storedRules = ObjectOf(stored, &IDERelationshipClassEx::get_RelationshipRules);
  // An entry that can't be read counts as no match here, while `each` below stops the update for
  // it.
  const auto holds = [](IArray* list, IUnknown* rule) {
    const int32_t count = list ? CountOf(list) : 0;
    for (int32_t index = 0; index < count; ++index) {
      IUnknownPtr each;
      if (SUCCEEDED(list->get_Element(index, &each)) && SameObject(each, rule)) return true;
    }
    return false;
  };
  const auto each = [](IArray* list, const auto& visit) -> HRESULT {
    const int32_t count = list ? CountOf(list) : 0;
    for (int32_t index = 0; index < count; ++index) {
      IUnknownPtr rule;
      RETURN_IF_FAILED(list->get_Element(index, &rule));
      RETURN_IF_FAILED(visit(rule));
    }
    return S_OK;
  };
  // Additions come before deletions, so a failure among the additions leaves the stored rules in
  // place.
  RETURN_IF_FAILED(each(rules, [&](IUnknown* rule) {
    return holds(storedRules, rule) ? S_OK : relationshipClass->AddRelationshipRule(IRulePtr(rule));
  }));
  return each(storedRules, [&](IUnknown* rule) {
    return holds(rules, rule) ? S_OK : relationshipClass->DeleteRelationshipRule(IRulePtr(rule));
  });
}

HRESULT DatasetUpdate::GeoRefusals() {
  const IDEGeoDatasetPtr updated(new_), stored(stored_);
  // A plain table has no geo properties to compare, so an element without the interface passes.
  if (!updated || !stored) return S_OK;
  return SameObjectOf(updated, stored, &IDEGeoDataset::get_Extent) ? S_OK : Unchangeable();
}

// Alters the spatial reference of the dataset as a whole when the elements differ in it. The
// extent needs no step, because GeoRefusals has turned away a different one.
HRESULT DatasetUpdate::GeoSteps() {
  const IDEGeoDatasetPtr updated(new_), stored(stored_);
  if (!updated || !stored) return S_OK;
  if (SameObjectOf(updated, stored, &IDEGeoDataset::get_SpatialReference)) return S_OK;
  IGeoDatasetSchemaEditPtr geo;
  RETURN_IF_FAILED(DatasetAs(geo));
  return geo->AlterSpatialReference(ObjectOf(updated, &IDEGeoDataset::get_SpatialReference));
}

// ---- Controllers and the kinds of the extensions

/// The names of a list, as they stand.
std::vector<String> NamesIn(IStringArray* names) {
  std::vector<String> list;
  const int32_t count = names ? CountOf(names) : 0;
  for (int32_t index = 0; index < count; ++index) {
    BString name;
    // A name that can't be read is left out, so the list can be shorter than the array it comes
    // from.
    if (SUCCEEDED(names->get_Element(index, &name))) list.emplace_back(name);
  }
  return list;
}

bool HoldsName(const std::vector<String>& names, const String& name) {
  // Class names are matched without regard to case, so a class written in another case is neither
  // added again nor taken as missing.
  return std::any_of(names.begin(), names.end(),
                     [&](const String& each) { return SameText(each, name); });
}

/// The objects of a list, as they stand.
std::vector<IUnknownPtr> ObjectsIn(IArray* list) {
  std::vector<IUnknownPtr> objects;
  const int32_t count = list ? CountOf(list) : 0;
  for (int32_t index = 0; index < count; ++index) {
    IUnknownPtr each;
    // Null entries are dropped, which spares the comparisons and the add and delete calls a test
    // for them.
    if (SUCCEEDED(list->get_Element(index, &each)) && each) objects.push_back(each);
  }
  return objects;
}

/// Whether the list holds an object equal to `object`.
bool HoldsEqual(const std::vector<IUnknownPtr>& list, IUnknown* object) {
  return std::any_of(list.begin(), list.end(),
                     [&](const IUnknownPtr& each) { return SameObject(each, object); });
}

HRESULT DatasetUpdate::OpenClass(TextView name, IFeatureClassPtr& featureClass) {
  return workspace_.OpenFeatureClass(name, &featureClass);
}

/// The lists of a geometric network's element that an update compares.
struct NetworkLists {
  explicit NetworkLists(IDataElement* element) {
    // The class names and the rules are read through different interfaces of the same element;
    // gathering them here lets the refusals and the steps work from the same lists.
    const IDEGeometricNetworkPtr network(element);
    classes = NamesIn(ObjectOf(network, &IDEGeometricNetwork::get_FeatureClassNames));
    const IDENetworkRulesPtr rules(element);
    connectivity = ObjectsIn(ObjectOf(rules, &IDENetworkRules::get_ConnectivityRules));
    weights = ObjectsIn(ObjectOf(rules, &IDENetworkRules::get_Weights));
    associations = ObjectsIn(ObjectOf(rules, &IDENetworkRules::get_WeightAssociations));
  }

  std::vector<String> classes;
  std::vector<IUnknownPtr> connectivity, weights, associations;
};

HRESULT DatasetUpdate::GeometricNetworkRefusals() {
  const IDEGeometricNetworkPtr updated(new_), stored(stored_);
  // The type said that this is a network, so an element without the interface is unexpected and
  // not a change to refuse.
  if (!updated || !stored) return E_UNEXPECTED;
  if (!SameProperty(updated, stored, &IDEGeometricNetwork::get_NetworkType)) return Unchangeable();
  // A network gives up no class, weight or association.
  const NetworkLists now(new_), then(stored_);
  // The test runs from the stored lists to the new ones. Names that are new pass, since the steps
  // can add them.
  for (const String& name : then.classes) {
    if (!HoldsName(now.classes, name)) return Unchangeable();
  }
  // `kept` is the new list and `had` the stored one. With weights W1 and W2 stored, a new list of
  // W1, W2 and W3 passes, while W1 and W3 is refused. An edited weight equals no stored one, so it
  // counts as given up.
  for (const auto& [kept, had] :
       {std::pair{&now.weights, &then.weights}, std::pair{&now.associations, &then.associations}}) {
    for (const IUnknownPtr& each : *had) {
      if (!HoldsEqual(*kept, each)) return Unchangeable();
    }
  }
  return S_OK;
}

HRESULT DatasetUpdate::GeometricNetworkSteps() {
  const IDENetworkRulesPtr rules(new_), storedRules(stored_);
  const NetworkLists now(new_), then(stored_);
  // Comparing sizes is enough for classes, weights and associations: the refusals have made sure
  // that the stored entries are still there, so a change can only make the list longer.
  // Connectivity rules may also be deleted or replaced, so they are compared by content.
  const bool changes = now.classes.size() != then.classes.size() ||
                       !SameObjectOf(rules, storedRules, &IDENetworkRules::get_ConnectivityRules) ||
                       now.weights.size() != then.weights.size() ||
                       now.associations.size() != then.associations.size();
  // Returning early means that a network with no changes need not offer the schema edit interface.
  if (!changes) return S_OK;

  IGeometricNetworkSchemaEditPtr network;
  RETURN_IF_FAILED(DatasetAs(network));
  // The classes go in first, because the rules and associations that follow can refer to a class
  // that is new to the network.
  for (const String& name : now.classes) {
    if (HoldsName(then.classes, name)) continue;
    IFeatureClassPtr featureClass;
    RETURN_IF_FAILED(OpenClass(name, featureClass));
    RETURN_IF_FAILED(network->AddClass(featureClass));
  }
  for (const IUnknownPtr& rule : now.connectivity) {
    if (!HoldsEqual(then.connectivity, rule)) RETURN_IF_FAILED(network->AddRule(rule));
  }
  // Replaced rules are deleted after their new forms have been added.
  for (const IUnknownPtr& rule : then.connectivity) {
    if (!HoldsEqual(now.connectivity, rule)) RETURN_IF_FAILED(network->DeleteRule(rule));
  }
  // Weights precede the associations, since an association ties a weight to a field and the weight
  // has to exist by then.
  for (const IUnknownPtr& weight : now.weights) {
    if (!HoldsEqual(then.weights, weight)) RETURN_IF_FAILED(network->AddWeight(weight));
  }
  for (const IUnknownPtr& association : now.associations) {
    if (!HoldsEqual(then.associations, association)) {
      RETURN_IF_FAILED(network->AddWeightAssociation(association));
    }
  }
  return S_OK;
}

HRESULT DatasetUpdate::TopologyRefusals() {
  const IDETopologyPtr updated(new_), stored(stored_);
  if (!updated || !stored) return E_UNEXPECTED;
  // The tolerances are compared with ==, so even a tiny difference in one of them refuses the
  // update.
  const bool kept = SameProperty(updated, stored, &IDETopology::get_ClusterTolerance) &&
                    SameProperty(updated, stored, &IDETopology::get_ZClusterTolerance) &&
                    SameProperty(updated, stored, &IDETopology::get_MaxGeneratedErrorCount);
  return kept ? S_OK : Unchangeable();
}

// Changes the classes and rules of a topology. The two parts are compared separately, so a change
// of rules opens no feature class.
HRESULT DatasetUpdate::TopologySteps() {
  const IDETopologyPtr updated(new_), stored(stored_);
  // This can report a difference that the loops below then find no work for, because they match
  // names without regard to order or case.
  const bool classesDiffer = !SameObjectOf(updated, stored, &IDETopology::get_FeatureClassNames);
  const bool rulesDiffer = !SameObjectOf(updated, stored, &IDETopology::get_TopologyRules);
  if (!classesDiffer && !rulesDiffer) return S_OK;

  ITopologySchemaEditPtr topology;
  RETURN_IF_FAILED(DatasetAs(topology));
  if (classesDiffer) {
    const std::vector<String> classes =
        NamesIn(ObjectOf(updated, &IDETopology::get_FeatureClassNames));
    const std::vector<String> storedClasses =
        NamesIn(ObjectOf(stored, &IDETopology::get_FeatureClassNames));
    for (const String& name : classes) {
      if (HoldsName(storedClasses, name)) continue;
      IFeatureClassPtr featureClass;
      RETURN_IF_FAILED(OpenClass(name, featureClass));
      // The element lists its classes by name alone, so a class added here gets the same fixed
      // settings whatever the class is.
      RETURN_IF_FAILED(topology->AddClass(featureClass, 0, 1, 1, VARIANT_FALSE));
    }
    for (const String& name : storedClasses) {
      if (HoldsName(classes, name)) continue;
      IFeatureClassPtr featureClass;
      RETURN_IF_FAILED(OpenClass(name, featureClass));
      RETURN_IF_FAILED(topology->RemoveClass(featureClass));
    }
  }
  // Rules come after the classes, since a new rule can refer to a class that was added just above.
  if (rulesDiffer) {
    const auto rules = ObjectsIn(ObjectOf(updated, &IDETopology::get_TopologyRules));
    const auto storedRules = ObjectsIn(ObjectOf(stored, &IDETopology::get_TopologyRules));
    for (const IUnknownPtr& rule : rules) {
      if (!HoldsEqual(storedRules, rule)) RETURN_IF_FAILED(topology->AddRule(rule));
    }
    for (const IUnknownPtr& rule : storedRules) {
      if (!HoldsEqual(rules, rule)) RETURN_IF_FAILED(topology->DeleteRule(rule));
    }
  }
  return S_OK;
}

// Looks for an extension that takes over updates of this type. The workspace's extensions are
// asked before those of the datasets, and the first that claims the type decides the result; later
// ones are not tried.
HRESULT DatasetUpdate::ExtensionSteps(qeltDatasetType type) {
  WorkspaceExtensions& extensions = workspace_.Extensions();
  for (const WorkspaceExtensions::List* list :
       {&extensions.OfWorkspace(), &extensions.OfDatasets()}) {
    for (const WorkspaceExtensions::Entry& entry : *list) {
      IWorkspaceExtensionPtr extension;
      // An entry that has no site, or whose extension can't be had, is passed over, so a single
      // unusable extension doesn't block the rest.
      if (!entry.site || FAILED(entry.site->get_Extension(&extension))) continue;
      const IDatasetUpdateExtensionPtr updater(extension);
      if (!updater) continue;
      VARIANT_BOOL handles = VARIANT_FALSE;
      // A failure to answer is different from the answer no: it ends the update.
      RETURN_IF_FAILED(updater->get_HandlesDatasetType(type, &handles));
      // The extension is given the new element alone, so comparing it with what is stored is up to
      // the extension.
      if (handles) return updater->UpdateDataset(IDEDatasetPtr(new_));
    }
  }
  return FdaCoreUtil::ChainError(kErrorNotSupported, IManageWorkspaceContents::kId);
}

/// The catalog keeps the light form of a table's definition; the comparison needs the full one,
/// with the fields and indexes of the open table.
HRESULT FullDefinitionOf(IWorkspace* workspace, IWorkspaceItem* item, IUnknown* definition,
                         IDataset* dataset, IDataElementPtr& stored) {
  stored = IDataElementPtr(definition);
  if (!stored) return kErrorItemDefinitionUnreadable;
  const IDETableInfoPtr record(definition);
  // For definitions that are not tables in the light form, the catalog's definition is already
  // what is needed and stays in `stored`.
  if (!record || !FlagOf(record, &IDETableInfo::get_SupportsTableInfo)) return S_OK;
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace, &search));
  ICatalogItemPtr catalogItem;
  // The workspace item gives the id that leads to its catalog item, which is the one that can
  // produce the full definition.
  RETURN_IF_FAILED(search->GetItemByUUID(ValueOf(item, &IWorkspaceItem::get_ID), &catalogItem));
  IGPValuePtr full;
  // The full definition is built with the open dataset, so the dataset must be opened before this
  // is called. The specific error is replaced by the general one for unreadable definitions.
  if (FAILED(catalogItem->GetFullDefinition(ITablePtr(dataset), &full))) {
    return kErrorItemDefinitionUnreadable;
  }
  stored = IDataElementPtr(full);
  return stored ? S_OK : kErrorItemDefinitionUnreadable;
}

}  // namespace

// Finds the stored item by the element's catalog path, opens its dataset, checks the whole element
// and then applies the differences. There is no rollback: after the refusals, a failing step
// returns its error and leaves the earlier steps applied.
HRESULT FdbWorkspace::UpdateDataset(IDataElement* element) {
  if (!element) return E_POINTER;
  const String path = TextOf(element, &IDataElement::get_CatalogPath);
  IWorkspaceItemPtr item;
  const HRESULT found = GetWorkspaceItemByPath(path, &item);
  // The S_FALSE of a path without an item passes this macro, so the null test below is what
  // catches it.
  RETURN_IF_FAILED(found);
  if (!item)
    return FdaCoreUtil::ChainError(kErrorItemNotFound, IManageWorkspaceContents::kId, path);
  IUnknownPtr definition;
  if (FAILED(item->get_Definition(&definition)) || !definition) {
    return kErrorItemDefinitionUnreadable;
  }
  IDatasetPtr dataset;
  // The dataset is opened from the stored definition and not from the caller's element, so the
  // caller's type and name can't lead to another dataset before they have been compared.
  RETURN_IF_FAILED(GetDatasetFromWorkspaceItem(item, &dataset));
  IDataElementPtr stored;
  RETURN_IF_FAILED(FullDefinitionOf(this, item, definition, dataset, stored));

  // Type and name must match to the letter, so an update can't rename a dataset, not even by case.
  if (!SameExactTextOf(IDataElementPtr(element), stored, &IDataElement::get_Type) ||
      !SameExactTextOf(IDataElementPtr(element), stored, &IDataElement::get_Name)) {
    return Unchangeable();
  }
  const IDEDatasetPtr updated(element), old(stored);
  if (!updated || !old) return E_UNEXPECTED;
  // Once the dataset types are known to be equal, the type read from the new element can be used
  // safely for the switch below.
  if (!SameFlag(updated, old, &IDEDataset::get_CanVersion) ||
      !SameProperty(updated, old, &IDEDataset::get_DatasetType) ||
      !SameProperty(updated, old, &IDEDataset::get_DSID)) {
    return Unchangeable();
  }
  DatasetUpdate update(*this, dataset, element, stored);
  const qeltDatasetType type = ValueOf(updated, &IDEDataset::get_DatasetType);
  // Must stay ahead of the versioning change, which is the first thing that alters the dataset.
  RETURN_IF_FAILED(update.Refusals(type));
  if (!SameFlag(updated, old, &IDEDataset::get_Versioned)) {
    const IVersionedObjectPtr versioned(dataset);
    if (!versioned) return Unchangeable();
    RETURN_IF_FAILED(
        versioned->RegisterAsVersioned(ToVariantBool(FlagOf(updated, &IDEDataset::get_Versioned))));
  }

  switch (type) {
    case qeltDTFeatureDataset:
    case qeltDTFeatureClass:
    case qeltDTTable:
    case qeltDTRelationshipClass:
      // Runs from the general to the particular: fields and indexes first, then class properties,
      // then what is special to feature or relationship classes. Later steps rely on the earlier
      // ones, as FeatureClassSteps does on the indexes that TableSteps has settled.
      if (IDETablePtr(element) && IDETablePtr(stored)) {
        RETURN_IF_FAILED(update.TableSteps());
        if (IDEKivTablePtr(element) && IDEKivTablePtr(stored)) {
          RETURN_IF_FAILED(update.ObjectClassSteps());
        }
        if (IDEFeatureClassPtr(element) && IDEFeatureClassPtr(stored)) {
          RETURN_IF_FAILED(update.FeatureClassSteps());
        }
        if (IDERelationshipClassPtr(element) && IDERelationshipClassPtr(stored)) {
          RETURN_IF_FAILED(update.RelationshipClassSteps());
        }
      }
      // Outside the table test, as in Refusals, so that a feature dataset gets its spatial
      // reference as well.
      RETURN_IF_FAILED(update.GeoSteps());
      return S_OK;
    case qeltDTGeometricNetwork:
      RETURN_IF_FAILED(update.GeometricNetworkSteps());
      return S_OK;
    case qeltDTTopology:
      RETURN_IF_FAILED(update.TopologySteps());
      return S_OK;
    default:
      // A type that has no case of its own is left to the extensions, and their answer is returned
      // as it is.
      return update.ExtensionSteps(type);
  }
}

}  // namespace morvath
