/*
 * Turns the loaded sample game into the Media tree of a bundle. BuildBundle loads the sources
 * once, then passes the same unchanged game and one staging root to a writer for each kind of
 * asset, and moves the finished Media folder into place at the end. The font, sample and music
 * writers create their own subfolder first, so they do not depend on one another's order.
 */
#include "builder/Bundle.h"

#include "builder/Art.h"
#include "builder/SampleMovies.h"
#include "builder/Synth.h"

#include "assetwriter/AnimationSetWriter.h"
#include "assetwriter/SoundWriter.h"

#include <filesystem>
#include <stdexcept>

namespace Builder {

namespace fs = std::filesystem;

void WriteAnimationSets(SampleGame const& game, std::string const& bundleDir)
{
    for (auto const& [id, art] : game.AnimationSets()) {
        AssetWriter::SaveAnimationSet(bundleDir, id, DrawArt(art));
    }
}

void WriteFonts(std::string const& fontDir, std::string const& bundleDir)
{
    fs::path const out = fs::path(bundleDir) / "Media" / "Font";
    fs::create_directories(out);
    int copied = 0;
    for (auto const& entry : fs::directory_iterator(fontDir)) {
        if (entry.path().extension() == ".ttf") {
            fs::copy_file(entry.path(), out / entry.path().filename(), fs::copy_options::update_existing);
            // Counts the fonts found, not the files copied: update_existing skips a target that is
            // already as new, and a rerun must not look like a missing font package.
            ++copied;
        }
    }
    if (copied == 0) {
        throw std::runtime_error("no Vera fonts in " + fontDir + " (install ttf-bitstream-vera)");
    }
}

void WriteSamples(SampleGame const& game, std::string const& bundleDir)
{
    fs::path const out = fs::path(bundleDir) / "Media" / "Samples";
    fs::create_directories(out);
    for (SampleSource const& sample : game.samples) {
        AssetWriter::WriteSoundFile((out / sample.file).string(), AssetWriter::SoundFormat::Wav, 1, SynthRate,
                                    RenderSample(sample.voices));
    }
}

void WriteMusic(SampleGame const& game, std::string const& bundleDir)
{
    fs::path const out = fs::path(bundleDir) / "Media" / "Music";
    fs::create_directories(out);
    for (MusicSource const& music : game.music) {
        AssetWriter::WriteSoundFile((out / music.file).string(), AssetWriter::SoundFormat::OggVorbis, 1, SynthRate,
                                    RenderMusic(music));
    }
}

// The bundle is written beside the old one and swapped in whole, so a
// failed build leaves the last good bundle and no files of removed levels
// or sounds linger.
void BuildBundle(BundleOptions const& options)
{
    // Loaded before anything here touches the disk, so an exception from it leaves the bundle
    // folder as it was.
    SampleGame const game = LoadSampleGame(options.mediaDir);
    fs::path const staging = fs::path(options.bundleDir) / ".building";
    // A build that threw midway leaves its staging folder behind; its files must not mix with the
    // new ones.
    fs::remove_all(staging);
    std::string const root = staging.string();
    WriteAnimationSets(game, root);
    WriteFonts(options.fontDir, root);
    WriteSamples(game, root);
    WriteMusic(game, root);
    WriteMovies(game, root);
    WriteLevels(game, root);
    WriteProject(game, root);
    fs::path const media = fs::path(options.bundleDir) / "Media";
    // A rename cannot replace a folder that still has files in it, so the old Media goes first.
    fs::remove_all(media);
    fs::rename(staging / "Media", media);
    fs::remove_all(staging);
}

} // namespace Builder
