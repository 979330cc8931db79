#pragma once

// Object values of property sets in JSON: field collections, geometries, spatial references,
// transformations, units, and objects that write themselves.
//
// The property set that is written or read doubles as the options of the geometry converter, and
// its "densifyCurves", "writeCurves", "minimizeMarkerGeometryDecimals" and "SkipSpatialRef"
// entries count only when they hold the boolean true.

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IField;
struct IJSONObjectEx;
struct IPropertySet;

namespace CoreJSONSerializationHelpers {

/// Adds `object` under `key`; an empty key writes into `target` itself. A null object adds
/// nothing. E_FAIL for a null target and for an object of no kind written here.
HRESULT CoreJSONSerializeAddObject(IPropertySet* options, IJSONObjectEx* target, TextView key,
                                   IUnknown* object);

/// Reads the member under `key` as an object that answers `interfaceId`; `typeName` names the
/// class of an object that reads itself. `object` stays null when nothing could be read.
/// E_FAIL for a null source.
HRESULT CoreJSONSerializeGetObject(IPropertySet* options, IJSONObjectEx* source, TextView key,
                                   TextView typeName, const GUID& interfaceId, IUnknown** object);

}  // namespace CoreJSONSerializationHelpers

/// A clone of `object` as a field. A null object gives S_OK and null; one that can't be cloned
/// gives E_NOINTERFACE, and a null clone E_FAIL.
HRESULT CloneAs(IUnknown* object, IField** field);

}  // namespace morvath
