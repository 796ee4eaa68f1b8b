// The sample's screens on screens of every shape from square to 21:9, small
// and large: the HUD keeps to the screen's corners, the menus' buttons stay
// on screen, say what they do and their ground reaches every edge, a level is
// zoomed to show the design screen, and a running level laid out again after
// resizes keeps its menus in place.
#include "SampleScreens.h"
#include "ScreenShapeList.h"

#include "game/level/LevelLayer.h"
#include "game/objects/Actor.h"
#include "game/objects/Camera.h"
#include "game/objects/ObjectData.h"
#include "game/objects/TextObject.h"
#include "game/ui/ButtonBaseBehaviour.h"
#include "game/ui/ControlsKeyButton.h"
#include "game/ui/HUDController.h"
#include "game/ui/LevelSelectController.h"
#include "game/ui/PauseButtons.h"
#include "game/ui/PauseMenuController.h"
#include "game/ui/WorldButtons.h"
#include "game/ui/WorldSelectController.h"
#include "game/objects/BehaviourLookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <cmath>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using SampleTests::Shape;
using SampleTests::Shapes;

// The design screen the fixed layers are laid out on.
constexpr float DesignWidth = 480.0f, DesignHeight = 320.0f;
// Screen pixels an item may stand off where it belongs.
constexpr float Slack = 2.0f;

using SampleTests::ScreenBox;

class ScreenShapesTest : public SampleTests::SampleScreens, public testing::WithParamInterface<Shape> {
protected:
    ScreenShapesTest() : SampleScreens(GetParam().width, GetParam().height) {}

    // Every shown object of the HUD's layer that names an edge keeps, from
    // that edge of the screen, the distance it has from the design screen's
    // edge (a level narrower than the view is centred, and its HUD keeps to
    // the level's sides instead).
    void ExpectAnchoredToTheScreen(App::LevelTask const& level, std::string const& name)
    {
        std::shared_ptr<App::HUDController> hud = level.FindBehaviour<App::HUDController>();
        ASSERT_TRUE(hud) << name;
        std::shared_ptr<App::LevelLayer> const layer = level.FindLayer(HudLayer);
        ASSERT_TRUE(layer) << name;
        float const zoom = level.GetActiveCamera()->GetZoom();
        float const sides = std::max(0.0f, ScreenWidth() - level.GetSize().x * zoom) / 2.0f;
        int anchored = 0;
        for (auto const& object : level.GetObjects()) {
            if (object->GetLayer() != layer || object->GetObjectData() == nullptr || !IsShown(*object)) {
                continue;
            }
            App::Properties const& p = object->GetProperties();
            float const* design = object->GetObjectData()->GetBounds();
            ScreenBox const box = OnScreen(level, *object);
            std::string const what = name + " object " + std::to_string(object->GetId());
            auto const expectGap = [&](char const* anchor, float gap, float designGap) {
                if (p.GetInt(anchor, 0) != 0) {
                    ++anchored;
                    EXPECT_NEAR(gap, designGap * zoom, Slack) << what << " " << anchor;
                }
            };
            expectGap("anchorLeft", box.left - sides, design[0]);
            expectGap("anchorRight", ScreenWidth() - sides - box.right, DesignWidth - design[2]);
            expectGap("anchorBottom", box.bottom, design[1]);
            expectGap("anchorTop", ScreenHeight() - box.top, DesignHeight - design[3]);
        }
        EXPECT_GT(anchored, 0) << name << " has no object held to an edge";
    }

    // Every button a player can see, other than the world map's strip of
    // worlds that scrolls past, lies wholly on the screen.
    void ExpectButtonsOnScreen(App::LevelTask const& level, std::string const& name)
    {
        int seen = 0;
        for (auto const& object : level.GetObjects()) {
            auto const actor = std::dynamic_pointer_cast<App::Actor>(object);
            if (!actor || !IsShown(*actor) || (name == "worlds" && actor->GetLayer()->GetId() == MainLayer)) {
                continue;
            }
            bool button = false;
            for (auto const& b : actor->GetBehaviours()) {
                button = button || std::dynamic_pointer_cast<App::ButtonBaseBehaviour>(b) != nullptr;
            }
            if (!button) {
                continue;
            }
            ++seen;
            ScreenBox const box = OnScreen(level, *actor);
            std::string const what = name + " button " + std::to_string(actor->GetId());
            EXPECT_GE(box.left, -Slack) << what;
            EXPECT_GE(box.bottom, -Slack) << what;
            EXPECT_LE(box.right, ScreenWidth() + Slack) << what;
            EXPECT_LE(box.top, ScreenHeight() + Slack) << what;
        }
        EXPECT_GT(seen, 0) << name << " shows no button";
    }

    // The level select's BACK keeps to the screen's upper left corner as its
    // minimize button keeps to the upper right: their centres stand equally
    // far from their corners, whatever the screen's shape; its label stays
    // on it.
    void ExpectBackInTheCorner(App::LevelTask const& level, std::string const& name)
    {
        std::shared_ptr<App::LevelSelectController> const select = level.FindBehaviour<App::LevelSelectController>();
        ASSERT_TRUE(select) << name;
        auto const back = level.FindObject<App::Actor>(select->GetProperties().GetUInt64("backButton", 0));
        auto const minimize = level.FindObject<App::Actor>(select->GetProperties().GetUInt64("minimizeButton", 0));
        ASSERT_TRUE(back && minimize) << name;
        ScreenBox const left = OnScreen(level, *back);
        ScreenBox const right = OnScreen(level, *minimize);
        EXPECT_NEAR(0.5f * (left.left + left.right), ScreenWidth() - 0.5f * (right.left + right.right), Slack)
            << name << " BACK from the left edge";
        EXPECT_NEAR(0.5f * (left.bottom + left.top), 0.5f * (right.bottom + right.top), Slack)
            << name << " BACK from the top edge";
        std::shared_ptr<App::TextObject> label;
        for (auto const& object : level.GetObjects()) {
            auto const text = std::dynamic_pointer_cast<App::TextObject>(object);
            if (text && text->GetLayer() == back->GetLayer() && text->GetText() == "BACK") {
                label = text;
            }
        }
        ASSERT_TRUE(label) << name << " has no BACK label";
        ScreenBox const onLabel = OnScreen(level, *label);
        EXPECT_NEAR(0.5f * (onLabel.left + onLabel.right), 0.5f * (left.left + left.right), Slack)
            << name << " BACK's label across its button";
        EXPECT_NEAR(0.5f * (onLabel.bottom + onLabel.top), 0.5f * (left.bottom + left.top), Slack)
            << name << " BACK's label up its button";
    }

    // Every button of the pause menu but its quit button stands where the
    // level records it, on the menu's layer fixed to the screen.
    void ExpectTheOtherPauseButtonsInTheirPlaces(App::LevelTask const& level, App::Actor const& quit,
                                                 std::string const& name)
    {
        int seen = 0;
        for (auto const& object : level.GetObjects()) {
            auto const actor = std::dynamic_pointer_cast<App::Actor>(object);
            if (!actor || actor.get() == &quit || actor->GetLayer() != quit.GetLayer() ||
                !App::FirstBehaviourOf<App::ButtonBaseBehaviour>(*actor)) {
                continue;
            }
            ++seen;
            float const* bounds = actor->GetObjectData()->GetBounds();
            EXPECT_NEAR(actor->GetPosition().x, 0.5f * (bounds[0] + bounds[2]), 0.5f) << name << " " << actor->GetId();
            EXPECT_NEAR(actor->GetPosition().y, 0.5f * (bounds[1] + bounds[3]), 0.5f) << name << " " << actor->GetId();
        }
        EXPECT_GT(seen, 0) << name << ": the pause menu shows no button but its quit button";
    }

    // A word or a button as the player sees it.
    struct Seen {
        App::IObject const* object;
        std::string words; // a button's: empty
        ScreenBox box;
    };

    // The shown words (their lines as drawn) and the shown buttons of the level.
    static std::vector<Seen> WordsShown(App::LevelTask const& level)
    {
        std::vector<Seen> words;
        for (auto const& object : level.GetObjects()) {
            auto const text = std::dynamic_pointer_cast<App::TextObject>(object);
            if (text && IsShown(*text) && text->GetText().find_first_not_of(' ') != std::string::npos) {
                words.push_back({text.get(), text->GetText(), OnScreen(level, *text, text->GetBounds())});
            }
        }
        return words;
    }
    static std::vector<Seen> ButtonsShown(App::LevelTask const& level)
    {
        std::vector<Seen> buttons;
        for (auto const& object : level.GetObjects()) {
            auto const actor = std::dynamic_pointer_cast<App::Actor>(object);
            if (actor && IsShown(*actor) && App::FirstBehaviourOf<App::ButtonBaseBehaviour>(*actor)) {
                buttons.push_back({actor.get(), "", OnScreen(level, *actor)});
            }
        }
        return buttons;
    }

    // Whether the words stand on the plate, clear of its rounded ends.
    static bool OnThePlate(ScreenBox const& words, ScreenBox const& plate)
    {
        float const ends = 0.1f * (plate.top - plate.bottom);
        return words.left >= plate.left + ends && words.right <= plate.right - ends && words.bottom >= plate.bottom &&
               words.top <= plate.top;
    }
    static bool Overlap(ScreenBox const& a, ScreenBox const& b)
    {
        return a.left < b.right - Slack && b.left < a.right - Slack && a.bottom < b.top - Slack &&
               b.bottom < a.top - Slack;
    }
    // The distance between two boxes along the axis where they stand furthest apart.
    static float Gap(ScreenBox const& a, ScreenBox const& b)
    {
        float const across = std::max(a.left - b.right, b.left - a.right);
        float const up = std::max(a.bottom - b.top, b.bottom - a.top);
        return std::max({across, up, 0.0f});
    }

    // What a player reads on a menu: no word runs into another or over a
    // plate's edge; a button's caption stands on its own plate; and every
    // button says what it does, by a word on it or beside it (closer than
    // its own height), but the quit button, whose plate is drawn with its
    // word.
    void ExpectButtonsThatSayWhatTheyDo(App::LevelTask const& level, std::string const& name)
    {
        std::vector<Seen> const words = WordsShown(level);
        std::vector<Seen> const buttons = ButtonsShown(level);
        for (std::size_t i = 0; i < words.size(); ++i) {
            for (std::size_t j = i + 1; j < words.size(); ++j) {
                EXPECT_FALSE(Overlap(words[i].box, words[j].box))
                    << name << ": \"" << words[i].words << "\" runs into \"" << words[j].words << "\"";
            }
            for (Seen const& button : buttons) {
                EXPECT_TRUE(OnThePlate(words[i].box, button.box) || !Overlap(words[i].box, button.box))
                    << name << ": \"" << words[i].words << "\" runs over the edge of button " << button.object->GetId();
            }
        }
        for (Seen const& button : buttons) {
            std::string const what = name + " button " + std::to_string(button.object->GetId());
            for (auto const& behaviour : button.object->GetBehaviours()) {
                std::uint64_t const caption = behaviour->GetProperties().GetUInt64("caption", 0);
                for (Seen const& word : words) {
                    if (caption != 0 && word.object->GetId() == caption) {
                        EXPECT_TRUE(OnThePlate(word.box, button.box)) << what << ": its caption \"" << word.words
                                                                  << "\" stands off its plate";
                    }
                }
            }
            if (App::FirstBehaviourOf<App::QuitButtonBehaviour>(*button.object)) {
                continue;
            }
            float nearest = std::numeric_limits<float>::max();
            for (Seen const& word : words) {
                nearest = std::min(nearest, Gap(word.box, button.box));
            }
            EXPECT_LT(nearest, button.box.top - button.box.bottom) << what << " is a blank plate";
        }
    }

    // The options' key button for steering left has beside it the words that
    // say what the key does, as the toggles have; its plate shows the key.
    void ExpectTheKeyButtonToSayWhatTheKeyDoes(App::LevelTask const& level)
    {
        std::vector<Seen> const words = WordsShown(level);
        int keys = 0;
        for (Seen const& button : ButtonsShown(level)) {
            auto const key = App::FirstBehaviourOf<App::ControlsKeyButton>(*button.object);
            if (!key) {
                continue;
            }
            ++keys;
            EXPECT_EQ(key->GetProperties().GetString("key", ""), "left");
            Seen const* beside = nullptr;
            for (Seen const& word : words) {
                if (!OnThePlate(word.box, button.box) && (!beside || Gap(word.box, button.box) < Gap(beside->box, button.box))) {
                    beside = &word;
                }
            }
            ASSERT_TRUE(beside);
            EXPECT_EQ(beside->words, "STEER LEFT");
        }
        EXPECT_EQ(keys, 1) << "the options show one key button";
    }

    // The level reaches past every edge of the view but the top (the sky), so
    // its ground spans the screen.
    static void ExpectGroundAcrossTheScreen(App::LevelTask const& level, std::string const& name)
    {
        b2AABB const view = level.GetActiveCamera()->GetViewAABB(level.FindLayer(MainLayer));
        EXPECT_GE(view.lowerBound.x, -0.5f) << name;
        EXPECT_GE(view.lowerBound.y, -0.5f) << name;
        EXPECT_LE(view.upperBound.x, level.GetSize().x + 0.5f) << name;
    }
};

TEST_P(ScreenShapesTest, ThePlayHudKeepsToTheScreensCornersAndThePauseMenuStaysOnScreen)
{
    std::shared_ptr<App::LevelTask> level = LoadNamed("w1-1");
    ASSERT_TRUE(level);
    RunUntilTheHudShows(*level);
    ExpectAnchoredToTheScreen(*level, "w1-1");
    ASSERT_TRUE(OpenThePauseMenu(*level));
    Run(*level, 60);
    ExpectButtonsOnScreen(*level, "w1-1 paused");
    ExpectButtonsThatSayWhatTheyDo(*level, "w1-1 paused");
}

TEST_P(ScreenShapesTest, TheEndlessClimbsHudKeepsToTheScreensEdges)
{
    std::shared_ptr<App::LevelTask> level = LoadNamed("endless");
    ASSERT_TRUE(level);
    RunUntilTheHudShows(*level);
    ExpectAnchoredToTheScreen(*level, "endless");
}

TEST_P(ScreenShapesTest, MenusAndTheEndScreenFillTheScreenWithTheirButtonsOnIt)
{
    for (std::string const name : {"title", "options", "worlds", "w1-select", "w2-select"}) {
        std::shared_ptr<App::LevelTask> level = LoadNamed(name);
        ASSERT_TRUE(level) << name;
        ExpectButtonsOnScreen(*level, name);
        ExpectGroundAcrossTheScreen(*level, name);
        if (name != "title") {
            ExpectAnchoredToTheScreen(*level, name);
        }
        if (name == "w1-select" || name == "w2-select") {
            ExpectBackInTheCorner(*level, name);
        }
        ExpectButtonsThatSayWhatTheyDo(*level, name);
        if (name == "options") {
            ExpectTheKeyButtonToSayWhatTheKeyDoes(*level);
        }
    }
    std::shared_ptr<App::LevelTask> end = LoadNamed("the-end");
    ASSERT_TRUE(end);
    ExpectGroundAcrossTheScreen(*end, "the-end");
}

TEST_P(ScreenShapesTest, ALevelIsZoomedToShowTheDesignScreenAndLittleMoreAcrossItsNarrowerWay)
{
    std::shared_ptr<App::LevelTask> level = LoadNamed("w1-1");
    ASSERT_TRUE(level);
    b2Vec2 const view = level->GetActiveCamera()->GetViewSize();
    // All of it, as the menus and the pause menu are laid out on it...
    EXPECT_GE(view.x, DesignWidth - 0.5f);
    EXPECT_GE(view.y, DesignHeight - 0.5f);
    // ...and, along the side where the window is tightest, at most a fifth
    // more: a wider view draws the hero, hills and text small.
    EXPECT_LE(std::min(view.x / DesignWidth, view.y / DesignHeight), 1.2f)
        << "the view shows " << view.x << " x " << view.y;
}

TEST_P(ScreenShapesTest, TheMapShowsTheLabelsOfEachPlaceAndItsNeighboursWhole)
{
    std::shared_ptr<App::LevelTask> level = LoadNamed("worlds");
    ASSERT_TRUE(level);
    std::shared_ptr<App::Camera> const camera = level->GetActiveCamera();
    std::vector<float> places;
    for (auto const& object : level->GetObjects()) {
        auto const actor = std::dynamic_pointer_cast<App::Actor>(object);
        if (actor && actor->GetLayer()->GetId() == MainLayer && App::FirstBehaviourOf<App::WorldButtonBehaviour>(*actor)) {
            places.push_back(actor->GetPosition().x);
        }
    }
    ASSERT_GE(places.size(), 2u);
    int labels = 0;
    for (float const place : places) {
        camera->SetPosition(b2Vec2(place, camera->GetPosition().y));
        for (auto const& object : level->GetObjects()) {
            auto const text = std::dynamic_pointer_cast<App::TextObject>(object);
            if (!text || text->GetLayer()->GetId() != MainLayer || !IsShown(*text) ||
                std::abs(text->GetPosition().x - place) > App::WorldSelectController::Spacing + 1.0f) {
                continue;
            }
            ++labels;
            b2AABB const bounds = text->GetBounds();
            b2Vec2 const lower = camera->WorldToScreen(bounds.lowerBound, text->GetLayer());
            b2Vec2 const upper = camera->WorldToScreen(bounds.upperBound, text->GetLayer());
            std::string const what = "\"" + text->GetText() + "\" seen from the place at " + std::to_string(place);
            EXPECT_GE(lower.x, -Slack) << what;
            EXPECT_LE(upper.x, ScreenWidth() + Slack) << what;
        }
    }
    EXPECT_GT(labels, 0) << "the map shows no label";
}

// A running level, paused, laid out again after resizes from outside: the
// open pause menu's quit button moves to its place just inside the view's
// upper left after each, the menu's other buttons stay where the level records
// them, all on screen, and the HUD keeps to the corners.
TEST_P(ScreenShapesTest, ARunningLevelResizedSeveralTimesKeepsThePauseMenuInPlace)
{
    std::shared_ptr<App::LevelTask> level = LoadNamed("w1-1");
    ASSERT_TRUE(level);
    RunUntilTheHudShows(*level);
    ASSERT_TRUE(OpenThePauseMenu(*level));
    std::shared_ptr<App::Actor> quit;
    for (auto const& object : level->GetObjects()) {
        auto const actor = std::dynamic_pointer_cast<App::Actor>(object);
        if (actor && App::FirstBehaviourOf<App::QuitButtonBehaviour>(*actor)) {
            quit = actor;
        }
    }
    ASSERT_TRUE(quit);
    // The quit button's gaps from the view's left and top edges, in world units.
    auto const gaps = [&] {
        float const zoom = level->GetActiveCamera()->GetZoom();
        ScreenBox const box = OnScreen(*level, *quit);
        return b2Vec2(box.left / zoom, (ScreenHeight() - box.top) / zoom);
    };
    Run(*level, 30);
    b2Vec2 const start = gaps();
    // The whole button, with room for the focus frame, inside the view.
    EXPECT_NEAR(start.x, App::QuitButtonBehaviour::EdgeInset, 1.0f);
    EXPECT_NEAR(start.y, App::QuitButtonBehaviour::EdgeInset, 1.0f);
    Shape const sizes[] = {{"square", 700, 700}, {"3_2", 960, 640}, {"12_5", 1200, 500}, {"4_3_small", 640, 480},
                           {"8_3", 1600, 600}, {"3_2", 960, 640}};
    for (Shape const& size : sizes) {
        engine.ChangeScreenSize(size.width, size.height);
        Run(*level, 2);
        std::ostringstream name;
        name << "resized to " << size;
        b2Vec2 const now = gaps();
        EXPECT_NEAR(now.x, start.x, 1.0f) << name.str();
        EXPECT_NEAR(now.y, start.y, 1.0f) << name.str();
        ExpectButtonsOnScreen(*level, name.str());
        ExpectTheOtherPauseButtonsInTheirPlaces(*level, *quit, name.str());
    }
    level->FindBehaviour<App::PauseMenuController>()->Close(false);
    Run(*level, 2);
    ExpectAnchoredToTheScreen(*level, "w1-1 after the resizes");
}

INSTANTIATE_TEST_SUITE_P(Shapes, ScreenShapesTest, testing::ValuesIn(Shapes),
                         [](testing::TestParamInfo<Shape> const& info) { return std::string(info.param.name); });

} // namespace
