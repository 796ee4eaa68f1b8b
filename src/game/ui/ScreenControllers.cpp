/*
 * Three controllers that act on their level from Update. The cutscene one asks for a movie in
 * OnStart, learns of its end through a callback that only sets a flag, and leaves the level change
 * to a later Update. The timer counts down frame by frame, or is cut short by a touch, and fires
 * once. The last one reads a stored setting every frame and sets its layer's visibility from it.
 */
#include "game/ui/ScreenControllers.h"

#include "engine/core/BufferedInput.h"
#include "engine/core/Engine.h"
#include "game/level/LevelLayer.h"
#include "game/level/LevelTask.h"
#include "game/level/Project.h"
#include "game/objects/DataChecks.h"
#include "game/ui/ActionButtons.h"
#include "persistence/PersistentData.h"
#include "util/Log.h"
#include "util/Properties.h"
#include "util/TimeStep.h"

#include <algorithm>

namespace App {

namespace {

// Limit on either side for the timer's "time", about 11.6 days in seconds.
constexpr float MaxSeconds = 1.0e6f;

// True for as long as the primary pointer is held, not only in the frame it went down. The count
// is checked first, so the pointer is read only when a record exists.
bool IsTouchDown(LevelTask& level)
{
    ZEngine::Engine const* engine = level.GetEngine();
    ZEngine::BufferedInput const* input = engine != nullptr ? engine->GetBufferedInput() : nullptr;
    return input != nullptr && input->GetPointerCount() > 0 && input->GetPrimaryPointer().IsDown();
}

} // namespace

CutsceneMovieController::CutsceneMovieController(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                                 LevelTask* level)
    : Behaviour<Actor>(id, data), m_Level(level)
{
}

CutsceneMovieController::~CutsceneMovieController() = default;

bool CutsceneMovieController::IsPlainMovieName(std::string const& name)
{
    // Two dots in a row are refused wherever they stand, so "part..2" fails although it is no
    // parent step, while "intro.v2" passes.
    if (name.empty() || name == "." || name.find("..") != std::string::npos) {
        return false;
    }
    return std::none_of(name.begin(), name.end(), [](char c) {
        // Where char is signed, bytes from 0x80 up would be negative and count as below 0x20; the
        // cast lets UTF-8 names pass.
        auto const u = static_cast<unsigned char>(c);
        return c == '/' || c == '\\' || u < 0x20 || u == 0x7F;
    });
}

void CutsceneMovieController::OnStart()
{
    std::string const movieName = GetProperties().GetString("movieName", "movie1");
    Project* project = m_Level->GetProject();
    if (project != nullptr) {
        project->StopMusic();
        if (IsPlainMovieName(movieName)) {
            // The answer comes in a later frame, when this level may be gone.
            std::weak_ptr<CutsceneMovieController> self = weak_from_this();
            project->PlayMovie(movieName + ".mp4", [self] {
                if (std::shared_ptr<CutsceneMovieController> controller = self.lock()) {
                    controller->OnMovieFinished();
                }
            });
        } else {
            // No movie to wait for: the cutscene moves straight on.
            ZUtil::Log("Object " + std::to_string(GetOwner() ? GetOwner()->GetId() : 0) +
                       ", CutsceneMovieController: \"movieName\" is not a plain file name under the movies folder; "
                       "no movie plays");
            m_MovieFinished = true;
        }
    }
    // This may follow the request for the movie, since m_NextLevel is read only in Update.
    m_NextLevel = GetProperties().GetUInt64("nextLevel", 0);
}

void CutsceneMovieController::Update(ZUtil::TimeStep const& ts)
{
    (void)ts;
    if (!m_MovieFinished || m_NextLevel == 0) {
        return;
    }
    LoadMenuLevel(*m_Level, m_NextLevel, 0.0f);
    // Zero marks the change as asked for, so later frames do not ask again; a "nextLevel" of 0
    // keeps the level where it is.
    m_NextLevel = 0;
}

LevelChangeTimerController::LevelChangeTimerController(std::uint64_t id,
                                                       std::shared_ptr<BehaviourData const> const& data,
                                                       LevelTask* level)
    : Behaviour<Actor>(id, data), m_Level(level)
{
}

LevelChangeTimerController::~LevelChangeTimerController() = default;

// A "time" of zero or below is accepted and fires in the first Update.
void LevelChangeTimerController::OnStart()
{
    std::shared_ptr<Actor> owner = GetOwner();
    // NaN would never count down; a bound keeps every value a real time.
    m_TimeLeft = CheckedFloatProperty(GetProperties(), "time", 1.0f, -MaxSeconds, MaxSeconds, owner ? owner->GetId() : 0,
                                      "LevelChangeTimerController");
}

void LevelChangeTimerController::Update(ZUtil::TimeStep const& ts)
{
    // Any touch held skips the wait, one already down in the first frame too.
    if (IsTouchDown(*m_Level)) {
        m_TimeLeft = 0.0f;
        if (!m_Fired) {
            Fire();
        }
        return;
    }
    // The clock runs on below zero: a time of 1.0 with steps of 0.4 s gives 0.6, 0.2, -0.2 and
    // fires in the third frame. From then on m_Fired holds back a second change.
    m_TimeLeft -= ts.GetDelta();
    if (m_TimeLeft > 0.0f || m_Fired) {
        return;
    }
    Fire();
}

void LevelChangeTimerController::Fire()
{
    m_Fired = true;
    LoadMenuLevel(*m_Level, GetProperties().GetUInt64("nextLevel", 0));
}

DeveloperCommentsController::DeveloperCommentsController(std::uint64_t id,
                                                         std::shared_ptr<BehaviourData const> const& data,
                                                         LevelTask* level)
    : Behaviour<IObject>(id, data), m_Level(level)
{
}

DeveloperCommentsController::~DeveloperCommentsController() = default;

// The visibility is set anew every frame, so a changed setting shows without a reload, and a value
// given to this layer elsewhere lasts only until the next Update. Without a project the layer is
// hidden.
void DeveloperCommentsController::Update(ZUtil::TimeStep const& ts)
{
    (void)ts;
    std::shared_ptr<IObject> owner = GetOwner();
    Project* project = m_Level->GetProject();
    if (!owner || !owner->GetLayer()) {
        return;
    }
    owner->GetLayer()->SetVisible(project != nullptr &&
                                  project->GetPersistentData().GetBool("developer-comments", false));
}

} // namespace App
