# Release programs ship as they are built: compiled for size, without
# symbols, and with every function and datum in its own section so that the
# linker drops what no one calls (most of a static C++ runtime on Windows).
# The repair benchmarks (bench/) run as fast at -Os as at -O2 or -O3, and
# the programs come out a third to a half smaller. (Link-time optimisation
# would take a little more off, but GCC 12 for mingw-w64 crashes on it.)
option(MORWICK_SIZE_OPTIMIZED "Compile Release builds for size (-Os), stripped" ON)

if(MORWICK_SIZE_OPTIMIZED AND NOT MSVC)
  foreach(lang C CXX)
    string(REGEX REPLACE "(^| )-O[0-9s]( |$)" "\\1-Os\\2" CMAKE_${lang}_FLAGS_RELEASE "${CMAKE_${lang}_FLAGS_RELEASE}")
  endforeach()
  add_compile_options("$<$<CONFIG:Release>:-ffunction-sections;-fdata-sections>")
  add_link_options("$<$<CONFIG:Release>:-s;-Wl,--gc-sections>")
endif()

# For the programs we ship on Windows: see quiet_terminate.cpp. An object of
# the program itself, so that the linker never reaches for the runtime's own.
function(morwick_quiet_terminate)
  if(MORWICK_SIZE_OPTIMIZED AND MINGW)
    foreach(target IN LISTS ARGN)
      target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/cmake/quiet_terminate.cpp")
    endforeach()
  endif()
endfunction()
