/*
 * Derives an index file's name from its data file's by changing one character, and looks at the
 * disk just to settle the case of that letter.
 */
#include "morvath/formats/tablefile/index_file_name.h"

#include "morvath/platform/os/file_system_util.h"

namespace morvath {

String MakeIndexFileName(TextView dataPath) {
  if (dataPath.empty()) return {};
  const size_t length = dataPath.size();
  const bool isAdf = length >= 7 && EqualsNoCase(dataPath.substr(length - 4), u".adf");
  // "roads.dat" becomes "roads.dax", and "roads.adf" becomes "roadx.adf".
  const size_t place = isAdf ? length - 5 : length - 1;

  String lower = dataPath;
  String upper = dataPath;
  lower[place] = u'x';
  upper[place] = u'X';
  // A data path that already has 'X' in that place would find itself, so it is ruled out first.
  const bool onlyUpper =
      upper != dataPath && !FileSystemUtil::FileExists(lower) && FileSystemUtil::FileExists(upper);
  return onlyUpper ? upper : lower;
}

}  // namespace morvath
