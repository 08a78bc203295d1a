# Run at build time by quillet_add_gtest_suites: lists the suites of TEST_EXECUTABLE and writes
# one add_test per suite into OUTPUT_FILE, with their names in <TEST_TARGET>_SUITES.
execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  OUTPUT_VARIABLE listing RESULT_VARIABLE rc TIMEOUT 120)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${rc})")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(out "set(${TEST_TARGET}_SUITES)\n")
foreach(line IN LISTS lines)
  # Suites start in the first column ("Suite." or "Prefix/Suite.  # TypeParam = ..."); cases are
  # indented.
  if(line MATCHES "^([^ #][^ ]*)\\.")
    set(suite "${CMAKE_MATCH_1}")
    set(name "${TEST_TARGET}.${suite}")
    string(APPEND out "add_test(\"${name}\" \"${TEST_EXECUTABLE}\" \"--gtest_filter=${suite}.*\")\n")
    string(APPEND out "list(APPEND ${TEST_TARGET}_SUITES \"${name}\")\n")
  endif()
endforeach()
file(WRITE "${OUTPUT_FILE}" "${out}")
