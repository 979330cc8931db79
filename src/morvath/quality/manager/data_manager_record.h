#pragma once

// The staging record of one dataset that the data-quality rules read: which rules read it, with
// which filters and fields, how they read it, and which of its staged tables the local store
// holds already.

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "morvath/model/enums/dataset_types.h"
#include "morvath/model/enums/field_types.h"
#include "morvath/model/enums/geometry_types.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/rows/selection_set.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/quality/features/envelope.h"
#include "morvath/quality/store/store_cursors.h"

namespace morvath {

/// One dataset field that a rule reads; staging copies exactly these columns.
struct RuleFieldInfo {
  int32_t index = -1;
  qeltFieldType type = qeltFieldTypeInteger;
  String name;
};

/// How one rule reads a staged dataset in one role ("primary" or "secondary").
struct ResourceReadCharacteristics {
  /// The rule's rows are those of its secondary filter, not of its subtype and where clauses.
  bool UseSecondaryFilter = false;
  /// The rule needs only the rows that await validation.
  bool DirtyFeaturesOnly = true;
  /// When false, a reader passes over the rule for this dataset.
  bool ReadsFeatures = true;
};

class VettorDataManagerRecord {
 public:
  /// Rule id -> the rule's text.
  using ClauseMap = std::unordered_map<int32_t, BString>;

  VettorDataManagerRecord();
  /// Bound at once, without reading the subtype, Global ID or spatial reference of the dataset.
  VettorDataManagerRecord(TextView name, ISelectionSet* selectionSet, IDataset* dataset,
                          IEnvelope* envelope);
  VettorDataManagerRecord(const VettorDataManagerRecord&) = delete;
  VettorDataManagerRecord& operator=(const VettorDataManagerRecord&) = delete;
  ~VettorDataManagerRecord();

  /// Binds the record to its dataset, under the local table name that the name gives. The
  /// selection set and the envelope may be null; a feature class without an envelope is staged
  /// over its whole extent. E_INVALIDARG, with nothing changed, for an empty name or no dataset;
  /// kErrorTableNoGlobalIdField, logged, for a dataset without a Global ID field, with what was
  /// bound until then kept.
  HRESULT Initialize(TextView name, ISelectionSet* selectionSet, IDataset* dataset,
                     IEnvelope* envelope);

  BString getDatasetName() const { return BString(m_DatasetName); }
  BString getSQliteTableName() const { return BString(m_SQLiteTableName); }
  /// The table of the additional features that some rules compare with.
  BString getExtendedTableName() const { return BString(m_SQLiteTableName + u"_Extended"); }
  int32_t getDatasetID() const { return m_DatasetID; }

  /// Gives the record another local table name, when the one its name gives is taken already by
  /// another record: SQLite's names do not tell case apart, and "a.b" and "a_b" give one name.
  void RenameLocalTable(TextView localName) { m_SQLiteTableName = String(localName); }

  void AddRelatedRecord(const std::shared_ptr<VettorDataManagerRecord>& record);
  bool HasRelatedRecords() const { return !m_RelatedRecords.empty(); }
  std::vector<std::shared_ptr<VettorDataManagerRecord>> GetRelatedRecords() const {
    return m_RelatedRecords;
  }
  void ClearRelatedRecords() { m_RelatedRecords.clear(); }

  /// Stores how the rule reads the dataset in the role, replacing what was stored. S_OK.
  HRESULT SetResourceReadCharacteristicsForRule(int32_t ruleId, const BString& role,
                                                ResourceReadCharacteristics value);
  /// S_FALSE, with `value` untouched, when nothing was stored for the rule. Otherwise S_OK, with
  /// `value` set when the role is found as it is written or in lower case.
  HRESULT GetResourceReadCharacteristicsForRule(int32_t ruleId, ResourceReadCharacteristics& value,
                                                const BString& role) const;
  /// Sets only `DirtyFeaturesOnly`: true unless some rule in some role reads every row. S_OK.
  HRESULT GetSummaryResourceReadCharacteristics(ResourceReadCharacteristics& value) const;

  /// Lets go of the dataset and what was staged from it, at the end of a run: the interfaces,
  /// the names, the cursors, the subtype clauses and the domain and subtype caches.
  void Reset();

  // The state that staging and the readers keep in the record.
  String m_DatasetName;
  String m_SQLiteTableName;
  String m_SubtypeFieldName;
  String m_GlobalIDFieldName;
  int32_t m_DatasetID = 0;
  bool m_IsFeatureClass = false;
  qeltGeometryType m_ShapeType = qeltGeometryNull;
  bool m_IsSynced = false;
  bool m_IsDRTSynced = false;
  bool m_IsNullGeometrySynced = false;
  bool m_IsAdditionalFeaturesSynced = false;
  int32_t m_PrimaryRuleCount = 0;
  ClauseMap m_WhereClauses;
  ClauseMap m_SecondaryWhereClauses;
  ClauseMap m_SubtypeWhereClauses;
  std::unordered_map<int64_t, std::shared_ptr<VettorSelectCursor>> m_SelectCursors;
  ISelectionSetPtr m_SelectionSet;
  IDatasetPtr m_Dataset;
  IEnvelopePtr m_Envelope;
  ISpatialReferencePtr m_SpatialReference;
  ClauseMap m_SanitizedWhereClauses;
  ClauseMap m_SanitizedSecondaryWhereClauses;
  std::unordered_map<String, String> m_ShapeFieldNames;
  std::unordered_map<int32_t, std::vector<RuleFieldInfo>> m_RuleFields;
  std::vector<std::shared_ptr<VettorDataManagerRecord>> m_RelatedRecords;
  std::unordered_map<int32_t, std::unordered_map<String, ResourceReadCharacteristics>>
      m_ResourceReadCharacteristics;
  std::unordered_map<int32_t, std::vector<String>> m_DomainFieldsByRule;
  ClauseMap m_IgnoredRelationshipClasses;
  std::vector<int32_t> m_NullGeometryRuleIds;
  VettorEnvelope m_Extent;
  std::vector<String> m_AdditionalFeatureNames;
  std::vector<int32_t> m_AdditionalFeatureRuleIds;

 private:
  void FinalizeCursors();
  /// The dataset id, as the dataset's own side tells it; 0 when it tells none.
  void ReadDatasetId();
  /// The feature-class side of the binding: envelope and shape type, or neither for a table.
  void ReadFeatureClassFacts(IEnvelope* envelope);
};

using VettorDataManagerRecordPtr = std::shared_ptr<VettorDataManagerRecord>;

}  // namespace morvath
