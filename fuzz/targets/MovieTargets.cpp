// The movie reader: a movie file in the bundle is outside data. The input is
// decoded by the movie decoder in this process (the game runs the same code
// in the program rux-movie), shown by the shell's own player as the game
// shows its intro and cutscenes, and played to its end: pictures drawn,
// sound handed to OpenAL, the end reported.

#include "fuzz/FuzzEnvironment.h"
#include "fuzz/FuzzTargets.h"

#include "builder/MovieDamage.h"
#include "builder/Sample.h"
#include "builder/SampleMovies.h"
#include "shell/movie/library/MovieDecoder.h"
#include "shell/movie/MoviePlayer.h"
#include "util/RegularFile.h"

namespace Fuzz {

namespace {

// The clock steps a 30th of a second at a time, for at most a minute of
// movie: a movie ends by its stated length or a little past its sound, but
// both may be damaged at once.
constexpr double Step = 1.0 / 30.0;
constexpr int MaxSteps = 1800;

Bytes AsBytes(std::string const& text) { return Bytes(text.begin(), text.end()); }

std::string AsText(Bytes const& bytes) { return std::string(bytes.begin(), bytes.end()); }

} // namespace

bool RunMovie(std::uint8_t const* data, std::size_t size)
{
    Environment& environment = Environment::Get();
    std::string const path = environment.WriteScratchFile("movie.mp4", ToBytes(data, size));
    int const fd = ZUtil::OpenRegularFile(path);
    if (fd < 0) {
        return false;
    }
    std::unique_ptr<App::Movie> movie;
    try {
        movie = std::make_unique<App::MoviePlayer>(std::make_unique<App::MovieDecoder>(path, fd));
    } catch (App::MovieError const&) {
        return false;
    }
    for (int step = 0; step < MaxSteps && movie->Show(step * Step, 64, 64); ++step) {
    }
    return true;
}

// The sample game's movies, and the cutscene damaged in the ways movies
// have been found damaged: sound frames of another layout or rate, pictures
// stamped far ahead, at one time or going back, another codec's sound,
// empty packets, pictures that change size, sound tables running far past
// the pictures, an edit list of many edits, and no stated length, with sound
// or (a silent copy) without. Then the forms of the index a scan of the
// usual boxes would miss, at small counts: an edit list in a renamed,
// overlong or compressed index or in another box of the track, a frame table
// in another box of the track under edits of the whole track, a fragment
// claiming many pictures, a compressed index padded far, and one sound packet
// of many frames.
std::vector<Bytes> MovieSeeds()
{
    using namespace Builder::MovieDamage;
    Environment& environment = Environment::Get();
    Builder::SampleGame game = Builder::LoadSampleGame(std::string(RUX_SOURCE_DIR) + "/media");
    std::string const folder = environment.FreshFolder("movies");
    Builder::WriteMovies(game, folder);
    std::vector<Bytes> seeds;
    for (Builder::MovieSource const& movie : game.movies) {
        seeds.push_back(ReadWholeFile(folder + "/Media/Video/" + movie.file));
    }
    Builder::MovieSource smaller = game.movies.back();
    smaller.width /= 2;
    smaller.height /= 2;
    std::string const smallerPath = folder + "/smaller.mp4";
    Builder::WriteMovie(smallerPath, Builder::DrawMovie(smaller));
    Builder::MovieSource silent = smaller;
    silent.voices.clear();
    Builder::MovieContent const silentContent = Builder::DrawMovie(silent);
    std::string const silentPath = folder + "/silent.mp4";
    Builder::WriteMovie(silentPath, silentContent);
    std::string const silentMovie = AsText(ReadWholeFile(silentPath));

    std::string const cutscene = AsText(seeds.back());
    int const second = game.movies.back().fps; // a picture that starts a group, one second in
    std::string const edited = MillisecondEdits(cutscene, Track::Pictures, 200);
    std::string const frameTable = WholeTrackEdits(SoundFrameRepeated(cutscene, 3000), Track::Sound, 4);
    for (std::string const& damaged : {
             SoundFrameInStereo(cutscene, 0),
             SoundFrameInStereo(cutscene, 10),
             SoundFrameAtAnotherRate(cutscene, 0),
             SoundFrameAtAnotherRate(cutscene, 10),
             PictureSpacing(cutscene, 0x7fffffff),
             PictureSpacing(cutscene, 0),
             PictureSpacing(cutscene, 0xffffffff),
             SoundMarkedAs(cutscene, 0x40),
             SoundMarkedAs(cutscene, 0xdd),
             EmptyPacket(cutscene, Track::Pictures, 5),
             EmptyPacket(cutscene, Track::Sound, 3),
             PicturesResizedFrom(cutscene, second, AsText(ReadWholeFile(smallerPath))),
             WithoutEditLists(SoundFrameRepeated(cutscene, 20000)),
             MillisecondEdits(cutscene, Track::Pictures, 64),
             WithoutEditLists(WithoutStatedLength(PictureSpacing(cutscene, 0x7fffffff))),
             WithoutEditLists(WithoutStatedLength(PictureLasting(silentMovie, silentContent.frameCount - 1, 0x7fffffff))),
             IndexRenamed(edited, "hoov"),
             IndexRenamed(edited, "free"),
             IndexSizedToFileEnd(edited),
             IndexCompressed(edited),
             EditListIn(edited, Track::Pictures, "moof"),
             EditListIn(edited, Track::Pictures, "mvex"),
             EditListIn(edited, Track::Pictures, "traf"),
             EditListIn(edited, Track::Pictures, "tref"),
             FrameSizesIn(frameTable, Track::Sound, "tref"),
             FrameSizesIn(frameTable, Track::Sound, "moof"),
             FragmentClaiming(cutscene, Track::Pictures, 1000, false),
             IndexCompressed(cutscene, 1u << 20),
             SoundInOnePacket(cutscene, 2000),
         }) {
        seeds.push_back(AsBytes(damaged));
    }
    return seeds;
}

} // namespace Fuzz
