# Cross toolchain for the mingw-w64 "-posix" compilers (std::thread needs the
# posix threading model). VEXA_ARCH selects i686 or x86_64; the presets set it.
set(CMAKE_SYSTEM_NAME Windows)
if(NOT VEXA_ARCH)
  set(VEXA_ARCH "$ENV{VEXA_ARCH}")
endif()
if(NOT VEXA_ARCH MATCHES "^(i686|x86_64)$")
  message(FATAL_ERROR "VEXA_ARCH must be i686 or x86_64 (got '${VEXA_ARCH}')")
endif()
set(CMAKE_SYSTEM_PROCESSOR ${VEXA_ARCH})
# try_compile projects re-read this file: hand them the same choices.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VEXA_ARCH VEXA_DEPS_ROOT)
set(_triple ${VEXA_ARCH}-w64-mingw32)

set(CMAKE_C_COMPILER   ${_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triple}-g++-posix)
set(CMAKE_RC_COMPILER  ${_triple}-windres)
set(CMAKE_AR           ${_triple}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB       ${_triple}-ranlib CACHE FILEPATH "")

# Dependencies cross-built by tools/setup.sh live in one prefix per architecture.
if(NOT VEXA_DEPS_ROOT)
  if(DEFINED ENV{VEXA_CACHE})
    set(VEXA_DEPS_ROOT "$ENV{VEXA_CACHE}/deps")
  else()
    set(VEXA_DEPS_ROOT "$ENV{HOME}/.cache/vexa-emberon/deps")
  endif()
endif()
set(VEXA_DEPS_PREFIX "${VEXA_DEPS_ROOT}/${VEXA_ARCH}" CACHE PATH "cross-built dependencies")

set(CMAKE_FIND_ROOT_PATH /usr/${_triple} ${VEXA_DEPS_PREFIX})
set(CMAKE_PREFIX_PATH ${VEXA_DEPS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything that runs a cross-built program (tests, gtest discovery, the
# asset checks) goes through Wine.
get_filename_component(_vexa_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${_vexa_root}/tools/wine-run")
