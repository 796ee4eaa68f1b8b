#pragma once

// Menu levels read from files through a real project: a project whose input
// helper is template 700 (an actor carrying the helper), actors
// whose animation sets hold every look the menus use, the Vera fonts, and a
// screen of 480 by 320 pixels that the levels' cameras see one to one.

#include "assetwriter/AnimationSetWriter.h"
#include "assetwriter/LevelWriter.h"
#include "assetwriter/ProjectWriter.h"
#include "engine/core/BufferedKeyboardInput.h"
#include "engine/core/Engine.h"
#include "game/behaviours/GameBehaviours.h"
#include "game/level/BehaviourRegistry.h"
#include "game/level/LevelLayer.h"
#include "game/level/LevelTask.h"
#include "game/level/Project.h"
#include "game/objects/Actor.h"
#include "game/objects/TextObject.h"
#include "game/ui/ButtonBaseBehaviour.h"
#include "game/ui/InputHelper.h"
#include "game/ui/ScreenKind.h"
#include "game/ui/WorldSelectController.h"
#include "support/ProjectFixture.h"
#include "util/FourCC.h"
#include "util/TimeStep.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace MenuTests {

using AssetWriter::BehaviourRecord;
using AssetWriter::LevelObjectEntry;
using AssetWriter::LevelRecord;
using AssetWriter::ObjectRecord;
using Props = std::map<std::string, std::string>;

inline constexpr std::uint64_t HelperTemplate = 700;
// Every actor class from 10 to 29 has the full set of looks.
inline constexpr std::uint64_t ButtonClass = 10;
inline constexpr std::uint64_t FirstClass = 10;
inline constexpr std::uint64_t LastClass = 29;
inline constexpr float FrameSeconds = 1.0f / 60.0f;
inline constexpr char const* Looks[] = {"up",   "down",   "disabled", "upToDown", "downToUp", "upOn",
                                        "downOn", "upOff", "downOff",  "on",       "off",      "best"};

// A button that counts its presses, for the base's rules.
class CountingButton : public App::ButtonBaseBehaviour {
public:
    using ButtonBaseBehaviour::ButtonBaseBehaviour;
    int presses = 0;

protected:
    void OnPressed() override { ++presses; }
};

inline ObjectRecord Object(std::uint64_t id, std::uint64_t type, std::uint64_t classId, b2Vec2 centre, b2Vec2 size,
                           std::vector<BehaviourRecord> behaviours = {}, Props properties = {})
{
    ObjectRecord record;
    record.id = id;
    record.type = type;
    record.classId = classId;
    record.bounds[0] = centre.x - size.x / 2;
    record.bounds[1] = centre.y - size.y / 2;
    record.bounds[2] = centre.x + size.x / 2;
    record.bounds[3] = centre.y + size.y / 2;
    record.behaviours = std::move(behaviours);
    record.properties = std::move(properties);
    return record;
}

// A 64 by 32 actor of the button class with one behaviour.
inline ObjectRecord Button(std::uint64_t id, b2Vec2 centre, std::string const& className, Props properties = {})
{
    return Object(id, App::ObjectType::Actor, ButtonClass, centre, b2Vec2(64, 32),
                  {BehaviourRecord{1, className, std::move(properties)}});
}

inline ObjectRecord Text(std::uint64_t id, b2Vec2 centre)
{
    return Object(id, App::ObjectType::TextObject, 0, centre, b2Vec2(40, 20), {}, {{"text", "-"}});
}

// A level of 480 by 320 with layers 1 (play), 2 (results), 3 (HUD) and 4
// (pause menu) and a camera at its centre on layer 1; objects on layer 1
// unless placed otherwise.
inline LevelRecord Screen(std::uint64_t id, Props properties = {})
{
    LevelRecord level;
    level.id = id;
    level.properties = std::move(properties);
    for (std::uint64_t layer : {1, 2, 3, 4}) {
        AssetWriter::LevelLayerRecord record;
        record.id = layer;
        record.clipped = 0;
        level.layers.push_back(record);
    }
    level.objects.push_back(LevelObjectEntry{Object(1, App::ObjectType::Camera, 0, b2Vec2(240, 160), b2Vec2(2, 2)), 1});
    return level;
}

inline void Place(LevelRecord& level, ObjectRecord const& record, std::uint64_t layer = 1)
{
    level.objects.push_back(LevelObjectEntry{record, layer});
}

// Object ids of GameLevel.
namespace Ids {
inline constexpr std::uint64_t Results = 30, CoinCount = 31, CoinTotal = 32, JumpCount = 33, JumpTarget = 34,
                               JumpCaption = 35, Salamander = 36, Title = 37, Hero = 38, Continue = 39, Restart = 40;
inline constexpr std::uint64_t Hud = 50, HudMenu = 51;
inline constexpr std::uint64_t Pause = 60, Background = 61, PauseRestart = 62;
} // namespace Ids

// A game level of world 1 with the results screen on layer 2, the HUD (and
// its menu button) on layer 3 and the pause menu on layer 4.
inline LevelRecord GameLevel(std::uint64_t id, Props properties)
{
    LevelRecord level = Screen(id, std::move(properties));
    using namespace Ids;
    Place(level,
          Object(Results, App::ObjectType::Actor, ButtonClass, b2Vec2(240, 300), b2Vec2(8, 8),
                 {BehaviourRecord{1, "LevelCompleteController",
                                  {{"diamondCount", "31"}, {"diamondMax", "32"}, {"jumpCount", "33"},
                                   {"jumpPar", "34"}, {"jumpParCaption", "35"}, {"salamanderCheck", "36"},
                                   {"stageClear", "37"}, {"tobo", "38"}, {"initialFocus", "39"}}}}),
          2);
    for (std::uint64_t text : {CoinCount, CoinTotal, JumpCount, JumpTarget, JumpCaption}) {
        Place(level, Text(text, b2Vec2(100 + 50 * static_cast<float>(text - CoinCount), 200)), 2);
    }
    Place(level, Object(Salamander, App::ObjectType::Actor, ButtonClass, b2Vec2(400, 200), b2Vec2(16, 16)), 2);
    Place(level, Object(Title, App::ObjectType::Actor, ButtonClass, b2Vec2(240, 260), b2Vec2(200, 40)), 2);
    Place(level, Object(Hero, App::ObjectType::Actor, ButtonClass, b2Vec2(60, 60), b2Vec2(32, 32)), 2);
    Place(level, Button(Continue, b2Vec2(300, 100), "LevelCompleteContinueButton", {{"focusLeft", "40"}}), 2);
    Place(level, Button(Restart, b2Vec2(180, 100), "LevelCompleteRestartButton", {{"focusRight", "39"}}), 2);
    Place(level, Object(Hud, App::ObjectType::Actor, ButtonClass, b2Vec2(20, 300), b2Vec2(8, 8),
                        {BehaviourRecord{1, "HUDController", {}}}),
          3);
    Place(level, Button(HudMenu, b2Vec2(440, 290), "HUDMenuBehaviour"), 3);
    Place(level, Object(Pause, App::ObjectType::Actor, ButtonClass, b2Vec2(240, 280), b2Vec2(8, 8),
                        {BehaviourRecord{1, "PauseMenuController", {{"background", "61"}, {"initialFocus", "62"}}}}),
          4);
    Place(level, Object(Background, App::ObjectType::Actor, ButtonClass, b2Vec2(0, 0), b2Vec2(10, 10)), 4);
    Place(level, Button(PauseRestart, b2Vec2(240, 160), "PauseRestartBehaviour"), 4);
    return level;
}

// The properties of game level `number` of world 1, with its next level and
// its level select.
inline Props GameLevelProperties(int number, std::uint64_t next, std::uint64_t levelSelect, int coins, int par)
{
    Props properties = {{"toboWorld", "1"},
                        {"toboLevel", std::to_string(number)},
                        {"toboMaxCoins", std::to_string(coins)},
                        {"nextLevel", std::to_string(next)},
                        {"levelSelect", std::to_string(levelSelect)}};
    if (par > 0) {
        properties["toboJumpPar"] = std::to_string(par);
    }
    return properties;
}

class MenuScene : public TestSupport::ProjectTest {
protected:
    MenuScene()
    {
        std::filesystem::create_directory_symlink("/usr/share/fonts/truetype/ttf-bitstream-vera",
                                                  m_Bundle.Path() / "Media/Font");
        AssetWriter::AnimationSetRecord set;
        std::uint64_t clipId = 1;
        for (char const* look : Looks) {
            set.clips.push_back(AssetWriter::AnimationClipRecord{clipId++, look, 10, {}, {}});
        }
        for (std::uint64_t id = FirstClass; id <= LastClass; ++id) {
            AssetWriter::SaveAnimationSet(BundlePath(), id, set);
        }
        AssetWriter::SaveAnimationSet(BundlePath(), HelperTemplate, set);
        AssetWriter::SaveAnimationSet(BundlePath(), 0, set);
        ObjectRecord helper;
        helper.type = App::ObjectType::Actor;
        helper.classId = HelperTemplate;
        helper.behaviours = {BehaviourRecord{1, "InputHelper", {}}};
        project.properties = {{"inputHelper", "700"}, {"version", "1.0"}};
        project.templates = {helper};
    }

    ~MenuScene() override { App::SetScreenKind(0); }

    // A level of the project: its file, and its entry with the same properties.
    void AddLevel(LevelRecord const& level)
    {
        std::string const name = "level" + std::to_string(level.id) + ".plevel";
        AssetWriter::StreamWriter stream;
        AssetWriter::WriteLevel(stream, level);
        WriteBundleFile("Media/Levels/" + name, stream);
        project.levels.push_back(AssetWriter::ProjectLevel{level.id, name, level.properties});
    }

    // Writes and opens the project, with the game's behaviours and the
    // counting button, and starts it (the fade task; no start level).
    App::Project& Open()
    {
        WriteProject(project);
        App::Project& opened = OpenProject();
        App::RegisterGameBehaviours(opened.GetBehaviourRegistry());
        opened.GetBehaviourRegistry().Register<CountingButton>("CountingButton");
        opened.Start();
        // The fade task joins the task list at the next frame; a change asked
        // for before then would be dropped when it starts.
        Run(1);
        return opened;
    }

    // Changes to the level at once and runs until it is the running level.
    App::LevelTask& Go(std::uint64_t levelId)
    {
        m_Project->LoadLevel(levelId, true, 0.0f, 0.0f, App::Project::Colour(0, 0, 0, 1));
        for (int i = 0; i < 10 && !IsRunning(levelId); ++i) {
            Run(1);
        }
        EXPECT_TRUE(IsRunning(levelId)) << "level " << levelId;
        // The level's first frame takes its snapshot, and the frame after
        // runs a single step; tests start after both.
        Run(2);
        if (!IsRunning(levelId)) {
            throw std::runtime_error("level " + std::to_string(levelId) + " did not load");
        }
        return *m_Project->GetCurrentLevel();
    }
    bool IsRunning(std::uint64_t levelId) const
    {
        auto level = m_Project->GetCurrentLevel();
        return level && level->GetLevelId() == levelId;
    }
    App::LevelTask& Level() { return *m_Project->GetCurrentLevel(); }

    // Engine frames: the task manager (fade and level), then the inputs roll.
    void Run(int frames, float seconds = FrameSeconds)
    {
        for (int i = 0; i < frames; ++i) {
            m_Engine.Update(ZUtil::TimeStep(1, seconds, seconds));
        }
    }

    template <typename T>
    std::shared_ptr<T> Find(std::uint64_t objectId)
    {
        return Level().FindObject<T>(objectId);
    }
    template <typename T>
    std::shared_ptr<T> BehaviourOf(std::uint64_t objectId)
    {
        auto object = Level().FindObject<App::IObject>(objectId);
        if (!object) {
            return nullptr;
        }
        for (auto const& behaviour : object->GetBehaviours()) {
            if (auto match = std::dynamic_pointer_cast<T>(behaviour)) {
                return match;
            }
        }
        return nullptr;
    }
    std::shared_ptr<App::InputHelper> Input() { return App::InputHelper::FindOrSpawn(Level()); }
    std::string LookOf(std::uint64_t actorId)
    {
        auto actor = Find<App::Actor>(actorId);
        auto const& current = actor ? actor->GetCurrentAnimation() : nullptr;
        for (char const* look : Looks) {
            if (current && actor->GetAnimationInstance(look, look) == current) {
                return look;
            }
        }
        return current ? "?" : "";
    }

    // Touches in world units of a level whose camera sees the screen one to one.
    void TouchDown(float x, float y, std::uint64_t touch = 1) { m_Engine.PointerPressed(touch, x, 320 - y, 0); }
    void TouchMove(float x, float y, std::uint64_t touch = 1) { m_Engine.PointerMoved(touch, x, 320 - y, 0); }
    void TouchUp(float x, float y, std::uint64_t touch = 1) { m_Engine.PointerReleased(touch, x, 320 - y, 0); }
    // A tap: down for one frame, up the next.
    void Tap(float x, float y)
    {
        TouchDown(x, y);
        Run(1);
        TouchUp(x, y);
        Run(1);
    }

    static std::uint32_t Key(char const* name) { return ZUtil::FourCC(name).GetValue(); }
    void KeyDown(char const* key) { m_Engine.GetBufferedKeyboardInput()->OnKeyDown(Key(key)); }
    void KeyUp(char const* key) { m_Engine.GetBufferedKeyboardInput()->OnKeyUp(Key(key)); }
    // A key pressed for one frame and let go the next.
    void PressKey(char const* key)
    {
        KeyDown(key);
        Run(1);
        KeyUp(key);
        Run(1);
    }

    AssetWriter::ProjectFile project;
};

} // namespace MenuTests
