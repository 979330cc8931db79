/*
 * Times case-insensitive comparison of names by KivCoreUtil::CompareFoldCase2 against ICU's
 * u_strCaseCompare. Both go through CompareAllPairs, which makes 4,000,000 calls for the 2,000
 * names and folds the resulting order into a digest. The global operator new is replaced to count
 * allocations, which lets the timed code also require that the library's comparison makes none.
 */
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "morvath/core/names/name_comparison.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/text/string.h"
#include "support/comparison.h"

namespace morvath {
namespace {

/// Names as a schema has them: short ones, qualified ones with a common start, and the same name in
/// several spellings.
std::vector<String> MakeNames() {
  // The two Cadastre stems share their first 21 characters, so telling them apart takes a walk
  // through the whole common part.
  const String stems[] = {u"ID",
                          u"Name",
                          u"ObjectID",
                          u"Shape_Length",
                          u"GlobalID",
                          u"Zone",
                          u"last_edited_date",
                          u"Cadastre.Owner.Parcels",
                          u"Status",
                          u"Height",
                          u"Cadastre.Owner.ParcelLines"};
  std::mt19937 random(1);
  std::vector<String> names;
  for (int i = 0; i < 2000; ++i) {
    String name = stems[random() % std::size(stems)];
    if (random() % 2) AppendFormat(name, u"_%d", random() % 4);
    const auto spelling = random() % 3;
    names.push_back(spelling == 0 ? ToUpper(name) : spelling == 1 ? ToLower(name) : name);
  }
  return names;
}

template <class Compare>
uint64_t CompareAllPairs(const std::vector<String>& names, Compare compare) {
  uint64_t digest = 0;
  for (const String& a : names) {
    for (const String& b : names) {
      const int32_t order = compare(a, b);
      // Only the sign counts, since two comparers may return different magnitudes. Results -5, 0,
      // 3 become digits 1, 0, 2 and the digest 963.
      digest = digest * 31 + (order > 0 ? 2 : order < 0 ? 1 : 0);
    }
  }
  return digest;
}

int32_t CompareByUs(const String& a, const String& b) {
  return KivCoreUtil::CompareFoldCase2(a, b);
}

int32_t CompareByIcu(const String& a, const String& b) {
  UErrorCode status = U_ZERO_ERROR;
  return u_strCaseCompare(a.data(), a.GetLength(), b.data(), b.GetLength(),
                          U_FOLD_CASE_DEFAULT | U_COMPARE_CODE_POINT_ORDER, &status);
}

// Raised by the operator new at the end, which can name it because it stands in the same
// translation unit.
size_t allocations = 0;

const bool kNameCompare = RegisterComparison("name-compare", 1.0, [](Comparison& run) {
  const std::vector<String> names = MakeNames();
  for (int round = 0; round < 3; ++round) {
    run.Ours([&] {
      const size_t before = allocations;
      const uint64_t digest = CompareAllPairs(names, CompareByUs);
      Require(allocations == before, "comparing names allocates nothing");
      return digest;
    });
    run.Yardstick([&] { return CompareAllPairs(names, CompareByIcu); });
  }
});

}  // namespace
}  // namespace morvath

// Replaced in this program so that it can count the library's allocations.
void* operator new(size_t size) {
  ++morvath::allocations;
  if (void* block = std::malloc(size)) return block;
  throw std::bad_alloc();
}
// Blocks come from malloc, so both forms of delete must hand them to free.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
