# Installing zelvo like any other command (`cmake --install`, `make install`)
# and packaging it for Debian (`cpack -G DEB`, `make deb`).
#
# The default prefix is /usr/local: its bin folder is on sudo's secure_path,
# so `sudo zelvo init` finds what `make install` put there. The package
# installs under /usr.
include(GNUInstallDirs)

install(TARGETS zelvo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The completion scripts come from the built binary itself, so they always
# match its commands; written at build time, installed as plain files.
set(ZELVO_COMPLETION_DIR ${CMAKE_BINARY_DIR}/completions)
set(ZELVO_COMPLETION_FILES ${ZELVO_COMPLETION_DIR}/zelvo.bash ${ZELVO_COMPLETION_DIR}/_zelvo
  ${ZELVO_COMPLETION_DIR}/zelvo.fish)
add_custom_command(OUTPUT ${ZELVO_COMPLETION_FILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZELVO_COMPLETION_DIR}
  COMMAND $<TARGET_FILE:zelvo> completion bash > ${ZELVO_COMPLETION_DIR}/zelvo.bash
  COMMAND $<TARGET_FILE:zelvo> completion zsh > ${ZELVO_COMPLETION_DIR}/_zelvo
  COMMAND $<TARGET_FILE:zelvo> completion fish > ${ZELVO_COMPLETION_DIR}/zelvo.fish
  DEPENDS zelvo
  VERBATIM)
add_custom_target(zelvo_completions ALL DEPENDS ${ZELVO_COMPLETION_FILES})

# Where each shell looks. bash-completion and fish read <data>/... for every
# folder of XDG_DATA_DIRS (/usr/local/share:/usr/share by default). Debian's
# zsh searches /usr/local/share/zsh/site-functions and, for packages,
# /usr/share/zsh/vendor-completions: chosen when installing, since the
# package installs under another prefix than the build's.
install(FILES ${ZELVO_COMPLETION_DIR}/zelvo.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
  RENAME zelvo)
install(FILES ${ZELVO_COMPLETION_DIR}/zelvo.fish DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
install(CODE "
  set(zelvo_zsh_dir site-functions)
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(zelvo_zsh_dir vendor-completions)
  endif()
  file(INSTALL \"${ZELVO_COMPLETION_DIR}/_zelvo\"
    DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/zsh/\${zelvo_zsh_dir}\")
")

# The Debian package: zelvo_<version>_<arch>.deb in the build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelvo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "zelvo <dev@zelvo.dev>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "prepara projetos e um Vault Obsidian para agentes de IA")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The linked libraries come from dpkg-shlibdeps; libcurl is loaded at run
# time (utils/curl_library.hpp), so no linker record names it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4")
# init installs Node.js through apt when missing; the rest comes from npm.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "nodejs, npm, sudo")
include(CPack)
