// rux-movie GAME_PID: decodes one movie for the game whose process id is
// GAME_PID, which started it with the movie file, its requests, the answers'
// pipe and the shared picture memory on the descriptors MovieMessages names.
// FFmpeg is loaded here and never in the game. The game starts it with no
// privileges to gain, no capabilities and an environment of its own; its
// standard output goes nowhere (the game's output is its log), and its
// standard error, which the game reads as it comes and prints should it
// end, only until it confines itself: all it has to say goes through the
// answers' pipe. It confines itself (MovieConfinement) and says so before
// it reads a request. It ends when the game closes its requests, and is
// killed when the game ends, however that happens.
#include "shell/movie/library/MovieConfinement.h"
#include "shell/movie/library/MovieMessages.h"
#include "shell/movie/library/MovieService.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef RUX_SANITIZED
// The game watches this program's resident size against its limit: the
// address sanitizer's store of freed memory, which a long movie would fill
// to 256 MB of pictures freed long ago, is kept small, so that the size is
// the decoder's own.
// An allocation past the decoder's memory is refused at once, as the
// address-space limit of other builds refuses it, not found by the game's
// watch only once its pages are touched (slowly, by the sanitizer).
// A fault it finds ends the program as a crash does (its environment is its
// own: the options of the game's never reach it).
extern "C" char const* __asan_default_options()
{
    static_assert(App::MovieMessages::DecoderMemoryBytes == std::size_t{256} << 20, "the limit below");
    return "quarantine_size_mb=16:max_allocation_size_mb=256:allocator_may_return_null=1:abort_on_error=1";
}
// The leak checker's look at the program as it exits stops it from a
// process of its own, which the confined decoder may not start.
extern "C" int __lsan_is_turned_off() { return 1; }
#endif

int main(int argc, char** argv)
{
    char* end = nullptr;
    long const game = argc == 2 ? std::strtol(argv[1], &end, 10) : 0;
    if (argc != 2 || *end != '\0' || game < 1) {
        std::fprintf(stderr, "usage: rux-movie GAME_PID (the game starts it)\n");
        return 2;
    }
    // Killed with the game. A game that ended before this line left the
    // program another parent, and nothing to decode for. A game that is
    // process 1 of its pid namespace (a container's first) can leave none:
    // its end ends every process of the namespace, so a parent numbered 1
    // there is the game.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) {
        std::perror("rux-movie: it cannot be tied to the game's end");
        return 2;
    }
    if (pid_t const parent = ::getppid(); parent != static_cast<pid_t>(game)) {
        std::fprintf(stderr, "rux-movie: its parent is process %d, not the game (%ld)\n", static_cast<int>(parent),
                     game);
        return 2;
    }
    return App::ServeMovie([] {
        // Its loader and start are over: nothing more reaches the game's
        // reading of its standard error, which it no longer needs.
        if (::dup2(STDOUT_FILENO, STDERR_FILENO) != STDERR_FILENO) {
            return std::string("its standard error cannot be closed");
        }
        return App::ConfineMovieDecoder();
    });
}
