/*
 * Loads one gzip-compressed asset and finds its clips by name or id and its textures by index.
 * Read takes the stream in order, textures before clips, because each clip copies the texture list
 * as it stands when the clip is built. The set does not change after construction, and clips are
 * handed out as shared pointers that may outlive it.
 */
#include "game/level/AnimationSet.h"

#include "engine/core/Engine.h"
#include "engine/renderer/OpenGLESTexture2D.h"
#include "game/level/AnimationSetFormat.h"
#include "util/BinaryReader.h"
#include "util/Exceptions.h"

#include <algorithm>

namespace App {

std::string AnimationSet::FileOf(std::string const& path)
{
    // Without an engine the resource path counts as empty, which leaves "/" + path.
    ZEngine::Engine const* engine = ZEngine::Engine::GetInstance();
    return (engine != nullptr ? engine->GetResourcePath() : std::string()) + "/" + path;
}

AnimationSet::AnimationSet(std::string const& path)
{
    auto reader = ZUtil::BinaryReader::OpenGzipFile(FileOf(path), "an animation set file");
    Read(*reader);
}

void AnimationSet::Read(ZUtil::BinaryReader& reader)
{
    reader.ReadTypeIdentifier(AnimationSetFormat::TypeIdentifier, AnimationSetFormat::WrongTypeMessage);
    // Counts below 1 mean none; every record reads its own bytes, so a count
    // larger than the stream fails at its end.
    std::int32_t const textureCount = reader.ReadInt32();
    for (std::int32_t i = 0; i < textureCount; ++i) {
        // The next record starts wherever this constructor stops reading, so it must take exactly
        // its own bytes.
        m_Textures.push_back(std::make_shared<ZRenderer::OpenGLESTexture2D>(reader));
    }
    std::int32_t const clipCount = reader.ReadInt32();
    for (std::int32_t i = 0; i < clipCount; ++i) {
        auto animation = std::make_shared<Animation>(m_Textures, reader);
        std::string name = animation->GetName();
        // Of two clips with the same name, the later one replaces the earlier.
        m_Animations.insert_or_assign(std::move(name), std::move(animation));
    }
}

std::shared_ptr<Animation> AnimationSet::FindAnimation(std::string const& name) const
{
    auto const found = m_Animations.find(name);
    return found != m_Animations.end() ? found->second : nullptr;
}

std::shared_ptr<Animation> AnimationSet::FindAnimation(std::uint64_t id) const
{
    // The map is sorted by name, so an id takes a walk through the entries.
    auto const found = std::find_if(m_Animations.begin(), m_Animations.end(),
                                    [id](auto const& entry) { return entry.second->GetId() == id; });
    return found != m_Animations.end() ? found->second : nullptr;
}

std::shared_ptr<ZRenderer::OpenGLESTexture2D> const& AnimationSet::GetTexture(int index) const
{
    // The result is a reference, so the empty pointer must outlive the call.
    static std::shared_ptr<ZRenderer::OpenGLESTexture2D> const none;
    if (index < 0 || static_cast<std::size_t>(index) >= m_Textures.size()) {
        return none;
    }
    return m_Textures[static_cast<std::size_t>(index)];
}

} // namespace App
