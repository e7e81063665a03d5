# Cross-compiles for 64-bit Windows with Debian's mingw-w64 toolchain (POSIX threading model),
# and runs the resulting programs under Wine, so CTest can run the Windows test binaries here.
#
# DEDUPE_WINDOWS_DEPS: a prefix that holds libzip, expat and GoogleTest built with this same
# toolchain (scripts/install-windows-deps.sh builds them into build/windows-deps/prefix).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(DEDUPE_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${DEDUPE_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DEDUPE_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${DEDUPE_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${DEDUPE_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${DEDUPE_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT DEFINED DEDUPE_WINDOWS_DEPS)
  set(DEDUPE_WINDOWS_DEPS "${CMAKE_CURRENT_LIST_DIR}/../build/windows-deps/prefix")
endif()
get_filename_component(DEDUPE_WINDOWS_DEPS "${DEDUPE_WINDOWS_DEPS}" ABSOLUTE)
# Try-compiles run in their own projects; they need the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DEDUPE_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${DEDUPE_MINGW_TRIPLET} "${DEDUPE_WINDOWS_DEPS}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_PREFIX_PATH "${DEDUPE_WINDOWS_DEPS}")

# pkg-config must see the Windows libraries only, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} "${DEDUPE_WINDOWS_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# One .exe that needs no DLL beyond Windows' own: the C++ runtime and every library go in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# find_package(ZLIB) would pick the DLL's import library otherwise.
set(ZLIB_USE_STATIC_LIBS ON)
# GCC 12 reports impossible overlaps inside std::string at -O2 and above (GCC bug 105329); the
# optimised Windows build would fail on them under -Werror.
set(CMAKE_CXX_FLAGS_INIT "-Wno-restrict")

# CTest runs the test programs under Wine, in a prefix of the build tree's own so that nothing
# outside it is touched; Wine's debug chatter and its Mono/Gecko installers stay off.
find_program(DEDUPE_WINE NAMES wine wine64 wine-stable)
if(DEDUPE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      env "WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix" WINEDEBUG=-all
      "WINEDLLOVERRIDES=mscoree,mshtml=" ${DEDUPE_WINE})
endif()
