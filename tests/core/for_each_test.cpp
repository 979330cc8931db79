/*
 * Checks that ForEach hands the texts of an enumerator to a visitor and turns the visitor's answer
 * into its own result, and that ReadAll collects only the objects that offer the wanted interface.
 */
#include <gtest/gtest.h>
#include <vector>

#include "morvath/core/values/for_each.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/core/values/uids.h"
#include "support/errors.h"

namespace morvath {
namespace {

/// Gives "a" and "b" and then fails.
class FailingTexts final : public Implements<IEnumBSTR> {
 public:
  HRESULT Next(BSTR* text) override {
    // At 2 the increment is skipped, so further calls keep failing until Reset.
    return given_ == 2 ? E_ABORT : Answer(text, given_++ ? u"b" : u"a");
  }

  HRESULT Reset() override {
    given_ = 0;
    return S_OK;
  }

 private:
  int given_ = 0;
};

TEST(ForEach, ReturnsFailuresAndStopsOnlyWhenAsked) {
  // The same enumerator serves the whole table. The first case leaves it spent, so the second sees
  // "ab" again only if ForEach resets it.
  const IEnumBSTRPtr texts = MakeObject<FailingTexts>();
  const struct {
    HRESULT answer, result;
    const char16_t* seen;
  } cases[] = {{S_OK, E_ABORT, u"ab"},
               {S_FALSE, E_ABORT, u"ab"},
               {kStopLoop, S_OK, u"a"},
               {E_FAIL, E_FAIL, u"a"}};
  for (const auto& expected : cases) {
    String seen;
    const auto visit = [&](TextView text) {
      seen += text;
      return expected.answer;
    };
    EXPECT_EQ(ForEach(texts, visit), expected.result);
    EXPECT_EQ(seen, String(expected.seen));
  }
}

TEST(ForEach, PassesOverObjectsOfOtherKinds) {
  const IUIDPtr uid = MakeUID(GUID_NULL);
  const std::vector<IUnknownPtr> mixed = {MakePropertySet(), uid};
  std::vector<IUIDPtr> found;
  EXPECT_OK(ReadAll(MakeArray(mixed), found));
  EXPECT_OK(ReadAll(MakeSet(mixed), found));
  EXPECT_OK(ReadAll(IArrayPtr(), found));
  // ReadAll appends: one uid comes from the array and one from the set, while the null array
  // succeeds and adds nothing.
  EXPECT_EQ(found, (std::vector{uid, uid}));
}

}  // namespace
}  // namespace morvath
