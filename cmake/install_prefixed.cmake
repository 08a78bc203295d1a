# Run by `cmake --install` (see install.cmake): writes the files that name the installation
# prefix, now that it is known, and installs them. The caller sets QUILLET_VERSION, the binary
# folder, the GNU folder variables (relative or absolute) and the man page frame (empty when the
# program is not built).

# A folder variable as a path under the prefix: "${prefix}/lib" for pkg-config, or a full path.
function(quillet_under_prefix out dir prefix)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${prefix}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

function(quillet_install_configured frame name destination)
  set(written "${QUILLET_BINARY_DIR}/installed/${name}")
  configure_file("${frame}" "${written}" @ONLY)
  quillet_under_prefix(folder "${destination}" "${CMAKE_INSTALL_PREFIX}")
  file(INSTALL "${written}" DESTINATION "${folder}")
endfunction()

set(QUILLET_PREFIX "${CMAKE_INSTALL_PREFIX}")
quillet_under_prefix(QUILLET_PC_LIBDIR "${QUILLET_LIBDIR}" "\${prefix}")
quillet_under_prefix(QUILLET_PC_INCLUDEDIR "${QUILLET_INCLUDEDIR}" "\${prefix}")
quillet_under_prefix(QUILLET_DOCDIR "${QUILLET_DOCDIR}" "${CMAKE_INSTALL_PREFIX}")

quillet_install_configured("${QUILLET_SOURCE_DIR}/cmake/quillet.pc.in" quillet.pc "${QUILLET_LIBDIR}/pkgconfig")
quillet_install_configured("${QUILLET_MAN_FRAME}" quillet.1 "${QUILLET_MANDIR}/man1")
