#pragma once

#include "engine/core/Engine.h"
#include "engine/renderer/Renderer.h"
#include "support/GLTest.h"
#include "support/GameEntryStubs.h"

#include "engine/renderer/GlyphAtlas.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

namespace TextTests {

inline constexpr char const* VeraFolder = "/usr/share/fonts/truetype/ttf-bitstream-vera";

// A headless GL context and an initialised engine whose resource folder
// holds the Vera fonts, so fonts load by file name as the game loads them.
class TextTest : public TestSupport::GLTest {
protected:
    TextTest()
    {
        TestSupport::ResetGameEntries();
        ZEngine::Engine::SetInstance(&engine);
        engine.Init(false, "", VeraFolder, "", static_cast<float>(Width), static_cast<float>(Height));
    }
    ~TextTest() override
    {
        engine.Shutdown();
        ZEngine::Engine::SetInstance(nullptr);
    }

    ZRenderer::Renderer& GetRenderer() { return *engine.GetRenderer(); }

    ZEngine::Engine engine;
};

// What a framebuffer should show: glyph bitmaps stamped from an atlas that
// is built on the CPU exactly as the font built its texture.
class ExpectedImage {
public:
    ExpectedImage(int width, int height) : m_Width(width), m_Height(height), m_Rgb(std::size_t(width * height)) {}

    // The glyph's bitmap with its top-left pixel at column x, row top - 1
    // (rows count upwards), in a colour of full alpha.
    void Stamp(ZEngine::GlyphAtlas const& atlas, int code, int x, int top, std::array<int, 3> colour)
    {
        auto const& glyph = atlas.GetGlyphs().at(code);
        auto const& layout = atlas.GetLayout();
        int const cellX = static_cast<int>(glyph.leftU * static_cast<float>(layout.width));
        int const cellY = static_cast<int>(glyph.topV * static_cast<float>(layout.height));
        int const columns = static_cast<int>(glyph.right - glyph.left);
        int const rows = static_cast<int>(glyph.top - glyph.bottom);
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                int const px = x + column;
                int const py = top - 1 - row;
                if (px < 0 || py < 0 || px >= m_Width || py >= m_Height) {
                    continue;
                }
                int const coverage = atlas.GetPixels()[std::size_t((cellY + row) * layout.width + cellX + column)];
                for (int channel = 0; channel < 3; ++channel) {
                    m_Rgb[std::size_t(py * m_Width + px)][std::size_t(channel)] = colour[std::size_t(channel)] * coverage / 255;
                }
            }
        }
    }

    // Every pixel's red, green and blue within `tolerance` of the stamps.
    void ExpectMatches(std::vector<std::uint8_t> const& bottomUpRgba, int tolerance = 2) const
    {
        int mismatches = 0;
        int inked = 0;
        for (int y = 0; y < m_Height; ++y) {
            for (int x = 0; x < m_Width; ++x) {
                auto const& want = m_Rgb[std::size_t(y * m_Width + x)];
                inked += want[0] + want[1] + want[2] > 0 ? 1 : 0;
                for (int channel = 0; channel < 3; ++channel) {
                    int const got = bottomUpRgba[std::size_t((y * m_Width + x) * 4 + channel)];
                    if (std::abs(got - want[std::size_t(channel)]) > tolerance && ++mismatches <= 5) {
                        ADD_FAILURE() << "pixel (" << x << ", " << y << ") channel " << channel << ": " << got
                                      << ", expected " << want[std::size_t(channel)];
                    }
                }
            }
        }
        EXPECT_EQ(mismatches, 0);
        EXPECT_GT(inked, 0) << "nothing was expected to be drawn";
    }

private:
    int m_Width;
    int m_Height;
    std::vector<std::array<int, 3>> m_Rgb;
};

inline int MaxTextureSize()
{
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size;
}

} // namespace TextTests
