# The browser build (emcmake): the libraries come from the cache that scripts/build-web.sh
# fills (HANDHOLD_WEB_PREFIX), under the target names the desktop build gets from its
# packages, so the rest of the build does not tell the two apart.
set(HANDHOLD_WEB_PREFIX "" CACHE PATH "Libraries built for the browser (scripts/build-web.sh)")
if(NOT HANDHOLD_WEB_PREFIX OR NOT EXISTS "${HANDHOLD_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "HANDHOLD_WEB_PREFIX must name the library cache: run scripts/build-web.sh")
endif()

# JavaScript exceptions: the game catches errors (a bad save, a bad asset) and goes on.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# The coroutine header of this libc++ warns that it is deprecated; there is no other.
add_compile_options(-Wno-deprecated-experimental-coroutine)
# The C++20 pieces this libc++ lacks, for every C++ file.
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${CMAKE_SOURCE_DIR}/src/engine/platform/web_libcxx.h>")

function(handhold_web_library name)
  add_library(${name} INTERFACE IMPORTED)
  if(ARGN)
    set_target_properties(${name} PROPERTIES ${ARGN})
  endif()
endfunction()

set(web_include "${HANDHOLD_WEB_PREFIX}/include")
set(web_lib "${HANDHOLD_WEB_PREFIX}/lib")
handhold_web_library(SDL2::SDL2
  INTERFACE_INCLUDE_DIRECTORIES "${web_include}/SDL2"
  INTERFACE_LINK_LIBRARIES "${web_lib}/libSDL2.a")
handhold_web_library(PkgConfig::BULLET INTERFACE_INCLUDE_DIRECTORIES "${web_include}/bullet")
# A list, which the helper's arguments would split.
set_property(TARGET PkgConfig::BULLET PROPERTY INTERFACE_LINK_LIBRARIES
  "${web_lib}/libBulletDynamics.a" "${web_lib}/libBulletCollision.a" "${web_lib}/libLinearMath.a")
handhold_web_library(OpenSSL::Crypto
  INTERFACE_INCLUDE_DIRECTORIES "${web_include}"
  INTERFACE_LINK_LIBRARIES "${web_lib}/libcrypto.a")
handhold_web_library(ZLIB::ZLIB
  INTERFACE_INCLUDE_DIRECTORIES "${web_include}"
  INTERFACE_LINK_LIBRARIES "${web_lib}/libz.a")
# Emscripten brings GL ES and EGL itself.
handhold_web_library(PkgConfig::GLES)
handhold_web_library(PkgConfig::EGL)
handhold_web_library(Threads::Threads)
# Header-only; only its own folder, since the host's /usr/include would shadow the browser's
# C library.
set(web_json "${CMAKE_BINARY_DIR}/web-include")
file(MAKE_DIRECTORY "${web_json}")
file(CREATE_LINK /usr/include/nlohmann "${web_json}/nlohmann" SYMBOLIC)
handhold_web_library(nlohmann_json::nlohmann_json
  INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${web_json}"
  INTERFACE_INCLUDE_DIRECTORIES "${web_json}")

set(HANDHOLD_WEB_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)

# The page (web/) loads handhold.js, which fetches handhold.wasm and handhold.data (the assets
# and the font, at the paths the game reads on the desktop).
function(handhold_web_executable target)
  target_link_options(${target} PRIVATE
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sFULL_ES3
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
    -sMINIFY_HTML=0
    -sEXPORTED_RUNTIME_METHODS=[FS,ENV,addRunDependency,removeRunDependency,ccall]
    -lidbfs.js
    # SDL's audio calls these from its own JavaScript, which the linker cannot see. From a
    # file: their names start with a dollar sign, which a shell would take.
    "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/cmake/web-library-funcs.json"
    "--preload-file=${CMAKE_SOURCE_DIR}/assets@/assets"
    "--preload-file=${HANDHOLD_WEB_FONT}@${HANDHOLD_WEB_FONT}")
endfunction()
