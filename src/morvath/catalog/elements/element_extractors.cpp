/*
 * Reads the properties of table, feature class, raster catalog and relationship class elements
 * into outputs that the caller supplies. For feature classes and raster catalogs the order of
 * steps matters: the table part delivers the fields, the shape part then delivers the shape field
 * name, and both outputs are used to find the geometry type. Relationship classes take a path of
 * their own, which sorts keys by role and requires a single class name at each end.
 */
#include "morvath/catalog/elements/element_extractors.h"

#include "morvath/core/fields/field_sets.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/platform/com/out_params.h"

namespace morvath::KivCoreUtil {
namespace {

// Empty text counts as success and does not touch `id`, so the caller must have set it to null
// beforehand, as ExtractDETableProperties does with ClearOut.
HRESULT IdFromText(TextView text, IUID** id) {
  if (text.empty()) return S_OK;
  IUIDPtr made;
  RETURN_IF_FAILED(CreateObject(kUIDClass, &made));
  RETURN_IF_FAILED(made->put_Value(Variant(text)));
  return Answer(id, made);
}

/// Every key that is not the primary one counts as the foreign one.
HRESULT ReadKeys(IArray* keys, RelationshipKeyRole primaryRole, BString& primary,
                 BString& foreign) {
  return ForEachElement<IRelationshipClassKey>(keys, [&](IRelationshipClassKey* key) {
    // On the origin side a key with the role kOriginPrimary goes to `primary`, a key with another
    // role to `foreign`. Of two foreign keys the later one stays.
    const bool isPrimary = ValueOf(key, &IRelationshipClassKey::get_KeyRole) == primaryRole;
    return key->get_ObjectKeyName(&(isPrimary ? primary : foreign));
  });
}

// A list of none or of two names gives E_FAIL and leaves `name` as it was.
HRESULT ReadOnlyName(IStringArray* names, BString& name) {
  return CountOf(names) == 1 ? names->get_Element(0, &name) : E_FAIL;
}

/// All that a feature class and a raster catalog have in common, as the element itself says it.
HRESULT ExtractShapeProperties(IDEFeatureClass* element, qeltGeometryType* geometryType,
                               qeltFeatureType* featureType, BSTR* shapeFieldName) {
  RETURN_IF_FAILED(ClearOut(geometryType, featureType, shapeFieldName));
  if (!element) return E_POINTER;
  RETURN_IF_FAILED(element->get_ShapeType(geometryType));
  RETURN_IF_FAILED(element->get_FeatureType(featureType));
  return element->get_ShapeFieldName(shapeFieldName);
}

}  // namespace

HRESULT ExtractDETableProperties(IDETable* element, BSTR* catalogPath, BSTR* name, IFields** fields,
                                 IUID** classId, IUID** extensionClassId, BSTR* configKeyword) {
  // All six outputs are cleared before the first check, so after a failure the ones not yet
  // reached are null and not stale.
  RETURN_IF_FAILED(ClearOut(catalogPath, name, fields, classId, extensionClassId, configKeyword));
  if (!element) return E_POINTER;
  const IDataElementPtr described(element);
  const IDEKivTablePtr objectClass(element);
  RETURN_IF_FAILED(IdFromText(TextOf(objectClass, &IDEKivTable::get_CLSID), classId));
  RETURN_IF_FAILED(IdFromText(TextOf(objectClass, &IDEKivTable::get_EXTCLSID), extensionClassId));
  Answer(catalogPath, TextOf(described, &IDataElement::get_CatalogPath));
  Answer(name, NameOf(described));
  Answer(configKeyword,
         TextOf(IDEDatasetStoragePtr(element), &IDEDatasetStorage::get_ConfigurationKeyword));
  return element->get_Fields(fields);
}

HRESULT ExtractDEFeatureClassProperties(IDEFeatureClass* element, BSTR* catalogPath, BSTR* name,
                                        IFields** fields, IUID** classId, IUID** extensionClassId,
                                        qeltGeometryType* geometryType,
                                        qeltFeatureType* featureType, BSTR* shapeFieldName,
                                        BSTR* configKeyword) {
  RETURN_IF_FAILED(ExtractDETableProperties(IDETablePtr(element), catalogPath, name, fields,
                                            classId, extensionClassId, configKeyword));
  RETURN_IF_FAILED(ExtractShapeProperties(element, geometryType, featureType, shapeFieldName));
  // Must come last: it reads the fields and the shape field name that the calls above delivered,
  // and replaces the geometry type taken from the element. Its failure fails the whole call,
  // unlike for a raster catalog.
  return GetGeometryType(*fields, *shapeFieldName, geometryType);
}

HRESULT ExtractDERasterCatalogProperties(IDERasterCatalog* element, BSTR* catalogPath, BSTR* name,
                                         IFields** fields, IUID** classId, IUID** extensionClassId,
                                         qeltGeometryType* geometryType,
                                         qeltFeatureType* featureType, BSTR* shapeFieldName,
                                         BSTR* rasterFieldName, BSTR* configKeyword) {
  // The two helpers clear the outputs they fill. This one belongs to neither, and the first helper
  // can already end the call.
  RETURN_IF_FAILED(ClearOut(rasterFieldName));
  RETURN_IF_FAILED(ExtractDETableProperties(IDETablePtr(element), catalogPath, name, fields,
                                            classId, extensionClassId, configKeyword));
  RETURN_IF_FAILED(ExtractShapeProperties(IDEFeatureClassPtr(element), geometryType, featureType,
                                          shapeFieldName));
  // The result is not checked, so a catalog without its shape field still gets as far as its
  // raster field name.
  GetGeometryType(*fields, *shapeFieldName, geometryType);
  return element->get_RasterFieldName(rasterFieldName);
}

// Apart from `fields`, the outputs are not cleared at the start, and the class names are checked
// only after the other values are written. The outputs therefore count only when the call
// succeeds.
HRESULT ExtractDERelationshipClassProperties(
    IWorkspace*, IDERelationshipClassEx2* element, BString& name, BString& originClassName,
    BString& destinationClassName, BString& forwardLabel, BString& backwardLabel,
    qeltRelCardinality& cardinality, qeltRelNotification& notification, VARIANT_BOOL& isComposite,
    VARIANT_BOOL& isAttributed, VARIANT_BOOL& isAttachment, IFields** fields,
    BString& originPrimaryKey, BString& destinationPrimaryKey, BString& originForeignKey,
    BString& destinationForeignKey) {
  using Element = IDERelationshipClassEx;
  if (fields) *fields = nullptr;
  if (!element) return E_POINTER;

  name = NameOf(IDataElementPtr(element));
  if (fields) Answer(fields, ObjectOf(IDETablePtr(element), &IDETable::get_Fields));
  element->get_Cardinality(&cardinality);
  element->get_ForwardPathLabel(&forwardLabel);
  element->get_BackwardPathLabel(&backwardLabel);
  element->get_IsComposite(&isComposite);
  element->get_IsAttributed(&isAttributed);
  element->get_IsAttachmentRelationship(&isAttachment);
  element->get_Notification(&notification);
  // One helper serves both ends; only the role that counts as primary differs. In the destination
  // list, a key with the role kOriginPrimary would go to the destination foreign key.
  RETURN_IF_FAILED(ReadKeys(ObjectOf(element, &Element::get_OriginClassKeys),
                            RelationshipKeyRole::kOriginPrimary, originPrimaryKey,
                            originForeignKey));
  RETURN_IF_FAILED(ReadKeys(ObjectOf(element, &Element::get_DestinationClassKeys),
                            RelationshipKeyRole::kDestinationPrimary, destinationPrimaryKey,
                            destinationForeignKey));
  RETURN_IF_FAILED(
      ReadOnlyName(ObjectOf(element, &Element::get_OriginClassNames), originClassName));
  return ReadOnlyName(ObjectOf(element, &Element::get_DestinationClassNames), destinationClassName);
}

}  // namespace morvath::KivCoreUtil
