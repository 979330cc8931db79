/*
 * Checks that sealed text can be opened only unchanged and with the key that sealed it. Seal and
 * Unseal go through the text form of the sealed value, so parsing is tested along with encryption.
 * The key lives in a file under the current settings, or in one that a setting names.
 */
#include "morvath/platform/framework/crypto/encrypt.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "morvath/platform/com/variant.h"
#include "morvath/platform/os/settings_key.h"
#include "support/errors.h"
#include "support/temp_folder.h"

namespace morvath {
namespace {

String Seal(TextView plain) {
  Variant sealed;
  BString text;
  EXPECT_OK(Encrypt().EncryptString(plain, &sealed));
  EXPECT_OK(Encrypt::ToString(sealed, &text));
  return text;
}

// Gives no value both for text that cannot be parsed and for a failed decryption, which keeps
// failure apart from an empty plain text.
std::optional<String> Unseal(TextView text) {
  Variant sealed;
  BString plain;
  if (FAILED(Encrypt::FromString(text, &sealed))) return std::nullopt;
  if (FAILED(Encrypt().DecryptString(sealed, &plain))) return std::nullopt;
  return plain;
}

TEST(Encrypt, RestoresOnlyWhatItSealedUnchanged) {
  const FreshSettings settings;
  EXPECT_EQ(Unseal(Seal(u"")), String());
  const String text = Seal(u"pä;ß");
  EXPECT_EQ(Unseal(text), String(u"pä;ß"));
  // Sealing the same text twice gives different results, so sealed texts cannot be compared to
  // learn whether their contents match.
  EXPECT_NE(Seal(u"pä;ß"), text);
  for (size_t i = 0; i < text.size(); ++i) {
    String changed = text;
    // Writes 1 where a 0 stood, so each pass really alters the character.
    changed[i] = text[i] == u'0' ? u'1' : u'0';
    EXPECT_FALSE(Unseal(changed) || Unseal(text.substr(0, i))) << i;
  }
}

TEST(Encrypt, KeepsItsKeyPrivateAndLetsASettingNameAnother) {
  using std::filesystem::perms;
  const FreshSettings first;
  const String text = Seal(u"secret");
  const String keyFile = first.folder / u"morvath/secret.key";
  EXPECT_EQ(std::filesystem::status(ToUtf8(keyFile)).permissions(),
            perms::owner_read | perms::owner_write);

  const FreshSettings second;
  Seal(u"makes another key");
  EXPECT_FALSE(Unseal(text));
  CRegKey key;
  ASSERT_TRUE(key.Create(u"Software\\QELT\\Vornast"));
  // Points the second settings at the first key file, which makes the old text readable again.
  ASSERT_TRUE(key.SetStringValue(u"EncryptionKeyFile", keyFile));
  EXPECT_EQ(Unseal(text), String(u"secret"));

  // A key file of the wrong length makes sealing fail; it is not replaced by a new key.
  PutFileBytes(keyFile, "short");
  Variant sealed;
  EXPECT_EQ(Encrypt().EncryptString(u"secret", &sealed), E_FAIL);
}

}  // namespace
}  // namespace morvath
