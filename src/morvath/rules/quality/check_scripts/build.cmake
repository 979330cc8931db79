# The check scripts of data-quality rules are readable source files here; this step compiles them
# into the library as a table of texts, one for each file, named by its stem. Parts that several
# scripts share are in shared/, and are put into each script that names them.

file(GLOB check_scripts CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.js)
file(GLOB shared_script_parts CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/shared/*.js)
set(check_script_table ${CMAKE_CURRENT_BINARY_DIR}/generated/embedded_check_scripts.cpp)
set(check_script_step ${CMAKE_CURRENT_LIST_DIR}/embed_scripts.cmake)

add_custom_command(
  OUTPUT ${check_script_table}
  COMMAND ${CMAKE_COMMAND} "-DSCRIPTS=${check_scripts}" -DOUTPUT=${check_script_table}
          -P ${check_script_step}
  DEPENDS ${check_scripts} ${shared_script_parts} ${check_script_step}
  COMMENT "Embedding the check scripts of data-quality rules"
  VERBATIM)
target_sources(morvath PRIVATE ${check_script_table})
