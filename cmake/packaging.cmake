# Install layout and CPack packages: a .deb from Linux builds, a .zip from the Windows cross
# build. The version is the project's own (project(VERSION)), so the program's --version, the
# package metadata and the file names always agree.
include(GNUInstallDirs)

set(DEDUPE_PACKAGE_NAME dedupe-transactions)
# Whoever publishes the packages gives a reachable address: -DDEDUPE_PACKAGE_MAINTAINER=...
set(DEDUPE_PACKAGE_MAINTAINER
  "The dedupe-transactions authors <maintainers@dedupe-transactions.invalid>"
  CACHE STRING "Maintainer field of the Debian package")
# The Debian revision: the package's changelog is Debian's own, so the package is not native.
set(DEDUPE_DEBIAN_RELEASE 1)
set(DEDUPE_EXAMPLE ${PROJECT_SOURCE_DIR}/examples/budget-example.xlsx)

# The manual page goes into both packages; the Windows folder carries its source beside the
# read-me, for reference.
set(DEDUPE_MANUAL_PAGE ${PROJECT_BINARY_DIR}/packaging/dedupe-transactions.1)
configure_file(${PROJECT_SOURCE_DIR}/packaging/dedupe-transactions.1 ${DEDUPE_MANUAL_PAGE} @ONLY)

if(WIN32)
  # Windows users unpack one folder and drag a workbook onto the .exe, so everything sits beside
  # it; the texts get CRLF line ends and .txt names so that Notepad opens them.
  set(DEDUPE_WINDOWS_TEXTS ${PROJECT_BINARY_DIR}/packaging)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/README-windows.txt
    ${DEDUPE_WINDOWS_TEXTS}/README.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE
    ${DEDUPE_WINDOWS_TEXTS}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(TARGETS dedupe-transactions RUNTIME DESTINATION .)
  install(FILES ${DEDUPE_WINDOWS_TEXTS}/README.txt ${DEDUPE_WINDOWS_TEXTS}/LICENSE.txt
    ${DEDUPE_EXAMPLE} ${DEDUPE_MANUAL_PAGE} DESTINATION .)
else()
  # What a Debian user looks for: the manual page, and in the documentation folder a read-me
  # for users (the repository's own is for developers), the copyright file in Debian's
  # machine-readable format and the package's changelog, the last two as Debian names them.
  set(DEDUPE_DEBIAN_TEXTS ${PROJECT_BINARY_DIR}/packaging)
  set(DEDUPE_DEBIAN_VERSION ${PROJECT_VERSION}-${DEDUPE_DEBIAN_RELEASE})
  configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.Debian
    ${DEDUPE_DEBIAN_TEXTS}/changelog.Debian @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright ${DEDUPE_DEBIAN_TEXTS}/copyright @ONLY)
  # Compressed as Debian's tools do: best compression, no name or time in the header.
  set(DEDUPE_COMPRESSED_TEXTS)
  foreach(text dedupe-transactions.1 changelog.Debian)
    add_custom_command(OUTPUT ${DEDUPE_DEBIAN_TEXTS}/${text}.gz
      COMMAND sh -c "gzip -9n < '${text}' > '${text}.gz'"
      DEPENDS ${DEDUPE_DEBIAN_TEXTS}/${text}
      WORKING_DIRECTORY ${DEDUPE_DEBIAN_TEXTS} VERBATIM)
    list(APPEND DEDUPE_COMPRESSED_TEXTS ${DEDUPE_DEBIAN_TEXTS}/${text}.gz)
  endforeach()
  add_custom_target(dedupe_debian_texts ALL DEPENDS ${DEDUPE_COMPRESSED_TEXTS})

  set(DEDUPE_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${DEDUPE_PACKAGE_NAME})
  install(TARGETS dedupe-transactions RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${DEDUPE_DEBIAN_TEXTS}/dedupe-transactions.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/README-debian.md DESTINATION ${DEDUPE_DOC_DIR}
    RENAME README.md)
  install(FILES ${DEDUPE_DEBIAN_TEXTS}/copyright ${DEDUPE_DEBIAN_TEXTS}/changelog.Debian.gz
    ${DEDUPE_EXAMPLE} DESTINATION ${DEDUPE_DOC_DIR})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME ${DEDUPE_PACKAGE_NAME})
endif()

set(CPACK_PACKAGE_NAME ${DEDUPE_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "The dedupe-transactions authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "removes duplicate bank transactions from a budgeting workbook")
# Lines of at most 80 columns, as Debian's tools show them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "A console tool that deletes the uncategorised copies of bank transactions from"
  "the Transactions sheet of a Tiller-style .xlsx or .xlsm workbook. It shows the"
  "rows it would delete, asks for confirmation and writes a timestamped backup"
  "before saving. It edits the file directly: no spreadsheet application is"
  "needed.")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  # CPack's default name, <name>-<version>-win64.zip, unpacking into a folder of that name.
else()
  set(CPACK_GENERATOR DEB)
  # Debian's own naming: <name>_<version>_<architecture>.deb.
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${DEDUPE_PACKAGE_MAINTAINER})
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_RELEASE ${DEDUPE_DEBIAN_RELEASE})
  # Depends is computed by dpkg-shlibdeps from the libraries the program links (libzip, expat,
  # the C++ runtime), so it follows whatever the build machine's Debian provides.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
