/*
 * Runs two kinds of polygon rule in one check: slivers, judged by area and thinness, and polygons
 * with holes. Adding a rule extends the display name and the texts built from it, and keeps a
 * record of the rule's settings. Area units are resolved and tried out before the first feature,
 * so that an unusable one stops the run early. A failed rule reports the whole polygon, except
 * that an ordinary hole rule reports its holes as areas.
 */
#include "morvath/quality/checks/polygon_sliver_check.h"

#include "morvath/core/geometry/frondel_converter.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/enums/rule_types.h"
#include "morvath/model/geometry/curve.h"
#include "morvath/model/geometry/geometry_collections.h"
#include "morvath/model/geometry/geometry_operators.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/frondel/multi_path.h"
#include "morvath/quality/checks/check_run.h"
#include "morvath/quality/checks/evaluation_parameters.h"
#include "morvath/quality/engine/check_factory.h"
#include "morvath/quality/utilities/decimal_parameters.h"
#include "morvath/quality/utilities/rule_parameters.h"
#include "morvath/quality/utilities/shape_buffers.h"
#include "morvath/quality/utilities/units.h"

namespace morvath {
namespace {

const VettorCheckRegistration<VettorPolygonSliverCheck> kRegistration{
    {qeltVettorPolygonSliver, qeltVettorPolygonHoleSliver}};

int32_t RuleTypeOf(IGPAttributeRule* rule) {
  return VettorUtilities::GetRuleParameter(rule, u"VettorRuleType").AsInt32(-1);
}

double Number(IGPAttributeRule* rule, TextView key) {
  const auto value = VettorUtilities::StringToDouble(VettorEvaluation::ParameterText(rule, key));
  if (!value) throw VettorCheckException("a sliver setting is no number");
  return *value;
}

/// Whether a ring of the polygon is not exterior: one that does not run clockwise. The paths of a
/// line are taken for rings alike.
bool HasHole(const Frondel::Multi_path& rings) {
  for (int32_t ring = 0; ring < rings.get_path_count(); ++ring) {
    // Clockwise rings have a positive area. An outer ring of 10000 with an inner one of -25 gives
    // true at the second ring. The negated comparison also counts a ring whose area is 0 or no
    // number.
    if (!(rings.calculate_ring_area_2D(ring) > 0)) return true;
  }
  return false;
}

/// The component's rings from its first hole on, each reversed so that the hole is an area; none
/// when it has no hole.
HRESULT ReversedHoles(IGeometryCollection& rings, std::vector<IGeometryPtr>& holes) {
  // The caller reuses one vector for all components, so the holes of the previous one must go
  // first.
  holes.clear();
  int32_t count = 0;
  RETURN_IF_FAILED(rings.get_GeometryCount(&count));
  for (int32_t i = 0; i < count; ++i) {
    IGeometryPtr part;
    RETURN_IF_FAILED(rings.get_Geometry(i, &part));
    const IRingPtr ring(part);
    if (!ring) return E_NOINTERFACE;
    // Orientation is asked only until the first hole is found; every ring after it is taken as a
    // hole too. This relies on a component holding its exterior ring ahead of its holes.
    if (holes.empty()) {
      VARIANT_BOOL exterior = VARIANT_TRUE;
      RETURN_IF_FAILED(ring->get_IsExterior(&exterior));
      if (exterior) continue;
    }
    // The ring and part are two interfaces of one object, so the part stored next is the reversed
    // ring.
    RETURN_IF_FAILED(ring->ReverseOrientation());
    holes.push_back(part);
  }
  return S_OK;
}

}  // namespace

bool VettorPolygonSliverCheck::AddRule(const String& datasetName, IGPAttributeRule* rule) {
  AddCheckName(RuleTypeOf(rule));
  return VettorFeatureCheck::AddRule(datasetName, rule);
}

void VettorPolygonSliverCheck::AddCheckName(int32_t ruleType) {
  if (ruleType == qeltVettorPolygonSliver) AppendCheckKindName(displayName_, u"Polygon Sliver");
  if (ruleType == qeltVettorPolygonHoleSliver) {
    AppendCheckKindName(displayName_, u"Find Polygons with Holes");
  }
  // Rebuilt after each rule, since the texts contain the display name as it stands at that moment.
  BuildTexts();
}

void VettorPolygonSliverCheck::BuildTexts() {
  // The names hold no "%"; the dataset's name takes the place of the "%s" left in.
  failureText_ = Format(u"Failed %s Checks for Feature Class %s.", displayName_, u"%s");
  // With the display name "Polygon Sliver" this gives "Polygon Sliver Checks Executed", while the
  // failure text keeps a "%s" for the dataset.
  closingText_ = Format(u"%s Checks Executed", displayName_);
}

VettorPolygonSliverRule VettorPolygonSliverCheck::ReadRuleParameters(IGPAttributeRule* rule) {
  VettorPolygonSliverRule record;
  record.info = GetRuleInfo(rule);
  record.ruleType = RuleTypeOf(rule);
  // Only sliver rules have these settings. Reading them for a hole rule could throw over numbers
  // that the rule does not use.
  if (record.ruleType == qeltVettorPolygonSliver) {
    record.thinnessRatio = Number(rule, u"thinnessratio");
    record.maximumArea = Number(rule, u"maxpolygonarea");
    record.areaUnit = VettorEvaluation::ParameterText(rule, u"areaunit");
  }
  return record;
}

void VettorPolygonSliverCheck::KeepRule(IGPAttributeRule* rule, const VettorCheckRuleInfo&) {
  records_.push_back(ReadRuleParameters(rule));
}

void VettorPolygonSliverCheck::BeginFeatures(VettorFeatureCollection& features) {
  VettorFeatureCheck::BeginFeatures(features);
  reference_ = FrondelConverter::SpatialReferenceToSpatialReferenceX(spatialReference_.Get());
  for (VettorPolygonSliverRule& record : records_) {
    if (record.ruleType != qeltVettorPolygonSliver) continue;
    // Stored in the record because TestFeature passes it on with the maximum area.
    record.unit = VettorUtilities::GetAreaUnit(record.areaUnit);
    // A maximum area that is zero, negative or NaN needs neither a unit nor a spatial reference,
    // so such a rule goes on without them.
    if (!(record.maximumArea > 0)) continue;
    if (!record.unit || !reference_) {
      throw VettorCheckException("a maximum area without a unit or a spatial reference");
    }
    // Throws for a unit that the spatial reference's can't be converted to.
    VettorUtilities::ConvertToSpatialReferenceAreaUnits(reference_, record.unit,
                                                        record.maximumArea);
  }
}

HRESULT VettorPolygonSliverCheck::TestFeature(VettorFeature& feature,
                                              const std::unordered_set<int32_t>& ruleIds) {
  const auto geometry = feature.GetGeometry();
  const auto* rings = dynamic_cast<const Frondel::Multi_path*>(geometry.get());
  if (!rings) return E_FAIL;  // no shape, or no rings to test
  for (const VettorPolygonSliverRule& record : records_) {
    if (!ruleIds.contains(record.info.ruleId)) continue;
    // Stays true for a rule type that is neither of the two.
    bool passed = true;
    if (record.ruleType == qeltVettorPolygonSliver) {
      passed = !VettorUtilities::PolygonIsSliver(reference_, record.unit, record.maximumArea,
                                                 record.thinnessRatio, geometry);
    } else if (record.ruleType == qeltVettorPolygonHoleSliver) {
      passed = !HasHole(*rings);
    }
    if (passed) {
      RecordPassed(feature, record.info);
    } else if (record.ruleType == qeltVettorPolygonHoleSliver && !record.info.isComposite) {
      // Converted anew for each such rule, because GetHolesGeometry replaces the geometry it is
      // given with the holes.
      IGeometryPtr holes;
      RETURN_IF_FAILED(ConvertErrorGeometry(geometry, holes));
      if (FAILED(GetHolesGeometry(holes, spatialReference_.Get()))) return E_FAIL;
      RETURN_IF_FAILED(RecordConvertedFailure(feature, record.info, holes));
    } else {
      RETURN_IF_FAILED(RecordFailure(feature, record.info, geometry));
    }
  }
  return S_OK;
}

// Replaces the polygon with one made of its holes: a 10 by 10 square with a 2 by 2 hole becomes a
// polygon of area 4. The geometry is exchanged only after the union succeeds, so on failure the
// caller's pointer still refers to the polygon it passed.
HRESULT VettorPolygonSliverCheck::GetHolesGeometry(IGeometryPtr& geometry,
                                                   ISpatialReference* reference) {
  const auto bag = CreateObject<IGeometryBag>(kGeometryBagClass);
  if (!bag) return E_FAIL;
  RETURN_IF_FAILED(bag->putref_SpatialReference(reference));
  const IGeometryCollectionPtr members(bag);
  if (!members) return E_FAIL;

  const IPolygonPtr polygon(geometry);
  if (!polygon) return E_NOINTERFACE;
  IGeometryBagPtr components;
  // Splitting into connected components gives each exterior ring together with its own holes, the
  // arrangement that ReversedHoles expects.
  RETURN_IF_FAILED(polygon->get_ConnectedComponentBag(&components));
  const IGeometryCollectionPtr parts(components);
  if (!parts) return E_FAIL;
  int32_t count = 0;
  RETURN_IF_FAILED(parts->get_GeometryCount(&count));
  std::vector<IGeometryPtr> holes;
  for (int32_t i = 0; i < count; ++i) {
    IGeometryPtr component;
    RETURN_IF_FAILED(parts->get_Geometry(i, &component));
    const IGeometryCollectionPtr rings(component);
    if (!rings) return E_FAIL;
    RETURN_IF_FAILED(ReversedHoles(*rings, holes));
    // A component without holes adds nothing to the error shape.
    if (holes.empty()) continue;
    // A component hands out copies of its rings: it is rebuilt of its reversed holes alone.
    int32_t ringCount = 0;
    RETURN_IF_FAILED(rings->get_GeometryCount(&ringCount));
    // All rings go, the exterior one included; otherwise the component would still cover the
    // polygon's own area.
    RETURN_IF_FAILED(rings->RemoveGeometries(0, ringCount));
    for (const IGeometryPtr& hole : holes) RETURN_IF_FAILED(rings->AddGeometry(hole));
    RETURN_IF_FAILED(members->AddGeometry(component));
  }

  const auto areas = CreateObject<IGeometry>(kPolygonClass);
  if (!areas) return E_FAIL;
  RETURN_IF_FAILED(areas->putref_SpatialReference(reference));
  const ITopologicalOperatorPtr union_(areas);
  const IEnumGeometryPtr each(bag);
  if (!union_ || !each) return E_NOINTERFACE;
  // Merges the rebuilt components in the bag into the single polygon that is recorded as the error
  // shape.
  const HRESULT united = union_->ConstructUnion(each);
  if (SUCCEEDED(united)) geometry = areas;
  return united;
}

}  // namespace morvath
