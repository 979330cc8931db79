
/*
 * Checks how code finds out who is asking and what they may do, from a server's environment, the
 * request it serves, a database connection or the process itself. A fake server holds the
 * properties that the functions read, and the tests add to them step by step, so the order of the
 * steps matters. Further stubs play a database, a property set that refuses to be read and an HTTP
 * endpoint. The last test checks that the SQL clause for row ownership and the test on a single
 * row give the same answer.
 */
#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/server/portal_privileges.h"
#include "morvath/core/server/request_properties.h"
#include "morvath/core/server/row_ownership.h"
#include "morvath/core/server/server_environment.h"
#include "morvath/core/server/user_identity.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/core/workspaces/editor_tracking.h"
#include "morvath/model/class_ids/services.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/names/properties.h"
#include "morvath/model/server/http_request.h"
#include "morvath/model/workspace/database_connection.h"
#include "morvath/model/workspace/storage_kinds.h"
#include "morvath/platform/os/process.h"
#include "morvath/platform/services/thread_services.h"
#include "support/errors.h"
#include "support/fake_server.h"
#include "support/stub_class.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using namespace KivCoreUtil;

// Properties set by earlier calls stay in place, so a test can show which of two wins by adding
// the second later.
void Set(FakeServer& server, std::initializer_list<NamedValue> properties) {
  for (const auto& [name, value] : properties)
    ASSERT_OK(server.properties->SetProperty(name, value));
}

// Passes no class, so the answer comes from the server or the process and not from a database. The
// check is an EXPECT because GoogleTest's fatal assertions can't be used in a function that
// returns a value.
BString LoggedInUser() {
  BString user;
  EXPECT_OK(GetLoggedInUsername(nullptr, &user));
  return user;
}

TEST(UserIdentity, QualifiesNames) {
  // Name, realm and expected result. A realm may come with its own @, a name that already has a
  // realm keeps it, and a null name, "NULL" and "?" stand for the anonymous user.
  const char16_t* const cases[][3] = {
      {u"bob", u"corp", u"bob@corp"},       {u"bob", u"@corp", u"bob@corp"},
      {u"bob@corp", u"other", u"bob@corp"}, {u"bob", nullptr, u"bob"},
      {u"NULL", u"corp", kAnonymousUser},   {u"?", u"", kAnonymousUser},
      {nullptr, u"corp", kAnonymousUser},
  };
  for (const auto& [user, realm, expected] : cases) {
    BString qualified;
    ASSERT_OK(GetQualifiedUserName(user, realm, &qualified));
    EXPECT_EQ(qualified, expected);

    // An in-process connection names the realm that its users belong to.
    const IPropertySetPtr connection = MakePropertySet();
    // With a null realm the property is left out altogether, and the name must come back without a
    // suffix.
    if (realm) connection->SetProperty(c_realmInproc, Variant(realm));
    ASSERT_OK(GetInProcLoggedInUser(connection, user, &qualified));
    EXPECT_EQ(qualified, expected);
  }
  BString qualified;
  EXPECT_EQ(GetInProcLoggedInUser(nullptr, u"bob", &qualified), E_INVALIDARG);
}

TEST(UserIdentity, AServerSpeaksForItsRequest) {
  EXPECT_EQ(LoggedInUser(), GetUserNameW());
  FakeServer server;
  // Once a server exists the account of the process no longer counts, even while the server has no
  // user to name.
  EXPECT_EQ(LoggedInUser(), u"");
  server.userName = u"joe";
  ASSERT_OK(SetRealmInServerEnv(u"r2"));
  EXPECT_EQ(LoggedInUser(), u"joe@r2");
  // The in-process properties win over the user and the realm that the server gave before: ann@r1
  // replaces joe@r2.
  Set(server, {{u"serverLoggedInUser@inproc", u"ann"}, {u"realm@inproc", u"r1"}});
  EXPECT_EQ(LoggedInUser(), u"ann@r1");

  BString text;
  // The portal's name for the user comes without the realm.
  ASSERT_OK(GetLoggedInPortalUserName(&text));
  EXPECT_EQ(text, u"ann");
  EXPECT_EQ(GetServiceName(&text), E_FAIL);
  // An in-process property wins even when it is empty, so the result is an empty name and not
  // "Roads".
  Set(server, {{u"serviceName", u"Roads"}, {u"serviceName@inproc", u""}});
  ASSERT_OK(GetServiceName(&text));
  EXPECT_EQ(text, u"");
}

/// A database server's connection, as a workspace reports it.
class Database : public Implements<StubWorkspace, IEnterpriseWorkspaceImpl, IDatabaseSessionInfo> {
 public:
  HRESULT get_ConnectionProperties(IPropertySet** answer) override {
    return Answer(answer, connection);
  }
  // The two clocks differ, 2.5 being noon and 2.25 six in the morning of the same day, so that the
  // test can tell which one was read.
  HRESULT get_CurrentUtcTime(VARIANT* time) override { return Answer(time, Variant::Date(2.5)); }
  HRESULT get_CurrentLocalTime(VARIANT* time) override { return Answer(time, Variant::Date(2.25)); }

  HRESULT get_UserRealm(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_IsAdministrator(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT IsBarredFromFeatureDatasets(TextView, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT SetQueryVersion(TextView) override { return E_NOTIMPL; }
  HRESULT GetServerRelease(int32_t*, int32_t*, int32_t*, int32_t*) override { return E_NOTIMPL; }
  HRESULT get_QueryClassesFilterShapes(VARIANT_BOOL*) override { return E_NOTIMPL; }

  IPropertySetPtr connection;
};

TEST(UserIdentity, OutsideAServerTheDatabaseSaysWhoEditsAndWhen) {
  const auto table = MakeObject<StubClass>(MakeFields({MakeOIDField(u"ID")}));
  BString user;
  ASSERT_OK(GetLoggedInUsername(table, &user));
  EXPECT_EQ(user, GetUserNameW());  // a file workspace

  const auto database = MakeObject<Database>();
  table->workspace = database;
  // With operating system authentication the user is the account of the process; otherwise it is
  // the connection's USER, without a realm, and an empty one means anonymous.
  const std::pair<NamedValue, String> cases[] = {
      {{u"AUTHENTICATION_MODE", u"osa"}, GetUserNameW()},
      {{u"USER", u"joe"}, u"joe"},
      {{u"USER", u""}, kAnonymousUser},
  };
  for (const auto& [property, expected] : cases) {
    // A new property set for each case keeps the authentication mode of the first from deciding
    // the others.
    database->connection = MakePropertySet({property});
    ASSERT_OK(GetLoggedInUsername(table, &user));
    EXPECT_EQ(user, expected);
  }

  Variant moment;  // A table without a data element records the server's time in UTC.
  ASSERT_OK(GetEditorTrackingDateTime(table, &moment));
  EXPECT_EQ(moment, Variant::Date(2.5));
}

TEST(ServerPredicates, AnIndexingTestIsKnownByItsThreadOrItsMark) {
  constexpr char16_t kMark[] = u"ExcelIndexingTest";
  EXPECT_FALSE(IsRunningInIndexingServerOrTest());
  // The thread outlives this test, so its name is saved and put back. That also has to happen
  // before the mark is tried, or the name alone would give the answer.
  const std::string ownName = MivThreading::GetThreadName();
  MivThreading::SetThreadName("excelINDEXINGtest");
  EXPECT_TRUE(IsRunningInIndexingServerOrTest());
  MivThreading::SetThreadName(ownName);
  // The mark counts when it is 1; another value, such as 2, does not.
  MivThreading::SetTLSValue(kMark, 2);
  EXPECT_FALSE(IsRunningInIndexingServerOrTest());
  MivThreading::SetTLSValue(kMark, 1);
  EXPECT_TRUE(IsRunningInIndexingServerOrTest());
  MivThreading::SetTLSValue(kMark, 0);
}

TEST(ServerPredicates, TakeOnlyTextsThatSaySo) {
  // Both start as true to show that the function clears them when there is no server.
  bool known = true, isOwner = true;
  IsServiceOwnerBasedOnEnvironmentProperties(known, isOwner);
  EXPECT_FALSE(known || isOwner || IsRunningInTarrowin() || RunningInAFederatedServer());

  FakeServer server;
  // The flag has to be a text, so a boolean true doesn't count, and neither do empty addresses.
  Set(server,
      {{u"isTarrowin", Variant(true)}, {u"OwningSystemURL", u""}, {u"serviceUrl@inproc", u""}});
  IsServiceOwnerBasedOnEnvironmentProperties(known, isOwner);
  EXPECT_FALSE(known || IsRunningInTarrowin() || RunningInAFederatedServer());
  Set(server, {{u"isTarrowin", u"True"}, {u"OwningSystemURL", u"https://portal"}});
  EXPECT_TRUE(IsRunningInTarrowin() && RunningInAFederatedServer());

  IServerEnvironmentPtr environment;
  ASSERT_OK(GetServerEnvironment(&environment));
  BString realm;
  EXPECT_EQ(GetRealmFromServerEnv(environment, &realm), S_FALSE);
  // The realm of the first round is still set in the second, where the in-process one has to win.
  const std::pair<NamedValue, const char16_t*> realms[] = {{{u"realm", u"r2"}, u"r2"},
                                                           {{u"realm@inproc", u"r1"}, u"r1"}};
  for (const auto& [property, expected] : realms) {
    Set(server, {property});
    ASSERT_OK(GetRealmFromServerEnv(environment, &realm));
    EXPECT_EQ(realm, expected);
  }
}

/// The properties of a server that won't say what its request holds.
class Refusing : public Implements<IPropertySet> {
 public:
  // This is the one answer that the tests need; the remaining methods just complete the interface.
  HRESULT GetProperty(TextView, VARIANT*) override { return E_ACCESSDENIED; }

  HRESULT get_Count(int32_t*) override { return E_NOTIMPL; }
  HRESULT GetAllProperties(IStringArray**, IVariantArray**) override { return E_NOTIMPL; }
  HRESULT SetProperty(TextView, const VARIANT&) override { return E_NOTIMPL; }
  HRESULT RemoveProperty(TextView) override { return E_NOTIMPL; }
};

TEST(RequestIdentity, ComesFromTheRequestOrSaysWhyNot) {
  FakeServer server;
  IServerEnvironmentPtr environment;
  ASSERT_OK(GetServerEnvironment(&environment));
  BString token, referer;
  EXPECT_EQ(GetCurrRequestIdentity(nullptr, &token, &referer), E_INVALIDARG);
  EXPECT_EQ(GetCurrRequestIdentity(environment, &token, nullptr), E_POINTER);
  // The server has no request properties yet, which is a plain failure and not an empty identity.
  EXPECT_EQ(GetCurrRequestIdentity(environment, &token, &referer), E_FAIL);
  Set(server, {{u"requestProperties", uR"({"token": "t", "referer": "r"})"}});
  ASSERT_OK(GetCurrRequestIdentity(environment, &token, &referer));
  EXPECT_EQ(std::pair(String(token), String(referer)), std::pair(String(u"t"), String(u"r")));

  // Only the identity passes on why the properties could not be read.
  server.properties = MakeObject<Refusing>();
  // The environment was fetched before the properties were swapped and still has to read from the
  // new ones.
  EXPECT_EQ(GetCurrRequestIdentity(environment, &token, &referer), E_ACCESSDENIED);
  IJSONObjectPtr request;
  EXPECT_EQ(GetServerEnvironmentRequestProperties(&request), E_FAIL);
  EXPECT_FALSE(IsServiceAdminUrlAccessible());
}

TEST(PortalPrivileges, AreReadOnlyInAFederatedServerAndTheTokenIsNotLogged) {
  FakeServer server;
  // The entry "other" and the number 5 are there to be skipped without failing the read, and the
  // upper case must not matter.
  Set(server,
      {{u"requestProperties",
        uR"({"token": "s3cret", "privilege": "administer", "privileges": ["FEATURES:USER:EDIT", "utilityNetwork", "other", 5]})"}});
  PortalPrivileges user;
  ASSERT_OK(user.ReadFromRequestEnvironment());
  // The request already lists the privilege to edit, but without an owning system the server isn't
  // federated and grants nothing.
  EXPECT_FALSE(user.isFederatedServer || user.canEdit);

  Set(server, {{u"OwningSystemURL", u"https://portal"}});
  ASSERT_OK(user.ReadFromRequestEnvironment());
  EXPECT_TRUE(user.isFederatedServer && user.canEdit && user.canEditUtilityNetwork &&
              user.isTrustedAdmin);
  EXPECT_FALSE(user.canFullEdit || user.canEditTraceNetwork);
  // Finding a privilege in the message shows that this is the right log entry; without that, the
  // missing token would prove little.
  EXPECT_TRUE(Contains(server.log.back().message, u"utilityNetwork"));
  EXPECT_FALSE(Contains(server.log.back().message, u"s3cret"));
}

// Plays the HTTP request: it notes the address and the identity it was given and answers with the
// status and body that the test has set.
class AdminEndpoint : public Implements<IHttpRequest> {
 public:
  HRESULT putref_Properties(IPropertySet* properties) override {
    token = PropertyOf(properties, u"externalToken").AsString();
    referer = PropertyOf(properties, u"externalReferer").AsString();
    return S_OK;
  }
  HRESULT put_Timeout(int32_t) override { return S_OK; }
  // Returns S_OK whatever the status, since a refusal by the endpoint is still a completed
  // exchange; the caller has to look at the status and the body.
  HRESULT Send(TextView address, HttpMethod, IPropertySet*, int32_t* statusOut,
               BSTR* bodyOut) override {
    url = address;
    *statusOut = status;
    return Answer(bodyOut, body);
  }

  int32_t status = 200;
  String body, url, token, referer;
};

TEST(AdminOperations, NeedTheOwnerAPrivilegeOrTheEndpointsConsent) {
  EXPECT_FALSE(CanRunVornastAdminOperationInServer());
  FakeServer server;
  const auto endpoint = MakeObject<AdminEndpoint>();
  // Whoever creates an HTTP request gets this same endpoint, so the test can look afterwards at
  // what was sent.
  const ClassRegistration http(kHttpRequestClass, [&](IUnknown*, const GUID& iid, void** object) {
    return endpoint->QueryInterface(iid, object);
  });
  Set(server, {{u"OwningSystemURL", u"https://portal"},
               {u"adminUrl", u"https://host/admin"},
               {u"cfgName", u"Roads"},
               {u"cfgType", u"Map"},
               {u"requestProperties", uR"({"token": "t", "referer": "r"})"}});
  // Consent takes a status of 200 and a JSON object without an error member. A 403 refuses even
  // with an empty object, and a sign-in page or an array refuses even with 200.
  const struct {
    int32_t status;
    const char16_t* body;
    bool granted;
  } responses[] = {
      {200, uR"({"name": "Roads"})", true},
      {200, uR"({"error": {"code": 403}})", false},
      {403, u"{}", false},
      {200, u"<html>Sign in</html>", false},
      {200, u"[]", false},
  };
  for (const auto& [status, body, granted] : responses) {
    endpoint->status = status;
    endpoint->body = body;
    EXPECT_EQ(CanRunVornastAdminOperationInServer(), granted) << status << ToUtf8(body);
  }
  // The address joins the admin URL with the service's name and type.
  EXPECT_EQ(endpoint->url, u"https://host/admin/services/Roads.Map?f=json");
  EXPECT_EQ(std::pair(endpoint->token, endpoint->referer), std::pair(String(u"t"), String(u"r")));

  // A request without a token still goes out in the name of its referer.
  endpoint->body = u"{}";
  Set(server, {{u"requestProperties", uR"({"referer": "r2"})"}});
  EXPECT_TRUE(CanRunVornastAdminOperationInServer());
  EXPECT_EQ(std::pair(endpoint->token, endpoint->referer), std::pair(String(), String(u"r2")));
  // The endpoint would still consent here, so it is the unreadable request properties that cause
  // the refusal.
  Set(server, {{u"requestProperties", u"not json"}});
  EXPECT_FALSE(CanRunVornastAdminOperationInServer());

  // The request properties are still unreadable, so this grant comes from the in-process
  // privileges.
  Set(server, {{u"portalPrivileges@inproc", uR"(["features:user:manageVersions"])"}});
  EXPECT_TRUE(CanRunVornastAdminOperationInServer());
  // Once the in-process service address is set, the privilege no longer suffices and the caller
  // has to be marked as the owner.
  Set(server, {{u"serviceUrl@inproc", u"https://host/Roads"}});
  EXPECT_FALSE(CanRunVornastAdminOperationInServer());
  Set(server, {{u"isServiceOwner@inproc", u"TRUE"}});
  EXPECT_TRUE(CanRunVornastAdminOperationInServer());
  // Takes away the error text that the refusals may have left, so that a later test doesn't start
  // with it.
  TakeErrorText();
}

TEST(RowOwnership, TheClausesAndTheRowTestAgreeForOHara) {
  TempWorkspace workspace(SchemaForm::kNone);
  const ITablePtr table = workspace.CreateTable(
      u"Notes", {MakeOIDField(u"ID"), MakeField(u"Creator", qeltFieldTypeString)});
  // The rows get the IDs 1 to 5 in this order. The user owns the first whatever its case, and the
  // anonymous and empty owners count as owned too; "Hara" and null do not.
  const Variant owners[] = {u"o'hara", u"Qelt_Anonymous", u"", u"Hara", Variant::Null()};
  for (const Variant& owner : owners) InsertRow(table, {{u"Creator", owner}});

  for (const bool owned : {true, false}) {
    BString clause;
    // The quote in the name must be doubled in the clause or it would end the literal. The clause
    // for rows not owned must also name null explicitly, because in SQL a null owner satisfies
    // neither IN nor NOT IN.
    ASSERT_OK(GetOwnershipClause(workspace, u"Creator", u"O'Hara", owned, &clause));
    EXPECT_EQ(ReadRows(table, u"ID", clause),
              (owned ? ValueRows{{1}, {2}, {3}} : ValueRows{{4}, {5}}))
        << clause;

    ICursorPtr cursor;
    ASSERT_OK(table->Search(MakeQueryFilter(clause), VARIANT_TRUE, &cursor));
    ASSERT_OK(ForEachRow(cursor, [&](IRow* row) {
      // Starts as the wrong answer, so the check fails if the call leaves it unset.
      bool canAccess = !owned;
      EXPECT_OK(CanLoggedInUserAccessFeature(row, u"O'Hara", 1, canAccess));
      EXPECT_EQ(canAccess, owned);
    }));
  }

  BString clause;
  // The anonymous user is already in the list, so the name appears once, in its standard spelling.
  ASSERT_OK(GetOwnershipClause(nullptr, u"C", u"qelt_anonymous", true, &clause));
  EXPECT_EQ(clause, u"C IN ('Qelt_Anonymous', '')");
}

}  // namespace
}  // namespace morvath
