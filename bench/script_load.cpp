// Reads a script of 300,000 lines written in frame order and written
// backwards, and prints how long each took: the two should be alike. A plain
// timing harness, not a test.
#include "shell/script/InputScript.h"

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>

namespace {

constexpr int LineCount = 300000;

double SecondsToParse(std::string const& text, std::size_t& events)
{
    std::istringstream in(text);
    auto const start = std::chrono::steady_clock::now();
    events = App::InputScript::Parse(in, "bench.txt").GetEvents().size();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main()
{
    std::string forwards;
    std::string backwards;
    for (int i = 0; i < LineCount; ++i) {
        forwards += std::to_string(i / 2) + (i % 2 == 0 ? " key a down\n" : " key a up\n");
        int const j = LineCount - 1 - i;
        backwards += std::to_string(j / 2) + (i % 2 == 0 ? " key a down\n" : " key a up\n");
    }
    std::size_t events = 0;
    double const inOrder = SecondsToParse(forwards, events);
    std::printf("script load: %zu events in frame order in %.3f s\n", events, inOrder);
    double const reversed = SecondsToParse(backwards, events);
    std::printf("script load: %zu events written backwards in %.3f s\n", events, reversed);
    return 0;
}
