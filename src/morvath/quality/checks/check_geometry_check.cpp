/*
 * Tests each feature's geometry in stages and stops at the first finding: no shape, an empty
 * geometry, an empty envelope, a simplicity reason that has a text, and last an unclosed polygon.
 * CheckFeature yields a message and an error shape, and TestFeature records that one result under
 * each kept rule that applies to the feature, an empty message meaning a pass. BeginFeatures must
 * run first, because it sets the spatial reference that the simplicity test reads. The message
 * texts are registered at static initialization and read back by id.
 */
#include "morvath/quality/checks/check_geometry_check.h"

#include <array>

#include "morvath/core/geometry/frondel_converter.h"
#include "morvath/model/enums/rule_types.h"
#include "morvath/model/geometry/curve.h"
#include "morvath/platform/framework/text/message.h"
#include "morvath/platform/frondel/topology/simplify.h"
#include "morvath/quality/engine/check_factory.h"
#include "morvath/quality/utilities/messages.h"

namespace morvath {
namespace {

const VettorCheckRegistration<VettorCheckGeometryCheck> kRegistration{{qeltVettorCheckGeometry}};

constexpr Message kNoShape{3569, u"Feature geometry has nothing in the SHAPE field (Shape = null)"};
constexpr Message kEmpty{3570, u"Feature geometry is empty"};
constexpr Message kEmptyEnvelope{3571, u"Feature geometry has empty envelope"};
constexpr Message kNotSimple{3572, u"Feature geometry is not simple (%1)"};
constexpr Message kSelfIntersecting{3573, u"self-intersecting"};
constexpr Message kSegmentOrientation{3574, u"incorrect segment orientation"};
constexpr Message kShortSegment{3575, u"short segment"};
constexpr Message kUnclosedPolygon{3576, u"unclosed polygon"};
constexpr Message kDiscontinuousParts{3577, u"contains discontinuous parts"};
constexpr Message kEmptyZValues{3578, u"empty z-values"};

// A message added above must be listed here too, because LoadedText looks a text up by its id and
// does not use the constant's own text.
constexpr std::array kMessages{kNoShape,
                               kEmpty,
                               kEmptyEnvelope,
                               kNotSimple,
                               kSelfIntersecting,
                               kSegmentOrientation,
                               kShortSegment,
                               kUnclosedPolygon,
                               kDiscontinuousParts,
                               kEmptyZValues};
// The call runs for its side effect during static initialization; the bool only gives it a place
// at namespace scope.
const bool kMessagesRegistered = VettorUtilities::RegisterMessages(kMessages);

String LoadedText(const Message& message) {
  BString text;
  VettorUtilities::LoadStringResource(static_cast<uint32_t>(message.id), &text);
  return String(text.View());
}

/// "Feature geometry is not simple (%1)" with the reason in place of "%1".
String NotSimpleMessage(const String& reason) {
  String message = LoadedText(kNotSimple);
  // Only the first "%1" is replaced, and the 2 is its length. A loaded text without the
  // placeholder comes back unchanged.
  if (const size_t at = message.find(u"%1"); at != String::npos) message.replace(at, 2, reason);
  return message;
}

}  // namespace

// The empty string is a meaningful result: CheckFeature takes it as "no finding", so a geometry
// that is not simple for a code without a text, such as 2, is handled like a simple one.
String VettorCheckGeometryCheck::ReasonText(int32_t reasonCode) {
  switch (reasonCode) {
    case 1:
    case 5:
      return LoadedText(kDiscontinuousParts);
    case 3:
      return LoadedText(kEmptyZValues);
    case 4:
      return LoadedText(kShortSegment);
    case 6:
    case 7:
      return LoadedText(kSelfIntersecting);
    case 8:
      return LoadedText(kSegmentOrientation);
    case 11:
      return LoadedText(kUnclosedPolygon);
    default:
      return {};
  }
}

const char16_t* VettorCheckGeometryCheck::FailureText() const {
  return u"Failed Executing Geometry Checks for Feature Class %s.";
}

const char16_t* VettorCheckGeometryCheck::ClosingText() const {
  return u"Geometry Checks Executed";
}

// The reference is converted once for the collection, so that CheckFeature, which runs for each
// feature, only reads it.
void VettorCheckGeometryCheck::BeginFeatures(VettorFeatureCollection& features) {
  VettorFeatureCheck::BeginFeatures(features);
  // Without a spatial reference the simplicity test has no tolerances.
  reference_ = FrondelConverter::SpatialReferenceToSpatialReferenceX(spatialReference_.Get());
}

HRESULT VettorCheckGeometryCheck::TestFeature(VettorFeature& feature,
                                              const std::unordered_set<int32_t>& ruleIds) {
  String message;
  IGeometryPtr errorGeometry;
  // The geometry is checked once, before the loop, so the applicable rules share one message and
  // one geometry object. A failure returns here, before anything is recorded for the feature.
  RETURN_IF_FAILED(CheckFeature(feature, message, errorGeometry));
  for (const VettorCheckRuleInfo& rule : records_) {
    if (!ruleIds.contains(rule.ruleId)) continue;
    if (message.empty()) {
      RecordPassed(feature, rule);
    } else {
      RecordFailureWithShape(feature, rule, errorGeometry, message);
    }
  }
  return S_OK;
}

HRESULT VettorCheckGeometryCheck::ConvertWithReference(
    const Frondel::Smart_ptr<Frondel::Geometry>& kernel, IGeometryPtr& geometry) const {
  geometry = nullptr;
  RETURN_IF_FAILED(FrondelConverter::FrondelToGeometry(kernel, &geometry));
  // A conversion that succeeds without a result becomes a failure, so S_OK guarantees a geometry
  // and CheckFeature may dereference it.
  if (!geometry) return E_FAIL;
  // The finding stands without the spatial reference.
  geometry->putref_SpatialReference(spatialReference_.Get());
  return S_OK;
}

HRESULT VettorCheckGeometryCheck::CheckFeature(VettorFeature& feature, String& message,
                                               IGeometryPtr& errorGeometry) const {
  message.clear();
  errorGeometry = nullptr;
  // This test must come before the one for the shape's bytes: a feature of the null type has a
  // finding to record, while missing bytes under another type end in E_FAIL and record nothing.
  if (feature.geometryType == qeltGeometryNull) {
    message = LoadedText(kNoShape);
    return S_OK;
  }
  // A feature of a shape type must have its shape's bytes; one that holds no shape is empty.
  if (!feature.shape) return E_FAIL;
  const auto geometry = feature.GetGeometry();
  if (!geometry || geometry->is_empty()) {
    message = LoadedText(kEmpty);
    return S_OK;
  }
  Frondel::Envelope envelope;
  geometry->query_envelope(envelope);
  if (envelope.is_empty()) {
    message = LoadedText(kEmptyEnvelope);
    return S_OK;
  }
  const auto& simplify = *Frondel::Operator_simplify::local();
  Frondel::Non_simple_result result;
  String reason;
  if (!simplify.is_simple_as_feature(*geometry, reference_.get(), &result)) {
    reason = ReasonText(result.reason);
  }
  // The closed test runs only in this branch, so a polygon with a simplicity reason gets that
  // reason alone.
  if (reason.empty()) {
    // The error shape is set even if the feature turns out valid; callers must tell a pass by the
    // empty message and not by a null shape.
    RETURN_IF_FAILED(ConvertWithReference(geometry, errorGeometry));
    qeltGeometryType type = qeltGeometryNull;
    RETURN_IF_FAILED(errorGeometry->get_GeometryType(&type));
    if (type == qeltGeometryPolygon) {
      const IPolygonPtr polygon(errorGeometry);
      if (!polygon) return E_NOINTERFACE;
      VARIANT_BOOL closed = VARIANT_FALSE;
      RETURN_IF_FAILED(polygon->get_IsClosed(&closed));
      if (!closed) message = NotSimpleMessage(LoadedText(kUnclosedPolygon));
    }
    return S_OK;
  }
  message = NotSimpleMessage(reason);
  // Here the error shape is the simplified geometry, whereas an unclosed polygon is reported with
  // its geometry unsimplified. With the texts above, reason code 4 gives "Feature geometry is not
  // simple (short segment)".
  return ConvertWithReference(simplify.execute(*geometry, reference_.get()), errorGeometry);
}

}  // namespace morvath
