// Targets for the databases of the documents folder: the persistent
// dictionary and the achievements store. A player may copy, sync or damage
// these files; the input is the whole database file.

#include "fuzz/FuzzEnvironment.h"
#include "fuzz/FuzzTargets.h"

#include "persistence/Achievements.h"
#include "persistence/PersistentData.h"
#include "persistence/SQLite3Exception.h"

namespace Fuzz {

namespace {

// Both names must match the files that the stores open in the folder they are given. With another
// name the input would lie unread beside a new database.
std::string const DictionaryFile = "persistent-data.db";
std::string const AchievementsFile = "achievements-data.db";

// Puts the input into the scratch folder "documents" and returns that folder for a store to open.
// The name given to FreshFolder and the start of the file path must stay the same.
std::string DocumentsWith(std::string const& fileName, std::uint8_t const* data, std::size_t size)
{
    Environment& environment = Environment::Get();
    std::string const folder = environment.FreshFolder("documents");
    environment.WriteScratchFile("documents/" + fileName, ToBytes(data, size));
    return folder;
}

} // namespace

bool RunPersistentData(std::uint8_t const* data, std::size_t size)
{
    std::string const folder = DocumentsWith(DictionaryFile, data, size);
    try {
        // Opening reads every row; a merge and a push use the rest.
        App::PersistentData dictionary(folder);
        dictionary.GetFloat("volume", 1.0f);
        // Against the unchanged seed this merge meets both cases: "volume" is already stored
        // there, "key-1" is new.
        dictionary.Merge({{"key-1", "1"}, {"volume", "0.5"}});
        App::PersistentData::Pairs pending;
        dictionary.TakePending(pending);
        dictionary.Commit();
        return true;
    } catch (SQLite3::SQLite3Exception const&) {
        return false;
    }
}

std::vector<Bytes> PersistentDataSeeds()
{
    std::string const folder = Environment::Get().FreshFolder("dictionary-seed");
    {
        // The inner scope destroys the dictionary before its file is read back, so the seed is
        // taken from a closed database.
        App::PersistentData dictionary(folder);
        // The four entries differ in value type and in conflict rule, so the seed has a row of
        // each combination used here.
        dictionary.SetFloat("volume", 0.8f, App::OnConflict::MaxFloat, true);
        dictionary.SetInt("world1.level1.coins", 12, App::OnConflict::MaxInt, true);
        dictionary.SetBool("music", true, App::OnConflict::BoolOr, false);
        dictionary.SetString("player", "rux", App::OnConflict::None, true);
        dictionary.Commit();
    }
    return {ReadWholeFile(folder + "/" + DictionaryFile)};
}

bool RunAchievements(std::uint8_t const* data, std::size_t size)
{
    std::string const folder = DocumentsWith(AchievementsFile, data, size);
    try {
        App::Achievements store(nullptr, folder, [] {});
        App::Achievements::Names names;
        App::Achievements::Scores scores;
        // Asked before Report adds anything, so the answer comes from what the input file held.
        store.GetPending(names, scores, true);
        store.Report({"world1goal"}, {{"world1jumps", 5}});
        return true;
    } catch (SQLite3::SQLite3Exception const&) {
        return false;
    }
}

std::vector<Bytes> AchievementsSeeds()
{
    std::string const folder = Environment::Get().FreshFolder("achievements-seed");
    {
        App::Achievements store(nullptr, folder, [] {});
        store.Report({"world1goal", "allcoins"}, {{"world1jumps", 5}, {"world2time", 300}});
        // Marks one of the two achievements, so the seed holds one in each state, marked and still
        // unmarked.
        store.MarkAchievementReported("allcoins");
    }
    return {ReadWholeFile(folder + "/" + AchievementsFile)};
}

} // namespace Fuzz
