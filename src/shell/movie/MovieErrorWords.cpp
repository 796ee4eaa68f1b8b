/*
 * Splits the incoming bytes between a head that fills once and a tail that slides, while a running
 * total tells how many fell between the two.
 */
#include "shell/movie/MovieErrorWords.h"

#include <algorithm>

namespace App {

namespace {

std::string WithoutTrailingBlanks(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

} // namespace

void MovieErrorWords::Add(char const* bytes, std::size_t count)
{
    m_Total += count;
    std::size_t const first = std::min(count, KeptBytes - m_First.size());
    m_First.append(bytes, first);
    bytes += first;
    count -= first;
    std::size_t const last = std::min(count, KeptBytes);
    // A first call of 300 bytes puts 256 in the head and 44 here; a next one of 1000 appends its
    // final 256, and the erase below drops those 44.
    m_Last.append(bytes + count - last, last);
    if (m_Last.size() > KeptBytes) {
        m_Last.erase(0, m_Last.size() - KeptBytes);
    }
}

std::string MovieErrorWords::Said() const
{
    std::uint64_t const left = m_Total - m_First.size() - m_Last.size();
    if (left == 0) {
        return WithoutTrailingBlanks(m_First + m_Last);
    }
    std::string said = m_First + " ... (" + std::to_string(left) + " bytes left out)";
    if (std::string const last = WithoutTrailingBlanks(m_Last); !last.empty()) {
        said += " ... " + last;
    }
    return said;
}

} // namespace App
