// What the decoder writes on its standard error, kept within a bound
// however it comes: whole up to twice the bytes kept at each end, past that
// its first and last bytes around the count of those left out, as written.
#include "shell/movie/MovieErrorWords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

constexpr std::size_t Kept = App::MovieErrorWords::KeptBytes;

std::string Said(std::string const& written, std::size_t piece)
{
    App::MovieErrorWords words;
    for (std::size_t at = 0; at < written.size(); at += piece) {
        std::size_t const count = std::min(piece, written.size() - at);
        words.Add(written.data() + at, count);
    }
    return words.Said();
}

TEST(MovieErrorWords, KeepsItsFirstAndLastBytesAndSaysHowManyWereLeftOut)
{
    std::string const both(2 * Kept, 'a');
    struct Case {
        std::string written;
        std::string said;
    };
    for (Case const& c : {
             Case{"", ""},
             Case{"cannot load\x1b[2J\n\n", "cannot load\x1b[2J"},
             Case{both, both},
             Case{"<" + both + ">\n", "<" + std::string(Kept - 1, 'a') + " ... (3 bytes left out) ... " +
                                          std::string(Kept - 2, 'a') + ">"},
             Case{both + std::string(Kept, '\n'), std::string(Kept, 'a') + " ... (256 bytes left out)"},
         }) {
        for (std::size_t const piece : {std::size_t{1}, std::size_t{7}, c.written.size() + 1}) {
            SCOPED_TRACE(testing::Message() << c.written.size() << " bytes in pieces of " << piece);
            EXPECT_EQ(Said(c.written, piece), c.said);
        }
    }
}

} // namespace
