// A virtual X server for the tests that open a real window.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>

namespace testsupport {

// The tool is on the PATH.
bool have(const std::string& tool);
// Asks `done` every 20 ms until it says yes or `limit` has passed; its
// last answer.
bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds limit);

// Starts Xvfb on a display it picks itself and tells through a pipe, so
// parallel tests never share one. Returns its process id (-1 when it
// could not be forked) and sets `display` to ":N", or to "" when the
// server did not say which display it took.
pid_t start_xvfb(std::string& display);

}  // namespace testsupport
