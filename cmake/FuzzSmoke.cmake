# CTest test "fuzz_smoke": builds the fuzz targets with clang in build-fuzz
# and runs each briefly (scripts/fuzz-smoke.sh). Registered in ordinary test
# builds only, not in the fuzz build itself; it passes with a message when
# clang or its fuzzer runtime is missing.
if(QUILLORY_BUILD_TESTS AND NOT QUILLORY_FUZZ)
  add_test(NAME fuzz_smoke COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/fuzz-smoke.sh)
  set_tests_properties(fuzz_smoke PROPERTIES TIMEOUT 900 PROCESSORS 2 LABELS fuzz)
endif()
