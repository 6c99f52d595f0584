# Without VARDEON_DEBUG_INFO the configurations that carry debug information (RelWithDebInfo, the
# default, and Debug) are compiled without it: the same code and optimisation, about a quarter less
# compile time and a third less link time. Compile options that ask for debug information themselves
# (such as the sanitizer build's line tables) still apply.
if(NOT VARDEON_DEBUG_INFO)
  foreach(lang C CXX)
    foreach(config DEBUG RELWITHDEBINFO)
      string(REGEX REPLACE "(^| )-g[0-9]*( |$)" " " CMAKE_${lang}_FLAGS_${config} "${CMAKE_${lang}_FLAGS_${config}}")
      string(STRIP "${CMAKE_${lang}_FLAGS_${config}}" CMAKE_${lang}_FLAGS_${config})
    endforeach()
  endforeach()
endif()
