# The comment above each error code is also its default description. This step gathers them into
# a table that registers itself, so that name, code and text are written in one place.

file(GLOB error_headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.h)
set(error_table ${CMAKE_CURRENT_BINARY_DIR}/generated/error_texts.cpp)
set(error_script ${PROJECT_SOURCE_DIR}/cmake/gather_error_texts.cmake)

add_custom_command(
  OUTPUT ${error_table}
  COMMAND ${CMAKE_COMMAND} -DHEADERS=${CMAKE_CURRENT_LIST_DIR} -DOUTPUT=${error_table}
          -P ${error_script}
  DEPENDS ${error_headers} ${error_script}
  COMMENT "Gathering the descriptions of the error codes"
  VERBATIM)
target_sources(morvath PRIVATE ${error_table})
