// Reading staged features back for the rules that need them.

#include <limits>
#include <unordered_map>

#include "morvath/model/errors/general.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/geometry/precision.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/sqlite/sql_names.h"
#include "morvath/quality/manager/clause_text.h"
#include "morvath/quality/manager/data_manager.h"

namespace morvath {
namespace {

String Name(TextView name) { return FromUtf8(sqlite::QuoteName(name)); }

/// `clause` AND `extra`, each side grouped when an OR would otherwise bind it.
String AndClauses(const String& clause, const String& extra, TextView joiner) {
  if (clause.empty()) return extra;
  if (extra.empty()) return clause;
  // The second side is put in parentheses even without an OR, so a joiner needs no trailing space:
  // TYPE = 2 and A = 1 joined by " AND" give TYPE = 2 AND(A = 1), which is valid SQL.
  return VettorClauseText::GroupedForAnd(clause) + String(joiner) + u"(" + extra + u")";
}

/// The features already collected, by object id, so that a row read again adds none. One query
/// gives each object id once (it is the staged table's key), so the ids are kept only from the
/// second query on.
class CollectedFeatures {
 public:
  // Keeps a reference, so the collection must outlive this object, and accepted features must be
  // added to that same collection for the later seeding to find them.
  explicit CollectedFeatures(const VettorFeatureCollection& features) : features_(features) {}
  void BeginQuery() {
    // To be called before the rows of each query. The first call just counts; the second turns
    // tracking on and seeds the set from the features gathered so far; later calls find it on and
    // return.
    if (queries_++ == 0 || tracking_) return;
    tracking_ = true;
    seen_.reserve(features_.features.size());
    for (const auto& feature : features_.features) seen_.insert(feature->objectId);
  }
  // During the first query each id is accepted unchecked. Afterwards the insertion itself tells
  // whether the id is new.
  bool Add(uint64_t objectId) { return !tracking_ || seen_.insert(objectId).second; }

 private:
  const VettorFeatureCollection& features_;
  int32_t queries_ = 0;
  bool tracking_ = false;
  std::unordered_set<uint64_t> seen_;
};

/// A bound of a staged envelope. The store keeps the NaN bound of an empty shape as NULL, which
/// reads back as NaN rather than as 0.
void ReadBound(const VettorSelectCursor& cursor, int32_t column, double& bound) {
  VettorColumnType type = VettorColumnType::kNull;
  cursor.GetColumnType(column, &type);
  if (type == VettorColumnType::kNull) {
    bound = std::numeric_limits<double>::quiet_NaN();
    return;
  }
  cursor.GetDouble(column, &bound);
}

/// The global id of a text in braces, read from its UTF-8 in place; the null GUID for any other.
GUID GuidOfText(std::string_view text) {
  constexpr size_t kLongest = 64;  // a GUID's text is 38 ASCII characters
  // Longer text takes the general conversion, which keeps the loop below within its buffer.
  if (text.size() > kLongest) return ParseGuid(FromUtf8(text)).value_or(GUID{});
  char16_t units[kLongest];
  // One byte becomes one UTF-16 unit, which is right for ASCII, all that a GUID's text contains.
  // The unsigned cast stops a byte such as 0xC3 from being sign-extended to 0xFFC3.
  for (size_t i = 0; i < text.size(); ++i) units[i] = static_cast<unsigned char>(text[i]);
  return ParseGuid(morvath::TextView(units, text.size())).value_or(GUID{});
}

}  // namespace

HRESULT VettorDataManager::HasStatusColumn(TextView table, bool& exists) const {
  // Cleared first, so the answer is also false when the table description cannot be read.
  exists = false;
  std::vector<VettorColumnDescription> columns;
  RETURN_IF_FAILED(GetTableInfo(table, columns));
  for (const auto& column : columns) {
    if (EqualsNoCase(std::get<1>(column).View(), u"validationstatus")) exists = true;
  }
  return S_OK;
}

// Common body of the two public readers. nullGeometry selects the staged table, its synced flag,
// the method that fills it and the column layout. Each feature enters the collection once, while
// the index records, by dataset id and object id, every rule that read it.
HRESULT VettorDataManager::ReadStagedFeatures(const char16_t* name, ILongArray* ruleIds,
                                              VettorFeatureCollection& features,
                                              VettorRuleIndex& index, const BString& role,
                                              bool nullGeometry) {
  if (!name || !*name || !ruleIds) return E_INVALIDARG;
  int32_t count = 0;
  if (FAILED(ruleIds->get_Count(&count)) || count == 0) return E_INVALIDARG;
  if (!m_SQLiteWrapper || !m_Workspace) return kErrorNotInitialized;
  const String datasetName(name);
  const auto record = FindDataManagerRecord(BString(datasetName));
  if (!record) return kErrorTableNotFound;

  const auto staged = [&](const VettorDataManagerRecord& r) {
    return nullGeometry ? r.m_IsNullGeometrySynced : r.m_IsSynced;
  };
  const auto stage = [&](const String& datasetToStage) {
    return nullGeometry ? SyncNullGeometryTable(datasetToStage) : SyncTable(datasetToStage);
  };
  // Related records are looked at only when this one still had to be staged, and those already
  // staged are passed over.
  if (!staged(*record)) {
    RETURN_IF_FAILED(stage(datasetName));
    for (const auto& related : record->GetRelatedRecords()) {
      if (!staged(*related)) RETURN_IF_FAILED(stage(related->m_DatasetName));
    }
  }
  // Comes after staging, so an error up to here leaves the caller's features as they were. The
  // index is not cleared and gathers entries across calls.
  features.Clear();
  const String table =
      nullGeometry ? record->m_SQLiteTableName + u"_NULL_GEOM" : record->m_SQLiteTableName;
  VARIANT_BOOL exists = VARIANT_FALSE;
  RETURN_IF_FAILED(m_SQLiteWrapper->TableExists(table, &exists));
  if (!exists) return kErrorTableNotFound;

  // Stays 0 for plain tables, for null geometry and when the spatial reference offers no
  // tolerance.
  double tolerance = 0;
  if (record->m_IsFeatureClass && !nullGeometry) {
    if (const ISpatialReferenceToleranceInfoPtr info{record->m_SpatialReference}) {
      info->get_XYTolerance(&tolerance);
    }
    tolerance *= VettorEnvelope::kFactor;
  }
  // Made while the collection is empty. Features left in it from before would go unnoticed during
  // the first query.
  CollectedFeatures collected(features);
  const auto classId = static_cast<uint64_t>(static_cast<int64_t>(record->m_DatasetID));
  // Made on the first row read, so that rules which read nothing add no entry.
  VettorRuleIndex::mapped_type* rulesByObjectId = nullptr;

  for (int32_t i = 0; i < count; ++i) {
    int32_t ruleId = 0;
    ruleIds->get_Element(i, &ruleId);
    ResourceReadCharacteristics read;
    record->GetResourceReadCharacteristicsForRule(ruleId, read, role);

    String clause;
    bool readsAdditional = false;
    // A rule is filtered either by its subtype and where clause or by its secondary clause alone,
    // not by both.
    if (!read.UseSecondaryFilter) {
      BString subtype, where;
      record->GetSubtypeWhereClauseForRule(ruleId, &subtype);
      record->GetWhereClauseForRule(ruleId, where);
      clause = AndClauses(String(subtype.View()), String(where.View()), u" AND ");
    } else {
      BString secondary;
      record->GetSecondaryWhereClauseForRule(ruleId, secondary);
      clause = String(secondary.View());
      if (!nullGeometry && record->m_IsFeatureClass &&
          std::ranges::find(record->m_AdditionalFeatureRuleIds, ruleId) !=
              record->m_AdditionalFeatureRuleIds.end()) {
        // The additional features are staged when the first rule that needs them comes up, and the
        // flag spares later rules the work.
        if (!record->m_IsAdditionalFeaturesSynced) {
          RETURN_IF_FAILED(SyncAdditionalFeatures(datasetName));
        }
        readsAdditional = true;
      }
    }
    bool hasStatus = false;
    if (FAILED(HasStatusColumn(table, hasStatus))) return E_FAIL;
    // The dirty clause is added only where the table has a validationstatus column; without one
    // the rule reads its rows whatever their state.
    if (read.DirtyFeaturesOnly && hasStatus) {
      BString dirty;
      GetDirtyFeaturesWhereClause(&dirty);
      clause = AndClauses(clause, String(dirty.View()), u" AND");
    }
    // Such a rule runs no query, so it adds neither features nor index entries.
    if (!read.ReadsFeatures) continue;

    // The same clause runs against both tables, and an object id found in each still gives one
    // feature.
    std::vector<String> tables{table};
    if (readsAdditional) tables.push_back(String(record->getExtendedTableName().View()));
    for (const String& source : tables) {
      String sql = u"Select * FROM " + Name(source);
      if (!clause.empty()) sql += u" WHERE " + clause;
      std::shared_ptr<VettorSelectCursor> cursor;
      RETURN_IF_FAILED(m_SQLiteWrapper->Select(sql, cursor));
      // Called per table, not per rule: a single rule with an extended table already makes two
      // queries, and the second needs the check for duplicates.
      collected.BeginQuery();
      for (;;) {
        const HRESULT step = cursor->Next();
        if (FAILED(step)) return step;
        if (step != S_OK) break;
        int64_t objectId = -1;
        if (cursor->ColumnCount() > 0) cursor->GetInteger64(0, &objectId);
        const auto id = static_cast<uint64_t>(objectId);
        // A known row skips the building of a feature but still reaches the index below. If rules
        // 1 and 2 both read object 7, there is one feature, and the index lists both rules under
        // 7.
        if (collected.Add(id)) {
          std::unique_ptr<Frondel::Byte_buffer> shape;
          VettorEnvelope envelope;
          int32_t geometryType = qeltGeometryNull;
          if (record->m_IsFeatureClass) {
            // The null geometry table has no envelope columns, so type and shape directly follow
            // the two ids. In the full table the four bounds occupy 2 to 5 and push them to 6 and
            // 7.
            const int32_t typeColumn = nullGeometry ? 2 : 6;
            const int32_t shapeColumn = nullGeometry ? 3 : 7;
            if (!nullGeometry) {
              ReadBound(*cursor, 2, envelope.xmin);
              ReadBound(*cursor, 3, envelope.ymin);
              ReadBound(*cursor, 4, envelope.xmax);
              ReadBound(*cursor, 5, envelope.ymax);
              envelope.tolerance = tolerance;
            }
            cursor->GetInteger(typeColumn, &geometryType);
            VettorColumnType shapeType = VettorColumnType::kNull;
            cursor->GetColumnType(shapeColumn, &shapeType);
            // Any other column type, NULL included, leaves the feature without a shape buffer.
            if (shapeType == VettorColumnType::kBlob) {
              shape = std::make_unique<Frondel::Byte_buffer>(cursor->BlobView(shapeColumn));
            }
          }
          features.features.push_back(std::make_unique<VettorFeature>(
              id, classId, GuidOfText(cursor->Utf8View(1)),
              static_cast<qeltGeometryType>(geometryType), std::move(shape), envelope));
        }
        if (!rulesByObjectId) rulesByObjectId = &index[record->m_DatasetID];
        (*rulesByObjectId)[id].insert(ruleId);
      }
    }
  }
  // A record without a shape type leaves the collection's geometry type untouched.
  if (record->m_ShapeType != qeltGeometryNull) features.geometryType = record->m_ShapeType;
  if ((record->m_IsFeatureClass || nullGeometry) && record->m_SpatialReference &&
      features.spatialReference.Get() != record->m_SpatialReference.Get()) {
    features.spatialReference = record->m_SpatialReference;
  }
  // Set even when no row was read, so an empty collection still tells which dataset it belongs to.
  features.classId = classId;
  return S_OK;
}

HRESULT VettorDataManager::ReadFeatures(const char16_t* name, ILongArray* ruleIds,
                                        VettorFeatureCollection& features, VettorRuleIndex& index,
                                        BString role) {
  return ReadStagedFeatures(name, ruleIds, features, index, role, false);
}

HRESULT VettorDataManager::ReadNullGeometryFeatures(const BString& name, ILongArray* ruleIds,
                                                    VettorFeatureCollection& features,
                                                    VettorRuleIndex& index, BString role) {
  return ReadStagedFeatures(name.c_str(), ruleIds, features, index, role, true);
}

}  // namespace morvath
