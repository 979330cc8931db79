#pragma once

#include "morvath/platform/com/hresult.h"

namespace morvath {

/// The feature class was not found.
inline constexpr HRESULT kErrorFeatureClassNotFound = AsResult(0x80040401);
/// The feature class belongs to a geometric network.
inline constexpr HRESULT kErrorClassInGeometricNetwork = AsResult(0x80040406);
/// The value of the subtype field is not an integer.
inline constexpr HRESULT kErrorSubtypeValueInvalid = AsResult(0x80040407);
/// The class has no subtype field.
inline constexpr HRESULT kErrorNoSubtypeField = AsResult(0x80040408);
/// A subtype with that code already exists.
inline constexpr HRESULT kErrorSubtypeAlreadyExists = AsResult(0x8004040A);
/// Not every class of the feature dataset can be edited.
inline constexpr HRESULT kErrorClassesNotAllEditable = AsResult(0x8004040B);
/// The subtype field cannot be changed while the class has subtypes.
inline constexpr HRESULT kErrorSubtypeFieldAlreadySet = AsResult(0x8004040C);
/// The subtype code is not valid for the subtype field.
inline constexpr HRESULT kErrorSubtypeCodeInvalid = AsResult(0x8004040D);
/// The class has no subtype with that code.
inline constexpr HRESULT kErrorSubtypeNotFound = AsResult(0x8004040E);
/// A subtype code is required.
inline constexpr HRESULT kErrorSubtypeCodeMissing = AsResult(0x8004040F);
/// The geometry field was not found.
inline constexpr HRESULT kErrorShapeColumnNotFound = AsResult(0x80040411);
/// The feature class belongs to a topology.
inline constexpr HRESULT kErrorClassInTopology = AsResult(0x80040412);
/// A topology rule uses the subtype.
inline constexpr HRESULT kErrorSubtypeInTopologyRule = AsResult(0x80040413);
/// The class extension does not allow the subtype to be deleted.
inline constexpr HRESULT kErrorSubtypeCannotDelete = AsResult(0x80040414);
/// The class extension does not allow the subtype to be added.
inline constexpr HRESULT kErrorSubtypeCannotAdd = AsResult(0x80040415);
/// The class already belongs to the controller dataset.
inline constexpr HRESULT kErrorClassAlreadyInController = AsResult(0x80040417);
/// The geometric network of the feature class could not be opened.
inline constexpr HRESULT kErrorClassNetworkOpenFailed = AsResult(0x80040418);
/// The topology of the feature class could not be opened.
inline constexpr HRESULT kErrorClassTopologyOpenFailed = AsResult(0x80040419);
/// The feature class belongs to a controller dataset.
inline constexpr HRESULT kErrorClassInControllerDataset = AsResult(0x8004041C);
/// The component that makes the objects of the class could not be created.
inline constexpr HRESULT kErrorInstanceClassUnavailable = AsResult(0x80041351);
/// The class extension could not be created.
inline constexpr HRESULT kErrorClassExtensionCreateFailed = AsResult(0x80041352);
/// The class extension could not be initialised.
inline constexpr HRESULT kErrorClassExtensionInitFailed = AsResult(0x80041353);
/// The class can be changed only within an edit session.
inline constexpr HRESULT kErrorClassRequiresEditSession = AsResult(0x80041354);
/// Another class has that model name.
inline constexpr HRESULT kErrorModelNameNotUnique = AsResult(0x80041355);
/// A class of the dataset could not enter the edit session.
inline constexpr HRESULT kErrorClassNotEditable = AsResult(0x80041356);
/// The properties of the class extension could not be read.
inline constexpr HRESULT kErrorExtensionPropertiesUnreadable = AsResult(0x80041357);
/// The class has no definition in the item catalog.
inline constexpr HRESULT kErrorClassHasNoDefinition = AsResult(0x80041358);
/// The controller dataset of the class does not allow the change.
inline constexpr HRESULT kErrorClassControllerForbidsChange = AsResult(0x80041359);
/// This client may not change the class.
inline constexpr HRESULT kErrorClassNotEditableByClient = AsResult(0x80041961);
/// The feature type does not agree with the geometry type.
inline constexpr HRESULT kErrorFeatureTypeGeometryMismatch = AsResult(0x8004295C);
/// The class belongs to a parcel dataset.
inline constexpr HRESULT kErrorClassInParcelDataset = AsResult(0x8004352B);

}  // namespace morvath
