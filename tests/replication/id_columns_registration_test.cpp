/*
 * Checks that the guard unregisters the ID columns of a table on Init and registers them again
 * when it is destroyed, by means of a class that logs these calls.
 */
#include "morvath/replication/id_columns_registration.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "support/errors.h"
#include "support/stub_class.h"

namespace morvath {
namespace {

class Registering : public Implements<StubClass, IGlobalIDColumnRegistration> {
 public:
  using Implements::Implements;

  HRESULT RegisterOIDColumn(TextView name, TextView) override { return Note(u'+' + name); }
  HRESULT UnregisterOIDColumn(TextView name) override { return Note(u'-' + name); }
  HRESULT RegisterGlobalIDColumn(TextView name) override { return Note(u'+' + name); }
  HRESULT UnregisterGlobalIDColumn(TextView name) override { return Note(u'-' + name); }

  // One log for both kinds of column, minus for unregistering and plus for registering, so their
  // order is checked as well.
  String calls;

 private:
  HRESULT Note(TextView call) {
    calls += call;
    return S_OK;
  }
};

TEST(AutoIDColumnsRegistration, RegistersEveryTableAgain) {
  const auto global = MakeObject<Registering>(
      MakeFields({MakeOIDField(u"ID"), MakeField(u"G", qeltFieldTypeGlobalID)}));
  const auto local = MakeObject<Registering>(MakeFields({MakeOIDField(u"ID")}));
  {
    // The inner scope matters: leaving it destroys the guard, which brings the plus calls.
    KIVReplicationUtil::AutoIDColumnsRegistration guard;
    ASSERT_OK(guard.Init(global));
    EXPECT_EQ(global->calls, u"-ID-G");
    // One guard takes several tables.
    ASSERT_OK(guard.Init(local));
  }
  EXPECT_EQ(global->calls, u"-ID-G+ID+G");
  EXPECT_EQ(local->calls, u"-ID+ID");
}

}  // namespace
}  // namespace morvath
