# Sourced by tools/package.sh and tools/test.sh: the CMake arguments of the build the Debian
# package is made from, so that the tests' Release build is that build and the package reuses it.
# Sets the array package_config; run from the source root (the flags map its path to ".").

# The flags Debian builds its own packages with: stack protector, fortified functions,
# read-only relocations bound at start-up. Not -g: CPack strips the programs, and debug
# information only slows the build the tests share (it never changes the code generated).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
export DEB_CFLAGS_MAINT_STRIP=-g DEB_CXXFLAGS_MAINT_STRIP=-g
package_config=(
  -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
  -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
)
