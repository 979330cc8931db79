/*
 * Shares the survey dimensions of a split line out between its pieces, by one of two routes.
 * SplitCOGOAttributes takes both pieces at once: it puts them in line order, takes the ratio of
 * their shape lengths, and lets SplitApportioning write the values and store both features. The
 * other route handles one piece at a time: ProportionCOGOAttributes compares it with the source
 * and keeps the results in a map under the piece's id, and UpdateProportionCOGOAttributes must run
 * afterwards to write them. On both routes lengths scale by a simple ratio, while directions need
 * the whole arc rebuilt from its attributes and new chords measured on it.
 */
#include "morvath/datasets/splitting/cogo_apportioning.h"

#include <cmath>
#include <initializer_list>
#include <limits>
#include <optional>

#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/feature_class_internals.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/enums/dataset_types.h"
#include "morvath/model/geometry/geometry_collections.h"
#include "morvath/model/geometry/geometry_operators.h"
#include "morvath/model/geometry/point.h"
#include "morvath/model/geometry/precision.h"
#include "morvath/model/geometry/segment.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/geometry/units.h"
#include "morvath/model/values/clone.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/services/event_log.h"

namespace morvath {

namespace {

constexpr char16_t kDistanceField[] = u"Distance";
constexpr char16_t kArcLengthField[] = u"ArcLength";
constexpr char16_t kRadiusField[] = u"Radius";
constexpr char16_t kDirectionField[] = u"Direction";
constexpr char16_t kCOGOTypeField[] = u"COGOType";

/// The COGOType of a piece whose dimensions were apportioned.
constexpr int32_t kCOGOTypeApportioned = 3;

// A total length below this counts as zero in SplitApportioning::Run, which protects the division
// there, and a precision below this turns rounding off in RoundToPrecision.
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
// Marks a value that was not worked out. NaN never compares equal, not even to itself, so code
// that looks for this marker has to call std::isnan, as UpdateProportionCOGOAttributes does.
constexpr double kNotComputed = std::numeric_limits<double>::quiet_NaN();

// The stored Direction is a north azimuth in degrees; construction works in polar radians, the
// convention of `ILine::get_Angle` and of the chord direction of an arc.
constexpr auto kStoredDirection = qeltDirectionNorthAzimuth;
constexpr auto kStoredDirectionUnits = qeltDirectionDegrees;
constexpr auto kGeometricDirection = qeltDirectionPolar;
constexpr auto kGeometricDirectionUnits = qeltDirectionRadians;

void LogFailedRead(const GUID& interfaceId, HRESULT result) {
  if (!EventLog::IsEnabled()) return;
  // The braced text of a GUID takes 38 characters and a terminator, so it fits in this buffer.
  constexpr int32_t kBufferLength = 40;
  char16_t id[kBufferLength] = {};
  QELT_StringFromGUID2(interfaceId, id, kBufferLength);
  EventLog::Write(
      EventLog::kDebug,
      Format(u"Editing HRESULT encountered in COMReadImpl.: Interface = %s HRESULT = %d",
             TextView(id), static_cast<int32_t>(result)));
}

}  // namespace

namespace COGOUtil {

/// Reads one property of a geometry or feature through `Interface`. A failure, or an object that
/// lacks the interface, is logged and leaves `value` as it was, and the caller goes on.
template <class Interface, class Pointer, class Value, class... Parameters, class... Arguments>
void COMReadImpl(const Pointer& object, HRESULT (Interface::*read)(Parameters...), Value& value,
                 const Arguments&... arguments) {
  const ComPtr<Interface> target(object);
  // The call answers into a local, so a method that fails after touching its out parameter can't
  // disturb the caller's variable. Callers rely on this: what they put in the variable beforehand
  // is their answer for failure, such as a radius of 0, a null point or a precision of -1.
  Value answer{};
  // The out parameter has to be the last one of the method read, because the extra arguments are
  // passed ahead of it.
  const HRESULT result = target ? (target.Get()->*read)(arguments..., &answer) : E_NOINTERFACE;
  if (FAILED(result)) return LogFailedRead(Interface::kId, result);
  value = std::move(answer);
}

namespace {

bool IsEmptyGeometry(IGeometry* geometry) {
  // Starts as true so that the doubtful cases count as empty: a null geometry and a failed call
  // both give true, and callers need only one test before they use the shape.
  VARIANT_BOOL empty = VARIANT_TRUE;
  return !geometry || FAILED(geometry->get_IsEmpty(&empty)) || empty;
}

bool IsEqualPoint(IPoint* first, IPoint* second) {
  // Stays false when the comparison can't be made. DirectionOfPiece then locates the piece's start
  // along the whole line instead of taking it for the line's own start, which still gives a usable
  // point.
  VARIANT_BOOL equal = VARIANT_FALSE;
  COMReadImpl(first, &IClone::IsEqual, equal, IClonePtr(second).Get());
  return equal;
}

/// Whether the catalog definition of the table says that it keeps COGO dimensions.
bool IsCOGOEnabled(ITable* table) {
  const IDECOGOEnabledPtr definition(
      ObjectOf(IDatasetImplPtr(table), &IDatasetImpl::get_CatalogDefinition));
  return FlagOf(definition, &IDECOGOEnabled::get_IsCOGOEnabled);
}

// A failed read shows only as a null pointer, without an HRESULT. ReadPiece tests for that, and
// GetDirectionBetweenPoints turns a null point down with E_INVALIDARG.
IPointPtr FromPointOf(ICurve* curve) {
  IPointPtr point;
  COMReadImpl(curve, &ICurve::get_FromPoint, point);
  return point;
}

IPointPtr ToPointOf(ICurve* curve) {
  IPointPtr point;
  COMReadImpl(curve, &ICurve::get_ToPoint, point);
  return point;
}

ISpatialReferencePtr SpatialReferenceOf(IGeometry* geometry) {
  ISpatialReferencePtr reference;
  COMReadImpl(geometry, &IGeometry::get_SpatialReference, reference);
  return reference;
}

/// The radius of the curve's first segment, an arc, negative when the arc runs counter-clockwise.
/// Null when there is no such arc; a radius that can't be read is 0.
std::optional<double> SignedRadiusOfFirstArc(ICurve* curve) {
  ISegmentPtr segment;
  COMReadImpl(curve, &ISegmentCollection::get_Segment, segment, int32_t{0});
  const ICircularArcPtr arc(segment);
  if (!arc) return std::nullopt;
  double radius = 0;
  VARIANT_BOOL counterClockwise = VARIANT_FALSE;
  COMReadImpl(arc, &ICircularArc::get_Radius, radius);
  COMReadImpl(arc, &ICircularArc::get_IsCounterClockwise, counterClockwise);
  return counterClockwise ? -radius : radius;
}

/// Converts a stored direction into the one that geometry takes.
HRESULT ToGeometricDirection(IAngularConverter& converter, double stored, double* geometric) {
  // The converter holds one angle between the two calls, so the angle must be set before it is
  // read. Azimuths run clockwise from north and polar angles counter-clockwise from east: a stored
  // 90 degrees, due east, becomes 0 radians, and a stored 0, due north, becomes pi/2.
  RETURN_IF_FAILED(converter.SetAngle(stored, kStoredDirection, kStoredDirectionUnits));
  return converter.GetAngle(kGeometricDirection, kGeometricDirectionUnits, geometric);
}

/// The arc of the whole line as its attributes describe it, from `from`: a negative radius runs
/// counter-clockwise. `reference` may be null.
HRESULT ConstructArc(IPoint* from, double geometricDirection, double radius, double arcLength,
                     ISpatialReference* reference, ICurvePtr& arc) {
  const auto segment = CreateObject<ISegment>(kCircularArcClass);
  const IConstructCircularArcPtr construction(segment);
  if (!construction) return E_UNEXPECTED;
  if (reference) RETURN_IF_FAILED(segment->putref_SpatialReference(reference));
  // The sign of the radius goes into the counter-clockwise flag and the size goes in separately,
  // so -50 builds a counter-clockwise arc of radius 50. The direction is that of the chord from
  // the start to the end of the whole arc, not of the tangent at the start.
  RETURN_IF_FAILED(construction->ConstructFromChordDirection(
      from, geometricDirection, ToVariantBool(radius < 0), std::abs(radius), arcLength));
  arc = segment;
  return S_OK;
}

HRESULT PointAtRatio(ICurve& curve, qeltSegmentExtension extension, double ratio,
                     IPointPtr& point) {
  point = CreateObject<IPoint>(kPointClass);
  if (!point) return E_UNEXPECTED;
  // VARIANT_TRUE makes the distance a fraction of the curve's length: 0.25 is the point a quarter
  // of the way along, whatever units the curve is in.
  return curve.QueryPoint(extension, ratio, VARIANT_TRUE, point);
}

// Stops at the first lookup that fails. A field that is merely absent can leave -1 in its index
// without a failure, so callers that need the field must test for -1 themselves.
HRESULT FindFields(ITable& table, std::initializer_list<std::pair<TextView, int32_t*>> fields) {
  for (const auto& [name, index] : fields) RETURN_IF_FAILED(table.FindField(name, index));
  return S_OK;
}

// Accepts VT_R8 alone. Null, empty, integer and single-precision values all count as no dimension,
// and only after this test may `dblVal` be read.
bool HasDouble(const Variant& value) { return value.vt == VT_R8; }

/// The value of a field; empty when it can't be read.
Variant ValueOrEmpty(IFeature& feature, int32_t index) {
  Variant value;
  if (FAILED(feature.get_Value(index, &value))) value.Clear();
  return value;
}

}  // namespace

/// Takes the set's next member. E_UNEXPECTED when the set answers anything but S_OK, or the member
/// is no feature.
HRESULT NextFeatureFromSet(ISet& features, IFeature** feature) {
  if (!feature) return E_POINTER;
  IUnknownPtr member;
  if (features.Next(&member) != S_OK) return E_UNEXPECTED;
  const IFeaturePtr next(member);
  if (!next) return E_UNEXPECTED;
  return Answer(feature, next);
}

double RoundToPrecision(double value, double precision) {
  // A precision of 0, which QueryDoubleValue gives for a missing spatial reference, ends here, so
  // the value comes back unrounded. This also keeps zero and negative numbers out of the logarithm
  // below.
  if (value < 0 || precision < kEpsilon) return value;
  if (precision < 1) {
    // The precision counts only by its power of ten. For 0.003 the logarithm is about -2.52, its
    // floor -3 and the scale 1000, so 12.34567 becomes 12 + trunc(345.67 + 0.5) / 1000 = 12.346.
    // Only the fraction is scaled; one that rounds up to 1 carries over, so 5.9996 gives 6.
    const double scale = std::pow(10.0, -std::floor(std::log10(precision)));
    double whole = 0;
    const double fraction = std::modf(value, &whole);
    return whole + std::trunc(fraction * scale + 0.5) / scale;
  }
  // With a precision of 25 the step is 10, and 1237 becomes trunc(123.7 + 0.5) * 10 = 1240.
  const double step = std::pow(10.0, std::floor(std::log10(precision)));
  return std::trunc(value / step + 0.5) * step;
}

/// The stored direction from one point to another; NaN, with S_OK, when they are one point.
HRESULT GetDirectionBetweenPoints(IAngularConverter* converter, IPoint* from, IPoint* to,
                                  double* direction) {
  if (!converter || !from || !to) return E_INVALIDARG;
  if (!direction) return E_POINTER;
  *direction = kNotComputed;
  if (IsEmptyGeometry(from) || IsEmptyGeometry(to)) return E_UNEXPECTED;
  // Two equal points have no direction between them, so the answer stays NaN. This is tested
  // before the spatial reference is asked for, so equal points succeed even without one.
  if (IsEqualPoint(from, to)) return S_OK;
  const ISpatialReferencePtr reference = SpatialReferenceOf(from);
  if (!reference) return E_UNEXPECTED;

  const auto line = CreateObject<ILine>(kLineClass);
  if (!line) return E_UNEXPECTED;
  RETURN_IF_FAILED(line->putref_SpatialReference(reference));
  RETURN_IF_FAILED(line->PutCoords(from, to));
  double angle = 0;
  COMReadImpl(line, &ILine::get_Angle, angle);
  // The converter takes any finite angle, and the angle of a line is one.
  converter->SetAngle(angle, kGeometricDirection, kGeometricDirectionUnits);
  converter->GetAngle(kStoredDirection, kStoredDirectionUnits, direction);
  return S_OK;
}

/// The precision of a spatial reference: its XY tolerance. 0 for none.
double QueryDoubleValue(ISpatialReference* reference) {
  double precision = 0;
  if (reference)
    COMReadImpl(reference, &ISpatialReferenceToleranceInfo::get_XYTolerance, precision);
  return precision;
}

HRESULT GetGeometryType(IFeature* feature, qeltGeometryType* type) {
  if (!feature) return E_INVALIDARG;
  if (!type) return E_POINTER;
  *type = qeltGeometryNull;

  IGeometryPtr shape;
  RETURN_IF_FAILED(feature->get_Shape(&shape));
  if (IsEmptyGeometry(shape)) return E_UNEXPECTED;
  const ISegmentCollectionPtr segments(shape);
  // The first segment speaks for the whole shape: a line followed by arcs is reported as a line,
  // and the callers then apportion it by its Distance.
  int32_t count = 0;
  if (!segments || FAILED(segments->get_SegmentCount(&count)) || count < 1) return E_UNEXPECTED;
  ISegmentPtr first;
  COMReadImpl(segments, &ISegmentCollection::get_Segment, first, int32_t{0});
  if (!first) return E_UNEXPECTED;
  return first->get_GeometryType(type);
}

// ---- Apportioning the two pieces of a split

namespace {

/// One piece of the split, with what the apportioning reads of its shape.
struct Piece {
  IFeaturePtr feature;
  ICurvePtr curve;
  IPointPtr from;
  IPointPtr to;
  double length = 0;
};

HRESULT ReadPiece(IFeaturePtr feature, Piece& piece) {
  piece.feature = std::move(feature);
  IGeometryPtr shape;
  RETURN_IF_FAILED(piece.feature->get_Shape(&shape));
  piece.curve = ICurvePtr(shape);
  if (!piece.curve) return E_UNEXPECTED;
  piece.from = FromPointOf(piece.curve);
  piece.to = ToPointOf(piece.curve);
  // The end points come from reads that swallow their failures, so a null here is the only sign
  // that one went wrong. Without this test OrderPieces and the arc construction would be handed
  // null points.
  if (!piece.from || !piece.to) return E_UNEXPECTED;
  return S_OK;
}

double DistanceBetween(IProximityOperator& from, IPoint* to, HRESULT& result) {
  double distance = 0;
  // The result is passed from call to call: after one failure the next measurement is skipped, and
  // OrderPieces checks once for both.
  if (SUCCEEDED(result)) result = from.ReturnDistance(to, &distance);
  return distance;
}

/// Puts the pieces in the order of the line: the one that ends nearer the other's start first.
HRESULT OrderPieces(Piece& first, Piece& second) {
  const IProximityOperatorPtr firstEnd(first.to), secondEnd(second.to);
  if (!firstEnd || !secondEnd) return E_UNEXPECTED;
  HRESULT result = S_OK;
  // Take pieces that run from 0 to 40 and from 40 to 100. In that order `forward` is 0 and
  // `backward` is 100, so they stay; handed over the other way round, the distances change places
  // and the pieces are swapped. On a closed line both distances can be 0, and the given order
  // stands.
  const double forward = DistanceBetween(*firstEnd, second.from, result);
  const double backward = DistanceBetween(*secondEnd, first.from, result);
  RETURN_IF_FAILED(result);
  if (forward > backward) std::swap(first, second);
  return S_OK;
}

/// The split of a dimension between the pieces, rounded when the precision is above 0.
std::pair<double, double> Apportion(double whole, double ratio, double precision) {
  const double first = whole * ratio;
  // The second share is what the first leaves over, so the unrounded shares add up to the whole.
  // With a whole of 100.02 and a ratio of 0.3 they are 30.006 and 70.014; a precision of 0.01
  // makes them 30.01 and 70.01.
  const double second = whole - first;
  if (!(precision > 0)) return {first, second};
  return {RoundToPrecision(first, precision), RoundToPrecision(second, precision)};
}

/// Apportions one of a class's dimensions, and tells what was written.
class SplitApportioning {
 public:
  // Keeps references to the table and both pieces, so they must outlive the object. The pieces
  // must already be in line order with their lengths filled in, since the ratio, the start of the
  // arc and the choice of which piece gets which value all depend on it.
  SplitApportioning(ITable& table, Piece& first, Piece& second)
      : table_(table), first_(first), second_(second) {}

  HRESULT Run(qeltGeometryType segmentType, int32_t cogoTypeIndex) {
    const double total = first_.length + second_.length;
    if (total < kEpsilon) return E_UNEXPECTED;
    // The ratio comes from the lengths of the shapes, not from the stored dimensions: pieces of 30
    // and 70 give 0.3, and the stored Distance or ArcLength is then divided in that proportion
    // even if it differs from 100.
    ratio_ = first_.length / total;
    total_ = total;
    reference_ = SpatialReferenceOf(first_.curve);
    if (!reference_) return E_UNEXPECTED;
    COMReadImpl(reference_, &ISpatialReferenceToleranceInfo::get_XYTolerance, precision_);

    RETURN_IF_FAILED(segmentType == qeltGeometryLine ? ApportionDistance() : ApportionArc());
    // Null dimensions come back as S_FALSE, which is no failure and so passes the check above.
    // When nothing was written, the features are neither marked nor stored.
    if (!written_) return S_OK;
    if (cogoTypeIndex != -1) {
      RETURN_IF_FAILED(first_.feature->put_Value(cogoTypeIndex, Variant(kCOGOTypeApportioned)));
      RETURN_IF_FAILED(second_.feature->put_Value(cogoTypeIndex, Variant(kCOGOTypeApportioned)));
    }
    RETURN_IF_FAILED(first_.feature->Store());
    return second_.feature->Store();
  }

 private:
  HRESULT IndexOf(TextView name, int32_t* index) {
    RETURN_IF_FAILED(table_.FindField(name, index));
    return *index == -1 ? E_UNEXPECTED : S_OK;
  }

  /// A double of the first piece; S_FALSE when it is null.
  HRESULT ReadDouble(int32_t index, double* value) {
    Variant stored;
    // The first piece still carries the values it inherited from the whole line, so this is where
    // the whole's dimension is found. It has to be read before WriteShares replaces it with a
    // share.
    RETURN_IF_FAILED(first_.feature->get_Value(index, &stored));
    if (stored.IsNull()) return S_FALSE;
    if (!HasDouble(stored)) return E_UNEXPECTED;
    *value = stored.dblVal;
    return S_OK;
  }

  HRESULT WriteShares(int32_t index, double whole) {
    const auto [first, second] = Apportion(whole, ratio_, precision_);
    RETURN_IF_FAILED(first_.feature->put_Value(index, Variant(first)));
    RETURN_IF_FAILED(second_.feature->put_Value(index, Variant(second)));
    written_ = true;
    return S_OK;
  }

  HRESULT ApportionDistance() {
    int32_t index = -1;
    RETURN_IF_FAILED(IndexOf(kDistanceField, &index));
    double distance = 0;
    const HRESULT read = ReadDouble(index, &distance);
    if (read != S_OK) return read;
    return WriteShares(index, distance);
  }

  HRESULT ApportionArc() {
    int32_t arcLengthIndex = -1, directionIndex = -1, radiusIndex = -1;
    RETURN_IF_FAILED(IndexOf(kArcLengthField, &arcLengthIndex));
    RETURN_IF_FAILED(IndexOf(kDirectionField, &directionIndex));
    RETURN_IF_FAILED(IndexOf(kRadiusField, &radiusIndex));

    // Preset to the combined shape length, which ReadDouble leaves alone when the field is null.
    // The arc can then still be rebuilt, while the ArcLength fields stay null.
    double arcLength = total_;
    const HRESULT arcLengthRead = ReadDouble(arcLengthIndex, &arcLength);
    RETURN_IF_FAILED(arcLengthRead);
    if (arcLengthRead == S_OK) RETURN_IF_FAILED(WriteShares(arcLengthIndex, arcLength));

    double direction = 0;
    const HRESULT directionRead = ReadDouble(directionIndex, &direction);
    // A null Direction ends the work with S_FALSE, but shares of the arc length written above
    // still count: `written_` is set by then, and Run goes on to store them.
    if (directionRead != S_OK) return directionRead;
    // Passes the arc length of the whole, not the share just written, because the whole arc is
    // what gets rebuilt. The Radius fields are only read, as both pieces of an arc keep its
    // radius.
    return RedoDirections(direction, arcLength, radiusIndex, directionIndex);
  }

  /// The radius that the first piece has, or else that of its arc, negative counter-clockwise.
  HRESULT SignedRadius(int32_t radiusIndex, double* radius) {
    Variant stored;
    RETURN_IF_FAILED(first_.feature->get_Value(radiusIndex, &stored));
    if (!stored.IsNull()) {
      const std::optional<double> value = ToDouble(stored);
      if (!value) return E_UNEXPECTED;
      *radius = *value;
      return S_OK;
    }
    const std::optional<double> arcRadius = SignedRadiusOfFirstArc(first_.curve);
    if (!arcRadius) return E_UNEXPECTED;
    *radius = *arcRadius;
    return S_OK;
  }

  /// Builds the whole arc again from the first piece's start, and takes the pieces' chords on it.
  HRESULT RedoDirections(double direction, double arcLength, int32_t radiusIndex,
                         int32_t directionIndex) {
    double radius = 0;
    RETURN_IF_FAILED(SignedRadius(radiusIndex, &radius));
    const auto converter = CreateObject<IAngularConverter>(kAngularConverterClass);
    if (!converter) return E_UNEXPECTED;
    double geometric = 0;
    RETURN_IF_FAILED(ToGeometricDirection(*converter, direction, &geometric));
    ICurvePtr arc;
    // The first piece's start is the start of the whole line only because OrderPieces has run;
    // with the pieces reversed, the arc would begin at the split point.
    RETURN_IF_FAILED(ConstructArc(first_.from, geometric, radius, arcLength, reference_, arc));

    IPointPtr split;
    // Each piece has a chord of its own that differs from the whole's. Take a clockwise quarter
    // circle of radius 100, 157.08 long, with a chord at azimuth 90, split in the middle: the
    // first piece's chord lies at 67.5 degrees and the second's at 112.5.
    RETURN_IF_FAILED(PointAtRatio(*arc, qeltNoExtension, ratio_, split));
    double firstDirection = kNotComputed, secondDirection = kNotComputed;
    RETURN_IF_FAILED(
        GetDirectionBetweenPoints(converter, FromPointOf(arc), split, &firstDirection));
    RETURN_IF_FAILED(GetDirectionBetweenPoints(converter, split, ToPointOf(arc), &secondDirection));
    RETURN_IF_FAILED(first_.feature->put_Value(directionIndex, Variant(firstDirection)));
    RETURN_IF_FAILED(second_.feature->put_Value(directionIndex, Variant(secondDirection)));
    written_ = true;
    return S_OK;
  }

  ITable& table_;
  Piece& first_;
  Piece& second_;
  double ratio_ = 0;
  double total_ = 0;
  ISpatialReferencePtr reference_;
  double precision_ = -1;  ///< stays so when the reference has no tolerance
  bool written_ = false;
};

/// The index of "COGOType" when a parcel dataset controls the class, else -1.
HRESULT ParcelCOGOTypeIndex(ITable& table, int32_t* index) {
  *index = -1;
  // A table without this interface is treated as one that no parcel dataset controls: the index
  // stays -1, the dimensions are still apportioned, and COGOType is left alone.
  const ITableImplPtr internals(&table);
  if (!internals) return S_OK;
  auto controller = qeltDTNone;
  RETURN_IF_FAILED(internals->get_SecondaryControllerDatasetType(&controller));
  return controller == qeltDTParcelDataset ? table.FindField(kCOGOTypeField, index) : S_OK;
}

}  // namespace

HRESULT SplitCOGOAttributes(ISet* features) {
  if (!features) return E_POINTER;
  int32_t count = 0;
  RETURN_IF_FAILED(features->get_Count(&count));
  if (count < 2) return E_INVALIDARG;
  // The set keeps a position of its own, so it is rewound before the two reads. Members after the
  // second are not looked at.
  RETURN_IF_FAILED(features->Reset());
  IFeaturePtr a, b;
  RETURN_IF_FAILED(NextFeatureFromSet(*features, &a));
  RETURN_IF_FAILED(NextFeatureFromSet(*features, &b));

  ITablePtr table;
  // The table, its field indexes and the segment type are all taken from this one feature and used
  // for both, so the two pieces must belong to the same class.
  RETURN_IF_FAILED(a->get_Table(&table));
  const IFeatureClassPtr lines(table);
  if (!lines) return E_UNEXPECTED;
  auto shapeType = qeltGeometryNull;
  RETURN_IF_FAILED(lines->get_ShapeType(&shapeType));
  if (shapeType != qeltGeometryPolyline || !IsCOGOEnabled(table)) return S_OK;
  auto segmentType = qeltGeometryNull;
  RETURN_IF_FAILED(GetGeometryType(a, &segmentType));
  if (segmentType != qeltGeometryLine && segmentType != qeltGeometryCircularArc) return S_OK;
  int32_t cogoTypeIndex = -1;
  RETURN_IF_FAILED(ParcelCOGOTypeIndex(*table, &cogoTypeIndex));

  Piece first, second;
  RETURN_IF_FAILED(ReadPiece(a, first));
  RETURN_IF_FAILED(ReadPiece(b, second));
  RETURN_IF_FAILED(OrderPieces(first, second));
  RETURN_IF_FAILED(first.curve->get_Length(&first.length));
  RETURN_IF_FAILED(second.curve->get_Length(&second.length));
  return SplitApportioning(*table, first, second).Run(segmentType, cogoTypeIndex);
}

// ---- The two-step form

namespace {

/// Works out the new values of one piece from the feature it was split from.
class PieceProportioning {
 public:
  PieceProportioning(IFeature& source, IFeature& part, ITable& table)
      : source_(source), part_(part), table_(table) {}

  /// False when nothing is to be recorded.
  bool Run(COGOProportionAttributes& record) {
    auto segmentType = qeltGeometryNull;
    if (FAILED(GetGeometryType(&source_, &segmentType))) return false;
    if (FAILED(FindFields(table_, {{kArcLengthField, &arcLengthIndex_},
                                   {kDirectionField, &directionIndex_},
                                   {kRadiusField, &radiusIndex_},
                                   {kDistanceField, &distanceIndex_}}))) {
      return false;
    }
    // The interface pointer is used without a test here; ProportionCOGOAttributes has made sure
    // that the table supports it before it creates this object.
    if (FAILED(IFeatureClassImplPtr(&table_)->get_LengthFieldIndex(&lengthIndex_))) return false;
    // COGOType is optional, unlike the lookups above: without it the dimensions are still worked
    // out, and the two methods that deal with the type do nothing.
    if (FAILED(table_.FindField(kCOGOTypeField, &cogoTypeIndex_))) cogoTypeIndex_ = -1;

    switch (segmentType) {
      case qeltGeometryLine:
        return ProportionLine(record);
      case qeltGeometryCircularArc:
        return ProportionArc(record);
      default:
        return false;
    }
  }

 private:
  /// Gives the piece the source's COGOType, which the record keeps unless it is changed later.
  void CopyCOGOType(COGOProportionAttributes& record) {
    if (cogoTypeIndex_ == -1) return;
    Variant type = ValueOrEmpty(source_, cogoTypeIndex_);
    part_.put_Value(cogoTypeIndex_, type);
    record.cogoType = std::move(type);
  }

  void MarkApportioned(COGOProportionAttributes& record) const {
    if (cogoTypeIndex_ != -1) record.cogoType = Variant(kCOGOTypeApportioned);
  }

  /// The share of the source's length that the piece has; 1 when the source had none.
  static double ShareOf(const Variant& sourceLength, const Variant& partLength) {
    return sourceLength.dblVal == 0 ? 1.0 : partLength.dblVal / sourceLength.dblVal;
  }

  static ICurvePtr ShapeCopyOf(IFeature& feature) {
    IGeometryPtr shape;
    COMReadImpl(&feature, &IFeature::get_ShapeCopy, shape);
    return ICurvePtr(shape);
  }

  bool ProportionLine(COGOProportionAttributes& record) {
    const Variant distance = ValueOrEmpty(source_, distanceIndex_);
    const Variant sourceLength = ValueOrEmpty(source_, lengthIndex_);
    const Variant partLength = ValueOrEmpty(part_, lengthIndex_);
    // Without all three numbers there is no share to take. The piece still receives the source's
    // COGOType directly, although nothing goes into the map for it.
    if (!HasDouble(distance) || !HasDouble(sourceLength) || !HasDouble(partLength)) {
      CopyCOGOType(record);
      return false;
    }
    IGeometryPtr shape;
    COMReadImpl(&source_, &IFeature::get_ShapeCopy, shape);
    const double precision = QueryDoubleValue(shape ? SpatialReferenceOf(shape) : nullptr);
    // The share comes from the length fields of the two features, so the piece's must already be
    // up to date. With lengths of 200 and 50 the share is 0.25, and a Distance of 199.8 becomes
    // 49.95.
    const double share = ShareOf(sourceLength, partLength);
    record.distance = RoundToPrecision(share * distance.dblVal, precision);
    CopyCOGOType(record);
    // A share of exactly 1 means that the piece is as long as the source, or that the source's
    // length is 0; its Distance was not divided, so it keeps the source's type.
    if (share != 1.0) MarkApportioned(record);
    return true;
  }

  bool ProportionArc(COGOProportionAttributes& record) {
    const Variant arcLength = ValueOrEmpty(source_, arcLengthIndex_);
    const Variant sourceLength = ValueOrEmpty(source_, lengthIndex_);
    const Variant partLength = ValueOrEmpty(part_, lengthIndex_);
    if (!HasDouble(sourceLength) || !HasDouble(partLength)) {
      CopyCOGOType(record);
      return false;
    }
    const ICurvePtr whole = ShapeCopyOf(source_), piece = ShapeCopyOf(part_);
    if (!whole || !piece) return false;
    const double precision = QueryDoubleValue(SpatialReferenceOf(whole));

    double length = 0;
    if (HasDouble(arcLength)) {
      // The stored arc length is preferred, with the length of the shape as a substitute. The
      // substitute serves only to rebuild the arc and is not recorded as an ArcLength.
      length = arcLength.dblVal;
    } else if (FAILED(whole->get_Length(&length))) {
      return false;
    }
    const double share = ShareOf(sourceLength, partLength);
    // Remembers that some value differs from the source's. It has to outlast the arc length step,
    // because the second CopyCOGOType below puts the source's type back into the record and the
    // mark must then be set again.
    bool changed = false;
    if (HasDouble(arcLength)) {
      record.arcLength = RoundToPrecision(share * length, precision);
      CopyCOGOType(record);
      if (share != 1.0) {
        changed = true;
        MarkApportioned(record);
      }
    }

    const Variant direction = ValueOrEmpty(source_, directionIndex_);
    if (!HasDouble(direction)) return true;
    const std::optional<double> newDirection =
        DirectionOfPiece(direction.dblVal, length, *whole, *piece, changed);
    if (!newDirection) return false;
    record.direction = *newDirection;
    CopyCOGOType(record);
    if (changed || *newDirection != direction.dblVal) MarkApportioned(record);
    return true;
  }

  /// The stored direction of the piece's chord on the arc that the source's attributes describe.
  std::optional<double> DirectionOfPiece(double direction, double arcLength, ICurve& whole,
                                         ICurve& piece, bool& changed) {
    const auto converter = CreateObject<IAngularConverter>(kAngularConverterClass);
    if (!converter) return std::nullopt;
    double geometric = 0;
    if (FAILED(ToGeometricDirection(*converter, direction, &geometric))) return std::nullopt;

    double radius = 0;
    const Variant storedRadius = ValueOrEmpty(source_, radiusIndex_);
    if (HasDouble(storedRadius)) {
      radius = storedRadius.dblVal;
    } else {
      // The radius now comes from the shape instead of the attributes, which is enough for the
      // piece to be marked as apportioned.
      changed = true;
      radius = SignedRadiusOfFirstArc(&whole).value_or(0);
    }
    const IPointPtr wholeFrom = FromPointOf(&whole);
    ICurvePtr arc;
    if (FAILED(ConstructArc(wholeFrom, geometric, radius, arcLength, nullptr, arc))) {
      return std::nullopt;
    }

    IPointPtr chordFrom, chordTo;
    const IPointPtr pieceFrom = FromPointOf(&piece), pieceTo = ToPointOf(&piece);
    // The source's shape and the arc rebuilt from its attributes need not coincide, so points are
    // carried over by their ratio along the curve. A piece that begins where the whole does skips
    // this for its start and takes the arc's own start point.
    if (IsEqualPoint(wholeFrom, pieceFrom)) {
      chordFrom = FromPointOf(arc);
      if (FAILED(PointOnArc(whole, pieceTo, *arc, chordTo))) return std::nullopt;
    } else {
      if (FAILED(PointOnArc(whole, pieceFrom, *arc, chordFrom))) return std::nullopt;
      if (FAILED(PointOnArc(whole, pieceTo, *arc, chordTo))) return std::nullopt;
    }

    const auto chord = CreateObject<ILine>(kLineClass);
    if (!chord || FAILED(chord->PutCoords(chordFrom, chordTo))) return std::nullopt;
    double angle = 0;
    COMReadImpl(chord, &ILine::get_Angle, angle);
    double stored = kNotComputed;
    converter->SetAngle(angle, kGeometricDirection, kGeometricDirectionUnits);
    converter->GetAngle(kStoredDirection, kStoredDirectionUnits, &stored);
    return stored;
  }

  /// The point of the constructed arc at the ratio at which `point` lies along the whole.
  static HRESULT PointOnArc(ICurve& whole, IPoint* point, ICurve& arc, IPointPtr& onArc) {
    double ratio = 0;
    // Gets the position as a fraction: a point 40 along a shape of length 100 gives 0.4, which is
    // 39.6 along a rebuilt arc of length 99. The null arguments are outputs that aren't needed.
    RETURN_IF_FAILED(
        whole.QueryPointAndDistance(point, VARIANT_TRUE, nullptr, &ratio, nullptr, nullptr));
    // Extension at both ends lets a ratio slightly outside 0 to 1 still yield a point.
    // SplitApportioning needs none, since its ratio can't leave that range.
    return PointAtRatio(arc, qeltExtendAtBothEnds, ratio, onArc);
  }

  IFeature& source_;
  IFeature& part_;
  ITable& table_;
  int32_t arcLengthIndex_ = -1;
  int32_t directionIndex_ = -1;
  int32_t radiusIndex_ = -1;
  int32_t distanceIndex_ = -1;
  int32_t lengthIndex_ = -1;
  int32_t cogoTypeIndex_ = -1;
};

}  // namespace

// Both features need their object ids by now, and the piece its shape and length, as they are read
// here and not again in the second step.
void ProportionCOGOAttributes(IFeature* source, IFeature* part, COGOProportionMap& proportions) {
  if (!source || !part) return;
  ITablePtr table;
  if (FAILED(source->get_Table(&table)) || !Supports<IFeatureClassImpl>(table)) return;
  if (!IsCOGOEnabled(table)) return;
  int64_t partId = 0, sourceId = 0;
  if (FAILED(part->get_OID(&partId)) || FAILED(source->get_OID(&sourceId))) return;

  COGOProportionAttributes record;
  if (!PieceProportioning(*source, *part, *table).Run(record)) return;
  // A second call for the same piece replaces its earlier record.
  proportions.insert_or_assign(partId, std::pair(sourceId, std::move(record)));
}

HRESULT UpdateProportionCOGOAttributes(IFeature* part, const COGOProportionMap& proportions) {
  if (!part) return E_INVALIDARG;
  ITablePtr table;
  RETURN_IF_FAILED(part->get_Table(&table));
  if (!table) return E_FAIL;
  int64_t id = 0;
  RETURN_IF_FAILED(part->get_OID(&id));
  const auto entry = proportions.find(id);
  if (entry == proportions.end()) return S_OK;
  // The entry pairs the source's id with the record, and only the record is needed for writing.
  const COGOProportionAttributes& record = entry->second.second;

  int32_t cogoTypeIndex = -1;
  if (FAILED(table->FindField(kCOGOTypeField, &cogoTypeIndex))) cogoTypeIndex = -1;
  int32_t directionIndex = -1, distanceIndex = -1, arcLengthIndex = -1;
  RETURN_IF_FAILED(FindFields(*table, {{kDirectionField, &directionIndex},
                                       {kDistanceField, &distanceIndex},
                                       {kArcLengthField, &arcLengthIndex}}));
  // All three fields must exist, even for a straight line that has only a Distance to write.
  if (directionIndex == -1 || distanceIndex == -1 || arcLengthIndex == -1) return E_UNEXPECTED;

  // Only an integer type is written. An empty one, or a null copied from the source, is passed
  // over.
  if (cogoTypeIndex != -1 && record.cogoType.vt == VT_I4) {
    RETURN_IF_FAILED(part->put_Value(cogoTypeIndex, record.cogoType));
  }
  const std::pair<int32_t, double> values[] = {{directionIndex, record.direction},
                                               {distanceIndex, record.distance},
                                               {arcLengthIndex, record.arcLength}};
  for (const auto& [index, value] : values) {
    // A line's record has a distance but NaN for direction and arc length, so just the one field
    // changes; an arc's record leaves Distance alone in the same way.
    if (!std::isnan(value)) RETURN_IF_FAILED(part->put_Value(index, Variant(value)));
  }
  return S_OK;
}

}  // namespace COGOUtil

}  // namespace morvath
