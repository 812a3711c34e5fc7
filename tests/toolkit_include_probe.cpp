// Compiled as program code by a test that expects the build to fail here.
#include <xcb/xcb.h>
