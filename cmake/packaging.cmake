# Install layout and CPack packages: a .deb from Linux builds, a .zip from the Windows cross
# build. The version is the project's own (project(VERSION)), so the program's --version, the
# package metadata and the file names always agree.
include(GNUInstallDirs)

set(DEDUPE_PACKAGE_NAME dedupe-transactions)
set(DEDUPE_EXAMPLE ${PROJECT_SOURCE_DIR}/examples/budget-example.xlsx)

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
    ${DEDUPE_EXAMPLE} DESTINATION .)
else()
  install(TARGETS dedupe-transactions RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE ${DEDUPE_EXAMPLE}
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${DEDUPE_PACKAGE_NAME})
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
  "before saving. It edits the file directly: no spreadsheet application is needed.")
set(CPACK_STRIP_FILES ON)
# Whoever publishes the packages gives a reachable address: -DDEDUPE_PACKAGE_MAINTAINER=...
set(DEDUPE_PACKAGE_MAINTAINER
  "The dedupe-transactions authors <maintainers@dedupe-transactions.invalid>"
  CACHE STRING "Maintainer field of the Debian package")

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
  # Depends is computed by dpkg-shlibdeps from the libraries the program links (libzip, expat,
  # the C++ runtime), so it follows whatever the build machine's Debian provides.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
