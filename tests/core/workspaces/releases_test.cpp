/*
 * Checks how releases, given as major, minor and bugfix numbers, are compared, opened, parsed from
 * text and matched to product versions. A stub workspace reports the numbers, and the tests write
 * settings through the key of the fixture, which the functions under test then read.
 */
#include <array>

#include "morvath/core/settings/user_settings.h"
#include "morvath/core/workspaces/releases.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/workspace/release.h"
#include "morvath/platform/os/settings_key.h"
#include "support/errors.h"
#include "support/stub_class.h"
#include "support/temp_folder.h"

namespace morvath {
namespace {

using namespace KivCoreUtil;
using Numbers = std::array<int32_t, 3>;

// Answers just the three numbers. The other methods return E_NOTIMPL, so a function that came to
// depend on them would get a failure.
class Released : public Implements<StubWorkspace, IVornastRelease> {
 public:
  explicit Released(Numbers numbers) : numbers_(numbers) {}

  HRESULT get_MajorVersion(int32_t* major) override { return Answer(major, numbers_[0]); }
  HRESULT get_MinorVersion(int32_t* minor) override { return Answer(minor, numbers_[1]); }
  HRESULT get_BugfixVersion(int32_t* bugfix) override { return Answer(bugfix, numbers_[2]); }
  HRESULT get_CanUpgrade(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT get_CurrentRelease(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT get_ForceCurrentRelease(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Upgrade() override { return E_NOTIMPL; }

 private:
  Numbers numbers_;
};

class Releases : public testing::Test {
 protected:
  Releases() { key_.Create(kVornastSettingsKey); }

  // A failing question is reported as a test failure, and the answer then stays false unless the
  // call had set it.
  static bool Ask(HRESULT (*question)(IWorkspace*, VARIANT_BOOL*), Numbers release) {
    VARIANT_BOOL answer = VARIANT_FALSE;
    EXPECT_OK(question(MakeObject<Released>(release), &answer));
    return answer;
  }

  // Declared before the key, so it is set up before the key is created and torn down after the key
  // is closed.
  FreshSettings settings_;
  CRegKey key_;
};

// Within 2.2 the order runs -1, -3, -4: a bugfix number further below zero is the later release.
// Comparing the plain numbers would turn these answers round.
TEST_F(Releases, AreOrderedByRankAndNotByNumber) {
  const auto workspace = MakeObject<Released>(Numbers{2, 2, -3});
  VARIANT_BOOL answer = VARIANT_FALSE;
  ASSERT_OK(IsAtOrAboveRelease(workspace, 2, 2, -1, &answer));
  EXPECT_TRUE(answer);
  ASSERT_OK(IsAtOrBelowRelease(workspace, 2, 2, -4, &answer));
  EXPECT_TRUE(answer);
  ASSERT_OK(IsAtOrAboveRelease(2, 2, -1, 2, 2, -4, &answer));
  EXPECT_FALSE(answer);
  // 2.1.0 is not a known release and is refused, not placed between its neighbours. A workspace
  // without the release interface gives E_POINTER.
  EXPECT_EQ(IsAtOrAboveRelease(workspace, 2, 1, 0, &answer), E_INVALIDARG);
  EXPECT_EQ(IsAtOrAboveRelease(MakeObject<StubWorkspace>(), 2, 2, 0, &answer), E_POINTER);
}

TEST_F(Releases, DevelopmentReleasesOpenOnlyOnRequest) {
  EXPECT_TRUE(Ask(CanRunOnRelease, {1, 0, 0}));
  // 0.0.2 and 9.9.9 are unknown numbers, while 2.4.-3 is closed only until OpenDevKIVs is set.
  for (const Numbers closed : {Numbers{0, 0, 2}, {9, 9, 9}, {2, 4, -3}})
    EXPECT_FALSE(Ask(CanRunOnRelease, closed));
  key_.SetDWORDValue(u"OpenDevKIVs", 1);
  EXPECT_TRUE(Ask(CanRunOnRelease, {2, 4, -3}));
}

TEST_F(Releases, TheSettingSaysWhatIsCurrent) {
  EXPECT_TRUE(Ask(IsCurrentRelease, {3, 0, 0}));
  EXPECT_FALSE(Ask(IsCurrentRelease, {3, 0, -1}));
  key_.SetStringValue(u"KIVVersionToCreate", u"9.3");
  EXPECT_TRUE(Ask(IsCurrentRelease, {2, 3, 0}));
  EXPECT_FALSE(Ask(IsCurrentRelease, {2, 2, 0}));
}

// The same text goes in twice, as an argument and as the stored setting. A bad argument gives an
// error and leaves the outputs at zero; a bad setting falls back to 3.0.0, as "current" does. The
// number too long for an integer must be refused and not wrap round.
TEST_F(Releases, ABadTextIsRefusedButABadSettingIsNot) {
  const struct {
    const char16_t* text;
    bool valid;
    Numbers release;
  } cases[] = {
      {u"current", true, {3, 0, 0}},
      {u"9.1", true, {2, 0, 1}},
      {u"9.2", true, {2, 2, 0}},
      {u"8.3", false, {3, 0, 0}},
      {u"9.5", false, {3, 0, 0}},
      {u"9", false, {3, 0, 0}},
      {u"99999999999999999999.1", false, {3, 0, 0}},
  };
  for (const auto& [text, valid, release] : cases) {
    Numbers given{}, configured{};
    key_.SetStringValue(u"KIVVersionToCreate", text);
    EXPECT_EQ(GetReleaseToCreate(90, text, given[0], given[1], given[2]),
              valid ? S_OK : kErrorInvalidRelease);
    EXPECT_EQ(given, valid ? release : Numbers{}) << ToUtf8(text);
    ASSERT_OK(GetReleaseToCreate(90, configured[0], configured[1], configured[2]));
    EXPECT_EQ(configured, release) << ToUtf8(text);
  }

  StringArray texts;
  ASSERT_OK(GetCreatableReleases(texts));
  EXPECT_EQ(Join(texts, u" "), u"CURRENT 10.0 9.3 9.2 9.1 9.0 8.3");
}

TEST_F(Releases, BelongToProductVersions) {
  const std::pair<int32_t, Numbers> cases[] = {
      {320, {3, 0, 0}}, {3, {2, 3, 0}}, {1, {2, 0, 1}}, {-1, {1, 2, 0}}, {-2, {}}};
  for (const auto& [version, expected] : cases) {
    Numbers found{};
    // The result is 1 for a known version and 0 for -2, so it must not be read like S_OK. An
    // unknown version leaves the zeros in place.
    EXPECT_EQ(
        GetKIVVersionForPallyxVersion(qeltPallyxVersion{version}, found[0], found[1], found[2]),
        version >= -1);
    EXPECT_EQ(found, expected);
  }
  // The way back is not an exact inverse: 1.1.0 also gives -1, and the unknown 9.9.9 gives the
  // newest, 320.
  EXPECT_EQ(CurrentPallyxVersionForPersistence(MakeObject<Released>(Numbers{1, 1, 0})), -1);
  EXPECT_EQ(CurrentPallyxVersionForPersistence(MakeObject<Released>(Numbers{9, 9, 9})), 320);
}

}  // namespace
}  // namespace morvath
