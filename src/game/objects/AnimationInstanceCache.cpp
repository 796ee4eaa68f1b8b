/*
 * Hands out animation instances by string key, making each on its first request and returning the
 * same one afterwards. Both Get overloads pass GetOrMake a lookup in the set and a test of the
 * animation already bound, so the id and name forms share one map and one set of rules. Restoring
 * feeds saved children into instances that already exist and creates none, so the owner has to
 * request its instances before it restores.
 */
#include "game/objects/AnimationInstanceCache.h"

#include "game/level/AnimationInstance.h"
#include "game/level/AnimationSet.h"

#include "util/Exceptions.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"

namespace App {

template <typename Lookup, typename Plays>
std::shared_ptr<AnimationInstance> AnimationInstanceCache::GetOrMake(std::string const& key, Lookup lookup,
                                                                     Plays plays)
{
    if (key.empty()) {
        throw ZUtil::ArgumentException("key");
    }
    auto found = m_Instances.find(key);
    if (found == m_Instances.end()) {
        std::shared_ptr<Animation> animation = lookup();
        // Nothing is stored on a failed lookup, so a later call whose set does have the animation
        // can still bind the key.
        if (!animation) {
            return nullptr;
        }
        found = m_Instances.emplace(key, std::make_shared<AnimationInstance>(animation)).first;
    }
    // For a cached key the lookup is skipped and this test alone decides: a key bound to animation
    // 7 and asked for with 8 throws rather than being rebound.
    if (!plays(*found->second)) {
        throw ZUtil::InvalidOperationException();
    }
    return found->second;
}

std::shared_ptr<AnimationInstance> AnimationInstanceCache::Get(std::string const& key, std::uint64_t animationId,
                                                               AnimationSet const* set)
{
    return GetOrMake(
        key, [&] { return set != nullptr ? set->FindAnimation(animationId) : nullptr; },
        [&](AnimationInstance const& instance) { return instance.GetAnimationId() == animationId; });
}

std::shared_ptr<AnimationInstance> AnimationInstanceCache::Get(std::string const& key,
                                                               std::string const& animationName,
                                                               AnimationSet const* set)
{
    return GetOrMake(
        key, [&] { return set != nullptr ? set->FindAnimation(animationName) : nullptr; },
        [&](AnimationInstance const& instance) { return instance.GetAnimationName() == animationName; });
}

// Compares pointers, so two instances of the same animation are told apart. The empty result
// cannot be mistaken for a real key, because GetOrMake refuses empty ones.
std::string AnimationInstanceCache::FindKey(std::shared_ptr<AnimationInstance> const& instance) const
{
    if (instance) {
        for (auto const& [key, cached] : m_Instances) {
            if (cached == instance) {
                return key;
            }
        }
    }
    return std::string();
}

std::shared_ptr<AnimationInstance> AnimationInstanceCache::Find(std::string const& key) const
{
    auto const found = m_Instances.find(key);
    return found != m_Instances.end() ? found->second : nullptr;
}

void AnimationInstanceCache::SaveState(SaveStateScope& scope) const
{
    SaveStateScope instances = scope.GetChild(ZUtil::Keys::anIn);
    for (auto const& [key, instance] : m_Instances) {
        SaveStateScope child = instances.GetChild(key);
        instance->SaveState(child);
    }
}

void AnimationInstanceCache::RestoreState(SaveStateScope& scope)
{
    SaveStateScope instances = scope.GetChild(ZUtil::Keys::anIn);
    // Walks the cached instances, not the saved ones, so a saved key with no instance here is
    // passed over.
    for (auto const& [key, instance] : m_Instances) {
        if (!instances.Has(key)) {
            continue;
        }
        SaveStateScope child = instances.GetChild(key);
        instance->RestoreState(child);
    }
}

} // namespace App
