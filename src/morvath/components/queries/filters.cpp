/*
 * Defines the two filters that callers create, and the list of definitions that a filter can
 * carry. Both filters take their common behaviour from FilterBase, and SpatialFilter adds a shape,
 * the relation to test and the search order. A FilterDefs object is filled through Add and then
 * handed to a filter with putref_FilterDefs. All three only hold values, and each is registered at
 * the end under its class id.
 */
#include <vector>

#include "morvath/components/queries/filter_base.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/queries/spatial_filter.h"

namespace morvath {
namespace {

// Needs no methods of its own: its interface is met by FilterBase, and the two constants give it
// its identity.
class QueryFilter final : public FilterBase<QueryFilter, FilterState, IQueryFilter> {
 public:
  static constexpr GUID kClassId = kQueryFilterClass;
  static constexpr TextView kTypeName = u"QueryFilter";
};

// Must derive from FilterState, because FilterBase::Query() returns the state as one. The relation
// stays undefined until put_SpatialRel sets it.
struct SpatialFilterState : FilterState {
  IGeometryPtr geometry;
  bool ownsGeometry = false;
  String geometryField;
  qeltSpatialRelEnum relation = qeltSpatialRelUndefined;
  String relationPattern;
  qeltSearchOrder order = qeltSearchOrderSpatial;

  static constexpr auto Members() {
    using S = SpatialFilterState;
    // The eleven common members come first and these six follow, seventeen in all. A field that is
    // missing here is not part of the state's description.
    return std::tuple_cat(FilterState::Members(),
                          std::tuple{Member{u"FilterGeometry", &S::geometry},
                                     Member{u"FilterOwnsGeometry", &S::ownsGeometry, kUncompared},
                                     Member{u"GeometryFieldName", &S::geometryField, kCaseless},
                                     Member{u"SpatialRel", &S::relation},
                                     Member{u"SpatialRelDescription", &S::relationPattern},
                                     Member{u"SearchOrder", &S::order}});
  }
};

class SpatialFilter final : public FilterBase<SpatialFilter, SpatialFilterState, ISpatialFilter> {
 public:
  static constexpr GUID kClassId = kSpatialFilterClass;
  static constexpr TextView kTypeName = u"SpatialFilter";

  HRESULT get_Geometry(IGeometry** geometry) override { return Answer(geometry, state_.geometry); }
  // Goes through SetGeometry so that the flag is reset too; a shape set this way after an owned
  // one is reported as not owned.
  HRESULT putref_Geometry(IGeometry* shape) override { return SetGeometry(shape, VARIANT_FALSE); }
  HRESULT get_OwnsGeometry(VARIANT_BOOL* owned) override {
    return Answer(owned, state_.ownsGeometry);
  }

  // Shape and flag change together, so the flag describes the current shape. It is only recorded
  // here, for get_OwnsGeometry to report.
  HRESULT SetGeometry(IGeometry* geometry, VARIANT_BOOL owned) override {
    state_.geometry = geometry;
    return Keep(state_.ownsGeometry, owned);
  }

  HRESULT get_GeometryField(BSTR* name) override { return Answer(name, state_.geometryField); }
  HRESULT put_GeometryField(TextView name) override { return Keep(state_.geometryField, name); }
  HRESULT get_SearchOrder(qeltSearchOrder* order) override { return Answer(order, state_.order); }
  HRESULT put_SearchOrder(qeltSearchOrder order) override { return Keep(state_.order, order); }

  HRESULT get_SpatialRel(qeltSpatialRelEnum* relation) override {
    return Answer(relation, state_.relation);
  }
  HRESULT put_SpatialRel(qeltSpatialRelEnum relation) override {
    return Keep(state_.relation, relation);
  }
  HRESULT get_SpatialRelDescription(BSTR* pattern) override {
    return Answer(pattern, state_.relationPattern);
  }
  HRESULT put_SpatialRelDescription(TextView pattern) override {
    return Keep(state_.relationPattern, pattern);
  }
};

// Definitions stay in the order in which they were added, and get_Element finds them by that
// position.
struct FilterDefsState {
  std::vector<IFilterDefPtr> definitions;

  static constexpr auto Members() {
    return std::tuple{Member{u"FilterDef", &FilterDefsState::definitions}};
  }
};

class FilterDefs final : public ValueObject<FilterDefs, FilterDefsState, IFilterDefs> {
 public:
  static constexpr GUID kClassId = kRecursiveQueryHolderClass;
  static constexpr TextView kTypeName = u"FilterDefs";

  HRESULT get_Count(int32_t* count) override { return AnswerCount(count, state_.definitions); }

  HRESULT get_Element(int32_t index, IFilterDef** definition) override {
    return AnswerAt(definition, state_.definitions, index);
  }

  HRESULT Add(IFilterDef* definition) override {
    // Null is refused here, so Add never leaves a gap in the list. The same definition added twice
    // is held twice.
    if (!definition) return E_POINTER;
    state_.definitions.emplace_back(definition);
    return S_OK;
  }
};

// These objects exist for their constructors, which run as the module's static data is set up.
const ValueClassRegistration<QueryFilter> kQueryFilter;
const ValueClassRegistration<SpatialFilter> kSpatialFilter;
const ValueClassRegistration<FilterDefs> kFilterDefs;

}  // namespace
}  // namespace morvath
