#pragma once

#include "builder/Sample.h"

#include "assetwriter/LevelWriter.h"

#include <string>

namespace Builder {

struct BundleOptions {
    std::string mediaDir;  // the readable sources
    std::string bundleDir; // the folder that will hold Media/
    std::string fontDir = "/usr/share/fonts/truetype/ttf-bitstream-vera";
};

// Reads the sources and writes the whole bundle: animation sets, fonts,
// samples, music, the project file and the levels. Source faults throw
// SourceError; faults writing the output throw std::runtime_error.
void BuildBundle(BundleOptions const& options);

// The parts, for tests.
void WriteAnimationSets(SampleGame const& game, std::string const& bundleDir);
void WriteFonts(std::string const& fontDir, std::string const& bundleDir);
void WriteSamples(SampleGame const& game, std::string const& bundleDir);
void WriteMusic(SampleGame const& game, std::string const& bundleDir);
// The level stream of one level, as WriteLevels saves it.
AssetWriter::LevelRecord MakeLevelRecord(LevelSource const& level);
void WriteLevels(SampleGame const& game, std::string const& bundleDir);
void WriteProject(SampleGame const& game, std::string const& bundleDir);

} // namespace Builder
