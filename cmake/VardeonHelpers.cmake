# The sanitizer set: the tests of code that reads outside input or manages memory by hand, which
# the sanitizer pass of scripts/test.sh builds (the target sanitize_tests, with the programs those
# tests start) and runs (ctest -L sanitize). The other tests run in the normal pass only, unless
# VARDEON_SANITIZE_ALL=1 asks for every test in both.
add_custom_target(sanitize_tests)

# vardeon_sanitize_set(<test> <target>): puts the CTest test <test>, built by <target>, in the set.
function(vardeon_sanitize_set test target)
  set_property(TEST ${test} APPEND PROPERTY LABELS sanitize)
  add_dependencies(sanitize_tests ${target})
endfunction()

# The command that every test's command starts with: the test runs in a System V IPC namespace of
# its own (unshare needs root, as the tests of the programs do). Qt names a shared memory segment
# or a semaphore by a key that ftok makes from 16 bits of its key file's inode and 8 of the file
# system's number, so key files in different folders of one file system can name the same
# segment. On the machine, a segment that a program of another test holds can then stand at the
# key of this test's key file; in a namespace of its own a test meets only its own programs'
# segments, as the application meets only the updater's on a tablet.
set(VARDEON_TEST_LAUNCHER unshare --ipc)

# vardeon_add_test(NAME <name> SOURCES <files...> [LIBS <targets...>] [ENV <VAR=value...>] [TIMEOUT <s>]
#                  [SANITIZE])
# One QtTest executable registered in CTest, started by VARDEON_TEST_LAUNCHER. Every test gets its
# own TMPDIR so that parallel runs never share temporary files or sockets (a test that claims the
# single-instance guard gives itself a device root of its own, TempAppDir or VARDEON_DEVICE_ROOT in
# ENV: the program's runtime folder, where the guard lies, is run/vardeon in the device root), and
# its own IPC namespace (above) so that they never
# share shared memory keys. SANITIZE puts it in the sanitizer set (above). A program the test
# starts is named in ENV ("NAME=$<TARGET_FILE:program>"), not in a compile definition: a path of
# the build folder in the flags would make every new clone compile the test anew instead of taking
# it from the compiler cache.
function(vardeon_add_test)
  cmake_parse_arguments(T "SANITIZE" "NAME;TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  set_target_properties(${T_NAME} PROPERTIES AUTOMOC ON AUTORCC ON)
  target_link_libraries(${T_NAME} PRIVATE Qt5::Test vardeon_testsupport ${T_LIBS})
  set(tmp "${CMAKE_BINARY_DIR}/test-tmp/${T_NAME}")
  file(MAKE_DIRECTORY "${tmp}")
  add_test(NAME ${T_NAME} COMMAND ${VARDEON_TEST_LAUNCHER} $<TARGET_FILE:${T_NAME}>)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(VARDEON_TEST_TIMEOUT_FACTOR)
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * ${VARDEON_TEST_TIMEOUT_FACTOR}")
  endif()
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "TMPDIR=${tmp};QT_QPA_PLATFORM=offscreen;VARDEON_TEST_SOURCE_DIR=${CMAKE_SOURCE_DIR};${T_ENV}")
  if(T_SANITIZE)
    vardeon_sanitize_set(${T_NAME} ${T_NAME})
  endif()
endfunction()

# vardeon_add_bench(NAME <name> SOURCES <files...> [LIBS <targets...>])
# Benchmarks are plain executables, never registered in CTest.
function(vardeon_add_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES})
  set_target_properties(${B_NAME} PROPERTIES AUTOMOC ON AUTORCC ON RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS})
endfunction()
include(VardeonQmlTest)
