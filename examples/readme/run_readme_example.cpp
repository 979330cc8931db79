// Runs the example that the README shows, which the build takes from the README as it stands.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "morvath/core/errors/chained_description.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/hresult.h"
#include "morvath/platform/framework/text/string.h"

morvath::HRESULT CountLongRoads(morvath::TextView folder, int64_t* count);

// Twice on one folder: the first run makes the workspace, the second opens it.
int main() {
  std::string folder = (std::filesystem::temp_directory_path() / "morvath-readme-XXXXXX").string();
  if (!mkdtemp(folder.data())) return 1;
  bool passed = true;
  for (const char* run : {"first", "second"}) {
    int64_t count = -1;
    const morvath::HRESULT result = CountLongRoads(morvath::FromUtf8(folder), &count);
    std::printf("The %s run of CountLongRoads gave 0x%08X and %lld roads\n", run,
                static_cast<unsigned>(result), static_cast<long long>(count));
    if (result != 0) {
      morvath::BString said;
      morvath::KivCoreUtil::GetChainedErrorDescription(&said, morvath::VARIANT_FALSE,
                                                       morvath::VARIANT_FALSE);
      std::printf("%s\n", morvath::ToUtf8(morvath::TextView(said)).c_str());
    }
    passed = passed && result == 0 && count == 2;
  }
  std::filesystem::remove_all(folder);
  return passed ? 0 : 1;
}
