# The Debian packages: two from one build, by install component.
#   clipmill-tools  the Tools component: the command-line programs, the
#                   thumbnailer, the suite's libraries and modules, the
#                   component server's registration; no toolkit and no X
#   clipmill        the Desktop component: the desktop converter, the overlay
#                   demo, the desktop entry, icons and help files; it depends
#                   on clipmill-tools of the same version
# Built by cpack -G DEB in a build configured with -DCMAKE_INSTALL_PREFIX=/usr
# (scripts/package-test.sh builds them with the distribution's hardening
# flags and checks them).
set(CPACK_GENERATOR DEB)
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_NAME clipmill)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "clipmill developers <clipmill-dev@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${CLIPMILL_COMPONENTS})
# A file installed under any other component would be in no package.
get_cmake_property(installed_components COMPONENTS)
foreach(component ${installed_components})
  if(NOT component IN_LIST CLIPMILL_COMPONENTS)
    message(FATAL_ERROR "install() with COMPONENT ${component}: the packages take only "
                        "${CLIPMILL_COMPONENTS}")
  endif()
endforeach()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE clipmill)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CLIPMILL_DEB_VERSION "${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME clipmill-tools)
set(CPACK_DEBIAN_DESKTOP_PACKAGE_NAME clipmill)
set(CPACK_DEBIAN_DESKTOP_PACKAGE_DEPENDS "clipmill-tools (= ${CLIPMILL_DEB_VERSION})")
set(CPACK_DEBIAN_DESKTOP_PACKAGE_RECOMMENDS "hicolor-icon-theme")

# Each description is one string whose first line is the package's own
# summary (so CPack must not put the project's in front); a list of strings
# would join with ";", and taking those out took the text's own as well.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
string(CONCAT CPACK_DEBIAN_TOOLS_DESCRIPTION
  "Motion-JPEG AVI tools for the QX61/QX62/QX63 boards (command line)\n"
  "clipmill-cli converts Motion-JPEG AVI clips between the QX62 board's own\n"
  "flavour and standard AVI, makes still-frame versions, repairs damaged\n"
  "captures and writes text maps of AVI and WAVE files. kovoreg and tmpsweep\n"
  "work on the suite's settings store; kovocom.so is the component server\n"
  "through which programs open a capture board's driver (kovocom-probe\n"
  "registers and tries it), and veskdd.so and veskcddd.so lend the boards'\n"
  "drivers an overlay display. clipmill-thumbnailer gives file managers a\n"
  "clip's first frame as its thumbnail. Nothing here needs a desktop.")
string(CONCAT CPACK_DEBIAN_DESKTOP_DESCRIPTION
  "Motion-JPEG AVI converter for the QX61/QX62/QX63 boards (desktop)\n"
  "clipmill is the converter of clipmill-cli as a desktop program: it shows a\n"
  "clip's first frame, converts one clip or a queue of them, and speaks\n"
  "English, German and French. veskdd-demo draws a test pattern through the\n"
  "overlay bridge and saves the composed screen.")

# Depends come from the libraries the installed binaries need: SQLite, the
# C++ runtime, libjpeg-turbo (the first frame of a clip, drawn as a picture)
# and libpng (the thumbnails) for the tools; Qt 6 besides for the desktop
# package. The suite's own
# library is found in its private folder, in the tools package's staging tree
# for both (dpkg-shlibdeps runs in each component's staging folder).
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
      "../Tools${CMAKE_INSTALL_PREFIX}/${CLIPMILL_INSTALL_MODULEDIR}")
else()
  set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS
      "libc6, libstdc++6, libgcc-s1, libsqlite3-0, libjpeg62-turbo, libpng16-16")
  string(APPEND CPACK_DEBIAN_DESKTOP_PACKAGE_DEPENDS
         ", libc6, libstdc++6, libgcc-s1, libqt6core6, libqt6gui6, libqt6widgets6, "
         "libjpeg62-turbo")
endif()

# Registration of the component server in the machine's store on
# installation, its removal before the package goes, and the store's folder
# removed on purge: the tools package holds the server and the probe.
set(CLIPMILL_FULL_MODULEDIR "${CMAKE_INSTALL_PREFIX}/${CLIPMILL_INSTALL_MODULEDIR}")
foreach(script postinst prerm postrm)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/${script}.in
                 ${PROJECT_BINARY_DIR}/debian/${script} @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE)
endforeach()
set(CPACK_DEBIAN_TOOLS_PACKAGE_CONTROL_EXTRA
    "${PROJECT_BINARY_DIR}/debian/postinst;${PROJECT_BINARY_DIR}/debian/prerm;${PROJECT_BINARY_DIR}/debian/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Each package's copyright (machine-readable, the licence text from LICENSE)
# and Debian changelog (debian/changelog, whose latest entry must name the
# version packaged).
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" copyright_line "${license}")
set(CLIPMILL_COPYRIGHT "${CMAKE_MATCH_1}")
string(STRIP "${license}" license)
string(REGEX REPLACE "\n\n" "\n.\n" license "${license}")
string(REGEX REPLACE "\n" "\n " CLIPMILL_LICENSE_TEXT " ${license}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in ${PROJECT_BINARY_DIR}/debian/copyright
               @ONLY)

file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/debian/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^clipmill \\(${CLIPMILL_DEB_VERSION}\\) ")
  message(FATAL_ERROR "cmake/debian/changelog: its latest entry is '${changelog_head}', "
                      "not one for version ${CLIPMILL_DEB_VERSION}")
endif()
find_program(GZIP_PROGRAM gzip REQUIRED)
set(changelog_gz ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz)
add_custom_command(OUTPUT ${changelog_gz}
                   COMMAND ${GZIP_PROGRAM} -9 -n -c ${CMAKE_CURRENT_LIST_DIR}/debian/changelog
                           > ${changelog_gz}
                   DEPENDS ${CMAKE_CURRENT_LIST_DIR}/debian/changelog VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${changelog_gz})
# What lintian reports that does not apply to these packages, each with its
# reason, in debian/lintian-overrides. These files are the packages' own: a
# plain cmake --install leaves them out, the packaging (which installs one
# component at a time) puts them in.
foreach(component ${CLIPMILL_COMPONENTS})
  string(TOUPPER ${component} upper)
  set(package ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
  install(FILES ${PROJECT_BINARY_DIR}/debian/copyright ${changelog_gz}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component}
          EXCLUDE_FROM_ALL)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${package}
          COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()

include(CPack)
