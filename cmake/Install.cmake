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
#   share/applications, share/icons, share/mime/packages, share/man/man1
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

# clipmill_install_program(TARGET...) installs programs in bin/.
function(clipmill_install_program)
  install(TARGETS ${ARGN} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
endfunction()

# clipmill_install_module(TARGET...) installs shared libraries in the
# module folder, finding each other there.
function(clipmill_install_module)
  set_target_properties(${ARGN} PROPERTIES INSTALL_RPATH "${CLIPMILL_MODULE_RPATH}")
  install(TARGETS ${ARGN} LIBRARY DESTINATION ${CLIPMILL_INSTALL_MODULEDIR} COMPONENT Runtime
                          NAMELINK_SKIP)
endfunction()
