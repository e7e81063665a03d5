# Which sources under src/ each build takes. Code that runs on every system is globbed, so that
# a new idea, or a new folder, is one new file; code for one system is listed here by name, so
# that the build shows which system gets which. A system's half of an idea is named after it
# (real_file_system_posix.cpp, real_file_system_windows.cpp; _linux where only Linux has the call), as
# ninja does; the POSIX build is the Linux one.

set(DEDUPE_POSIX_SOURCES
  src/app/program_system_posix.cpp
  src/platform/big_allocations_linux.cpp
  src/platform/console_input_posix.cpp
  src/platform/console_window_posix.cpp
  src/platform/huge_pages_linux.cpp
  src/platform/interrupt_posix.cpp
  src/platform/local_time_posix.cpp
  src/platform/processes_posix.cpp
  src/platform/real_file_system_posix.cpp
  src/platform/temporary_files_posix.cpp
  src/platform/usable_cores_linux.cpp
  src/zip/raw_inflate_posix.cpp)

set(DEDUPE_WINDOWS_SOURCES
  src/app/program_system_windows.cpp
  src/platform/big_allocations_windows.cpp
  src/platform/console_closing.cpp
  src/platform/console_input_windows.cpp
  src/platform/console_output.cpp
  src/platform/console_window_windows.cpp
  src/platform/huge_pages_windows.cpp
  src/platform/interrupt_windows.cpp
  src/platform/local_time_windows.cpp
  src/platform/processes_windows.cpp
  src/platform/real_file_system_windows.cpp
  src/platform/session_end.cpp
  src/platform/temporary_files_windows.cpp
  src/platform/usable_cores_windows.cpp
  src/platform/wide_text.cpp
  src/zip/raw_inflate_windows.cpp)
# The automation engine drives Excel through COM, which only Windows has: its whole folder.
set(DEDUPE_WINDOWS_FOLDERS src/sheet/excel)

# The executable's own files (its entry point, its operator new), outside the core library.
set(DEDUPE_PROGRAM_SOURCES src/app/main.cpp)
set(DEDUPE_POSIX_PROGRAM_SOURCES src/app/huge_page_blocks_linux.cpp)

# Sets <result> to the core library's sources for the system being built for, the repository
# being at <root>.
function(dedupe_core_sources result root)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${root}/src/*.cpp)
  foreach(folder ${DEDUPE_WINDOWS_FOLDERS})
    list(FILTER sources EXCLUDE REGEX "^${root}/${folder}/")
  endforeach()
  set(listed ${DEDUPE_POSIX_SOURCES} ${DEDUPE_WINDOWS_SOURCES} ${DEDUPE_PROGRAM_SOURCES}
      ${DEDUPE_POSIX_PROGRAM_SOURCES})
  list(TRANSFORM listed PREPEND ${root}/)
  list(REMOVE_ITEM sources ${listed})
  foreach(source ${sources})
    if(source MATCHES "_(posix|linux|windows)\\.cpp$")
      message(FATAL_ERROR "${source} is one system's code: list it in cmake/sources.cmake")
    endif()
  endforeach()
  if(WIN32)
    set(system_sources ${DEDUPE_WINDOWS_SOURCES})
    foreach(folder ${DEDUPE_WINDOWS_FOLDERS})
      file(GLOB_RECURSE folder_sources CONFIGURE_DEPENDS ${root}/${folder}/*.cpp)
      list(APPEND sources ${folder_sources})
    endforeach()
  else()
    set(system_sources ${DEDUPE_POSIX_SOURCES})
  endif()
  list(TRANSFORM system_sources PREPEND ${root}/)
  set(${result} ${sources} ${system_sources} PARENT_SCOPE)
endfunction()

# Sets <result> to the executable's own sources for the system being built for.
function(dedupe_program_sources result root)
  set(sources ${DEDUPE_PROGRAM_SOURCES})
  if(NOT WIN32)
    list(APPEND sources ${DEDUPE_POSIX_PROGRAM_SOURCES})
  endif()
  list(TRANSFORM sources PREPEND ${root}/)
  set(${result} ${sources} PARENT_SCOPE)
endfunction()
