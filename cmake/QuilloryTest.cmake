# quillory_add_test(NAME SOURCES... LIBS ...)
# One GoogleTest executable per layer or component, registered with CTest
# test by test so that ctest can run them in parallel.
function(quillory_add_test name)
  if(NOT QUILLORY_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${T_ENV}"
    DISCOVERY_TIMEOUT 60)
endfunction()
