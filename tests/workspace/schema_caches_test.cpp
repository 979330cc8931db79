/*
 * Exercises the caches that a workspace keeps of its system tables: activating them, looking up
 * records and names in them, noticing that they are stale and refreshing them. A cache is handed
 * out only while it is active, and lookups answer with S_FALSE when nothing is found, so the tests
 * compare exact codes instead of mere success. Rows are planted by plain SQL, which bypasses the
 * caches; what is planted after activation stays unseen until a refresh. Two tests go beyond the
 * fixture, one with a workspace that fails to name a system table and one with a catalog.
 */
#include <gtest/gtest.h>

#include "morvath/catalog/per_kind/system_row.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/catalog/dataset_schema_caches.h"
#include "morvath/model/catalog/rule_schema_caches.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/names/system_columns.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/model/workspace/release.h"
#include "morvath/model/workspace/schema_cache.h"
#include "morvath/storage/sqlite/connection_properties.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

class SchemaCaches : public testing::Test {
 protected:
  // Runs before any cache is activated, so these rows are in the caches from the start. Roads
  // stands outside any feature dataset, and Rivers belongs to Hydro, whose id is 5.
  void SetUp() override {
    temp_.PlainSql(
        "INSERT INTO KIV_ObjectClasses (ID, Name, CLSID, DatasetID) VALUES "
        "(1, 'Roads', '{7A566981-C114-11D2-8A28-006097AFF44E}', NULL), "
        "(2, 'Rivers', '{7A566981-C114-11D2-8A28-006097AFF44E}', 5);"
        "INSERT INTO KIV_FeatureDataset (ID, Name, SRID) VALUES (5, 'Hydro', 3);");
  }

  IWorkspaceSchemaCacheImplPtr Caches() const { return temp_.As<IWorkspaceSchemaCacheImpl>(); }

  // The conversion yields null when the cache does not offer `Interface`, which is how a test sees
  // that the cache of one table does not pass for that of another.
  template <class Interface>
  ComPtr<Interface> CacheOf(qeltVornastSystemTable table) const {
    ISchemaCacheImplPtr cache;
    EXPECT_OK(Caches()->get_SchemaCache(table, &cache));
    return ComPtr<Interface>(cache);
  }

  // Expects S_OK exactly, because S_FALSE also counts as success but means that no such name was
  // found.
  String NameOfClass(TextView name) const {
    BString qualified;
    EXPECT_EQ(Caches()->GetKivObjectName(c_tnObjectClasses, name, &qualified), S_OK);
    return String(qualified);
  }

  TempWorkspace temp_{SchemaForm::kPerKind};
};

TEST_F(SchemaCaches, HandOutOnlyWhatIsActive) {
  const auto caches = Caches();
  // Numbers without a cache (21, 28 and -1) and a known table whose cache is not active (1) get
  // the same answer, S_FALSE with a null cache.
  for (const int32_t table : {21, 28, -1, 1}) {
    ISchemaCacheImplPtr cache;
    EXPECT_EQ(caches->get_SchemaCache(static_cast<qeltVornastSystemTable>(table), &cache), S_FALSE)
        << table;
    EXPECT_FALSE(cache);
  }
  EXPECT_EQ(caches->get_SchemaCache(qeltSystemTableObjectClasses, nullptr), E_POINTER);
  // Activating a table that has no cache fails, but deactivating it succeeds, so a caller may
  // deactivate without checking first.
  EXPECT_EQ(caches->ActivateSchemaCache(qeltSystemTable21), E_FAIL);
  EXPECT_EQ(caches->DeactivateSchemaCache(qeltSystemTable21), S_OK);

  ASSERT_OK(caches->ActivateSchemaCache(qeltSystemTableObjectClasses));
  const auto classes = CacheOf<IObjectClassSchemaCacheImpl>(qeltSystemTableObjectClasses);
  ASSERT_TRUE(classes);
  EXPECT_FALSE(CacheOf<IFeatureDatasetSchemaCacheImpl>(qeltSystemTableObjectClasses));
  CachedObjectClass record;
  // The search ignores case, while the record keeps the stored spelling "Roads". The null
  // DatasetID of the row is read as -1.
  ASSERT_EQ(classes->FindByName(u"ROADS", &record), S_OK);
  EXPECT_EQ(record.id, 1);
  EXPECT_EQ(record.name, u"Roads");
  EXPECT_EQ(record.datasetId, -1);
  EXPECT_EQ(classes->FindByName(u"Lakes", &record), S_FALSE);

  ASSERT_OK(caches->DeactivateSchemaCache(qeltSystemTableObjectClasses));
  ISchemaCacheImplPtr cache;
  EXPECT_EQ(caches->get_SchemaCache(qeltSystemTableObjectClasses, &cache), S_FALSE);

  // The replicas' extra table goes out only beside the replicas' own.
  ASSERT_OK(caches->ActivateSchemaCache(qeltSystemTableReplicasEx));
  // The activation above succeeded and is remembered: once the replicas' own cache is active as
  // well, this one is handed out without being activated again.
  EXPECT_EQ(caches->get_SchemaCache(qeltSystemTableReplicasEx, &cache), S_FALSE);
  ASSERT_OK(caches->ActivateSchemaCache(qeltSystemTableReplicas));
  EXPECT_EQ(caches->get_SchemaCache(qeltSystemTableReplicasEx, &cache), S_OK);
}

TEST_F(SchemaCaches, ActivatingAllFollowsTheRelease) {
  const auto caches = Caches();
  ASSERT_OK(caches->ActivateAllSchemaCaches());
  const auto release = temp_.As<IVornastRelease5>();
  // The expectations for tables 25 and 27 come from the workspace's own answers about its release,
  // so the test holds whichever release the schema is created with.
  VARIANT_BOOL networkDatasets = VARIANT_FALSE, extensionDatasets = VARIANT_FALSE;
  ASSERT_OK(release->get_DatasetSupported(qeltDTNetworkDataset, &networkDatasets));
  ASSERT_OK(release->get_DatasetSupported(qeltDTExtension20, &extensionDatasets));
  // Covers each number from 0 to 27. Table 21 has no cache, 25 and 27 depend on the release, and
  // the others must be active.
  for (int32_t table = 0; table <= 27; ++table) {
    ISchemaCacheImplPtr cache;
    const HRESULT found =
        caches->get_SchemaCache(static_cast<qeltVornastSystemTable>(table), &cache);
    const bool expected = table == 25   ? networkDatasets != VARIANT_FALSE
                          : table == 27 ? extensionDatasets != VARIANT_FALSE
                                        : table != 21;
    EXPECT_EQ(found == S_OK, expected) << table;
  }
  ASSERT_OK(caches->DeactivateAllSchemaCaches());
  ISchemaCacheImplPtr cache;
  EXPECT_EQ(caches->get_SchemaCache(qeltSystemTableObjectClasses, &cache), S_FALSE);

  // Every cache has just been deactivated, so there is something to activate and the flag must
  // turn true.
  VARIANT_BOOL activated = VARIANT_FALSE;
  ASSERT_OK(caches->ActivateAllInactiveSchemaCaches(&activated));
  EXPECT_EQ(activated, VARIANT_TRUE);
  EXPECT_EQ(caches->DisableSchemaCaching(), kErrorNotSupported);
  int32_t time = 0;
  EXPECT_EQ(caches->get_LastModified(qeltSystemTableObjectClasses, &time), E_NOTIMPL);
}

TEST_F(SchemaCaches, AnswerNamesAndRowsFromTheTable) {
  const auto caches = Caches();
  ASSERT_OK(caches->ActivateAllSchemaCaches());
  EXPECT_EQ(NameOfClass(u"roads"), u"Roads");
  // Not a registered class, but a system table, which has a name in SQL.
  EXPECT_EQ(NameOfClass(u"KIV_DOMAINS"), u"KIV_Domains");
  BString name;
  // The table's name is matched without regard to case too; S_FALSE tells that the table was
  // recognized and the class not found.
  EXPECT_EQ(caches->GetKivObjectName(u"kiv_objectclasses", u"Lakes", &name), S_FALSE);
  // Roads exists, but as an object class. A name is sought only among the objects of the table
  // asked about, so it is not found among the domains.
  EXPECT_EQ(caches->GetKivObjectName(c_tnDomains, u"Roads", &name), S_FALSE);
  EXPECT_EQ(caches->GetKivObjectNameFromID(c_tnFeatureDatasets, 5, &name), S_OK);
  EXPECT_EQ(String(name), u"Hydro");
  EXPECT_EQ(caches->GetKivObjectNameFromID(c_tnObjectClasses, 9, &name), S_FALSE);

  const auto datasets = CacheOf<IFeatureDatasetSchemaCacheImpl>(qeltSystemTableFeatureDataset);
  int32_t id = 0, srid = 0;
  ASSERT_EQ(datasets->FindByName(u"hydro", &id, &srid), S_OK);
  EXPECT_EQ(std::pair(id, srid), std::pair(5, 3));

  const auto classes = CacheOf<IObjectClassSchemaCacheImpl>(qeltSystemTableObjectClasses);
  // Dataset 5 holds Rivers, id 2. Asking for -1 gives the classes outside any dataset, here Roads,
  // id 1, whose DatasetID is null in the table.
  for (const auto& [datasetId, expected] :
       {std::pair(5, std::vector<int32_t>{2}), std::pair(-1, std::vector<int32_t>{1})}) {
    ICursorPtr rows;
    ASSERT_OK(classes->GetRowsOfDataset(datasetId, &rows));
    std::vector<int32_t> ids;
    ASSERT_OK(ForEachSystemRow(rows, {c_fnObjectClassesID}, [&](const SystemRow& row) {
      ids.push_back(row.Int(c_fnObjectClassesID));
    }));
    EXPECT_EQ(ids, expected) << datasetId;
  }
}

TEST_F(SchemaCaches, SeeWhatAnotherConnectionChanged) {
  const auto caches = Caches();
  ASSERT_OK(caches->ActivateAllSchemaCaches());
  // Starts as true, so the first check proves that a false answer is written.
  VARIANT_BOOL stale = VARIANT_TRUE;
  ASSERT_OK(caches->IsAnyActiveSchemaCacheStale(&stale));
  EXPECT_EQ(stale, VARIANT_FALSE);
  EXPECT_EQ(NameOfClass(u"Roads"), u"Roads");

  temp_.PlainSql(
      "INSERT INTO KIV_ObjectClasses (ID, Name, CLSID) VALUES (3, 'Lakes', "
      "'{7A566981-C114-11D2-8A28-006097AFF44E}')");
  ASSERT_OK(caches->IsAnyActiveSchemaCacheStale(&stale));
  EXPECT_EQ(stale, VARIANT_TRUE);
  ASSERT_OK(caches->IsSchemaCacheStale(qeltSystemTableObjectClasses, &stale));
  EXPECT_EQ(stale, VARIANT_TRUE);
  BString name;
  // Noticing that a cache is stale does not reload it: the lookup still answers from the old
  // content until the refresh below.
  EXPECT_EQ(caches->GetKivObjectName(c_tnObjectClasses, u"Lakes", &name), S_FALSE);

  ASSERT_OK(caches->RefreshAllSchemaCaches());
  ASSERT_OK(caches->IsAnyActiveSchemaCacheStale(&stale));
  EXPECT_EQ(stale, VARIANT_FALSE);
  EXPECT_EQ(NameOfClass(u"Lakes"), u"Lakes");
}

/// A workspace that cannot tell the name of its table of domains in SQL.
class WithoutSystemTableNames final : public Implements<sqlite::SqliteWorkspace> {
 public:
  // Fails for one table and leaves the others to the base class, so a test can tell a failure that
  // is passed on from one that spoils every lookup. The name is set to null before failing, so the
  // caller is not left with an undefined pointer.
  HRESULT GetSystemTableName(TextView baseName, BSTR* name) override {
    if (baseName != TextView(c_tnDomains))
      return SqliteWorkspace::GetSystemTableName(baseName, name);
    *name = nullptr;
    return E_UNEXPECTED;
  }
};

TEST_F(SchemaCaches, PassOnAFailureToNameASystemTable) {
  auto workspace = MakeObject<WithoutSystemTableNames>();
  // Connects a second workspace to the fixture's file, because the override has to sit in the
  // workspace object that is asked.
  ASSERT_OK(workspace->put_ConnectionProperties(
      MakePropertySet({{kDatabaseProperty, Variant(temp_.Path())}})));
  ASSERT_OK(workspace->put_PathName(temp_.Path()));
  ASSERT_OK(workspace->Connect());
  ASSERT_OK(workspace->ActivateSchemaCache(qeltSystemTableObjectClasses));
  BString name;
  // The name is no registered class, so the lookup turns to the system tables and needs their SQL
  // names. The failure met there must come out as itself and not as S_FALSE, which would mean "not
  // found".
  EXPECT_EQ(workspace->GetKivObjectName(c_tnObjectClasses, u"KIV_Domains", &name), E_UNEXPECTED);
  EXPECT_EQ(workspace->GetKivObjectName(c_tnObjectClasses, u"KIV_Subtypes", &name), S_OK);
  EXPECT_EQ(String(name), u"KIV_Subtypes");
  // Closes this connection before the fixture removes its own workspace.
  workspace->Disconnect();
}

TEST(SchemaCachesOfTheCatalog, AreNeverHandedOut) {
  const TempWorkspace temp(SchemaForm::kCatalog);
  const auto caches = temp.As<IWorkspaceSchemaCacheImpl>();
  // Activation succeeds in a catalog as well, so a caller learns only from get_SchemaCache that
  // there is no cache to use.
  ASSERT_OK(caches->ActivateSchemaCache(qeltSystemTableObjectClasses));
  ISchemaCacheImplPtr cache;
  EXPECT_EQ(caches->get_SchemaCache(qeltSystemTableObjectClasses, &cache), S_FALSE);
}

}  // namespace
}  // namespace morvath
