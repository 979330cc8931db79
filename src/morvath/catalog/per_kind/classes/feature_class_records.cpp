/*
 * Inserts, reads and deletes the row that describes a feature class's type, geometry, shape field
 * and network. Reading prefers the schema cache and otherwise selects just the columns that the
 * caller wants; writing and deleting go to the table directly.
 */
#include "morvath/catalog/per_kind/classes/feature_class_records.h"

#include <utility>

#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/model/catalog/dataset_schema_caches.h"
#include "morvath/model/errors/fields.h"

namespace morvath::KivCoreUtil {

HRESULT WriteFeatureClassesRecord(IWorkspace* workspace, int32_t classId,
                                  qeltFeatureType featureType, qeltGeometryType geometryType,
                                  TextView shapeField, int32_t geometricNetworkId,
                                  int32_t graphId) {
  // A workspace without SQL syntax support keeps the name as given. Otherwise the parser reduces
  // it to its last part, so that "ana.roads.shape" is stored as "shape", and a name that yields no
  // column is refused before the insert.
  BString column = shapeField;
  if (const ISQLSyntaxPtr syntax(workspace); syntax) {
    BString database, owner, table;
    syntax->ParseColumnName(shapeField, &database, &owner, &table, &column);
    if (column.empty()) return kErrorFieldInvalidName;
  }
  // The two ids go through IdOrNull because a missing network is kept as null, which is also what
  // the network check before a class's deletion looks for.
  return SystemTable(workspace, c_tnFeatureClasses)
      .Insert({{c_fnFeatureClassesObjectClassID, classId},
               {c_fnFeatureClassesFeatureType, int32_t{featureType}},
               {c_fnFeatureClassesGeometryType, int32_t{geometryType}},
               {c_fnFeatureClassesShapeField, column},
               {c_fnFeatureClassesGeomNetworkID, IdOrNull(geometricNetworkId), E_FAIL},
               {c_fnFeatureClassesGraphID, IdOrNull(graphId), E_FAIL}});
}

HRESULT ReadFeatureClassesRecord(IWorkspace* workspace, int32_t classId,
                                 qeltFeatureType* featureType, qeltGeometryType* geometryType,
                                 BSTR* shapeField, int32_t* geometricNetworkId, int32_t* graphId) {
  if (const auto cache =
          SchemaCacheOf<IFeatureClassSchemaCacheImpl>(workspace, qeltSystemTableFeatureClasses)) {
    const HRESULT found = cache->FindByID(classId, featureType, geometryType, shapeField,
                                          geometricNetworkId, graphId);
    // The cache's answer is final. Its failures also come back as S_FALSE, and the table is not
    // tried.
    return found == S_OK ? S_OK : S_FALSE;
  }

  // Only the values asked for are read, so that a table of an older layout serves as far as it
  // goes. The key is read when nothing is asked for, to count the rows.
  const std::pair<const void*, TextView> wanted[] = {
      {featureType, c_fnFeatureClassesFeatureType},
      {geometryType, c_fnFeatureClassesGeometryType},
      {shapeField, c_fnFeatureClassesShapeField},
      {geometricNetworkId, c_fnFeatureClassesGeomNetworkID},
      {graphId, c_fnFeatureClassesGraphID},
  };
  // A caller that passes `geometryType` and null for the rest selects one column, the geometry
  // type.
  ColumnList columns;
  for (const auto& [out, column] : wanted) {
    if (out) columns.emplace_back(column);
  }
  if (columns.empty()) columns.emplace_back(c_fnFeatureClassesObjectClassID);

  SystemRow row;
  const HRESULT found =
      SystemTable(workspace, c_tnFeatureClasses)
          .SelectOnly({std::move(columns), SqlEquals(c_fnFeatureClassesObjectClassID, classId)},
                      row);
  // The test is on the row and not on `found`, so out values may be set even when the result is a
  // failure; callers must check the result first. The getters also run for columns that were not
  // selected, so they must cope with a column the row lacks, and Answer must cope with the null
  // pointers.
  if (row.IsRead()) {
    Answer(featureType, row.As<qeltFeatureType>(c_fnFeatureClassesFeatureType));
    Answer(geometryType, row.As<qeltGeometryType>(c_fnFeatureClassesGeometryType));
    Answer(shapeField, row.Text(c_fnFeatureClassesShapeField));
    Answer(geometricNetworkId, row.Int(c_fnFeatureClassesGeomNetworkID));
    Answer(graphId, row.Int(c_fnFeatureClassesGraphID));
  }
  return found;
}

HRESULT DeleteFeatureClassesRecord(IWorkspace* workspace, int32_t classId) {
  // A negative id is refused before any statement reaches the table.
  if (classId < 0) return E_UNEXPECTED;
  return SystemTable(workspace, c_tnFeatureClasses)
      .DeleteByID(c_fnFeatureClassesObjectClassID, classId);
}

}  // namespace morvath::KivCoreUtil
