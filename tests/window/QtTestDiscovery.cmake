# qtest_discover_tests(TARGET [LABELS ...] [ENVIRONMENT ...] [TIMEOUT s]):
# one ctest per test function of a QtTest executable, named
# <target>.<function>. The functions are listed by running the executable
# with -functions after every build, so a function added to the source runs
# without being named anywhere else; an executable that cannot list them
# fails the build.
set(QUILLOMAR_QTEST_LIST_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/QtTestList.cmake)

function(qtest_discover_tests target)
  cmake_parse_arguments(arg "" "TIMEOUT" "LABELS;ENVIRONMENT" ${ARGN})
  set(lists ${CMAKE_CURRENT_BINARY_DIR}/${target}_tests.cmake)
  set(include ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND}
      -D "EXECUTABLE=$<TARGET_FILE:${target}>"
      -D "TARGET=${target}"
      -D "OUTPUT=${lists}"
      -D "LABELS=${arg_LABELS}"
      -D "ENVIRONMENT=${arg_ENVIRONMENT}"
      -D "TIMEOUT=${arg_TIMEOUT}"
      -P ${QUILLOMAR_QTEST_LIST_SCRIPT}
    VERBATIM)
  file(WRITE ${include}
    "if(EXISTS \"${lists}\")\n"
    "  include(\"${lists}\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()
