#pragma once

#include "morvath/model/enums/geometry_types.h"
#include "morvath/model/enums/query_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IFIDSet;
struct IGeometry;
struct IJSONConverterGeometry;
struct IJSONObject;
struct IQueryFilter;
struct ISpatialReference;
struct ISpatialReferenceFactory;
struct IStringArray;

/// Turns the parameters of a query request into a query filter and its parts. A bad parameter is
/// reported as "'name' parameter is invalid." in the thread's error information.
class JSONHandlerHelpersKIV {
 public:
  /// Reads every parameter first; the filter is changed only when all of them are good. A null
  /// converter or factory is replaced by a new one.
  static HRESULT ParseQueryFilter(IJSONConverterGeometry* converter, IJSONObject* request,
                                  ISpatialReferenceFactory* factory, TextView shapeField,
                                  IQueryFilter* filter);
  /// From an object or a well-known id; none, with S_OK, when the parameter is absent.
  static HRESULT ParseSpatialReference(IJSONConverterGeometry* converter, IJSONObject* request,
                                       TextView parameter, ISpatialReferenceFactory* factory,
                                       ISpatialReference** reference);
  /// "geometry" as an object, or for envelopes and points as a text of numbers. S_FALSE for null;
  /// E_INVALIDARG for a text with too few numbers.
  static HRESULT ParseGeometry(IJSONConverterGeometry* converter, IJSONObject* request,
                               qeltGeometryType type, IGeometry** geometry);

  static HRESULT ConstructFIDSet(TextView ids, IFIDSet** set);
  static HRESULT ConstructStringArrayFromCSString(TextView text, IStringArray** array);
  /// The path of a new temporary file, "rs" and 32 hexadecimal digits in the user's private
  /// temporary folder. Nothing is created.
  static HRESULT GenerateTempFileName(BSTR* path);
  /// Sets `message` as the thread's error information, and returns `result`.
  static HRESULT HandleError(HRESULT result, TextView message);

  // Case doesn't matter. E_INVALIDARG, and the out value unchanged, for an unknown text.
  static HRESULT ParseGeometryType(TextView text, qeltGeometryType* type);
  static HRESULT ParseSpatialRel(TextView text, qeltSpatialRelEnum* relation);
  static HRESULT ParseSearchOrder(TextView text, qeltSearchOrder* order);
};

}  // namespace morvath
