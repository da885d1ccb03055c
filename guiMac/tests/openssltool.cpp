// The messaging library's openssl command-line runner, built into this test binary too.
#include "rovazuz2a/tests/openssltool.cpp"
