# Build settings shared by every target of both trees.

# Windows 7 is the oldest system the programs support.
add_compile_definitions(WINVER=0x0601 _WIN32_WINNT=0x0601 NOMINMAX WIN32_LEAN_AND_MEAN)
add_compile_options(
  $<$<COMPILE_LANGUAGE:C,CXX>:-Wall>
  $<$<COMPILE_LANGUAGE:C,CXX>:-Wextra>
  $<$<COMPILE_LANGUAGE:CXX>:-Wno-missing-field-initializers>)
# Warnings as errors for the project's own code (third-party headers come in
# as system headers and are not checked). tools/test.sh, and so CI, turns it
# on; it stays off by default so that a newer compiler's new warnings do not
# break someone's own build.
option(VEXA_WERROR "treat compiler warnings in the project's code as errors" OFF)
if(VEXA_WERROR)
  add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-Werror>)
endif()

# Static C and C++ runtimes (and winpthreads): nothing but system DLLs need to
# sit beside a program.
add_link_options(-static -static-libgcc -static-libstdc++)
if(VEXA_ARCH STREQUAL "i686")
  add_link_options(-Wl,--large-address-aware)
endif()

# CTest's limit of a case whose waits end on progress: above the longest
# wait of common/test_support/progress_wait.h (kHangMs, 20 minutes), so it is
# reached only by a hang that no wait of the case saw.
set(VEXA_TEST_TIMEOUT_HANG 1500)

# Can this machine run the programs of this tree under Wine? 64-bit always;
# 32-bit only where the kernel runs Wine's 32-bit loader (some kernels are
# built without 32-bit support). Where it cannot, the i686 tests are built
# but not registered, and the same code is tested in the x86_64 tree.
if(VEXA_ARCH STREQUAL "i686")
  execute_process(COMMAND /usr/lib/wine/wine --version RESULT_VARIABLE _wine32_rc
                  OUTPUT_QUIET ERROR_QUIET)
  if(_wine32_rc EQUAL 0)
    set(VEXA_CAN_RUN_TESTS ON)
  else()
    set(VEXA_CAN_RUN_TESTS OFF)
    message(STATUS "32-bit Windows programs cannot run on this machine: i686 tests are built, not run")
  endif()
else()
  set(VEXA_CAN_RUN_TESTS ON)
endif()

# vexa_add_gtest(<name> SOURCES <files...> LIBS <targets...> [LOCKED_CASES <gtest filter>]
#                [TABLES <gtest pattern>...] [WHOLE [ALONE <gtest pattern>...]])
# A GoogleTest executable, run under Wine by CTest. Every test case is listed
# by name (discovered at test time, through the emulator). Test programs get
# the shared test helpers (common/test_support). With LOCKED_CASES, only the
# cases that match the filter take VEXA_TEST_LOCK.
# Each TABLES pattern (a GoogleTest filter such as Apis/GfxD3D.*) is one CTest
# case named after it without its ".*": the rows of a table run in one
# process, which pays Wine's start and the API's first device once instead of
# once a row. GoogleTest's output still names the row that failed.
# With WHOLE, the program's other cases, too, run in one process, as one CTest
# case named after the program: for programs of quick unit cases, where
# Wine's start of a process a case would cost far more than the cases
# themselves. Cases that must each have a process of their own (they start a
# library whose state lasts for the process) are named by ALONE patterns and
# stay one CTest case each.
include(GoogleTest)
function(vexa_add_gtest name)
  cmake_parse_arguments(ARG "WHOLE" "LOCKED_CASES" "SOURCES;LIBS;TABLES;ALONE" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} vexa_test_support dep::gtest_main)
  if(NOT VEXA_CAN_RUN_TESTS)
    return()
  endif()
  # The waits in the tests end on progress and give up only on a hang
  # (common/test_support/progress_wait.h: 20 minutes at most); CTest's limit
  # lies above theirs, so that a hang is reported by the wait that saw it.
  set(_props TIMEOUT ${VEXA_TEST_TIMEOUT_HANG})
  # A folder of heavy cases (whole runs on the software rasteriser) sets
  # VEXA_TEST_COST: CTest starts them before the light ones when it has no
  # times of an earlier run yet, so that they do not make the run's tail.
  if(VEXA_TEST_COST)
    list(APPEND _props COST ${VEXA_TEST_COST})
  endif()
  # Cases of one program share its working directory. Where they write the
  # same files there (the legacy code's log, score and temperature files),
  # the folder sets VEXA_TEST_OWN_FOLDER and each case runs in a folder of
  # its own below it (tools/wine-run-case). Where its cases must take turns
  # for another reason (windows read back from the screen), the folder sets
  # VEXA_TEST_LOCK.
  if(VEXA_TEST_OWN_FOLDER)
    get_target_property(_emulator ${name} CROSSCOMPILING_EMULATOR)
    if(_emulator STREQUAL "${CMAKE_SOURCE_DIR}/tools/wine-run")
      set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/tools/wine-run-case)
    endif()
  endif()
  # Listing the cases runs the program once under Wine: on a loaded machine
  # that takes far longer than on a quiet one.
  set(_discover DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 600 WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  # The tables' rows are left out of the listing (":" joins a filter's
  # patterns).
  set(_tables "")
  if(ARG_TABLES)
    list(JOIN ARG_TABLES ":" _tables)
    foreach(_table ${ARG_TABLES})
      string(REGEX REPLACE "\\.\\*$" "" _table_name "${_table}")
      add_test(NAME ${_table_name} COMMAND ${name} --gtest_filter=${_table}
               WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
      # A pattern that matches no case must not pass as an empty table.
      set_tests_properties(${_table_name} PROPERTIES ${_props} FAIL_REGULAR_EXPRESSION "Running 0 tests from")
      if(VEXA_TEST_LOCK AND NOT ARG_LOCKED_CASES)
        set_tests_properties(${_table_name} PROPERTIES RESOURCE_LOCK ${VEXA_TEST_LOCK})
      endif()
    endforeach()
  endif()
  if(ARG_WHOLE)
    if(ARG_LOCKED_CASES)
      message(FATAL_ERROR "${name}: WHOLE does not go with LOCKED_CASES")
    endif()
    if(VEXA_TEST_LOCK)
      list(APPEND _props RESOURCE_LOCK ${VEXA_TEST_LOCK})
    endif()
    set(_left_out ${ARG_TABLES} ${ARG_ALONE})
    set(_filter "")
    if(_left_out)
      list(JOIN _left_out ":" _filter)
      set(_filter "--gtest_filter=-${_filter}")
    endif()
    add_test(NAME ${name} COMMAND ${name} ${_filter} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES ${_props} FAIL_REGULAR_EXPRESSION "Running 0 tests from")
    if(ARG_ALONE)
      list(JOIN ARG_ALONE ":" _alone)
      gtest_discover_tests(${name} ${_discover} TEST_FILTER "${_alone}" PROPERTIES ${_props})
    endif()
  elseif(VEXA_TEST_LOCK AND ARG_LOCKED_CASES)
    set(_unlocked "-${ARG_LOCKED_CASES}")
    set(_locked "${ARG_LOCKED_CASES}")
    if(_tables)
      string(APPEND _unlocked ":${_tables}")
      string(APPEND _locked "-${_tables}")
    endif()
    gtest_discover_tests(${name} ${_discover} TEST_FILTER "${_unlocked}" PROPERTIES ${_props})
    gtest_discover_tests(${name} ${_discover} TEST_FILTER "${_locked}"
      PROPERTIES ${_props} RESOURCE_LOCK ${VEXA_TEST_LOCK})
  elseif(VEXA_TEST_LOCK)
    if(_tables)
      list(APPEND _discover TEST_FILTER "-${_tables}")
    endif()
    gtest_discover_tests(${name} ${_discover} PROPERTIES ${_props} RESOURCE_LOCK ${VEXA_TEST_LOCK})
  else()
    if(_tables)
      list(APPEND _discover TEST_FILTER "-${_tables}")
    endif()
    gtest_discover_tests(${name} ${_discover} PROPERTIES ${_props})
  endif()
endfunction()

# vexa_component(<library> [PUBLIC_LIBS <targets...>] [LIBS <targets...>]
#                 [TEST_LIBS <targets...>] [TABLES <gtest pattern>...]
#                 [WHOLE [ALONE <gtest pattern>...]])
# The usual component folder: every *.cpp beside this CMakeLists.txt makes
# the static library <library>, every tests/*_test.cpp the test program
# <library>_tests. Files named *_win32only.cpp or in subfolders are not
# picked up (add them by hand).
# The folder is the include path of the library's users. PUBLIC_LIBS are
# what the library's own headers include (its users get them too); LIBS are
# linked for the library itself only, so their headers stay out of reach of
# its users: a component includes only the headers of what it links.
function(vexa_component lib)
  cmake_parse_arguments(ARG "WHOLE" "" "PUBLIC_LIBS;LIBS;TEST_LIBS;TABLES;ALONE" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(NOT _srcs)
    message(STATUS "${lib}: no sources yet")
    return()
  endif()
  add_library(${lib} STATIC ${_srcs})
  target_include_directories(${lib} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${lib} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_LIBS})
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  if(_tests)
    set(_whole "")
    if(ARG_WHOLE)
      set(_whole WHOLE ALONE ${ARG_ALONE})
    endif()
    vexa_add_gtest(${lib}_tests SOURCES ${_tests} LIBS ${lib} ${ARG_TEST_LIBS} TABLES ${ARG_TABLES} ${_whole})
  endif()
endfunction()
