# Writes OUTPUT, a source that holds each of SCRIPTS as a raw string, in a table by file stem. A
# line "//#include name" in a script stands for the text of shared/name.js.

set(delimiter "check_script")
set(entries "")
foreach(script IN LISTS SCRIPTS)
  cmake_path(GET script STEM name)
  file(READ ${script} text)
  string(REGEX MATCHALL "//#include [a-z_]+" includes "${text}")
  foreach(include IN LISTS includes)
    string(REPLACE "//#include " "" shared "${include}")
    cmake_path(GET script PARENT_PATH folder)
    file(READ ${folder}/shared/${shared}.js shared_text)
    string(REPLACE "${include}\n" "${shared_text}" text "${text}")
  endforeach()
  string(FIND "${text}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${script} holds the end of its own raw string")
  endif()
  string(APPEND entries "    {u\"${name}\", uR\"${delimiter}(${text})${delimiter}\"},\n")
endforeach()

file(WRITE ${OUTPUT}.new
"// Made from the check scripts by the build; do not edit.

#include \"morvath/rules/quality/check_scripts.h\"

namespace morvath {
namespace {

constexpr EmbeddedCheckScript kScripts[] = {
${entries}};

}  // namespace

std::span<const EmbeddedCheckScript> EmbeddedCheckScripts() { return kScripts; }

}  // namespace morvath
")
configure_file(${OUTPUT}.new ${OUTPUT} COPYONLY)
