/*
 * Keeps the settings that plain and spatial filters have in common and gives both the same
 * accessors for them. FilterState holds the values and lists them under their stored names;
 * FilterBase reads and writes them through Query(), whichever state the concrete class uses. Most
 * setters store what they get, while AddField and SetPagination check their input first. No query
 * is run here.
 */
#pragma once

#include <algorithm>

#include "morvath/components/values/value_object.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/values/id_sets.h"
#include "morvath/model/values/property_set.h"

namespace morvath {

struct FilterState {
  String subFields = u"*";
  String whereClause;
  String prefixClause;
  String postfixClause;
  int32_t offset = 0;
  // The lowest count that SetPagination accepts, so a caller can return to this default.
  int32_t count = -1;
  String outputField;
  ISpatialReferencePtr outputReference;
  IFIDSetPtr ids;
  IFilterDefsPtr filterDefs;
  IPropertySetPtr properties;

  // SpatialFilterState puts this list in front of its own, so a member added here reaches both
  // kinds of filter.
  static constexpr auto Members() {
    using S = FilterState;
    return std::tuple{Member{u"SubFields", &S::subFields},
                      Member{u"WhereClause", &S::whereClause},
                      Member{u"PrefixClause", &S::prefixClause},
                      Member{u"PostfixClause", &S::postfixClause},
                      Member{u"ResultOffset", &S::offset},
                      Member{u"ResultCount", &S::count},
                      Member{u"SpatialReferenceFieldName", &S::outputField, kCaseless},
                      Member{u"OutputSpatialReference", &S::outputReference, kShared},
                      Member{u"FIDSet", &S::ids},
                      Member{u"FilterDefs", &S::filterDefs},
                      Member{u"Properties", &S::properties}};
  }
};

/// What both kinds of filter share. `State` is, or derives from, FilterState.
template <class Class, class State, class Interface>
class FilterBase : public ValueObject<Class, State, Interface, IQueryFilterDefinition2,
                                      IQueryFilterIDSet, IQueryFilterProperties> {
 public:
  HRESULT get_SubFields(BSTR* text) override { return Answer(text, Query().subFields); }
  HRESULT put_SubFields(TextView text) override { return Keep(Query().subFields, text); }
  HRESULT get_WhereClause(BSTR* text) override { return Answer(text, Query().whereClause); }
  HRESULT put_WhereClause(TextView text) override { return Keep(Query().whereClause, text); }
  HRESULT get_PrefixClause(BSTR* text) override { return Answer(text, Query().prefixClause); }
  HRESULT put_PrefixClause(TextView text) override { return Keep(Query().prefixClause, text); }
  HRESULT get_PostfixClause(BSTR* text) override { return Answer(text, Query().postfixClause); }
  HRESULT put_PostfixClause(TextView text) override { return Keep(Query().postfixClause, text); }
  HRESULT get_FIDSet(IFIDSet** ids) override { return Answer(ids, Query().ids); }
  HRESULT putref_FIDSet(IFIDSet* ids) override { return Keep(Query().ids, ids); }
  HRESULT get_FilterDefs(IFilterDefs** defs) override { return Answer(defs, Query().filterDefs); }
  HRESULT putref_FilterDefs(IFilterDefs* defs) override { return Keep(Query().filterDefs, defs); }
  HRESULT get_Properties(IPropertySet** set) override { return Answer(set, Query().properties); }
  HRESULT putref_Properties(IPropertySet* set) override { return Keep(Query().properties, set); }

  // Appends a field unless the list covers it already, which an empty list, a `*` item or the same
  // name in other case does. `ID, Name` stays as it is for `name` and becomes `ID, Name,Area` for
  // `Area`. On a new filter, whose list is `*`, the call changes nothing.
  HRESULT AddField(TextView name) override {
    name = Trim(name);
    if (name.empty()) return E_INVALIDARG;
    String& subFields = Query().subFields;
    const bool included =
        Trim(subFields).empty() || std::ranges::any_of(Split(subFields, u','), [&](TextView item) {
          return Trim(item) == u"*" || EqualsNoCase(Trim(item), name);
        });
    if (!included) subFields.append(u",").append(name);
    return S_OK;
  }

  HRESULT get_OutputSpatialReference(TextView fieldName, ISpatialReference** reference) override {
    const String& own = Query().outputField;
    // An empty name on either side matches. With `Shape` stored, asking for `shape` or for no
    // field gives the reference, and asking for `Other` gives null, still with success.
    const bool applies = fieldName.empty() || own.empty() || EqualsNoCase(fieldName, own);
    return Answer(reference, applies ? Query().outputReference.Get() : nullptr);
  }

  HRESULT putref_OutputSpatialReference(TextView fieldName, ISpatialReference* reference) override {
    // There is room for one field and its reference, so a call for a second field replaces the
    // first.
    Query().outputField = fieldName;
    return Keep(Query().outputReference, reference);
  }

  HRESULT SetPagination(int32_t offset, int32_t count) override {
    // Both numbers are tested before either is stored, so a refused call leaves the old page
    // whole. (0, -1) passes; (-1, 10) and (0, -2) do not.
    if (offset < 0 || count < -1) return E_INVALIDARG;
    Query().offset = offset;
    return Keep(Query().count, count);
  }

  HRESULT GetPagination(int32_t* offset, int32_t* count) override {
    RETURN_IF_FAILED(ClearOut(offset, count));
    *offset = Query().offset;
    *count = Query().count;
    return S_OK;
  }

 private:
  // `this->` is required, since state_ belongs to a base that depends on the template's
  // parameters. A derived state binds to the reference as its FilterState part, without a copy.
  FilterState& Query() { return this->state_; }
};

}  // namespace morvath
