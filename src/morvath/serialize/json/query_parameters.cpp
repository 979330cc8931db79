/*
 * Turns the members of a JSON request into settings on a query filter in two phases. ReadRequest
 * collects them into a local QueryRequest, and ApplyRequest runs only once that has succeeded, so
 * a request refused while reading leaves the filter as it was. The public Parse and Construct
 * functions are the steps of the first phase and can also be called alone: they clear their out
 * value, build the result in a local pointer and hand it over at the end. The texts with commas go
 * through Pieces and, for numbers, NumberOf. Failures travel back as HRESULTs, with a message left
 * on the thread where HandleError is used.
 */
#include "morvath/serialize/json/query_parameters.h"

#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "morvath/core/persistence/enum_xml_text.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/geometry_environment.h"
#include "morvath/model/geometry/point.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/json/json_geometry_converter.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/queries/spatial_filter.h"
#include "morvath/model/values/id_sets.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath {

namespace {

/// The pieces between commas, trimmed, without the empty ones.
std::vector<std::string> Pieces(TextView text) {
  std::vector<std::string> pieces;
  const std::string utf8 = ToUtf8(text);
  size_t begin = 0;
  // For " 12, ,7" the ends are 3, 5 and 7, giving "12", nothing and "7". `begin` then becomes 8,
  // past the size of 7, which ends the loop.
  while (begin <= utf8.size()) {
    size_t end = utf8.find(',', begin);
    if (end == std::string::npos) end = utf8.size();
    size_t first = utf8.find_first_not_of(" \t\r\n", begin);
    // The test for 0 keeps `end - 1` from wrapping round when the text is empty or starts with a
    // comma.
    size_t last = utf8.find_last_not_of(" \t\r\n", end == 0 ? 0 : end - 1);
    // Both searches can run out of the current piece, `first` into a later one and `last` into an
    // earlier one. The comparisons with `end` and `first` drop such blank pieces.
    if (first != std::string::npos && first < end && last != std::string::npos && last >= first)
      pieces.push_back(utf8.substr(first, last - first + 1));
    begin = end + 1;
  }
  return pieces;
}

// Accepts a piece only if the number uses all of it and fits the type: as an integer "12" gives
// 12, while "12a" and "1.5" stop early and give nothing. std::from_chars ignores the locale and
// takes no leading plus sign.
template <class Number>
std::optional<Number> NumberOf(const std::string& piece) {
  Number number{};
  const char* end = piece.data() + piece.size();
  const auto [stop, error] = std::from_chars(piece.data(), end, number);
  return error == std::errc() && stop == end ? std::optional(number) : std::nullopt;
}

String Invalid(TextView parameter) { return Format(u"'%s' parameter is invalid.", parameter); }

/// An envelope from four numbers or a point from two. Too few numbers are E_INVALIDARG, so that a
/// query never runs without the spatial filter that it was given.
HRESULT GeometryFromText(TextView text, qeltGeometryType type, IGeometryPtr& geometry) {
  std::vector<double> numbers;
  for (const auto& piece : Pieces(text)) {
    const auto number = NumberOf<double>(piece);
    // One unreadable piece refuses the whole text, unlike ConstructFIDSet, which skips it: a
    // dropped coordinate would shift those after it.
    if (!number) return E_INVALIDARG;
    numbers.push_back(*number);
  }
  if (type == qeltGeometryEnvelope) {
    // Numbers beyond those needed are ignored. "10,20,30,40" becomes PutCoords(10, 20, 30, 40),
    // and "10,20,30" is refused here but would do as a point with 10 and 20.
    if (numbers.size() < 4) return E_INVALIDARG;
    const auto envelope = CreateObject<IEnvelope>(kEnvelopeClass);
    if (!envelope) return E_OUTOFMEMORY;
    RETURN_IF_FAILED(envelope->PutCoords(numbers[0], numbers[1], numbers[2], numbers[3]));
    geometry = IGeometryPtr(envelope);
    return S_OK;
  }
  // Any type but the envelope is read as a point, so the caller must let only these two through,
  // as ParseGeometry does.
  if (numbers.size() < 2) return E_INVALIDARG;
  const auto point = CreateObject<IPoint>(kPointClass);
  if (!point) return E_OUTOFMEMORY;
  RETURN_IF_FAILED(point->PutCoords(numbers[0], numbers[1]));
  geometry = IGeometryPtr(point);
  return S_OK;
}

// The result is null when a new converter can't be created, so callers test it before use.
IJSONConverterGeometryPtr ConverterOr(IJSONConverterGeometry* converter) {
  return converter ? IJSONConverterGeometryPtr(converter)
                   : CreateObject<IJSONConverterGeometry>(kJSONConverterGeometryClass);
}

/// What the request asks for, read in full before the filter is touched.
struct QueryRequest {
  qeltGeometryType geometryType = qeltGeometryEnvelope;
  IGeometryPtr geometry;
  qeltSpatialRelEnum relation = qeltSpatialRelIntersects;
  qeltSearchOrder searchOrder = qeltSearchOrderSpatial;
  BString relationParam, where, outFields, orderByFields;
  bool hasWhere = false, hasOutFields = false;
  bool distinct = false;
  IFIDSetPtr ids;
  ISpatialReferencePtr outSR;
  std::optional<int32_t> offset, count;
};

// Only S_OK counts as found; any other result, even a success code, is treated as if the member
// were absent.
bool TextMember(IJSONObject* request, TextView key, BString& text) {
  return request->TryGetString(key, &text) == S_OK;
}

HRESULT ReadEnumerations(IJSONObject* request, QueryRequest& query) {
  BString text;
  if (TextMember(request, u"spatialRel", text) && !TextView(text).empty()) {
    const HRESULT parsed = JSONHandlerHelpersKIV::ParseSpatialRel(text, &query.relation);
    if (FAILED(parsed)) return JSONHandlerHelpersKIV::HandleError(parsed, Invalid(u"spatialRel"));
  }
  if (TextMember(request, u"searchOrder", text) && !TextView(text).empty()) {
    const HRESULT parsed = JSONHandlerHelpersKIV::ParseSearchOrder(text, &query.searchOrder);
    if (FAILED(parsed)) return JSONHandlerHelpersKIV::HandleError(parsed, Invalid(u"searchOrder"));
  }
  return S_OK;
}

HRESULT ReadRequest(IJSONConverterGeometry* converter, IJSONObject* request,
                    ISpatialReferenceFactory* factory, QueryRequest& query) {
  BString text;
  // The type has to be known before the geometry is read, because it decides whether a text is
  // allowed and how many numbers it needs.
  if (TextMember(request, u"geometryType", text) && !TextView(text).empty()) {
    const HRESULT parsed = JSONHandlerHelpersKIV::ParseGeometryType(text, &query.geometryType);
    if (FAILED(parsed)) return JSONHandlerHelpersKIV::HandleError(parsed, Invalid(u"geometryType"));
  }
  const HRESULT geometry =
      JSONHandlerHelpersKIV::ParseGeometry(converter, request, query.geometryType, &query.geometry);
  // S_FALSE, the answer for a null geometry, isn't a failure: the query goes on with no geometry,
  // and ApplyRequest then leaves the spatial settings alone.
  if (FAILED(geometry)) return JSONHandlerHelpersKIV::HandleError(geometry, Invalid(u"geometry"));
  RETURN_IF_FAILED(ReadEnumerations(request, query));

  TextMember(request, u"relationParam", query.relationParam);
  query.hasWhere = TextMember(request, u"where", query.where);
  VARIANT_BOOL distinct = VARIANT_FALSE;
  query.distinct = request->TryGetBoolean(u"returnDistinctValues", &distinct) == S_OK && distinct;
  // A text with no usable id still gives a set, an empty one, and ApplyRequest tells it apart from
  // an absent member, which leaves `ids` null.
  if (TextMember(request, u"objectIds", text))
    RETURN_IF_FAILED(JSONHandlerHelpersKIV::ConstructFIDSet(text, &query.ids));
  query.hasOutFields = TextMember(request, u"outFields", query.outFields);
  // The output spatial reference alone may be bad without failing the filter: the results then
  // come in the class's own, which they carry with them, and the message stays as the thread's
  // error information.
  if (FAILED(JSONHandlerHelpersKIV::ParseSpatialReference(converter, request, u"outSR", factory,
                                                          &query.outSR))) {
    query.outSR = nullptr;
  }
  TextMember(request, u"orderByFields", query.orderByFields);
  // `number` is shared by both reads, and is copied only after S_OK so that the offset can't leak
  // into the count.
  int32_t number = 0;
  if (request->TryGetInteger(u"resultOffset", &number) == S_OK) query.offset = number;
  if (request->TryGetInteger(u"resultRecordCount", &number) == S_OK) query.count = number;
  return S_OK;
}

// Setters run in order and the first failure returns, with the earlier settings kept. Settings
// that belong to a further interface are applied only if the filter answers to it.
HRESULT ApplyRequest(const QueryRequest& query, TextView shapeField, IQueryFilter* filter) {
  if (query.geometry) {
    if (const ISpatialFilterPtr spatial(filter); spatial) {
      RETURN_IF_FAILED(spatial->putref_Geometry(query.geometry));
      RETURN_IF_FAILED(spatial->put_SearchOrder(query.searchOrder));
      RETURN_IF_FAILED(spatial->put_SpatialRel(query.relation));
      if (query.relation == qeltSpatialRelRelation)
        RETURN_IF_FAILED(spatial->put_SpatialRelDescription(query.relationParam));
    }
  }
  // These three are set even when the request lacks them, so that values from an earlier use of
  // the filter don't survive.
  RETURN_IF_FAILED(filter->putref_OutputSpatialReference(shapeField, query.outSR));
  RETURN_IF_FAILED(
      filter->put_SubFields(query.hasOutFields ? TextView(query.outFields) : TextView()));
  RETURN_IF_FAILED(filter->put_WhereClause(query.hasWhere ? TextView(query.where) : TextView()));
  if (query.ids) {
    if (const IQueryFilterIDSetPtr idSet(filter); idSet)
      RETURN_IF_FAILED(idSet->putref_FIDSet(query.ids));
  }
  const IQueryFilterDefinitionPtr definition(filter);
  if (query.distinct && definition) RETURN_IF_FAILED(definition->put_PrefixClause(u"DISTINCT"));
  const IQueryFilterDefinition2Ptr paged(filter);
  // Ordering and paging both need this interface; a filter without it is finished here, with
  // success.
  if (!paged) return S_OK;
  if (!TextView(query.orderByFields).empty()) {
    RETURN_IF_FAILED(
        paged->put_PostfixClause(String(u"ORDER BY ") + String(TextView(query.orderByFields))));
  }
  // Paging needs a positive count. A count of 10 alone gives SetPagination(0, 10), and with offset
  // 20 it gives (20, 10); an offset alone, a count of 0 or a negative offset sets no paging.
  if (query.count && *query.count > 0 && (!query.offset || *query.offset >= 0))
    RETURN_IF_FAILED(paged->SetPagination(query.offset.value_or(0), *query.count));
  return S_OK;
}

}  // namespace

// `result` comes back unchanged even if the error object can't be created, so callers can return
// this call directly.
HRESULT JSONHandlerHelpersKIV::HandleError(HRESULT result, TextView message) {
  ICreateErrorInfoPtr error;
  if (SUCCEEDED(CreateErrorInfo(&error)) && error) {
    error->SetDescription(message);
    SetErrorInfo(0, IErrorInfoPtr(error));
  }
  return result;
}

// "5, -3, x, 9" gives a set to which 5 and 9 were added. Repeated ids are each passed to Add.
HRESULT JSONHandlerHelpersKIV::ConstructFIDSet(TextView ids, IFIDSet** set) {
  RETURN_IF_FAILED(ClearOut(set));
  const auto created = CreateObject<IFIDSet>(kFIDSetClass);
  if (!created) return E_OUTOFMEMORY;
  // A negative id names no row, so it is passed over rather than failing the whole list.
  for (const auto& piece : Pieces(ids)) {
    if (const auto id = NumberOf<int64_t>(piece); id && *id >= 0)
      RETURN_IF_FAILED(created->Add(*id));
  }
  return Answer(set, created);
}

// Order and repeats are kept: "a, b,,a" adds a, b and a. There is no quoting, so a comma always
// separates.
HRESULT JSONHandlerHelpersKIV::ConstructStringArrayFromCSString(TextView text,
                                                                IStringArray** array) {
  RETURN_IF_FAILED(ClearOut(array));
  const auto created = CreateObject<IStringArray>(kStringArrayClass);
  if (!created) return E_OUTOFMEMORY;
  for (const auto& piece : Pieces(text)) RETURN_IF_FAILED(created->Add(FromUtf8(piece)));
  return Answer(array, created);
}

HRESULT JSONHandlerHelpersKIV::ParseSpatialReference(IJSONConverterGeometry* converter,
                                                     IJSONObject* request, TextView parameter,
                                                     ISpatialReferenceFactory* factory,
                                                     ISpatialReference** reference) {
  if (!request) return E_POINTER;
  RETURN_IF_FAILED(ClearOut(reference));
  VARIANT_BOOL applyVertical = VARIANT_FALSE;
  // The flag stays false when the member can't be read, which makes leaving out the vertical
  // projection the default.
  request->TryGetBoolean(u"applyVCSProjection", &applyVertical);

  ISpatialReferencePtr result;
  HRESULT read = S_OK;
  IJSONObjectPtr object;
  int32_t id = 0;
  if (request->TryGetObject(parameter, &object) == S_OK && object) {
    const auto own = ConverterOr(converter);
    read = own ? own->ToSpatialReference(object, &result) : E_OUTOFMEMORY;
  } else if (request->TryGetInteger(parameter, &id) == S_OK) {
    ISpatialReferenceFactoryPtr own(factory);
    if (!own) own = CreateObject<ISpatialReferenceFactory>(kSpatialReferenceEnvironmentClass);
    read = own ? own->CreateSpatialReference(id, &result) : E_OUTOFMEMORY;
  } else {
    // An absent or null member keeps `read` at S_OK and `result` null, so the caller gets success
    // without a reference.
    VARIANT_BOOL exists = VARIANT_FALSE;
    request->MemberExists(parameter, &exists);
    VARIANT_BOOL null = VARIANT_FALSE;
    request->IsValueNull(parameter, &null);
    if (exists && !null) read = E_INVALIDARG;  // neither an object nor an id
  }
  if (FAILED(read)) return HandleError(read, Invalid(parameter));
  // The projection is only ever switched off here; when the request asks for it, the reference
  // keeps the setting it was created with.
  if (result && !applyVertical) {
    if (const ISpatialReferenceExtensionsPtr extensions(result); extensions)
      extensions->put_ApplyVerticalProjection(VARIANT_FALSE);
  }
  return result ? Answer(reference, result) : S_OK;
}

HRESULT JSONHandlerHelpersKIV::ParseGeometry(IJSONConverterGeometry* converter,
                                             IJSONObject* request, qeltGeometryType type,
                                             IGeometry** geometry) {
  if (!request) return E_INVALIDARG;
  RETURN_IF_FAILED(ClearOut(geometry));
  VARIANT_BOOL null = VARIANT_FALSE;
  // Null is tested first because the member does exist, and the existence checks below would
  // refuse it.
  if (SUCCEEDED(request->IsValueNull(u"geometry", &null)) && null) return S_FALSE;
  IGeometryPtr result;
  IJSONObjectPtr object;
  BString text;
  if (request->TryGetObject(u"geometry", &object) == S_OK && object) {
    // Unlike the query filter, this reads a geometry object only with the caller's converter.
    if (!converter) return E_INVALIDARG;
    RETURN_IF_FAILED(converter->ToGeometry(object, type, VARIANT_FALSE, VARIANT_FALSE, &result));
  } else if (type != qeltGeometryEnvelope && type != qeltGeometryPoint) {
    // A text can't describe the other types, so any member that isn't an object is refused, while
    // an absent one means no geometry.
    VARIANT_BOOL exists = VARIANT_FALSE;
    request->MemberExists(u"geometry", &exists);
    if (exists) return E_INVALIDARG;
  } else if (request->TryGetString(u"geometry", &text) == S_OK) {
    // An empty text counts as no geometry and gives S_OK, not the error for too few numbers.
    if (!TextView(text).empty()) RETURN_IF_FAILED(GeometryFromText(text, type, result));
  } else {
    // A number, a boolean or an array names no geometry, and the query must not run without the
    // spatial filter that it was given.
    VARIANT_BOOL exists = VARIANT_FALSE;
    request->MemberExists(u"geometry", &exists);
    if (exists) return E_INVALIDARG;
  }
  return result ? Answer(geometry, result) : S_OK;
}

HRESULT JSONHandlerHelpersKIV::ParseQueryFilter(IJSONConverterGeometry* converter,
                                                IJSONObject* request,
                                                ISpatialReferenceFactory* factory,
                                                TextView shapeField, IQueryFilter* filter) {
  if (!request || !filter) return E_POINTER;
  // The converter is made up front because ParseGeometry refuses a geometry object without one;
  // the same one then reads the output spatial reference. A null factory can be passed on, since
  // ParseSpatialReference creates its own when it meets an id.
  const auto own = ConverterOr(converter);
  if (!own) return E_OUTOFMEMORY;
  QueryRequest query;
  RETURN_IF_FAILED(ReadRequest(own, request, factory, query));
  return ApplyRequest(query, shapeField, filter);
}

}  // namespace morvath
