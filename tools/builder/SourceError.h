#pragma once

#include <stdexcept>
#include <string>

namespace Builder {

// A fault in a readable source: which file, which line (1-based; 0 when the
// fault belongs to the whole file) and what is wrong. what() reads
// "file:line: message", the form compilers use, so editors can jump to it.
class SourceError : public std::runtime_error {
public:
    SourceError(std::string file, int line, std::string message);

    std::string const& GetFile() const { return m_File; }
    int GetLine() const { return m_Line; }
    std::string const& GetMessage() const { return m_Message; }

private:
    std::string m_File;
    int m_Line;
    std::string m_Message;
};

} // namespace Builder
