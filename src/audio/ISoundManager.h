#pragma once

#include <box2d/b2_math.h>

#include <memory>
#include <string>

namespace ZAudio {

// Plays the game's short sound effects: samples decoded once under a name,
// played at a position in level coordinates, heard from a listener that
// follows the camera.
class ISoundManager {
public:
    virtual ~ISoundManager() = default;

    virtual bool HasSample(std::string const& name) const = 0;
    virtual void LoadSample(std::string const& name, std::string const& path) = 0;
    virtual void Play(std::string const& name, b2Vec2 const& position, float pitch, float gain) = 0;
    virtual void SetListenerPosition(b2Vec2 const& position) = 0;
    virtual void SetVolume(float volume) = 0;
    virtual float GetVolume() const = 0;
};

// The platform's sound manager; the engine creates one.
std::unique_ptr<ISoundManager> CreateSoundManager();

} // namespace ZAudio
