#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace App {

class AnimationInstance;
class AnimationSet;
class SaveStateScope;

// The animation instances of an actor or actlet matrix by key. A key names
// one instance for the owner's life: asking again returns the same instance
// with its playback state.
class AnimationInstanceCache {
public:
    // The instance under the key, made for the set's animation of that id or
    // name on first use; empty, and the key left free, when the set (or a
    // missing set) has no such animation. Throws ZUtil::ArgumentException for
    // an empty key and ZUtil::InvalidOperationException when the key is bound
    // to another animation.
    std::shared_ptr<AnimationInstance> Get(std::string const& key, std::uint64_t animationId,
                                           AnimationSet const* set);
    std::shared_ptr<AnimationInstance> Get(std::string const& key, std::string const& animationName,
                                           AnimationSet const* set);

    // The key of the instance, or the empty string when it is not cached here.
    std::string FindKey(std::shared_ptr<AnimationInstance> const& instance) const;
    // Empty when no instance is cached under the key.
    std::shared_ptr<AnimationInstance> Find(std::string const& key) const;

    // One child of "anIn" per instance, named by its key.
    void SaveState(SaveStateScope& scope) const;
    // An instance cached after the save keeps its playback state.
    void RestoreState(SaveStateScope& scope);

private:
    template <typename Lookup, typename Plays>
    std::shared_ptr<AnimationInstance> GetOrMake(std::string const& key, Lookup lookup, Plays plays);

    std::map<std::string, std::shared_ptr<AnimationInstance>> m_Instances;
};

} // namespace App
