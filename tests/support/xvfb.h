// A virtual X server for the tests that open a real window.
#pragma once

#include <sys/types.h>

#include <string>

namespace testsupport {

// Starts Xvfb on a display it picks itself and tells through a pipe, so
// parallel tests never share one. Returns its process id (-1 when it
// could not be forked) and sets `display` to ":N", or to "" when the
// server did not say which display it took.
pid_t start_xvfb(std::string& display);

}  // namespace testsupport
