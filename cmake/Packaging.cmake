# Installing the suite as a Linux desktop application, and its Debian package (`make package`).
#
# vbinstallgen writes, at build time, the files that must agree with the code: the manual
# pages and shell completions of `verbarium` (from its CLI11 command line), the desktop
# entries and the MIME package (from the runtime's tool and list-type tables). Hand-made
# files (icons, AppStream metainfo, the manual pages of the Controller and the stand-in tool,
# copyright, changelog) live in packaging/.

set(VB_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(VB_GENERATED_DIR ${CMAKE_BINARY_DIR}/install-files)
set(VB_APP_ID example.verbarium_tools.verbarium7)

# The generator reads the command line from the same sources as the `verbarium` program.
file(GLOB VB_CLI_DEFINITION_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/apps/verbarium/*.cpp)
list(REMOVE_ITEM VB_CLI_DEFINITION_SOURCES ${PROJECT_SOURCE_DIR}/src/apps/verbarium/main.cpp)
file(GLOB VB_INSTALLGEN_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/apps/vbinstallgen/*.cpp
     ${PROJECT_SOURCE_DIR}/src/apps/vbinstallgen/*.h)
add_executable(vbinstallgen ${VB_INSTALLGEN_SOURCES} ${VB_CLI_DEFINITION_SOURCES})
target_include_directories(vbinstallgen PRIVATE ${PROJECT_SOURCE_DIR}/src/apps/verbarium)
target_link_libraries(vbinstallgen PRIVATE vb::controller CLI11::CLI11)
target_compile_options(vbinstallgen PRIVATE ${VB_WARNINGS})
set_target_properties(vbinstallgen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

file(GLOB VB_HANDMADE_PAGES CONFIGURE_DEPENDS ${VB_PACKAGING_DIR}/man/*.1)
add_custom_command(OUTPUT ${VB_GENERATED_DIR}/generated.stamp
  COMMAND ${CMAKE_COMMAND} -DGENERATOR=$<TARGET_FILE:vbinstallgen>
          -DPACKAGING_DIR=${VB_PACKAGING_DIR} -DOUT=${VB_GENERATED_DIR}
          -P ${PROJECT_SOURCE_DIR}/cmake/GenerateInstallFiles.cmake
  DEPENDS vbinstallgen ${PROJECT_SOURCE_DIR}/cmake/GenerateInstallFiles.cmake
          ${VB_HANDMADE_PAGES} ${VB_PACKAGING_DIR}/changelog
  COMMENT "Generating manual pages, completions, desktop entries and the MIME package"
  VERBATIM)
add_custom_target(vb_install_files ALL DEPENDS ${VB_GENERATED_DIR}/generated.stamp)

# Installed files are 0644 and folders 0755 whatever the umask of the build.
set(VB_FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(VB_DIR_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${VB_DIR_PERMISSIONS})
macro(vb_install_dir source destination)
  install(DIRECTORY ${source} DESTINATION ${destination}
          FILE_PERMISSIONS ${VB_FILE_PERMISSIONS} DIRECTORY_PERMISSIONS ${VB_DIR_PERMISSIONS})
endmacro()
macro(vb_install_file source destination)
  install(FILES ${source} DESTINATION ${destination} PERMISSIONS ${VB_FILE_PERMISSIONS} ${ARGN})
endmacro()

vb_install_dir(${VB_GENERATED_DIR}/man/man1 ${CMAKE_INSTALL_MANDIR})
vb_install_dir(${VB_GENERATED_DIR}/applications ${CMAKE_INSTALL_DATADIR})
vb_install_dir(${VB_GENERATED_DIR}/mime ${CMAKE_INSTALL_DATADIR})
vb_install_file(${VB_GENERATED_DIR}/completions/bash/verbarium
                ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
vb_install_file(${VB_GENERATED_DIR}/completions/zsh/_verbarium
                ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
vb_install_file(${VB_GENERATED_DIR}/completions/fish/verbarium.fish
                ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
vb_install_dir(${VB_PACKAGING_DIR}/icons/ ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
vb_install_file(${VB_PACKAGING_DIR}/${VB_APP_ID}.metainfo.xml ${CMAKE_INSTALL_DATADIR}/metainfo)
vb_install_file(${VB_PACKAGING_DIR}/copyright ${CMAKE_INSTALL_DATADIR}/doc/verbarium7)
vb_install_file(${VB_GENERATED_DIR}/doc/changelog.gz ${CMAKE_INSTALL_DATADIR}/doc/verbarium7)

# The Debian package: `make package`, or `cpack -G DEB` in the build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME verbarium7)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Verbarium Tools")
set(CPACK_PACKAGE_CONTACT "Verbarium Tools developers <developers@verbarium-tools.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "corpus linguistics suite: word lists, dazazevances, key words")
set(CPACK_PACKAGE_DESCRIPTION
    "Verbarium Tools is a desktop suite for corpus linguistics. Its
Controller starts the analysis tools, keeps the settings they share,
lets the user choose the texts each tool processes and keeps the
history of results. The command-line companion, verbarium, runs batch
scripts that compute dazazevances (key words in context), word lists,
indexes, collocates and key words headlessly.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${VB_DIR_PERMISSIONS})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.verbarium-tools.example/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
