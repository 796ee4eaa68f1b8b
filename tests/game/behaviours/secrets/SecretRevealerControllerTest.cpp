/*
 * Checks the controller that fades a cover layer out while at least one revealer is active on it
 * and back in when none is left. Revealers are counted per layer, and each update moves the
 * layer's alpha by 4 per second towards 0 or 1. The tests change the count, call the update
 * directly with a chosen duration, and read the layer.
 */
#include "game/behaviours/secrets/SecretRevealerController.h"
#include "game/level/LevelLayer.h"

#include "support/SwitchScene.h"

namespace {

using namespace SwitchTests;
using App::SecretRevealerController;

class SecretRevealerControllerTest : public SwitchScene {
protected:
    SecretRevealerControllerTest()
    {
        // The controller needs an actor to carry it; the cover is a separate layer, known to it
        // only through the calls made in the tests.
        auto holder = PlaceActor(Around({0, 0}, 4, 4), {{"SecretRevealerController", {}}});
        m_Controller = BehaviourOf<SecretRevealerController>(holder);
        m_Cover = Level().CreateLayer();
    }

    void Frame(float seconds) { m_Controller->Update(ZUtil::TimeStep(1, seconds, seconds)); }

    std::shared_ptr<SecretRevealerController> m_Controller;
    std::shared_ptr<App::LevelLayer> m_Cover;
};

TEST_F(SecretRevealerControllerTest, CoverFadesOutWhileThePlayerIsInsideAndBackWhenHeLeaves)
{
    m_Controller->AddRevealer(m_Cover);
    std::vector<float> alphas;
    for (int i = 0; i < 3; ++i) {
        Frame(0.1f);
        // 0.1 s takes off 0.4, giving 0.6, then 0.2; the third step would reach -0.2 and is held
        // at 0.
        alphas.push_back(m_Cover->GetAlpha());
    }
    EXPECT_NEAR(alphas[0], 0.6f, 1e-5f);
    EXPECT_NEAR(alphas[1], 0.2f, 1e-5f);
    EXPECT_EQ(alphas[2], 0.0f);
    EXPECT_FALSE(m_Cover->IsVisible());

    m_Controller->RemoveRevealer(m_Cover);
    m_Controller->Update(ZUtil::TimeStep());
    EXPECT_EQ(m_Cover->GetAlpha(), 0.0f) << "a paused frame moves nothing";
    Frame(0.1f);
    EXPECT_NEAR(m_Cover->GetAlpha(), 0.4f, 1e-5f);
    EXPECT_TRUE(m_Cover->IsVisible());
}

TEST_F(SecretRevealerControllerTest, OverlappingRevealersKeepTheCoverHiddenUntilBothAreLeft)
{
    m_Controller->AddRevealer(m_Cover);
    m_Controller->AddRevealer(m_Cover);
    m_Controller->RemoveRevealer(m_Cover);
    // One second is more than a full fade, so the result depends on the count alone.
    Frame(1.0f);
    EXPECT_FALSE(m_Cover->IsVisible());
    m_Controller->RemoveRevealer(m_Cover);
    Frame(1.0f);
    EXPECT_EQ(m_Cover->GetAlpha(), 1.0f);
}

TEST_F(SecretRevealerControllerTest, StrayRemovalNeverDrivesTheCountBelowZero)
{
    m_Controller->RemoveRevealer(m_Cover);
    EXPECT_EQ(m_Controller->GetRevealerCount(m_Cover), 0);
    m_Controller->AddRevealer(m_Cover);
    Frame(1.0f);
    EXPECT_FALSE(m_Cover->IsVisible()) << "one entry is enough to hide the cover";
}

TEST_F(SecretRevealerControllerTest, AlphaAboveOneSetElsewhereComesBackToOne)
{
    m_Controller->AddRevealer(m_Cover);
    m_Controller->RemoveRevealer(m_Cover);
    // From 1.5, the first step gives 1.1; the second would pass 1 and stops there.
    m_Cover->SetAlpha(1.5f);
    Frame(0.1f);
    EXPECT_NEAR(m_Cover->GetAlpha(), 1.1f, 1e-5f);
    Frame(0.1f);
    EXPECT_EQ(m_Cover->GetAlpha(), 1.0f);
}

} // namespace
