// Reads a large file of object records through the asset reader and prints
// the decompressed throughput. A plain timing harness, not a test.
#include "assetwriter/ObjectRecordWriter.h"
#include "game/objects/ObjectData.h"
#include "util/BinaryReader.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Writes synthetic object records into an in-memory stream until it reaches a target size, saves
// that as a gzip file in the temporary directory, then times reading each one back as game object
// data. Only the record count links the two halves, so the reading loop must make exactly as many
// reads as there were writes.
AssetWriter::ObjectRecord MakeRecord(std::uint64_t id)
{
    AssetWriter::ObjectRecord record;
    record.id = id;
    record.classId = id % 97;
    record.zIndex = static_cast<std::int32_t>(id % 11);
    record.bounds[2] = static_cast<float>(id % 640);
    record.bounds[3] = static_cast<float>(id % 480);
    record.properties = {{"name", "object" + std::to_string(id)}, {"speed", "2.5"}, {"tint", "rgba(255,128,0,0.5)"}};
    record.behaviours = {
        {id * 3, "RuxPlayerBehaviour", {{"jumpHeight", "120"}, {"maxSpeed", "300.0"}}},
        {id * 3 + 1, "FollowObjectBehaviour", {{"offsetX", "0"}, {"offsetY", "40"}}},
        {id * 3 + 2, "CirclePhysicsBehaviour", {{"radius", "16"}, {"friction", "0.4"}, {"density", "1"}}},
    };
    return record;
}

} // namespace

int main()
{
    std::size_t const targetBytes = 48u * 1024u * 1024u;
    AssetWriter::StreamWriter stream;
    AssetWriter::ObjectRecordWriter writer(stream);
    std::uint32_t count = 0;
    // The size is tested before each write, so the stream ends at or just past 48 MiB, with the
    // last record whole.
    while (stream.GetBytes().size() < targetBytes) {
        writer.Write(MakeRecord(count++));
    }
    auto const path = std::filesystem::temp_directory_path() /
                      ("rux-bench-asset-reader-" + std::to_string(getpid()) + ".gz");
    auto const compressed = stream.ToGzip();
    AssetWriter::WriteFile(path.string(), compressed);

    // Building and compressing are already done; the clock covers opening the file and parsing.
    auto const start = std::chrono::steady_clock::now();
    auto reader = ZUtil::BinaryReader::OpenGzipFile(path.string());
    std::uint64_t checksum = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        App::ObjectData const data(*reader);
        // Using the parsed values keeps the work observable. Three records read back intact give
        // ids 0+1+2 plus three behaviours each, 12.
        checksum += data.GetId() + data.GetBehaviours().size();
    }
    std::chrono::duration<double> const elapsed = std::chrono::steady_clock::now() - start;
    std::filesystem::remove(path);

    // Throughput is based on the uncompressed stream size, not the size on disk.
    double const megabytes = static_cast<double>(stream.GetBytes().size()) / (1024.0 * 1024.0);
    std::printf("asset reader: %u object records, %.1f MB decompressed (%.1f MB on disk) in %.3f s: %.1f MB/s "
                "(checksum %llu)\n",
                count, megabytes, static_cast<double>(compressed.size()) / (1024.0 * 1024.0),
                elapsed.count(), megabytes / elapsed.count(), static_cast<unsigned long long>(checksum));
    return 0;
}
