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
endif()
