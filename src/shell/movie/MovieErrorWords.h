#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace App {

// What the movie decoder program writes on its standard error, kept as it
// comes within a bound, however much it writes: its first and last
// KeptBytes, and how many bytes between them were left out. (Its loader's
// words about a library it cannot load fill a line or two.)
class MovieErrorWords {
public:
    static constexpr std::size_t KeptBytes = 256; // at each end

    void Add(char const* bytes, std::size_t count);
    // What it wrote, as it wrote it (outside text), trailing blanks and line
    // ends dropped: whole, or its start and end around a note of the bytes left
    // out. Empty when it wrote nothing.
    std::string Said() const;

private:
    std::string m_First;
    std::string m_Last;
    std::uint64_t m_Total = 0;
};

} // namespace App
