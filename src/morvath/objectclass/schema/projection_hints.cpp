#include "morvath/objectclass/schema/projection_hints.h"

#include <algorithm>

#include "morvath/model/geometry/envelope.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/schema/spatial_properties.h"

namespace morvath {
namespace {

constexpr size_t kMaxHints = 10;

bool IsSameSystem(ICoordinateSystemCompare* system, ISpatialReference* other) {
  if (!system) return !other;
  VARIANT_BOOL same = VARIANT_FALSE;
  return SUCCEEDED(system->IsSameCoordinateSystemEx(other, VARIANT_FALSE, &same)) && same;
}

HRESULT WorkOut(FdbClass& table, ISpatialReferenceExtensions& source, ProjectionHint& hint) {
  IEnvelopePtr extent;
  RETURN_IF_FAILED(table.get_Extent(&extent));
  return source.FindTransformation(extent, hint.target, &hint.direction, &hint.transformation,
                                   &hint.hint);
}

}  // namespace

ProjectionHint* ProjectionHints::Find(ICoordinateSystemCompare& source,
                                      ICoordinateSystemCompare* target) {
  const auto found = std::ranges::find_if(hints_, [&](const ProjectionHint& hint) {
    return IsSameSystem(target, hint.target) && IsSameSystem(&source, hint.source);
  });
  if (found == hints_.end()) return nullptr;
  std::rotate(hints_.begin(), found, found + 1);
  return &hints_.front();
}

ProjectionHint& ProjectionHints::Add(ProjectionHint hint) {
  if (hints_.size() == kMaxHints) hints_.pop_back();
  return *hints_.insert(hints_.begin(), std::move(hint));
}

HRESULT FdbClass::GetProjectionHintInfo(ISpatialReference* source, ISpatialReference* target,
                                        qeltTransformDirection* direction,
                                        ITransformation** transformation, int32_t* hint) {
  if (FAILED(ClearOut(transformation))) return E_INVALIDARG;
  const ICoordinateSystemComparePtr from(source), to(target);
  if (!from) return E_FAIL;

  const ProjectionHint* known = spatial_->projectionHints.Find(*from, to);
  if (!known) {
    const ISpatialReferenceExtensionsPtr lookup(source);
    if (!lookup) return E_FAIL;
    ProjectionHint fresh{source, target};
    WorkOut(*this, *lookup, fresh);  // A failure leaves the hint unknown, which is an answer too.
    known = &spatial_->projectionHints.Add(std::move(fresh));
  }
  if (direction) *direction = known->direction;
  if (hint) *hint = known->hint;
  return Answer(transformation, known->transformation);
}

HRESULT FdbClass::UpdateProjectionHintInfo(ISpatialReference* source, ISpatialReference* target) {
  const ICoordinateSystemComparePtr from(source), to(target);
  const ISpatialReferenceExtensionsPtr lookup(source);
  if (!from || !to || !lookup) return E_NOINTERFACE;

  ProjectionHint fresh{source, target};
  RETURN_IF_FAILED(WorkOut(*this, *lookup, fresh));
  if (ProjectionHint* known = spatial_->projectionHints.Find(*from, to)) {
    *known = std::move(fresh);
  } else {
    spatial_->projectionHints.Add(std::move(fresh));
  }
  return S_OK;
}

}  // namespace morvath
