# The generator of realistic budgeting workbooks, used by the benchmarks and by the checks with
# independent readers; whichever of the two is configured first defines it.
if(NOT TARGET generate_workbook)
  add_executable(generate_workbook ${CMAKE_CURRENT_LIST_DIR}/generate_workbook.cpp)
  target_link_libraries(generate_workbook PRIVATE PkgConfig::LIBZIP)
endif()
