/*
 * Binds a staging record to one dataset and keeps how each rule reads that dataset. The
 * constructor and Initialize fill the same members through ReadDatasetId and
 * ReadFeatureClassFacts; the latter relies on m_IsFeatureClass and m_Dataset being set before it
 * runs. Initialize also looks up the spatial reference, the subtype field and the Global ID field,
 * and fails without the last. The read characteristics sit in a map by rule id and then role, and
 * their summary decides whether staging may limit itself to dirty rows. Reset and the destructor
 * both close the cursors through FinalizeCursors.
 */
#include "morvath/quality/manager/data_manager_record.h"

#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/geo_dataset.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/fields.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/time/clock.h"
#include "morvath/quality/utilities/check_logging.h"
#include "morvath/quality/utilities/local_store_text.h"

namespace morvath {
namespace {

// Gives an empty name when no local name can be made, so a caller sees the failure only as an
// empty table name.
String LocalTableName(TextView name) {
  BString local;
  if (FAILED(VettorUtilities::MakeLocalTableName(name, &local))) return {};
  return String(local.View());
}

}  // namespace

VettorDataManagerRecord::VettorDataManagerRecord() = default;

VettorDataManagerRecord::VettorDataManagerRecord(TextView name, ISelectionSet* selectionSet,
                                                 IDataset* dataset, IEnvelope* envelope)
    : m_DatasetName(name), m_SelectionSet(selectionSet), m_Dataset(dataset) {
  // Stands when no dataset is given: the record then counts as a feature class and keeps the
  // envelope it was handed. With a dataset, its type decides a few lines below.
  m_IsFeatureClass = true;
  m_SQLiteTableName = LocalTableName(name);
  if (!name.empty() && dataset) ReadDatasetId();
  if (dataset) {
    qeltDatasetType type = qeltDTAny;
    dataset->get_Type(&type);
    m_IsFeatureClass = type == qeltDTFeatureClass;
  }
  ReadFeatureClassFacts(envelope);
}

VettorDataManagerRecord::~VettorDataManagerRecord() {
  FinalizeCursors();
  m_SubtypeWhereClauses.clear();
}

void VettorDataManagerRecord::FinalizeCursors() {
  // The cursors are shared pointers, so clearing the map alone would leave one open while somebody
  // else still holds it. Finalizing each first ends them all.
  for (auto& [key, cursor] : m_SelectCursors) {
    if (cursor) cursor->Finalize();
  }
  m_SelectCursors.clear();
}

void VettorDataManagerRecord::ReadDatasetId() {
  const IDatasetImplPtr identity(m_Dataset);
  int32_t id = 0;
  // When the dataset tells no id, the member keeps the value it had before.
  if (identity && SUCCEEDED(identity->get_ID(&id))) m_DatasetID = id;
}

void VettorDataManagerRecord::ReadFeatureClassFacts(IEnvelope* envelope) {
  if (!m_IsFeatureClass) {
    m_Envelope = nullptr;
    m_ShapeType = qeltGeometryNull;
    return;
  }
  IEnvelopePtr area(envelope);
  // An envelope from the caller wins; the dataset's full extent is asked for only without one.
  if (!area) {
    if (const IGeoDatasetPtr geo{m_Dataset}) geo->get_Extent(&area);
  }
  m_Envelope = area;
  qeltGeometryType shapeType = qeltGeometryNull;
  if (const IFeatureClassPtr features{m_Dataset}) features->get_ShapeType(&shapeType);
  m_ShapeType = shapeType;
}

HRESULT VettorDataManagerRecord::Initialize(TextView name, ISelectionSet* selectionSet,
                                            IDataset* dataset, IEnvelope* envelope) {
  if (name.empty() || !dataset) return E_INVALIDARG;
  const int64_t start = SteadyMilliseconds();

  m_DatasetName = String(name);
  m_SelectionSet = selectionSet;
  m_Dataset = dataset;
  m_SQLiteTableName = LocalTableName(name);
  ReadDatasetId();
  qeltDatasetType type = qeltDTAny;
  dataset->get_Type(&type);
  m_IsFeatureClass = type == qeltDTFeatureClass;
  if (m_IsFeatureClass) {
    ISpatialReferencePtr spatialReference;
    if (const IGeoDatasetPtr geo{dataset}) geo->get_SpatialReference(&spatialReference);
    m_SpatialReference = spatialReference;
  }
  ReadFeatureClassFacts(envelope);

  if (const ISubtypesPtr subtypes{dataset}) {
    VARIANT_BOOL hasSubtype = VARIANT_TRUE;
    subtypes->get_HasSubtype(&hasSubtype);
    if (hasSubtype) {
      BString field;
      subtypes->get_SubtypeFieldName(&field);
      m_SubtypeFieldName = String(field.View());
    }
  }

  // Stays -1 when the dataset can't be asked or has no such field, and a negative index is never
  // looked up.
  int32_t globalIdIndex = -1;
  IFieldsPtr fields;
  if (const ITablePtr table{dataset}) table->get_Fields(&fields);
  if (const IClassImplPtr schema{dataset}) schema->get_GlobalIDFieldIndex(&globalIdIndex);
  IFieldPtr globalId;
  if (globalIdIndex >= 0 && fields) fields->get_Field(globalIdIndex, &globalId);
  if (!globalId) {
    VettorUtilities::AddLogMessage(
        Format(u"The table %s does not have a Global ID Field.", m_DatasetName), start);
    return kErrorTableNoGlobalIdField;
  }
  BString globalIdName;
  globalId->get_Name(&globalIdName);
  m_GlobalIDFieldName = String(globalIdName.View());
  // Cleared only once the binding has succeeded, so that the next SyncTable stages the newly bound
  // dataset instead of returning early.
  m_IsSynced = false;
  m_IsDRTSynced = false;
  m_PrimaryRuleCount = 0;
  return S_OK;
}

void VettorDataManagerRecord::AddRelatedRecord(
    const std::shared_ptr<VettorDataManagerRecord>& record) {
  m_RelatedRecords.push_back(record);
}

HRESULT VettorDataManagerRecord::SetResourceReadCharacteristicsForRule(
    int32_t ruleId, const BString& role, ResourceReadCharacteristics value) {
  m_ResourceReadCharacteristics[ruleId][String(role.View())] = value;
  return S_OK;
}

HRESULT VettorDataManagerRecord::GetResourceReadCharacteristicsForRule(
    int32_t ruleId, ResourceReadCharacteristics& value, const BString& role) const {
  const auto rule = m_ResourceReadCharacteristics.find(ruleId);
  if (rule == m_ResourceReadCharacteristics.end()) return S_FALSE;
  auto entry = rule->second.find(String(role.View()));
  // The fallback works one way: asking for "Primary" finds an entry stored as "primary", but
  // asking for "primary" doesn't find one stored as "Primary".
  if (entry == rule->second.end()) entry = rule->second.find(ToLower(role.View()));
  if (entry != rule->second.end()) value = entry->second;
  return S_OK;
}

HRESULT VettorDataManagerRecord::GetSummaryResourceReadCharacteristics(
    ResourceReadCharacteristics& value) const {
  // One rule that reads every row is enough to make the summary false: true, true, false gives
  // false. With nothing stored it stays true.
  value.DirtyFeaturesOnly = true;
  for (const auto& [ruleId, roles] : m_ResourceReadCharacteristics) {
    for (const auto& [role, characteristics] : roles) {
      if (!characteristics.DirtyFeaturesOnly) {
        value.DirtyFeaturesOnly = false;
        return S_OK;
      }
    }
  }
  return S_OK;
}

void VettorDataManagerRecord::Reset() {
  m_Dataset = nullptr;
  m_SelectionSet = nullptr;
  m_Envelope = nullptr;
  m_SpatialReference = nullptr;
  m_DatasetName.clear();
  m_SQLiteTableName.clear();
  FinalizeCursors();
  m_SubtypeWhereClauses.clear();
  m_DomainCache.clear();
  m_SubtypeCache.clear();
  m_IsSynced = false;
  m_IsDRTSynced = false;
  m_IsFeatureClass = false;
  // Differs from the 0 of a new record, so a reset record can be told from one that was never
  // bound.
  m_DatasetID = -1;
}

}  // namespace morvath
