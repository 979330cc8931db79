/*
 * Reads number pairs and character tables from the installation's code-page folder. The loaders
 * get at their text through OpenDataFile, most of them by way of ReadPairs. When a file cannot be
 * read, the two driver maps fall back on built-in values, a match table becomes nullopt and an
 * Arabic index an empty vector. Nothing is cached here, so a call reads its file anew.
 */
#include "morvath/formats/dbase/code_page_files.h"

#include <locale>
#include <sstream>
#include <string>

#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/os/file_system_path.h"
#include "morvath/platform/os/file_system_util.h"
#include "morvath/platform/os/install_dir.h"

namespace morvath::CodePageFiles {
namespace {

std::optional<std::istringstream> OpenDataFile(TextView name) {
  // Without an installation there is nowhere to look; the working folder is no place for them.
  const String installation = QELTSxS::GetCurrentInstallDir();
  if (installation.empty()) return std::nullopt;
  std::string bytes;
  const FileSystemPath folder = FileSystemPath(installation) / u"Resources/locale/CodePage";
  if (!FileSystemUtil::ReadWholeFile(folder / name, &bytes)) return std::nullopt;
  std::istringstream text(std::move(bytes));
  // Keeps the user's locale, with its digit grouping, out of the parsing of numbers.
  text.imbue(std::locale::classic());
  return text;
}

std::optional<NumberMap> ReadPairs(TextView name, std::ios_base& (*base)(std::ios_base&)) {
  auto text = OpenDataFile(name);
  if (!text) return std::nullopt;
  NumberMap pairs;
  // Reading stops at the first thing that is not a number, and the last of several equal keys
  // wins. A file that opens but holds no pairs gives an empty map, which does not bring in the
  // built-in one.
  for (uint32_t key, value; *text >> base >> key >> value;) pairs[key] = value;
  return pairs;
}

}  // namespace

NumberMap LoadDBase2CPG() {
  if (auto loaded = ReadPairs(u"dbasecpg.txt", std::dec)) return *loaded;
  return {{8, 865},   {9, 437},   {10, 850},  {11, 437}, {13, 437}, {14, 850}, {15, 437},
          {16, 850},  {17, 437},  {18, 850},  {19, 932}, {20, 850}, {21, 437}, {22, 850},
          {23, 865},  {24, 437},  {25, 437},  {26, 850}, {27, 437}, {28, 863}, {29, 850},
          {31, 852},  {32, 867},  {34, 852},  {35, 852}, {36, 860}, {37, 850}, {38, 866},
          {55, 850},  {64, 852},  {77, 936},  {78, 949}, {79, 950}, {80, 874}, {88, 1252},
          {89, 1252}, {134, 737}, {135, 852}, {136, 857}};
}

NumberMap LoadCPG2DBase() {
  if (auto loaded = ReadPairs(u"cpgdbase.txt", std::dec)) return *loaded;
  // 19000437 is language 19 with code page 437, which gets driver 9.
  return {{15000865, 8},   {6000865, 8},   {19000437, 9},  {19000850, 10}, {11000437, 11},
          {12000437, 13},  {7000437, 15},  {7000850, 16},  {16000437, 17}, {16000850, 18},
          {17000950, 19},  {10000850, 20}, {29000437, 21}, {29000850, 22}, {20000865, 23},
          {10000437, 24},  {9000437, 27},  {12000863, 28}, {12000850, 29}, {5000852, 31},
          {27000852, 31},  {5000867, 32},  {14000852, 34}, {21000852, 35}, {22000860, 36},
          {22000850, 37},  {25000866, 38}, {9000850, 55},  {24000852, 64}, {4000936, 77},
          {18000949, 78},  {4000950, 79},  {874, 80},      {10001252, 89}, {8000737, 134},
          {36000852, 135}, {31000857, 136}};
}

std::optional<MatchTable> LoadMatchTable(uint32_t codePage) {
  const auto pairs = ReadPairs(Format(u"%d.txt", codePage), std::hex);
  if (!pairs) return std::nullopt;
  MatchTable table;
  // Bytes that the file does not list decode to the replacement character.
  table.fill(u'\uFFFD');
  for (const auto& [byte, character] : *pairs) {
    // Byte 128 is entry 0 and byte 255 entry 127; the range test keeps other keys from writing
    // outside the table.
    if (byte >= 128 && byte <= 255) table[byte - 128] = static_cast<char16_t>(character);
  }
  return table;
}

std::vector<uint8_t> LoadArabicIndex(bool isAsmo) {
  auto text = OpenDataFile(isAsmo ? u"arabic7index.txt" : u"alarabi7index.txt");
  std::vector<uint8_t> index;
  // The index may end up shorter than 64. The file must be tested before it is dereferenced.
  for (int value; text && index.size() < 64 && *text >> value;) {
    index.push_back(static_cast<uint8_t>(value));
  }
  return index;
}

}  // namespace morvath::CodePageFiles
