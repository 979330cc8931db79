// The properties of a direct connection to the database behind an enterprise connection.

#include <gtest/gtest.h>

#include "morvath/core/connections/direct_connection.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"

namespace morvath {
namespace {

using KivCoreUtil::ToSqlConnectionProperty;

// Reads a property as text, so that the checks can compare it with a plain string.
String Text(IPropertySet* set, TextView name) { return String(TextOf(PropertyOf(set, name))); }

// The instance is split at its colons: in wyx:sqlserver:db7 the second part becomes the client and
// the third the server instance. Spaces around the instance and the database are dropped.
TEST(DirectConnection, NamesTheClientAndCopiesTheLoginOnlyForTheDatabasesOwnUsers) {
  IPropertySetPtr direct;
  ASSERT_EQ(ToSqlConnectionProperty(MakePropertySet({{u"INSTANCE", u" wyx:sqlserver:db7 "},
                                                     {u"DATABASE", u" parcels "},
                                                     {u"AUTHENTICATION_MODE", u"DBMS"},
                                                     {u"USER", u" ann "},
                                                     {u"PASSWORD", u"s3cret"}}),
                                    &direct),
            S_OK);
  ASSERT_TRUE(direct);
  EXPECT_EQ(Text(direct, u"DBCLIENT"), u"sqlserver");
  EXPECT_EQ(Text(direct, u"SERVERINSTANCE"), u"db7");
  EXPECT_EQ(Text(direct, u"DATABASE"), u"parcels");
  // With this mode the user and the password are carried over, so the login keeps working on the
  // direct connection.
  EXPECT_EQ(Text(direct, u"AUTHENTICATION_MODE"), u"DBMS");
  EXPECT_EQ(Text(direct, u"USER"), u" ann ");  // copied as it stands
  EXPECT_EQ(Text(direct, u"PASSWORD"), u"s3cret");

  // The operating system's login carries no user and no password over.
  ASSERT_EQ(ToSqlConnectionProperty(MakePropertySet({{u"INSTANCE", u"wyx:postgresql"},
                                                     {u"SERVER", u"host9"},
                                                     {u"AUTHENTICATION_MODE", u"osa"},
                                                     {u"USER", u"ann"},
                                                     {u"PASSWORD", u"s3cret"}}),
                                    &direct),
            S_OK);
  EXPECT_EQ(Text(direct, u"DBCLIENT"), u"postgresql");
  // The instance has no third part here, so the server property supplies the name.
  EXPECT_EQ(Text(direct, u"SERVERINSTANCE"), u"host9");
  // The mode is recognised in lower case and written in upper case.
  EXPECT_EQ(Text(direct, u"AUTHENTICATION_MODE"), u"OSA");
  // The pointer still held the first result before this call, so these checks also show that it
  // was replaced and not added to.
  EXPECT_TRUE(PropertyOf(direct, u"USER").IsEmpty());
  EXPECT_TRUE(PropertyOf(direct, u"PASSWORD").IsEmpty());
}

// Three ways to fail: no instance at all, even though a server is given, an instance without a
// client part, and one with an unknown client.
TEST(DirectConnection, RefusesAnInstanceThatNamesNoDatabase) {
  for (const IPropertySetPtr& enterprise :
       {MakePropertySet({{u"SERVER", u"host9"}, {u"DATABASE", u"parcels"}}),
        MakePropertySet({{u"INSTANCE", u"5151"}}),
        MakePropertySet({{u"INSTANCE", u"wyx:nosuchdb:host"}})}) {
    IPropertySetPtr direct;
    EXPECT_EQ(ToSqlConnectionProperty(enterprise, &direct), E_FAIL);
    // A refusal must not leave a partly filled set behind.
    EXPECT_FALSE(direct);
  }
  IPropertySetPtr direct;
  // A missing source and a missing place for the result are both reported as E_POINTER, not as the
  // E_FAIL of a bad instance.
  EXPECT_EQ(ToSqlConnectionProperty(nullptr, &direct), E_POINTER);
  EXPECT_EQ(ToSqlConnectionProperty(MakePropertySet({{u"INSTANCE", u"wyx:db2"}}), nullptr),
            E_POINTER);
}

}  // namespace
}  // namespace morvath
