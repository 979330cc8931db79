# The expression engine runs scripts in Duktape, compiled here from the source that the system's
# package installs. It is compiled as C++, so that a script error unwinds through our frames as an
# exception, and with the interrupt counter, so that a run can be ended when it takes too long. The
# package's configuration is copied into the build folder with those choices added.

find_file(DUKTAPE_SOURCE duktape.c PATHS /usr/share/duktape NO_DEFAULT_PATH REQUIRED)
cmake_path(GET DUKTAPE_SOURCE PARENT_PATH duktape_source_dir)
set(duktape_dir ${CMAKE_CURRENT_BINARY_DIR}/generated/duktape)

file(READ ${duktape_source_dir}/duk_config.h duktape_config)
file(READ ${CMAKE_CURRENT_LIST_DIR}/duktape_options.in duktape_options)
string(REPLACE "/* __OVERRIDE_DEFINES__ */" "${duktape_options}" duktape_config "${duktape_config}")
file(WRITE ${duktape_dir}/duk_config.h.new "${duktape_config}")
# Copied only when changed, so that a new configuration run does not rebuild the engine.
configure_file(${duktape_dir}/duk_config.h.new ${duktape_dir}/duk_config.h COPYONLY)
configure_file(${duktape_source_dir}/duktape.h ${duktape_dir}/duktape.h COPYONLY)

# Two things are fixed in the source itself. The interpreter asks whether the time is up only every
# so many instructions, which are made fewer, and a pattern match never asks, which it now does
# every so many steps, so that a run ends soon after its time is up.
file(READ ${DUKTAPE_SOURCE} duktape_code)
set(duktape_changes
    "#define DUK_HTHREAD_INTCTR_DEFAULT (256L * 1024L)"
    "#define DUK_HTHREAD_INTCTR_DEFAULT (4L * 1024L)"
    "if (re_ctx->steps_count >= re_ctx->steps_limit) {"
    "if (re_ctx->steps_count >= re_ctx->steps_limit || ((re_ctx->steps_count & 0xFFFF) == 0 && DUK_USE_EXEC_TIMEOUT_CHECK(re_ctx->thr->heap->heap_udata))) {")
while(duktape_changes)
  list(POP_FRONT duktape_changes from to)
  string(FIND "${duktape_code}" "${from}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "The interpreter's source lacks \"${from}\"")
  endif()
  string(REPLACE "${from}" "${to}" duktape_code "${duktape_code}")
endwhile()
file(WRITE ${duktape_dir}/duktape.cpp.new "${duktape_code}")
configure_file(${duktape_dir}/duktape.cpp.new ${duktape_dir}/duktape.cpp COPYONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_CURRENT_LIST_DIR}/duktape_options.in ${duktape_source_dir}/duk_config.h
             ${DUKTAPE_SOURCE})

add_library(morvath_duktape OBJECT ${duktape_dir}/duktape.cpp)
target_include_directories(morvath_duktape PRIVATE ${duktape_dir})
# Optimised in every build, so that tests of runaway scripts stay quick.
target_compile_options(morvath_duktape PRIVATE -w -O2)
target_sources(morvath PRIVATE $<TARGET_OBJECTS:morvath_duktape>)
# Only the engine's own sources see the interpreter, so that the others compile as before.
file(GLOB engine_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
set_property(SOURCE ${engine_sources} APPEND PROPERTY INCLUDE_DIRECTORIES ${duktape_dir})
