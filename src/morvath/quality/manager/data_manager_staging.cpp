// Staging: the rows of a dataset that its rules need, copied into the local store.

#include <cmath>
#include <functional>
#include <span>
#include <unordered_set>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/queries/where_clauses.h"
#include "morvath/core/values/date_texts.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/geo_dataset.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/object_classes.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/names/validation_names.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/queries/spatial_filter.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/values/clone.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/time/clock.h"
#include "morvath/platform/sqlite/sql_names.h"
#include "morvath/quality/manager/data_manager.h"
#include "morvath/quality/utilities/check_logging.h"
#include "morvath/quality/utilities/local_store_text.h"
#include "morvath/quality/utilities/shape_buffers.h"

namespace morvath {
namespace {

// Quotes a table or column name for SQLite, so that names with dots, spaces or reserved words
// still read as one identifier. Names put into the statements here go through it.
String Name(TextView name) { return FromUtf8(sqlite::QuoteName(name)); }

/// A value of a field whose values are a date alone, a time alone or a date with an offset, as
/// ISO text. A text value stays as it is.
String IsoText(const VARIANT& value, qeltFieldType type) {
  if (value.vt == VT_BSTR) return String(BstrView(value.bstrVal));
  return KivCoreUtil::ISOStringFromDateTime(value, type);
}

/// What one staging pass writes: the attribute columns and what the search asks for.
struct StagedColumns {
  String objectIdField;
  String globalIdField;
  // Goes into the VARCHAR(n) of the Global ID column. SQLite doesn't enforce that length, so it
  // documents the field and limits nothing.
  int32_t globalIdLength = 0;
  int32_t globalIdIndex = -1;
  // The lists of names, indexes and types run in parallel: entry i of each describes the same
  // staged column, so they must grow together. An index is the field's position in the dataset,
  // not in the table.
  std::vector<String> names;
  std::vector<int32_t> indexes;
  std::vector<qeltFieldType> types;
  // What the source search asks for. It starts with the object id, the Global ID and, for a
  // feature class, the shape, so its positions don't match those of the names above.
  std::vector<String> subfields;

  /// The attribute columns of a CREATE TABLE, each after ", ".
  String Declarations() const {
    // The leading separator lets the text follow the fixed columns directly. Without attribute
    // columns it is empty and the statement still closes correctly.
    String text;
    for (size_t i = 0; i < names.size(); ++i) {
      text += u", " + Name(names[i]) + u" " + String(VettorUtilities::GetSQLiteTypeName(types[i]));
    }
    return text;
  }
  String SubfieldList() const {
    String text;
    for (const String& subfield : subfields) {
      // A name that couldn't be read is left out, as it would leave a stray comma: "OBJECTID", ""
      // and "NAME" give "OBJECTID, NAME".
      if (subfield.empty()) continue;
      if (!text.empty()) text += u", ";
      text += subfield;
    }
    return text;
  }
};

}  // namespace

HRESULT VettorDataManager::BindRowValues(IRow* row, VettorInsertCursor& cursor,
                                         const std::vector<int32_t>& indexes,
                                         const std::vector<qeltFieldType>& types, int32_t first) {
  // Column k goes to parameter first + k, counted from 0. The caller passes the number of fixed
  // columns as the first: 2 for a table, 8 for a feature in the main layout, 4 for a feature in
  // the null-geometry layout. With 8, the third attribute is bound to parameter 10.
  for (size_t k = 0; k < indexes.size(); ++k) {
    const int32_t parameter = first + static_cast<int32_t>(k);
    if (parameter < 0 || parameter >= cursor.ParameterCount()) return E_FAIL;
    Variant value;
    if (!row || FAILED(row->get_Value(indexes[k], &value))) return E_FAIL;
    // Only a null or empty variant is stored as null. A present value that can't be converted
    // becomes 0 or an empty text instead, so queries for nulls don't find it.
    const bool missing = value.vt == VT_NULL || value.vt == VT_EMPTY;
    HRESULT bound = S_OK;
    switch (types[k]) {
      case qeltFieldTypeSmallInteger:
      case qeltFieldTypeInteger:
        bound = missing ? cursor.BindNull(parameter)
                        : cursor.BindInteger(parameter, ToInt32(value).value_or(0));
        break;
      case qeltFieldTypeOID:
      case qeltFieldTypeBigInteger:
        bound = missing ? cursor.BindNull(parameter)
                        : cursor.BindInteger64(parameter, ToInt64(value).value_or(0));
        break;
      case qeltFieldTypeSingle:
      case qeltFieldTypeDouble:
        bound = missing ? cursor.BindNull(parameter)
                        : cursor.BindDouble(parameter, ToDouble(value).value_or(0));
        break;
      case qeltFieldTypeString:
      case qeltFieldTypeGUID:
      case qeltFieldTypeGlobalID:
        bound = missing ? cursor.BindNull(parameter)
                        : cursor.BindString(parameter, ToText(value).value_or(String()).c_str());
        break;
      case qeltFieldTypeDate:
        // Full dates take the store's own date text, while the date-only, time-only and offset
        // types below become ISO text. Clauses that compare such columns must use the matching
        // form.
        bound = missing
                    ? cursor.BindNull(parameter)
                    : cursor.BindString(
                          parameter, VettorUtilities::DateVariantToSqliteDateString(value).c_str());
        break;
      case qeltFieldTypeDateOnly:
      case qeltFieldTypeTimeOnly:
      case qeltFieldTypeTimestampOffset:
        bound = missing ? cursor.BindNull(parameter)
                        : cursor.BindString(parameter, IsoText(value, types[k]).c_str());
        break;
      default:
        break;  // geometries, blobs, rasters and XML are not staged as attributes
    }
    if (FAILED(bound)) return E_FAIL;
  }
  return S_OK;
}

/// The columns that staging writes for the record, and what its search asks for.
static HRESULT ChooseColumns(const VettorDataManagerRecord& record, StagedColumns& columns,
                             bool needsStatus) {
  // Both interfaces come from the same dataset; one that lacks either is no class whose rows can
  // be staged.
  const IClassPtr schema(record.m_Dataset);
  const IClassImplPtr internals(record.m_Dataset);
  if (!schema || !internals) return kErrorTableNotFound;
  IFieldsPtr fields;
  RETURN_IF_FAILED(schema->get_Fields(&fields));
  internals->get_GlobalIDFieldIndex(&columns.globalIdIndex);
  // The Global ID is the second column of each staged table, so a dataset without one can't be
  // staged at all.
  if (columns.globalIdIndex < 0) return kErrorTableNoGlobalIdField;
  int32_t statusIndex = -1;
  schema->FindField(c_fnValidationStatus, &statusIndex);
  // The callers need the status only when some primary rule reads the dataset. A dataset that is
  // merely compared with may lack it and is then staged without a status column.
  if (statusIndex < 0 && needsStatus) return kErrorFieldNotFound;

  BString objectIdName;
  schema->get_OIDFieldName(&objectIdName);
  columns.objectIdField = String(objectIdName.View());
  IFieldPtr globalId;
  if (FAILED(fields->get_Field(columns.globalIdIndex, &globalId)) || !globalId) {
    return kErrorTableNoGlobalIdField;
  }
  BString globalIdName;
  globalId->get_Name(&globalIdName);
  columns.globalIdField = String(globalIdName.View());
  globalId->get_Length(&columns.globalIdLength);
  String statusName;
  qeltFieldType statusType = qeltFieldTypeSmallInteger;
  if (statusIndex >= 0) {
    IFieldPtr status;
    if (FAILED(fields->get_Field(statusIndex, &status)) || !status) return kErrorFieldNotFound;
    BString name;
    status->get_Name(&name);
    statusName = String(name.View());
    status->get_Type(&statusType);
  }

  // The keys come first because ReadKeys takes them from each row, whether or not a rule names
  // them.
  columns.subfields = {columns.objectIdField, columns.globalIdField};
  if (record.m_IsFeatureClass) {
    BString shape;
    if (const IFeatureClassPtr features{record.m_Dataset}) features->get_ShapeFieldName(&shape);
    columns.subfields.push_back(String(shape.View()));
  }
  // Tells whether a column of that name is there already or is added separately. Case is ignored
  // because SQLite's column names ignore it: "Code" and "CODE" in one CREATE TABLE would make the
  // statement fail.
  const auto taken = [&](const String& name) {
    if (EqualsNoCase(name, columns.objectIdField) || EqualsNoCase(name, columns.globalIdField) ||
        (!statusName.empty() && EqualsNoCase(name, statusName))) {
      return true;
    }
    return std::ranges::any_of(columns.names,
                               [&](const String& listed) { return EqualsNoCase(listed, name); });
  };
  // The map has no fixed order, so the attribute columns may come out in a different order from
  // one run to the next. That does no harm here, since the CREATE TABLE and the binding both walk
  // the same lists.
  for (const auto& [ruleId, ruleFields] : record.GetRuleFields()) {
    for (const RuleFieldInfo& field : ruleFields) {
      if (taken(field.name)) continue;
      columns.names.push_back(field.name);
      columns.indexes.push_back(field.index);
      columns.types.push_back(field.type);
      // The staged column keeps the name the rules use, such as "Shape_Area", while the search has
      // to ask for the dataset's own field. The two lists therefore may differ in this entry.
      const String real = record.GetRealShapeFieldName(field.name);
      columns.subfields.push_back(real.empty() ? field.name : real);
    }
  }
  // The loop above passes over the status field even when a rule reads it, so it is added here,
  // once, as the last attribute column.
  if (statusIndex >= 0 && std::ranges::find(columns.names, statusName) == columns.names.end()) {
    columns.names.push_back(statusName);
    columns.indexes.push_back(statusIndex);
    columns.types.push_back(statusType);
    columns.subfields.push_back(statusName);
  }
  return S_OK;
}

/// The rows of the record's selection, or of its whole dataset, that pass the filter.
HRESULT VettorDataManager::SearchSource(const VettorDataManagerRecord& record, IQueryFilter* filter,
                                        ICursorPtr& cursor) {
  // A selection narrows the source: rows outside it are never staged, whatever the filter lets
  // through.
  if (record.m_SelectionSet) {
    RETURN_IF_FAILED(record.m_SelectionSet->Search(filter, VARIANT_TRUE, &cursor));
  } else {
    const ITablePtr source(record.m_Dataset);
    if (!source) return kErrorTableNotFound;
    RETURN_IF_FAILED(source->Search(filter, VARIANT_TRUE, &cursor));
  }
  // A search that succeeds without giving a cursor counts as failed, so callers may use the cursor
  // unchecked after success.
  return cursor ? S_OK : E_FAIL;
}

/// The object id and the Global ID of a row that is staged.
static HRESULT ReadKeys(IRow* row, const StagedColumns& columns, int64_t& objectId,
                        Variant& globalId) {
  // Without an object id the row can't be staged, as that is the primary key. A Global ID that
  // can't be read is no error; BindKeys then stores whatever text the untouched variant gives, or
  // an empty one.
  RETURN_IF_FAILED(row->get_OID(&objectId));
  row->get_Value(columns.globalIdIndex, &globalId);
  return S_OK;
}

/// The first two columns of every staged table: the object id and the Global ID's text.
static HRESULT BindKeys(VettorInsertCursor& insert, int64_t objectId, const VARIANT& globalId) {
  RETURN_IF_FAILED(insert.BindInteger64(0, objectId));
  return insert.BindString(1, ToText(globalId).value_or(String()).c_str());
}

/// Inserts a feature into a table of the main layout. S_FALSE, with nothing inserted, for a
/// feature without a shape that can be exported.
static HRESULT InsertFeatureRow(VettorInsertCursor& insert, IRow* row, int64_t objectId,
                                const VARIANT& globalId, const StagedColumns& columns,
                                VettorEnvelope& bounds) {
  IGeometryPtr shape;
  if (const IFeaturePtr feature{row}) feature->get_Shape(&shape);
  const IShapeBufferPtr buffer(shape);
  // Decided before anything is bound, so a skipped feature leaves the insert statement as it was.
  if (!shape || !buffer) return S_FALSE;
  int32_t size = 0;
  RETURN_IF_FAILED(buffer->get_ShapeSize(0, &size));
  // Also handed back to the caller, which joins the bounds of the staged features into the extent
  // of the dataset.
  VettorUtilities::GetGeometryEnvelope(shape, bounds);
  qeltGeometryType geometryType = qeltGeometryNull;
  RETURN_IF_FAILED(shape->get_GeometryType(&geometryType));
  RETURN_IF_FAILED(BindKeys(insert, objectId, globalId));
  // Parameters 2 to 7 must follow the column order of MainTableStatement: minX, minY, maxX, maxY,
  // geometryType, geometry. SQLite wouldn't object to a swapped pair, and the bounds would just be
  // wrong.
  RETURN_IF_FAILED(insert.BindDouble(2, bounds.xmin));
  RETURN_IF_FAILED(insert.BindDouble(3, bounds.ymin));
  RETURN_IF_FAILED(insert.BindDouble(4, bounds.xmax));
  RETURN_IF_FAILED(insert.BindDouble(5, bounds.ymax));
  RETURN_IF_FAILED(insert.BindInteger(6, geometryType));
  // The buffer has to have its full size before the export writes into it; a negative size is
  // taken as 0.
  std::vector<uint8_t> bytes(static_cast<size_t>(std::max(size, 0)));
  RETURN_IF_FAILED(buffer->ExportToShape(0, size, bytes.data(), nullptr));
  RETURN_IF_FAILED(insert.BindBlob(
      7, std::make_shared<BlobBuffer>(bytes.data(), static_cast<int32_t>(bytes.size()))));
  if (FAILED(VettorDataManager::BindRowValues(row, insert, columns.indexes, columns.types, 8))) {
    return E_FAIL;
  }
  return insert.InsertRow();
}

/// The statement that makes a table of the main layout.
static String MainTableStatement(const String& table, const StagedColumns& columns,
                                 bool withGeometry) {
  String sql = u"CREATE TABLE IF NOT EXISTS " + Name(table) +
               u" (objectid INTEGER PRIMARY KEY NOT NULL, " + Name(columns.globalIdField) +
               Format(u" VARCHAR(%d)", columns.globalIdLength);
  // These six columns move the attributes from parameter 2 to parameter 8, which is why
  // InsertFeatureRow and the table branch of SyncTable pass different first positions to
  // BindRowValues.
  if (withGeometry) {
    sql += u", minX REAL, minY REAL, maxX REAL, maxY REAL, geometryType INTEGER, geometry BLOB";
  }
  return sql + columns.Declarations() + u");";
}

// Makes the table, then runs the caller's fill with an insert cursor inside one transaction. A
// single transaction matters for speed, because SQLite otherwise commits each insert on its own.
// On failure the table is dropped, and the first error is what the caller gets.
HRESULT VettorDataManager::StageInTransaction(
    const String& table, const String& createSql,
    const std::function<HRESULT(VettorInsertCursor&)>& fill) {
  RETURN_IF_FAILED(m_SQLiteWrapper->ExecuteSQL(createSql));
  RETURN_IF_FAILED(m_SQLiteWrapper->BeginTransaction());
  std::shared_ptr<VettorInsertCursor> cursor;
  HRESULT result = m_SQLiteWrapper->CreateInsertCursor(table, cursor);
  if (SUCCEEDED(result)) result = fill(*cursor);
  // Released before the commit and a possible drop, so that no insert statement of this method is
  // still open on the table by then.
  cursor.reset();
  // The store keeps no journal: a transaction can't be rolled back, only ended. A table that was
  // staged in part goes, so that no reader takes it for whole.
  const HRESULT committed = m_SQLiteWrapper->CommitTransaction();
  // A failed commit counts only when the fill went well; otherwise the earlier error is kept, as
  // it tells more.
  if (SUCCEEDED(result) && FAILED(committed)) result = committed;
  if (FAILED(result)) m_SQLiteWrapper->ExecuteSQL(u"DROP TABLE IF EXISTS " + Name(table));
  return result;
}

// Gives a spatial filter over the validation envelope for a feature class, and a plain filter for
// a table, without an envelope or for a dataset without a spatial reference. A null return with a
// failed result means the projection failed; null with S_OK means no filter object could be made,
// so a caller has to check both.
IQueryFilterPtr VettorDataManager::StagingFilter(const VettorDataManagerRecord& record,
                                                 HRESULT& result) {
  result = S_OK;
  if (!record.m_IsFeatureClass || !m_ValidationEnvelope) {
    return CreateObject<IQueryFilter>(kQueryFilterClass);
  }
  ISpatialReferencePtr datasetReference;
  if (const IGeoDatasetPtr geo{record.m_Dataset}) geo->get_SpatialReference(&datasetReference);
  if (!datasetReference) return CreateObject<IQueryFilter>(kQueryFilterClass);
  ISpatialReferencePtr envelopeReference;
  m_ValidationEnvelope->get_SpatialReference(&envelopeReference);
  if (envelopeReference) {
    // Starts as true, so the envelope is projected only when the comparison really says that the
    // references differ.
    VARIANT_BOOL equal = VARIANT_TRUE;
    if (const IClonePtr clone{envelopeReference})
      clone->IsEqual(IClonePtr(datasetReference), &equal);
    if (!equal) {
      // Works on the manager's own envelope and not on a copy. Later calls therefore compare with
      // the reference that was set here.
      result = m_ValidationEnvelope->Project(datasetReference);
      if (FAILED(result)) return nullptr;
    }
  }
  const auto spatial = CreateObject<ISpatialFilter>(kSpatialFilterClass);
  if (!spatial) return CreateObject<IQueryFilter>(kQueryFilterClass);
  BString shapeField;
  if (const IFeatureClassPtr features{record.m_Dataset}) features->get_ShapeFieldName(&shapeField);
  spatial->put_GeometryField(shapeField.View());
  spatial->put_SpatialRel(qeltSpatialRelIntersects);
  spatial->putref_Geometry(m_ValidationEnvelope);
  return spatial;
}

// Stages the main table of a dataset: builds the filter from the rules, chooses the columns,
// searches the source and copies the rows. A second call returns at once, because the record
// remembers that it was staged.
HRESULT VettorDataManager::SyncTable(const String& name) {
  if (name.empty()) return E_INVALIDARG;
  if (!IsInitialized()) return kErrorNotInitialized;
  const int64_t start = SteadyMilliseconds();
  const auto record = FindDataManagerRecord(BString(name));
  if (!record) return kErrorTableNotFound;
  if (record->m_IsSynced) return S_OK;

  ResourceReadCharacteristics summary;
  record->GetSummaryResourceReadCharacteristics(summary);
  HRESULT filterResult = S_OK;
  const IQueryFilterPtr filter = StagingFilter(*record, filterResult);
  if (FAILED(filterResult)) return filterResult;
  if (!filter) return E_FAIL;
  BString dirty, clause;
  // The restriction applies only if every stored rule is content with dirty rows. If one of three
  // rules reads every row, the text stays empty and the rules' own clauses alone choose the rows.
  if (summary.DirtyFeaturesOnly) GetDirtyFeaturesWhereClause(&dirty);
  // Not fatal: a dataset without a validation status ends here too. The search then runs without a
  // where clause and stages more rows rather than fewer.
  if (FAILED(record->GetSyncWhereClause(dirty.View(), &clause))) clause.Reset();

  StagedColumns columns;
  if (const HRESULT chosen = ChooseColumns(*record, columns, record->m_PrimaryRuleCount > 0);
      FAILED(chosen)) {
    if (chosen == kErrorTableNoGlobalIdField) {
      VettorUtilities::AddLogMessage(Format(u"The table %s does not have a Global ID Field.", name),
                                     start);
    }
    return chosen;
  }
  filter->put_WhereClause(clause.View());
  filter->put_SubFields(columns.SubfieldList());

  const String& table = record->m_SQLiteTableName;
  const String createSql = MainTableStatement(table, columns, record->m_IsFeatureClass);

  ICursorPtr cursor;
  // Searched before the table is made, so a source that can't be read leaves no empty table
  // behind.
  RETURN_IF_FAILED(SearchSource(*record, filter, cursor));

  VettorEnvelope extent;
  const bool features = record->m_IsFeatureClass;
  RETURN_IF_FAILED(StageInTransaction(table, createSql, [&](VettorInsertCursor& insert) -> HRESULT {
    return ForEachRow(cursor, [&](IRow* row) -> HRESULT {
      int64_t objectId = 0;
      Variant globalId;
      RETURN_IF_FAILED(ReadKeys(row, columns, objectId, globalId));
      if (!features) {
        // A table has no geometry columns, so its attributes follow the two keys directly, from
        // parameter 2.
        RETURN_IF_FAILED(BindKeys(insert, objectId, globalId));
        if (FAILED(BindRowValues(row, insert, columns.indexes, columns.types, 2))) return E_FAIL;
        return insert.InsertRow();
      }
      VettorEnvelope bounds;
      const HRESULT inserted = InsertFeatureRow(insert, row, objectId, globalId, columns, bounds);
      if (inserted != S_OK) return inserted;  // S_FALSE: a feature without a shape to stage
      // NaN marks an extent that holds nothing yet. The first bounds replace it and later ones
      // widen it: (0, 0, 10, 10) and then (5, -3, 20, 8) give (0, -3, 20, 10).
      if (std::isnan(extent.xmin)) {
        extent = bounds;
      } else {
        extent.ExpandToInclude(bounds);
      }
      return S_OK;
    });
  }));
  // SyncAdditionalFeatures reads this extent to find its search area. It stays NaN when no feature
  // was staged.
  if (features) record->m_Extent = extent;
  // Set only after the rows are in, so that a failed pass can be tried again.
  record->m_IsSynced = true;
  VettorUtilities::AddLogMessage(
      Format(u"Synced features from %s feature class to sqlite table", name), start);
  return S_OK;
}

// Stages the rows whose geometry is missing, empty or without bounds into a table of their own. It
// follows the steps of SyncTable but has its own flag, so the two can run in either order.
HRESULT VettorDataManager::SyncNullGeometryTable(const String& name) {
  if (name.empty()) return E_INVALIDARG;
  if (!IsInitialized()) return kErrorNotInitialized;
  const int64_t start = SteadyMilliseconds();
  const auto record = FindDataManagerRecord(BString(name));
  if (!record) return kErrorTableNotFound;
  if (record->m_IsNullGeometrySynced) return S_OK;

  ResourceReadCharacteristics summary;
  record->GetSummaryResourceReadCharacteristics(summary);
  BString dirty, clause;
  if (summary.DirtyFeaturesOnly) GetDirtyFeaturesWhereClause(&dirty);
  if (FAILED(record->GetNullGeometrySyncWhereClause(dirty.View(), &clause))) clause.Reset();
  // A plain filter on purpose: a row without a geometry intersects no area, so a spatial filter
  // would drop just the rows wanted here.
  const auto filter = CreateObject<IQueryFilter>(kQueryFilterClass);
  if (!filter) return E_FAIL;

  StagedColumns columns;
  if (const HRESULT chosen = ChooseColumns(*record, columns, record->m_PrimaryRuleCount > 0);
      FAILED(chosen)) {
    // Callers get another code than from SyncTable for a dataset without a Global ID, and nothing
    // is logged.
    return chosen == kErrorTableNoGlobalIdField ? kErrorFieldNotFound : chosen;
  }
  filter->put_WhereClause(clause.View());
  filter->put_SubFields(columns.SubfieldList());

  // The dataset staged as "Roads" gets "Roads_NULL_GEOM" beside its main table.
  const String table = record->m_SQLiteTableName + u"_NULL_GEOM";
  String createSql = u"CREATE TABLE IF NOT EXISTS " + Name(table) +
                     u" (objectid INTEGER PRIMARY KEY NOT NULL, " + Name(columns.globalIdField) +
                     Format(u" VARCHAR(%d)", columns.globalIdLength);
  // The layout has no bounds columns, as these rows have no bounds. Attributes start at parameter
  // 4 for a feature class and at 2 for a table, and the row code below must keep to that.
  if (record->m_IsFeatureClass) createSql += u", geometryType INTEGER, geometry BLOB";
  createSql += columns.Declarations() + u");";

  ICursorPtr cursor;
  RETURN_IF_FAILED(SearchSource(*record, filter, cursor));

  RETURN_IF_FAILED(StageInTransaction(table, createSql, [&](VettorInsertCursor& insert) -> HRESULT {
    return ForEachRow(cursor, [&](IRow* row) -> HRESULT {
      int64_t objectId = 0;
      Variant globalId;
      RETURN_IF_FAILED(ReadKeys(row, columns, objectId, globalId));
      RETURN_IF_FAILED(BindKeys(insert, objectId, globalId));
      const IFeaturePtr feature(row);
      if (!feature) {
        if (FAILED(BindRowValues(row, insert, columns.indexes, columns.types, 2))) return E_FAIL;
        return insert.InsertRow();
      }
      IGeometryPtr shape;
      feature->get_Shape(&shape);
      const IShapeBufferPtr buffer(shape);
      if (!shape || !buffer) {
        // No shape at all is stored as geometry type 0 with a null blob, whereas an empty shape
        // below keeps its own type and its exported bytes.
        RETURN_IF_FAILED(insert.BindInteger(2, 0));
        RETURN_IF_FAILED(insert.BindNull(3));
      } else {
        VARIANT_BOOL empty = VARIANT_FALSE;
        shape->get_IsEmpty(&empty);
        VettorEnvelope bounds;
        VettorUtilities::GetGeometryEnvelope(shape, bounds);
        // The clause may let through rows whose geometry turns out to be fine. They are passed
        // over without an insert; the keys bound above are simply bound anew for the next row.
        if (!empty && !std::isnan(bounds.xmin)) return S_OK;  // a usable geometry
        int32_t size = 0;
        RETURN_IF_FAILED(buffer->get_ShapeSize(0, &size));
        std::vector<uint8_t> bytes(static_cast<size_t>(std::max(size, 0)));
        RETURN_IF_FAILED(buffer->ExportToShape(0, size, bytes.data(), nullptr));
        qeltGeometryType geometryType = qeltGeometryNull;
        RETURN_IF_FAILED(shape->get_GeometryType(&geometryType));
        RETURN_IF_FAILED(insert.BindInteger(2, geometryType));
        RETURN_IF_FAILED(insert.BindBlob(
            3, std::make_shared<BlobBuffer>(bytes.data(), static_cast<int32_t>(bytes.size()))));
      }
      if (FAILED(BindRowValues(row, insert, columns.indexes, columns.types, 4))) return E_FAIL;
      return insert.InsertRow();
    });
  }));
  record->m_IsNullGeometrySynced = true;
  VettorUtilities::AddLogMessage(
      Format(u"Synced features with null geometry from %s feature class to sqlite table", name),
      start);
  return S_OK;
}

// Stages features that the main table lacks but that lie where the compared datasets have staged
// features. It first collects the object ids in that area, takes away those in the main table and
// then fetches the rest in batches. The main table must exist by then, since its ids are read from
// it.
HRESULT VettorDataManager::SyncAdditionalFeatures(const String& name) {
  if (name.empty()) return E_INVALIDARG;
  if (!IsInitialized()) return kErrorNotInitialized;
  const auto record = FindDataManagerRecord(BString(name));
  if (!record) return kErrorTableNotFound;
  if (!record->m_IsFeatureClass) return kErrorFeatureClassNotFound;
  if (record->m_IsAdditionalFeaturesSynced) return S_OK;
  const int64_t start = SteadyMilliseconds();

  ResourceReadCharacteristics summary;
  record->GetSummaryResourceReadCharacteristics(summary);
  BString dirty, clause;
  if (summary.DirtyFeaturesOnly) GetDirtyFeaturesWhereClause(&dirty);
  if (FAILED(record->GetSyncWhereClause(dirty.View(), &clause))) clause.Reset();

  StagedColumns columns;
  if (const HRESULT chosen = ChooseColumns(*record, columns, record->m_PrimaryRuleCount > 0);
      FAILED(chosen)) {
    if (chosen == kErrorTableNoGlobalIdField) {
      VettorUtilities::AddLogMessage(Format(u"The table %s does not have a Global ID Field.", name),
                                     start);
    }
    return chosen;
  }

  // The area where the datasets that this one is compared with have staged features.
  VettorEnvelope area;
  for (const String& other : std::vector<String>(record->m_AdditionalFeatureNames)) {
    const auto named = FindDataManagerRecord(BString(other));
    if (!named) return kErrorTableNotFound;
    // The extent of the other dataset is known only after SyncTable has run for it, so it is
    // staged first. Its related records are staged along with it, but only when this call is the
    // one that stages it.
    if (!named->m_IsSynced) {
      RETURN_IF_FAILED(SyncTable(other));
      for (const auto& related : named->GetRelatedRecords()) {
        if (!related->m_IsSynced) RETURN_IF_FAILED(SyncTable(related->m_DatasetName));
      }
    }
    // Nothing was staged from that dataset, so it adds nothing to the area.
    if (std::isnan(named->m_Extent.xmin)) continue;
    if (std::isnan(area.xmin)) {
      area = named->m_Extent;
    } else {
      area.ExpandToInclude(named->m_Extent);
    }
  }
  const auto envelope = CreateObject<IEnvelope>(kEnvelopeClass);
  const auto spatial = CreateObject<ISpatialFilter>(kSpatialFilterClass);
  if (!envelope || !spatial) return E_FAIL;
  envelope->PutCoords(area.xmin, area.ymin, area.xmax, area.ymax);
  if (record->m_SpatialReference) envelope->putref_SpatialReference(record->m_SpatialReference);
  BString shapeField;
  if (const IFeatureClassPtr features{record->m_Dataset}) features->get_ShapeFieldName(&shapeField);
  spatial->put_GeometryField(shapeField.View());
  spatial->put_SpatialRel(qeltSpatialRelIntersects);
  spatial->putref_Geometry(envelope);
  spatial->put_WhereClause(clause.View());
  // This first search only collects ids, so no other field is fetched for rows that may be staged
  // already.
  spatial->put_SubFields(columns.objectIdField);

  // Both passes search through this, so the batches below see the same selection or dataset as the
  // search for the ids.
  const auto search = [&](IQueryFilter* filter, ICursorPtr& cursor) -> HRESULT {
    if (record->m_SelectionSet)
      return record->m_SelectionSet->Search(filter, VARIANT_TRUE, &cursor);
    const ITablePtr source(record->m_Dataset);
    if (!source) return kErrorTableNotFound;
    return source->Search(filter, VARIANT_TRUE, &cursor);
  };
  std::unordered_set<int64_t> candidates;
  ICursorPtr cursor;
  RETURN_IF_FAILED(search(spatial, cursor));
  RETURN_IF_FAILED(ForEachRow(cursor, [&](IRow* row) -> HRESULT {
    int64_t objectId = 0;
    RETURN_IF_FAILED(row->get_OID(&objectId));
    candidates.insert(objectId);
    return S_OK;
  }));
  std::shared_ptr<VettorSelectCursor> staged;
  RETURN_IF_FAILED(
      m_SQLiteWrapper->Select(u"Select objectid FROM " + Name(record->m_SQLiteTableName), staged));
  for (;;) {
    const HRESULT step = staged->Next();
    if (FAILED(step)) return step;
    if (step != S_OK) break;
    int64_t objectId = 0;
    staged->GetInteger64(0, &objectId);
    // Leaves the ids that the main table lacks: candidates 3, 5 and 8 with 5 already staged leave
    // 3 and 8. Ids that were no candidates are ignored.
    candidates.erase(objectId);
  }
  // Ends the read of the main table before the new table is made and the transaction begins.
  staged.reset();

  const String table(record->getExtendedTableName().View());
  // Copied into a vector because the batches are passed as spans, which need contiguous memory.
  // The order of the ids is of no account.
  const std::vector<int64_t> ids(candidates.begin(), candidates.end());
  // Runs even when no ids are left: the table is then made empty, so that a query on it still
  // finds it. Only feature classes get this far, hence always the layout with geometry.
  RETURN_IF_FAILED(StageInTransaction(
      table, MainTableStatement(table, columns, true), [&](VettorInsertCursor& insert) -> HRESULT {
        constexpr size_t kBatch = 1000;
        // Keeps each IN list to at most 1000 ids, so the clause can't grow with the dataset: 2500
        // ids give batches of 1000, 1000 and 500.
        for (size_t first = 0; first < ids.size(); first += kBatch) {
          const size_t count = std::min(kBatch, ids.size() - first);
          BString inClause;
          RETURN_IF_FAILED(KivCoreUtil::GetInClauseWithObjectIDs(
              columns.objectIdField, std::span<const int64_t>(ids.data() + first, count),
              &inClause));
          const auto filter = CreateObject<IQueryFilter>(kQueryFilterClass);
          if (!filter) return E_FAIL;
          // The ids were already chosen by the rules' clause and the area, so neither is repeated
          // here. This time the search asks for all staged fields.
          filter->put_WhereClause(inClause.View());
          filter->put_SubFields(columns.SubfieldList());
          ICursorPtr rows;
          RETURN_IF_FAILED(search(filter, rows));
          RETURN_IF_FAILED(ForEachRow(rows, [&](IRow* row) -> HRESULT {
            int64_t objectId = 0;
            Variant globalId;
            RETURN_IF_FAILED(ReadKeys(row, columns, objectId, globalId));
            VettorEnvelope bounds;
            const HRESULT inserted =
                InsertFeatureRow(insert, row, objectId, globalId, columns, bounds);
            return FAILED(inserted) ? inserted : S_OK;  // S_FALSE: no shape to stage
          }));
        }
        return S_OK;
      }));
  record->m_IsAdditionalFeaturesSynced = true;
  VettorUtilities::AddLogMessage(
      Format(u"Synced additional features from %s feature class to sqlite table", name), start);
  return S_OK;
}

}  // namespace morvath
