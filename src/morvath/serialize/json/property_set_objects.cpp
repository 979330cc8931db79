/*
 * Writes COM objects into JSON members and reads them back, choosing the method by the interfaces
 * an object offers or the interface the caller asks for. On writing, field collections become
 * arrays, objects that can serialize themselves do so, and geometries, references, transformations
 * and units go through a geometry converter set up from the caller's options. Value collections
 * call the public writer again for elements of other kinds, so nesting is handled by recursion. On
 * reading, the requested interface id picks the converter, the field reader or the object's own
 * reader. The options set is shared with the caller, so a temporary change to it must be undone.
 */
#include "morvath/serialize/json/property_set_objects.h"

#include <algorithm>

#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/geometry/curve.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/point.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/geometry/transformation.h"
#include "morvath/model/geometry/units.h"
#include "morvath/model/json/json_geometry_converter.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/json/json_serialize.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/values/clone.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/platform/com/variant.h"
#include "morvath/serialize/json/field_type_texts.h"
#include "morvath/serialize/json/json_deserializer.h"
#include "morvath/serialize/json/json_names.h"

namespace morvath {
namespace CoreJSONSerializationHelpers {
namespace {

using Names = JSONVornastNames;

// Takes precedence in WriteGeometry: when it is true, the curve-writing and marker-decimals
// settings are not looked at.
constexpr char16_t kDensifyCurves[] = u"densifyCurves";
// Unlike the other options here, this one is also written: WriteGeometry forces it to true for a
// moment and then puts the earlier value back.
constexpr char16_t kWriteCurves[] = u"writeCurves";
constexpr char16_t kMinimizeMarkerDecimals[] = u"minimizeMarkerGeometryDecimals";
constexpr char16_t kSkipSpatialReference[] = u"SkipSpatialRef";

/// Units whose factory codes stand for the foot and the metre, which are written by code alone.
constexpr int32_t kFootCodes[] = {1033, 109006};
// The first entry of each table is the code that WriteUnit writes for both of its entries, so
// 109007 comes out as 1025.
constexpr int32_t kMetreCodes[] = {1025, 109007};

/// An option counts only when it holds the boolean true.
bool OptionIsTrue(IPropertySet* options, TextView name) {
  // An absent option, the number 1 or the text "true" all count as false. VARIANT_TRUE is -1, so a
  // boolean variant filled with 1 does not count either.
  const Variant value = PropertyOf(options, name);
  return value.vt == VT_BOOL && value.boolVal == VARIANT_TRUE;
}

/// A converter that takes the property set as its options; null when the class is missing.
IJSONConverterGeometryPtr MakeConverter(IPropertySet* options) {
  const auto converter = CreateObject<IJSONConverterGeometry>(kJSONConverterGeometryClass);
  // A converter without the options interface is still returned, just not configured, and the
  // result of the setup is not checked.
  if (const IJSONConverterOptionsPtr settings{converter})
    settings->InitSerializer(nullptr, options);
  return converter;
}

/// The larger side of the geometry's envelope; 0 when it has none.
double LargerSide(IGeometry& geometry) {
  IEnvelopePtr envelope;
  // Callers take 0 as a sign to leave the precision alone.
  if (FAILED(geometry.get_Envelope(&envelope)) || !envelope) return 0;
  // Taking the larger side gives a vertical or horizontal line a usable size: width 0 and height
  // 40 give 40.
  return std::max(ValueOf(envelope, &IEnvelope::get_Width),
                  ValueOf(envelope, &IEnvelope::get_Height));
}

/// The number of decimals that shows a geometry of this size to about a 300th of it.
int32_t DecimalsFor(double side, int32_t limit) {
  int32_t decimals = 0;
  // A side of 25 grows to 250 and then 2500, which gives 2 decimals; a side of 300 still takes one
  // step, and 1000 takes none. A side of 0 would never grow and would run up to the limit, so
  // callers must rule it out first.
  while (side <= 300 && decimals < limit) {
    ++decimals;
    side *= 10;
  }
  return decimals;
}

// Works in one of two ways: either curves are replaced by short segments in a copy, or they are
// kept and the converter is told to write them as curves. The given geometry is not modified in
// either case.
HRESULT WriteGeometry(IPropertySet* options, IJSONObject& target, IGeometry& given) {
  const auto converter = CreateObject<IJSONConverterGeometry>(kJSONConverterGeometryClass);
  if (!converter) return REGDB_E_CLASSNOTREG;
  const IJSONConverterPrecisionPtr precision(converter);

  IGeometryPtr written(&given);
  if (OptionIsTrue(options, kDensifyCurves)) {
    const double side = LargerSide(given);
    if (side > 0) {
      // No cap is needed, because the side is above 0 here and grows tenfold with each step until
      // it passes 300.
      if (precision) RETURN_IF_FAILED(precision->put_Precision(DecimalsFor(side, INT32_MAX)));
      // The copy is densified: the property set keeps its true curves.
      if (const IPolycurvePtr curve{&given}) {
        IClonePtr copy;
        RETURN_IF_FAILED(IClonePtr(curve)->Clone(&copy));
        written = IGeometryPtr(copy);
        if (!written) return E_FAIL;
        // The tolerance is the same 300th of the size that the decimals are chosen for, so a side
        // of 600 gives 2.
        RETURN_IF_FAILED(IPolycurvePtr(written)->Densify(-1.0, side / 300));
      }
    }
  } else {
    // Without options a fresh set is made, since the converter can be told to write curves only
    // through a property set.
    const IPropertySetPtr settings = options ? IPropertySetPtr(options) : MakePropertySet();
    if (!settings) return E_OUTOFMEMORY;
    // The caller's value is saved before it is overwritten. The converter has to be initialised
    // while the forced true is in place, so the order is save, set, initialise, restore.
    const Variant writeCurves = PropertyOf(settings, kWriteCurves);
    RETURN_IF_FAILED(settings->SetProperty(kWriteCurves, Variant(true)));
    if (const IJSONConverterOptionsPtr converterOptions{converter})
      converterOptions->InitSerializer(nullptr, settings);
    if (OptionIsTrue(options, kMinimizeMarkerDecimals)) {
      const double side = LargerSide(given);
      // Here the number of decimals is capped: a side of 0.5 gives 3, while one of 1e-14 would
      // need 17 and gets 15.
      if (side != 0 && precision) precision->put_Precision(DecimalsFor(side, 15));
    }
    // Without this the caller's own set would keep the forced value and change how later objects
    // are written.
    RETURN_IF_FAILED(settings->SetProperty(kWriteCurves, writeCurves));
  }

  const bool skipReference = OptionIsTrue(options, kSkipSpatialReference);
  return converter->QueryJSONGeometry(written, ToVariantBool(skipReference), &target);
}

HRESULT WriteUnit(IPropertySet* options, IJSONObject* target, IUnit& unit) {
  if (!target) return E_FAIL;
  const int32_t code = ValueOf(&unit, &ISpatialReferenceInfo::get_FactoryCode);
  // Both codes of a table collapse into one number, so 109006 is written as 1033 and reads back as
  // that code. These units need no converter.
  if (std::ranges::count(kFootCodes, code)) return target->AddInteger(u"uwkid", 1033);
  if (std::ranges::count(kMetreCodes, code)) return target->AddInteger(u"uwkid", 1025);
  const IJSONConverterUnitsPtr units(MakeConverter(options));
  return units ? units->QueryJSONUnit(&unit, target) : REGDB_E_CLASSNOTREG;
}

/// "name", "type", "alias", a "length" where the type has one, and a geometry field's
/// "geometryDef".
HRESULT WriteFieldObject(IField& field, IJSONObject& target) {
  RETURN_IF_FAILED(target.AddString(Names::gFieldName, NameOf(&field)));
  const auto type = ValueOf(&field, &IField::get_Type, qeltFieldTypeString);
  // A type without a text is written as an empty string, so the member is present for every field.
  const char16_t* typeText = FieldTypeToJSONString(type);
  RETURN_IF_FAILED(target.AddString(Names::gFieldType, typeText ? typeText : u""));
  RETURN_IF_FAILED(target.AddString(Names::gFieldAlias, TextOf(&field, &IField::get_AliasName)));
  switch (type) {
    case qeltFieldTypeString:
    case qeltFieldTypeDate:
    case qeltFieldTypeGUID:
    case qeltFieldTypeGlobalID:
    case qeltFieldTypeXML:
      RETURN_IF_FAILED(
          target.AddInteger(Names::gFieldLength, ValueOf(&field, &IField::get_Length)));
      break;
    default:
      break;
  }
  if (type != qeltFieldTypeGeometry) return S_OK;
  return JSONDeserializerKivImpl::QueryJSONGeometryField(&field, &target);
}

HRESULT WriteFields(IPropertySet* options, IJSONObjectEx& target, TextView key, IFields& fields) {
  IJSONArrayPtr array;
  RETURN_IF_FAILED(target.CreateMemberArray(key, &array));
  const int32_t count = ValueOf(&fields, &IFields::get_FieldCount);
  for (int32_t index = 0; index < count; ++index) {
    IFieldPtr element;
    RETURN_IF_FAILED(fields.get_Field(index, &element));
    // A null element is skipped before its slot is created, so it leaves no gap in the array.
    if (!element) continue;
    IJSONObjectPtr slot;
    RETURN_IF_FAILED(array->CreateMemberObject(&slot));
    if (const IJSONObjectSerializePtr self{element}) {
      RETURN_IF_FAILED(self->SerializeJSONObject(options, IJSONObjectExPtr(slot)));
      continue;
    }
    // A field that can't write itself is written from a copy. If the copy can't be made, the loop
    // goes on and the slot already created stays an empty object.
    IFieldPtr copy;
    if (SUCCEEDED(CloneAs(element, &copy)) && copy)
      RETURN_IF_FAILED(WriteFieldObject(*copy, *slot));
  }
  return S_OK;
}

/// An array of the collection's elements, each written by itself or, if it is of another kind,
/// as an object of this same writer.
HRESULT WriteValueCollection(IPropertySet* options, IJSONObjectEx& target, TextView key,
                             IJSONValueCollection& collection, int32_t count) {
  IJSONArrayPtr array;
  RETURN_IF_FAILED(target.CreateMemberArray(key, &array));
  for (int32_t index = 0; index < count; ++index) {
    IUnknownPtr element;
    RETURN_IF_FAILED(collection.get_Element(index, &element));
    IJSONObjectPtr slot;
    RETURN_IF_FAILED(array->CreateMemberObject(&slot));
    if (const IJSONValueObjectPtr value{element}) {
      RETURN_IF_FAILED(value->SerializeJSONValue(options, IJSONObjectExPtr(slot)));
    } else {
      // The empty key makes the call write straight into the slot instead of creating another
      // member inside it. A null element succeeds there without writing, which leaves an empty
      // object at its position and keeps the later positions right.
      RETURN_IF_FAILED(CoreJSONSerializeAddObject(options, IJSONObjectExPtr(slot), u"", element));
    }
  }
  return S_OK;
}

/// A member written by the value itself, removed again when it holds nothing.
HRESULT WriteValueObject(IPropertySet* options, IJSONObjectEx& target, TextView key,
                         IJSONValueObject& value) {
  if (const IJSONValueCollectionPtr collection{&value}) {
    // Only a collection with elements becomes an array; an empty one falls through to the object
    // form and is dropped if that holds nothing.
    const int32_t count = ValueOf(collection, &IJSONValueCollection::get_Count);
    if (count > 0) return WriteValueCollection(options, target, key, *collection, count);
  }
  const HRESULT written = target.AddValueObject(key, options, &value);
  IJSONObjectPtr member;
  target.TryGetObject(key, &member);
  // A member that does not read back as an object is removed too. The result of the write is still
  // what the caller gets, so S_OK does not prove that the member exists.
  if (!member || ValueOf(member, &IJSONObject::get_MemberCount) == 0) target.RemoveMember(key);
  return written;
}

/// Whether the interface is one of those that the geometry converter reads.
bool IsGeometryLibraryInterface(const GUID& id) {
  static constexpr GUID kKinds[] = {IGeometry::kId,
                                    IPoint::kId,
                                    IEnvelope::kId,
                                    IPolyline::kId,
                                    IPolygon::kId,
                                    IMultipoint::kId,
                                    ISpatialReference::kId,
                                    IGeoTransformation::kId,
                                    IUnit::kId,
                                    ILinearUnit::kId,
                                    IAngularUnit::kId,
                                    IProjectedCoordinateSystem::kId,
                                    IGeographicCoordinateSystem::kId,
                                    IPath::kId};
  // The list has to agree with the branches of ReadGeometryLibraryObject: an interface added here
  // without a branch of its own there is read as a geometry.
  return std::ranges::count(kKinds, id) > 0;
}

HRESULT ReadGeometryLibraryObject(IPropertySet* options, IJSONObjectEx& source, TextView key,
                                  const GUID& interfaceId, IUnknown** object) {
  IJSONObjectPtr member;
  // A missing member is a failure here, whereas ReadFields answers S_OK with a null object for
  // one.
  if (source.TryGetObject(key, &member) != S_OK || !member) return E_FAIL;
  const auto converter = MakeConverter(options);
  if (!converter) return S_OK;

  IUnknownPtr made;
  if (interfaceId == ISpatialReference::kId || interfaceId == IProjectedCoordinateSystem::kId ||
      interfaceId == IGeographicCoordinateSystem::kId) {
    ISpatialReferencePtr reference;
    // The results of the converter's calls are not passed on: a member that it can't read leaves
    // the object null with S_OK, so callers have to test the pointer.
    converter->ToSpatialReference(member, &reference);
    made = reference;
  } else if (interfaceId == IGeoTransformation::kId) {
    IGeoTransformationPtr transformation;
    converter->ToGeoTransformation(member, &transformation);
    made = transformation;
  } else if (interfaceId == IUnit::kId || interfaceId == ILinearUnit::kId ||
             interfaceId == IAngularUnit::kId) {
    IUnitPtr unit;
    if (const IJSONConverterUnitsPtr units{converter}) units->ToUnit(member, &unit);
    made = unit;
  } else {
    IGeometryPtr geometry;
    // Any geometry type is accepted at this point; whether it is the kind asked for is decided by
    // the interface query at the end.
    converter->ToGeometry(member, qeltGeometryAny, VARIANT_FALSE, VARIANT_FALSE, &geometry);
    made = geometry;
  }
  // The query takes a reference of its own for the caller, and the local one is released on
  // return. A geometry of another kind than the one requested leaves the object null.
  if (made) made->QueryInterface(interfaceId, reinterpret_cast<void**>(object));
  return S_OK;
}

/// One field from an object member, or a field collection from an array member.
HRESULT ReadFields(IJSONObjectEx& source, TextView key, const GUID& interfaceId,
                   IUnknown** object) {
  Variant value;
  if (source.TryGetValue(key, &value) != S_OK) return S_OK;

  IUnknownPtr made;
  // The shape of the JSON decides what is built, not the interface asked for; a value that is
  // neither an object nor an array builds nothing.
  if (const auto member = ObjectOf<IJSONObject>(value)) {
    IFieldPtr field;
    RETURN_IF_FAILED(JSONDeserializerKivImpl::ToField(member, &field));
    made = field;
  } else if (const auto elements = ObjectOf<IJSONArray>(value)) {
    const auto fields = CreateObject<IFieldsEdit>(kFieldsClass);
    if (!fields) return REGDB_E_CLASSNOTREG;
    const int32_t count = ValueOf(elements, &IJSONArray::get_Count);
    for (int32_t index = 0; index < count; ++index) {
      IJSONObjectPtr element;
      // Elements that are not objects are skipped, but an object that is no valid field fails the
      // whole collection.
      if (elements->TryGetObject(index, &element) != S_OK) continue;
      IFieldPtr field;
      RETURN_IF_FAILED(JSONDeserializerKivImpl::ToField(element, &field));
      RETURN_IF_FAILED(fields->AddField(field));
    }
    made = fields;
  }
  if (made) made->QueryInterface(interfaceId, reinterpret_cast<void**>(object));
  return S_OK;
}

/// The member as it is, when it already is such an object, or else an object of the named class
/// that reads itself from it.
HRESULT ReadSelfReadingObject(IPropertySet* options, IJSONObjectEx& source, TextView key,
                              TextView typeName, const GUID& interfaceId, IUnknown** object) {
  Variant value;
  source.TryGetValue(key, &value);
  if (const auto held = ObjectOf(value)) {
    // An object that is already held is handed out as it is, so the caller shares it with the
    // source. If it lacks the interface, the typed read below is tried.
    if (SUCCEEDED(held->QueryInterface(interfaceId, reinterpret_cast<void**>(object)))) return S_OK;
  }
  IUnknownPtr made;
  RETURN_IF_FAILED(source.TryGetObjectOfType(key, typeName, options, &made));
  if (made) made->QueryInterface(interfaceId, reinterpret_cast<void**>(object));
  return S_OK;
}

}  // namespace

HRESULT CoreJSONSerializeAddObject(IPropertySet* options, IJSONObjectEx* target, TextView key,
                                   IUnknown* object) {
  if (!target) return E_FAIL;
  if (!object) return S_OK;
  // Has to come before the member is created, because a field collection is written as an array
  // under the key and not as an object.
  if (const IFieldsPtr fields{object}) return WriteFields(options, *target, key, *fields);

  const IJSONValueObjectPtr valueObject(object);
  IJSONObjectExPtr destination = target;
  // With a key, the content goes into a new member object; with an empty key, into the target
  // itself. Value objects are left out because WriteValueObject adds, and may remove, their member
  // itself.
  if (!key.empty() && !valueObject) {
    IJSONObjectPtr member;
    RETURN_IF_FAILED(target->CreateMemberObject(key, &member));
    destination = IJSONObjectExPtr(member);
  }

  // Comes before the tests for library types, so a class that writes itself keeps its own form
  // even if it is also a geometry or a reference.
  if (const IJSONObjectSerializePtr self{object})
    return self->SerializeJSONObject(options, destination);
  if (valueObject) return WriteValueObject(options, *target, key, *valueObject);
  if (const IGeometryPtr geometry{object}) {
    return destination ? WriteGeometry(options, *destination, *geometry) : E_FAIL;
  }
  if (const ISpatialReferencePtr reference{object}) {
    if (!destination) return E_FAIL;
    const auto converter = MakeConverter(options);
    return converter ? converter->QueryJSONSpatialReference(reference, destination)
                     : REGDB_E_CLASSNOTREG;
  }
  if (const IGeoTransformationPtr transformation{object}) {
    if (!destination) return E_FAIL;
    const auto converter = MakeConverter(options);
    return converter ? converter->QueryJSONGeoTransformation(transformation, destination)
                     : REGDB_E_CLASSNOTREG;
  }
  if (const IAffineTransformation2DPtr affine{object}) {
    if (!destination) return E_FAIL;
    const IJSONConverterTransformationsPtr converter(MakeConverter(options));
    return converter ? converter->QueryJSONAffineTransformation(affine, destination)
                     : REGDB_E_CLASSNOTREG;
  }
  if (const IUnitPtr unit{object}) return WriteUnit(options, destination, *unit);
  // An object of no known kind fails; with a key, the member created above remains in the target
  // as an empty object.
  return E_FAIL;
}

HRESULT CoreJSONSerializeGetObject(IPropertySet* options, IJSONObjectEx* source, TextView key,
                                   TextView typeName, const GUID& interfaceId, IUnknown** object) {
  // Cleared before anything else can fail, so the caller does not find an old pointer after an
  // error.
  RETURN_IF_FAILED(ClearOut(object));
  if (!source) return E_FAIL;
  if (IsGeometryLibraryInterface(interfaceId))
    return ReadGeometryLibraryObject(options, *source, key, interfaceId, object);
  if (interfaceId == IField::kId || interfaceId == IFields::kId)
    return ReadFields(*source, key, interfaceId, object);
  // Only this path uses the type name; the two above go by the interface id alone.
  return ReadSelfReadingObject(options, *source, key, typeName, interfaceId, object);
}

}  // namespace CoreJSONSerializationHelpers

// Null input gives S_OK with a null field, so success alone does not mean there is a copy;
// WriteFields tests both. An object that can't be cloned gives E_NOINTERFACE, and so does, by
// COM's rules, a copy that is not a field.
HRESULT CloneAs(IUnknown* object, IField** field) {
  RETURN_IF_FAILED(ClearOut(field));
  if (!object) return S_OK;
  const IClonePtr original(object);
  if (!original) return E_NOINTERFACE;
  IClonePtr copy;
  RETURN_IF_FAILED(original->Clone(&copy));
  if (!copy) return E_FAIL;
  return copy->QueryInterface(IField::kId, reinterpret_cast<void**>(field));
}

}  // namespace morvath
