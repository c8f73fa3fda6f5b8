# Sourced by scripts/build-bullet.sh (the desktop build) and scripts/build-web.sh (the browser
# build): the one recipe for Bullet, so that both builds simulate with the same code. Debian's
# source package, single precision, its three core libraries, the floating-point options of
# cmake/float-options.txt, and btScalar.h's transcendental functions sent to the game's own
# maths (cmake/bullet-own-maths.py), which the program links in.

bullet_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# What a cached build must match to be reused, beside the source and the compiler.
bullet_recipe_id() {
  echo "bullet-2 float=[$(cat "$bullet_root/cmake/float-options.txt")]" \
    "maths=$(sha256sum "$bullet_root/cmake/bullet-own-maths.py" | cut -c1-16)" \
    "recipe=$(sha256sum "$bullet_root/scripts/bullet-recipe.sh" | cut -c1-16)"
}

# bullet_build CMAKE_WRAPPER SOURCE WORK PREFIX JOBS [BUILD_TYPE]: CMAKE_WRAPPER is "" for the
# desktop, emcmake for the browser; BUILD_TYPE is CMake's (Release unless given). Leaves lib*.a
# in PREFIX/lib and the headers in PREFIX/include/bullet. The optimisation level changes no
# result: without contraction or fast-math every operation rounds as IEEE says at any level.
bullet_build() {
  local wrapper=$1 src=$2 work=$3 prefix=$4 jobs=$5 build_type=${6:-Release} flags
  flags=$(cat "$bullet_root/cmake/float-options.txt")
  rm -rf "$work" && mkdir -p "$work"
  cp -a "$src/." "$work/src"
  python3 "$bullet_root/cmake/bullet-own-maths.py" "$work/src"
  # Bullet's configure step talks a lot; its log is shown only when it fails.
  # shellcheck disable=SC2086 # the wrapper is one word or none
  $wrapper cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
    -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF \
    -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DBUILD_BULLET3=OFF -DUSE_DOUBLE_PRECISION=OFF \
    -DUSE_GLUT=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF -DINSTALL_LIBS=OFF >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log" >&2; return 1; }
  ninja -C "$work/build" -j "$jobs" BulletDynamics BulletCollision LinearMath >/dev/null
  mkdir -p "$prefix/lib"
  rm -rf "$prefix/include/bullet" && mkdir -p "$prefix/include/bullet"
  find "$work/build" -name 'lib*.a' -exec cp {} "$prefix/lib/" \;
  (cd "$work/src/src" && find . -name '*.h' -exec cp --parents {} "$prefix/include/bullet/" \;)
}
