# The release packages of a Windows build: a portable ZIP and a per-user NSIS installer.
# Both are made from one staging folder holding exactly what a user gets.
if(NOT WIN32 OR NOT TARGET MPerch OR NOT TARGET MPerchConfig)
  return()
endif()

find_program(MAKENSIS makensis REQUIRED)
set(MPERCH_ARCH ${CMAKE_SYSTEM_PROCESSOR})
set(package_dir ${CMAKE_BINARY_DIR}/package)
set(stage ${package_dir}/Mailperch)
set(MPERCH_ZIP ${package_dir}/Mailperch-${MPERCH_VERSION_TEXT}-${MPERCH_ARCH}.zip)
set(MPERCH_INSTALLER ${package_dir}/Mailperch-${MPERCH_VERSION_TEXT}-${MPERCH_ARCH}-setup.exe)
file(GLOB lang_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/MPerch-lang/*.ini)
# The installer writes, and its uninstaller removes, exactly these language files (users add their own).
set(lang_list ${package_dir}/lang-files.nsh)
set(lang_macro "!macro MPERCH_LANG_FILES DO\n")
foreach(file IN LISTS lang_files)
  get_filename_component(name ${file} NAME)
  string(APPEND lang_macro "  !insertmacro \${DO} \"${name}\"\n")
endforeach()
file(CONFIGURE OUTPUT ${lang_list} CONTENT "${lang_macro}!macroend\n" @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/resources/Portable-README.txt ${package_dir}/README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${CMAKE_SOURCE_DIR}/resources/Installed-README.txt ${package_dir}/installed/README.txt @ONLY
  NEWLINE_STYLE CRLF)
# The user guide in both packages, as plain text made from docs/user-guide.md.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(guide "${package_dir}/MPerch-Guide.txt")
add_custom_command(OUTPUT ${guide}
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/resources/make_guide.py ${CMAKE_SOURCE_DIR}/docs/user-guide.md ${guide}
  DEPENDS ${CMAKE_SOURCE_DIR}/resources/make_guide.py ${CMAKE_SOURCE_DIR}/docs/user-guide.md
  COMMENT "Writing the user guide as text"
  VERBATIM)

add_custom_command(OUTPUT ${MPERCH_ZIP} ${MPERCH_INSTALLER}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}/MPerch-lang
  COMMAND ${CMAKE_STRIP} -o ${stage}/MPerch.exe $<TARGET_FILE:MPerch>
  COMMAND ${CMAKE_STRIP} -o ${stage}/MPerch-Config.exe $<TARGET_FILE:MPerchConfig>
  COMMAND ${CMAKE_COMMAND} -E copy ${package_dir}/README.txt ${stage}/README.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${guide} ${stage}/
  COMMAND ${CMAKE_COMMAND} -E copy ${lang_files} ${stage}/MPerch-lang/
  COMMAND ${CMAKE_COMMAND} -E rm -f ${MPERCH_ZIP}
  COMMAND ${CMAKE_COMMAND} -E chdir ${package_dir} ${CMAKE_COMMAND} -E tar cf ${MPERCH_ZIP} --format=zip Mailperch
  COMMAND ${MAKENSIS} -V2 -DARCH=${MPERCH_ARCH} -DSOURCE=${stage} -DOUTFILE=${MPERCH_INSTALLER}
          -DVERSION=${MPERCH_VERSION_TEXT} -DVERSION4=${PROJECT_VERSION} -DLANG_FILES=${lang_list}
          -DICON=${MPERCH_ICON_DIR}/OFF.ico -DWIZARD=${MPERCH_ICON_DIR}/Wizard.bmp
          -DINSTALLED_README=${package_dir}/installed/README.txt
          ${CMAKE_SOURCE_DIR}/resources/installer.nsi
  DEPENDS MPerch MPerchConfig ${lang_files} ${CMAKE_SOURCE_DIR}/resources/installer.nsi
          ${package_dir}/README.txt ${package_dir}/installed/README.txt ${guide} ${lang_list}
          ${MPERCH_ICON_DIR}/OFF.ico ${MPERCH_ICON_DIR}/Wizard.bmp
  COMMENT "Packing Mailperch for ${MPERCH_ARCH}"
  VERBATIM)
add_custom_target(mperch_package ALL DEPENDS ${MPERCH_ZIP} ${MPERCH_INSTALLER})

# What each package must hold, nothing more.
add_test(NAME package.contents
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-package.sh ${MPERCH_ZIP} ${CMAKE_SOURCE_DIR}/resources/MPerch-lang)

# The x86_64 installer is tested under Wine; the i686 one can only be built here.
add_executable(install_tests ${CMAKE_SOURCE_DIR}/tests/package/test_install.cpp ${CMAKE_SOURCE_DIR}/tests/win/StandIn.cpp)
target_include_directories(install_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/win)
target_compile_definitions(install_tests PRIVATE MPERCH_STANDIN_DIR="standin")
target_link_libraries(install_tests PRIVATE GTest::gtest mperch_resources mperch_platform ole32 uuid advapi32 version)
mperch_strict(install_tests)
add_dependencies(install_tests mperch_package standin)
mperch_wine_test(package.install COMMAND $<TARGET_FILE:install_tests> --gtest_filter=Installer.*
  --installer=${MPERCH_INSTALLER} TIMEOUT 480 COST 20)

# The portable ZIP unpacked into a folder of its own, and run from there.
set(portable_dir ${CMAKE_BINARY_DIR}/portable-test)
add_test(NAME package.unpack COMMAND sh -c
  "rm -rf '${portable_dir}' && mkdir -p '${portable_dir}' && cd '${portable_dir}' && '${CMAKE_COMMAND}' -E tar xf '${MPERCH_ZIP}'")
set_tests_properties(package.unpack PROPERTIES FIXTURES_SETUP portable)
mperch_wine_test(package.portable COMMAND $<TARGET_FILE:install_tests> --gtest_filter=Portable.*
  --portable=${portable_dir} TIMEOUT 120)
if(MPERCH_RUN_WINE_TESTS)
  set_tests_properties(package.portable PROPERTIES FIXTURES_REQUIRED "wine;portable")
endif()
