// Feature sets of scripts: the rows of a table, filtered lazily through the table's own search.

#include "morvath/components/expression_engine/feature_sets.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "duktape.h"
#include "morvath/components/expression_engine/associated_features.h"
#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/geometry/spatial_relations.h"
#include "morvath/core/persistence/enum_texts.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/queries/where_clauses.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/classes_by_id.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/geometry/geometry_operators.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/bstring.h"

namespace morvath {
namespace {

/// A spatial relation in which the features of a set stand with a geometry: the geometry stands in
/// the relation with each feature.
struct SpatialCondition {
  IGeometryPtr geometry;
  qeltSpatialRelEnum relation = qeltSpatialRelUndefined;
  String pattern;  ///< for qeltSpatialRelRelation

  /// Whether the shape of a feature meets the condition; a feature without one does not.
  HRESULT IsMetBy(IRow* row, bool& meets) const {
    meets = false;
    const IFeaturePtr feature(row);
    IGeometryPtr shape;
    if (feature) RETURN_IF_FAILED(feature->get_Shape(&shape));
    VARIANT_BOOL empty = VARIANT_TRUE;
    if (!shape || FAILED(shape->get_IsEmpty(&empty)) || empty != VARIANT_FALSE) return S_OK;
    const IRelationalOperatorPtr test(geometry);
    if (!test) return E_NOINTERFACE;
    bool holds = false;
    const HRESULT tested = TestSpatialRelation(*test, relation, shape, pattern, holds);
    RETURN_IF_FAILED(tested);
    if (tested == S_FALSE) return E_INVALIDARG;
    meets = holds;
    return S_OK;
  }
};

/// Whether an attribute clause stands alone: outside its quoted texts and names, its parentheses
/// close in order and it holds no comment, so that it can be joined to another with AND.
bool IsOneClause(TextView clause) {
  int32_t depth = 0;
  char16_t quote = 0;
  for (size_t i = 0; i < clause.size(); ++i) {
    const char16_t c = clause[i];
    const char16_t next = i + 1 < clause.size() ? clause[i + 1] : 0;
    if (quote) {
      if (c == quote) quote = 0;  // a doubled quote closes and opens again
      continue;
    }
    if (c == u'\'' || c == u'"') quote = c;
    if (c == u'(') ++depth;
    if (c == u')' && --depth < 0) return false;
    if ((c == u'-' && next == u'-') || (c == u'/' && next == u'*')) return false;
  }
  return depth == 0 && !quote;
}

/// A table and the filter that a script has put on it so far.
class ScriptFeatureSet final : public Implements<ITamzoVariableValue> {
 public:
  explicit ScriptFeatureSet(ITablePtr table, IUnknownPtr keeper = nullptr)
      : table_(std::move(table)), keeper_(std::move(keeper)) {}

  /// The set further filtered by an attribute clause, which must stand alone.
  ComPtr<ScriptFeatureSet> Where(TextView clause) const {
    auto filtered = MakeObject<ScriptFeatureSet>(*this);
    filtered->where_ =
        where_.IsEmpty() ? String(clause) : u"(" + where_ + u") AND (" + clause + u")";
    return filtered;
  }

  /// The set further filtered by a spatial relation. The table's search takes the first; the
  /// others are tested on each feature that it finds.
  ComPtr<ScriptFeatureSet> Related(IGeometry* geometry, qeltSpatialRelEnum relation,
                                   TextView pattern) const {
    auto filtered = MakeObject<ScriptFeatureSet>(*this);
    filtered->conditions_.push_back({IGeometryPtr(geometry), relation, String(pattern)});
    return filtered;
  }

  /// Whether the table's own count gives the number of features.
  bool IsCountedByTheTable() const { return conditions_.size() <= 1; }

  HRESULT MakeFilter(IQueryFilterPtr& filter) const {
    if (conditions_.empty()) {
      filter = MakeQueryFilter(where_);
      return filter ? S_OK : E_FAIL;
    }
    const SpatialCondition& first = conditions_.front();
    ISpatialFilterPtr spatial = MakeSpatialFilter(first.geometry, first.relation, where_);
    if (!spatial) return E_FAIL;
    BString shapeField;
    if (const IFeatureClassPtr features(table_); features) {
      RETURN_IF_FAILED(features->get_ShapeFieldName(&shapeField));
      RETURN_IF_FAILED(spatial->put_GeometryField(shapeField.View()));
    }
    if (first.relation == qeltSpatialRelRelation) {
      RETURN_IF_FAILED(spatial->put_SpatialRelDescription(first.pattern));
    }
    filter = spatial;
    return S_OK;
  }

  /// Calls `visit` with each feature of the set, in the order of the table's search.
  template <class Visit>
  HRESULT ForEachFeature(Visit visit) const {
    IQueryFilterPtr filter;
    RETURN_IF_FAILED(MakeFilter(filter));
    ICursorPtr cursor;
    RETURN_IF_FAILED(table_->Search(filter, VARIANT_FALSE, &cursor));
    HRESULT failure = S_OK;
    RETURN_IF_FAILED(ForEachRow(cursor, [&](IRow* row) {
      for (size_t i = 1; i < conditions_.size() && SUCCEEDED(failure); ++i) {
        bool meets = false;
        failure = conditions_[i].IsMetBy(row, meets);
        if (!meets) return;
      }
      if (SUCCEEDED(failure)) visit(row);
    }));
    return failure;
  }

  ITable* Table() const { return table_; }

  ScriptFeatureSet(const ScriptFeatureSet& other)
      : table_(other.table_),
        keeper_(other.keeper_),
        where_(other.where_),
        conditions_(other.conditions_) {}

 private:
  ITablePtr table_;
  IUnknownPtr keeper_;  ///< what keeps a table that was made for the script, when one was
  String where_;
  std::vector<SpatialCondition> conditions_;
};

/// The set at `index`, which may also be the table of the "$featureSet" variable.
ComPtr<ScriptFeatureSet> FeatureSetAt(duk_context* context, int32_t index) {
  HostKind kind = HostKind::kNone;
  IUnknown* object = RunOf(context).values.HostObjectAt(index, kind);
  if (kind == HostKind::kFeatureSet)
    return ComPtr<ScriptFeatureSet>(ImplementationOf<ScriptFeatureSet>(object));
  if (kind != HostKind::kProfile) return nullptr;
  const auto* profile = ImplementationOf<ProfileValue>(object);
  if (!profile || profile->Kind() != ProfileKind::kFeatureSet) return nullptr;
  return MakeObject<ScriptFeatureSet>(ITablePtr(profile->Object()));
}

ComPtr<ScriptFeatureSet> RequiredSet(duk_context* context, int32_t index, const char* function) {
  auto set = FeatureSetAt(context, index);
  if (!set) (void)duk_error(context, DUK_ERR_TYPE_ERROR, "%s needs a feature set", function);
  return set;
}

duk_ret_t PushSet(duk_context* context, const ComPtr<ScriptFeatureSet>& set) {
  RunOf(context).values.PushHostObject(set->AsUnknown(), HostKind::kFeatureSet);
  return 1;
}

/// The workspace of the data store that the first argument must be.
IUnknown* DataStoreAt(duk_context* context, const char* function) {
  HostKind kind = HostKind::kNone;
  const auto* store = ImplementationOf<ProfileValue>(RunOf(context).values.HostObjectAt(0, kind));
  if (!store || store->Kind() != ProfileKind::kDataStore) {
    (void)duk_error(context, DUK_ERR_TYPE_ERROR, "%s needs $datastore", function);
  }
  return store->Object();
}

duk_ret_t PushTableNamed(duk_context* context, IUnknown* store, TextView name,
                         const char* function) {
  const IFeatureWorkspacePtr workspace(store);
  ITablePtr table;
  const HRESULT result = workspace ? workspace->OpenTable(name, &table) : E_NOINTERFACE;
  if (FAILED(result)) RaiseFailure(context, function, result);
  return PushSet(context, MakeObject<ScriptFeatureSet>(table));
}

/// FeatureSetByName($datastore, name, ...): the table or feature class of that name. The fields
/// and shape are always all read, so the further arguments change nothing.
duk_ret_t FeatureSetByName(duk_context* context) {
  IUnknown* store = DataStoreAt(context, "FeatureSetByName");
  return PushTableNamed(context, store, TextAt(context, 1), "FeatureSetByName");
}

/// FeatureSetByID($datastore, id, ...): the class of that object class id, given as a number or
/// as the text of one.
duk_ret_t FeatureSetByID(duk_context* context) {
  IUnknown* store = DataStoreAt(context, "FeatureSetByID");
  const double id = duk_is_string(context, 1) ? duk_to_number(context, 1)
                                              : duk_get_number_default(context, 1, NAN);
  if (!(id > 0 && id <= INT32_MAX && id == std::floor(id))) {
    return duk_error(context, DUK_ERR_TYPE_ERROR, "FeatureSetByID needs a class id");
  }
  IObjectClassPtr found;
  const HRESULT result =
      KivCoreUtil::OpenClassByID(IWorkspacePtr(store), static_cast<int32_t>(id), &found);
  if (FAILED(result)) RaiseFailure(context, "FeatureSetByID", result);
  return PushSet(context, MakeObject<ScriptFeatureSet>(ITablePtr(found)));
}

/// The feature of the first argument, as the row it stands for.
IRowPtr FeatureAt(duk_context* context, const char* function) {
  HostKind kind = HostKind::kNone;
  const auto* feature = ImplementationOf<ProfileValue>(RunOf(context).values.HostObjectAt(0, kind));
  if (!feature || (feature->Kind() != ProfileKind::kFeature &&
                   feature->Kind() != ProfileKind::kOriginalFeature)) {
    (void)duk_error(context, DUK_ERR_TYPE_ERROR, "%s needs a feature", function);
  }
  return IRowPtr(feature->Object());
}

/// The rows of the class at the other end of the relationship class that are related to the row.
HRESULT RelatedRows(IRow* row, IRelationshipClass* relationship, ComPtr<ScriptFeatureSet>& set) {
  const IObjectPtr object(row);
  if (!object) return E_INVALIDARG;
  const ITablePtr own = ObjectOf(row, &IRow::get_Table);
  const IObjectClassPtr origin = ObjectOf(relationship, &IRelationshipClass::get_OriginClass);
  const IObjectClassPtr destination =
      ObjectOf(relationship, &IRelationshipClass::get_DestinationClass);
  const bool fromOrigin = IsSameObject(origin, own);
  if (!fromOrigin && !IsSameObject(destination, own)) return E_INVALIDARG;
  const ITablePtr other(fromOrigin ? destination : origin);
  if (!other) return E_FAIL;

  ISetPtr related;
  RETURN_IF_FAILED(relationship->GetObjectsRelatedToObject(object, &related));
  std::vector<int64_t> ids;
  RETURN_IF_FAILED(ForEachMember<IRow>(related, [&](IRow* each) {
    ids.push_back(ValueOf(each, &IRow::get_OID, -1));
    return S_OK;
  }));
  const String idField = TextOf(IClassPtr(other), &IClass::get_OIDFieldName);
  // No row has a negative id: an empty set stays a set of the other class.
  if (ids.empty()) ids.push_back(-1);
  BString clause;
  RETURN_IF_FAILED(KivCoreUtil::GetInClauseWithObjectIDs(idField, ids, &clause));
  set = MakeObject<ScriptFeatureSet>(other)->Where(clause.View());
  return S_OK;
}

/// FeatureSetByRelationshipClass($feature, name, ...): the rows that the relationship class of
/// that name relates to the feature. The fields and shape are always all read.
duk_ret_t FeatureSetByRelationshipClass(duk_context* context) {
  constexpr const char* kFunction = "FeatureSetByRelationshipClass";
  const IRowPtr row = FeatureAt(context, kFunction);
  const ITablePtr table = ObjectOf(row, &IRow::get_Table);
  IWorkspacePtr workspace;
  if (const IDatasetPtr dataset{table}) dataset->get_Workspace(&workspace);
  const IFeatureWorkspacePtr classes(workspace);
  IRelationshipClassPtr relationship;
  HRESULT result =
      classes ? classes->OpenRelationshipClass(TextAt(context, 1), &relationship) : E_NOINTERFACE;
  ComPtr<ScriptFeatureSet> set;
  if (SUCCEEDED(result)) result = RelatedRows(row, relationship, set);
  if (FAILED(result)) RaiseFailure(context, kFunction, result);
  return PushSet(context, set);
}

/// The relationship class of the row's class that the row's side calls `name`: the forward label
/// for an origin, the backward label for a destination; failing that, the one of that name. Names
/// are compared without regard to case.
HRESULT RelationshipNamed(IRow* row, TextView name, IRelationshipClassPtr& found) {
  const ITablePtr own = ObjectOf(row, &IRow::get_Table);
  const IObjectClassPtr objectClass(own);
  if (!objectClass) return E_INVALIDARG;
  IEnumRelationshipClassPtr relationships;
  RETURN_IF_FAILED(objectClass->get_RelationshipClasses(qeltRelRoleAny, &relationships));
  IRelationshipClassPtr byClassName;
  RETURN_IF_FAILED(ForEach(relationships, [&](IRelationshipClass* relationship) {
    const bool isOrigin =
        IsSameObject(ObjectOf(relationship, &IRelationshipClass::get_OriginClass), own);
    const bool isDestination =
        IsSameObject(ObjectOf(relationship, &IRelationshipClass::get_DestinationClass), own);
    if ((isOrigin &&
         EqualsNoCase(TextOf(relationship, &IRelationshipClass::get_ForwardPathLabel), name)) ||
        (isDestination &&
         EqualsNoCase(TextOf(relationship, &IRelationshipClass::get_BackwardPathLabel), name))) {
      found = relationship;
      return kStopLoop;
    }
    if (!byClassName && EqualsNoCase(NameOf(IDatasetPtr(relationship)), name)) {
      byClassName = relationship;
    }
    return S_OK;
  }));
  if (!found) found = byClassName;
  if (found) return S_OK;
  return FdaCoreUtil::ChainError(kErrorDatasetNotFound, IRelationshipClass::kId, name);
}

/// FeatureSetByRelationshipName($feature, name, ...): the rows related to the feature through the
/// relationship that its class knows by that name. The fields and shape are always all read.
duk_ret_t FeatureSetByRelationshipName(duk_context* context) {
  constexpr const char* kFunction = "FeatureSetByRelationshipName";
  const IRowPtr row = FeatureAt(context, kFunction);
  IRelationshipClassPtr relationship;
  HRESULT result = RelationshipNamed(row, TextAt(context, 1), relationship);
  ComPtr<ScriptFeatureSet> set;
  if (SUCCEEDED(result)) result = RelatedRows(row, relationship, set);
  if (FAILED(result)) RaiseFailure(context, kFunction, result);
  return PushSet(context, set);
}

/// FeatureSetByAssociation($feature, kind[, terminal]): the features that the feature's utility
/// network associates with it in the way the kind names, as a set of records that tell each one's
/// class, global ID and the association's details. The terminal, a name, narrows "connected" to
/// the associations through that terminal of the feature.
duk_ret_t FeatureSetByAssociation(duk_context* context) {
  constexpr const char* kFunction = "FeatureSetByAssociation";
  const IRowPtr row = FeatureAt(context, kFunction);
  if (!duk_is_string(context, 1) || !IsAssociationKind(TextAt(context, 1))) {
    return duk_error(context, DUK_ERR_TYPE_ERROR,
                     "%s needs a kind of association: connected, container, content, structure, "
                     "attached, junctionedge or midspan",
                     kFunction);
  }
  const bool hasTerminal = duk_get_top(context) > 2 && !duk_is_null_or_undefined(context, 2);
  if (hasTerminal && !duk_is_string(context, 2)) {
    return duk_error(context, DUK_ERR_TYPE_ERROR, "%s needs a terminal name", kFunction);
  }
  ITablePtr table;
  IUnknownPtr keeper;
  const HRESULT result = FindAssociatedFeatures(
      row, TextAt(context, 1), hasTerminal ? TextAt(context, 2) : String(), table, keeper);
  if (FAILED(result)) RaiseFailure(context, kFunction, result);
  return PushSet(context, MakeObject<ScriptFeatureSet>(table, keeper));
}

/// Filter(set, clause): the features that also meet an attribute clause.
duk_ret_t Filter(duk_context* context) {
  const auto set = RequiredSet(context, 0, "Filter");
  const String clause = TextAt(context, 1);
  if (!IsOneClause(clause)) {
    return duk_error(context, DUK_ERR_SYNTAX_ERROR, "Filter needs one complete clause");
  }
  return PushSet(context, set->Where(clause));
}

/// Count(set): the number of its features; Count(array) the number of elements.
duk_ret_t Count(duk_context* context) {
  if (duk_is_array(context, 0) || duk_is_string(context, 0)) {
    duk_push_number(context, static_cast<double>(duk_get_length(context, 0)));
    return 1;
  }
  const auto set = RequiredSet(context, 0, "Count");
  int64_t count = 0;
  HRESULT result = S_OK;
  if (set->IsCountedByTheTable()) {
    IQueryFilterPtr filter;
    result = set->MakeFilter(filter);
    if (SUCCEEDED(result)) result = set->Table()->RowCount(filter, &count);
  } else {
    result = set->ForEachFeature([&](IRow*) { ++count; });
  }
  if (FAILED(result)) RaiseFailure(context, "Count", result);
  duk_push_number(context, static_cast<double>(count));
  return 1;
}

/// Features(set): its features as an array, read now.
duk_ret_t Features(duk_context* context) {
  const auto set = RequiredSet(context, 0, "Features");
  duk_push_array(context);
  duk_uarridx_t at = 0;
  const HRESULT result = set->ForEachFeature([&](IRow* row) {
    const auto feature = MakeObject<ProfileValue>(ProfileKind::kFeature, IUnknownPtr(row));
    RunOf(context).values.PushProfile(*feature);
    duk_put_prop_index(context, -2, at++);
  });
  if (FAILED(result)) RaiseFailure(context, "Features", result);
  return 1;
}

/// Schema(feature): {fields: [{name, type}]}, with the type named as qeltFieldType names it.
duk_ret_t Schema(duk_context* context) {
  HostKind kind = HostKind::kNone;
  const auto* feature = ImplementationOf<ProfileValue>(RunOf(context).values.HostObjectAt(0, kind));
  const IRowPtr row(feature && (feature->Kind() == ProfileKind::kFeature ||
                                feature->Kind() == ProfileKind::kOriginalFeature)
                        ? feature->Object()
                        : nullptr);
  if (!row) return duk_error(context, DUK_ERR_TYPE_ERROR, "Schema needs a feature");
  IFieldsPtr fields;
  int32_t count = 0;
  HRESULT result = row->get_Fields(&fields);
  if (SUCCEEDED(result)) result = fields->get_FieldCount(&count);
  if (FAILED(result)) RaiseFailure(context, "Schema", result);
  duk_push_object(context);
  duk_push_array(context);
  for (int32_t i = 0; i < count; ++i) {
    IFieldPtr field;
    BString name;
    qeltFieldType type = qeltFieldTypeUnknown;
    result = fields->get_Field(i, &field);
    if (SUCCEEDED(result)) result = field->get_Name(&name);
    if (SUCCEEDED(result)) result = field->get_Type(&type);
    if (FAILED(result)) RaiseFailure(context, "Schema", result);
    duk_push_object(context);
    PushText(context, name.View());
    duk_put_prop_string(context, -2, "name");
    PushText(context, KivCoreUtil::FieldTypeToString(type).View());
    duk_put_prop_string(context, -2, "type");
    duk_put_prop_index(context, -2, static_cast<duk_uarridx_t>(i));
  }
  duk_put_prop_string(context, -2, "fields");
  return 1;
}

constexpr std::array kFeatureSetFunctions = {
    HostFunction{u"FeatureSetByName", &FeatureSetByName, -1},
    HostFunction{u"FeatureSetByID", &FeatureSetByID, -1},
    HostFunction{u"FeatureSetByRelationshipClass", &FeatureSetByRelationshipClass, -1},
    HostFunction{u"FeatureSetByRelationshipName", &FeatureSetByRelationshipName, -1},
    HostFunction{u"FeatureSetByAssociation", &FeatureSetByAssociation, -1},
    HostFunction{u"Filter", &Filter, 2},
    HostFunction{u"Count", &Count, 1},
    HostFunction{u"Features", &Features, 1},
    HostFunction{u"Schema", &Schema, 1},
};

}  // namespace

bool IsFeatureSetAt(duk_hthread* context, int32_t index) {
  return FeatureSetAt(context, index) != nullptr;
}

int32_t FilterFeatureSet(duk_hthread* context, qeltSpatialRelEnum relation, TextView pattern) {
  const bool isSetFirst = IsFeatureSetAt(context, 0);
  const auto set = RequiredSet(context, isSetFirst ? 0 : 1, "a relation");
  const IGeometryPtr geometry = RunOf(context).values.GeometryAt(isSetFirst ? 1 : 0);
  if (!geometry) return duk_error(context, DUK_ERR_TYPE_ERROR, "a relation needs a geometry");
  if (!isSetFirst) return PushSet(context, set->Related(geometry, relation, pattern));
  // f relation g is g's converse relation f.
  String transposed(pattern);
  if (transposed.size() == 9) {
    for (const auto& [a, b] : {std::pair(1, 3), {2, 6}, {5, 7}})
      std::swap(transposed[a], transposed[b]);
  }
  const qeltSpatialRelEnum converse = relation == qeltSpatialRelContains ? qeltSpatialRelWithin
                                      : relation == qeltSpatialRelWithin ? qeltSpatialRelContains
                                                                         : relation;
  return PushSet(context, set->Related(geometry, converse, transposed));
}

std::span<const HostFunction> FeatureSetFunctions() { return kFeatureSetFunctions; }

}  // namespace morvath
