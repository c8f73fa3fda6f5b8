# The browser build (emcmake): the libraries come from the cache that scripts/build-web.sh
# fills (HANDHOLD_WEB_PREFIX), under the target names the desktop build gets from its
# packages, so the rest of the build does not tell the two apart.
set(HANDHOLD_WEB_PREFIX "" CACHE PATH "Libraries built for the browser (scripts/build-web.sh)")
if(NOT HANDHOLD_WEB_PREFIX OR NOT EXISTS "${HANDHOLD_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "HANDHOLD_WEB_PREFIX must name the library cache: run scripts/build-web.sh")
endif()

# The game catches errors (a bad save, a bad asset) and goes on. WebAssembly's own exceptions
# cost nothing until one is thrown; JavaScript's wrap every call that may throw.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
# Built for size, all but the maths: the first frame waits on the download. At -O3 the hot
# folders (physics, the frame, the climbing modes) were 42 kB more brotli; a headless frame
# costs about 1.5 to 2 times the CPU it did with them and Bullet at -O3 (docs/web.md), still a
# fraction of a millisecond on a desktop.
file(GLOB_RECURSE web_cold_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/*.cpp")
list(FILTER web_cold_sources EXCLUDE REGEX "/src/engine/maths/")
set_source_files_properties(${web_cold_sources} PROPERTIES COMPILE_OPTIONS -Os)
# Optimised across files at the link (LTO): 8 kB less, the link half a minute longer.
add_compile_options(-flto)
add_link_options(-flto)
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
  INTERFACE_LINK_LIBRARIES "${web_lib}/libhandhold-crypto.a")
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
# The game draws code points 32 to 255 only: the font is cut to those (a twentieth of its size),
# outlines unchanged, without the kerning and layout tables, which the game's text never reads,
# and packed at the path the game reads.
find_program(HANDHOLD_PYFTSUBSET pyftsubset REQUIRED)
set(web_font "${CMAKE_BINARY_DIR}/web-font/DejaVuSans.ttf")
add_custom_command(OUTPUT "${web_font}"
  COMMAND "${HANDHOLD_PYFTSUBSET}" "${HANDHOLD_WEB_FONT}" --unicodes=U+0020-00FF
    "--layout-features=" "--drop-tables+=GDEF,GPOS,GSUB,MATH" --no-hinting "--output-file=${web_font}"
  DEPENDS "${HANDHOLD_WEB_FONT}" VERBATIM)

find_package(Python3 REQUIRED COMPONENTS Interpreter)
# The sounds come in a package of their own, which the page fetches after the first frame;
# the title plays none.
set(web_sounds_data "${CMAKE_BINARY_DIR}/handhold-sounds.data")
set(web_sounds_js "${CMAKE_BINARY_DIR}/handhold-sounds.js")
file(GLOB web_sound_files CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/assets/sounds/*")
add_custom_command(OUTPUT "${web_sounds_data}" "${web_sounds_js}"
  COMMAND "${Python3_EXECUTABLE}" "${EMSCRIPTEN_ROOT_PATH}/tools/file_packager.py"
    handhold-sounds.data "--preload" "${CMAKE_SOURCE_DIR}/assets/sounds@/assets/sounds"
    "--js-output=${web_sounds_js}"
  WORKING_DIRECTORY "${CMAKE_BINARY_DIR}"
  DEPENDS ${web_sound_files} VERBATIM)
add_custom_target(web_packages DEPENDS "${web_font}" "${web_sounds_data}" "${web_sounds_js}")

# The page (web/) fetches handhold.js, handhold.wasm and handhold.data (what the title needs:
# scenes, levels, textures, the font), and handhold-sounds.data once the title shows. The
# replays are for tests and stay out.
function(handhold_web_executable target)
  add_dependencies(${target} web_packages)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${web_font}")
  target_link_options(${target} PRIVATE
    # Not FULL_ES3: its emulation of client-side arrays asks the context for its element buffer
    # on every vertex-array bind, and the renderer keeps every array in buffers.
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
    # A page only (no code for node or a shell), the browser's own UTF-8 decoder, and the
    # smaller allocator (a steady frame allocates nothing).
    -sENVIRONMENT=web -sTEXTDECODER=2 -sMALLOC=emmalloc
    # The renderer uses WebGL 2's core only: no turning on of every extension the browser has
    # when the context is made (a sixth of the start's time on a slow phone).
    -sGL_SUPPORT_AUTOMATIC_ENABLE_EXTENSIONS=0
    # The link's own optimisation (binaryen's) for size too.
    -Os
    -sMINIFY_HTML=0
    -sEXPORTED_RUNTIME_METHODS=[FS,ENV,addRunDependency,removeRunDependency,ccall,FS_createPath,FS_createDataFile]
    "--exclude-file=*/replays" "--exclude-file=*/sounds"
    "--preload-file=${CMAKE_SOURCE_DIR}/assets@/assets"
    "--preload-file=${web_font}@${HANDHOLD_WEB_FONT}")
endfunction()
