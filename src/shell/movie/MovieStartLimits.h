#pragma once

#include <string>

namespace App {

// What could not be done for the movie decoder (`what`: making its process,
// a thread, a channel) with the system's word for `error`, after the limit
// that refused it where one did: "its decoder cannot be started: the
// process limit (ulimit -u) of this user is reached: 22 (Resource
// temporarily unavailable)".
std::string StartFailure(std::string const& what, int error);

} // namespace App
