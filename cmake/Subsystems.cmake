# A GoogleTest executable from every .cpp file of the calling tests/ folder, registered with ctest.
#   ardunel_test(NAME [LIBS extra libraries...])
function(ardunel_test name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name}_tests ${sources})
  target_link_libraries(${name}_tests PRIVATE ardunel_core ardunel_test_support GTest::gtest
                        GTest::gmock GTest::gtest_main ${ARG_LIBS})
  gtest_discover_tests(${name}_tests WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                       PROPERTIES ENVIRONMENT "ARDUNEL_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
                       DISCOVERY_TIMEOUT 60)
endfunction()
