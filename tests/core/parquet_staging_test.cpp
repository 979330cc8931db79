/*
 * Drives CDWUtil through a fake warehouse service and a fake connection, so that a load is judged
 * by the arguments that reach the service and by the result that comes back. The fixture points
 * XDG_DATA_HOME at a temporary home before it asks for the staging folder, and the deletion test
 * puts its files there and beside it.
 */
#include <optional>

#include "morvath/core/connections/parquet_staging.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/services.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/server/cloud_warehouse.h"
#include "morvath/model/workspace/database_connection.h"
#include "morvath/platform/os/file_system_util.h"
#include "morvath/platform/os/folders.h"
#include "morvath/platform/services/service_locator.h"
#include "support/errors.h"
#include "support/stub_class.h"
#include "support/temp_folder.h"

namespace morvath {
namespace {

class Warehouse : public Implements<ICloudWarehouseService> {
 public:
  HRESULT GetConnectionProperties(TextView connection, IStringArray** properties) override {
    return Answer(properties, MakeStringArray(Split(connection, u';')));
  }
  HRESULT LoadParquetFile(TextView mode, TextView password, TextView database, TextView user,
                          TextView name, TextView path, HRESULT* outcome) override {
    // Stored as Strings because the views need not outlive the call. The order here is the one the
    // expectations below rely on.
    loaded = {mode, password, database, user, name, path};
    // The outcome is written only if a test has set one; otherwise the caller's own starting value
    // stands.
    if (delivered) *outcome = *delivered;
    return result;
  }

  std::vector<String> loaded;
  HRESULT result = S_OK;
  std::optional<HRESULT> delivered;  ///< what the warehouse says it made of the file
};

class Connection : public Implements<StubWorkspace, IDatabaseConnectionView> {
 public:
  HRESULT get_ConnectionDatabase(BSTR* database) override { return Answer(database, u"sales"); }
  HRESULT get_ConnectionUser(BSTR* user) override { return Answer(user, u"ann"); }
  HRESULT get_DatabaseKind(int32_t*) override { return E_NOTIMPL; }
};

class ParquetStaging : public testing::Test {
 protected:
  // The order of these members matters: the variable needs the path of the home, and the folder is
  // looked up while the variable is set. Destruction runs the other way round.
  TempFolder home_;
  ScopedEnvironment variable_{"XDG_DATA_HOME", home_.Path()};
  FileSystemPath folder_ = QeltOSDir::GetAppDataLocalDir(u"QELT", true);
};

TEST_F(ParquetStaging, LoadsWithTheRightCredentialsOrSaysThatItDidNot) {
  // No service is registered yet, so there is nothing to load with.
  EXPECT_EQ(CDWUtil::LoadParquetFile(u"roads", u"", nullptr), E_FAIL);

  const auto warehouse = MakeObject<Warehouse>();
  const MivCore::ServiceRegistration service(kCloudWarehouseService, warehouse->AsUnknown());
  EXPECT_EQ(CDWUtil::LoadParquetFile(
                u"roads", u"PROXY_PASSWORD=x;AUTHENTICATION_MODE=PASSWORD;PASSWORD=a=b", nullptr),
            S_OK);
  // PROXY_PASSWORD is not mistaken for PASSWORD, and the value is cut at the first equals sign,
  // which keeps a=b whole. Without a workspace the database and the user are empty.
  EXPECT_EQ(warehouse->loaded, (std::vector<String>{u"PASSWORD", u"a=b", u"", u"", u"roads",
                                                    folder_ / u"roads.parquet"}));
  // S_FALSE passes SUCCEEDED, so a caller must compare with S_OK to notice the empty password.
  EXPECT_EQ(CDWUtil::LoadParquetFile(u"roads", u"PASSWORD=", nullptr), S_FALSE);
  // Both kinds of slash are refused, whatever the platform uses.
  EXPECT_EQ(CDWUtil::LoadParquetFile(u"..\\roads", u"", nullptr), E_INVALIDARG);
  EXPECT_EQ(CDWUtil::LoadParquetFile(u"../roads", u"", nullptr), E_INVALIDARG);

  // The workspace names the database and the user; the warehouse says how the load went.
  warehouse->delivered = kErrorPropertyNotFound;
  // The service call itself returns S_OK here; the failure comes from the outcome that it wrote.
  EXPECT_EQ(CDWUtil::LoadParquetFile(u"roads", u"PASSWORD=a", MakeObject<Connection>()),
            kErrorPropertyNotFound);
  EXPECT_EQ(warehouse->loaded, (std::vector<String>{u"", u"a", u"sales", u"ann", u"roads",
                                                    folder_ / u"roads.parquet"}));
  warehouse->delivered = S_FALSE;
  EXPECT_EQ(CDWUtil::LoadParquetFile(u"roads", u"PASSWORD=a", nullptr), S_FALSE);
  // The outcome is still S_FALSE from the lines above, so this shows that a failure of the call
  // itself goes before it.
  warehouse->result = E_UNEXPECTED;
  EXPECT_EQ(CDWUtil::LoadParquetFile(u"roads", u"PASSWORD=a", nullptr), E_UNEXPECTED);
}

TEST_F(ParquetStaging, DeletesOnlyInsideItsFolder) {
  const String staged[] = {folder_ / u"a.parquet", folder_ / u"a.parquet.json",
                           folder_ / u"b.parquet"};
  for (const String& path : staged) PutFileBytes(path, "x");
  // This one lies outside the staging folder and must survive the call with ../c.
  PutFileBytes(home_ / u"c.parquet", "x");

  EXPECT_EQ(CDWUtil::DeleteParquetFile(u"a"), S_OK);
  // Only b lacks the .json companion. S_FALSE reports that, yet its parquet file is gone as well,
  // as the loop below checks.
  EXPECT_EQ(CDWUtil::DeleteParquetFile(u"b"), S_FALSE);
  EXPECT_EQ(CDWUtil::DeleteParquetFile(u"../c"), E_INVALIDARG);
  for (const String& path : staged) EXPECT_FALSE(FileSystemUtil::FileExists(path));
  EXPECT_TRUE(FileSystemUtil::FileExists(home_ / u"c.parquet"));
}

}  // namespace
}  // namespace morvath
