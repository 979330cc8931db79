// A table of features: its shape field, its R*Tree, spatial filters and its extent.

#include "morvath/storage/sqlite/tables/feature_class.h"

#include <algorithm>
#include <memory>

#include "morvath/core/cursors/cursor_base.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/fields/geometry_attributes.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/objectclass/editing/spatial_cache.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/objectclass/schema/schema_edit.h"
#include "morvath/objectclass/schema/spatial_properties.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/sqlite/ids_in_order.h"
#include "morvath/storage/sqlite/cursors/shape_index_writer.h"
#include "morvath/storage/sqlite/editing/edit_journal.h"
#include "morvath/storage/sqlite/schema/shape_codec.h"

namespace morvath::sqlite {

/// Tests shapes, in the class's own spatial reference, against a spatial filter.
class ShapeTest final : public CursorBase, public ShapeFilter {
 public:
  HRESULT Setup(ISpatialFilter* filter, IFeatureClass* featureClass) {
    RETURN_IF_FAILED(SetupSpatialReference(nullptr, featureClass));
    return SetupSpatialFilter(filter, true);
  }
  /// False when every row passes.
  bool Applies() const { return testShapes_ && queryGeometry_; }
  /// Whether the candidates can be found in the tree, which they can't for what is disjoint.
  bool FindsByIndex() const { return CanUseSpatialFilter(spatialFilter_); }
  const WKSEnvelope& Envelope() const { return queryEnvelope_; }
  // A test of envelopes alone, the commonest, asks each candidate for its envelope and nothing
  // more; every other test goes the general way.
  HRESULT TestShape(IGeometry* shape, bool& passes) const override {
    const bool envelopes =
        relation_ == qeltSpatialRelEnvelopeIntersects || relation_ == qeltSpatialRelIndexIntersects;
    if (!envelopes || !queryGeometry_ || !shape) return CursorBase::TestShape(shape, &passes);
    passes = false;
    WKSEnvelope envelope;
    RETURN_IF_FAILED(shape->QueryWKSEnvelope(&envelope));
    passes = queryEnvelope_.Intersects(envelope);
    return S_OK;
  }
};

SqliteFeatureClass::SqliteFeatureClass(SqliteWorkspace& workspace, TableSchema schema,
                                       ShapeColumn shapes, ISpatialReference* spatialReference)
    : SqliteTable(workspace, std::move(schema)),
      shapes_(std::move(shapes)),
      spatialReference_(spatialReference),
      extentRollbacks_(workspace.Rollbacks()) {}

// ---- Opening

HRESULT SqliteFeatureClass::AdaptColumns() {
  const int32_t column = ShapeColumnIndex();
  if (column < 0) return kErrorShapeFieldNotFound;
  return MakeCompressedShapeCodec(shapes_, spatialReference_, schema_.columns[column].shapes);
}

HRESULT SqliteFeatureClass::PutFieldsInPlace() {
  Identity().isFeatureClass = true;
  RETURN_IF_FAILED(SqliteTable::PutFieldsInPlace());
  const int32_t column = ShapeColumnIndex();
  FieldCache& fields = Fields();
  fields.shape.name = schema_.columns[column].name;
  const IFieldEditPtr shapeField = MakeGeometryField(fields.shape.name, shapes_.type,
                                                     spatialReference_, shapes_.hasZ, shapes_.hasM);
  const IFieldsEditPtr all(fields.all);
  if (!shapeField || !all) return REGDB_E_CLASSNOTREG;
  RETURN_IF_FAILED(all->putref_Field(column, shapeField));
  // The fields that the class was made with for the lengths and areas of its shapes.
  fields.areaField = KivCoreUtil::HasAreaAttribute(shapes_.type)
                         ? FieldNamed(all, Format(u"%s_Area", fields.shape.name))
                         : nullptr;
  fields.lengthField = KivCoreUtil::HasLengthAttribute(shapes_.type)
                           ? FieldNamed(all, Format(u"%s_Length", fields.shape.name))
                           : nullptr;

  SpatialProperties& spatial = Spatial();
  spatial.shapeType = shapes_.type;
  spatial.spatialReference = spatialReference_;
  spatial.extent = shapes_.extent;
  return S_OK;
}

// ---- Rows

std::unique_ptr<RowWriter> SqliteFeatureClass::MakeWriter() {
  ShapeUpkeep upkeep{spatialReference_, Fields().areaIndex, Fields().lengthIndex,
                     [this](const WKSEnvelope& extent) { return WidenExtent(extent); }};
  return std::make_unique<ShapeIndexWriter>(Db(), schema_, ShapeColumnIndex(), std::move(upkeep));
}

// Written at once, so that the extent holds every shape in the file, whoever stored it.
HRESULT SqliteFeatureClass::WidenExtent(const WKSEnvelope& extent) {
  RETURN_IF_FAILED(ForgetRolledBackExtent());
  WKSEnvelope wider = shapes_.extent;
  wider.Union(extent);
  if (wider == shapes_.extent) return S_OK;
  RETURN_IF_FAILED(WidenShapeExtent(Db(), schema_.name, wider));
  shapes_.extent = wider;
  Spatial().extent.Union(wider);
  return S_OK;
}

HRESULT SqliteFeatureClass::ForgetRolledBackExtent() {
  const int64_t rollbacks = workspace_->Rollbacks();
  if (rollbacks == extentRollbacks_) return S_OK;
  ShapeColumn stored;
  const HRESULT found = ReadShapeColumn(Db(), schema_.name, stored);
  RETURN_IF_FAILED(found);
  if (found == S_OK) shapes_.extent = Spatial().extent = stored.extent;
  extentRollbacks_ = rollbacks;
  return S_OK;
}

HRESULT SqliteFeatureClass::get_Extent(IEnvelope* extent) {
  RETURN_IF_FAILED(ForgetRolledBackExtent());
  return SqliteTable::get_Extent(extent);
}

HRESULT SqliteFeatureClass::Plan(IQueryFilter* filter, Request& request) {
  RETURN_IF_FAILED(SqliteTable::Plan(filter, request));
  ISpatialReferencePtr output;
  if (filter) filter->get_OutputSpatialReference(Fields().shape.name, &output);
  const bool projects = output && !HaveSameCoordinateSystem(output, spatialReference_);
  request.projectsShapes = projects;
  if (projects) {
    // The writers project what comes back into the class's own.
    for (ReadCursor::Source& source : request.sources) {
      if (source.column.shapes) {
        source.column.shapes = MakeProjectingShapeCodec(source.column.shapes, output);
      }
    }
  }
  const ISpatialFilterPtr spatial(filter);
  if (!spatial) return S_OK;
  auto test = std::make_shared<ShapeTest>();
  RETURN_IF_FAILED(test->Setup(spatial, IFeatureClassPtr(AsUnknown())));
  if (!test->Applies()) return S_OK;

  // A cursor that reads the shapes anyway tests them as it goes, each decoded once. The others
  // learn first which rows pass.
  const auto shapeSource =
      std::ranges::find(request.sources, ShapeColumnIndex(), &ReadCursor::Source::field);
  const bool testsAsRead = request.readsRows && !projects && request.expressions.empty() &&
                           shapeSource != request.sources.end() &&
                           request.selection.KeepsRowsApart() && !request.selection.IsPaged();
  if (!testsAsRead || !request.from.empty()) return SelectPassing(*test, request);
  if (test->FindsByIndex()) {
    // Alone, the candidates are read by their ids in order, which spares SQLite a temporary index
    // of them.
    if (request.selection.ChoosesEveryRow()) {
      request.idsInOrder = IdsByIndex();
      request.idsGathered = idsGathered_;
    } else {
      request.selection.AddCondition(CandidatesByIndex());
    }
    const WKSEnvelope& envelope = test->Envelope();
    request.parameters = {envelope.XMax, envelope.XMin, envelope.YMax, envelope.YMin};
  }
  request.shapeSource = static_cast<size_t>(shapeSource - request.sources.begin());
  request.shapeFilter = std::move(test);
  return S_OK;
}

const std::string& SqliteFeatureClass::IdsByIndex() {
  if (idsByIndex_.empty() || candidatesOf_ != schema_.name) {
    const std::string fromIndex = " FROM " + ShapeIndexName(schema_.name) +
                                  " WHERE minx <= ? AND maxx >= ? AND miny <= ? AND maxy >= ?";
    idsByIndex_ = "SELECT id" + fromIndex;
    idsGathered_ = std::string("SELECT ") + kIdsGather + "(?1, id)" + fromIndex;
    candidates_ = "_rowid_ IN (" + idsByIndex_ + ")";
    candidatesOf_ = schema_.name;
  }
  return idsByIndex_;
}

const std::string& SqliteFeatureClass::CandidatesByIndex() {
  IdsByIndex();
  return candidates_;
}

HRESULT SqliteFeatureClass::SelectPassing(const ShapeTest& test, Request& request) {
  const int32_t column = ShapeColumnIndex();
  std::string candidates =
      "SELECT _rowid_, " + QuoteName(schema_.columns[column].name) + " FROM " + From(request);
  // The tree holds the table's shapes as they are now, and no other source's.
  const bool byIndex = test.FindsByIndex() && request.from.empty();
  if (byIndex) candidates += " WHERE " + CandidatesByIndex();
  Statement statement;
  RETURN_IF_FAILED(Db().Prepare(candidates, statement));
  if (byIndex) {
    const WKSEnvelope& envelope = test.Envelope();
    statement.BindReal(1, envelope.XMax);
    statement.BindReal(2, envelope.XMin);
    statement.BindReal(3, envelope.YMax);
    statement.BindReal(4, envelope.YMin);
  }

  ShapeCodec& codec = *schema_.columns[column].shapes;
  std::vector<int64_t> passing;
  RETURN_IF_FAILED(statement.ForEachRow([&] {
    const StoredValue stored = statement.Column(1);
    if (stored.IsNull()) return S_OK;
    IGeometryPtr shape;
    RETURN_IF_FAILED(codec.DecodeShape(stored.Bytes(), &shape));
    bool passes = false;
    RETURN_IF_FAILED(test.TestShape(shape, passes));
    if (passes) passing.push_back(statement.Column(0).Integer());
    return S_OK;
  }));
  request.selection.AddCondition(IdCondition(passing));
  return S_OK;
}

// A deletion by a filter is one statement, which the tree follows in the same transaction.
HRESULT SqliteFeatureClass::DeleteSearchedRowsBasic(IQueryFilter* filter) {
  Request request;
  RETURN_IF_FAILED(Plan(filter, request));
  if (!request.selection.KeepsRowsApart()) return SqliteTable::DeleteSearchedRowsBasic(filter);
  // The shapes were tested once, so the ids are the same for both.
  const std::string table = QuoteName(schema_.name);
  const std::string ids = request.selection.Select("_rowid_", table);
  EditJournal* journal = Db().Journal();
  const uint64_t forgetting = journal ? journal->ForgettingWrites() : 0;
  const HRESULT deleted = Db().Atomically([&] {
    if (journal) RETURN_IF_FAILED(journal->NoteBeforeAll(schema_.name, ids));
    RETURN_IF_FAILED(
        Db().Execute("DELETE FROM " + ShapeIndexName(schema_.name) + " WHERE id IN (" + ids + ")"));
    return Db().Execute("DELETE FROM " + table + " WHERE _rowid_ IN (" + ids + ")");
  });
  // A deletion that found nothing to delete wrote nothing that a redo would overwrite; one that was
  // refused was taken back whole.
  if (journal && FAILED(deleted)) {
    journal->NoteTakenBack(forgetting);
  } else if (journal && Db().ChangedRowCount() == 0) {
    journal->NoteRefused(forgetting);
  } else if (journal) {
    journal->NoteWritten(forgetting);
  }
  RETURN_IF_FAILED(Db().PointAtGivenClause(request.selection, deleted));
  // A full spatial cache, a suspended one too, can't tell which of its features went: until it is
  // filled again, searches go to storage.
  if (const ClassSpatialCache& cache = SpatialCache(); cache.IsFull()) cache.features->Clear();
  return S_OK;
}

// ---- The extent

HRESULT SqliteFeatureClass::UpdateExtent() {
  SchemaEdit edit(*this);
  SpatialProperties& spatial = Spatial();
  edit.Remember(spatial.extent);
  edit.Remember(spatial.zRange);
  edit.Remember(spatial.mRange);
  RETURN_IF_FAILED(Db().Atomically([&] {
    RETURN_IF_FAILED(SqliteTable::UpdateExtent());
    return StoreShapeExtent(Db(), schema_.name, spatial.extent);
  }));
  RETURN_IF_FAILED(edit.Commit());
  shapes_.extent = spatial.extent;
  return S_OK;
}

HRESULT SqliteFeatureClass::AlterSpatialReferenceVars(ISpatialReference* spatialReference) {
  RETURN_IF_FAILED(SqliteTable::AlterSpatialReferenceVars(spatialReference));
  spatialReference_ = spatialReference;
  ForgetKeptPlans();
  return AdaptColumns();
}

// The record is written first, so the extent that the writers widen follows it only on success.
HRESULT SqliteFeatureClass::AlterExtent(IEnvelope* extent) {
  const WKSEnvelope stored = shapes_.extent;
  const HRESULT altered = SqliteTable::AlterExtent(extent);
  if (FAILED(altered)) shapes_.extent = stored;
  return altered;
}

HRESULT SqliteFeatureClass::StoreExtent(IEnvelope* extent) {
  if (!extent) return E_POINTER;
  WKSEnvelope bounds;
  RETURN_IF_FAILED(extent->QueryWKSEnvelope(&bounds));
  RETURN_IF_FAILED(StoreShapeExtent(Db(), schema_.name, bounds));
  shapes_.extent = bounds;
  return S_OK;
}

// The tree holds each extent rounded outward, so the shapes themselves are measured.
HRESULT SqliteFeatureClass::ComputeExtent(IEnvelope** extent) {
  RETURN_IF_FAILED(ClearOut(extent));
  const int32_t column = ShapeColumnIndex();
  Statement statement;
  RETURN_IF_FAILED(Db().Prepare("SELECT " + QuoteName(schema_.columns[column].name) + " FROM " +
                                    QuoteName(schema_.name) + " WHERE " +
                                    QuoteName(schema_.columns[column].name) + " IS NOT NULL",
                                statement));
  ShapeCodec& codec = *schema_.columns[column].shapes;
  WKSEnvelope bounds;
  RETURN_IF_FAILED(statement.ForEachRow([&] {
    IGeometryPtr shape;
    RETURN_IF_FAILED(codec.DecodeShape(statement.Column(0).Bytes(), &shape));
    WKSEnvelope envelope;
    RETURN_IF_FAILED(shape->QueryWKSEnvelope(&envelope));
    bounds.Union(envelope);
    return S_OK;
  }));
  const IEnvelopePtr made = MakeEnvelope(bounds, spatialReference_);
  return made ? Answer(extent, made) : REGDB_E_CLASSNOTREG;
}

// ---- As a dataset

HRESULT SqliteFeatureClass::RenameStoredTable(TextView oldName, TextView newName) {
  return Db().Atomically([&] {
    RETURN_IF_FAILED(SqliteTable::RenameStoredTable(oldName, newName));
    RETURN_IF_FAILED(Db().Execute("ALTER TABLE " + ShapeIndexName(oldName) + " RENAME TO " +
                                  ShapeIndexName(newName)));
    RETURN_IF_FAILED(RenameShapeColumn(Db(), oldName, newName));
    shapes_.table = newName;
    return S_OK;
  });
}

}  // namespace morvath::sqlite
