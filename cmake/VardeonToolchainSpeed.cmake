# Quicker builds with tools Debian packages, used when they are installed (scripts/setup.sh installs
# them): a compiler cache and a faster linker. Neither changes what is built.
#
# ccache keeps its cache in the usual per-user place (~/.cache/ccache), outside the source tree, so a
# new clone in another folder (as CI makes for every run) finds the objects of an earlier build: paths
# under the source folder are hashed relative to it (base_dir), and the build folder is not part of
# the hash (hash_dir off, harmless for a build without debug information and for one with it, whose
# recorded paths are then those of the first build). VARDEON_CCACHE=OFF builds without it.
option(VARDEON_CCACHE "Compile through ccache when it is installed" ON)
if(VARDEON_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(VARDEON_CCACHE_PROGRAM ccache)
  if(VARDEON_CCACHE_PROGRAM)
    set(launcher "${CMAKE_COMMAND}" -E env "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}" CCACHE_NOHASHDIR=1
      "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
      "${VARDEON_CCACHE_PROGRAM}")
    set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
  endif()
endif()

# mold links the many test programs in a fraction of the time of the default linker. VARDEON_MOLD=OFF
# links with the compiler's default.
option(VARDEON_MOLD "Link with mold when it is installed" ON)
if(VARDEON_MOLD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  find_program(VARDEON_MOLD_PROGRAM mold)
  if(VARDEON_MOLD_PROGRAM)
    add_link_options(-fuse-ld=mold)
  endif()
endif()
