# Shared build helpers.

# korvale_engine(<target> <file name> SOURCES ...)
# An engine library: a shared object whose only visible symbols are its exports.
# The program writes it into its run directory under <file name> ("Pellix.dll" …).
function(korvale_engine target filename)
  cmake_parse_arguments(E "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${target} SHARED ${E_SOURCES})
  target_link_libraries(${target} PRIVATE korvale_common korvale_engine_frame ${E_LIBS})
  target_link_options(${target} PRIVATE -Wl,--no-undefined -Wl,--exclude-libs,ALL)
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${target}
                        KORVALE_DLL_NAME ${filename})
  set_property(GLOBAL APPEND PROPERTY KORVALE_ENGINES ${target})
endfunction()

# korvale_test(<name> SOURCES ... [LIBS ...] [ENGINES ...] [LABELS ...])
# A GoogleTest program that CTest runs from a fresh run directory of its own:
# the test program and the named engine libraries (under their .dll names) are
# copied there first, so nothing the engines write lands in the build tree.
# A program labelled "threads" is also built by the target thread_tests.
function(korvale_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;ENGINES;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE korvale_test_support GTest::gtest GTest::gtest_main ${T_LIBS})
  set(engine_args "")
  foreach(engine IN LISTS T_ENGINES)
    add_dependencies(${name} ${engine})
    get_target_property(dll ${engine} KORVALE_DLL_NAME)
    list(APPEND engine_args "$<TARGET_FILE:${engine}>=${dll}")
  endforeach()
  add_test(NAME ${name}
           COMMAND /bin/bash ${PROJECT_SOURCE_DIR}/tests/support/in_run_dir.sh $<TARGET_FILE:${name}> ${engine_args})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}")
  if("threads" IN_LIST T_LABELS)
    set_property(GLOBAL APPEND PROPERTY KORVALE_THREAD_TESTS ${name})
  endif()
  if(KORVALE_TSAN)
    # glib, which Qt's event loop runs on, is not built for ThreadSanitizer: its
    # slice allocator hands pages between threads under locks the sanitizer
    # cannot see, so two threads' allocations inside glib look raced. Plain
    # malloc and free instead, which the sanitizer follows.
    set_tests_properties(${name} PROPERTIES ENVIRONMENT G_SLICE=always-malloc)
  endif()
endfunction()
