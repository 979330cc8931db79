/*
 * Builds a data element from an open dataset by asking the dataset for its interfaces and copying
 * what they report. DescribeDataset picks the element class by dataset type, then runs a fixed row
 * of functions over the same pair of dataset and element, and hands out a clone of the result. The
 * order matters: DescribeTable stores fields and indexes in the element, and the subtype, feature
 * class and relationship steps read them back from there. The first failure ends the run and
 * leaves the caller with no element.
 */
#include "morvath/components/data_elements/dataset_description.h"

#include <algorithm>
#include <utility>

#include "morvath/catalog/elements/element_builders.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/geo_dataset.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/data_elements/controller_elements.h"
#include "morvath/model/data_elements/data_element_mapper.h"
#include "morvath/model/data_elements/field_descriptions.h"
#include "morvath/model/datasets/class_containers.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/schema/geometry_def.h"
#include "morvath/model/schema/indexes.h"
#include "morvath/model/schema/model_info.h"
#include "morvath/model/schema/rules.h"
#include "morvath/model/topology/topology.h"
#include "morvath/model/values/property_set.h"
#include "morvath/model/versions/versioned_object.h"
#include "morvath/platform/com/guid_text.h"

// Each Describe function fills one aspect of an element from the dataset's own objects, and does
// nothing when the dataset or the element lacks that aspect.

namespace morvath {
namespace {

// A dataset type without an entry can't be described and leads to kErrorNotSupported. A topology,
// for example, leads to kDETopologyClass, whose registration lets CreateObject build it. Since the
// types differ from each other, the order of entries has no effect.
constexpr std::pair<qeltDatasetType, GUID> kElementClasses[] = {
    {qeltDTTable, kDETableClass},
    {qeltDTFeatureClass, kDEFeatureClassClass},
    {qeltDTFeatureDataset, kDEFeatureDatasetClass},
    {qeltDTRelationshipClass, kDERelationshipClassClass},
    {qeltDTRasterCatalog, kDERasterCatalogClass},
    {qeltDTRasterDataset, kDERasterDatasetClass},
    {qeltDTTopology, kDETopologyClass},
    {qeltDTGeometricNetwork, kDEGeometricNetworkClass},
    {qeltDTToolbox, kDEToolboxClass},
};

// An absent id becomes empty text, so readers can test for empty and don't have to recognise a
// printed null GUID.
String TextOfId(IUID* id) {
  const GUID guid = GuidOf(id);
  return guid == GUID_NULL ? String() : GuidToText(guid);
}

// Works for different enumerators because the items are queried for IDataset, which supplies the
// name. The array is created before the loop, so having nothing to list gives an empty array and
// not a null one. After a failure the array may be partly filled, and the callers return without
// using it.
template <class Enumerator>
HRESULT NamesOf(const Enumerator& datasets, IStringArray** names) {
  RETURN_IF_FAILED(CreateObject(kStringArrayClass, names));
  return ForEach(datasets,
                 [&](const auto& each) { return (*names)->Add(NameOf(IDatasetPtr(each))); });
}

HRESULT DescribeIdentity(IDataset* dataset, IDataElement* element) {
  const IDEDatasetPtr described(element);
  const IVersionedObjectPtr versioned(dataset);
  described->put_DSID(ValueOf(IDatasetImplPtr(dataset), &IDatasetImpl::get_ID, -1));
  // Support for IVersionedObject alone decides this, whether or not the dataset is registered as
  // versioned, which the next line records. ProcessDataElement may clear the flag later for a
  // workspace without versions.
  described->put_CanVersion(ToVariantBool(versioned));
  described->put_Versioned(ValueOf(versioned, &IVersionedObject::get_IsRegisteredAsVersioned));
  return element->put_Name(NameOf(dataset));
}

HRESULT DescribePlace(IDataset* dataset, IDataElement* element) {
  const IGeoDatasetPtr geo(dataset);
  const IDEGeoDatasetPtr described(element);
  // A plain table has no extent, so missing one of the interfaces is a normal case and reported as
  // success.
  if (!geo || !described) return S_OK;
  described->putref_Extent(ObjectOf(geo, &IGeoDataset::get_Extent));
  return described->putref_SpatialReference(ObjectOf(geo, &IGeoDataset::get_SpatialReference));
}

// Has to run before DescribeSubtypes, DescribeFeatureClass and DescribeRelationshipClass, which
// take the fields from the element and not from the dataset. Moved behind them, it would leave
// them working without the field list.
HRESULT DescribeTable(IDataset* dataset, IDataElement* element) {
  const IClassPtr table(dataset);
  const IDEKivTablePtr described(element);
  if (!table || !described) return S_OK;
  IFieldsPtr fields;
  IIndexesPtr indexes;
  RETURN_IF_FAILED(table->get_Fields(&fields));
  RETURN_IF_FAILED(table->get_Indexes(&indexes));
  RETURN_IF_FAILED(KivCoreUtil::SetDETableFields(*described, fields));
  // Getting the indexes may succeed and still return null, in which case the element keeps what it
  // has. HasIndexOn allows for a null list too.
  if (indexes) described->putref_Indexes(indexes);
  described->put_CLSID(TextOfId(ObjectOf(table, &IClass::get_CLSID)));
  described->put_EXTCLSID(TextOfId(ObjectOf(table, &IClass::get_EXTCLSID)));
  return described->putref_ExtensionProperties(ObjectOf(table, &IClass::get_ExtensionProperties));
}

HRESULT DescribeObjectClass(IDataset* dataset, IDataElement* element) {
  const IObjectClassPtr objectClass(dataset);
  const IDEKivTablePtr described(element);
  if (!objectClass || !described) return S_OK;
  described->put_AliasName(TextOf(objectClass, &IObjectClass::get_AliasName));
  described->put_ModelName(TextOf(IModelInfoPtr(dataset), &IModelInfo::get_ModelName));
  IEnumRelationshipClassPtr relationshipClasses;
  IStringArrayPtr names;
  // Asks for any role, so the class is found in relationships whether it is the origin or the
  // destination.
  RETURN_IF_FAILED(objectClass->get_RelationshipClasses(qeltRelRoleAny, &relationshipClasses));
  RETURN_IF_FAILED(NamesOf(relationshipClasses, &names));
  return described->putref_RelationshipClassNames(names);
}

/// An entry for each field that has a default or a domain in the subtype.
HRESULT DescribeSubtypeFields(ISubtypes& subtypes, int32_t code, IFields* fields, IArray& entries) {
  return ForEachField(fields, [&](int32_t, IField* field) {
    const String name = NameOf(field);
    Variant value;
    IDomainPtr domain;
    subtypes.get_DefaultValue(code, name, &value);  // refused for a field that can have none
    subtypes.get_Domain(code, name, &domain);
    // Both calls above may fail without ending the loop; what they left behind decides. A default
    // of 5 without a domain makes an entry, and so does a domain without a default. With neither,
    // or with a Null default and no domain, the field is skipped.
    if (value.IsNullOrEmpty() && !domain) return S_OK;
    IGPSubtypeFieldInfoPtr entry;
    RETURN_IF_FAILED(CreateObject(kGPSubtypeFieldInfoClass, &entry));
    entry->put_FieldName(name);
    // Null and Empty differ here. With a domain present, a Null default is written to the entry as
    // a value, while Empty means no default was obtained and leaves the entry's default unset.
    if (!value.IsEmpty()) entry->put_DefaultValue(value);
    entry->put_DomainName(NameOf(domain));
    return entries.Add(entry);
  });
}

HRESULT DescribeSubtypes(IDataset* dataset, IDataElement* element) {
  const ISubtypesPtr subtypes(dataset);
  const IDEKivTablePtr described(element);
  // A class without subtypes ends here, before the subtype field name and default code are
  // written, so the element doesn't show a default code that has no meaning.
  if (!described || !FlagOf(subtypes, &ISubtypes::get_HasSubtype)) return S_OK;
  described->put_SubtypeFieldName(TextOf(subtypes, &ISubtypes::get_SubtypeFieldName));
  described->put_DefaultSubtypeCode(ValueOf(subtypes, &ISubtypes::get_DefaultSubtypeCode));

  IEnumSubtypePtr all;
  RETURN_IF_FAILED(subtypes->get_Subtypes(&all));
  const IFieldsPtr fields = ObjectOf(described, &IDETable::get_Fields);
  // The loop adds to this array and doesn't set it back on the element, so it relies on the getter
  // handing out the element's own list. The field infos of a subtype work the same way.
  const IArrayPtr list = ObjectOf(described, &IDEKivTable::get_Subtypes);
  int32_t code = 0;
  BString name;
  // Starts as S_FALSE so that a null enumerator, which skips the loop, ends as success.
  HRESULT step = S_FALSE;
  while (all && (step = all->Next(&code, &name)) == S_OK) {
    IGPSubtypePtr subtype;
    RETURN_IF_FAILED(CreateObject(kGPSubtypeClass, &subtype));
    subtype->put_SubtypeCode(code);
    subtype->put_SubtypeName(name);
    const IArrayPtr entries = ObjectOf(subtype, &IGPSubtype::get_FieldInfos);
    RETURN_IF_FAILED(DescribeSubtypeFields(*subtypes, code, fields, *entries));
    RETURN_IF_FAILED(list->Add(subtype));
  }
  // Next ends the loop with S_FALSE when the subtypes run out, or with an error code. Two subtypes
  // give S_OK, S_OK, S_FALSE, and the function returns S_OK; an error is passed on, so a broken
  // listing isn't taken for a short one.
  return FAILED(step) ? step : S_OK;
}

// One index on the field is enough, so only the first is fetched. A failed search counts as no
// index and not as an error, which lets the caller write the answer straight into a flag.
bool HasIndexOn(IIndexes* indexes, TextView fieldName) {
  IEnumIndexPtr covering;
  IIndexPtr index;
  return indexes && SUCCEEDED(indexes->FindIndexesByFieldName(fieldName, &covering)) && covering &&
         covering->Next(&index) == S_OK;
}

HRESULT DescribeFeatureClass(IDataset* dataset, IDataElement* element) {
  const IFeatureClassPtr features(dataset);
  const IDEFeatureClassPtr described(element);
  if (!features || !described) return S_OK;
  const IDETablePtr table(element);
  const String shapeField = TextOf(features, &IFeatureClass::get_ShapeFieldName);
  // The Z and M flags come from the geometry definition of the shape field, found by name among
  // the fields that DescribeTable stored in the element.
  const IGeometryDefPtr geometry = ObjectOf(
      FieldNamed(ObjectOf(table, &IDETable::get_Fields), shapeField), &IField::get_GeometryDef);
  described->put_FeatureType(ValueOf(features, &IFeatureClass::get_FeatureType));
  described->put_ShapeType(ValueOf(features, &IFeatureClass::get_ShapeType));
  described->put_ShapeFieldName(shapeField);
  described->put_HasZ(ValueOf(geometry, &IGeometryDef::get_HasZ));
  described->put_HasM(ValueOf(geometry, &IGeometryDef::get_HasM));
  described->put_HasSpatialIndex(
      ToVariantBool(HasIndexOn(ObjectOf(table, &IDETable::get_Indexes), shapeField)));
  // Used without a check, so an element class that offers IDEFeatureClass has to offer
  // IDEGeometryAttributes as well.
  const IDEGeometryAttributesPtr attributes(element);
  attributes->put_AreaFieldName(NameOf(ObjectOf(features, &IFeatureClass::get_AreaField)));
  return attributes->put_LengthFieldName(
      NameOf(ObjectOf(features, &IFeatureClass::get_LengthField)));
}

HRESULT DescribeRelationshipClass(IDataset* dataset, IDataElement* element) {
  using Source = IRelationshipClass;
  const IRelationshipClassPtr source(dataset);
  const IDERelationshipClassExPtr described(element);
  if (!source || !described) return S_OK;
  IObjectClassPtr origin, destination;
  RETURN_IF_FAILED(source->get_OriginClass(&origin));
  RETURN_IF_FAILED(source->get_DestinationClass(&destination));
  // The element holds lists of names while the relationship class has one class at either end, so
  // both lists get exactly one entry.
  described->putref_OriginClassNames(MakeStringArray({NameOf(IDatasetPtr(origin))}));
  described->putref_DestinationClassNames(MakeStringArray({NameOf(IDatasetPtr(destination))}));
  described->put_Cardinality(ValueOf(source, &Source::get_Cardinality));
  described->put_Notification(ValueOf(source, &Source::get_Notification));
  described->put_IsAttributed(ValueOf(source, &Source::get_IsAttributed));
  described->put_IsComposite(ValueOf(source, &Source::get_IsComposite));
  described->put_ForwardPathLabel(TextOf(source, &Source::get_ForwardPathLabel));
  described->put_BackwardPathLabel(TextOf(source, &Source::get_BackwardPathLabel));
  // The keys are handed over together with the element's own fields, so DescribeTable must have
  // filled these. Only the destination foreign key is trimmed: one made up of blanks arrives as
  // empty text, while the other three keys pass as they are.
  RETURN_IF_FAILED(KivCoreUtil::UpdateDERelationshipClass(
      described, ObjectOf(IDETablePtr(element), &IDETable::get_Fields),
      TextOf(source, &Source::get_OriginPrimaryKey),
      TextOf(source, &Source::get_DestinationPrimaryKey),
      TextOf(source, &Source::get_OriginForeignKey),
      Trim(TextOf(source, &Source::get_DestinationForeignKey))));

  IEnumRulePtr rules;
  RETURN_IF_FAILED(source->get_RelationshipRules(&rules));
  const IArrayPtr list = ObjectOf(described, &IDERelationshipClassEx::get_RelationshipRules);
  return ForEach(rules, [&](IRule* rule) { return list->Add(rule); });
}

// The element's interface decides between topology and network, and a dataset that can't list
// feature classes is left alone. Names are collected first because both kinds need them; the
// network is then finished, and the rest applies to topologies.
HRESULT DescribeController(IDataset* dataset, IDataElement* element) {
  const IDETopologyPtr topologyElement(element);
  const IDEGeometricNetworkPtr networkElement(element);
  const IFeatureClassContainerPtr container(dataset);
  if (!container || (!topologyElement && !networkElement)) return S_OK;
  IEnumFeatureClassPtr classes;
  IStringArrayPtr names;
  RETURN_IF_FAILED(container->get_Classes(&classes));
  RETURN_IF_FAILED(NamesOf(classes, &names));
  if (networkElement) return networkElement->putref_FeatureClassNames(names);

  const ITopologyPtr topology(dataset);
  topologyElement->put_ClusterTolerance(ValueOf(topology, &ITopology::get_ClusterTolerance));
  topologyElement->put_ZClusterTolerance(ValueOf(topology, &ITopology::get_ZClusterTolerance));
  topologyElement->put_MaxGeneratedErrorCount(
      ValueOf(topology, &ITopology::get_MaximumGeneratedErrorCount, -1));
  IDETopologyImplPtr(element)->put_TopologyID(ValueOf(topology, &ITopology::get_TopologyID, -1));
  return topologyElement->putref_FeatureClassNames(names);
}

}  // namespace

HRESULT DescribeDataset(IDataset* dataset, IDataElement** element) {
  // Clears the result at once, so an unsupported type or a failing step returns an error with
  // nothing in element.
  RETURN_IF_FAILED(ClearOut(element));
  const auto* kind = std::ranges::find(kElementClasses, ValueOf(dataset, &IDataset::get_Type),
                                       &std::pair<qeltDatasetType, GUID>::first);
  if (kind == std::end(kElementClasses)) {
    return FdaCoreUtil::ChainError(kErrorNotSupported, IDataElementMapper::kId, NameOf(dataset));
  }
  IDataElementPtr described;
  RETURN_IF_FAILED(CreateObject(kind->second, &described));
  // The functions share one signature and run on the same local element. Each checks for itself
  // whether it applies, so a toolbox passes through the table and topology steps unchanged. A new
  // step belongs after those whose results it reads back.
  for (const auto describe :
       {DescribeIdentity, DescribePlace, DescribeTable, DescribeObjectClass, DescribeSubtypes,
        DescribeFeatureClass, DescribeRelationshipClass, DescribeController}) {
    RETURN_IF_FAILED(describe(dataset, described));
  }
  // The local element was given objects taken from the dataset, such as its extent and indexes.
  // The caller gets a clone of it, and the local one is released on return.
  return CloneObject(described, element);
}

}  // namespace morvath
