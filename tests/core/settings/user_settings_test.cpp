/*
 * Checks three ways of using stored settings: querying one name, filling a map with defaults, and
 * writing defaults to the registry key. Each test holds its own FreshSettings, because the first
 * query must find nothing stored.
 */
#include "morvath/core/settings/user_settings.h"

#include <gtest/gtest.h>

#include "morvath/platform/os/file_fault.h"
#include "morvath/platform/os/settings_key.h"
#include "support/errors.h"
#include "support/temp_folder.h"

namespace morvath::KivCoreUtil {
namespace {

TEST(UserSettings, FallBackToTheirDefaults) {
  const FreshSettings fresh;
  Variant value;
  EXPECT_EQ(QueryVornastRegistry(u"UndoRedoSize", value), E_FAIL);

  // The map ignores case, so this 7 is found as CreateBigOID and outlives the read, which fills in
  // only the other names. The size stays at 16, with no second entry for the other spelling.
  NameMap<Variant> settings = {{u"createbigoid", 7}};
  ASSERT_OK(ReadVornastRegistry(settings));
  EXPECT_EQ(settings.size(), 16u);
  EXPECT_EQ(settings[u"inquerybatchsize"], Variant(-1));
  EXPECT_EQ(settings[u"CreateBigOID"], Variant(7));

  // Released, the map is empty and can be read into again.
  ReleaseVornastRegistry(settings);
  EXPECT_TRUE(settings.empty());
  ASSERT_OK(ReadVornastRegistry(settings));
  EXPECT_EQ(settings[u"CreateBigOID"], Variant(0));
}

TEST(UserSettings, WritingTheDefaultsKeepsWhatIsStored) {
  const FreshSettings fresh;
  CRegKey key;
  ASSERT_TRUE(key.Create(kVornastSettingsKey) && key.SetDWORDValue(u"SelectionThreshold", 500) &&
              key.SetStringValue(u"KIVVersionToCreate", u"10.0") &&
              key.SetStringValue(u"Long", String(128, u'x')));
  {
    // The fault hits the third operation and ends with this block, so the next write must succeed
    // after one that stopped part way.
    const FileFault fault({.nth = 3});
    EXPECT_EQ(WriteDefaultVornastRegistry(), E_FAIL);
  }
  ASSERT_OK(WriteDefaultVornastRegistry());

  const auto query = [](TextView name) {
    Variant value;
    return SUCCEEDED(QueryVornastRegistry(name, value)) ? value : Variant::Null();
  };
  EXPECT_EQ(query(u"SelectionThreshold"), Variant(500));
  EXPECT_EQ(query(u"InQueryBatchSize"), Variant(-1));
  EXPECT_EQ(query(u"KIVVersionToCreate"), Variant(u"10.0"));
  // OpenDevKIVs gets no value from the written defaults, and the 128-character text can be stored
  // but not queried.
  EXPECT_TRUE(query(u"OpenDevKIVs").IsNull() && query(u"Long").IsNull());
}

}  // namespace
}  // namespace morvath::KivCoreUtil
