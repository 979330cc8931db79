#pragma once

// The staging record of one dataset that the data-quality rules read: which rules read it, with
// which filters and fields, how they read it, and which of its staged tables the local store
// holds already.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/enums/dataset_types.h"
#include "morvath/model/enums/field_types.h"
#include "morvath/model/enums/geometry_types.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/rows/selection_set.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/quality/features/envelope.h"
#include "morvath/quality/store/store_cursors.h"
#include "morvath/quality/utilities/relationship_rules.h"
#include "morvath/quality/utilities/where_clause_comparisons.h"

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
  /// Null before the record is bound.
  IDataset* getDataset() const { return m_Dataset.Get(); }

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

  // Rules and their filters. A filter that can't be used is logged and replaced ("1 <> 1" for a
  // where clause or subtype restriction, nothing for a secondary filter); the rule still counts.

  /// Registers a rule that reads the dataset as its own (primary) or as one it compares with.
  /// E_INVALIDARG for no rule; E_FAIL when its subtype restriction can't be built or a field list
  /// of the rule can't be resolved.
  HRESULT RegisterRule(IGPAttributeRule* rule, bool isPrimary, bool skipSecondaryFilter,
                       bool skipLrsFields);
  /// Appends the named fields to those the rule reads. E_FAIL at the first that the dataset lacks.
  HRESULT AddFieldsForRule(int32_t ruleId, const std::vector<String>& names);
  /// The rule also reads the rows that have no usable geometry.
  void AddNullGeometryRule(int32_t ruleId);
  /// The rule's where clause, as the local store takes it; `clause` is left as it is when the
  /// rule has none. E_INVALIDARG for an id below 1.
  HRESULT GetWhereClauseForRule(int32_t ruleId, BString& clause) const;
  HRESULT GetSecondaryWhereClauseForRule(int32_t ruleId, BString& clause) const;
  /// A new text that the caller owns. E_FAIL when no rule has a subtype restriction.
  HRESULT GetSubtypeWhereClauseForRule(int32_t ruleId, BSTR* clause) const;
  /// Sets the secondary filter as it stands: nothing is checked or rewritten.
  void SetSecondaryWhereClauseForRule(int32_t ruleId, const BString& clause);
  /// ANDs the clause to the rule's where clause. S_OK.
  HRESULT AppendToWhereClauseForRule(int32_t ruleId, const BString& extra);
  std::unordered_map<int32_t, std::vector<RuleFieldInfo>> GetRuleFields() const {
    return m_RuleFields;
  }
  /// The names of the Global ID and GUID fields that the rules read.
  std::unordered_set<String> GetGlobalIDRuleFieldNames() const;
  /// The dataset's area or length field for "Shape_Area" or "Shape_Length", when a rule's clause
  /// names it; empty otherwise.
  String GetRealShapeFieldName(const String& name) const;
  /// The dataset's area and length fields; empty for a table or a class without them. S_OK.
  HRESULT GetAreaAndLengthFieldNames(BSTR* area, BSTR* length) const;

  /// The fields of the comparisons of the clause: their field side, or with `comparedSide` the
  /// side they are compared with. E_FAIL when one is no field of the dataset.
  HRESULT AddComparisonFieldsForRule(const String& clause, int32_t ruleId, bool comparedSide);
  /// The route or event fields that the linear-referencing systems of the dataset's workspace
  /// name for it, and the fields of the list qualified with the dataset's name.
  HRESULT AddLinearReferencingFieldsForRule(const String& qualifiedFields, int32_t ruleId,
                                            bool isPrimary, bool routeSide);
  /// The rule needs the additional features of the named dataset from this one.
  void AddAdditionalFeaturesRequest(int32_t ruleId, String name);

  // Date and time literals, written for the source database, rewritten for the local store.

  /// Rewrites the clause in place so that each comparison of a date field compares with the text
  /// that the local store keeps. S_OK when the clause compares a date field, S_FALSE when it
  /// compares none, E_FAIL when it doesn't parse or names a column that is no field.
  HRESULT SanitizeDateTimeQueries(String& clause) const;
  /// Takes away the TO_DATE( ... ) calls around literals, with their format arguments.
  static void RemoveTO_DATEKeyword(String& clause);
  /// Rewrites the literals that the comparison's field is compared with: the DATE, TIME or
  /// TIMESTAMP keyword before a literal goes, and a date becomes the text the store keeps.
  static void RemoveDateTimeDatabaseKeywords(String& clause, const QueryBuilderClause& comparison);
  /// Turns the first 12-hour time of the text into a 24-hour time.
  static void RemoveAMPMFromDateTimeQuery(String& text);
  static void ReplaceDateSeparator(String& text);

  // The filters with which the rows are chosen in the source dataset.

  /// The rows that some rule needs, ANDed with `extra`. A new text that the caller owns.
  /// E_POINTER for no out or no dataset, kErrorTableNotFound for a dataset that is no class,
  /// kErrorFieldNotFound for one without a validation status.
  HRESULT GetSyncWhereClause(TextView extra, BSTR* clause) const;
  /// The same for the rows without a usable geometry that the rules of such rows need.
  HRESULT GetNullGeometrySyncWhereClause(TextView extra, BSTR* clause) const;

  // Queries over the staged table.

  /// The domains of one field: its type, and per subtype code (-1 for a dataset without
  /// subtypes) per domain type the codes, or the minimum and the maximum.
  struct FieldDomainEntry {
    qeltFieldType fieldType = qeltFieldTypeUnknown;
    std::unordered_map<int32_t, std::unordered_map<int32_t, std::vector<Variant>>> domainsBySubtype;
    /// A value as the staged table's SQL compares it.
    String Literal(const Variant& value) const;
  };
  /// Reads the domains of the dataset's fields into the cache, once.
  HRESULT CacheAllDomains();
  /// The rows in which one of the fields (lower-case names) breaks its domain, or, with
  /// `searchNullValues`, is null.
  BString GetDomainQuery(std::vector<String>& names, bool searchNullValues);
  /// The same for the fields of the list that the dataset has; the rule keeps its fields.
  BString GetDomainQueryForRule(int32_t ruleId, const String& fieldList, bool searchNullValues);
  /// Reads the dataset's subtype codes. E_FAIL for a dataset without subtypes.
  HRESULT CacheAllSubtypes();
  /// The rows whose subtype is none of the dataset's, or, with `searchNullValues`, null.
  BString GetSubtypeQuery(bool searchNullValues) const;
  /// The rows of the staged table whose value of the field another row has too.
  String GetDuplicateValueQuery(const String& field) const;

  /// The queries of a relationship rule, each kind at most once, in the order made.
  using RelationshipQueries =
      std::vector<std::pair<VettorRelationshipRuleValidationErrorType, String>>;
  /// The queries that find the rows of the dataset that break the relationship class of that
  /// name (the class of exactly that name, else the one whose name differs only in case): null
  /// and orphaned keys, too many related rows for a one-to-one class,
  /// and with the relationship rules the subtypes and counts that no rule allows. The flags are
  /// the rule's "unreferencedornull", "orphanornull", "cardinality" and "relationshiprule". One
  /// entry, under the name as given; an empty list when the dataset takes no part in the class or
  /// a class at one of its ends is not staged in the run.
  std::unordered_map<String, RelationshipQueries> GetRelationshipQueryExpression(
      const BString& relationshipClass, bool unreferencedOrNull, bool orphanOrNull,
      bool cardinality, bool relationshipRule,
      const std::map<String, std::shared_ptr<VettorDataManagerRecord>>& records);

  /// The relationship classes of the dataset, read once.
  std::unordered_map<String, VettorRelationshipClassInfo> GetRelationshipClassCache();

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
  std::unordered_map<String, FieldDomainEntry> m_DomainCache;
  std::unordered_map<int32_t, String> m_SubtypeCache;
  std::unordered_map<String, VettorRelationshipClassInfo> m_RelationshipClassCache;
  std::unordered_map<String, RelationshipQueries> m_RelationshipQueryCache;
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
  /// Renames the area and length fields in the clause to the names of their staged columns.
  void ReplaceShapeFieldName(String& clause, TextView fieldName, TextView stagedName);
  /// Rewrites the clause for the store, keeps that form when it had dates, and adds the fields
  /// that it names to the rule's. A failure means the clause can't be used.
  HRESULT StoreClause(int32_t ruleId, String clause, bool secondary);
  /// The fields that the clause names, looked up among the dataset's.
  HRESULT CollectClauseFields(const String& clause, std::vector<RuleFieldInfo>& fields) const;
  /// The subtype field, " = " and the code; empty for no code or a dataset without subtypes.
  HRESULT BuildSubtypeRestriction(int32_t subtypeCode, String& restriction) const;
  HRESULT AddAttributesToBeSynced(const String& fieldList, int32_t ruleId, bool exclude);
  HRESULT CacheAllRelationshipClsses();
  /// The fields of the dataset, or null.
  IFieldsPtr Fields() const;
  /// The field of the dataset that `lookup` names, under `name`; nothing when there is none.
  static std::optional<RuleFieldInfo> FindRuleField(IFields* fields, const String& lookup,
                                                    const String& name);
};

using VettorDataManagerRecordPtr = std::shared_ptr<VettorDataManagerRecord>;

}  // namespace morvath
