# One ctest test per GoogleTest suite instead of one per case.
#
# A sanitized test binary takes about a second to start, and it started once for every case: most
# of the suite's time went to start-up. A suite runs in one process; ctest names the suite that
# failed, and with --output-on-failure GoogleTest's own output names the failing cases.
#
# quillet_add_gtest_suites(<target> [PROPERTIES <name> <value> ...])
# lists the binary's suites after each build and registers `<target>.<Suite>` for each.

set(QUILLET_GTEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/gtest_suites_list.cmake)

function(quillet_add_gtest_suites target)
  cmake_parse_arguments(ARG "" "" "PROPERTIES" ${ARGN})
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  # Tests run from the build's root, where the compiler ran: a test that finds its data beside
  # its own source through __FILE__ then works whether the path was compiled in absolute or
  # relative (as a compiler cache with a base folder writes it).
  set(props " WORKING_DIRECTORY \"${CMAKE_BINARY_DIR}\"")
  foreach(item IN LISTS ARG_PROPERTIES)
    string(REPLACE "\"" "\\\"" item "${item}")
    string(APPEND props " \"${item}\"")
  endforeach()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D "TEST_TARGET=${target}" -D "TEST_EXECUTABLE=$<TARGET_FILE:${target}>"
      -D "OUTPUT_FILE=${list_file}" -P "${QUILLET_GTEST_SUITES_SCRIPT}"
    BYPRODUCTS "${list_file}"
    VERBATIM)
  # The list is written at build time; the properties are set here so that a change of them
  # needs no rebuild.
  file(WRITE "${include_file}"
    "if(EXISTS \"${list_file}\")\n"
    "  include(\"${list_file}\")\n"
    "  set_tests_properties(\${${target}_SUITES} PROPERTIES${props})\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
