// Every family of keys the game stores, written by the game's own code and
// then met by values from the cloud: statistics keep the better value and
// send a local winner back; settings, key bindings and "last-world" belong
// to this device, are never pushed and never replaced.

#include "MenuScene.h"

#include "game/level/LevelProgress.h"
#include "persistence/PersistentData.h"

#include <algorithm>
#include <cmath>
#include <optional>

using namespace MenuTests;

namespace {

constexpr std::uint64_t Sound = 5, Comments = 6, Turbo = 7, Scheme = 8, LeftKey = 9;
constexpr std::uint64_t Options = 20, Played = 30, Next = 31;

class StoredKeyPoliciesTest : public MenuScene {
protected:
    void SetUp() override
    {
        LevelRecord options = Screen(Options);
        Place(options, Button(Sound, b2Vec2(100, 250), "SFXToggleBehaviour"));
        Place(options, Button(Comments, b2Vec2(100, 200), "DeveloperCommentsToggleBehaviour"));
        Place(options, Button(Turbo, b2Vec2(100, 150), "TurboToggleBehaviour"));
        Place(options, Button(Scheme, b2Vec2(300, 250), "ControlSchemeButton"));
        Place(options, Button(LeftKey, b2Vec2(300, 150), "ControlsKeyButton", {{"key", "left"}, {"index", "0"}}));
        AddLevel(options);
        AddLevel(Screen(Played, {{"toboWorld", "2"}, {"toboLevel", "1"}, {"nextLevel", std::to_string(Next)}}));
        AddLevel(Screen(Next, {{"toboWorld", "3"}, {"toboLevel", "1"}}));
    }

    App::PersistentData& Data() { return m_Project->GetPersistentData(); }
    bool TakenForPush(std::string const& key)
    {
        App::PersistentData::Pairs pending;
        Data().TakePending(pending);
        return std::any_of(pending.begin(), pending.end(), [&](auto const& pair) { return pair.first == key; });
    }
    float Stored(std::string const& key) { return Data().GetFloat(key, std::nanf("")); }
};

} // namespace

TEST_F(StoredKeyPoliciesTest, EachKeyFamilyTheGameWritesMergesAndIsPushedByItsPolicy)
{
    Open();
    Go(Played);
    App::LevelProgress::RecordCompletion(Level(), 4, 12, false, true);
    Go(Options);
    Tap(100, 250); // sound off
    Tap(100, 200); // comments on
    Tap(100, 150); // turbo on
    Tap(300, 250); // the next control scheme
    Input()->SetFocus(Find<App::Actor>(LeftKey));
    PressKey("x");
    Run(3);
    PressKey("a"); // a new key for steering left

    // For each key: what the cloud may send that is worse and better than
    // the stored value (none where no such value exists), and whether the
    // key is shared through the cloud at all.
    struct Row {
        std::string key;
        std::optional<std::string> worse;
        std::optional<std::string> better;
        bool shared;
    };
    std::string const played = "tobo-stats/" + std::to_string(Played);
    std::string const next = "tobo-stats/" + std::to_string(Next);
    std::vector<Row> const rows = {
        {played + "/unlocked", "0", std::nullopt, true},
        {played + "/finished", "0", std::nullopt, true},
        {played + "/version-finished", "0", "2", true},
        {played + "/coin-count", "3", "9", true},
        {played + "/jump-count", "20", "7", true},
        {played + "/got-salamander", std::nullopt, "1", true},
        {next + "/unlocked", "0", std::nullopt, true},
        {next + "/finished", std::nullopt, "1", true},
        {"last-world", "1", "9", false},
        {"sound-volume", "1", "0.5", false},
        {"developer-comments", "0", std::nullopt, false},
        {"turbo-mode", "0", std::nullopt, false},
        {"control-scheme", "4", "2", false},
        {"input/left/0/type", "0", "2", false},
        {"input/left/0/key", "0", "120", false},
    };

    App::PersistentData::Pairs written;
    Data().TakePending(written);
    for (Row const& row : rows) {
        SCOPED_TRACE(row.key);
        float const local = Stored(row.key);
        ASSERT_FALSE(std::isnan(local)) << "the game wrote no such key";
        bool const pushed =
            std::any_of(written.begin(), written.end(), [&](auto const& pair) { return pair.first == row.key; });
        EXPECT_EQ(pushed, row.shared) << "as written";

        if (row.worse) {
            Data().Merge({{row.key, *row.worse}});
            EXPECT_EQ(Stored(row.key), local) << "a worse value received";
            EXPECT_EQ(TakenForPush(row.key), row.shared) << "the local winner goes back to the cloud";
        }
        if (row.better) {
            Data().Merge({{row.key, *row.better}});
            EXPECT_EQ(Stored(row.key), row.shared ? std::stof(*row.better) : local) << "a better value received";
            EXPECT_FALSE(TakenForPush(row.key)) << "a received winner is not sent back";
        }
    }
}
