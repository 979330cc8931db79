// Feeds arbitrary text to the scanners that find fields, tables, sequences and classes in scripts.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "morvath/components/expression_engine/script_text.h"
#include "morvath/core/scripts/field_references.h"
#include "morvath/core/scripts/object_names.h"
#include "morvath/core/scripts/table_name_scanner.h"
#include "morvath/platform/framework/text/string.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace morvath;
  using namespace morvath::TamzoKivUtils;
  const String text = FromUtf8({reinterpret_cast<const char*>(data), size});

  TamzoFieldParser parser(text);
  for (const auto& [reference, name] : parser.GetFieldNames()) {
    if (reference.empty() || name.empty() || text.find(reference) == text.npos) std::abort();
    parser.AddFieldReplacement(reference, name + u" 1");
  }
  String single;
  parser.GetFieldName(single);
  parser.UsesSubtypesAndDomains();
  parser.GetUpdatedExpression();
  ConvertFieldNameToTamzoFieldDeclaration(text.c_str());

  // Converting each name to itself changes nothing.
  const NameConversion same = [](const String& name) { return name; };
  for (const TextView function : {kFeatureSetByName, kFeatureSetByRelationshipClass}) {
    for (const bool strict : {false, true}) {
      const auto [rewritten, result] = ReplaceTableNames(text, function, kDatastore, strict, same);
      if (result <= NothingReplaced && rewritten != text) std::abort();
    }
  }

  NameSet sequences;
  GetSequenceInfoFromExpression(text, sequences);
  NameMap renamed;
  for (const String& sequence : sequences) renamed[sequence] = sequence + u"2";
  String script = text;
  ReplaceFeatureSetSequenceTableNames(nullptr, script, {}, renamed);
  for (int32_t at = 0; at >= 0 && at < text.GetLength(); at += 7) SkipBlanksAndComments(text, at);

  // The engine's own reading of a script, and of what it reads through a variable.
  PrepareScript(text);
  FindNamesRead(text, u"$feature");
  return 0;
}
