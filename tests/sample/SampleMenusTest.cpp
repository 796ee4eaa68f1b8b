// The sample's menus in the smallest window they are laid out for, 640 x 480:
// every word they show is tall enough to read, and the pause menu's keyboard
// focus goes round all its buttons both ways.
#include "SampleScreens.h"

#include "engine/core/BufferedKeyboardInput.h"
#include "engine/renderer/Font.h"
#include "engine/renderer/GlyphAtlas.h"
#include "game/ui/InputHelper.h"
#include "game/ui/PauseButtons.h"
#include "game/ui/ActionButtons.h"
#include "game/ui/LevelButtons.h"
#include "game/ui/PauseMenuController.h"
#include "game/objects/BehaviourLookup.h"
#include "util/FourCC.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// The height in screen pixels below which a word is hard to read.
constexpr float MinimumLabelHeight = 9.0f;

class SampleMenusTest : public SampleTests::SampleScreens {
protected:
    SampleMenusTest() : SampleScreens(640.0f, 480.0f) {}

    // The height of the text's ink on the screen: from the lowest glyph
    // bottom to the highest glyph top, in the font's pixels scaled to the
    // screen by the label's size in the world and the camera's zoom.
    static float InkHeight(App::LevelTask const& level, App::TextObject const& text)
    {
        ZEngine::Font const& font = *text.GetFont();
        float top = std::numeric_limits<float>::lowest();
        float bottom = std::numeric_limits<float>::max();
        for (char const c : text.GetText()) {
            if (ZEngine::GlyphAtlas::IsGraphic(ZEngine::GlyphAtlas::CharacterCode(c))) {
                ZEngine::Font::Glyph const& glyph = font.GetGlyph(ZEngine::GlyphAtlas::CharacterCode(c));
                top = std::max(top, glyph.top);
                bottom = std::min(bottom, glyph.bottom);
            }
        }
        if (top < bottom) {
            return 0.0f;
        }
        b2AABB const bounds = text.GetBounds();
        float const lineOnScreen = (bounds.upperBound.y - bounds.lowerBound.y) * level.GetActiveCamera()->GetZoom();
        return (top - bottom) * lineOnScreen / (font.GetAscender() - font.GetDescender());
    }

    // Every word of the level, shown now or later (a caption, a help line,
    // a count), is at least the minimum height.
    int ExpectReadableWords(App::LevelTask const& level, std::string const& name)
    {
        int words = 0;
        for (auto const& object : level.GetObjects()) {
            auto const text = std::dynamic_pointer_cast<App::TextObject>(object);
            if (!text || text->GetText().find_first_not_of(' ') == std::string::npos) {
                continue;
            }
            ++words;
            EXPECT_GE(InkHeight(level, *text), MinimumLabelHeight) << name << ": \"" << text->GetText() << "\"";
        }
        return words;
    }

    // The actor with a button behaviour of that kind, on the layer given (any, for none).
    template <typename Button>
    static std::shared_ptr<App::Actor> ButtonOn(App::LevelTask const& level, std::shared_ptr<App::LevelLayer> const& layer)
    {
        for (auto const& object : level.GetObjects()) {
            auto const actor = std::dynamic_pointer_cast<App::Actor>(object);
            if (actor && (!layer || actor->GetLayer() == layer) && App::FirstBehaviourOf<Button>(*actor)) {
                return actor;
            }
        }
        return nullptr;
    }

    void Press(App::LevelTask& level, char const* key)
    {
        engine.GetBufferedKeyboardInput()->OnKeyDown(ZUtil::FourCC(key).GetValue());
        Run(level, 2);
        engine.GetBufferedKeyboardInput()->OnKeyUp(ZUtil::FourCC(key).GetValue());
        Run(level, 8);
    }
};

TEST_F(SampleMenusTest, EveryWordOnTheMenusAndPlayScreensIsAtLeastNinePixelsTall)
{
    for (std::string const name : {"title", "options", "worlds", "w1-select", "w2-select", "ending", "the-end", "endless"}) {
        std::shared_ptr<App::LevelTask> level = LoadNamed(name);
        ASSERT_TRUE(level) << name;
        EXPECT_GT(ExpectReadableWords(*level, name), 0) << name << " shows no word";
    }
    // A level's start card, HUD, pause menu and results screen.
    std::shared_ptr<App::LevelTask> level = LoadNamed("w1-1");
    ASSERT_TRUE(level);
    RunUntilTheHudShows(*level);
    ASSERT_TRUE(OpenThePauseMenu(*level));
    EXPECT_GT(ExpectReadableWords(*level, "w1-1"), 0);
}

// Down from RESUME over every button and round to RESUME again, then up the
// same way back.
TEST_F(SampleMenusTest, ThePauseMenusFocusGoesRoundEveryButtonDownAndUp)
{
    std::shared_ptr<App::LevelTask> level = LoadNamed("w1-1");
    ASSERT_TRUE(level);
    RunUntilTheHudShows(*level);
    ASSERT_TRUE(OpenThePauseMenu(*level));
    std::shared_ptr<App::Actor> const quit = ButtonOn<App::QuitButtonBehaviour>(*level, nullptr);
    ASSERT_TRUE(quit);
    std::shared_ptr<App::LevelLayer> const pause = quit->GetLayer();
    std::shared_ptr<App::Actor> const resume = ButtonOn<App::PauseResumeBehaviour>(*level, pause);
    std::shared_ptr<App::Actor> const restart = ButtonOn<App::PauseRestartBehaviour>(*level, pause);
    std::shared_ptr<App::Actor> const levels = ButtonOn<App::LevelSelectButton>(*level, pause);
    ASSERT_TRUE(resume && restart && levels && quit);
    std::shared_ptr<App::InputHelper> const input = App::InputHelper::FindOrSpawn(*level);
    for (int i = 0; i < 120 && input->GetFocus() != resume; ++i) {
        Run(*level, 1);
    }
    ASSERT_EQ(input->GetFocus(), resume) << "the menu opens on RESUME";
    struct Step {
        char const* key;
        char const* name;
        std::shared_ptr<App::Actor> next;
    };
    Step const steps[] = {{"down", "RESTART", restart}, {"down", "LEVELS", levels}, {"down", "QUIT", quit},
                          {"down", "RESUME", resume},   {"up", "QUIT", quit},       {"up", "LEVELS", levels},
                          {"up", "RESTART", restart},   {"up", "RESUME", resume}};
    for (Step const& step : steps) {
        Press(*level, step.key);
        ASSERT_EQ(input->GetFocus(), step.next) << step.key << " to " << step.name;
    }
}

} // namespace
