/*
 * Turns rows of the catalog's item and relationship tables into objects and back into column
 * values. The constructors keep definitions, documentation and attributes as stored, and the
 * getters parse them when asked. For an item, a parsed or newly set definition_ takes precedence
 * over storedDefinition_, and ValuesToStore writes it out again as XML. Tables may be stored as a
 * shorter record, which GetFullDefinition and putref_FullDefinition convert from and to the full
 * element.
 */
#include "morvath/components/catalog/catalog_item.h"

#include <algorithm>
#include <vector>

#include "morvath/catalog/elements/element_info.h"
#include "morvath/catalog/items/catalog_access.h"
#include "morvath/core/persistence/xml_form.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/relationship_class_element.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/names/catalog_columns.h"
#include "morvath/model/xml/xml_property_set.h"
#include "morvath/model/xml/xml_streams.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"

namespace morvath {
namespace {

const auto kItemRegistered = RegisterClass<CatalogItem>(kCatalogItemClass);
const auto kRelationshipRegistered =
    RegisterClass<CatalogItemRelationship>(kCatalogItemRelationshipClass);

// Keeps empty texts out of the table: they are stored as Null.
Variant TextOrNull(TextView text) { return text.empty() ? Variant::Null() : Variant(text); }

/// Plain properties become the elements of a document.
HRESULT DocumentOf(IPropertySet* properties, IXmlPropertySet2Ptr& document) {
  // A set that is an XML document already is used itself and not copied; any other is copied
  // property by property.
  document = IXmlPropertySet2Ptr(properties);
  if (document) return S_OK;

  std::vector<NamedValue> values;
  RETURN_IF_FAILED(ReadAll(properties, values));
  RETURN_IF_FAILED(CreateObject(kXmlPropertySetClass, &document));
  for (const auto& [name, value] : values) RETURN_IF_FAILED(document->SetPropertyX(name, value));
  return S_OK;
}

}  // namespace

// A value that doesn't parse as a GUID gives GUID_NULL, so one bad column doesn't keep the row
// from loading.
GUID GuidIn(const SystemRow& row, TextView column) {
  return ParseGuid(row.Text(column)).value_or(GUID_NULL);
}

// The constructor below reads each of these columns by name, so a column added there has to be
// added here too.
ColumnList CatalogItem::Columns() {
  return {c_fnCatalogItemsObjectID,
          c_fnCatalogItemsUUID,
          c_fnCatalogItemsType,
          c_fnCatalogItemsName,
          c_fnCatalogItemsPhysicalName,
          c_fnCatalogItemsPath,
          c_fnCatalogItemsDatasetSubtype1,
          c_fnCatalogItemsDatasetSubtype2,
          c_fnCatalogItemsDatasetInfo1,
          c_fnCatalogItemsDatasetInfo2,
          c_fnCatalogItemsProperties,
          c_fnCatalogItemsDefinition,
          c_fnCatalogItemsDocumentation};
}

// The definition is not parsed here, which keeps loading many items cheap. A negative properties
// value becomes 0, no flags, because -1 would otherwise read as every flag set.
CatalogItem::CatalogItem(const SystemRow& row)
    : id_(GuidIn(row, c_fnCatalogItemsUUID)),
      datasetId_(row.Int(c_fnCatalogItemsObjectID)),
      type_(GuidIn(row, c_fnCatalogItemsType)),
      name_(row.Text(c_fnCatalogItemsName)),
      physicalName_(row.Text(c_fnCatalogItemsPhysicalName)),
      path_(row.Text(c_fnCatalogItemsPath)),
      subtype1_(row.Int(c_fnCatalogItemsDatasetSubtype1)),
      subtype2_(row.Int(c_fnCatalogItemsDatasetSubtype2)),
      info1_(row.Text(c_fnCatalogItemsDatasetInfo1)),
      info2_(row.Text(c_fnCatalogItemsDatasetInfo2)),
      properties_(std::max(row.Int(c_fnCatalogItemsProperties), 0)),
      storedDefinition_(row.Value(c_fnCatalogItemsDefinition)),
      storedDocumentation_(row.Value(c_fnCatalogItemsDocumentation)) {}

/// Lists of datasets are made from these columns, without parsing every definition.
void CatalogItem::SummarizeDefinition() {
  // Looks only at definition_. An item whose definition was never parsed or set keeps the values
  // read from its row, and so does one whose definition is of another kind.
  if (const IDERelationshipClassPtr relationship{definition_}) {
    subtype1_ = ValueOf(relationship, &IDERelationshipClass::get_Cardinality);
  } else if (const IDEFeatureClassPtr features{definition_}) {
    subtype1_ = ValueOf(features, &IDEFeatureClass::get_FeatureType);
    subtype2_ = ValueOf(features, &IDEFeatureClass::get_ShapeType);
    info1_ = TextOf(features, &IDEFeatureClass::get_ShapeFieldName);
  }
}

// The item's UUID and object id are not among the values.
HRESULT CatalogItem::ValuesToStore(ColumnValues& values) {
  // Has to come before the list is built, which copies the subtype and info members that this
  // updates.
  SummarizeDefinition();
  Variant definition;
  RETURN_IF_FAILED(get_StoredDefinition(&definition));
  // Documentation that was not set since loading is given as an empty Variant, which differs from
  // the Null that stands for documentation taken away.
  values = {
      {c_fnCatalogItemsType, GuidToText(type_)},
      {c_fnCatalogItemsName, TextOrNull(name_)},
      {c_fnCatalogItemsPhysicalName, TextOrNull(PhysicalName())},
      {c_fnCatalogItemsPath, TextOrNull(path_)},
      {c_fnCatalogItemsDatasetSubtype1, IdOrNull(subtype1_)},
      {c_fnCatalogItemsDatasetSubtype2, IdOrNull(subtype2_)},
      {c_fnCatalogItemsDatasetInfo1, TextOrNull(info1_)},
      {c_fnCatalogItemsDatasetInfo2, TextOrNull(info2_)},
      {c_fnCatalogItemsProperties, properties_},
      {c_fnCatalogItemsDefinition, std::move(definition)},
      {c_fnCatalogItemsDocumentation, documentationChanged_ ? storedDocumentation_ : Variant()},
  };
  return S_OK;
}

HRESULT CatalogItem::get_IsVisible(VARIANT_BOOL* visible) {
  return Answer(visible, (properties_ & kVisible) != 0);
}

HRESULT CatalogItem::put_IsVisible(VARIANT_BOOL visible) {
  // The other flags in properties_ are kept.
  return Keep(properties_, visible ? properties_ | kVisible : properties_ & ~kVisible);
}

HRESULT CatalogItem::putref_FullName(IName* name) { return Keep(fullName_, name); }

// Parses the stored XML on the first call and keeps the object, so later calls give the same one
// and changes made to it reach ValuesToStore.
HRESULT CatalogItem::get_Definition(IUnknown** definition) {
  RETURN_IF_FAILED(ClearOut(definition));
  if (!definition_ && !storedDefinition_.IsNullOrEmpty()) {
    // The parser's own error code is not passed on; the caller gets the one answer for unreadable
    // definitions.
    if (FAILED(ObjectFromXml(storedDefinition_, &definition_))) {
      return KivCatalogUtil::DefinitionIsUnreadable();
    }
    // The id is given only when the item is stored, which is after its definition was written.
    if (const IDEDatasetPtr dataset{definition_}) dataset->put_DSID(datasetId_);
  }
  return Answer(definition, definition_);
}

HRESULT CatalogItem::putref_Definition(IUnknown* definition) {
  // Without this, setting a null definition would have no effect: get_Definition would find
  // definition_ empty and parse the old XML again.
  storedDefinition_ = Variant::Null();
  return Keep(definition_, definition);
}

// The object comes first, as it may have changed since it was parsed. An item that was never
// parsed gives back its stored value as it was read, with no conversion.
HRESULT CatalogItem::get_StoredDefinition(VARIANT* definition) {
  return definition_ ? ObjectToStoredXml(definition_, definition)
                     : Answer(definition, storedDefinition_);
}

HRESULT CatalogItem::GetFullDefinition(ITable* table, IGPValue** definition) {
  RETURN_IF_FAILED(ClearOut(definition));
  IUnknownPtr stored;
  RETURN_IF_FAILED(KivCatalogUtil::ReadDefinition(this, &stored));
  const IDETableInfoPtr record(stored);
  // A definition that is not a table record is complete already and is given as it is; `table` is
  // then not used.
  if (!record) return Answer(definition, stored);

  IDETablePtr element;
  RETURN_IF_FAILED(KivCoreUtil::DataElementFromDataElementInfo(record, table, &element));
  // The conversion works from the record and the table alone, so a name set on the item is added
  // afterwards.
  if (fullName_) RETURN_IF_FAILED(element->putref_FullName(fullName_));
  return Answer(definition, element);
}

HRESULT CatalogItem::putref_FullDefinition(IGPValue* definition) {
  const IDETablePtr element(definition);
  const bool isRecord = FlagOf(IDETableInfoPtr(definition), &IDETableInfo::get_SupportsTableInfo);
  // What is not a table element, or supports table info itself, is kept as given. A null
  // definition goes this way too and clears the item's definition.
  if (!element || isRecord) return putref_Definition(definition);

  IDETableInfoPtr record;
  RETURN_IF_FAILED(KivCoreUtil::DataElementInfoFromDataElement(element, &record));
  return putref_Definition(record);
}

// Makes a new document on each call, an empty one when nothing is stored. Changes to it are kept
// only when it is passed to putref_Documentation.
HRESULT CatalogItem::get_Documentation(IPropertySet** documentation) {
  RETURN_IF_FAILED(ClearOut(documentation));
  IXmlPropertySet2Ptr document;
  RETURN_IF_FAILED(CreateObject(kXmlPropertySetClass, &document));
  if (!BytesOf(storedDocumentation_).empty()) {
    // Catalogs upgraded from an early release keep the document in UTF-8, new ones in UTF-16.
    IXMLStreamPtr stream;
    BString xml;
    RETURN_IF_FAILED(CreateObject(kXmlStreamClass, &stream));
    // Going through the stream turns the bytes into one kind of string, whichever encoding they
    // were stored in.
    RETURN_IF_FAILED(stream->LoadFromBytes(storedDocumentation_));
    RETURN_IF_FAILED(stream->SaveToString(&xml));
    RETURN_IF_FAILED(document->SetXml(xml));
  }
  return Answer(documentation, document);
}

// Converts to bytes at once, so later changes to the caller's set have no effect here. If a step
// fails, the stored document stays as it was.
HRESULT CatalogItem::putref_Documentation(IPropertySet* documentation) {
  BString xml;
  if (documentation) {
    IXmlPropertySet2Ptr document;
    RETURN_IF_FAILED(DocumentOf(documentation, document));
    RETURN_IF_FAILED(document->GetXml(u"", &xml));
  }
  // The length is in bytes, two for each UTF-16 unit and without the terminator: "<a/>" gives 8. A
  // null string has length 0.
  const std::span bytes(reinterpret_cast<const uint8_t*>(xml.Get()), SysStringByteLen(xml.Get()));
  storedDocumentation_ = xml.empty() ? Variant::Null() : Variant::Bytes(bytes);
  // Set for a null document too, so that ValuesToStore passes on the removal.
  documentationChanged_ = true;
  return S_OK;
}

ColumnList CatalogItemRelationship::Columns() {
  return {c_fnCatalogRelationshipsObjectID,  c_fnCatalogRelationshipsUUID,
          c_fnCatalogRelationshipsOriginID,  c_fnCatalogRelationshipsDestID,
          c_fnCatalogRelationshipsType,      c_fnCatalogRelationshipsAttributes,
          c_fnCatalogRelationshipsProperties};
}

CatalogItemRelationship::CatalogItemRelationship(const SystemRow& row)
    : id_(GuidIn(row, c_fnCatalogRelationshipsUUID)),
      origin_(GuidIn(row, c_fnCatalogRelationshipsOriginID)),
      destination_(GuidIn(row, c_fnCatalogRelationshipsDestID)),
      type_(GuidIn(row, c_fnCatalogRelationshipsType)),
      properties_(row.Value(c_fnCatalogRelationshipsProperties).AsInt32()),
      storedAttributes_(row.Value(c_fnCatalogRelationshipsAttributes)) {}

// The relationship's own UUID is left out. The attributes go back in their stored form, without
// being parsed.
ColumnValues CatalogItemRelationship::ValuesToStore() const {
  return {
      {c_fnCatalogRelationshipsOriginID, GuidToText(origin_)},
      {c_fnCatalogRelationshipsDestID, GuidToText(destination_)},
      {c_fnCatalogRelationshipsType, GuidToText(type_)},
      {c_fnCatalogRelationshipsAttributes, storedAttributes_},
      {c_fnCatalogRelationshipsProperties, properties_},
  };
}

// Unlike an item's definition, the object is not kept: each call parses anew, and a change to the
// result counts only after putref_Attributes.
HRESULT CatalogItemRelationship::get_Attributes(IXMLSerialize** attributes) {
  RETURN_IF_FAILED(ClearOut(attributes));
  IUnknownPtr object;
  if (!storedAttributes_.IsNullOrEmpty())
    RETURN_IF_FAILED(ObjectFromXml(storedAttributes_, &object));
  return Answer(attributes, object);
}

HRESULT CatalogItemRelationship::putref_Attributes(IXMLSerialize* attributes) {
  Variant stored = Variant::Null();
  // Serialized into a local first, so a failure leaves the earlier attributes in place. Null
  // attributes are stored as Null.
  if (attributes) RETURN_IF_FAILED(ObjectToStoredXml(attributes, &stored));
  return Keep(storedAttributes_, std::move(stored));
}

}  // namespace morvath
