# Release programs ship as they are built, trimmed where it costs no speed:
# -O2 rather than -O3 (the repair benchmarks in bench/ run as fast; -Os
# would make the quote scanning a third slower), no symbols, every function
# and datum in its own section so that the linker drops what no one calls,
# and natively optimisation across files at link time. GCC 12 for mingw-w64
# crashes on link-time optimisation of this code; there the programs shed
# their C++ runtime's demangler instead (quiet_terminate.cpp).
option(MORWICK_SIZE_OPTIMIZED "Release builds at -O2, stripped and trimmed for size" ON)

if(MORWICK_SIZE_OPTIMIZED AND NOT MSVC)
  foreach(lang C CXX)
    string(REGEX REPLACE "(^| )-O3( |$)" "\\1-O2\\2" CMAKE_${lang}_FLAGS_RELEASE "${CMAKE_${lang}_FLAGS_RELEASE}")
  endforeach()
  add_compile_options("$<$<CONFIG:Release>:-ffunction-sections;-fdata-sections>")
  add_link_options("$<$<CONFIG:Release>:-s;-Wl,--gc-sections>")

  if(NOT MINGW)
    include(CheckIPOSupported)
    check_ipo_supported(RESULT _morwick_ipo LANGUAGES CXX)
    if(_morwick_ipo)
      set(CMAKE_INTERPROCEDURAL_OPTIMIZATION_RELEASE ON)
    endif()
  endif()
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
