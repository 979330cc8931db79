#pragma once

#include "morvath/platform/com/hresult.h"

namespace morvath {

/// The field is not valid.
inline constexpr HRESULT kErrorFieldInvalid = AsResult(0x80040651);
/// The name of the field is not valid.
inline constexpr HRESULT kErrorFieldInvalidName = AsResult(0x80040652);
/// The field was not found.
inline constexpr HRESULT kErrorFieldNotFound = AsResult(0x80040653);
/// A field of that name already exists.
inline constexpr HRESULT kErrorFieldAlreadyExists = AsResult(0x80040654);
/// The type of the field is not valid here.
inline constexpr HRESULT kErrorFieldInvalidType = AsResult(0x80040655);
/// The field is not editable.
inline constexpr HRESULT kErrorFieldNotEditable = AsResult(0x80040658);
/// The field does not accept null values.
inline constexpr HRESULT kErrorFieldNotNullable = AsResult(0x80040659);
/// The geometry field has no geometry definition.
inline constexpr HRESULT kErrorFieldNoGeometryDef = AsResult(0x80040660);
/// The field is a key of a relationship class.
inline constexpr HRESULT kErrorFieldIsRelationshipKey = AsResult(0x80040661);
/// The field is used for editor tracking.
inline constexpr HRESULT kErrorFieldIsEditorTracking = AsResult(0x80040662);
/// The field is the subtype field.
inline constexpr HRESULT kErrorFieldIsSubtypeField = AsResult(0x80040663);
/// The field is the enabled field of a geometric network.
inline constexpr HRESULT kErrorFieldIsNetworkEnabledField = AsResult(0x80040664);
/// The field gives a weight of a geometric network.
inline constexpr HRESULT kErrorFieldIsNetworkWeight = AsResult(0x80040665);
/// The field is the ancillary-role field of a geometric network.
inline constexpr HRESULT kErrorFieldIsNetworkAncillaryRole = AsResult(0x80040666);
/// The field is required.
inline constexpr HRESULT kErrorFieldRequired = AsResult(0x80040667);
/// The alias of the field is too long.
inline constexpr HRESULT kErrorFieldAliasTooLong = AsResult(0x80040668);
/// The field has a domain.
inline constexpr HRESULT kErrorFieldHasDomain = AsResult(0x80040669);
/// The field has a default value.
inline constexpr HRESULT kErrorFieldHasDefaultValue = AsResult(0x8004066A);
/// The field is part of an index.
inline constexpr HRESULT kErrorFieldInIndex = AsResult(0x8004066B);
/// The value is longer than the field allows.
inline constexpr HRESULT kErrorFieldValueTooLong = AsResult(0x8004066C);
/// An attribute rule uses the field.
inline constexpr HRESULT kErrorFieldInAttributeRule = AsResult(0x8004066D);
/// The fields of the class could not be read.
inline constexpr HRESULT kErrorFieldsUnavailable = AsResult(0x80040702);
/// The shape field is not among the fields.
inline constexpr HRESULT kErrorShapeFieldNotFound = AsResult(0x80040703);
/// There is more than one object-id field.
inline constexpr HRESULT kErrorMultipleObjectIdFields = AsResult(0x80040705);
/// There is more than one geometry field.
inline constexpr HRESULT kErrorMultipleGeometryFields = AsResult(0x80040706);
/// Another field has that model name.
inline constexpr HRESULT kErrorFieldModelNameNotUnique = AsResult(0x80040707);
/// At least one field is required.
inline constexpr HRESULT kErrorFieldsEmpty = AsResult(0x8004070A);
/// The fields differ from those of the field group of that name.
inline constexpr HRESULT kErrorFieldGroupMismatch = AsResult(0x800422B5);
/// The text does not name a field type.
inline constexpr HRESULT kErrorFieldTypeUnknown = AsResult(0x80043066);

}  // namespace morvath
