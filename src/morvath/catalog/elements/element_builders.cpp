/*
 * Builds the data elements that describe tables, feature classes, relationship classes, raster
 * catalogs and raster datasets from plain argument lists. Each builder gets its object from
 * NewElement and then fills it through the several interfaces that the one object answers.
 * Properties such as the object id, global id and raster field names are derived from the field
 * collection, so they have to be set along with it. The builders for tables and feature classes
 * return an HRESULT and hand out the element when it is complete; the others return nothing and
 * hand it out before they fill it.
 */
#include "morvath/catalog/elements/element_builders.h"

#include <utility>
#include <vector>

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/fields/field_sets.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/names/dataset_columns.h"
#include "morvath/model/schema/geometry_def.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/out_params.h"

namespace morvath::KivCoreUtil {
namespace {

// Goes before the field's name in AddDefaultIndexes: a field SHAPE gets the index FDO_SHAPE.
constexpr char16_t kDefaultIndexPrefix[] = u"FDO_";

template <class Interface>
ComPtr<Interface> NewElement(const GUID& classId, TextView parentPath, TextView name,
                             TextView configKeyword = {}) {
  // Created through IDataElement, which all kinds share, and converted to the wanted interface at
  // the end. Null therefore means either that the object could not be created or that it lacks
  // that interface.
  const auto element = CreateObject<IDataElement>(classId);
  if (!element) return nullptr;
  element->put_Name(name);
  element->put_CatalogPath(MakePath(parentPath, name));
  IDEDatasetStoragePtr(element)->put_ConfigurationKeyword(configKeyword);
  return ComPtr<Interface>(element);
}

/// Empty for no id; E_INVALIDARG for one that holds something else than a text.
HRESULT TextOfId(IUID* id, String& text) {
  Variant value;
  // Without an id `value` stays empty, which the last line accepts.
  if (id) RETURN_IF_FAILED(id->get_Value(&value));
  text = TextOf(value);
  return value.IsNullOrEmpty() || value.vt == VT_BSTR ? S_OK : E_INVALIDARG;
}

// The default replaces an absent class id alone; an absent extension id is stored as an empty
// text. Both ids are read before either is put, so an unreadable one leaves the element unchanged.
HRESULT SetClassIds(IDEKivTable& element, IUID* classId, IUID* extensionClassId,
                    TextView defaultClassId = {}) {
  String instance, extension;
  RETURN_IF_FAILED(TextOfId(classId, instance));
  RETURN_IF_FAILED(TextOfId(extensionClassId, extension));
  RETURN_IF_FAILED(element.put_CLSID(instance.empty() ? defaultClassId : TextView(instance)));
  return element.put_EXTCLSID(extension);
}

void SetOIDField(IDETable& element, IField* field) {
  element.put_HasOID(VARIANT_TRUE);
  element.put_OIDFieldName(NameOf(field));
  const IDETableOID64Ptr wide(&element);
  // The length of the field in bytes tells the width of the id: 8 marks a 64-bit object id, while
  // with 4 the flag isn't touched.
  if (wide && ValueOf(field, &IField::get_Length) == sizeof(int64_t))
    wide->put_HasOID64(VARIANT_TRUE);
}

// The shape type and the spatial reference are put through different interfaces of the same
// element.
void SetGeometry(IDEFeatureClass& element, IGeometryDef* geometry) {
  element.put_ShapeType(ValueOf(geometry, &IGeometryDef::get_GeometryType));
  IDEGeoDatasetPtr(&element)->putref_SpatialReference(
      ObjectOf(geometry, &IGeometryDef::get_SpatialReference));
}

HRESULT MarkAttachmentDetails(IDETable& element, IFields* fields) {
  if (!HasAttachmentTableFields(fields)) return S_OK;
  // A missing field shows as a negative position. The details count as present only when both
  // fields exist: with the keywords at 7 and no exif field (-1), the flag isn't set.
  int32_t keywords = -1, exifInfo = -1;
  RETURN_IF_FAILED(fields->FindField(c_fnAttachmentTableKeywords, &keywords));
  RETURN_IF_FAILED(fields->FindField(c_fnAttachmentTableExifInfo, &exifInfo));
  if (keywords < 0 || exifInfo < 0) return S_OK;
  return IDEAttachmentTablePtr(&element)->put_HasAttachmentDetails(VARIANT_TRUE);
}

using Keys = std::vector<std::pair<TextView, RelationshipKeyRole>>;

// Turns each pair of name and role into a key object, in the order given. An empty name still
// makes a key, so a caller that wants none has to leave the pair out.
HRESULT MakeKeys(const Keys& keys, IArray** array) {
  RETURN_IF_FAILED(CreateObject(kArrayClass, array));
  for (const auto& [name, role] : keys) {
    IRelationshipClassKeyPtr key;
    RETURN_IF_FAILED(CreateObject(kRelationshipClassKeyClass, &key));
    key->put_ObjectKeyName(name);
    key->put_KeyRole(role);
    RETURN_IF_FAILED((*array)->Add(key));
  }
  return S_OK;
}

}  // namespace

// Puts the collection and derives from it what the element says of its special fields. Where
// several fields share such a type, the one visited last gives the name. A property whose type
// doesn't occur isn't reset, so an element that had other fields before keeps its older entry.
HRESULT SetDETableFields(IDEKivTable& element, IFields* fields) {
  if (!fields) return E_INVALIDARG;
  RETURN_IF_FAILED(element.putref_Fields(fields));
  return ForEachField(fields, [&](int32_t, IField* field) {
    const qeltFieldType type = TypeOf(field);
    if (type == qeltFieldTypeOID) SetOIDField(element, field);
    if (type == qeltFieldTypeRaster) element.put_RasterFieldName(NameOf(field));
    if (type == qeltFieldTypeGlobalID) {
      element.put_HasGlobalID(VARIANT_TRUE);
      element.put_GlobalIDFieldName(NameOf(field));
    }
  });
}

HRESULT DETableFromArgumentList(TextView parentPath, TextView name, IFields* fields, IUID* classId,
                                IUID* extensionClassId, TextView configKeyword,
                                IDETable** element) {
  // Cleared first, so that the caller holds null after any failure below; the element is answered
  // once all steps have succeeded.
  RETURN_IF_FAILED(ClearOut(element));
  const auto table = NewElement<IDEKivTable>(kDETableClass, parentPath, name, configKeyword);
  if (!table) return E_OUTOFMEMORY;
  RETURN_IF_FAILED(SetDETableFields(*table, fields));
  RETURN_IF_FAILED(SetClassIds(*table, classId, extensionClassId));
  RETURN_IF_FAILED(MarkAttachmentDetails(*table, fields));
  return Answer(element, table);
}

HRESULT DEFeatureClassFromArgumentList(TextView parentPath, TextView name, IFields* fields,
                                       IUID* classId, IUID* extensionClassId,
                                       qeltFeatureType featureType, TextView shapeFieldName,
                                       TextView configKeyword, IDEFeatureClass** element) {
  RETURN_IF_FAILED(ClearOut(element));
  // Refuses null texts, not empty ones: an empty shape field name gets past this line and is left
  // to the lookup below.
  if (name.IsNull() || !fields || shapeFieldName.IsNull()) return E_POINTER;
  const auto table = NewElement<IDEKivTable>(kDEFeatureClassClass, parentPath, name, configKeyword);
  if (!table) return E_OUTOFMEMORY;
  // A feature class without a class id of its own gets the id of the standard feature class,
  // whereas a plain table keeps an empty one.
  RETURN_IF_FAILED(SetClassIds(*table, classId, extensionClassId, GuidToText(kFeatureClass)));
  RETURN_IF_FAILED(SetDETableFields(*table, fields));

  const IFieldPtr shapeField = FieldNamed(fields, shapeFieldName);
  if (!shapeField) return FdaCoreUtil::ChainError(kErrorShapeFieldNotFound, IFeatureWorkspace::kId);
  // The name may belong to a field that holds no shapes, such as a text field; that is reported
  // with a different error than a missing field.
  const IGeometryDefPtr geometry = ObjectOf(shapeField, &IField::get_GeometryDef);
  if (!geometry) return FdaCoreUtil::ChainError(kErrorFieldNoGeometryDef, IFeatureWorkspace::kId);

  // A second interface of the same object, so what is put here adds to the fields and ids set
  // through `table`.
  const IDEFeatureClassPtr featureClass(table);
  featureClass->put_FeatureType(featureType);
  featureClass->put_ShapeFieldName(shapeFieldName);
  featureClass->put_HasZ(ValueOf(geometry, &IGeometryDef::get_HasZ));
  featureClass->put_HasM(ValueOf(geometry, &IGeometryDef::get_HasM));
  featureClass->put_HasSpatialIndex(VARIANT_TRUE);
  // Uses the geometry of the named shape field, also where the collection holds another geometry
  // field.
  SetGeometry(*featureClass, geometry);
  return Answer(element, featureClass);
}

// There is no result to test: a caller learns from a null `element` that nothing was made. The
// outcome of the single calls, UpdateDERelationshipClass included, isn't reported.
void DERelationshipClassFromArgumentList(
    TextView parentPath, TextView name, TextView originClassName, TextView destinationClassName,
    TextView forwardLabel, TextView backwardLabel, qeltRelCardinality cardinality,
    qeltRelNotification notification, VARIANT_BOOL isComposite, VARIANT_BOOL isAttributed,
    VARIANT_BOOL isAttachment, IFields* fields, TextView originPrimaryKey,
    TextView destinationPrimaryKey, TextView originForeignKey, TextView destinationForeignKey,
    IDERelationshipClassEx2** element) {
  const auto made =
      NewElement<IDERelationshipClassEx2>(kDERelationshipClassClass, parentPath, name);
  // The element is handed out here and filled afterwards through `made`, which refers to the same
  // object.
  if (FAILED(Answer(element, made)) || !made) return;
  made->put_Cardinality(cardinality);
  made->put_ForwardPathLabel(forwardLabel);
  made->put_BackwardPathLabel(backwardLabel);
  made->put_IsAttributed(isAttributed);
  made->put_IsComposite(isComposite);
  made->put_IsAttachmentRelationship(isAttachment);
  made->put_Notification(notification);
  // The element keeps lists of class names, so the one origin and the one destination are each
  // wrapped in an array.
  made->putref_OriginClassNames(MakeStringArray({originClassName}));
  made->putref_DestinationClassNames(MakeStringArray({destinationClassName}));
  UpdateDERelationshipClass(made, fields, originPrimaryKey, destinationPrimaryKey, originForeignKey,
                            destinationForeignKey);
}

void DERasterCatalogFromArgumentList(TextView parentPath, TextView name, IFields* fields,
                                     TextView shapeFieldName, TextView rasterFieldName,
                                     TextView configKeyword, IDERasterCatalog** element) {
  const auto table =
      NewElement<IDEKivTable>(kDERasterCatalogClass, parentPath, name, configKeyword);
  if (FAILED(Answer(element, table)) || !table) return;
  // `table` and `featureClass` are two interfaces of one object; the table properties and the
  // shape properties have to go through their own.
  const IDEFeatureClassPtr featureClass(table);
  table->putref_Fields(fields);
  ForEachField(fields, [&](int32_t, IField* field) {
    if (TypeOf(field) == qeltFieldTypeOID) SetOIDField(*table, field);
    if (TypeOf(field) != qeltFieldTypeGeometry) return;
    // Gives the element the spatial reference and a first shape type. With several geometry fields
    // the last one visited counts.
    SetGeometry(*featureClass, ObjectOf(field, &IField::get_GeometryDef));
  });
  table->put_CLSID(GuidToText(kRasterCatalogItemClass));
  table->put_RasterFieldName(rasterFieldName);
  featureClass->put_FeatureType(qeltFTRasterCatalogItem);
  featureClass->put_ShapeFieldName(shapeFieldName);
  qeltGeometryType shapeType = qeltGeometryNull;
  // Runs after the loop, so that the named shape field decides on the shape type. When the type
  // can't be found, the one from the loop stays.
  if (SUCCEEDED(GetGeometryType(fields, shapeFieldName, &shapeType))) {
    featureClass->put_ShapeType(shapeType);
  }
}

void DERasterDatasetFromArgumentList(TextView parentPath, TextView name, int32_t bandCount,
                                     IRasterStorageDef* storage, ISpatialReference* reference,
                                     IEnvelope* extent, IDERasterDataset** element) {
  const auto raster = NewElement<IDERasterDataset>(kDERasterDatasetClass, parentPath, name);
  if (FAILED(Answer(element, raster)) || !raster) return;
  raster->put_BandCount(bandCount);
  raster->putref_StorageDef(storage);
  // The spatial reference and the extent aren't part of the raster interface and go through the
  // geographic one of the same object.
  const IDEGeoDatasetPtr geo(raster);
  geo->putref_SpatialReference(reference);
  geo->putref_Extent(extent);
}

HRESULT UpdateDERelationshipClass(IDERelationshipClassEx* element, IFields* fields,
                                  TextView originPrimaryKey, TextView destinationPrimaryKey,
                                  TextView originForeignKey, TextView destinationForeignKey) {
  using enum RelationshipKeyRole;
  const IDETablePtr table(element);
  // Tells a null element, E_POINTER, from one that exists but has no table interface,
  // E_NOINTERFACE.
  if (!table) return element ? E_NOINTERFACE : E_POINTER;

  // The destination has its primary key and, when a name is given, a foreign key. A class without
  // the latter gets a list of one key, while the origin list below holds two in either case.
  Keys destination{{destinationPrimaryKey, kDestinationPrimary}};
  if (!destinationForeignKey.empty())
    destination.emplace_back(destinationForeignKey, kDestinationForeign);
  IArrayPtr originKeys, destinationKeys;
  // Both lists are complete before the element is touched, so a failure to make a key leaves its
  // fields and keys as they were.
  RETURN_IF_FAILED(MakeKeys(
      {{originPrimaryKey, kOriginPrimary}, {originForeignKey, kOriginForeign}}, &originKeys));
  RETURN_IF_FAILED(MakeKeys(destination, &destinationKeys));

  table->putref_Fields(fields);
  element->putref_OriginClassKeys(originKeys);
  element->putref_DestinationClassKeys(destinationKeys);
  // Of several object id fields the first one counts. Without any, the element's object id
  // properties stay as they are.
  if (const IFieldPtr oid = FieldAt(fields, IndexOfFirstField(fields, qeltFieldTypeOID))) {
    SetOIDField(*table, oid);
  }
  // The table of an attributed class may have a global id of its own, which the element must name
  // as a table's does; an element whose fields have none keeps what it says.
  const IFieldPtr globalId = FieldAt(fields, IndexOfFirstField(fields, qeltFieldTypeGlobalID));
  if (const IDEKivTablePtr described{element}; globalId && described) {
    described->put_HasGlobalID(VARIANT_TRUE);
    described->put_GlobalIDFieldName(NameOf(globalId));
  }
  return S_OK;
}

// Gives object id and global id fields a unique index and geometry fields one that allows
// duplicates. With OBJECTID, SHAPE and NAME the result is FDO_OBJECTID (unique) and FDO_SHAPE;
// NAME gets none.
HRESULT AddDefaultIndexes(IDETable* element) {
  if (!element) return E_POINTER;
  IIndexesEditPtr indexes;
  RETURN_IF_FAILED(CreateObject(kIndexesClass, &indexes));
  RETURN_IF_FAILED(
      ForEachField(ObjectOf(element, &IDETable::get_Fields), [&](int32_t, IField* field) {
        const qeltFieldType type = TypeOf(field);
        const bool unique = type == qeltFieldTypeOID || type == qeltFieldTypeGlobalID;
        if (!unique && type != qeltFieldTypeGeometry) return S_OK;
        return indexes->AddIndex(MakeIndex(kDefaultIndexPrefix + NameOf(field), {field}, unique));
      }));
  // Replaces the indexes that the element had instead of adding to them. A failure in the loop
  // returns earlier and leaves the old ones in place.
  return element->putref_Indexes(indexes);
}

}  // namespace morvath::KivCoreUtil
