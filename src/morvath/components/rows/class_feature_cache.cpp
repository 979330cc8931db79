// The spatial cache of a feature class: the features of one extent, held in memory and searched
// there instead of in storage.

#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "morvath/core/cursors/cancel_stops.h"
#include "morvath/core/cursors/cursor_base.h"
#include "morvath/core/cursors/feature_cursor_adapter.h"
#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/geo_dataset.h"
#include "morvath/model/editing/spatial_cache.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/errors/sql.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/values/clone.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/sql/parser/sql_parse.h"
#include "morvath/sql/tree/conditions.h"
#include "morvath/sql/tree/roots.h"
#include "morvath/sql/tree/value_list.h"

namespace morvath {
namespace {

WKSEnvelope BoundsOf(IGeometry* geometry) {
  WKSEnvelope bounds;
  IEnvelopePtr envelope;
  if (geometry && SUCCEEDED(geometry->get_Envelope(&envelope)) && envelope) {
    envelope->QueryWKSCoords(&bounds);
  }
  return bounds;
}

bool Overlaps(const WKSEnvelope& a, const WKSEnvelope& b) {
  return !a.IsEmpty() && !b.IsEmpty() && a.XMin <= b.XMax && b.XMin <= a.XMax && a.YMin <= b.YMax &&
         b.YMin <= a.YMax;
}

bool Holds(const WKSEnvelope& outer, const WKSEnvelope& inner) {
  return !outer.IsEmpty() && !inner.IsEmpty() && outer.XMin <= inner.XMin &&
         inner.XMax <= outer.XMax && outer.YMin <= inner.YMin && inner.YMax <= outer.YMax;
}

/// The features of a search, chosen when it was made.
class CachedFeatureCursor final : public FeatureCursorAdapter {
 public:
  CachedFeatureCursor(IFields* fields, std::vector<IRowPtr> rows)
      : fields_(fields), rows_(std::move(rows)) {}

  HRESULT get_Fields(IFields** fields) override { return Answer(fields, fields_); }
  HRESULT NextRow(IRow** row) override {
    RETURN_IF_FAILED(ClearOut(row));
    if (next_ == rows_.size()) return S_FALSE;
    return Answer(row, std::exchange(rows_[next_++], nullptr));
  }
  HRESULT UpdateRow(IRow*) override { return kErrorCursorInvalidOperation; }
  HRESULT DeleteRow() override { return kErrorCursorInvalidOperation; }
  HRESULT InsertRow(IRowBuffer*, VARIANT*) override { return kErrorCursorInvalidOperation; }
  HRESULT Flush() override { return S_OK; }

 private:
  const IFieldsPtr fields_;
  std::vector<IRowPtr> rows_;
  size_t next_ = 0;
};

/// Tests features against the spatial part of a filter.
class ShapeTest final : public CursorBase {
 public:
  HRESULT Setup(IQueryFilter* filter, IFeatureClass* featureClass) {
    RETURN_IF_FAILED(SetupSpatialReference(nullptr, featureClass));
    return SetupSpatialFilter(filter, true);
  }
  bool Passes(IFeature* feature) const { return RowPassesFilter(feature); }
};

// The evaluator here and the database differ by design where nulls meet IN, in the trailing blanks
// of texts, in division, in functions, and in the tolerance with which it compares fractions and
// dates. The cache answers only what the two answer alike: LIKE, IS NULL, and comparisons of
// 32-bit integers (columns, literals, their sums, differences and products), combined with AND, OR
// and NOT. Anything else is left to storage, so that a search does not answer otherwise because the
// cache happens to be full.

bool IsPlainValue(const SqlNode* node) {
  switch (node ? node->nodeType : eNodeNull) {
    case eNodeColumn:
    case eNodeString:
    case eNodeNumber:
    case eNodeDatetime:
      return true;
    case eNodeExpression: {
      const auto& expression = static_cast<const SqlOperatorNode&>(*node);
      const bool isArithmetic = expression.op == eOpAdd || expression.op == eOpSubtract ||
                                expression.op == eOpMultiply || expression.op == eOpNegate;
      return isArithmetic && IsPlainValue(expression.left.get()) &&
             (expression.op == eOpNegate || IsPlainValue(expression.right.get()));
    }
    default:
      return false;
  }
}

/// Compared without tolerance, and held exactly: numbers here are doubles, so 64-bit columns are
/// left out.
bool IsPlainInteger(const SqlNode* node) {
  const bool isWide = node && (node->fieldType == qeltFieldTypeBigInteger ||
                               (node->fieldType == qeltFieldTypeOID && node->length > 4));
  return IsPlainValue(node) && node->dataType == eDataNumeric && node->Epsilon() == 0 && !isWide;
}

bool AreBounds(const SqlNode* node) {
  if (!node || node->nodeType != eNodeValues) return false;
  const auto& bounds = static_cast<const SqlNodeValues&>(*node);
  return !bounds.subquery && std::ranges::all_of(bounds.elements, [](const SqlNodePtr& bound) {
    return IsPlainInteger(bound.get());
  });
}

bool MeansTheSameInStorage(const SqlNode* node) {
  if (!node) return false;
  if (node->nodeType == eNodeBoolean) {
    const auto& boolean = static_cast<const SqlNodeBoolean&>(*node);
    return MeansTheSameInStorage(boolean.left.get()) &&
           (boolean.op == eOpNot || MeansTheSameInStorage(boolean.right.get()));
  }
  if (node->nodeType != eNodeComparison) return false;
  const auto& comparison = static_cast<const SqlNodeComparison&>(*node);
  const SqlNode* left = comparison.left.get();
  const SqlNode* right = comparison.right.get();
  switch (comparison.op) {
    case eOpIsNull:
    case eOpIsNotNull:
      return IsPlainValue(left);
    case eOpLike:
    case eOpNotLike:
      return IsPlainValue(left) && IsPlainValue(right);
    case eOpBetween:
    case eOpNotBetween:
      return IsPlainInteger(left) && AreBounds(right);
    case eOpEqual:
    case eOpNotEqual:
    case eOpLess:
    case eOpLessOrEqual:
    case eOpGreater:
    case eOpGreaterOrEqual:
      return IsPlainInteger(left) && IsPlainInteger(right);
    default:
      return false;
  }
}

/// The where clause of a filter, checked against the class's fields.
class WhereTest {
 public:
  HRESULT Setup(IQueryFilter* filter, IFields* fields) {
    const String clause = TextOf(filter, &IQueryFilter::get_WhereClause);
    if (clause.empty()) return S_OK;
    if (SqlParse().ParseWhereClause(clause, where_) != eSuccess || !where_) return kErrorInvalidSql;
    SqlSymbolTable& symbols = *where_->symbolTable;
    for (int32_t column = 0; column < symbols.GetColumnCount(); ++column) {
      const int32_t field = IndexOfField(fields, symbols.ColumnAt(column)->name);
      IFieldPtr found;
      if (field < 0 || FAILED(fields->get_Field(field, &found))) return kErrorInvalidSql;
      symbols.SetColumnType(column, TypeOf(found), ValueOf(found, &IField::get_Length));
      fieldOfColumn_.push_back(field);
    }
    if (where_->SemanticCheck() != eSuccess) return kErrorInvalidSql;
    values_.resize(fieldOfColumn_.size());
    return S_OK;
  }

  /// Whether storage would select the same rows. Only after a successful `Setup`.
  bool AnswersAsStorage() const { return !where_ || MeansTheSameInStorage(where_->root.get()); }

  bool Passes(IRow* row) {
    if (!where_) return true;
    for (size_t column = 0; column < fieldOfColumn_.size(); ++column) {
      values_[column].Clear();
      if (FAILED(row->get_Value(fieldOfColumn_[column], &values_[column]))) return false;
    }
    return where_->Evaluate(values_);
  }

 private:
  std::unique_ptr<SqlNodeWhere> where_;
  std::vector<int32_t> fieldOfColumn_;
  std::vector<Variant> values_;
};

/// Holds the features it caches, which the class's pool then hands out. The class that made it
/// holds it, so it does not hold the class; but its features do, until the cache is cleared. It
/// counts their references to the class, so that the class can tell when nothing else holds it.
class ClassFeatureCache final : public Implements<IClassFeatureCache> {
 public:
  HRESULT GetCLSID(GUID* classId) override { return Answer(classId, kClassFeatureCacheClass); }

  HRESULT Initialize(IFeatureClass* featureClass) override {
    if (!featureClass) return E_POINTER;
    class_ = featureClass;
    classTable_ = ITablePtr(featureClass).Get();
    return S_OK;
  }

  HRESULT get_ClassReferences(uint32_t* references) override {
    return Answer(references, classReferences_);
  }

  HRESULT get_KeepsObject(IFeature* feature, VARIANT_BOOL* kept) override {
    RETURN_IF_FAILED(ClearOut(kept));
    if (!feature) return E_POINTER;
    const auto held = features_.find(ValueOf(feature, &IRow::get_OID, -1));
    return Answer(kept, held != features_.end() && held->second.ofClass &&
                            IsSameObject(held->second.feature, feature));
  }

  HRESULT get_FeatureKept(int64_t oid, IFeature** feature) override {
    RETURN_IF_FAILED(ClearOut(feature));
    const auto held = features_.find(oid);
    if (held == features_.end() || !held->second.ofClass) return S_FALSE;
    return Answer(feature, held->second.feature);
  }

  HRESULT get_Departures(uint64_t* departures) override { return Answer(departures, departures_); }

  HRESULT get_IsFull(VARIANT_BOOL* full) override { return Answer(full, full_); }

  HRESULT put_FillExtent(IEnvelope* extent) override {
    if (!extent) return E_POINTER;
    extent->QueryWKSCoords(&extent_);
    return S_OK;
  }

  /// Shapes come out as the class keeps them, so a filter that wants them in another spatial
  /// reference is left to storage. So is one whose geometry is in another: its coordinates don't
  /// say where it lies against the extent, which is in the class's.
  HRESULT CoversFilter(ISpatialFilter* filter, VARIANT_BOOL* covered) override {
    RETURN_IF_FAILED(ClearOut(covered));
    if (!filter || !full_ || WantsOtherOutput(filter)) return S_OK;
    const IGeometryPtr geometry = ObjectOf(filter, &ISpatialFilter::get_Geometry);
    if (IsInAnotherReference(geometry)) return S_OK;
    IFieldsPtr fields;
    RETURN_IF_FAILED(class_->get_Fields(&fields));
    WhereTest where;
    if (FAILED(where.Setup(filter, fields)) || !where.AnswersAsStorage()) return S_OK;
    return Answer(covered, Holds(extent_, BoundsOf(geometry)));
  }

  HRESULT Clear() override {
    std::map<int64_t, Kept> dropped;
    dropped.swap(features_);  // released after the cache is consistent: they may come back here
    departures_ += dropped.size();
    classReferences_ = 0;
    full_ = false;
    return S_OK;
  }

  /// A cancel, asked before the search, between rows or inside the database's steps, ends the
  /// fill with E_ABORT and leaves the cache empty.
  HRESULT Fill(ITrackCancel* trackCancel) override {
    if (!class_) return E_UNEXPECTED;
    RETURN_IF_FAILED(Clear());
    const IEnvelopePtr extent =
        MakeEnvelope(extent_, ObjectOf(IGeoDatasetPtr(class_), &IGeoDataset::get_SpatialReference));
    const ISpatialFilterPtr filter = MakeSpatialFilter(extent, qeltSpatialRelEnvelopeIntersects);
    if (!filter) return REGDB_E_CLASSNOTREG;
    const ICachedClassImplPtr storage(class_);
    if (!storage) return E_NOINTERFACE;

    std::map<int64_t, Kept> read;
    const HRESULT walked = [&] {
      StopStatementsOnCancel stop(trackCancel);
      const HRESULT result = ReadFeatures(*storage, filter, stop, read);
      return stop.Cancelled() ? E_ABORT : result;
    }();
    if (FAILED(walked)) return walked;
    features_.swap(read);
    classReferences_ = static_cast<uint32_t>(
        std::ranges::count_if(features_, [](const auto& kept) { return kept.second.ofClass; }));
    full_ = true;
    return S_OK;
  }

  HRESULT AddFeature(IFeature* feature) override { return UpdateFeature(feature); }

  HRESULT UpdateFeature(IFeature* feature) override {
    if (!feature) return E_POINTER;
    const int64_t oid = ValueOf(feature, &IRow::get_OID, -1);
    if (Overlaps(extent_, BoundsOf(ObjectOf(feature, &IFeature::get_Shape)))) {
      Keep(oid, feature);
    } else {
      Drop(oid);
    }
    return S_OK;
  }

  HRESULT DeleteFeature(IFeature* feature) override {
    if (!feature) return E_POINTER;
    Drop(ValueOf(feature, &IRow::get_OID, -1));
    return S_OK;
  }

  HRESULT Search(IQueryFilter* filter, VARIANT_BOOL, ICursor** cursor) override {
    RETURN_IF_FAILED(ClearOut(cursor));
    if (!class_) return E_UNEXPECTED;
    IFieldsPtr fields;
    RETURN_IF_FAILED(class_->get_Fields(&fields));
    ShapeTest shapes;
    RETURN_IF_FAILED(shapes.Setup(filter, class_));
    WhereTest where;
    RETURN_IF_FAILED(where.Setup(filter, fields));

    std::vector<IRowPtr> found;
    for (const auto& [oid, kept] : features_) {
      if (shapes.Passes(kept.feature) && where.Passes(kept.feature)) {
        found.emplace_back(kept.feature);
      }
    }
    return Answer(cursor, MakeObject<CachedFeatureCursor>(fields, std::move(found)));
  }

 private:
  /// A feature kept, and whether it is one of the class's, which holds the class.
  struct Kept {
    IFeaturePtr feature;
    bool ofClass = false;
  };

  bool IsOfClass(IFeature* feature) const {
    const ITablePtr table = ObjectOf(feature, &IRow::get_Table);
    return table && table.Get() == classTable_;
  }

  HRESULT ReadFeatures(ICachedClassImpl& storage, ISpatialFilter* filter,
                       StopStatementsOnCancel& stop, std::map<int64_t, Kept>& read) const {
    if (stop.AskTracker()) return E_ABORT;
    ICursorPtr cursor;
    RETURN_IF_FAILED(storage.SearchDatabase(filter, VARIANT_FALSE, &cursor));
    return ForEachRow(cursor, [&](IRow* row) -> HRESULT {
      if (const IFeaturePtr feature{row}) {
        const bool ofClass = IsOfClass(feature);
        read[ValueOf(row, &IRow::get_OID, -1)] = {feature, ofClass};
      }
      return stop.AskTracker() ? E_ABORT : S_OK;
    });
  }

  /// The count goes up once the feature is kept, and down before one is let go of, so that it
  /// never tells more references than the features hold.
  void Keep(int64_t oid, IFeature* feature) {
    const bool ofClass = IsOfClass(feature);
    Kept& slot = features_[oid];
    const IFeaturePtr former = std::move(slot.feature);
    if (former && slot.ofClass) --classReferences_;
    if (former && !IsSameObject(former, feature)) ++departures_;
    slot = {IFeaturePtr(feature), ofClass};
    if (ofClass) ++classReferences_;
  }

  bool WantsOtherOutput(ISpatialFilter* filter) const {
    ISpatialReferencePtr wanted;
    filter->get_OutputSpatialReference(TextOf(class_, &IFeatureClass::get_ShapeFieldName), &wanted);
    if (!wanted) return false;
    const IClonePtr own(ObjectOf(IGeoDatasetPtr(class_), &IGeoDataset::get_SpatialReference));
    VARIANT_BOOL same = VARIANT_FALSE;
    return !own || FAILED(own->IsEqual(IClonePtr(wanted), &same)) || !same;
  }

  /// A geometry that names no spatial reference is taken to be in the class's.
  bool IsInAnotherReference(IGeometry* geometry) const {
    const ISpatialReferencePtr given = ObjectOf(geometry, &IGeometry::get_SpatialReference);
    const ISpatialReferencePtr own =
        ObjectOf(IGeoDatasetPtr(class_), &IGeoDataset::get_SpatialReference);
    return given && own && !IsSameObject(given, own) && !HaveSameCoordinateSystem(given, own);
  }

  void Drop(int64_t oid) {
    const auto held = features_.find(oid);
    if (held == features_.end()) return;
    if (held->second.ofClass) --classReferences_;
    ++departures_;
    const IFeaturePtr dropped = std::move(held->second.feature);
    features_.erase(held);
  }

  IFeatureClass* class_ = nullptr;
  /// The class as its features name it. Not counted.
  ITable* classTable_ = nullptr;
  WKSEnvelope extent_;
  std::map<int64_t, Kept> features_;
  uint32_t classReferences_ = 0;
  uint64_t departures_ = 0;
  bool full_ = false;
};

const auto kRegistered = RegisterClass<ClassFeatureCache>(kClassFeatureCacheClass);

}  // namespace
}  // namespace morvath
