#pragma once

#include "game/objects/Behaviour.h"
#include "game/objects/IObject.h"

#include <box2d/box2d.h>

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace App {

class ActletMatrix;
class LevelTask;
class Object;
class ParticleEffect;

// Pieces of one kind for the endless climb: those laid out and those waiting,
// first in, first out. The pieces are level objects; the pool never destroys them.
class PiecePool {
public:
    using Piece = std::shared_ptr<ActletMatrix>;

    // The front free piece, now in use, unpaused and shown; empty when none is free.
    Piece Acquire();
    // Parks the piece (started, paused, hidden, at (-999, -999)) at the back of the free list.
    void Release(Piece const& piece);
    // The actlet matrix whose object id the controller's property holds, and
    // count - 1 copies of it, all released into the pool. False when the
    // property names no actlet matrix.
    bool Fill(LevelTask& level, IBehaviour const& controller, std::string const& key, int count);
    // Acquires a piece and lays it out so that, per axis, anchor 0 puts its
    // lower edge on the position and anchor 1 its upper edge.
    Piece Place(b2Vec2 const& position, b2Vec2 const& anchor);
    // Releases every piece in use whose top edge is below 0.
    void RecycleFallen();
    void Translate(b2Vec2 const& offset);

    std::vector<Piece> const& GetInUse() const { return m_InUse; }
    std::deque<Piece> const& GetFree() const { return m_Free; }
    std::size_t GetSize() const { return m_InUse.size() + m_Free.size(); }

    // Which pieces were in use and the free order, by object id.
    void SaveState(SaveStateScope& scope) const;
    // Puts the pool's own pieces back as saved; ids it does not hold are skipped.
    void RestoreState(SaveStateScope& scope);

private:
    std::vector<Piece> m_InUse;
    std::deque<Piece> m_Free;
};

// Turns a level into an endless upward climb: rows of pooled platform pieces
// 64 units apart are laid out above the player, pieces that scroll out below
// are recycled, and the world is shifted down in steps of 32 units whenever
// the camera has climbed that far, so coordinates stay small.
class EndlessController : public Behaviour<IObject> {
public:
    static constexpr int FloorPoolCount = 14;

    EndlessController(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);
    ~EndlessController() override;

    void OnStart() override;
    void SaveState(SaveStateScope& scope) override;
    void RestoreState(SaveStateScope& scope) override;
    // Lays out rows up to the generation height.
    void EarlyUpdate() override;
    // Follows the player upward with the camera and shifts the world down.
    void LateUpdate(float value) override;

    PiecePool const& GetWallPool() const { return m_WallPool; }
    // k from 1 (32 units wide) to 14 (448 units).
    PiecePool const& GetFloorPool(int k) const { return m_FloorPools.at(static_cast<std::size_t>(k - 1)); }
    float GetAnchorX() const { return m_AnchorX; }
    float GetNextRowHeight() const { return m_NextRowHeight; }

private:
    bool AddLeftRow();
    bool AddRightRow();
    void Shift(float shift, Object& player, Object& camera);

    LevelTask* m_Level;
    bool m_ParticleScanPending = true;
    std::weak_ptr<Object> m_Player;
    std::vector<std::weak_ptr<ParticleEffect>> m_ParticleEffects;
    PiecePool m_WallPool;
    std::array<PiecePool, FloorPoolCount> m_FloorPools;
    float m_AnchorX = 0.0f;
    float m_Gap = 0.0f;
    float m_NextRowHeight = 0.0f;
    bool m_StuckReported = false;
};

} // namespace App
