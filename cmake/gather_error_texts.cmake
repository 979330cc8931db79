# Writes OUTPUT, a source file that registers the one-line comment above each error code of the
# folder HEADERS as that code's default description.

set(definition "/// ([^\n]*)\ninline constexpr HRESULT (kError[A-Za-z0-9]+) =")
file(GLOB headers RELATIVE ${HEADERS} ${HEADERS}/*.h)

foreach(header IN LISTS headers)
  string(APPEND includes "#include \"morvath/model/errors/${header}\"\n")
  file(READ ${HEADERS}/${header} text)
  string(REPLACE ";" "," text "${text}")  # a semicolon would split the list of matches
  string(REGEX MATCHALL "${definition}" matches "${text}")
  foreach(match IN LISTS matches)
    string(REGEX REPLACE "${definition}" "    {\\2, uR\"(\\1)\"},\n" entry "${match}")
    string(APPEND entries "${entry}")
  endforeach()
endforeach()

file(WRITE ${OUTPUT} "// Generated from the headers of morvath/model/errors. Do not edit.

${includes}#include \"morvath/platform/com/error_texts.h\"

namespace morvath {
namespace {

constexpr ErrorText kTexts[] = {
${entries}};

const bool kRegistered = RegisterErrorTexts(kTexts);

}  // namespace
}  // namespace morvath
")
