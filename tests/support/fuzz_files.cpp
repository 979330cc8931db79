/*
 * Cuts a fuzzer's input at the dividers, one part for each name, into a folder shared by all
 * calls.
 */
#include "support/fuzz_files.h"

#include <algorithm>
#include <string_view>

#include "support/scratch_home.h"
#include "support/temp_folder.h"

namespace morvath {

String WriteFuzzFiles(const uint8_t* data, size_t size, std::initializer_list<TextView> names) {
  static const ScratchHome home;
  static const TempFolder folder;
  constexpr std::string_view kDivider = "\n==\n";

  std::string_view rest(reinterpret_cast<const char*>(data), size);
  for (const TextView name : names) {
    const std::string_view part = rest.substr(0, rest.find(kDivider));
    PutFileBytes(folder / name, part);
    // With three names, "a\n==\nb" gives "a", "b" and an empty part; the minimum keeps the cut
    // within the input.
    rest.remove_prefix(std::min(part.size() + kDivider.size(), rest.size()));
  }
  return folder / *names.begin();
}

}  // namespace morvath
