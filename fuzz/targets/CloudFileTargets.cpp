// The cloud folder's files: other games, sync tools and damaged disks write
// them. The input is one key's file, read through the store as the shell
// reads it at start, when polling and before a write.

#include "fuzz/FuzzEnvironment.h"
#include "fuzz/FuzzTargets.h"

#include "shell/cloud/CloudFile.h"
#include "shell/cloud/CloudStore.h"

namespace Fuzz {

namespace {

std::string const Key = "tobo-stats/1101/coin-count";

Bytes BytesOf(App::CloudValue const& value)
{
    std::string const text = App::FormatCloudFile(value);
    return Bytes(text.begin(), text.end());
}

} // namespace

bool RunCloudFile(std::uint8_t const* data, std::size_t size)
{
    Environment& environment = Environment::Get();
    std::string const folder = environment.FreshFolder("cloud");
    environment.WriteScratchFile("cloud/" + App::CloudFileName(Key), ToBytes(data, size));
    // Damaged files are refused with a log line, never an exception.
    App::CloudStore store(folder);
    std::vector<App::CloudValue> const values = store.Snapshot();
    store.StringForKey(Key);
    store.TakeExternalChanges();
    return !values.empty();
}

std::vector<Bytes> CloudFileSeeds()
{
    return {
        BytesOf({Key, "string", "12"}),
        BytesOf({Key, "string", ""}),
        BytesOf({Key, "string", std::string("two\nlines \xc3\xbc \0 end", 18)}),
        BytesOf({Key, "number", "12"}),
    };
}

} // namespace Fuzz
