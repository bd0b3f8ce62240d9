# Imported targets for the dependencies that tools/setup.sh cross-builds into
# VEXA_DEPS_PREFIX (one prefix per architecture). Each is looked up only in
# that prefix; a missing one is reported with the command that builds it.

set(_vexa_deps_hint "run tools/setup.sh first (it builds the dependencies into ${VEXA_DEPS_PREFIX})")

function(_vexa_dep_lib target libname)
  cmake_parse_arguments(ARG "" "" "DEFINES;DEPENDS;INCLUDES" ${ARGN})
  find_library(_lib_${libname} NAMES ${libname} PATHS ${VEXA_DEPS_PREFIX}/lib NO_DEFAULT_PATH)
  if(NOT _lib_${libname})
    message(FATAL_ERROR "Dependency library '${libname}' not found: ${_vexa_deps_hint}")
  endif()
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${_lib_${libname}})
  target_include_directories(${target} INTERFACE ${VEXA_DEPS_PREFIX}/include ${ARG_INCLUDES})
  if(ARG_DEFINES)
    target_compile_definitions(${target} INTERFACE ${ARG_DEFINES})
  endif()
  if(ARG_DEPENDS)
    target_link_libraries(${target} INTERFACE ${ARG_DEPENDS})
  endif()
endfunction()

if(NOT EXISTS ${VEXA_DEPS_PREFIX}/include)
  message(FATAL_ERROR "No dependency prefix at ${VEXA_DEPS_PREFIX}: ${_vexa_deps_hint}")
endif()

_vexa_dep_lib(dep::gtest gtest)
_vexa_dep_lib(dep::gmock gmock DEPENDS dep::gtest)
_vexa_dep_lib(dep::gtest_main gtest_main DEPENDS dep::gmock)
_vexa_dep_lib(dep::tinyxml2 tinyxml2)
_vexa_dep_lib(dep::irrxml irrxml DEFINES _IRR_STATIC_LIB_ INCLUDES ${VEXA_DEPS_PREFIX}/include/irrxml)
_vexa_dep_lib(dep::ogg ogg)
_vexa_dep_lib(dep::vorbis vorbis DEPENDS dep::ogg)
_vexa_dep_lib(dep::vorbisfile vorbisfile DEPENDS dep::vorbis)
_vexa_dep_lib(dep::vorbisenc vorbisenc DEPENDS dep::vorbis)
_vexa_dep_lib(dep::glew glew32 DEFINES GLEW_STATIC DEPENDS opengl32)
_vexa_dep_lib(dep::lua lua54)

# Header-only: stb_image / stb_image_write, and OpenAL's headers (the library
# itself is loaded at run time, see the music player).
add_library(dep::stb INTERFACE IMPORTED GLOBAL)
target_include_directories(dep::stb INTERFACE ${VEXA_DEPS_PREFIX}/include/stb)
add_library(dep::openal_headers INTERFACE IMPORTED GLOBAL)
target_include_directories(dep::openal_headers INTERFACE ${VEXA_DEPS_PREFIX}/include)
