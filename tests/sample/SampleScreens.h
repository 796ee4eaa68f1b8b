#pragma once

// The sample's screens loaded by name on a screen of a given size, stepped
// frame by frame, and what a player sees of their objects: where each
// stands on the screen and whether it shows.
#include "SampleGameFixture.h"

#include "game/level/LevelLayer.h"
#include "game/objects/Actor.h"
#include "game/objects/Camera.h"
#include "game/objects/ObjectData.h"
#include "game/objects/TextObject.h"
#include "game/ui/PauseMenuController.h"

#include "util/TimeStep.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace SampleTests {

// Where an object stands on the screen, in pixels, y upward.
struct ScreenBox {
    float left, bottom, right, top;
};

class SampleScreens : public SampleGameFixture {
protected:
    // The sample's layer ids: the one that moves with the level, and the HUD's.
    static constexpr std::uint64_t MainLayer = 3, HudLayer = 4;

    SampleScreens(float width, float height) : SampleGameFixture(width, height) {}

    // The level of that name, loaded and run for half a second.
    std::shared_ptr<App::LevelTask> LoadNamed(std::string const& name)
    {
        for (auto const& [id, file] : project->GetLevelTable()) {
            if (file == name + ".plevel") {
                std::shared_ptr<App::LevelTask> level = Load(id);
                Run(*level, 30);
                return level;
            }
        }
        ADD_FAILURE() << "no level " << name;
        return nullptr;
    }

    void Run(App::LevelTask& level, int frames)
    {
        for (int i = 0; i < frames; ++i) {
            ZUtil::TimeStep const ts(1, 1.0f / 60.0f, 1.0f / 60.0f);
            level.OnUpdate(ts);
            engine.Update(ts);
        }
    }

    // Plays on until the level's start card has gone and the HUD shows.
    void RunUntilTheHudShows(App::LevelTask& level)
    {
        std::shared_ptr<App::LevelLayer> const hud = level.FindLayer(HudLayer);
        ASSERT_TRUE(hud);
        for (int i = 0; i < 600 && !hud->IsVisible(); ++i) {
            Run(level, 1);
        }
        ASSERT_TRUE(hud->IsVisible());
    }

    // Opens the level's pause menu, which opens once the start card has gone.
    bool OpenThePauseMenu(App::LevelTask& level)
    {
        std::shared_ptr<App::PauseMenuController> pause = level.FindBehaviour<App::PauseMenuController>();
        for (int i = 0; pause && i < 600 && !pause->IsOpen(); ++i) {
            pause->Open(false);
            Run(level, 1);
        }
        return pause && pause->IsOpen();
    }

    static bool IsShown(App::IObject const& object)
    {
        if (auto const actor = dynamic_cast<App::Actor const*>(&object)) {
            return actor->IsVisible() && actor->GetLayer()->IsVisible();
        }
        if (auto const text = dynamic_cast<App::TextObject const*>(&object)) {
            return text->IsVisible() && text->GetLayer()->IsVisible();
        }
        return false;
    }

    float ScreenWidth() const { return engine.GetScreenRect().right; }
    float ScreenHeight() const { return engine.GetScreenRect().upper; }

    // Where the object's recorded box stands on the screen now, in pixels.
    static ScreenBox OnScreen(App::LevelTask const& level, App::IObject const& object)
    {
        float const* bounds = object.GetObjectData()->GetBounds();
        b2Vec2 const half(0.5f * (bounds[2] - bounds[0]), 0.5f * (bounds[3] - bounds[1]));
        return OnScreen(level, object, b2AABB{object.GetPosition() - half, object.GetPosition() + half});
    }

    // Where a box of the object's layer stands on the screen now.
    static ScreenBox OnScreen(App::LevelTask const& level, App::IObject const& object, b2AABB const& box)
    {
        b2Vec2 const lower = level.GetActiveCamera()->WorldToScreen(box.lowerBound, object.GetLayer());
        b2Vec2 const upper = level.GetActiveCamera()->WorldToScreen(box.upperBound, object.GetLayer());
        return {lower.x, lower.y, upper.x, upper.y};
    }
};

} // namespace SampleTests
