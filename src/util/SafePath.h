#pragma once

#include <optional>
#include <string>

namespace ZUtil {

// A file name read from data, joined under its folder only when it stays
// there: no empty name, no absolute path, no ".." component, no NUL byte.
// folder ends with "/"; empty when the name would leave it.
std::optional<std::string> JoinUnder(std::string const& folder, std::string const& fileName);

} // namespace ZUtil
