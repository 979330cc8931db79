/*
 * Checks how table and field names are qualified with the database and user of a connection, how
 * name lists are split and how field names are gathered. ServerWorkspace plays a database server
 * by answering from its constructor arguments, and Prefix asks for the qualifier of a workspace. A
 * local TempWorkspace gives the case without a qualifier.
 */
#include "morvath/quality/utilities/quality_names.h"

#include <gtest/gtest.h>

#include "morvath/model/workspace/database_connection.h"
#include "morvath/model/workspace/storage_kinds.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/out_params.h"
#include "support/errors.h"
#include "support/stub_class.h"
#include "support/temp_workspace.h"

namespace morvath::VettorUtilities {
namespace {

/// A connection to a database server of the given product and release, as a user of it.
class ServerWorkspace final : public Implements<StubWorkspace, IDatabaseConnectionView,
                                                IConnectedUserInfo, IEnterpriseWorkspaceImpl> {
 public:
  ServerWorkspace(int32_t kind, String database, String user, int32_t release = 108101)
      : kind_(kind), database_(std::move(database)), user_(std::move(user)), release_(release) {}

  HRESULT get_ConnectionDatabase(BSTR* database) override { return Answer(database, database_); }
  HRESULT get_ConnectionUser(BSTR* user) override { return Answer(user, user_); }
  HRESULT get_DatabaseKind(int32_t* kind) override { return Answer(kind, kind_); }
  HRESULT get_ConnectedDatabase(BSTR* database) override { return Answer(database, database_); }
  HRESULT get_ConnectedUser(BSTR* user) override { return Answer(user, user_); }

  // The members from here on answer E_NOTIMPL, apart from the server release, on which the prefix
  // depends.
  HRESULT get_IsAdministrator(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT IsBarredFromFeatureDatasets(TextView, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT SetQueryVersion(TextView) override { return E_NOTIMPL; }
  HRESULT GetServerRelease(int32_t*, int32_t*, int32_t*, int32_t* release) override {
    return Answer(release, release_);
  }
  HRESULT get_QueryClassesFilterShapes(VARIANT_BOOL*) override { return E_NOTIMPL; }

 private:
  int32_t kind_;
  String database_, user_;
  int32_t release_;
};

String Prefix(IWorkspace* workspace) {
  // Starts with text, so that the empty prefix of a local workspace must have been written and not
  // just left as it was.
  String prefix = u"stale";
  EXPECT_OK(GetDatabaseQualifierPrefix(workspace, prefix));
  return prefix;
}

TEST(QualityNames, QualifyNamesAsTheServerDoes) {
  const auto server = MakeObject<ServerWorkspace>(1, u"gis", u"ann");
  EXPECT_EQ(Prefix(server), u"gis.ann.");
  // An empty database is left out together with its dot.
  EXPECT_EQ(Prefix(MakeObject<ServerWorkspace>(1, u"", u"ann")), u"ann.");
  // The newer releases of one product leave the database out.
  EXPECT_EQ(Prefix(MakeObject<ServerWorkspace>(3, u"gis", u"ann")), u"gis.ann.");
  EXPECT_EQ(Prefix(MakeObject<ServerWorkspace>(3, u"gis", u"ann", 109152)), u"gis.ann.");
  // For kind 3 the database is dropped at release 109153, while 109152 still has it.
  EXPECT_EQ(Prefix(MakeObject<ServerWorkspace>(3, u"gis", u"ann", 109153)), u"ann.");
  const TempWorkspace local;
  EXPECT_EQ(Prefix(local), u"");

  String name;
  // For a field the last two parts are kept and whatever precedes them is replaced; for a table
  // just the last part is kept.
  ASSERT_OK(ReQualifyFieldName(u"a.b.c.d", server, name));
  EXPECT_EQ(name, u"gis.ann.c.d");
  ASSERT_OK(ReQualifyFieldName(u"t.f", server, name));
  EXPECT_EQ(name, u"gis.ann.t.f");
  ASSERT_OK(ReQualifyTableName(u"other.bob.Parcels", server, name));
  EXPECT_EQ(name, u"gis.ann.Parcels");
  EXPECT_EQ(ReQualifyFeatureClassNameEx(u"bob.Parcels", server), u"gis.ann.Parcels");
  // An empty user, unlike an empty database, keeps its dot, which is why the name begins with one.
  EXPECT_EQ(ReQualifyFeatureClassNameEx(u"bob.Parcels", MakeObject<ServerWorkspace>(1, u"", u"")),
            u".Parcels");
  EXPECT_EQ(ReQualifyFeatureClassNameEx(u"bob.Parcels", local), u"Parcels");
}

TEST(QualityNames, SplitListsAndFindFields) {
  // Blanks around a name are trimmed, and the empty entry between two commas is dropped.
  EXPECT_EQ(SplitNameList(u" a, b ,,c "), (std::vector<String>{u"a", u"b", u"c"}));
  EXPECT_TRUE(SplitNameList(u"").empty());

  const TempWorkspace workspace;
  const ITablePtr table = workspace.CreateTable(
      u"Owners", {MakeOIDField(u"OBJECTID"), MakeField(u"Name", qeltFieldTypeString),
                  MakeField(u"NAME2", qeltFieldTypeString)});
  // The list is added to, not replaced: name is already there, so the field Name adds nothing, and
  // objectid and name2 follow in lower case.
  std::vector<String> names = {u"name"};
  ASSERT_OK(GetLowerCaseFieldNames(table, names));
  EXPECT_EQ(names, (std::vector<String>{u"name", u"objectid", u"name2"}));
  EXPECT_EQ(GetLowerCaseFieldNames(nullptr, names), E_INVALIDARG);
}

}  // namespace
}  // namespace morvath::VettorUtilities
