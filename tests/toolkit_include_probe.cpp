// Compiled as program code by tests that expect the build to stop at the named header's
// poisoned #error.
#include PROBED_HEADER
