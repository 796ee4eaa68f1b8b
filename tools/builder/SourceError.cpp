/*
 * Builds the what() text, leaving out the line number when it is not positive.
 */
#include "builder/SourceError.h"

#include <utility>

namespace Builder {

namespace {
std::string Describe(std::string const& file, int line, std::string const& message)
{
    return line > 0 ? file + ":" + std::to_string(line) + ": " + message : file + ": " + message;
}
} // namespace

// The base is initialised first, so Describe reads the strings before they are moved from.
SourceError::SourceError(std::string file, int line, std::string message)
    : std::runtime_error(Describe(file, line, message)), m_File(std::move(file)), m_Line(line),
      m_Message(std::move(message))
{
}

} // namespace Builder
