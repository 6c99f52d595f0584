# vardeon_add_qml_test(NAME <name> QML_DIR <folder> [SOURCES <files...>] [LIBS <targets...>]
#                      [ENV <VAR=value...>] [TIMEOUT <s>] [SANITIZE])
# One Qt Quick Test executable running every tst_*.qml file of QML_DIR with the shared setup of
# tests/support/quick: the application's QML types, the stand-in facade "tabletAdapter", the
# stand-in window "tabletView", the other context properties and the module VardeonTest. It
# renders offscreen with the software back end; screenshots go to <build>/screenshots. The entry
# point is compiled once (vardeon_quicktestmain); only the test's name and folder are its own.
# SANITIZE puts it in the sanitizer set (vardeon_add_test).
function(vardeon_add_qml_test)
  cmake_parse_arguments(T "SANITIZE" "NAME;QML_DIR;TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
  set(sanitize)
  if(T_SANITIZE)
    set(sanitize SANITIZE)
  endif()
  get_filename_component(qml_dir "${T_QML_DIR}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  vardeon_add_test(NAME ${T_NAME}
    SOURCES "${CMAKE_SOURCE_DIR}/tests/support/quick/quicktestidentity.cpp" ${T_SOURCES}
    LIBS vardeon_quicktestmain vardeon_quicktestsupport ${T_LIBS}
    TIMEOUT ${T_TIMEOUT} ${sanitize}
    ENV "QT_QUICK_BACKEND=software;VARDEON_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots;${T_ENV}")
  # Only the identity file carries the test's name and folder: the test's other files then compile
  # the same in any clone, which the compiler cache finds from an earlier build in another folder.
  set_target_properties(${T_NAME} PROPERTIES VARDEON_QUICK_TEST_DIR "${qml_dir}")
  set_source_files_properties("${CMAKE_SOURCE_DIR}/tests/support/quick/quicktestidentity.cpp" PROPERTIES
    COMPILE_DEFINITIONS "QUICK_TEST_SOURCE_DIR=\"$<TARGET_PROPERTY:VARDEON_QUICK_TEST_DIR>\";QUICK_TEST_NAME=\"$<TARGET_PROPERTY:NAME>\"")
endfunction()
