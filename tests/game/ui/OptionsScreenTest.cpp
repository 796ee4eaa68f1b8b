// The options screen: sound and developer-comments toggles whose settings
// outlive the program, the comments layer that follows its setting, the
// window-mode and resolution choosers, the web link and the reset.

#include "MenuScene.h"

#include "audio/ISoundManager.h"
#include "util/SaveState.h"
#include "game/ui/GraphicsButtons.h"
#include "game/ui/LinkButtons.h"
#include "game/ui/ToggleButtons.h"
#include "persistence/PersistentData.h"
#include "persistence/GraphicsSettings.h"
#include "services/PlatformBridges.h"
#include "support/GameEntryStubs.h"

using namespace MenuTests;

namespace {

// The tests press the buttons of an options screen, level 20, and check the effect in three
// places: the button's look or caption, the engine's state and the stored settings. The fixture
// replaces the display provider and the URL launcher, both global, so that no real window or
// browser is touched, and puts them back afterwards. Each test calls Start, or Open and Go,
// itself, which leaves room to add levels or change the provider before the project is opened.
// Prompts are answered by running their yes or no action directly.
constexpr std::uint64_t Sound = 5, Comments = 6, Mode = 7, Size = 8, Link = 9, AskedLink = 12, Reset = 13;
constexpr std::uint64_t ModeCaption = 10, SizeCaption = 11, CommentNote = 14;

class OptionsScreenTest : public MenuScene {
protected:
    void SetUp() override
    {
        // The list holds 1024 x 768 twice and not in order of size, to show what the chooser makes
        // of it. The last argument selects the window mode at index 2, which the choosers test
        // expects to be borderless.
        App::InstallDisplayProvider(std::make_shared<App::FakeDisplayProvider>(
            std::vector<App::Resolution>{{1024, 768}, {800, 600}, {1024, 768}}, App::Resolution{1024, 768}, 2));
        // The launcher only notes the command it is given and reports success. It captures this
        // fixture, so it must not stay installed after the test.
        App::SetUrlLauncher([this](std::vector<std::string> const& argv) {
            launches.push_back(argv);
            return true;
        });
        LevelRecord options = Screen(20);
        Place(options, Button(Sound, b2Vec2(100, 250), "SFXToggleBehaviour", {{"focusInitial", "1"}}));
        Place(options, Button(Comments, b2Vec2(100, 200), "DeveloperCommentsToggleBehaviour"));
        Place(options, Button(Mode, b2Vec2(100, 150), "GfxWindowModeButton", {{"caption", "10"}}));
        Place(options, Button(Size, b2Vec2(100, 100), "GfxResolutionButton", {{"caption", "11"}}));
        Place(options, Button(Link, b2Vec2(300, 250), "WebLinkButtonBehaviour", {{"url", "https://example.org/rux"}}));
        Place(options, Button(AskedLink, b2Vec2(300, 200), "WebLinkButtonBehaviour",
                              {{"url", "http://example.org/"}, {"promptMessage", "Open the site?"}}));
        Place(options, Button(Reset, b2Vec2(300, 150), "ResetButtonBehaviour"));
        Place(options, Text(ModeCaption, b2Vec2(200, 150)));
        Place(options, Text(SizeCaption, b2Vec2(200, 100)));
        // The note has layer 3 to itself because its controller shows and hides the whole layer;
        // on layer 1 it would take the buttons with it.
        Place(options, Object(CommentNote, App::ObjectType::Actor, ButtonClass, b2Vec2(400, 50), b2Vec2(8, 8),
                              {BehaviourRecord{1, "DeveloperCommentsController", {}}}),
              3);
        AddLevel(options);
        AddLevel(Screen(1));
        // Level 1 is empty and serves as the place a reset returns to.
        project.properties["startLevel"] = "1";
    }
    // Provider and launcher are global and would otherwise carry over into the next test.
    void TearDown() override
    {
        App::InstallDisplayProvider(nullptr);
        App::SetUrlLauncher(nullptr);
    }

    // Open brings up start level 1 first; Go then changes to the options screen.
    void Start()
    {
        Open();
        Go(20);
    }
    std::string TextOf(std::uint64_t id) { return Find<App::TextObject>(id)->GetText(); }

    std::vector<std::vector<std::string>> launches;
};

} // namespace

TEST_F(OptionsScreenTest, TogglesSwitchTheirSettingsAndTheSettingsOutliveTheProgram)
{
    Start();
    auto const sound = BehaviourOf<App::SFXToggleBehaviour>(Sound);
    auto const comments = BehaviourOf<App::DeveloperCommentsToggleBehaviour>(Comments);
    EXPECT_TRUE(sound->IsOn()) << "the volume in force is 1";
    EXPECT_FALSE(comments->IsOn()) << "no setting stored";
    EXPECT_EQ(LookOf(Sound), "upOn");
    EXPECT_EQ(LookOf(Comments), "upOff");
    EXPECT_FALSE(Find<App::Actor>(CommentNote)->GetLayer()->IsVisible());

    Tap(100, 250);
    Tap(100, 200);
    EXPECT_FALSE(sound->IsOn());
    EXPECT_EQ(LookOf(Sound), "upOff");
    EXPECT_EQ(m_Engine.GetSoundManager()->GetVolume(), 0.0f);
    EXPECT_TRUE(comments->IsOn());
    EXPECT_TRUE(Find<App::Actor>(CommentNote)->GetLayer()->IsVisible()) << "the comments show at the next frame";

    // A new run of the program reads what the toggles stored.
    CloseProject();
    // The project is closed before its documents are read again, so the values come from disk. The
    // default of -1 tells a missing volume from a stored 0.
    App::PersistentData reopened(DocumentsPath());
    EXPECT_EQ(reopened.GetFloat("sound-volume", -1.0f), 0.0f);
    EXPECT_TRUE(reopened.GetBool("developer-comments", false));
}

TEST_F(OptionsScreenTest, ARestoreChangesAToggleFlagOnlyAndItsLooksStay)
{
    Start();
    auto const comments = BehaviourOf<App::DeveloperCommentsToggleBehaviour>(Comments);
    // Both toggles use this one scope in turn. The comments toggle has read its state back before
    // the sound toggle saves into it.
    App::SaveState state;
    App::SaveStateScope scope(&state, 1);
    comments->SaveState(scope);
    Tap(100, 200);
    ASSERT_EQ(LookOf(Comments), "upOn");
    comments->RestoreState(scope);
    EXPECT_FALSE(comments->IsOn());
    EXPECT_EQ(LookOf(Comments), "upOn") << "the looks stay as they were";
    Tap(100, 200);
    // The restored flag is off while the look still says on, so this press turns the flag on and
    // the look needs no change.
    EXPECT_TRUE(comments->IsOn()) << "the next press starts from the restored flag";
    EXPECT_EQ(LookOf(Comments), "upOn");

    auto const sound = BehaviourOf<App::SFXToggleBehaviour>(Sound);
    sound->SaveState(scope);
    // The volume is changed behind the toggle's back: the saved state says on, the engine says
    // silent, and the restore has to follow the engine.
    m_Engine.GetSoundManager()->SetVolume(0.0f);
    sound->RestoreState(scope);
    EXPECT_FALSE(sound->IsOn()) << "the volume in force wins";
    EXPECT_EQ(LookOf(Sound), "upOff");
}

TEST_F(OptionsScreenTest, AToggleShowsThePlainButtonsLookForEachStateLookItsArtLacks)
{
    // Art with only some of the state looks, as a game's shared button art may have.
    struct Case {
        // These clips are added to up, down and disabled, which each case has. The four names
        // after them are the looks expected when off, off and held, on, and on and held.
        std::vector<char const*> clips;
        char const* offUp;
        char const* offDown;
        char const* onUp;
        char const* onDown;
    };
    // Each missing look falls back by itself. With upOff and downOn, for example, the toggle shows
    // upOff and down while off, then up and downOn while on.
    Case const cases[] = {
        {{}, "up", "down", "up", "down"},
        {{"upOn"}, "up", "down", "upOn", "down"},
        {{"upOff", "downOn"}, "upOff", "down", "up", "downOn"},
        {{"upOn", "upOff"}, "upOff", "down", "upOn", "down"},
    };
    // Classes 40 to 43 lie outside the range 10 to 29, whose art MenuScene has already written
    // with every look.
    constexpr std::uint64_t FirstArt = 40;
    LevelRecord level = Screen(21);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        AssetWriter::AnimationSetRecord art;
        art.clips = {{1, "up", 10, {}, {}}, {2, "down", 10, {}, {}}, {3, "disabled", 10, {}, {}}};
        for (char const* clip : cases[i].clips) {
            // Clip ids go on from the three common ones: the first extra clip gets 4, the second
            // 5.
            art.clips.push_back({art.clips.size() + 1, clip, 10, {}, {}});
        }
        AssetWriter::SaveAnimationSet(BundlePath(), FirstArt + i, art);
        // Ids 6 to 9 are also those of Mode, Size and Link, but those belong to level 20. Centres
        // are 60 apart and the buttons 32 high, so a touch reaches one toggle only.
        Place(level, Object(Comments + i, App::ObjectType::Actor, FirstArt + i,
                            b2Vec2(100, 40 + 60 * static_cast<float>(i)), b2Vec2(64, 32),
                            {BehaviourRecord{1, "DeveloperCommentsToggleBehaviour", {}}}));
    }
    // The level has to be added before Open, which writes the project file with its list of
    // levels.
    AddLevel(level);
    Open();
    Go(21);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        Case const& c = cases[i];
        std::uint64_t const id = Comments + i;
        float const y = 40 + 60 * static_cast<float>(i);
        auto const toggle = BehaviourOf<App::DeveloperCommentsToggleBehaviour>(id);
        ASSERT_FALSE(toggle->IsOn());
        // Two presses take each toggle from off to on and back, so every case leaves the shared
        // setting off.
        for (bool const on : {false, true}) {
            EXPECT_EQ(LookOf(id), on ? c.onUp : c.offUp) << "case " << i << (on ? " on" : " off");
            TouchDown(100, y);
            Run(1);
            EXPECT_EQ(LookOf(id), on ? c.onDown : c.offDown) << "case " << i << (on ? " on" : " off") << ", held";
            TouchUp(100, y);
            Run(1);
            EXPECT_NE(toggle->IsOn(), on) << "case " << i;
        }
        EXPECT_EQ(LookOf(id), c.offUp) << "case " << i << ", off again";
    }
}

TEST_F(OptionsScreenTest, TheChoosersStepThroughThePlatformsListsAndApplyIsStored)
{
    m_Engine.GetSoundManager()->SetVolume(1.0f);
    Start();
    auto const mode = BehaviourOf<App::GfxWindowModeButton>(Mode);
    auto const size = BehaviourOf<App::GfxResolutionButton>(Size);
    EXPECT_EQ(TextOf(ModeCaption), "borderless");
    EXPECT_EQ(TextOf(SizeCaption), "1024 x 768");

    Tap(100, 150);
    EXPECT_EQ(mode->GetWindowMode(), "windowed") << "forward from the last wraps to the first";
    // The left key goes to the button with the focus, which is Sound when the screen starts.
    Input()->SetFocus(Find<App::Actor>(Mode));
    PressKey("left");
    EXPECT_EQ(TextOf(ModeCaption), "borderless");

    Tap(100, 100);
    // A forward step from 1024 x 768 stays there and a step left gives 800 x 600, so the chooser
    // has the smaller size first although the provider lists it second.
    EXPECT_EQ(TextOf(SizeCaption), "1024 x 768") << "the list does not wrap; duplicates were merged";
    Input()->SetFocus(Find<App::Actor>(Size));
    PressKey("left");
    // The second press is one more than the list has entries for and has to stay at the smallest
    // size.
    PressKey("left");
    EXPECT_EQ(TextOf(SizeCaption), "800 x 600");

    App::AttachGraphicsSettingsStore(&m_Project->GetPersistentData());
    App::ApplyGraphicsSettings(size->GetResolution(), mode->GetWindowMode());
    // The store belongs to the project, so it is detached before the project closes; the global
    // pointer would otherwise outlive it.
    App::AttachGraphicsSettingsStore(nullptr);
    CloseProject();
    App::PersistentData reopened(DocumentsPath());
    App::StoredGraphicsSettings const stored = App::ReadGraphicsSettings(reopened);
    EXPECT_EQ(stored.windowMode, "borderless");
    // The extra parentheses keep the macro from taking the comma inside the braces as the start of
    // another argument.
    EXPECT_EQ(stored.resolution, (App::Resolution{800, 600}));
}

TEST_F(OptionsScreenTest, TheWebLinkOpensAtOnceOrAfterYesAndOnlyForHttpAddresses)
{
    Start();
    Tap(300, 250);
    ASSERT_EQ(launches.size(), 1u);
    // Command and address are separate arguments, so the address is passed on as it stands.
    EXPECT_EQ(launches[0], (std::vector<std::string>{"xdg-open", "https://example.org/rux"}));

    Tap(300, 200);
    EXPECT_EQ(launches.size(), 1u) << "asks first";
    m_Project->RunPromptYesAction();
    EXPECT_EQ(launches.size(), 2u);

    // Besides other schemes, the list has an address without a host, one with a space, one with a
    // line break and a word that a command would read as an option.
    for (char const* refused : {"file:///etc/passwd", "javascript:alert(1)", "http://", "https://a b",
                                "--help", "http://x\n", "ftp://example.org"}) {
        App::OpenURL(refused);
    }
    EXPECT_EQ(launches.size(), 2u);
    // The scheme is accepted in capitals too.
    EXPECT_TRUE(App::IsOpenableUrl("HTTPS://Example.org/path?q=1"));
}

TEST_F(OptionsScreenTest, ResetAsksThenErasesEverySettingAndGoesBackToTheStart)
{
    Start();
    Tap(100, 250); // sound off
    // The default of 1 would fail here, so the 0 shows that the tap was really stored before the
    // reset is tried.
    ASSERT_EQ(m_Project->GetPersistentData().GetFloat("sound-volume", 1.0f), 0.0f);
    Tap(300, 150);
    m_Project->RunPromptNoAction();
    Run(3);
    EXPECT_TRUE(IsRunning(20)) << "No changes nothing";
    Tap(300, 150);
    m_Project->RunPromptYesAction();
    Run(5);
    EXPECT_TRUE(IsRunning(1));
    // Getting the default of -1 back means that the entry is gone, not merely set to full volume.
    // The engine's volume is checked as well, since erasing the entry alone would leave the sound
    // off.
    EXPECT_EQ(m_Project->GetPersistentData().GetFloat("sound-volume", -1.0f), -1.0f);
    EXPECT_EQ(m_Engine.GetSoundManager()->GetVolume(), 1.0f);
}

namespace {

// A platform that offers no display choices at all.
class NoDisplayChoices : public App::IDisplayProvider {
public:
    // Neither query writes to its arguments, so the choosers are left with empty lists and
    // whatever values they passed in.
    void GetWindowModes(std::vector<std::string>&, int&) override {}
    void GetDisplayResolutions(std::vector<App::Resolution>&, App::Resolution&) override {}
    bool Apply(App::Resolution const&, std::string const&) override { return false; }
};

} // namespace

TEST_F(OptionsScreenTest, WithoutDisplayChoicesTheChoosersShowNothingAndPressesChangeNothing)
{
    // This replaces the fixture's provider before the screen starts, because the choosers show
    // their captions from the start.
    App::InstallDisplayProvider(std::make_shared<NoDisplayChoices>());
    Start();
    EXPECT_EQ(TextOf(ModeCaption), "");
    EXPECT_EQ(TextOf(SizeCaption), "0 x 0");
    // With an empty list there is no first entry to wrap to and no neighbour to step to, so both
    // presses have to leave the values alone.
    Tap(100, 150);
    Tap(100, 100);
    Input()->SetFocus(Find<App::Actor>(Size));
    // Key names are packed into a four-character code, hence the short spelling.
    PressKey("rght");
    EXPECT_EQ(BehaviourOf<App::GfxWindowModeButton>(Mode)->GetWindowMode(), "");
    EXPECT_EQ(BehaviourOf<App::GfxResolutionButton>(Size)->GetResolution(), (App::Resolution{0, 0}));
    EXPECT_EQ(TextOf(SizeCaption), "0 x 0");
}
