# nimbrel_add_test(NAME SOURCES src... [LIBS lib...] [ENV VAR=VALUE...] [LABELS label...])
# One executable per test file, registered with CTest. Widget tests run on the offscreen
# platform unless ENV overrides it. Every test runs with its own new HOME and XDG folders under
# the build tree's test-homes/, emptied at each run.
function(nimbrel_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE nimbrel_testsupport ${T_LIBS})
  add_test(NAME ${name}
    COMMAND ${PROJECT_SOURCE_DIR}/cmake/run-in-fresh-home ${CMAKE_BINARY_DIR}/test-homes/${name}
            $<TARGET_FILE:${name}>)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;NIMBREL_SOURCE_DIR=${CMAKE_SOURCE_DIR};NIMBREL_BINARY_DIR=${CMAKE_BINARY_DIR};${T_ENV}")
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()
