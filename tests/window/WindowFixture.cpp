// The window tests' fixture, compiled once, with its meta-object, for every
// theme that uses it.
#include "WindowFixture.h"
