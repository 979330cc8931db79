/*
 * Runs the features of one rule against a spatial tree: the envelope search gives raw candidates,
 * the rule indexes thin them out, and a relation operator made for the call decides which are
 * related and appends the results. Both overloads go through FindCandidates; one writes id records
 * for primary features only, the other writes pairs of copies and validates the secondary features
 * as well. The raw candidates are pointers into the tree, so the tree must not change during a
 * join. Choosing a spatial reference is a separate step that uses no state of the join.
 */
#include "morvath/quality/spatial/spatial_join.h"

#include "morvath/model/enums/geometry_types.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/time/clock.h"
#include "morvath/quality/utilities/check_logging.h"
#include "morvath/quality/utilities/spatial_references.h"
#include "morvath/quality/utilities/units.h"

namespace morvath {
namespace {

constexpr TextView kJoinSource = u"VettorSpatialJoin::FindSpatialRelationships";

const std::unordered_set<int32_t>& RulesOf(const VettorRuleIndex& index,
                                           const VettorFeature& feature) {
  return index.at(static_cast<int32_t>(feature.classId)).at(feature.objectId);
}

/// The rules of a candidate: from the secondary index when it is there, else the primary one.
const std::unordered_set<int32_t>& CandidateRules(const VettorSpatialJoinConfig& settings,
                                                  const VettorFeature& candidate) {
  // The class may be in the secondary index while the object is not, so a miss at either step
  // falls through to the primary index. A candidate that is in neither makes RulesOf throw.
  const auto inClass = settings.secondaryIndex.find(static_cast<int32_t>(candidate.classId));
  if (inClass != settings.secondaryIndex.end()) {
    const auto found = inClass->second.find(candidate.objectId);
    if (found != inClass->second.end()) return found->second;
  }
  return RulesOf(settings.primaryIndex, candidate);
}

/// The candidates of a feature, or none and true when it is to be reported alone.
bool FindCandidates(const VettorSpatialJoinConfig& settings, const VettorSpatialTree& tree,
                    const VettorFeature& feature, std::vector<VettorFeature*>& raw,
                    std::vector<VettorFeature*>& kept) {
  // FindEntries appends, and the callers reuse both vectors from feature to feature, so they are
  // emptied here.
  raw.clear();
  kept.clear();
  const double t = settings.searchTolerance;
  const VettorEnvelope& e = feature.envelope;
  tree.FindEntries(VettorEnvelope(e.xmin - t, e.ymin - t, e.xmax + t, e.ymax + t), raw);
  // This looks at the raw candidates, before the rule filter, so a nearby feature of another rule
  // is enough to keep the feature from being reported alone. The feature is recognized by its ids
  // because the tree holds copies, not the same object. An empty search counts as alone too, since
  // all_of is true for no elements.
  if (settings.reportDisjoint && std::ranges::all_of(raw, [&](const VettorFeature* candidate) {
        return candidate->objectId == feature.objectId && candidate->classId == feature.classId;
      })) {
    return true;
  }
  for (VettorFeature* candidate : raw) {
    if (CandidateRules(settings, *candidate).contains(settings.ruleId)) kept.push_back(candidate);
  }
  return false;
}

}  // namespace

// Only the primary features are validated here; the secondary collections are not read, and
// candidates come from the tree alone.
HRESULT VettorSpatialJoin::FindSpatialRelationships(VettorSpatialJoinConfig& settings,
                                                    VettorSpatialTree& tree,
                                                    VettorFeatureCollection& primary,
                                                    const std::vector<VettorFeatureCollection>&,
                                                    std::vector<VettorRelatedPair>& results) const {
  VettorRelationshipOperator relations;
  relations.Initialize(settings);
  std::vector<VettorFeature*> raw, kept;
  for (const auto& feature : primary.features) {
    if (!RulesOf(settings.primaryIndex, *feature).contains(settings.ruleId)) continue;
    if (FindCandidates(settings, tree, *feature, raw, kept)) {
      results.push_back({feature->objectId, feature->globalId, 0});
      continue;
    }
    // This runs even when `kept` is empty, because the disjoint test has to report a feature that
    // meets no candidate.
    if (FAILED(
            relations.EvaluateCandidates(feature.get(), kept, results, settings.maxRelatedCount))) {
      return E_FAIL;
    }
  }
  return S_OK;
}

HRESULT VettorSpatialJoin::FindSpatialRelationships(
    VettorSpatialJoinConfig& settings, VettorSpatialTree& tree, VettorFeatureCollection& primary,
    const std::vector<VettorFeatureCollection>& secondaries, std::vector<VettorMatchPair>& results,
    bool) const {
  VettorRelationshipOperator relations;
  relations.Initialize(settings);
  const int64_t start = SteadyMilliseconds();
  VettorUtilities::AddLogMessageWithSource(u"Validate feature against candidates.", kJoinSource,
                                           start);
  std::vector<VettorFeature*> raw, kept;
  // Both passes share this check. `index` must be the one that the validated feature was read
  // into: unlike a candidate, a secondary feature that is missing there does not fall back to the
  // primary index.
  const auto validate = [&](VettorFeature& feature, const VettorRuleIndex& index) -> HRESULT {
    if (!RulesOf(index, feature).contains(settings.ruleId)) return S_OK;
    if (FindCandidates(settings, tree, feature, raw, kept)) {
      // A feature reported alone stands on both sides of its pair, as two separate copies.
      results.emplace_back(std::make_unique<VettorFeature>(feature),
                           std::make_unique<VettorFeature>(feature));
      return S_OK;
    }
    return FAILED(relations.Execute(&feature, &kept, &results)) ? E_FAIL : S_OK;
  };
  for (const auto& feature : primary.features) {
    RETURN_IF_FAILED(validate(*feature, settings.primaryIndex));
  }
  for (const auto& secondary : secondaries) {
    for (const auto& feature : secondary.features) {
      RETURN_IF_FAILED(validate(*feature, settings.secondaryIndex));
    }
  }
  VettorUtilities::AddLogMessageWithSource(u"Finished validating features against candidates.",
                                           kJoinSource, start);
  return S_OK;
}

HRESULT VettorSpatialJoin::CreateDefaultProjectedSpatialReference(
    ISpatialReference* first, ISpatialReference* second, const VettorEnvelope* extent,
    VARIANT_BOOL byUnit, uint32_t unitCode, ISpatialReference** chosen, BSTR* text) const {
  if (!first || !second) return E_INVALIDARG;
  if (!text || !chosen) return E_POINTER;
  *chosen = nullptr;
  *text = nullptr;
  // Below, kind 1 is treated as geographic and kind 2 as projected, while kind 0 leaves the choice
  // undecided.
  const int32_t firstKind = VettorUtilities::GetCoordinateSystemKind(first);
  const int32_t secondKind = VettorUtilities::GetCoordinateSystemKind(second);
  int32_t needed = firstKind;
  if (byUnit) {
    needed = unitCode == qeltDecimalDegrees ? 1 : (unitCode >= 1 && unitCode <= 12) ? 2 : 0;
  }
  // The kind goes back as an HRESULT, and 0, 1 and 2 all count as success, so a caller has to look
  // at `*chosen` as well. With a first kind of 2, a second kind of 0 and `byUnit` false, the
  // answer is 2 and both outs stay null.
  if (firstKind == 0 || secondKind == 0 || needed == 0) return needed;

  ISpatialReferencePtr choice;
  if (needed == 1) {
    if (firstKind == 1) {
      choice = first;
    } else if (secondKind == 1) {
      choice = second;
    } else {
      // Neither reference is geographic, so the geographic system beneath the first one is taken;
      // the second is not tried.
      const IProjectedCoordinateSystemPtr projected(first);
      if (!projected) return kErrorNoSpatialReference;
      IGeographicCoordinateSystemPtr geographic;
      if (FAILED(projected->get_GeographicCoordinateSystem(&geographic)) || !geographic) {
        return kErrorNoSpatialReference;
      }
      choice = ISpatialReferencePtr(geographic);
    }
  } else if (firstKind == 2) {
    choice = first;
  } else if (secondKind == 2) {
    choice = second;
  } else if (extent && !extent->IsEmpty()) {
    // The standard parallels lie a quarter of the height inside the extent's upper and lower
    // edges. For y from 30 to 50 they are 45 and 35, and the latitude of origin is their mean, 40.
    // The extent must be in degrees, as these values go into the text unconverted.
    const double parallel1 = (3 * extent->ymax + extent->ymin) / 4;
    const double parallel2 = (3 * extent->ymin + extent->ymax) / 4;
    const String wkt = Format(
        u"PROJCS[\"North_America_Lambert_Conformal_Conic\",GEOGCS[\"GCS_North_American_1983\","
        u"DATUM[\"D_North_American_1983\",SPHEROID[\"GRS_1980\",6378137.0,298.257222101]],"
        u"PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],"
        u"PROJECTION[\"Lambert_Conformal_Conic\"],PARAMETER[\"False_Easting\",0.0],"
        u"PARAMETER[\"False_Northing\",0.0],PARAMETER[\"Central_Meridian\",%f],"
        u"PARAMETER[\"Standard_Parallel_1\",%f],PARAMETER[\"Standard_Parallel_2\",%f],"
        u"PARAMETER[\"Latitude_Of_Origin\",%f],UNIT[\"Meter\",1.0]]",
        (extent->xmin + extent->xmax) / 2, parallel1, parallel2, (parallel1 + parallel2) / 2);
    ISpatialReferencePtr made;
    // A failure to make the reference is not returned as an error: `choice` stays null and the
    // call answers S_OK with nothing chosen, just as it does for a null or empty extent.
    if (SUCCEEDED(VettorUtilities::CreateSpatialReferenceFromWKT(wkt, &made))) choice = made;
  }
  if (!choice) return S_OK;
  // The text is exported before Detach empties `choice`. The caller then owns both the reference
  // and the string; the string stays null when the export gives nothing.
  BString exported;
  VettorUtilities::GetWKTFromSpatialReference(choice, &exported);
  *chosen = choice.Detach();
  if (!exported.empty()) *text = exported.Detach();
  return S_OK;
}

}  // namespace morvath
