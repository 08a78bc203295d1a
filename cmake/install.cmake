# What `cmake --install` puts in place: the library a host links (with its SONAME link), the public
# headers, the quillet program, the conversion library and the desktop's windows when they are
# built, a pkg-config file, a CMake package (find_package(Quillet) gives Quillet::quillet), the
# documents, the examples and the manual page. Included at the end of the top CMakeLists.txt, once
# every target exists.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(QUILLET_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Quillet)

install(TARGETS quillet EXPORT QuilletTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# Only the public headers: everything a host needs is in include/quillet, nothing internal is there.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/quillet DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h")

# The program holds the library's code itself (it uses internals no host sees) and links only
# system libraries, so it needs no RUNPATH; CMake drops the build tree's on installing.
# Exported too, as Quillet::program, so that a host's build can make template files with it.
set_target_properties(quillet_app PROPERTIES EXPORT_NAME program)
install(TARGETS quillet_app EXPORT QuilletTargets RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The objects the library and the program load by path when they need them: the reference host's
# conversion library and the desktop's windows. Each is found in the library folder.
foreach(loaded quillet-kvx quillet_wx)
  if(TARGET ${loaded})
    install(TARGETS ${loaded} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  endif()
endforeach()

# The CMake package: relocatable, it finds the library and headers from its own place.
install(EXPORT QuilletTargets NAMESPACE Quillet:: FILE QuilletTargets.cmake
  DESTINATION ${QUILLET_CMAKE_PACKAGE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/QuilletConfig.cmake.in
  ${PROJECT_BINARY_DIR}/QuilletConfig.cmake INSTALL_DESTINATION ${QUILLET_CMAKE_PACKAGE_DIR})
# The SONAME changes with the major version, and so does what the package accepts.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QuilletConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/QuilletConfig.cmake ${PROJECT_BINARY_DIR}/QuilletConfigVersion.cmake
  DESTINATION ${QUILLET_CMAKE_PACKAGE_DIR})

# The manual page: a frame of our own with the commands' help texts, made by running the program.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(QUILLET_MAN_FRAME ${PROJECT_BINARY_DIR}/man/quillet.1.in)
add_custom_command(OUTPUT ${QUILLET_MAN_FRAME}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/man_page.py $<TARGET_FILE:quillet_app>
    ${PROJECT_SOURCE_DIR}/docs/quillet.1.in ${QUILLET_MAN_FRAME}
  DEPENDS quillet_app ${PROJECT_SOURCE_DIR}/cmake/man_page.py ${PROJECT_SOURCE_DIR}/docs/quillet.1.in
  COMMENT "Writing the quillet manual page")
add_custom_target(quillet_man ALL DEPENDS ${QUILLET_MAN_FRAME})

# quillet.pc and the manual page name the prefix the tree is installed under, which
# `cmake --install --prefix` may change after configuring: they are written at install time.
install(CODE "
  set(QUILLET_VERSION \"${PROJECT_VERSION}\")
  set(QUILLET_SOURCE_DIR \"${PROJECT_SOURCE_DIR}\")
  set(QUILLET_BINARY_DIR \"${PROJECT_BINARY_DIR}\")
  set(QUILLET_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
  set(QUILLET_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
  set(QUILLET_DOCDIR \"${CMAKE_INSTALL_DOCDIR}\")
  set(QUILLET_MANDIR \"${CMAKE_INSTALL_MANDIR}\")
  set(QUILLET_MAN_FRAME \"${QUILLET_MAN_FRAME}\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/install_prefixed.cmake\")
")

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR} FILES_MATCHING PATTERN "*.md")
# The bundled models and templates (`quillet demo --examples PREFIX/share/quillet/examples`) and
# the example host.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/quillet/examples
  PATTERN "build*" EXCLUDE)

# Installs into a staging folder, builds the example host against the installed tree with CMake
# and with pkg-config, and runs it.
if(QUILLET_TESTS)
  add_test(NAME install_tree
    COMMAND ${PROJECT_SOURCE_DIR}/tests/install_test.sh --build ${PROJECT_BINARY_DIR} --source ${PROJECT_SOURCE_DIR}
      --version ${PROJECT_VERSION} --libdir ${CMAKE_INSTALL_LIBDIR} --cxx ${CMAKE_CXX_COMPILER}
      "--sanitize=$<$<BOOL:${QUILLET_SANITIZE}>:-fsanitize=address,undefined>")
  set_tests_properties(install_tree PROPERTIES TIMEOUT 900)
endif()
