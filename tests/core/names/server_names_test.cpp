/*
 * Checks that a name keeps its qualifiers until a FakeServer exists, loses them while one lives
 * and keeps them again once it is reset; a dot inside double quotes does not split the name.
 */
#include "morvath/core/names/server_names.h"

#include <gtest/gtest.h>

#include <optional>

#include "support/fake_server.h"

namespace morvath {
namespace {

using KivCoreUtil::GetUnQualifiedNameForServer;

TEST(ServerNames, LoseTheirQualifiersOnlyInsideAServer) {
  EXPECT_EQ(GetUnQualifiedNameForServer(u"db.ann.Roads"), u"db.ann.Roads");

  std::optional<FakeServer> server;
  server.emplace();
  EXPECT_EQ(GetUnQualifiedNameForServer(u"db.ann.Roads"), u"Roads");
  EXPECT_EQ(GetUnQualifiedNameForServer(u"ann.\"Main.Roads\""), u"\"Main.Roads\"");
  EXPECT_EQ(GetUnQualifiedNameForServer(u""), u"");
  server.reset();
  EXPECT_EQ(GetUnQualifiedNameForServer(u"ann.Roads"), u"ann.Roads");
}

}  // namespace
}  // namespace morvath
