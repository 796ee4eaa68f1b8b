/*
 * Builds an endless climb out of a fixed stock of pieces that are reused instead of created during
 * play. Start-up fills the pools and lays the walls and a first floor. Each early update takes
 * back floors that have dropped below height 0 and then adds rows to the left or right of an
 * anchor until the generation height is passed. Each late update makes the camera follow the
 * player upward and, once the view's lower edge is a whole unit above 0, moves the scene down.
 * That lowers the next row height too, which makes room for the next early update to add rows.
 */
#include "game/behaviours/level/EndlessController.h"

#include "game/behaviours/common/BehaviourChecks.h"
#include "game/ui/ObjectLookups.h"
#include "game/fx/ParticleEffect.h"
#include "game/level/LevelTask.h"
#include "game/objects/ActletMatrix.h"
#include "game/objects/Camera.h"
#include "game/objects/Object.h"

#include "util/Log.h"
#include "util/Properties.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace App {

namespace {

constexpr float RowSpacing = 64.0f;
constexpr float GenerationHeight = 512.0f;
constexpr float Unit = 32.0f;
constexpr float LeftBound = 32.0f;
constexpr float RightBound = 480.0f;
constexpr float StartAnchorX = 256.0f;
constexpr int WallCount = 2;
constexpr int FloorCount = 4;
// Passes in a row that lay out nothing before the controller gives up for
// the frame: with every fitting pool empty no row can ever be added.
constexpr int MaxIdlePasses = 64;
// Parked pieces are on the free list, so recycling and translating, which walk the pieces in use,
// leave them here.
b2Vec2 const ParkingPlace(-999.0f, -999.0f);

std::uint32_t Index(std::size_t i) { return static_cast<std::uint32_t>(i); }

constexpr ZUtil::FourCC AnchorXKey("eAnX");
constexpr ZUtil::FourCC GapKey("eGap");
constexpr ZUtil::FourCC NextRowKey("eRow");

} // namespace

// ---------------------------------------------------------------------------
// PiecePool

PiecePool::Piece PiecePool::Acquire()
{
    if (m_Free.empty()) {
        return nullptr;
    }
    // Taking from the front while Release adds at the back rotates the pieces, so the one parked
    // longest is used next.
    Piece piece = m_Free.front();
    m_Free.pop_front();
    m_InUse.push_back(piece);
    piece->SetPaused(false);
    piece->SetVisible(true);
    return piece;
}

void PiecePool::Release(Piece const& piece)
{
    if (!piece) {
        return;
    }
    // Removing a piece that is not in use does nothing, which lets Fill release new pieces through
    // the same path. A piece already on the free list must not be released again, as it would be
    // listed twice.
    m_InUse.erase(std::remove(m_InUse.begin(), m_InUse.end(), piece), m_InUse.end());
    piece->Start();
    piece->SetPaused(true);
    piece->SetVisible(false);
    piece->SetPosition(ParkingPlace);
    m_Free.push_back(piece);
}

bool PiecePool::Fill(LevelTask& level, IBehaviour const& controller, std::string const& key, int count)
{
    std::uint64_t const id = controller.GetProperties().GetUInt64(key, 0);
    Piece source = id != 0 ? level.FindObject<ActletMatrix>(id) : nullptr;
    if (!source) {
        return false;
    }
    // The source itself becomes the first piece and the copies follow, so a count of 4 means the
    // source and three clones. A clone that is not an actlet matrix casts to null, which Release
    // ignores.
    Release(source);
    for (int i = 1; i < count; ++i) {
        Release(std::dynamic_pointer_cast<ActletMatrix>(level.CloneObject(source, source->GetLayer())));
    }
    return true;
}

PiecePool::Piece PiecePool::Place(b2Vec2 const& position, b2Vec2 const& anchor)
{
    Piece piece = Acquire();
    if (!piece) {
        return nullptr;
    }
    b2Vec2 const h = piece->GetHalfSize();
    // Pieces are positioned by their centre, so the anchor decides which way the half size is
    // added. With x 32 and a half width of 224, anchor 0 gives centre 256, and the piece covers 32
    // to 480.
    piece->SetPosition(b2Vec2(anchor.x * (position.x - h.x) + (1.0f - anchor.x) * (position.x + h.x),
                              anchor.y * (position.y - h.y) + (1.0f - anchor.y) * (position.y + h.y)));
    return piece;
}

void PiecePool::RecycleFallen()
{
    // Release erases from the in-use list, so the fallen pieces are collected first to keep the
    // loop's iterators valid.
    std::vector<Piece> fallen;
    for (Piece const& piece : m_InUse) {
        if (piece->GetPosition().y + piece->GetHalfSize().y < 0.0f) {
            fallen.push_back(piece);
        }
    }
    for (Piece const& piece : fallen) {
        Release(piece);
    }
}

void PiecePool::Translate(b2Vec2 const& offset)
{
    for (Piece const& piece : m_InUse) {
        piece->SetPosition(piece->GetPosition() + offset);
    }
}

void PiecePool::SaveState(SaveStateScope& scope) const
{
    // The index keys keep the order of both lists, and for the free list that order decides which
    // piece is acquired next.
    SaveStateScope inUse = scope.GetChild(std::string("inUse"));
    inUse.Set(ZUtil::Keys::cnt, static_cast<int>(m_InUse.size()));
    for (std::size_t i = 0; i < m_InUse.size(); ++i) {
        inUse.Set(Index(i), m_InUse[i]->GetId());
    }
    SaveStateScope free = scope.GetChild(std::string("free"));
    free.Set(ZUtil::Keys::cnt, static_cast<int>(m_Free.size()));
    for (std::size_t i = 0; i < m_Free.size(); ++i) {
        free.Set(Index(i), m_Free[i]->GetId());
    }
}

void PiecePool::RestoreState(SaveStateScope& scope)
{
    // Restoring matches ids against the pieces the pool already holds, so the pool must have been
    // filled before this runs.
    std::vector<Piece> all(m_InUse.begin(), m_InUse.end());
    all.insert(all.end(), m_Free.begin(), m_Free.end());
    auto take = [&all](SaveStateScope const& list, auto& out) {
        int const count = list.Get<int>(ZUtil::Keys::cnt);
        for (int i = 0; i < count; ++i) {
            std::uint64_t const id = list.Get<std::uint64_t>(Index(static_cast<std::size_t>(i)));
            auto found = std::find_if(all.begin(), all.end(), [id](Piece const& p) { return p && p->GetId() == id; });
            if (found != all.end()) {
                out.push_back(*found);
                // Emptying the slot stops one piece from being taken twice, and what is left
                // non-null afterwards is what the snapshot did not name.
                found->reset();
            }
        }
    };
    m_InUse.clear();
    m_Free.clear();
    take(scope.GetChild(std::string("inUse")), m_InUse);
    take(scope.GetChild(std::string("free")), m_Free);
    // A piece the snapshot does not name stays available.
    for (Piece const& piece : all) {
        if (piece) {
            Release(piece);
        }
    }
}

// ---------------------------------------------------------------------------
// EndlessController

EndlessController::EndlessController(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                     LevelTask* level)
    : Behaviour<IObject>(id, data), m_Level(level)
{
}

EndlessController::~EndlessController() = default;

void EndlessController::OnStart()
{
    std::shared_ptr<IObject> const owner = GetOwner();
    m_Player = FindObjectByDataIdFromProperty<Object>(*m_Level, *this, "player");
    if (owner && m_Player.expired()) {
        LogMissing(*this, *owner, "\"player\" names no template of the level's objects; the climb never grows");
    }
    if (!m_WallPool.Fill(*m_Level, *this, "wall", WallCount) && owner) {
        LogMissing(*this, *owner, "\"wall\" names no actlet matrix; the climb has no walls");
    }
    for (int k = 1; k <= FloorPoolCount; ++k) {
        std::string const key = "floor32x" + std::to_string(k);
        if (!m_FloorPools[static_cast<std::size_t>(k - 1)].Fill(*m_Level, *this, key, FloorCount) && owner) {
            LogMissing(*this, *owner, "\"" + key + "\" names no actlet matrix; floors of that width are left out");
        }
    }
    // The first wall has its left edge at 0 and the second its right edge at the level's width.
    m_WallPool.Place(b2Vec2(0.0f, 0.0f), b2Vec2(0.0f, 0.0f));
    m_WallPool.Place(b2Vec2(m_Level->GetSize().x, 0.0f), b2Vec2(1.0f, 0.0f));
    // The widest pool supplies the starting floor, which reaches from the left bound to the right
    // bound. The layout values below then describe the row above it: anchor at 256, gap 32, height
    // 64.
    m_FloorPools[FloorPoolCount - 1].Place(b2Vec2(LeftBound, 0.0f), b2Vec2(0.0f, 0.0f));
    m_AnchorX = StartAnchorX;
    m_Gap = Unit;
    m_NextRowHeight = RowSpacing;
}

void EndlessController::EarlyUpdate()
{
    // The scan runs once, at the first early update, so effects added to the level later are not
    // shifted with the world.
    if (m_ParticleScanPending) {
        for (auto const& object : m_Level->GetObjects()) {
            if (auto effect = std::dynamic_pointer_cast<ParticleEffect>(object)) {
                m_ParticleEffects.push_back(effect);
            }
        }
        m_ParticleScanPending = false;
    }
    // Recycling comes before the row loop so that pieces freed in this frame can be laid out again
    // at once.
    for (PiecePool& pool : m_FloorPools) {
        pool.RecycleFallen();
    }
    std::uniform_int_distribution<int> side(0, 1);
    int idlePasses = 0;
    // From a start height of 64, rows go up to 512. A left row and a right row can both be added
    // in one pass, so the last one may lie at 576.
    while (m_NextRowHeight <= GenerationHeight) {
        bool placed = false;
        if (side(*m_Level->GetRandomEngine()) == 0) {
            placed = AddLeftRow();
            // The call stands before the "or" so that the right row is tried even when the left
            // one was placed.
            placed = AddRightRow() || placed;
        } else {
            placed = AddRightRow();
        }
        // A failed pass changes no layout value, but the next one draws side and width again and
        // may hit a pool that still has a piece.
        idlePasses = placed ? 0 : idlePasses + 1;
        if (idlePasses >= MaxIdlePasses) {
            if (!m_StuckReported) {
                ZUtil::Log("EndlessController: no platform piece fits the next row; rows stop until one is free");
                m_StuckReported = true;
            }
            break;
        }
    }
}

bool EndlessController::AddLeftRow()
{
    // Counts the whole 32-unit widths between the left bound and the gap beside the anchor. With
    // anchor 256 and gap 32 that is (256 - 32 - 32) / 32 = 6.
    int const nMax = static_cast<int>(std::floor((m_AnchorX - m_Gap - Unit) * 0.03125f));
    if (nMax < 1) {
        return false;
    }
    std::mt19937& random = *m_Level->GetRandomEngine();
    int const n = std::uniform_int_distribution<int>(1, nMax)(random);
    // The piece's right edge lies one gap left of the anchor: for anchor 256 and n = 2, x is 224 -
    // 64 = 160 and the piece covers 160 to 224.
    float const x = std::max((m_AnchorX - m_Gap) - Unit * static_cast<float>(n), LeftBound);
    // The width is checked before it is used as an index. When the pool is empty the method leaves
    // anchor and height as they were, so the same row is tried again.
    if (n > FloorPoolCount ||
        !m_FloorPools[static_cast<std::size_t>(n - 1)].Place(b2Vec2(x, m_NextRowHeight), b2Vec2(0.0f, 0.0f))) {
        return false;
    }
    // The new anchor is a random point above the piece just placed, so the next piece starts one
    // gap to the side of that point.
    m_AnchorX = x + std::uniform_real_distribution<float>(0.0f, Unit * static_cast<float>(n))(random);
    m_Gap = Unit;
    m_NextRowHeight += RowSpacing;
    return true;
}

bool EndlessController::AddRightRow()
{
    // Mirror of the left row: at the start (480 - 256 - 32) / 32 = 6 widths fit.
    int const nMax = static_cast<int>(std::floor((RightBound - m_AnchorX - m_Gap) * 0.03125f));
    if (nMax < 1) {
        return false;
    }
    std::mt19937& random = *m_Level->GetRandomEngine();
    int const n = std::uniform_int_distribution<int>(1, nMax)(random);
    // Here x is the right edge, hence the x anchor of 1 below. For anchor 256 and n = 2 it is 288
    // + 64 = 352.
    float const x = std::min(m_AnchorX + m_Gap + Unit * static_cast<float>(n), RightBound);
    if (n > FloorPoolCount ||
        !m_FloorPools[static_cast<std::size_t>(n - 1)].Place(b2Vec2(x, m_NextRowHeight), b2Vec2(1.0f, 0.0f))) {
        return false;
    }
    m_AnchorX = x - std::uniform_real_distribution<float>(0.0f, Unit * static_cast<float>(n))(random);
    m_Gap = Unit;
    m_NextRowHeight += RowSpacing;
    return true;
}

void EndlessController::LateUpdate(float)
{
    std::shared_ptr<Object> player = m_Player.lock();
    std::shared_ptr<Camera> camera = m_Level->GetActiveCamera();
    if (!player || !camera) {
        return;
    }
    // The camera's own late update runs first, so the position read and overridden below is the
    // one it leaves.
    camera->LateUpdate(0.0f);
    b2Vec2 const view = camera->GetViewSize();
    // The camera rises with the player but does not follow a fall; the other branch just keeps the
    // view's lower edge from going below 0.
    if (player->GetPosition().y > camera->GetPosition().y) {
        camera->SetPosition(b2Vec2(view.x / 2.0f, player->GetPosition().y));
    } else if (camera->GetPosition().y < view.y / 2.0f) {
        camera->SetPosition(b2Vec2(view.x / 2.0f, view.y / 2.0f));
    }
    // Rounds the height of the view's lower edge down to whole units. With a view 320 high and the
    // camera at 250, the edge is at 90, the shift is 64 and the camera ends at 186.
    float const shift = std::floor((camera->GetPosition().y - view.y / 2.0f) * 0.03125f) * Unit;
    if (shift >= Unit) {
        Shift(shift, *player, *camera);
    }
}

// Only the player, the camera, the laid-out floors and the particle effects
// move; the walls and parked pieces stay.
void EndlessController::Shift(float shift, Object& player, Object& camera)
{
    b2Vec2 const offset(0.0f, -shift);
    // The next row must drop with the floors, or the spacing to the last row would grow by the
    // shift.
    m_NextRowHeight -= shift;
    player.SetPosition(player.GetPosition() + offset);
    camera.SetPosition(camera.GetPosition() + offset);
    for (PiecePool& pool : m_FloorPools) {
        pool.Translate(offset);
    }
    for (auto const& link : m_ParticleEffects) {
        // Effects are held weakly, so those destroyed since the scan are skipped.
        if (std::shared_ptr<ParticleEffect> effect = link.lock()) {
            effect->SetPosition(effect->GetPosition() + offset);
            effect->Translate(offset);
        }
    }
}

// The pools and the row layout go with the pieces' own saved positions, so a
// restored climb carries on from the rows it shows.
void EndlessController::SaveState(SaveStateScope& scope)
{
    scope.Set(AnchorXKey, m_AnchorX);
    scope.Set(GapKey, m_Gap);
    scope.Set(NextRowKey, m_NextRowHeight);
    SaveStateScope walls = scope.GetChild(std::string("wall"));
    m_WallPool.SaveState(walls);
    for (int k = 1; k <= FloorPoolCount; ++k) {
        // The child names and keys must match those in RestoreState, which reads each pool back by
        // the same name.
        SaveStateScope floor = scope.GetChild("floor32x" + std::to_string(k));
        m_FloorPools[static_cast<std::size_t>(k - 1)].SaveState(floor);
    }
}

void EndlessController::RestoreState(SaveStateScope& scope)
{
    m_AnchorX = scope.Get<float>(AnchorXKey);
    m_Gap = scope.Get<float>(GapKey);
    m_NextRowHeight = scope.Get<float>(NextRowKey);
    SaveStateScope walls = scope.GetChild(std::string("wall"));
    m_WallPool.RestoreState(walls);
    for (int k = 1; k <= FloorPoolCount; ++k) {
        SaveStateScope floor = scope.GetChild("floor32x" + std::to_string(k));
        m_FloorPools[static_cast<std::size_t>(k - 1)].RestoreState(floor);
    }
}

} // namespace App
