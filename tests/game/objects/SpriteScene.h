#pragma once

#include "game/level/AnimationInstance.h"
#include "game/level/LevelLayer.h"
#include "game/objects/Behaviour.h"
#include "game/objects/Camera.h"
#include "game/objects/ChangeListeners.h"

#include "engine/core/Engine.h"
#include "engine/renderer/RenderLayer.h"
#include "util/TimeStep.h"

#include "assetwriter/AnimationSetWriter.h"
#include "support/GLTest.h"
#include "support/GameEntryStubs.h"
#include "support/LevelFixture.h"
#include "support/TempDir.h"

#include <GLES/gl.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace SpriteScene {

// Animation sets of the scene, by class id.
inline constexpr std::uint64_t ColourSet = 1;
// Clips of the colour set: solid red, solid green, "blink" (red 0.1 s, then
// green 0.1 s) and "shrink" (red over the whole box 0.1 s, then over its left half 0.1 s).
inline constexpr std::uint64_t Red = 10;
inline constexpr std::uint64_t Green = 11;
inline constexpr std::uint64_t Blink = 12;
inline constexpr std::uint64_t Shrink = 13;

inline TestSupport::Pixel const RedPixel(255, 0, 0, 255);
inline TestSupport::Pixel const GreenPixel(0, 255, 0, 255);
inline TestSupport::Pixel const Clear(0, 0, 0, 0);

inline App::AnimationFrame LeftHalfFrame(std::int32_t textureIndex, std::uint32_t duration)
{
    App::AnimationFrame frame = AssetWriter::FullFrame(textureIndex, duration);
    frame.quad[2] = 0.5f;
    return frame;
}

inline AssetWriter::TextureRecord SolidTexture(unsigned char r, unsigned char g, unsigned char b)
{
    AssetWriter::TextureRecord texture;
    texture.width = 4;
    texture.height = 4;
    texture.minFilter = 0x2600; // nearest
    texture.magFilter = 0x2600;
    texture.levels.push_back(AssetWriter::SolidLevel(0x1908, 0x1401, 4, 4, {r, g, b, 255}));
    return texture;
}

// Journals every change report of the actor or actlet matrix it is attached to.
class ChangeRecorder : public App::Behaviour<App::IObject>,
                       public App::IActorChangeListener,
                       public App::IActletMatrixChangeListener {
public:
    ChangeRecorder(std::uint64_t id, std::shared_ptr<App::BehaviourData const> const& data, App::LevelTask*)
        : Behaviour(id, data)
    {
    }
    void OnActorChanged(App::Actor&, std::uint32_t flags) override { reports.push_back(flags); }
    void OnActletMatrixChanged(App::ActletMatrix&, std::uint32_t flags) override { reports.push_back(flags); }

    std::vector<std::uint32_t> reports;
};

// A 64 by 64 pbuffer, an engine whose bundle holds the colour set, a level
// with one layer, and a camera at zoom 1 whose view is the whole pbuffer.
class Fixture : public TestSupport::GLTest {
protected:
    Fixture()
    {
        TestSupport::ResetGameEntries();
        ZEngine::Engine::SetInstance(&m_Engine);
        m_Engine.Init(false, "", m_Bundle.Path().string(), "", 64.0f, 64.0f);
        AssetWriter::AnimationSetRecord set;
        set.textures = {SolidTexture(255, 0, 0), SolidTexture(0, 255, 0)};
        set.clips = {{Red, "red", 10, {AssetWriter::FullFrame(0, 1)}, {}},
                     {Green, "green", 10, {AssetWriter::FullFrame(1, 1)}, {}},
                     {Blink, "blink", 10, {AssetWriter::FullFrame(0, 1), AssetWriter::FullFrame(1, 1)}, {}},
                     {Shrink, "shrink", 10, {AssetWriter::FullFrame(0, 1), LeftHalfFrame(0, 1)}, {}}};
        AssetWriter::SaveAnimationSet(m_Bundle.Path().string(), ColourSet, set);

        m_Level = std::make_unique<TestSupport::LevelFixture>();
        m_Level->Registry().Register<ChangeRecorder>("ChangeRecorder");
        AssetWriter::ObjectRecord camera;
        camera.type = App::ObjectType::Camera;
        camera.bounds[2] = 64.0f;
        camera.bounds[3] = 64.0f;
        m_Camera = m_Level->Spawn<App::Camera>(camera);
        UseZoom(1.0f);
    }

    ~Fixture() override
    {
        m_Camera.reset();
        m_Level.reset();
        m_Engine.Shutdown();
        ZEngine::Engine::SetInstance(nullptr);
    }

    // The camera shows 64 / zoom world units, centred on (32 / zoom, 32 / zoom).
    void UseZoom(float zoom)
    {
        m_Camera->OnViewportChanged(ZEngine::ScreenRect{0.0f, 64.0f, 0.0f, 64.0f}, zoom);
        m_Camera->SetPosition(b2Vec2(32.0f / zoom, 32.0f / zoom));
    }

    static AssetWriter::ObjectRecord Record(std::uint64_t type, b2AABB const& bounds,
                                            std::map<std::string, std::string> properties)
    {
        AssetWriter::ObjectRecord record;
        record.type = type;
        record.classId = ColourSet;
        record.bounds[0] = bounds.lowerBound.x;
        record.bounds[1] = bounds.lowerBound.y;
        record.bounds[2] = bounds.upperBound.x;
        record.bounds[3] = bounds.upperBound.y;
        record.properties = std::move(properties);
        record.behaviours = {{0, "ChangeRecorder", {}}};
        return record;
    }

    template <typename T>
    static std::shared_ptr<ChangeRecorder> RecorderOf(T const& object)
    {
        return std::dynamic_pointer_cast<ChangeRecorder>(object.GetBehaviours().at(0));
    }

    // Clears the pbuffer and draws the layer through the camera, as the level does.
    void DrawScene()
    {
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ZRenderer::Renderer& renderer = *m_Engine.GetRenderer();
        auto const& layer = m_Level->Layer();
        m_Camera->BeginRender(renderer, layer);
        layer->GetRenderLayer()->Render(m_Camera->GetViewAABB(layer), renderer);
        m_Camera->EndRender(renderer);
    }

    static ZUtil::TimeStep Frame(float seconds) { return ZUtil::TimeStep(1, seconds, seconds); }

    TestSupport::TempDir m_Bundle;
    ZEngine::Engine m_Engine;
    std::unique_ptr<TestSupport::LevelFixture> m_Level;
    std::shared_ptr<App::Camera> m_Camera;
};

} // namespace SpriteScene
