/*
 * Narrows the rows of a coarse envelope search to those whose shapes truly hold the asked relation
 * to the query geometry. Preparation clones the caller's filter into a looser one for storage, and
 * turns the query geometry into a bag in the output spatial reference. Reading pulls rows from the
 * bound cursor in batches, gathers their shapes in a second bag, and lets one bag-to-bag call name
 * the passing pairs. Rows are served from that batch until it runs out, which sets off the next
 * read.
 */
#include "morvath/formats/cursors/spatial_filter_cursor.h"

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/geo_dataset.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/model/rows/feature.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"

namespace morvath {
namespace {

constexpr size_t kBatchSize = 1000;

// A range test, so it relies on the enum keeping the exact relations side by side from touches to
// contains.
bool IsExactRelation(qeltSpatialRelEnum relation) {
  return relation >= qeltSpatialRelTouches && relation <= qeltSpatialRelContains;
}

}  // namespace

HRESULT SpatialFilterCursor::NeedToFilter(IFeatureClass* featureClass, ISpatialFilter* filter,
                                          VARIANT_BOOL* needed) {
  RETURN_IF_FAILED(ClearOut(needed));
  if (!featureClass || !filter) return E_POINTER;

  const qeltSpatialRelEnum relation = ValueOf(filter, &ISpatialFilter::get_SpatialRel);
  if (!IsExactRelation(relation) && relation <= qeltSpatialRelRelation) return S_OK;
  const IGeometryPtr geometry = ObjectOf(filter, &ISpatialFilter::get_Geometry);
  const qeltGeometryType type = ValueOf(featureClass, &IFeatureClass::get_ShapeType);
  return Answer(needed, ValueOf(geometry, &IGeometry::get_Dimension) >= 2 &&
                            type != qeltGeometryPoint && type != qeltGeometryMultipoint &&
                            type != qeltGeometryMultiPatch);
}

HRESULT SpatialFilterCursor::GetCLSID(GUID* classId) {
  return Answer(classId, kSpatialFilterCursorClass);
}

// Settles `reference_` before `PrepareQuery` runs, since the query geometry is projected into it
// and `MakeBag` hands it to the bags it makes.
HRESULT SpatialFilterCursor::PrepareFilter(IFeatureClass* featureClass, ISpatialFilter* filter,
                                           ISpatialFilter** storageFilter) {
  RETURN_IF_FAILED(ClearOut(storageFilter));
  if (!featureClass || !filter) return E_POINTER;
  class_ = featureClass;
  relation_ = ValueOf(filter, &ISpatialFilter::get_SpatialRel);

  const String shapeField = TextOf(featureClass, &IFeatureClass::get_ShapeFieldName);
  filter->get_OutputSpatialReference(shapeField, &reference_);
  if (!reference_)
    reference_ = ObjectOf(IGeoDatasetPtr(featureClass), &IGeoDataset::get_SpatialReference);
  RETURN_IF_FAILED(PrepareQuery(ObjectOf(filter, &ISpatialFilter::get_Geometry)));

  ISpatialFilterPtr byEnvelope;
  RETURN_IF_FAILED(CloneObject(filter, &byEnvelope));
  // `ReadCandidates` drops a row without a shape, so the shape field has to be among those fetched
  // even if the caller left it out.
  RETURN_IF_FAILED(byEnvelope->AddField(shapeField));
  RETURN_IF_FAILED(byEnvelope->put_SpatialRel(qeltSpatialRelIndexIntersects));
  return Answer(storageFilter, byEnvelope);
}

HRESULT SpatialFilterCursor::MakeBag(IGeometryCollection** bag) const {
  IGeometryPtr made;
  RETURN_IF_FAILED(CreateObject(kGeometryBagClass, &made));
  RETURN_IF_FAILED(made->putref_SpatialReference(reference_));
  return Answer(bag, made);
}

HRESULT SpatialFilterCursor::PrepareQuery(IGeometry* geometry) {
  const bool isBag = Supports<IGeometryBag>(geometry);
  if (!isBag && !Supports<IRelationalOperator>(geometry)) {
    return FdaCoreUtil::ChainError(kErrorSpatialFilterInvalidGeometry, ICursor::kId);
  }

  // The shapes arrive in the output spatial reference, and the geometry is the caller's.
  IGeometryPtr copy;
  RETURN_IF_FAILED(CloneObject(geometry, &copy));
  if (reference_) RETURN_IF_FAILED(copy->Project(reference_));
  IGeometryCollectionPtr bag(copy);
  if (!isBag) {
    // The many-to-many test is asked of a bag, so a single geometry becomes a bag of one, while a
    // caller's bag is used as its projected copy.
    RETURN_IF_FAILED(MakeBag(&bag));
    RETURN_IF_FAILED(bag->AddGeometry(copy));
  }

  if (const IPrepareForRelationsPtr preparation{bag}) RETURN_IF_FAILED(preparation->Prepare());
  query_ = IManyToManyRelationPtr(bag);
  return query_ ? S_OK : E_NOINTERFACE;
}

HRESULT SpatialFilterCursor::BindToCursor(ICursor* candidates) {
  if (!candidates) return E_POINTER;
  inner_ = candidates;
  moreRows_ = true;
  return S_OK;
}

HRESULT SpatialFilterCursor::get_Fields(IFields** fields) {
  RETURN_IF_FAILED(ClearOut(fields));
  return class_ ? class_->get_Fields(fields) : E_UNEXPECTED;
}

// `next_` equals the batch size both before the first read and once the batch is used up, so one
// test covers both. `Detach` hands the slot's reference over to the caller.
HRESULT SpatialFilterCursor::NextRow(IRow** row) {
  RETURN_IF_FAILED(ClearOut(row));
  if (next_ == batch_.size()) RETURN_IF_FAILED(GetNextRows());
  if (batch_.empty()) return S_FALSE;
  *row = batch_[next_++].Detach();
  return S_OK;
}

// Goes on past batches in which nothing passes, so an empty `batch_` after success means the
// candidates are at their end, which `NextRow` reports as S_FALSE.
HRESULT SpatialFilterCursor::GetNextRows() {
  if (!inner_ || !query_) return E_UNEXPECTED;
  ReleaseRows();
  while (batch_.empty() && moreRows_) {
    IGeometryCollectionPtr shapes;
    RETURN_IF_FAILED(MakeBag(&shapes));
    std::vector<Candidate> candidates;
    RETURN_IF_FAILED(ReadCandidates(candidates, *shapes));
    if (!candidates.empty()) RETURN_IF_FAILED(KeepPassing(candidates, shapes));
  }
  return S_OK;
}

HRESULT SpatialFilterCursor::ReadCandidates(std::vector<Candidate>& candidates,
                                            IGeometryCollection& shapes) {
  for (size_t position = 0; position < kBatchSize; ++position) {
    IRowPtr row;
    RETURN_IF_FAILED(inner_->NextRow(&row));
    moreRows_ = row != nullptr;
    if (!moreRows_) break;
    ++rowsRead_;

    IGeometryPtr shape;
    if (const IFeaturePtr feature{row}) RETURN_IF_FAILED(feature->get_Shape(&shape));
    // A skipped row still uses up a position, but adds neither a shape nor a candidate. The two
    // lists must stay in step, because `KeepPassing` takes an index into the bag as an index into
    // `candidates`.
    if (!shape) continue;
    RETURN_IF_FAILED(shapes.AddGeometry(shape));
    candidates.push_back({std::move(row), position});
  }
  return S_OK;
}

HRESULT SpatialFilterCursor::KeepPassing(const std::vector<Candidate>& candidates,
                                         IGeometryCollection* shapes) {
  if (!IsExactRelation(relation_) && relation_ != qeltSpatialRelIntersects) return E_FAIL;
  IRelationResultPtr pairs;
  RETURN_IF_FAILED(query_->FindPairs(relation_, IGeometryBagPtr(shapes), &pairs));
  int32_t count = 0;
  RETURN_IF_FAILED(pairs->get_PairCount(&count));

  // A candidate that pairs with several parts of the query is named more than once. The flag keeps
  // it once, and the loop below goes by reading order, whatever the order of the pairs.
  std::vector<bool> passes(candidates.size());
  for (int32_t pair = 0; pair < count; ++pair) {
    int32_t queryPart = 0;
    int32_t candidate = 0;
    RETURN_IF_FAILED(pairs->QueryPair(pair, &queryPart, &candidate));
    passes[candidate] = true;
  }
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (!passes[i]) continue;
    // If rows 0, 1 and 2 are read and row 1 fails, row 2 lands in slot 1 and counts as moved,
    // while row 0 does not.
    if (candidates[i].position != batch_.size()) ++rowsMoved_;
    batch_.push_back(candidates[i].row);
  }
  return S_OK;
}

void SpatialFilterCursor::ReleaseRows() {
  batch_.clear();
  next_ = 0;
}

HRESULT SpatialFilterCursor::UpdateRow(IRow* row) {
  return inner_ ? inner_->UpdateRow(row) : E_UNEXPECTED;
}

HRESULT SpatialFilterCursor::DeleteRow() { return inner_ ? inner_->DeleteRow() : E_UNEXPECTED; }

HRESULT SpatialFilterCursor::InsertRow(IRowBuffer* buffer, VARIANT* id) {
  return inner_ ? inner_->InsertRow(buffer, id) : E_UNEXPECTED;
}

HRESULT SpatialFilterCursor::Flush() { return inner_ ? inner_->Flush() : E_UNEXPECTED; }

// A statistic that is neither of these two gets an empty value. The rows read include those that
// had no shape or failed the test.
HRESULT SpatialFilterCursor::GetCursorStat(int32_t statistic, VARIANT* value) {
  if (statistic == kCursorStatRowsRead) return Answer(value, Variant(rowsRead_));
  return Answer(value, statistic == kCursorStatRowsMoved ? Variant(rowsMoved_) : Variant());
}

}  // namespace morvath
