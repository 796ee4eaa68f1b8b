// The program takes the place of no function of the libraries it uses: what
// it defines for other objects to call is none of Xlib's, xcb's, SDL's, GL's
// or EGL's, so each library runs as its own authors wrote it, however it is
// loaded (linked, or opened at run time as a bundled SDL opens Xlib).
#include "ProcessHelpers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

namespace {

TEST(ProgramSymbolsTest, TheProgramDefinesNoFunctionOfItsGraphicsLibraries)
{
    std::string const nm = ShellTest::FindProgram("nm");
    if (nm.empty()) {
        GTEST_SKIP() << "nm is not installed (Debian package binutils, which g++ brings)";
    }
    std::string const program = std::string(RUX_BINARY_DIR) + "/src/rux";
    ASSERT_TRUE(ShellTest::fs::exists(program));
    FILE* const listing = ::popen((nm + " -D --defined-only --format=posix '" + program + "'").c_str(), "r");
    ASSERT_NE(listing, nullptr);
    // Xlib's names (XOpenDisplay, _XReply), xcb's, SDL's, GL's, GLX's, EGL's.
    std::regex const library(R"(^(_?X[A-Za-z]|xcb_|SDL_|_?glX?[A-Z]|GLX|egl[A-Z]|_glapi))");
    std::string defined;
    int symbols = 0;
    char line[4096];
    while (std::fgets(line, sizeof line, listing) != nullptr) {
        std::string const name = std::string(line).substr(0, std::string(line).find(' '));
        ++symbols;
        if (std::regex_search(name, library)) {
            defined += name + "\n";
        }
    }
    EXPECT_EQ(::pclose(listing), 0);
    EXPECT_GT(symbols, 0) << "nm listed nothing";
    EXPECT_EQ(defined, "") << "the program defines these library functions";
}

} // namespace
