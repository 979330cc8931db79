/*
 * Checks how connect strings are split into keys and values, and how passwords in them are
 * encrypted, decrypted or removed. Encryption and decryption rebuild the text from its parsed
 * pairs, so malformed pieces disappear when a password is found.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "morvath/core/connections/connect_string.h"
#include "support/errors.h"

namespace morvath {
namespace {

TEST(ConnectString, SplitsIntoPairsAndCountsMalformedPieces) {
  // A pair is split at its first equals sign. Quotes shield a semicolon and are dropped only if
  // they enclose the whole value, so "p;q"r keeps them. An empty piece in the middle counts as
  // malformed, but one after the last semicolon does not. An unclosed quote swallows everything up
  // to the end.
  const struct {
    const char16_t* text;
    const char* pairs;
    int32_t malformed;
  } cases[] = {
      {u" A = 1 ;B=x=y;", "[A|1 ][B|x=y]", 0},
      {u"A=\"x;y\";B=\"p;q\"r;C=", "[A|x;y][B|\"p;q\"r][C|]", 0},
      {u"A=1;;junk;\r\nB=2", "[A|1][B|2]", 2},
      {u"=A=1;rest", "[A|1]", 2},
      {u"A=1;B=\"open;C=3", "[A|1]", 1},
      {nullptr, "", 0},
  };
  for (const auto& [text, pairs, malformed] : cases) {
    std::vector<ConnectStrToken> tokens;
    EXPECT_EQ(ParseConnectString(text, tokens), malformed) << ToUtf8(text);
    std::string found;
    for (const auto& [key, value] : tokens) found += "[" + ToUtf8(key) + "|" + ToUtf8(value) + "]";
    EXPECT_EQ(found, pairs);
  }
}

TEST(ConnectString, ProtectsEveryPasswordAndRestoresIt) {
  Encrypt encrypt;
  String text = u"DB=\"a;b\";;password=\"secret;1\";\rPASSWORD=secret2";
  ASSERT_OK(EncryptPasswordInConnectString(encrypt, text));
  EXPECT_FALSE(Contains(text, u"secret")) << text;
  ASSERT_OK(DecryptPasswordInConnectString(encrypt, text));
  // The keys come back in one spelling, and the empty piece is gone.
  EXPECT_EQ(text, String(u"DB=\"a;b\";Password=\"secret;1\";Password=secret2"));
}

TEST(ConnectString, LeavesNoPasswordInAMalformedPiece) {
  Encrypt encrypt;
  String text = u"A=1;B=\"open;Password=secret";
  ASSERT_OK(EncryptPasswordInConnectString(encrypt, text));
  // The open quote takes in the password, so the whole piece is dropped.
  EXPECT_EQ(text, String(u"A=1"));
}

TEST(ConnectString, StaysAsItIsWithoutAPasswordOrWhenDecryptionFails) {
  Encrypt encrypt;
  String plain = u" A = 1;junk", forged = u"A=1;Encrypted Password=00FF";
  EXPECT_OK(EncryptPasswordInConnectString(encrypt, plain));
  EXPECT_EQ(plain, String(u" A = 1;junk"));
  EXPECT_TRUE(FAILED(DecryptPasswordInConnectString(encrypt, forged)));
  EXPECT_EQ(forged, String(u"A=1;Encrypted Password=00FF"));
}

TEST(ConnectString, RemovesCredentials) {
  String shown = u"Kind=1";
  RemoveCredentialsFromConnectString(u"DB=d;user=u;PASSWORD=p;Encrypted Password=e;Mode=a=b",
                                     shown);
  // The pairs are appended to what the text already held, and a value with an equals sign gains
  // quotes.
  EXPECT_EQ(shown, String(u"Kind=1;DB=d;Mode=\"a=b\""));
}

}  // namespace
}  // namespace morvath
