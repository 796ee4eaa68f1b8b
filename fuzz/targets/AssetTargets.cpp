// Targets for the asset files a bundle holds: animation sets, textures,
// texture groups, fonts and sounds.

#include "fuzz/FuzzEnvironment.h"
#include "fuzz/FuzzTargets.h"

#include "assetwriter/AnimationSetWriter.h"
#include "assetwriter/ProjectWriter.h"
#include "assetwriter/SoundWriter.h"
#include "assetwriter/StreamWriter.h"
#include "assetwriter/TextureWriter.h"
#include "audio/SoundFile.h"
#include "engine/renderer/Font.h"
#include "engine/renderer/OpenGLESTexture2D.h"
#include "game/level/AnimationSet.h"
#include "game/level/Project.h"
#include "game/level/ProjectFormat.h"
#include "util/BinaryReader.h"
#include "util/Exceptions.h"


namespace Fuzz {

namespace {

// OpenGL's own enumerant values, written out as plain numbers because the texture writer and the
// records take them as std::uint32_t.
constexpr std::uint32_t Rgba = 0x1908;
constexpr std::uint32_t Rgb = 0x1907;
constexpr std::uint32_t UnsignedByte = 0x1401;
constexpr std::uint32_t UnsignedShort565 = 0x8363;

// Builds a square texture record filled with one colour. The pixel must have as many bytes as
// format and pixelType call for: four for Rgba with UnsignedByte, three for Rgb with UnsignedByte,
// two for UnsignedShort565.
AssetWriter::TextureRecord SolidTexture(std::uint32_t format, std::uint32_t pixelType, std::uint32_t size,
                                        std::vector<unsigned char> const& pixel, int levels)
{
    AssetWriter::TextureRecord texture;
    texture.width = size;
    texture.height = size;
    texture.format = format;
    texture.pixelType = pixelType;
    for (int level = 0; level < levels; ++level) {
        // Each level halves the side, and the floor of 1 keeps it from reaching zero: size 8 with
        // 4 levels gives 8, 4, 2 and 1, and a fifth level would be 1 again.
        std::uint32_t const side = std::max<std::uint32_t>(1, size >> level);
        texture.levels.push_back(AssetWriter::SolidLevel(format, pixelType, side, side, pixel));
    }
    return texture;
}

std::vector<AssetWriter::TextureRecord> SampleTextures()
{
    // Three pixel layouts, and both kinds of level list: the first texture has its 4 by 4 level
    // alone, while the other two go down to 1 by 1 (8, 4, 2, 1 and 2, 1).
    return {SolidTexture(Rgba, UnsignedByte, 4, {200, 0, 0, 255}, 1),
            SolidTexture(Rgb, UnsignedByte, 8, {0, 200, 0}, 4),
            SolidTexture(Rgb, UnsignedShort565, 2, {0x1f, 0x00}, 2)};
}

// The animation-set reader opens its file by path under the bundle.
std::string const AnimationSetPath = "Media/Anims/fuzz.panims";
std::string const FontPath = "Media/Fuzz/fuzz.ttf";
// Texture groups are read by the project, from its folder of groups.
std::string const TextureGroupFile = "fuzz.ptex";
std::string const GroupProjectPath = "Media/fuzz-groups.pproject";

// True when read() succeeds, false when it throws what the texture reader
// promises (an animation set passes its textures' errors on).
template <typename Read>
bool ReadsOrRefusesAsATexture(Read read)
{
    // These three types count as a refusal and give false. An exception of another type passes
    // through here and through LLVMFuzzerTestOneInput, which has no handler either, so it ends the
    // fuzzing process as a finding.
    try {
        read();
        return true;
    } catch (ZUtil::DataException const&) {
        return false;
    } catch (ZUtil::NotSupportedException const&) {
        return false;
    } catch (ZUtil::OpenGLESException const&) {
        return false;
    }
}

} // namespace

bool RunAnimationSet(std::uint8_t const* data, std::size_t size)
{
    Environment& environment = Environment::Get();
    // The input is the content before compression. Compressing it here lets changed bytes reach
    // the animation-set reader instead of failing gzip's checksum, and it is why the seeds are
    // returned uncompressed.
    environment.WriteBundleFile(AnimationSetPath, AssetWriter::GzipCompress(ToBytes(data, size)));
    return ReadsOrRefusesAsATexture([] {
        App::AnimationSet const set(AnimationSetPath);
        // "walk" is a clip of the seed, so the unchanged seed has a match to find. The lookups
        // stay inside the lambda so that what they throw is judged like an error of the load.
        set.FindAnimation("walk");
        set.GetTexture(0);
    });
}

std::vector<Bytes> AnimationSetSeeds()
{
    AssetWriter::AnimationSetRecord set;
    set.textures = SampleTextures();
    set.clips = {AssetWriter::AnimationClipRecord{10, "walk", 10,
                                                  {AssetWriter::FullFrame(0, 1), AssetWriter::FullFrame(1, 2)}, {}},
                 AssetWriter::AnimationClipRecord{11, "idle", 5, {AssetWriter::FullFrame(2, 1)}, {}}};
    AssetWriter::StreamWriter stream;
    AssetWriter::WriteAnimationSet(stream, set);
    return {BytesOf(stream)};
}

bool RunTexture(std::uint8_t const* data, std::size_t size)
{
    // The result is dropped: the call is made so that the environment is set up before the texture
    // is built.
    Environment::Get();
    auto reader = MemoryReader(data, size);
    return ReadsOrRefusesAsATexture([&reader] { ZRenderer::OpenGLESTexture2D const texture(*reader); });
}

std::vector<Bytes> TextureSeeds()
{
    std::vector<Bytes> seeds;
    // One seed for each sample, written bare, because RunTexture hands its input straight to the
    // texture constructor with no gzip layer between.
    for (AssetWriter::TextureRecord const& texture : SampleTextures()) {
        AssetWriter::StreamWriter stream;
        AssetWriter::WriteTexture(stream, texture);
        seeds.push_back(BytesOf(stream));
    }
    return seeds;
}

// One project reads every group: made once, it stays with the environment.
App::Project& GroupProject(Environment& environment)
{
    // Weak, so that this static does not own the project. While the environment holds it, lock()
    // finds it; once it is gone, lock() gives null and the code below makes a new one.
    static std::weak_ptr<App::Project> current;
    if (std::shared_ptr<App::Project> project = current.lock()) {
        return *project;
    }
    AssetWriter::StreamWriter stream;
    AssetWriter::WriteProject(stream, AssetWriter::ProjectFile{});
    environment.WriteBundleFile(GroupProjectPath, AssetWriter::GzipCompress(BytesOf(stream)));
    auto project = std::make_shared<App::Project>(nullptr, GroupProjectPath);
    // This has to come before the return: the local shared_ptr ends with the function, and without
    // another owner the returned reference would dangle.
    environment.Keep(project);
    current = project;
    return *project;
}

bool RunTextureGroup(std::uint8_t const* data, std::size_t size)
{
    Environment& environment = Environment::Get();
    App::Project& project = GroupProject(environment);
    // substr(1) cuts the first character of the folder constant, giving a path relative to the
    // bundle like the others here. GetTextureGroup below gets the bare file name, so the file must
    // lie in that folder.
    environment.WriteBundleFile(std::string(App::ProjectFormat::TextureGroupsFolder).substr(1) + TextureGroupFile,
                                AssetWriter::GzipCompress(ToBytes(data, size)));
    // A new key each time: the project reads a group once per key.
    static std::uint64_t run = 0;
    std::string const key = "fuzz-" + std::to_string(++run);
    return ReadsOrRefusesAsATexture([&] { project.GetTextureGroup(key, TextureGroupFile); });
}

std::vector<Bytes> TextureGroupSeeds()
{
    AssetWriter::StreamWriter stream;
    AssetWriter::WriteTextureGroup(stream, SampleTextures());
    // A group with no textures, so that the corpus also starts from the zero-count case.
    AssetWriter::StreamWriter empty;
    AssetWriter::WriteTextureGroup(empty, {});
    return {BytesOf(stream), BytesOf(empty)};
}

bool RunFont(std::uint8_t const* data, std::size_t size)
{
    Environment& environment = Environment::Get();
    // Written without gzip, unlike the other bundle files here: the font loader gets the input
    // bytes as they are.
    environment.WriteBundleFile(FontPath, ToBytes(data, size));
    try {
        // Not through the cache: every input is a new face under the same name.
        ZEngine::Font const font(FontPath, 12, ZEngine::Font::DefaultCharacterSet);
        // Measuring is inside the try as well, so an error met only when the text's glyphs are
        // needed is also a refusal.
        font.MeasureText("Score: 100");
        return true;
    } catch (ZUtil::InvalidDataException const&) {
        return false;
    } catch (ZUtil::FreeTypeException const&) {
        return false;
    }
}

std::vector<Bytes> FontSeeds()
{
    // No writer of ours makes fonts; the game's own faces are the seeds.
    std::string const folder = "/usr/share/fonts/truetype/ttf-bitstream-vera/";
    // Read by absolute path from the machine's installed fonts, so making these seeds depends on
    // both files being there.
    return {ReadWholeFile(folder + "Vera.ttf"), ReadWholeFile(folder + "VeraMoBd.ttf")};
}

bool RunSound(std::uint8_t const* data, std::size_t size)
{
    // The decoder takes a path, so the input goes through a file. Its name is the same for WAV,
    // Ogg Vorbis and FLAC data and gives no hint of the format.
    std::string const path = Environment::Get().WriteScratchFile("fuzz.sound", ToBytes(data, size));
    try {
        ZAudio::DecodedSound const sound = ZAudio::DecodeSoundSample(path);
        return true;
    } catch (ZUtil::InvalidDataException const&) {
        return false;
    } catch (ZUtil::NotSupportedException const&) {
        return false;
    } catch (ZUtil::InvalidOperationException const&) {
        return false;
    }
}

std::vector<Bytes> SoundSeeds()
{
    Environment& environment = Environment::Get();
    std::string const folder = environment.FreshFolder("sound-seeds");
    std::vector<Bytes> seeds;
    int index = 0;
    // Three formats by two channel counts make six seeds, from seed0 (WAV, one channel) to seed5
    // (FLAC, two channels).
    for (auto format : {AssetWriter::SoundFormat::Wav, AssetWriter::SoundFormat::OggVorbis,
                        AssetWriter::SoundFormat::Flac}) {
        for (int channels : {1, 2}) {
            std::string const path = folder + "/seed" + std::to_string(index++);
            AssetWriter::WriteSoundFile(path, format, channels, 22050, 600);
            seeds.push_back(ReadWholeFile(path));
        }
    }
    return seeds;
}

} // namespace Fuzz
