#pragma once

#include "game/objects/AnimationInstanceCache.h"
#include "game/objects/ChangeListeners.h"
#include "game/objects/Object.h"

#include "engine/renderer/IRenderNodeDelegate.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ZRenderer {
class RenderNode;
}

namespace App {

class AnimationInstance;
class AnimationSet;

// One cell of an actlet matrix: where it sits in the grid, what it plays and
// whether it is drawn.
class ActletCell {
public:
    ActletCell(std::uint32_t column, std::uint32_t row) : m_Column(column), m_Row(row) {}

    std::uint32_t GetColumn() const { return m_Column; }
    std::uint32_t GetRow() const { return m_Row; }
    std::shared_ptr<AnimationInstance> const& GetAnimation() const { return m_Animation; }
    void SetAnimation(std::shared_ptr<AnimationInstance> animation) { m_Animation = std::move(animation); }
    bool IsVisible() const { return m_Drawn; }
    void SetVisible(bool drawn) { m_Drawn = drawn; }

private:
    std::uint32_t m_Column;
    std::uint32_t m_Row;
    std::shared_ptr<AnimationInstance> m_Animation;
    bool m_Drawn = true;
};

// A level object that fills its rectangle with a grid of small animated
// tiles, the actlets, so that one behaviour can treat the group as a unit.
// Each cell keeps its own drawn flag and animation; all cells are drawn in
// one batch from the first texture of the object's animation set. Cells are
// indexed column-major: column i, row j is i * rows + j.
class ActletMatrix : public Object, public ZRenderer::IRenderNodeDelegate {
public:
    ActletMatrix(LevelTask* level, std::shared_ptr<ObjectData const> record, std::uint64_t id,
                 std::shared_ptr<LevelLayer> layer);
    ~ActletMatrix() override;

    // Render node, fields from the record, the grid of cells sharing the
    // default animation, and the vertex buffer.
    void OnInitialise() override;
    // A behaviour that implements IActletMatrixChangeListener also hears the matrix's changes.
    bool AddBehaviour(std::shared_ptr<IBehaviour> const& behaviour) override;
    void SaveState(SaveStateScope& scope) override;
    void RestoreState(SaveStateScope& scope) override;
    b2Vec2 GetPosition() const override { return m_Position; }
    void SetPosition(b2Vec2 const& position) override;
    void SetPaused(bool paused) override;
    // Advances each distinct animation of the cells once per frame.
    void EarlyUpdate(ZUtil::TimeStep const& ts) override;
    void Render(ZRenderer::Renderer& renderer) override;

    bool IsVisible() const { return m_Visible; }
    void SetVisible(bool visible);
    b2Vec2 GetHalfSize() const { return m_HalfSize; }
    int GetDrawOrder() const { return m_ZIndex; }
    // The box around the rounded position; the actlet angle does not widen it.
    b2AABB GetBounds() const;

    // Callers keep cell indices below GetCellCount.
    int GetCellCount() const { return static_cast<int>(m_Cells.size()); }
    // The cell's centre relative to the matrix centre, unrotated and unscaled.
    b2Vec2 GetCellOffset(int index) const;
    b2Vec2 GetCellHalfSize() const { return m_CellHalfSize; }
    std::shared_ptr<AnimationInstance> GetCellAnimation(int index) const;
    void SetCellVisible(int index, bool visible);
    void SetCellAnimation(int index, std::shared_ptr<AnimationInstance> animation);
    // Makes the next draw rebuild the cells' quads.
    void InvalidateCells() { m_VerticesDirty = true; }

    std::shared_ptr<AnimationInstance> GetAnimationInstance(std::string const& key, std::uint64_t animationId);
    std::shared_ptr<AnimationInstance> GetAnimationInstance(std::string const& key,
                                                            std::string const& animationName);

private:
    struct Vertex {
        float x;
        float y;
        float u;
        float v;
    };

    void ReportChange(std::uint32_t flags);
    void MoveRenderNode();
    void TakeRecordFields();
    void BuildCells();
    void RebuildVertices();
    ActletCell& Cell(int index) { return m_Cells[static_cast<std::size_t>(index)]; }
    ActletCell const& Cell(int index) const { return m_Cells[static_cast<std::size_t>(index)]; }

    std::shared_ptr<ZRenderer::RenderNode> m_RenderNode;
    std::shared_ptr<AnimationSet> m_AnimationSet;
    AnimationInstanceCache m_AnimationInstances;
    ChangeListenerList<IActletMatrixChangeListener> m_ChangeListeners;
    bool m_Visible = true;
    b2Vec2 m_Position{0.0f, 0.0f};
    float m_Angle = 0.0f;
    b2Rot m_Rotation{0.0f};
    b2Vec2 m_HalfSize{0.0f, 0.0f};
    b2Vec2 m_Scale{1.0f, 1.0f};
    int m_ZIndex = 0;
    b2Vec2 m_CellHalfSize{0.0f, 0.0f};
    int m_Columns = 1;
    int m_Rows = 1;
    std::vector<ActletCell> m_Cells;
    bool m_VerticesDirty = true;
    mutable b2AABB m_Bounds{};
    mutable bool m_BoundsDirty = true;
    std::vector<Vertex> m_Vertices;
    int m_QuadCount = 0;
    // Every quad built shows opaque texels only.
    bool m_QuadsOpaque = false;
    // The distinct instances of the cells, gathered each frame without allocating.
    std::vector<AnimationInstance*> m_FrameInstances;
};

} // namespace App
