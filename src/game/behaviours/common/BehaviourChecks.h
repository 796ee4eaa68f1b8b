#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <string>

namespace App {

class AnimationInstance;
class IBehaviour;
class IObject;
class BasePhysicsBehaviour;
class LevelLayer;
class LevelTask;
class ParticleEffect;

// Level data is input: a property a behaviour cannot use as given is
// replaced at start, and this one line names the object, the behaviour, the
// property and what is used instead.
void LogDataFix(IBehaviour const& behaviour, IObject const* owner, std::string const& property,
                    std::string const& fix);

// A behaviour that cannot work as placed (no physics behaviour, a named
// object missing or of the wrong kind, an animation it sets missing from the
// art) says so once, at start: the object, its template and what is missing.
void LogMissing(IBehaviour const& behaviour, IObject const& owner, std::string const& missing);

// The owner's animation of that name, which the behaviour shows as a matter of
// course; when the art lacks it, said once (the owner would be drawn blank).
template <typename Owner>
std::shared_ptr<AnimationInstance> NeededAnimation(IBehaviour const& behaviour, Owner& owner, std::string const& name)
{
    std::shared_ptr<AnimationInstance> animation = owner.GetAnimationInstance(name, name);
    if (!animation) {
        LogMissing(behaviour, owner, "its art has no \"" + name + "\" animation");
    }
    return animation;
}

// Counts that make objects (pools, links) stop here: far above any real
// level, low enough that hostile data cannot freeze the game or exhaust memory.
inline constexpr int MaxSpawnCount = 1024;

// The count within 0..MaxSpawnCount; a count outside is logged and clamped.
int CapSpawnCount(IBehaviour const& behaviour, IObject const* owner, std::string const& property, int count);

// The particle effect that bursts for a behaviour: the level's first object
// with that data id (live, then pending), else a new one from the project's
// template on the owner's layer; empty when that object is no effect. A new effect is lifted to draw
// above its owner (ownerZ + 1) unless it already does; liftFound does the
// same for an effect that was already there. Empty for id 0 or anything
// that is no particle effect.
std::shared_ptr<ParticleEffect> ResolveBurstEffect(LevelTask& level, std::uint64_t dataId,
                                                   std::shared_ptr<LevelLayer> const& layer, int ownerZ,
                                                   bool liftFound);

// The burst effect that the behaviour's property `key` names, as above; said
// once when the property names something that is no particle effect.
std::shared_ptr<ParticleEffect> ResolveNamedBurst(IBehaviour const& behaviour, IObject const& owner,
                                                  std::string const& key, int ownerZ, bool liftFound);

// Moves the effect to the position and bursts its own explosion size; nothing for an empty one.
void BurstAt(std::weak_ptr<ParticleEffect> const& effect, b2Vec2 const& position);

} // namespace App

