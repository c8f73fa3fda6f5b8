# The desktop build's Bullet: built from Debian's source by scripts/build-bullet.sh, by the
# browser build's recipe, into the library cache; not Debian's binary libbullet, whose options
# and maths are the C library's. Under the target name a package would give.
set(_bullet_cache "$ENV{HANDHOLD_WEB_CACHE}")
if(NOT _bullet_cache)
  set(_bullet_cache "$ENV{HOME}/.cache/handhold-web")
endif()
set(HANDHOLD_BULLET_PREFIX "${_bullet_cache}/native" CACHE PATH
  "Bullet built for the desktop (scripts/build-bullet.sh)")
set(_bullet_lib "${HANDHOLD_BULLET_PREFIX}/lib")
if(NOT EXISTS "${_bullet_lib}/libLinearMath.a")
  message(FATAL_ERROR "no Bullet in ${HANDHOLD_BULLET_PREFIX}: run scripts/build-bullet.sh")
endif()
add_library(PkgConfig::BULLET INTERFACE IMPORTED)
set_target_properties(PkgConfig::BULLET PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${HANDHOLD_BULLET_PREFIX}/include/bullet"
  INTERFACE_LINK_LIBRARIES
    "${_bullet_lib}/libBulletDynamics.a;${_bullet_lib}/libBulletCollision.a;${_bullet_lib}/libLinearMath.a")
