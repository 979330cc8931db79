#pragma once

#include "morvath/platform/com/hresult.h"

namespace morvath {

/// The extent is empty, or lies beyond the range of degrees and has no projected spatial reference.
inline constexpr HRESULT kErrorExtentNeedsProjection = AsResult(0x80040210);
/// The workspace needs a high-precision spatial reference.
inline constexpr HRESULT kErrorHighPrecisionRequired = AsResult(0x8004030C);
/// The workspace needs a low-precision spatial reference.
inline constexpr HRESULT kErrorLowPrecisionRequired = AsResult(0x8004030D);
/// The geometry is missing or of a kind that cannot be used.
inline constexpr HRESULT kErrorInvalidGeometry = AsResult(0x80040563);
/// The geometry type is not supported.
inline constexpr HRESULT kErrorGeometryTypeNotSupported = AsResult(0x80040901);
/// The class does not store M values.
inline constexpr HRESULT kErrorGeometryHasNoM = AsResult(0x80040903);
/// The class does not store Z values.
inline constexpr HRESULT kErrorGeometryHasNoZ = AsResult(0x80040904);
/// The geometry could not be brought into the spatial reference.
inline constexpr HRESULT kErrorProjectionFailed = AsResult(0x80040908);
/// The spatial references do not match.
inline constexpr HRESULT kErrorSpatialReferenceMismatch = AsResult(0x80041203);
/// The geometry field has no spatial reference.
inline constexpr HRESULT kErrorNoSpatialReference = AsResult(0x80041204);
/// The spatial reference has no M domain and resolution.
inline constexpr HRESULT kErrorNoMPrecision = AsResult(0x80041205);
/// The spatial reference cannot be altered.
inline constexpr HRESULT kErrorCannotAlterSpatialReference = AsResult(0x80041206);
/// An extent is needed to make a low-precision spatial reference.
inline constexpr HRESULT kErrorExtentRequired = AsResult(0x80041208);
/// The spatial reference needed no change.
inline constexpr HRESULT kErrorSpatialReferenceUnchanged = AsResult(0x8004120A);
/// High- and low-precision spatial references cannot be mixed.
inline constexpr HRESULT kErrorPrecisionMismatch = AsResult(0x8004120B);
/// A resolution must be greater than zero.
inline constexpr HRESULT kErrorInvalidResolution = AsResult(0x8004120C);
/// The resolution is not one that the spatial reference can take.
inline constexpr HRESULT kErrorResolutionNotAvailable = AsResult(0x8004120D);
/// The spatial reference has no XY domain and resolution.
inline constexpr HRESULT kErrorNoXYPrecision = AsResult(0x8004120E);
/// The spatial reference has no Z domain and resolution.
inline constexpr HRESULT kErrorNoZPrecision = AsResult(0x80041210);
/// The vertical coordinate systems do not match.
inline constexpr HRESULT kErrorVerticalCoordinateSystemMismatch = AsResult(0x80041211);
/// The geometry of the spatial filter cannot be used in a relation.
inline constexpr HRESULT kErrorSpatialFilterInvalidGeometry = AsResult(0x80041252);

}  // namespace morvath
