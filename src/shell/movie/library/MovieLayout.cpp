#include "shell/movie/library/MovieLayout.h"

#include "shell/movie/library/MovieFile.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

namespace App {

namespace {

// A game movie's index holds some forty boxes, an edit or two in each edit
// list and some forty frames (pictures and sound) to a second of movie. The
// caps leave room for other writers' habits and for movies of many minutes,
// not for work that would hold a frame: FFmpeg's time grows faster than the
// count of edits in a list, and it indexes a track's frames once for each of
// its edits.
constexpr int MaxBoxes = 1024;
constexpr std::uint64_t MaxEdits = 64;
constexpr std::uint64_t MaxIndexEntries = 1 << 17;
// Far deeper than a game movie's boxes go (six).
constexpr int MaxDepth = 16;

// The boxes made of boxes that FFmpeg reads a track's index from.
constexpr std::array<std::string_view, 8> Containers = {"moov", "trak", "edts", "mdia", "minf", "stbl", "dinf", "udta"};

std::uint64_t ReadBig(std::string const& bytes, std::size_t at, std::size_t count)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

class LayoutScan {
public:
    explicit LayoutScan(MovieFile const& file) : m_File(file) {}

    std::string Fault()
    {
        Walk(0, m_File.GetSize(), 0);
        // Tables outside any track are counted as a track of their own.
        CloseTrack(Track{});
        return m_Fault;
    }

private:
    // What a track asks FFmpeg to index.
    struct Track {
        std::uint64_t frames = 0;
        std::uint64_t edits = 0;
    };

    // The boxes from `from` up to `to`, one after another.
    void Walk(std::uint64_t from, std::uint64_t to, int depth);
    void Look(std::string const& type, std::uint64_t body, std::uint64_t end, int depth);
    // A table's count of entries, after its version and flags and `skip` bytes more.
    std::uint64_t CountAt(std::uint64_t body, std::uint64_t skip) const;
    void CountEdits(std::uint64_t body);
    // Adds the track's index to the movie's and goes back to the one around it.
    void CloseTrack(Track outer);

    MovieFile const& m_File;
    int m_Boxes = 0;
    Track m_Track;
    std::uint64_t m_IndexEntries = 0;
    std::string m_Fault;
};

void LayoutScan::Walk(std::uint64_t from, std::uint64_t to, int depth)
{
    for (std::uint64_t at = from; m_Fault.empty() && at < to && to - at >= 8;) {
        if (++m_Boxes > MaxBoxes) {
            m_Fault = "it holds more than " + std::to_string(MaxBoxes) + " boxes (a game movie about 40)";
            return;
        }
        std::string const header = m_File.ReadAt(at, 16);
        if (header.size() < 8) {
            return;
        }
        std::uint64_t size = ReadBig(header, 0, 4);
        std::uint64_t body = at + 8;
        if (size == 1 && header.size() == 16) {
            size = ReadBig(header, 8, 8);
            body = at + 16;
        } else if (size == 0) {
            size = to - at;
        }
        // As FFmpeg reads them: a box too short for its header ends the
        // list, one too long is cut at its parent's end.
        if (size < body - at || body > to) {
            return;
        }
        std::uint64_t const end = size > to - at ? to : at + size;
        Look(header.substr(4, 4), body, end, depth);
        at = end;
    }
}

void LayoutScan::Look(std::string const& type, std::uint64_t body, std::uint64_t end, int depth)
{
    if (type == "elst") {
        CountEdits(body);
    } else if (type == "stsz" || type == "stz2") {
        // The frames' common size (or the width of each size) comes first.
        m_Track.frames += CountAt(body, 4);
    } else if (depth < MaxDepth && std::find(Containers.begin(), Containers.end(), type) != Containers.end()) {
        Track const outer = type == "trak" ? std::exchange(m_Track, Track{}) : m_Track;
        Walk(body, end, depth + 1);
        if (type == "trak") {
            CloseTrack(outer);
        }
    }
}

std::uint64_t LayoutScan::CountAt(std::uint64_t body, std::uint64_t skip) const
{
    std::string const count = m_File.ReadAt(body + 4 + skip, 4);
    return count.size() == 4 ? ReadBig(count, 0, 4) : 0;
}

void LayoutScan::CountEdits(std::uint64_t body)
{
    std::uint64_t const edits = CountAt(body, 0);
    m_Track.edits += edits;
    if (edits > MaxEdits) {
        m_Fault = "an edit list holds " + std::to_string(edits) + " edits (a game movie's at most " +
                  std::to_string(MaxEdits) + ")";
    }
}

void LayoutScan::CloseTrack(Track outer)
{
    m_IndexEntries += m_Track.frames * std::max<std::uint64_t>(m_Track.edits, 1);
    m_Track = outer;
    if (m_Fault.empty() && m_IndexEntries > MaxIndexEntries) {
        m_Fault = "its index takes " + std::to_string(m_IndexEntries) +
                  " entries, a track's frames once for each of its edits (a game movie's at most " +
                  std::to_string(MaxIndexEntries) + ")";
    }
}

} // namespace

std::string MovieLayoutFault(MovieFile const& file) { return LayoutScan(file).Fault(); }

} // namespace App
