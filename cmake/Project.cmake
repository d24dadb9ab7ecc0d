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

# A test that runs Windows programs under Wine, in the run's one shared prefix and display.
# COMMAND is run through the fixture (the first word a Windows program); further properties may follow.
set(MPERCH_WINE_STATE ${CMAKE_BINARY_DIR}/wine)
set(MPERCH_WINE_FIXTURE ${CMAKE_SOURCE_DIR}/scripts/wine-fixture.sh)
function(mperch_wine_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT;WORKING_DIRECTORY" "COMMAND" ${ARGN})
  if(NOT MPERCH_RUN_WINE_TESTS)
    return()
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  if(NOT ARG_WORKING_DIRECTORY)
    set(ARG_WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  endif()
  add_test(NAME ${name} COMMAND ${MPERCH_WINE_FIXTURE} exec ${MPERCH_WINE_STATE} ${ARG_COMMAND}
    WORKING_DIRECTORY ${ARG_WORKING_DIRECTORY})
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine RESOURCE_LOCK wine TIMEOUT ${ARG_TIMEOUT})
endfunction()
