#include "engine/renderer/Renderer.h"

#include "engine/renderer/Ortho.h"
#include "engine/renderer/WindowTransform.h"
#include "util/Exceptions.h"

#include <GLES/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace ZRenderer {

namespace {

constexpr int InitialQuadCount = 100;
constexpr int IndicesPerQuad = 6;
// Beyond the pixels a draw can reach, how far its quads may lie before they
// are surely left out: the GL rounds their corners its own way.
constexpr double ReachMargin = 1.0;

int QueryTextureUnitCount()
{
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    return std::clamp(static_cast<int>(units), 0, static_cast<int>(RenderState::MaxTextureUnits));
}

// The model rectangle of the window pixels the next draw can reach, grown by
// ReachMargin pixels all round and rounded outwards to floats; none when the
// transform turns, shears or flattens, or the rectangle is not finite.
std::optional<b2AABB> ModelReach()
{
    WindowTransform const transform = WindowTransform::Current();
    if (!transform.KeepsAxes()) {
        return std::nullopt;
    }
    std::array<double, 4> const box = WindowTransform::ReachableBox();
    auto const origin = transform.ToWindow(0.0, 0.0);
    auto const unit = transform.ToWindow(1.0, 1.0);
    double const scale[2] = {unit[0] - origin[0], unit[1] - origin[1]};
    float low[2] = {}, high[2] = {};
    for (std::size_t axis = 0; axis < 2; ++axis) {
        double const a = (box[axis] - ReachMargin - origin[axis]) / scale[axis];
        double const b = (box[axis + 2] + ReachMargin - origin[axis]) / scale[axis];
        if (scale[axis] == 0.0 || !std::isfinite(a) || !std::isfinite(b) ||
            std::max(std::abs(a), std::abs(b)) >= std::numeric_limits<float>::max()) {
            return std::nullopt;
        }
        low[axis] = std::nextafter(static_cast<float>(std::min(a, b)), -std::numeric_limits<float>::infinity());
        high[axis] = std::nextafter(static_cast<float>(std::max(a, b)), std::numeric_limits<float>::infinity());
    }
    b2AABB reach;
    reach.lowerBound.Set(low[0], low[1]);
    reach.upperBound.Set(high[0], high[1]);
    return reach;
}

// Asked this way round, a rectangle with a NaN in it meets anything.
bool Meets(b2AABB const& rect, b2AABB const& reach)
{
    return !(rect.upperBound.x < reach.lowerBound.x || rect.lowerBound.x > reach.upperBound.x ||
             rect.upperBound.y < reach.lowerBound.y || rect.lowerBound.y > reach.upperBound.y);
}

} // namespace

Renderer::Renderer() : m_TextureUnitCount(QueryTextureUnitCount()), m_State(*this)
{
    GrowQuadIndices(InitialQuadCount);
}

void Renderer::SetRenderState(RenderState const& state)
{
    state.Apply(m_State);
    m_State = state;
}

// A texel modulated by plain white is the texel itself, but modulating costs
// a software rasteriser about a fifth of a textured pixel. Unit 0's function
// is the renderer's: nothing else sets it.
void Renderer::SelectTextureFunction(bool replace)
{
    if (!m_State.texture2D[0]) {
        return;
    }
    // The state may have left another unit active.
    GLint active = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    if (active != GL_TEXTURE0) {
        glActiveTexture(GL_TEXTURE0);
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, replace ? GL_REPLACE : GL_MODULATE);
    if (active != GL_TEXTURE0) {
        glActiveTexture(static_cast<GLenum>(active));
    }
}

void Renderer::BeginFrame()
{
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    // A clear under a scissor box is cut to it: put off, it would not be.
    if (!m_SavingsEnabled || glIsEnabled(GL_SCISSOR_TEST)) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    m_ColourClearPending = true;
    m_DepthClearPending = true;
}

void Renderer::SkipColourClear() { m_ColourClearPending = false; }

void Renderer::EndFrame()
{
    m_DepthClearPending = false;
    ClearPending();
}

// Issues the clears put off that the next draw needs, as they would have been
// made at the frame's start: over the whole framebuffer, whatever the scissor
// box is now. Depth is read from GL, so a test switched on by hand counts.
void Renderer::ClearPending()
{
    GLbitfield mask = m_ColourClearPending ? GL_COLOR_BUFFER_BIT : 0;
    if (m_DepthClearPending && glIsEnabled(GL_DEPTH_TEST)) {
        mask |= GL_DEPTH_BUFFER_BIT;
        m_DepthClearPending = false;
    }
    if (mask == 0) {
        return;
    }
    m_ColourClearPending = false;
    bool const scissor = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    if (scissor) {
        glDisable(GL_SCISSOR_TEST);
    }
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(mask);
    if (scissor) {
        glEnable(GL_SCISSOR_TEST);
    }
}

// Settles what a draw needs first, reading the current colour once; false
// when the draw would leave every pixel as it was. The colour decides alone
// only with no colour array or second texture to change it. It is read from
// GL, not tracked, so no caller has to set it through here.
bool Renderer::PrepareDraw()
{
    bool colourDecides = m_SavingsEnabled && !m_State.colourArray;
    for (std::uint32_t unit = 1; colourDecides && unit < RenderState::MaxTextureUnits; ++unit) {
        colourDecides = !m_State.texture2D[unit];
    }
    GLfloat colour[4] = {};
    if (colourDecides) {
        glGetFloatv(GL_CURRENT_COLOR, colour);
        if (colour[3] <= 0.0f && BlendKeepsWhatAlphaZeroDraws()) {
            return false;
        }
    }
    ClearPending();
    SelectTextureFunction(colourDecides && colour[0] == 1.0f && colour[1] == 1.0f && colour[2] == 1.0f &&
                          colour[3] == 1.0f);
    return true;
}

// Blended by its own alpha, a draw whose every fragment has alpha 0 leaves
// every pixel as it was. Lighting would give it another colour; depth,
// stencil and logic operations would still write. The switches are asked of
// GL rather than the cached state, so a caller that set one by hand cannot
// make this skip a draw that writes.
bool Renderer::BlendKeepsWhatAlphaZeroDraws() const
{
    if (!glIsEnabled(GL_BLEND) || glIsEnabled(GL_COLOR_ARRAY) || glIsEnabled(GL_LIGHTING) ||
        glIsEnabled(GL_DEPTH_TEST) || glIsEnabled(GL_STENCIL_TEST) || glIsEnabled(GL_COLOR_LOGIC_OP)) {
        return false;
    }
    GLint source = 0, destination = 0;
    glGetIntegerv(GL_BLEND_SRC, &source);
    glGetIntegerv(GL_BLEND_DST, &destination);
    return source == GL_SRC_ALPHA && (destination == GL_ONE_MINUS_SRC_ALPHA || destination == GL_ONE);
}

// The cached state keeps blending on, so the next draw that asks for it
// needs no call; it is switched back on right after the draw.
bool Renderer::BeginSolidDraw()
{
    if (!m_SolidDraws || !m_State.blend) {
        return false;
    }
    glDisable(GL_BLEND);
    return true;
}

void Renderer::DrawQuad()
{
    bool const solid = BeginSolidDraw();
    if (PrepareDraw()) {
        Count(0, 1);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    if (solid) {
        glEnable(GL_BLEND);
    }
}

void Renderer::DrawQuads(int count) { DrawQuads(0, count); }

void Renderer::DrawQuads(int first, int count)
{
    if (first < 0 || count > MaxQuadsPerDraw - std::max(first, 0)) {
        throw ZUtil::ArgumentException("Too many quads for one draw.");
    }
    if (count <= 0) {
        return;
    }
    bool const solid = BeginSolidDraw();
    if (PrepareDraw()) {
        GrowQuadIndices(first + count);
        Count(first, count);
        glDrawElements(GL_TRIANGLES, IndicesPerQuad * count, GL_UNSIGNED_SHORT,
                       m_QuadIndices.data() + static_cast<std::ptrdiff_t>(IndicesPerQuad) * first);
    }
    if (solid) {
        glEnable(GL_BLEND);
    }
}

void Renderer::KeepQuadsWithin(int first, int count, std::vector<b2AABB> const& bounds, std::vector<int>& kept) const
{
    kept.clear();
    if (first < 0 || count <= 0) {
        return;
    }
    bool const known = static_cast<std::size_t>(first) + static_cast<std::size_t>(count) <= bounds.size();
    std::optional<b2AABB> const reach = known && m_SavingsEnabled ? ModelReach() : std::nullopt;
    for (int quad = first; quad < first + count; ++quad) {
        if (!reach || Meets(bounds[static_cast<std::size_t>(quad)], *reach)) {
            kept.push_back(quad);
        }
    }
}

bool Renderer::Reaches(b2AABB const& rect) const
{
    std::optional<b2AABB> const reach = m_SavingsEnabled ? ModelReach() : std::nullopt;
    return !reach || Meets(rect, *reach);
}

void Renderer::Count(int first, int count)
{
    if (!m_StatsEnabled) {
        return;
    }
    ++m_Stats.drawCalls;
    m_Stats.quads += static_cast<std::uint64_t>(count);
    double const area = QuadWindowArea(first, count);
    m_Stats.pixels += area;
    if (glIsEnabled(GL_BLEND)) {
        m_Stats.blendedPixels += area;
    }
}

void Renderer::GrowQuadIndices(int quadCount)
{
    int const oldCount = static_cast<int>(m_QuadIndices.size()) / IndicesPerQuad;
    if (quadCount <= oldCount) {
        return;
    }
    m_QuadIndices.reserve(static_cast<std::size_t>(quadCount) * IndicesPerQuad);
    for (int quad = oldCount; quad < quadCount; ++quad) {
        auto const first = static_cast<std::uint16_t>(4 * quad);
        // (bottom-left, bottom-right, top-left), (top-right, top-left, bottom-right)
        for (int offset : {0, 1, 2, 3, 2, 1}) {
            m_QuadIndices.push_back(static_cast<std::uint16_t>(first + offset));
        }
    }
}

void Renderer::SetScissorEnabled(bool enabled)
{
    if (enabled == m_ScissorEnabled) {
        return;
    }
    if (enabled) {
        glEnable(GL_SCISSOR_TEST);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    m_ScissorEnabled = enabled;
}

void Renderer::Ortho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    MultiplyByOrtho(left, right, bottom, top, zNear, zFar);
}

} // namespace ZRenderer
