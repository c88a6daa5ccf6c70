# Where the suite installs, and how its programs find their libraries there.
#
#   bin/                                  the programs
#   lib[/<multiarch>]/kovo/               the platform library and the modules that
#                                         programs load by name (kovocom.so, veskdd.so,
#                                         veskcddd.so): a private folder, not the
#                                         loader's search path
#   lib[/<multiarch>]/kovo/demo/          the simulated partner kvthunk.so, found only
#                                         when KOVO_MODULE_PATH names the folder
#   share/clipmill/help/                  the desktop program's help files
#   share/applications, share/icons, share/man/man1, share/doc/PACKAGE
#
# Every installed binary finds the platform library through a run path
# relative to itself ($ORIGIN), so the tree works wherever it is unpacked.
include(GNUInstallDirs)

set(CLIPMILL_INSTALL_MODULEDIR "${CMAKE_INSTALL_LIBDIR}/kovo")
set(CLIPMILL_INSTALL_DEMODIR "${CLIPMILL_INSTALL_MODULEDIR}/demo")
set(CLIPMILL_INSTALL_HELPDIR "${CMAKE_INSTALL_DATADIR}/clipmill/help")

# Paths from the program folder to the others, as the programs compute them.
file(RELATIVE_PATH CLIPMILL_BIN_TO_MODULEDIR "/root/${CMAKE_INSTALL_BINDIR}"
     "/root/${CLIPMILL_INSTALL_MODULEDIR}")
file(RELATIVE_PATH CLIPMILL_BIN_TO_HELPDIR "/root/${CMAKE_INSTALL_BINDIR}"
     "/root/${CLIPMILL_INSTALL_HELPDIR}")

# Programs look in the module folder; the modules beside themselves. The
# build tree keeps CMake's absolute run paths into the build folders, which
# installation replaces.
set(CLIPMILL_PROGRAM_RPATH "$ORIGIN/${CLIPMILL_BIN_TO_MODULEDIR}")
set(CLIPMILL_MODULE_RPATH "$ORIGIN")
set(CMAKE_INSTALL_RPATH "${CLIPMILL_PROGRAM_RPATH}")

# The one version number, and the install layout, for the code.
configure_file(${CMAKE_CURRENT_LIST_DIR}/clipmill_version.h.in
               ${PROJECT_BINARY_DIR}/generated/clipmill_version.h @ONLY)

# The installation falls into two components, one Debian package each:
# Tools (the command-line programs, the suite's libraries and modules, their
# manual pages and whatever else needs no desktop) and Desktop (the programs
# that link Qt, the desktop entry, icons and help files).
set(CLIPMILL_COMPONENTS Tools Desktop)

# clipmill_install_program(COMPONENT Tools|Desktop TARGETS target...)
# installs programs in bin/.
function(clipmill_install_program)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "COMPONENT" "TARGETS")
  _clipmill_check_component("${arg_COMPONENT}" "${arg_TARGETS}")
  install(TARGETS ${arg_TARGETS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
          COMPONENT ${arg_COMPONENT})
endfunction()

# Shared libraries are loaded, never run: readable by all, not executable.
set(CLIPMILL_LIBRARY_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# clipmill_install_module(COMPONENT Tools|Desktop TARGETS target...)
# installs shared libraries in the module folder, finding each other there.
function(clipmill_install_module)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "COMPONENT" "TARGETS")
  _clipmill_check_component("${arg_COMPONENT}" "${arg_TARGETS}")
  set_target_properties(${arg_TARGETS} PROPERTIES INSTALL_RPATH "${CLIPMILL_MODULE_RPATH}")
  install(TARGETS ${arg_TARGETS} LIBRARY DESTINATION ${CLIPMILL_INSTALL_MODULEDIR}
          PERMISSIONS ${CLIPMILL_LIBRARY_PERMISSIONS} COMPONENT ${arg_COMPONENT} NAMELINK_SKIP)
endfunction()

function(_clipmill_check_component component targets)
  if(NOT component IN_LIST CLIPMILL_COMPONENTS OR targets STREQUAL "")
    message(FATAL_ERROR "install '${targets}': give COMPONENT (one of ${CLIPMILL_COMPONENTS}) "
                        "and TARGETS")
  endif()
endfunction()
