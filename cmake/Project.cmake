# Settings every target of ours shares.

# Strict warnings on our own code only (GoogleTest keeps its own flags).
function(mperch_strict target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Werror)
  if(WIN32)
    # No MSVC-era A/W switching surprises: every call names its A form explicitly.
    target_compile_definitions(${target} PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
  endif()
endfunction()

if(WIN32)
  # Each program needs only Windows' own DLLs: the C and C++ runtimes are linked in.
  add_link_options(-static -static-libgcc -static-libstdc++)
  # Release programs are small: optimise for size and let the linker drop every unreferenced function and
  # datum, most of them pulled in with the static runtime (sizes in docs/performance.md).
  set(mperch_small "$<OR:$<CONFIG:Release>,$<CONFIG:MinSizeRel>>")
  add_compile_options("$<${mperch_small}:-Os;-ffunction-sections;-fdata-sections>")
  add_link_options("$<${mperch_small}:-Wl,--gc-sections;-s>")
endif()

# A Windows program must need nothing but Windows' own DLLs; checked with objdump in both Windows builds.
function(mperch_check_imports target)
  if(WIN32)
    add_test(NAME imports.${target}
      COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-imports.sh ${CMAKE_OBJDUMP} $<TARGET_FILE:${target}>)
  endif()
endfunction()

# The manifest embedded in a Windows program says each given text; checked in both Windows builds.
function(mperch_check_manifest target)
  if(WIN32)
    set(texts)
    foreach(text IN LISTS ARGN)
      list(APPEND texts --manifest ${text})
    endforeach()
    add_test(NAME manifest.${target}
      COMMAND python3 ${CMAKE_SOURCE_DIR}/scripts/check-resources.py $<TARGET_FILE:${target}> ${texts})
  endif()
endfunction()

# A Wine environment of its own (prefix, display, wineserver) in build/<name>, made by the test <name>.setup
# and ended by <name>.cleanup. The tests of one environment run one after the other; those of different
# environments side by side (ctest -j), so each end-to-end suite has its own.
set(MPERCH_WINE_FIXTURE ${CMAKE_SOURCE_DIR}/scripts/wine-fixture.sh)
function(mperch_wine_fixture name)
  if(NOT MPERCH_RUN_WINE_TESTS)
    return()
  endif()
  add_test(NAME ${name}.setup COMMAND ${MPERCH_WINE_FIXTURE} start ${CMAKE_BINARY_DIR}/${name})
  add_test(NAME ${name}.cleanup COMMAND ${MPERCH_WINE_FIXTURE} stop ${CMAKE_BINARY_DIR}/${name})
  set_tests_properties(${name}.setup PROPERTIES FIXTURES_SETUP ${name} RESOURCE_LOCK ${name} TIMEOUT 180)
  set_tests_properties(${name}.cleanup PROPERTIES FIXTURES_CLEANUP ${name} RESOURCE_LOCK ${name})
endfunction()

# A test that runs Windows programs under Wine, in the environment FIXTURE (default "wine": the platform and
# package tests). COMMAND is run through the fixture (the first word a Windows program). PART i of PARTS runs
# the i-th of that many parts of a GoogleTest program (from 0). COST: ctest starts the costly tests first, so a
# long suite does not begin last, when the others are done.
function(mperch_wine_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT;WORKING_DIRECTORY;FIXTURE;PART;PARTS;COST" "COMMAND" ${ARGN})
  if(NOT MPERCH_RUN_WINE_TESTS)
    return()
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  if(NOT ARG_WORKING_DIRECTORY)
    set(ARG_WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  endif()
  if(NOT ARG_FIXTURE)
    set(ARG_FIXTURE wine)
  endif()
  add_test(NAME ${name} COMMAND ${MPERCH_WINE_FIXTURE} exec ${CMAKE_BINARY_DIR}/${ARG_FIXTURE} ${ARG_COMMAND}
    WORKING_DIRECTORY ${ARG_WORKING_DIRECTORY})
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED ${ARG_FIXTURE} RESOURCE_LOCK ${ARG_FIXTURE}
    TIMEOUT ${ARG_TIMEOUT})
  if(ARG_PARTS)
    # Wine hands the environment on to the Windows program.
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "GTEST_TOTAL_SHARDS=${ARG_PARTS};GTEST_SHARD_INDEX=${ARG_PART}")
  endif()
  if(ARG_COST)
    set_tests_properties(${name} PROPERTIES COST ${ARG_COST})
  endif()
endfunction()

# GoogleTest's header is most of a unit test file's compile time under the sanitizers: read once, not once per
# file. (The Windows test programs gain nothing from it: their time is GoogleTest's own source and one big file.)
function(mperch_test_headers target)
  target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <string> <vector> <algorithm> <memory>)
endfunction()

# A test program's files compiled as few units: each file alone parses the same large headers (windows.h,
# GoogleTest) and emits the same inline functions again, which is most of the test programs' compile time.
function(mperch_one_unit target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON)
endfunction()
