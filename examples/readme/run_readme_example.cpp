// Runs the example that the README shows, which the build takes from the README as it stands.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "morvath/platform/com/hresult.h"
#include "morvath/platform/framework/text/string.h"

morvath::HRESULT CountLongRoads(morvath::TextView folder, int64_t* count);

int main() {
  std::string folder = (std::filesystem::temp_directory_path() / "morvath-readme-XXXXXX").string();
  if (!mkdtemp(folder.data())) return 1;
  int64_t count = -1;
  const morvath::HRESULT result = CountLongRoads(morvath::FromUtf8(folder), &count);
  std::filesystem::remove_all(folder);
  std::printf("CountLongRoads gave 0x%08X and %lld roads\n", static_cast<unsigned>(result),
              static_cast<long long>(count));
  return result == 0 && count == 2 ? 0 : 1;
}
