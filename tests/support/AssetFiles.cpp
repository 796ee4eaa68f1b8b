/*
 * Gives each asset a numbered file of its own, then reads it back through the gzip opener.
 */
#include "support/AssetFiles.h"

namespace TestSupport {

std::string AssetFiles::NewPath(std::string const& suffix)
{
    // The counter rises on each call whatever the suffix, so asset0.gz is followed by asset1.
    return m_Dir.File("asset" + std::to_string(m_Files++) + suffix);
}

std::unique_ptr<ZUtil::BinaryReader> AssetFiles::Open(AssetWriter::StreamWriter const& stream)
{
    std::string const path = NewPath(".gz");
    stream.SaveGzip(path);
    return ZUtil::BinaryReader::OpenGzipFile(path);
}

std::unique_ptr<ZUtil::BinaryReader> AssetFiles::OpenBytes(std::vector<unsigned char> const& fileBytes)
{
    std::string const path = NewPath("");
    AssetWriter::WriteFile(path, fileBytes);
    return ZUtil::BinaryReader::OpenGzipFile(path);
}

} // namespace TestSupport
