#include "shell/movie/library/MovieDecoding.h"

#include <dlfcn.h>

#include <exception>
#include <filesystem>
#include <mutex>
#include <utility>

namespace App {

namespace {

using OpenFunction = IMovieDecoder* (*)(char const* path);

constexpr char const* LibraryFile = "librux-movie.so";
constexpr char const* EntryName = "rux_open_movie_decoder";

// One load of the library, unloaded when its last user goes.
class Library {
public:
    Library(void* handle, OpenFunction open) : m_Handle(handle), m_Open(open) {}
    ~Library() { dlclose(m_Handle); }
    Library(Library const&) = delete;
    Library& operator=(Library const&) = delete;

    OpenFunction Open() const { return m_Open; }

private:
    void* m_Handle;
    OpenFunction m_Open;
};

std::mutex g_LibraryMutex;
std::weak_ptr<Library> g_Library;

// Beside the program first, as a game is shipped; then where the build put
// it, for programs run from elsewhere in the build tree (tests, benchmarks).
std::vector<std::string> LibraryCandidates()
{
    std::vector<std::string> candidates;
    std::error_code error;
    std::filesystem::path const self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        candidates.push_back((self.parent_path() / LibraryFile).string());
    }
#ifdef RUX_MOVIE_LIBRARY
    candidates.emplace_back(RUX_MOVIE_LIBRARY);
#endif
    return candidates;
}

std::shared_ptr<Library> LoadLibrary()
{
    std::lock_guard lock(g_LibraryMutex);
    if (auto library = g_Library.lock()) {
        return library;
    }
    int flags = RTLD_NOW | RTLD_LOCAL;
#ifdef RUX_SANITIZED
    // The leak checker cannot look into an unloaded library: what FFmpeg
    // keeps for the whole process would be reported as lost.
    flags |= RTLD_NODELETE;
#endif
    std::string reasons;
    for (std::string const& candidate : LibraryCandidates()) {
        if (!std::filesystem::exists(candidate)) {
            continue;
        }
        void* const handle = dlopen(candidate.c_str(), flags);
        if (handle == nullptr) {
            char const* const reason = dlerror();
            reasons += std::string(reasons.empty() ? "" : "; ") + (reason != nullptr ? reason : candidate);
            continue;
        }
        auto const open = reinterpret_cast<OpenFunction>(dlsym(handle, EntryName));
        if (open == nullptr) {
            reasons += std::string(reasons.empty() ? "" : "; ") + candidate + " has no " + EntryName;
            dlclose(handle);
            continue;
        }
        auto library = std::make_shared<Library>(handle, open);
        g_Library = library;
        return library;
    }
    throw MovieError("Movies cannot be played: the movie library " + std::string(LibraryFile) +
                     (reasons.empty() ? " was not found" : " did not load (" + reasons + ")"));
}

// A decoder of the library that keeps the library loaded while it lives.
class LoadedDecoder final : public IMovieDecoder {
public:
    LoadedDecoder(std::shared_ptr<Library> library, std::unique_ptr<IMovieDecoder> decoder)
        : m_Library(std::move(library))
        , m_Decoder(std::move(decoder))
    {
    }

    bool AdvanceTo(double seconds) override { return m_Decoder->AdvanceTo(seconds); }
    MoviePicture const& GetPicture() const override { return m_Decoder->GetPicture(); }
    bool HasEnded(double seconds) const override { return m_Decoder->HasEnded(seconds); }
    bool HasSound() const override { return m_Decoder->HasSound(); }
    int GetSampleRate() const override { return m_Decoder->GetSampleRate(); }
    int GetChannels() const override { return m_Decoder->GetChannels(); }
    std::vector<std::int16_t> TakeSound(std::size_t maxSamples) override { return m_Decoder->TakeSound(maxSamples); }
    std::vector<std::string> TakeNotices() override { return m_Decoder->TakeNotices(); }

private:
    std::shared_ptr<Library> m_Library; // first made, last gone: the decoder's code is in it
    std::unique_ptr<IMovieDecoder> m_Decoder;
};

} // namespace

std::unique_ptr<IMovieDecoder> OpenMovieDecoder(std::string const& path)
{
    std::shared_ptr<Library> const library = LoadLibrary();
    std::unique_ptr<IMovieDecoder> decoder;
    try {
        decoder.reset(library->Open()(path.c_str()));
    } catch (std::exception const& error) {
        // Thrown again from here: the library's exception object must not
        // outlive the library, which goes when this function returns.
        throw MovieError(error.what());
    }
    return std::make_unique<LoadedDecoder>(library, std::move(decoder));
}

} // namespace App
