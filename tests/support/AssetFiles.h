#pragma once

#include "support/TempDir.h"

#include "assetwriter/StreamWriter.h"
#include "util/BinaryReader.h"

#include <memory>
#include <string>
#include <vector>

namespace TestSupport {

// Writes streams as files in a temporary folder and opens readers on them,
// through the same gzip path that the game's assets take.
class AssetFiles {
public:
    // Saves the stream as a gzip file and opens it.
    std::unique_ptr<ZUtil::BinaryReader> Open(AssetWriter::StreamWriter const& stream);
    // Saves the bytes as they are (damaged or not gzip at all) and opens them.
    std::unique_ptr<ZUtil::BinaryReader> OpenBytes(std::vector<unsigned char> const& fileBytes);
    // A fresh path in the folder.
    std::string NewPath(std::string const& suffix);

private:
    TempDir m_Dir;
    int m_Files = 0;
};

} // namespace TestSupport
