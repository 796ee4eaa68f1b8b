#pragma once

#include "game/objects/Actor.h"
#include "game/objects/Behaviour.h"
#include "game/objects/IObject.h"

#include <cstdint>
#include <memory>
#include <string>

namespace App {

class LevelTask;

// Makes its level a movie cutscene: stops the music, plays "movieName" (a
// plain file name under the movies folder, ".mp4" added) and, once the movie
// has ended, moves on to "nextLevel".
class CutsceneMovieController : public Behaviour<Actor>, public std::enable_shared_from_this<CutsceneMovieController> {
public:
    CutsceneMovieController(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);
    ~CutsceneMovieController() override;

    void OnStart() override;
    void Update(ZUtil::TimeStep const& ts) override;

    void OnMovieFinished() { m_MovieFinished = true; }
    bool IsMovieFinished() const { return m_MovieFinished; }

    // True for a name without path separators, parent steps or control characters.
    static bool IsPlainMovieName(std::string const& name);

private:
    LevelTask* m_Level;
    std::uint64_t m_NextLevel = 0;
    bool m_MovieFinished = false;
};

// Moves on to "nextLevel" after "time" seconds of level time, or at once
// when the screen is touched.
class LevelChangeTimerController : public Behaviour<Actor> {
public:
    LevelChangeTimerController(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);
    ~LevelChangeTimerController() override;

    void OnStart() override;
    void Update(ZUtil::TimeStep const& ts) override;

    bool HasFired() const { return m_Fired; }
    float GetTimeLeft() const { return m_TimeLeft; }

private:
    void Fire();

    LevelTask* m_Level;
    float m_TimeLeft = 0.0f;
    bool m_Fired = false;
};

// Shows its object's layer exactly while the persisted "developer-comments"
// setting is on.
class DeveloperCommentsController : public Behaviour<IObject> {
public:
    DeveloperCommentsController(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);
    ~DeveloperCommentsController() override;

    void Update(ZUtil::TimeStep const& ts) override;

private:
    LevelTask* m_Level;
};

} // namespace App
