// The schema caches of the older system tables, and the manager that makes them.
//
// Every table's cache is the same object: a snapshot of the table's rows, which answers the lookup
// interface of its own table and no other. A refresh only marks the snapshot; the next lookup loads
// it again, so that many writes in a row cost one load.

#include <algorithm>
#include <iterator>

#include "morvath/catalog/per_kind/cached_tables.h"
#include "morvath/components/workspaces/schema_caches/table_snapshot.h"
#include "morvath/core/persistence/blobs.h"
#include "morvath/model/catalog/dataset_schema_caches.h"
#include "morvath/model/catalog/rule_schema_caches.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/names/replica_columns.h"
#include "morvath/model/names/system_columns.h"
#include "morvath/model/workspace/schema_cache.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/workspace/caches/schema_caches.h"

namespace morvath {
namespace {

/// What sets one table's cache apart from another's.
struct CacheKind {
  // Decides which table is loaded and which lookup interface is answered, and is the key that
  // KindOf searches by.
  qeltVornastSystemTable table;
  /// Whether its records are datasets, named by DatabaseName, Owner and Name.
  bool named = false;
  /// What the second out value of FindByName holds.
  TextView secondColumn = {};
};

/// The tables whose records are named datasets; the others have no more than their table.
constexpr CacheKind kNamedKinds[] = {
    {qeltSystemTableFeatureDataset, true, c_fnFeatureDatasetsSRID},
    {qeltSystemTableObjectClasses, true},
    {qeltSystemTableRelClasses, true},
    {qeltSystemTableTopologies, true, c_fnTopologiesDatasetID},
    {qeltSystemTableGeomNetworks, true, c_fnGeomNetworksDatasetID},
    {qeltSystemTableNetworks, true},
    {qeltSystemTableExtensionDatasets, true, c_fnExtensionDatasetsDatasetID},
};

// A table that is not listed gets the defaults: no named records and no second column. Topologies,
// for example, come back as named with their dataset column, while relationship classes are named
// without a second column.
CacheKind KindOf(qeltVornastSystemTable table) {
  const auto found = std::ranges::find(kNamedKinds, table, &CacheKind::table);
  return found == std::end(kNamedKinds) ? CacheKind{table} : *found;
}

/// Whether `iid` is the lookup interface of a table other than this cache's.
bool IsLookupOfAnotherTable(const CacheKind& kind, const GUID& iid) {
  // Null for a value that has no lookup interface, hence the test before it is compared.
  const GUID* own = SchemaCaches::InterfaceOf(kind.table);
  if (own && iid == *own) return false;
  // This interface is shared by all tables of named records, so the flag decides and not the
  // table.
  if (iid == INamedSchemaCacheImpl::kId) return !kind.named;
  // Only an interface that belongs to some table is refused here. General ones, such as
  // ISchemaCacheTimestamps, fall through to the ordinary lookup. Each table in kOrder must have an
  // interface, because the pointer is used without a test.
  for (const qeltVornastSystemTable table : SchemaCaches::kOrder) {
    if (iid == *SchemaCaches::InterfaceOf(table)) return true;
  }
  return false;
}

// An empty cell gives a GUID of all zeros, and text that does not parse raises no error.
GUID GuidIn(const SystemRow& row, TextView column) {
  GUID id{};
  const TextView text = row.Text(column);
  if (!text.empty()) CLSIDFromString(text, &id);
  return id;
}

// Makes an owned copy, so that a record given to a caller does not depend on the snapshot's text.
String TextIn(const SystemRow& row, TextView column) { return String(row.Text(column)); }

using CacheInterfaces = Implements<
    ISchemaCacheImpl, ISchemaCacheTimestamps, IFeatureDatasetSchemaCacheImpl,
    IObjectClassSchemaCacheImpl, IFeatureClassSchemaCacheImpl, IRasterCatalogsSchemaCacheImpl,
    IRelationshipClassSchemaCacheImpl, IGeometricNetworksSchemaCacheImpl, INetworksSchemaCacheImpl,
    ITopologiesSchemaCacheImpl, ITopologyClassesSchemaCacheImpl, IReplicaDatasetsSchemaCacheImpl,
    IReplicasSchemaCacheImpl, IReplicasExSchemaCacheImpl, IExtensionDatasetsSchemaCacheImpl,
    ISystemTable12SchemaCacheImpl, ISystemTable25SchemaCacheImpl, IFieldInfoSchemaCacheImpl,
    IDefaultValuesSchemaCacheImpl, ISubtypesSchemaCacheImpl, IDomainsSchemaCacheImpl,
    IRangeDomainsSchemaCacheImpl, ICodedValueDomainsSchemaCacheImpl,
    IValidationRulesSchemaCacheImpl, IAttributeRulesSchemaCacheImpl,
    IRelationshipRulesSchemaCacheImpl, ITopologyRulesSchemaCacheImpl,
    IEdgeConnectivityRulesSchemaCacheImpl, IJunctionConnectivityRulesSchemaCacheImpl>;

/// The workspace owns its caches, so a cache does not hold the workspace.
class SchemaCache final : public CacheInterfaces {
 public:
  SchemaCache(IWorkspace* workspace, CacheKind kind) : workspace_(workspace), kind_(kind) {}

  // The class implements the lookup interfaces of all tables at once. This test, made before the
  // base class is asked, is what makes an object appear as the cache of a single table. A new
  // lookup interface must also be known to SchemaCaches, or every cache would answer it.
  HRESULT InternalQueryInterface(const GUID& iid, void** object) override {
    if (IsLookupOfAnotherTable(kind_, iid)) return NoInterface(object);
    return CacheInterfaces::InternalQueryInterface(iid, object);
  }

  // ISchemaCacheTimestamps
  HRESULT get_Timestamp(int64_t* timestamp) override { return Answer(timestamp, timestamp_); }
  // The timestamp is whatever the caller passes; it is not read from the table or compared with
  // the earlier one.
  HRESULT Reload(int64_t timestamp) override {
    timestamp_ = timestamp;
    loaded_ = false;
    return S_OK;
  }

  // ISchemaCacheImpl
  HRESULT GetRows(ICursor** cursor) override {
    return Select([](const SystemRow&) { return true; }, cursor);
  }

  // INamedSchemaCacheImpl, for every table of named records
  HRESULT GetQualifiedName(TextView name, BSTR* qualifiedName) override {
    // Cleared first, so S_FALSE comes with a null name. That is also the answer for a table
    // without named records, where FindNamed finds nothing.
    RETURN_IF_FAILED(ClearOut(qualifiedName));
    const SystemRow* row = nullptr;
    RETURN_IF_FAILED(FindNamed(name, row));
    return row ? QualifiedNameOf(*row, qualifiedName) : S_FALSE;
  }
  HRESULT GetNameByID(int32_t id, BSTR* qualifiedName) override {
    RETURN_IF_FAILED(ClearOut(qualifiedName));
    const SystemRow* row = nullptr;
    // The column constant of the object classes serves every named table here, so their id columns
    // must share one name.
    RETURN_IF_FAILED(FindBy(c_fnObjectClassesID, id, row));
    return row ? QualifiedNameOf(*row, qualifiedName) : S_FALSE;
  }

  // The feature datasets, geometric networks, topologies and extension datasets. The second value
  // is the spatial reference of a feature dataset, and the containing dataset of the others.
  HRESULT FindByName(TextView name, int32_t* id, int32_t* second) override {
    const SystemRow* row = nullptr;
    RETURN_IF_FAILED(FindNamed(name, row));
    // The outputs are left as they were when nothing is found, so a caller must look for S_FALSE
    // before reading them. Either pointer may be null if its value is not wanted.
    if (!row) return S_FALSE;
    if (id) *id = row->Int(c_fnObjectClassesID);
    // The kind names the column: the spatial reference for a feature dataset, the dataset id for a
    // topology.
    if (second) *second = row->Int(kind_.secondColumn);
    return S_OK;
  }
  // IFeatureDatasetSchemaCacheImpl
  HRESULT FindByID(int32_t id, BSTR* name, int32_t* srid) override {
    const SystemRow* row = nullptr;
    RETURN_IF_FAILED(FindBy(c_fnFeatureDatasetsID, id, row));
    if (!row) return S_FALSE;
    // The name can fail and is made first, so a failure leaves the number unwritten.
    if (name) RETURN_IF_FAILED(QualifiedNameOf(*row, name));
    if (srid) *srid = row->Int(c_fnFeatureDatasetsSRID);
    return S_OK;
  }

  // IObjectClassSchemaCacheImpl, IRelationshipClassSchemaCacheImpl and the others of datasets
  HRESULT GetRowsOfDataset(int32_t datasetId, ICursor** rows) override {
    // Any negative id asks for the rows that lie in no dataset, whichever negative number they
    // hold: -1 also matches a row with -2. An id of 7 matches only 7. No value asks for all rows;
    // GetRows does that.
    return Select(
        [&](const SystemRow& row) {
          const int32_t in = row.Int(c_fnObjectClassesDatasetID);
          return datasetId < 0 ? in < 0 : in == datasetId;
        },
        rows);
  }
  HRESULT FindByName(TextView name, CachedObjectClass* record) override {
    const SystemRow* row = nullptr;
    RETURN_IF_FAILED(FindNamed(name, row));
    // With a null record the call still tells whether the name exists, by S_OK or S_FALSE.
    return row ? FillObjectClass(*row, record) : S_FALSE;
  }
  HRESULT FindByID(int32_t id, CachedObjectClass* record) override {
    const SystemRow* row = nullptr;
    RETURN_IF_FAILED(FindBy(c_fnObjectClassesID, id, row));
    return row ? FillObjectClass(*row, record) : S_FALSE;
  }

  // IFeatureClassSchemaCacheImpl
  HRESULT GetRowsOfNetwork(int32_t geometricNetworkId, ICursor** rows) override {
    return SelectBy(c_fnFeatureClassesGeomNetworkID, geometricNetworkId, rows);
  }
  HRESULT FindByID(int32_t classId, qeltFeatureType* featureType, qeltGeometryType* geometryType,
                   BSTR* shapeField, int32_t* geometricNetworkId, int32_t* graphId) override {
    const SystemRow* row = nullptr;
    // The key is the id of the object class that the row describes.
    RETURN_IF_FAILED(FindBy(c_fnFeatureClassesObjectClassID, classId, row));
    if (!row) return S_FALSE;
    if (featureType) *featureType = row->As<qeltFeatureType>(c_fnFeatureClassesFeatureType);
    if (geometryType) *geometryType = row->As<qeltGeometryType>(c_fnFeatureClassesGeometryType);
    // The one output here that can fail. If it does, the two types above are already written and
    // the two ids below are not.
    if (shapeField) RETURN_IF_FAILED(Answer(shapeField, row->Text(c_fnFeatureClassesShapeField)));
    if (geometricNetworkId) *geometricNetworkId = row->Int(c_fnFeatureClassesGeomNetworkID);
    if (graphId) *graphId = row->Int(c_fnFeatureClassesGraphID);
    return S_OK;
  }

  // IRasterCatalogsSchemaCacheImpl
  HRESULT FindByID(int32_t classId, BSTR* rasterField, VARIANT_BOOL* isRasterDataset) override {
    const SystemRow* row = nullptr;
    RETURN_IF_FAILED(FindBy(c_fnRasterCatalogsObjectClassID, classId, row));
    if (!row) return S_FALSE;
    if (rasterField)
      RETURN_IF_FAILED(Answer(rasterField, row->Text(c_fnRasterCatalogsRasterField)));
    // VARIANT_TRUE is -1, so a stored 1 can't be copied as it is; the number is compared with 0
    // and converted.
    if (isRasterDataset)
      *isRasterDataset =
          ToVariantBool(row->Value(c_fnRasterCatalogsIsRasterDataset).AsInt32(0) != 0);
    return S_OK;
  }

  // IRelationshipClassSchemaCacheImpl
  HRESULT GetRecordsOfClass(int32_t objectClassId,
                            std::vector<CachedRelationshipClass>* records) override {
    // The list is required here, unlike the single records of the other lookups, where null means
    // not wanted.
    if (!records) return E_POINTER;
    // Emptied before the load, so a table that can't be read does not leave the caller with old
    // records.
    records->clear();
    RETURN_IF_FAILED(EnsureLoaded());
    for (const SystemRow& row : snapshot_.Rows()) {
      // A class counts at either end of the relationship. One related to itself is still listed
      // once, because each row is tested once.
      if (row.Int(c_fnRelationshipClassesOriginClassID) != objectClassId &&
          row.Int(c_fnRelationshipClassesDestClassID) != objectClassId) {
        continue;
      }
      // The record is added first and filled in place. If filling fails, the list ends in a blank
      // record, so it is to be used only after success.
      RETURN_IF_FAILED(FillRelationshipClass(row, &records->emplace_back()));
    }
    // A class without relationships gets S_FALSE and an empty list.
    return records->empty() ? S_FALSE : S_OK;
  }
  HRESULT FindByName(TextView name, CachedRelationshipClass* record) override {
    const SystemRow* row = nullptr;
    RETURN_IF_FAILED(FindNamed(name, row));
    return row ? FillRelationshipClass(*row, record) : S_FALSE;
  }

  // ITopologyClassesSchemaCacheImpl
  HRESULT GetRowsOfTopology(int32_t topologyId, ICursor** rows) override {
    return SelectBy(c_fnTopoClassesTopologyID, topologyId, rows);
  }

  // IReplicaDatasetsSchemaCacheImpl
  HRESULT GetRowsOfReplica(int32_t replicaId, ICursor** rows) override {
    // Here -1 asks for the rows of all replicas. In GetRowsOfDataset the same number asks for rows
    // without a dataset.
    if (replicaId == -1) return GetRows(rows);
    return SelectBy(c_fnReplicaDatasetsReplicaID, replicaId, rows);
  }

  // The tables of fields, default values, subtypes and validation rules
  HRESULT GetRowsOfClass(int32_t classId, ICursor** rows) override {
    // One column constant serves all the tables named above, so they must call their class id
    // column the same.
    return SelectBy(c_fnFieldInfoClassID, classId, rows);
  }
  // The table of fields, by default domain, and of attribute rules, by domain
  HRESULT GetRowsOfDomain(TextView domainName, ICursor** rows) override {
    // The choice rests on the table alone: every kind but the table of fields is read by the
    // attribute rules' column.
    const TextView column = kind_.table == qeltSystemTableFieldInfo ? c_fnFieldInfoDefaultDomainName
                                                                    : c_fnAttributeRulesDomainName;
    return Select(
        [&](const SystemRow& row) {
          const TextView domain = row.Text(column);
          // Rows without a domain are left out first, so an empty domain name matches nothing, not
          // every row that lacks one.
          return !domain.empty() && EqualsNoCase(domain, domainName);
        },
        rows);
  }

  // IDomainsSchemaCacheImpl
  HRESULT GetDomainRows(ICursor** rows) override { return GetRows(rows); }

  // IRangeDomainsSchemaCacheImpl
  HRESULT FindRange(int32_t domainId, VARIANT* minimum, VARIANT* maximum) override {
    const SystemRow* row = nullptr;
    RETURN_IF_FAILED(FindBy(c_fnRangeDomainsDomainID, domainId, row));
    if (!row) return S_FALSE;
    // The limits are answered one after the other, so if the maximum fails, the minimum has
    // already been given out.
    if (minimum) RETURN_IF_FAILED(Answer(minimum, row->Value(c_fnRangeDomainsMinValue)));
    if (maximum) RETURN_IF_FAILED(Answer(maximum, row->Value(c_fnRangeDomainsMaxValue)));
    return S_OK;
  }

  // ICodedValueDomainsSchemaCacheImpl
  HRESULT FindCodedValues(int32_t domainId, VARIANT* encoded) override {
    const SystemRow* row = nullptr;
    RETURN_IF_FAILED(FindBy(c_fnCodedValueDomainsDomainID, domainId, row));
    if (!row) return S_FALSE;
    // A null output makes this a test of whether the domain has a row, with S_OK for yes.
    return encoded ? CopyOfValue(row->Value(c_fnCodedValueDomainsCodedValues), encoded) : S_OK;
  }

  // IValidationRulesSchemaCacheImpl
  HRESULT FindClassOfRule(int32_t ruleId, int32_t* classId) override {
    const SystemRow* row = nullptr;
    RETURN_IF_FAILED(FindBy(c_fnValidationRulesID, ruleId, row));
    if (!row) return S_FALSE;
    return classId ? Answer(classId, row->Int(c_fnValidationRulesClassID)) : S_OK;
  }

  // IAttributeRulesSchemaCacheImpl
  HRESULT FindRule(int32_t ruleId, int32_t* subtype, BSTR* fieldName, BSTR* domainName) override {
    const SystemRow* row = nullptr;
    // Looks for the rule by its id; this overload and the one for relationship rules differ only
    // in their outputs and serve different tables.
    RETURN_IF_FAILED(FindBy(c_fnAttributeRulesRuleID, ruleId, row));
    if (!row) return S_FALSE;
    if (subtype) *subtype = row->Int(c_fnAttributeRulesSubtype);
    // The texts are allocated for the caller and can fail, so they come after the plain number. If
    // the second fails, the first has already been handed over.
    if (fieldName) RETURN_IF_FAILED(Answer(fieldName, row->Text(c_fnAttributeRulesFieldName)));
    if (domainName) RETURN_IF_FAILED(Answer(domainName, row->Text(c_fnAttributeRulesDomainName)));
    return S_OK;
  }

  // IRelationshipRulesSchemaCacheImpl
  HRESULT FindRule(int32_t ruleId, int32_t* originSubtype, int32_t* originMinimum,
                   int32_t* originMaximum, int32_t* destinationSubtype, int32_t* destinationMinimum,
                   int32_t* destinationMaximum) override {
    const SystemRow* row = nullptr;
    RETURN_IF_FAILED(FindBy(c_fnRelationshipRulesRuleID, ruleId, row));
    if (!row) return S_FALSE;
    // The six outputs have the same type, so the compiler would not notice two of them swapped.
    // Pairing each with its column keeps the match visible in one place.
    const std::pair<int32_t*, TextView> outs[] = {
        {originSubtype, c_fnRelationshipRulesOriginSubtype},
        {originMinimum, c_fnRelationshipRulesOriginMinCard},
        {originMaximum, c_fnRelationshipRulesOriginMaxCard},
        {destinationSubtype, c_fnRelationshipRulesDestSubtype},
        {destinationMinimum, c_fnRelationshipRulesDestMinCard},
        {destinationMaximum, c_fnRelationshipRulesDestMaxCard},
    };
    for (const auto& [out, column] : outs) {
      if (out) *out = row->Int(column);
    }
    return S_OK;
  }

 private:
  /// A lookup made while the table loads would load it again, without end.
  HRESULT EnsureLoaded() {
    if (loaded_) return S_OK;
    // Reached when loading the table leads back to a lookup in this same cache. That lookup fails
    // and the load goes on.
    if (loading_) return E_UNEXPECTED;
    loading_ = true;
    const HRESULT loaded = snapshot_.Load(workspace_, CachedTableName(kind_.table));
    // Cleared on failure too; otherwise one failed load would block all later lookups with
    // E_UNEXPECTED.
    loading_ = false;
    // After a failure the flag stays false, so the next lookup tries the load again and does not
    // answer from what was read so far.
    loaded_ = SUCCEEDED(loaded);
    return loaded;
  }

  HRESULT Select(const TableSnapshot::Match& match, ICursor** rows) {
    // The cursor is cleared before the load, so a table that can't be read leaves the caller with
    // null.
    RETURN_IF_FAILED(ClearOut(rows));
    RETURN_IF_FAILED(EnsureLoaded());
    return snapshot_.Select(match, rows);
  }

  HRESULT SelectBy(TextView column, int32_t value, ICursor** rows) {
    // The lambda refers to the parameters of this call, so the rows must be matched before Select
    // returns and not while the cursor is read.
    return Select([&](const SystemRow& row) { return row.Int(column) == value; }, rows);
  }

  // S_OK means only that the table could be read; a missing row shows as a null pointer. The
  // pointer leads into the snapshot, so callers use it within the same call and do not keep it
  // past a reload. If the load fails, it is not set.
  HRESULT FindBy(TextView column, int32_t value, const SystemRow*& found) {
    RETURN_IF_FAILED(EnsureLoaded());
    found = snapshot_.Find([&](const SystemRow& row) { return row.Int(column) == value; });
    return S_OK;
  }

  /// Each part that the name gives must match, without regard to case.
  HRESULT FindNamed(TextView name, const SystemRow*& found) {
    found = nullptr;
    // An empty name, or a table without named records, counts as not found and not as an error.
    // Neither causes a load.
    if (name.empty() || !kind_.named) return S_OK;
    RETURN_IF_FAILED(EnsureLoaded());
    // The workspace's own SQL syntax splits the name, since the form of a qualified name depends
    // on the database.
    const ISQLSyntaxPtr syntax(workspace_);
    if (!syntax) return E_NOINTERFACE;
    BString database, owner, table;
    RETURN_IF_FAILED(syntax->ParseTableName(name, &database, &owner, &table));
    // A part missing from the name matches anything. A name with owner gis and table roads finds
    // ROADS of GIS in any database, and roads alone finds it under any owner.
    const auto partMatches = [](TextView given, TextView stored) {
      return given.empty() || EqualsNoCase(given, stored);
    };
    found = snapshot_.Find([&](const SystemRow& row) {
      // The table name has no such allowance and must always match, so a name without one does not
      // match every row of the owner.
      return EqualsNoCase(table, row.Text(c_fnObjectClassesName)) &&
             partMatches(owner, row.Text(c_fnObjectClassesOwner)) &&
             partMatches(database, row.Text(c_fnObjectClassesDatabaseName));
    });
    return S_OK;
  }

  HRESULT QualifiedNameOf(const SystemRow& row, BSTR* name) {
    const ISQLSyntaxPtr syntax(workspace_);
    if (!syntax) return E_NOINTERFACE;
    // These are the same three columns that FindNamed compares, read by the object classes'
    // constants for every named table, relationship classes included.
    return syntax->QualifyTableName(row.Text(c_fnObjectClassesDatabaseName),
                                    row.Text(c_fnObjectClassesOwner),
                                    row.Text(c_fnObjectClassesName), name);
  }

  HRESULT FillObjectClass(const SystemRow& row, CachedObjectClass* record) {
    // Success, because callers pass null when they only ask whether the row exists.
    if (!record) return S_OK;
    BString name;
    // The only step that can fail comes before the record is written, so a failure leaves the
    // caller's record as it was.
    RETURN_IF_FAILED(QualifiedNameOf(row, &name));
    // Only a cell that holds an object gives extension properties; any other type gives a null
    // pointer. The record shares that object with the snapshot, whereas coded values are handed
    // out as copies.
    const Variant& properties = row.Value(c_fnObjectClassesEXTPROPS);
    *record = {
        .id = row.Int(c_fnObjectClassesID),
        .name = String(name),
        .aliasName = TextIn(row, c_fnObjectClassesAliasName),
        .modelName = TextIn(row, c_fnObjectClassesModelName),
        .classId = GuidIn(row, c_fnObjectClassesCLSID),
        .extensionClassId = GuidIn(row, c_fnObjectClassesEXTCLSID),
        .extensionProperties =
            properties.vt == VT_UNKNOWN ? IUnknownPtr(properties.punkVal) : IUnknownPtr(),
        .subtypeField = TextIn(row, c_fnObjectClassesSubtypeField),
        .datasetId = row.Int(c_fnObjectClassesDatasetID),
    };
    return S_OK;
  }

  HRESULT FillRelationshipClass(const SystemRow& row, CachedRelationshipClass* record) {
    if (!record) return S_OK;
    BString name;
    // Done ahead of the assignment for the same reason as in FillObjectClass: the record is filled
    // as a whole or not touched.
    RETURN_IF_FAILED(QualifiedNameOf(row, &name));
    *record = {
        .id = row.Int(c_fnRelationshipClassesID),
        .name = String(name),
        .originClassId = row.Int(c_fnRelationshipClassesOriginClassID),
        .destinationClassId = row.Int(c_fnRelationshipClassesDestClassID),
        .forwardLabel = TextIn(row, c_fnRelationshipClassesForwardLabel),
        .backwardLabel = TextIn(row, c_fnRelationshipClassesBackwardLabel),
        .cardinality = row.As<qeltRelCardinality>(c_fnRelationshipClassesCardinality),
        .notification = row.As<qeltRelNotification>(c_fnRelationshipClassesNotification),
        .isComposite = row.Flag(c_fnRelationshipClassesIsComposite),
        .isAttributed = row.Flag(c_fnRelationshipClassesIsAttributed),
        .originPrimaryKey = TextIn(row, c_fnRelationshipClassesOriginPrimaryKey),
        .destinationPrimaryKey = TextIn(row, c_fnRelationshipClassesDestPrimaryKey),
        .originForeignKey = TextIn(row, c_fnRelationshipClassesOriginForeignKey),
        .destinationForeignKey = TextIn(row, c_fnRelationshipClassesDestForeignKey),
        .datasetId = row.Int(c_fnRelationshipClassesDatasetID),
    };
    return S_OK;
  }

  /// A blob is copied, so that one reader's position in it is not the next one's.
  static HRESULT CopyOfValue(const Variant& value, VARIANT* copy) {
    // Any object in the cell is taken for a blob and its bytes go into a new one. Plain values,
    // and a null object, are answered as they are.
    if (value.vt == VT_UNKNOWN && value.punkVal) {
      return Answer(copy, Variant(NewBlob(BlobBytes(value.punkVal))));
    }
    return Answer(copy, value);
  }

  // Used at each load and whenever a name is split or joined, so the workspace must outlive every
  // use of the cache and not just its construction.
  IWorkspace* const workspace_;
  const CacheKind kind_;
  // Its rows may be used only while loaded_ is true, so lookups reach it through EnsureLoaded.
  TableSnapshot snapshot_;
  bool loaded_ = false;
  // True only during a load, to catch a lookup that comes back into this cache.
  bool loading_ = false;
  // Stays -1 until the first Reload; loading the rows does not change it.
  int64_t timestamp_ = -1;
};

// Holds no state: two calls for the same workspace and table give two separate caches, each with
// its own snapshot, so sharing one is up to the caller.
class SchemaCacheManager final : public Implements<ISchemaCacheManagerImpl> {
 public:
  HRESULT CreateSchemaCache(IWorkspace* workspace, qeltVornastSystemTable table,
                            IUnknown** cache) override {
    // Making a cache reads nothing from the database, so a table that can't be read shows up at
    // the first lookup and not here.
    RETURN_IF_FAILED(ClearOut(cache));
    if (!workspace) return E_POINTER;
    // A value without a table still gets a cache, which answers no lookups; the workspace decides
    // what it may keep.
    return Answer(cache, static_cast<ISchemaCacheImpl*>(
                             MakeObject<SchemaCache>(workspace, KindOf(table)).Get()));
  }
};

const auto kRegistered = RegisterClass<SchemaCacheManager>(kSchemaCacheManagerClass);

}  // namespace
}  // namespace morvath
