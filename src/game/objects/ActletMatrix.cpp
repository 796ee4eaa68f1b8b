/*
 * Fills a level object's rectangle with a grid of animated cells and draws them as one batch of
 * textured quads. Initialisation copies position, size, angle and depth from the record, then
 * fixes the grid from the rectangle and cell size. After that, changes only raise dirty flags: the
 * bounds are worked out again when next asked for, and the quads at the next visible draw. Each
 * frame EarlyUpdate advances the animations and Render turns the visible cells into vertices if
 * something changed. Field changes go through ReportChange, which moves the render node and tells
 * the listeners; RestoreState writes the fields directly and refreshes the caches itself.
 */
#include "game/objects/ActletMatrix.h"

#include "game/level/AnimationInstance.h"
#include "game/level/AnimationSet.h"
#include "game/level/LevelLayer.h"
#include "game/level/LevelTask.h"
#include "game/objects/ChangeListeners.h"
#include "game/objects/ObjectData.h"
#include "game/objects/ObjectMath.h"

#include "engine/renderer/OpenGLESTexture2D.h"
#include "engine/renderer/RenderLayer.h"
#include "engine/renderer/RenderNode.h"
#include "engine/renderer/RenderState.h"
#include "engine/renderer/Renderer.h"
#include "util/Exceptions.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"
#include "util/TimeStep.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace App {

namespace {

// Serves twice: as the name of the property holding the animation id, and as the key under which
// the instance is requested.
constexpr char const* DefaultAnimationKey = "defaultAnimation";
// A full width or height, halved in OnInitialise. It stands in for each missing property
// separately, so a record may give only one of the two.
constexpr float DefaultActletSize = 32.0f;

// Angle is left out because GetBounds ignores it, and the angle is set only while the record is
// taken, before the first draw, or by RestoreState, which marks the vertices itself.
constexpr std::uint32_t GeometryFlags = ChangeFlags::Position | ChangeFlags::HalfSize | ChangeFlags::Scale;
constexpr std::uint32_t NodeFlags = GeometryFlags | ChangeFlags::ZIndex;

// Every cell is drawn in one batch, so a grid may hold no more cells than one draw takes.
constexpr float MaxCells = static_cast<float>(ZRenderer::Renderer::MaxQuadsPerDraw);

// Cells along one axis: the span over the cell size rounded, at least one.
// A reversed rectangle, however wide, also gets one: its count is raised
// before it becomes an int, which it could not hold.
int CellsAlong(float halfSize, float cellHalfSize)
{
    // Half sizes give the same ratio as full sizes. A rectangle 100 wide with cells 32 wide gives
    // 50 / 16 = 3.125, so 3 columns; one 10 wide gives 0.3125, which rounds to 0 and is raised to
    // 1 below.
    float const cells = RoundHalfAwayFromZero(halfSize / cellHalfSize);
    if (!(cells <= MaxCells)) { // also catches NaN
        throw ZUtil::InvalidDataException("An actlet matrix needs more cells than it can draw.");
    }
    return static_cast<int>(std::max(1.0f, cells));
}

} // namespace

ActletMatrix::ActletMatrix(LevelTask* level, std::shared_ptr<ObjectData const> record, std::uint64_t id,
                           std::shared_ptr<LevelLayer> layer)
    : Object(level, std::move(record), id, std::move(layer))
{
}

ActletMatrix::~ActletMatrix() = default;

// The order matters. The render node must exist before the record's fields are taken, so that the
// reported changes reach it, and BuildCells needs the half size, the animation set and the cell
// half size already in place.
void ActletMatrix::OnInitialise()
{
    Object::OnInitialise();
    ObjectData const& record = *GetObjectData();
    m_RenderNode = GetLayer()->GetRenderLayer()->CreateNode(BoundsBox(record.GetBounds()));
    m_RenderNode->SetDelegate(this);

    TakeRecordFields();
    m_AnimationSet = GetLevel()->GetAnimationSetCache().Get(GetDataId());
    Properties const& properties = GetProperties();
    m_CellHalfSize.Set(properties.GetFloat("actletWidth", DefaultActletSize) * 0.5f,
                       properties.GetFloat("actletHeight", DefaultActletSize) * 0.5f);
    BuildCells();
}

// The matrix has no setters for these but position and visibility; the
// record's values are reported like changes all the same.
void ActletMatrix::TakeRecordFields()
{
    ObjectData const& record = *GetObjectData();
    SetVisible(record.IsVisible());
    SetPosition(BoundsCentre(record.GetBounds()));
    if (AssignIfChanged(m_HalfSize, BoundsHalfSize(record.GetBounds()))) {
        ReportChange(ChangeFlags::HalfSize);
    }
    // The property is in degrees and the field in radians. m_Rotation holds the sine and cosine of
    // m_Angle and is set before the report, so a listener never sees the two disagree.
    if (AssignIfChanged(m_Angle, GetProperties().GetFloat("actletAngle", 0.0f) * RadiansPerDegree)) {
        m_Rotation.Set(m_Angle);
        ReportChange(ChangeFlags::Angle);
    }
    if (record.GetZIndex() != m_ZIndex) {
        m_ZIndex = record.GetZIndex();
        ReportChange(ChangeFlags::ZIndex);
    }
}

void ActletMatrix::BuildCells()
{
    // Must come before CellsAlong, which divides by these values. Written as a negated test, it
    // also refuses NaN.
    if (!(m_CellHalfSize.x > 0.0f && m_CellHalfSize.y > 0.0f)) {
        throw ZUtil::InvalidDataException("An actlet matrix needs a positive actlet width and height.");
    }
    m_Columns = CellsAlong(m_HalfSize.x, m_CellHalfSize.x);
    m_Rows = CellsAlong(m_HalfSize.y, m_CellHalfSize.y);
    // Each axis may pass on its own while the grid as a whole is too large. The product is taken
    // in float so that two large counts cannot overflow an int before they are compared.
    if (static_cast<float>(m_Columns) * static_cast<float>(m_Rows) > MaxCells) {
        throw ZUtil::InvalidDataException("An actlet matrix needs more cells than it can draw.");
    }

    // One instance serves the whole grid, so the cells start in step. SetCellAnimation can later
    // give a cell an instance of its own.
    std::shared_ptr<AnimationInstance> const shared =
        GetAnimationInstance(DefaultAnimationKey, GetProperties().GetUInt64(DefaultAnimationKey, 0));
    m_Cells.reserve(static_cast<std::size_t>(m_Columns * m_Rows));
    // The nesting fixes the cell indices: with 3 columns and 2 rows, column 2, row 1 is cell 5.
    // SaveState stores the visible flags under these indices, so exchanging the loops would hand
    // saved flags to other cells.
    for (int column = 0; column < m_Columns; ++column) {
        for (int row = 0; row < m_Rows; ++row) {
            m_Cells.emplace_back(static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(row));
            m_Cells.back().SetAnimation(shared);
        }
    }
    // Room for every cell at once, four corners each. RebuildVertices writes into this array
    // without growing it.
    m_Vertices.resize(m_Cells.size() * 4);
}

// A behaviour that the base class turns down is not registered as a listener either.
bool ActletMatrix::AddBehaviour(std::shared_ptr<IBehaviour> const& behaviour)
{
    if (!Object::AddBehaviour(behaviour)) {
        return false;
    }
    m_ChangeListeners.AddIfListener(behaviour);
    return true;
}

// Call this after the new value is stored. The dirty flags go up first because MoveRenderNode asks
// for the bounds and would otherwise pass on the cached old box; listeners come last and find the
// matrix and its node up to date.
void ActletMatrix::ReportChange(std::uint32_t flags)
{
    if ((flags & GeometryFlags) != 0) {
        m_VerticesDirty = true;
        m_BoundsDirty = true;
    }
    if ((flags & NodeFlags) != 0) {
        MoveRenderNode();
    }
    m_ChangeListeners.TellEach(
        [&](IActletMatrixChangeListener& listener) { listener.OnActletMatrixChanged(*this, flags); });
}

void ActletMatrix::MoveRenderNode()
{
    // There is no node until OnInitialise has created one, so a setter called earlier only stores
    // its value.
    if (m_RenderNode) {
        m_RenderNode->SetBounds(GetBounds());
        m_RenderNode->SetDepth(m_ZIndex);
    }
}

void ActletMatrix::SetPosition(b2Vec2 const& position)
{
    if (AssignIfChanged(m_Position, position)) {
        ReportChange(ChangeFlags::Position);
    }
}

void ActletMatrix::SetVisible(bool visible)
{
    if (visible == m_Visible) {
        return;
    }
    m_Visible = visible;
    ReportChange(ChangeFlags::Visible);
}

// Compares with the base class's state before changing it, so listeners hear only real
// transitions.
void ActletMatrix::SetPaused(bool paused)
{
    if (paused == IsPaused()) {
        return;
    }
    Object::SetPaused(paused);
    ReportChange(ChangeFlags::Paused);
}

// Computed on demand and kept until a geometry change. The centre is rounded as in
// RebuildVertices: at x 10.4 with half width 32 and scale 1 the box runs from -22 to 42. A
// negative extent, from a reversed rectangle or a negative scale, becomes zero, so the lower bound
// never passes the upper.
b2AABB ActletMatrix::GetBounds() const
{
    if (m_BoundsDirty) {
        b2Vec2 const centre(RoundHalfAwayFromZero(m_Position.x), RoundHalfAwayFromZero(m_Position.y));
        b2Vec2 const extent(std::max(0.0f, m_Scale.x * m_HalfSize.x), std::max(0.0f, m_Scale.y * m_HalfSize.y));
        m_Bounds = MakeAABB(centre - extent, centre + extent);
        m_BoundsDirty = false;
    }
    return m_Bounds;
}

b2Vec2 ActletMatrix::GetCellOffset(int index) const
{
    ActletCell const& cell = Cell(index);
    float const column = static_cast<float>(cell.GetColumn());
    float const row = static_cast<float>(cell.GetRow());
    // Spreads the cell centres evenly over the rectangle. With half width 48 and 3 columns the
    // factors are -2/3, 0 and 2/3, giving offsets of -32, 0 and 32.
    return b2Vec2(m_HalfSize.x * ((2.0f / static_cast<float>(m_Columns)) * (column + 0.5f) - 1.0f),
                  m_HalfSize.y * ((2.0f / static_cast<float>(m_Rows)) * (row + 0.5f) - 1.0f));
}

std::shared_ptr<AnimationInstance> ActletMatrix::GetCellAnimation(int index) const
{
    return Cell(index).GetAnimation();
}

// A hidden cell keeps its animation, which goes on advancing; it is merely left out of the next
// rebuild. Change listeners are not told.
void ActletMatrix::SetCellVisible(int index, bool visible)
{
    Cell(index).SetVisible(visible);
    m_VerticesDirty = true;
}

// A null instance is allowed: the cell is then neither advanced nor drawn.
void ActletMatrix::SetCellAnimation(int index, std::shared_ptr<AnimationInstance> animation)
{
    Cell(index).SetAnimation(std::move(animation));
    m_VerticesDirty = true;
}

std::shared_ptr<AnimationInstance> ActletMatrix::GetAnimationInstance(std::string const& key,
                                                                      std::uint64_t animationId)
{
    return m_AnimationInstances.Get(key, animationId, m_AnimationSet.get());
}

std::shared_ptr<AnimationInstance> ActletMatrix::GetAnimationInstance(std::string const& key,
                                                                      std::string const& animationName)
{
    return m_AnimationInstances.Get(key, animationName, m_AnimationSet.get());
}

void ActletMatrix::EarlyUpdate(ZUtil::TimeStep const& ts)
{
    ZUtil::TimeStep const step = GetObjectStep(ts);
    Object::EarlyUpdate(step);
    // Cells usually share one instance: each instance advances once per
    // frame, however many cells show it.
    std::vector<AnimationInstance*>& instances = m_FrameInstances;
    instances.clear();
    for (ActletCell const& cell : m_Cells) {
        if (AnimationInstance* instance = cell.GetAnimation().get()) {
            instances.push_back(instance);
        }
    }
    // Sorting brings equal pointers together so that unique can drop the repeats. Six cells
    // sharing one instance give six entries but one Update; otherwise the animation would run six
    // times too fast.
    std::sort(instances.begin(), instances.end());
    instances.erase(std::unique(instances.begin(), instances.end()), instances.end());
    for (AnimationInstance* instance : instances) {
        // Update's result decides whether the quads are stale. While it returns false for every
        // instance, Render reuses the vertices of the last rebuild.
        if (instance->Update(step)) {
            m_VerticesDirty = true;
        }
    }
}

// Packs the quads of the drawn cells at the front of m_Vertices and counts them in m_QuadCount.
// Entries beyond the count may be left from an earlier rebuild and are not drawn.
void ActletMatrix::RebuildVertices()
{
    m_VerticesDirty = false;
    m_QuadCount = 0;
    m_QuadsOpaque = true;
    // Opacity is known of a frame's own texture; the matrix draws with the first.
    auto const& first = m_AnimationSet->GetTexture(0);
    std::uint32_t const drawnTexture = first ? first->GetName() : 0;
    b2Vec2 const centre(RoundHalfAwayFromZero(m_Position.x), RoundHalfAwayFromZero(m_Position.y));
    float const ax = m_Scale.x * m_CellHalfSize.x;
    float const ay = m_Scale.y * m_CellHalfSize.y;
    // Half the width and half the height of a scaled cell as rotated vectors; a corner is the cell
    // centre plus or minus these.
    b2Vec2 const axisU(ax * m_Rotation.c, ax * m_Rotation.s);
    b2Vec2 const axisV(-ay * m_Rotation.s, ay * m_Rotation.c);
    int const corners[4][2] = {{0, 1}, {2, 1}, {0, 3}, {2, 3}};

    for (int index = 0; index < GetCellCount(); ++index) {
        ActletCell const& cell = Cell(index);
        // A cell with nothing to play has no frame to show.
        if (!cell.IsVisible() || !cell.GetAnimation()) {
            continue;
        }
        AnimationFrameRef const frame = cell.GetAnimation()->GetCurrentFrame();
        b2Vec2 const offset = GetCellOffset(index);
        // The offset is scaled but not rotated: each cell turns about its own centre while the
        // grid stays aligned with the axes.
        b2Vec2 const cellCentre(centre.x + m_Scale.x * offset.x, centre.y + m_Scale.y * offset.y);
        Vertex* quad = &m_Vertices[static_cast<std::size_t>(m_QuadCount) * 4];
        for (int i = 0; i < 4; ++i) {
            // Maps a fraction of the cell from 0..1 to -1..1. In an unrotated cell of half width
            // 16, a quad whose left edge is 0.25 gives u = -0.5 and starts 8 units left of the
            // centre.
            float const u = 2.0f * frame.quad[corners[i][0]] - 1.0f;
            float const v = 2.0f * frame.quad[corners[i][1]] - 1.0f;
            b2Vec2 const corner = cellCentre + u * axisU + v * axisV;
            quad[i] = Vertex{corner.x, corner.y, frame.texCoords[2 * i], frame.texCoords[2 * i + 1]};
        }
        m_QuadsOpaque = m_QuadsOpaque && frame.opaque && frame.texture == drawnTexture;
        ++m_QuadCount;
    }
}

void ActletMatrix::Render(ZRenderer::Renderer& renderer)
{
    // Returning here leaves the dirty flag up, so changes made while hidden are picked up at the
    // first visible draw.
    if (!m_Visible) {
        return;
    }
    if (m_VerticesDirty) {
        RebuildVertices();
    }
    if (m_QuadCount == 0) {
        return;
    }
    auto const& texture = m_AnimationSet->GetTexture(0);
    float const alpha = GetLayer()->GetAlpha();
    // Opaque texels at full alpha come out the same blended or not. A frame
    // is opaque in the texture it names; every cell draws from the first.
    bool const blend = !(m_QuadsOpaque && alpha >= 1.0f);
    ZRenderer::RenderState state(renderer);
    state.blend = blend;
    state.vertexArray = true;
    state.texture2D[0] = true;
    state.textureCoordArray[0] = true;
    renderer.SetRenderState(state);
    glBindTexture(GL_TEXTURE_2D, texture ? texture->GetName() : 0);
    glColor4f(1.0f, 1.0f, 1.0f, alpha);
    if (blend) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    // GL is given addresses inside m_Vertices and reads them at the draw, so the vector must not
    // be resized before DrawQuads. Positions and texture coordinates are interleaved, hence the
    // shared stride of one Vertex.
    auto const* first = reinterpret_cast<unsigned char const*>(m_Vertices.data());
    glVertexPointer(2, GL_FLOAT, sizeof(Vertex), first + offsetof(Vertex, x));
    glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), first + offsetof(Vertex, u));
    renderer.DrawQuads(m_QuadCount);
}

// The z index is not stored, since only the record sets it. Visible flags go under one child scope
// per cell index.
void ActletMatrix::SaveState(SaveStateScope& scope)
{
    Object::SaveState(scope);
    scope.Set<bool>(ZUtil::Keys::visb, m_Visible);
    scope.Set<b2Vec2>(ZUtil::Keys::pos, m_Position);
    scope.Set<float>(ZUtil::Keys::angl, m_Angle);
    scope.Set<b2Rot>(ZUtil::Keys::rot, m_Rotation);
    scope.Set<b2Vec2>(ZUtil::Keys::size, m_HalfSize);
    scope.Set<b2Vec2>(ZUtil::Keys::scle, m_Scale);
    m_AnimationInstances.SaveState(scope);
    SaveStateScope cells = scope.GetChild(ZUtil::Keys::aclt);
    for (int index = 0; index < GetCellCount(); ++index) {
        cells.GetChild(static_cast<std::uint32_t>(index)).Set<bool>(ZUtil::Keys::visb, Cell(index).IsVisible());
    }
}

// Needs the grid to be built already, as the existing cell count decides how many flags are read.
// The fields are assigned directly, so change listeners hear nothing of a restore.
void ActletMatrix::RestoreState(SaveStateScope& scope)
{
    m_Visible = scope.Get<bool>(ZUtil::Keys::visb);
    m_Position = scope.Get<b2Vec2>(ZUtil::Keys::pos);
    m_Angle = scope.Get<float>(ZUtil::Keys::angl);
    m_Rotation = scope.Get<b2Rot>(ZUtil::Keys::rot);
    m_HalfSize = scope.Get<b2Vec2>(ZUtil::Keys::size);
    m_Scale = scope.Get<b2Vec2>(ZUtil::Keys::scle);
    m_AnimationInstances.RestoreState(scope);
    SaveStateScope cells = scope.GetChild(ZUtil::Keys::aclt);
    for (int index = 0; index < GetCellCount(); ++index) {
        Cell(index).SetVisible(cells.GetChild(static_cast<std::uint32_t>(index)).Get<bool>(ZUtil::Keys::visb));
    }
    Object::RestoreState(scope);

    // Stands in for the ReportChange that was bypassed. The bounds must be marked before
    // MoveRenderNode, or the node would receive the box from before the restore.
    m_VerticesDirty = true;
    m_BoundsDirty = true;
    MoveRenderNode();
}

} // namespace App
