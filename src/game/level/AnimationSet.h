#pragma once

#include "game/level/Animation.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace App {

// One animation-set asset: the textures of a group of clips (for example
// every pose of one character) and the clips, filed by name.
class AnimationSet {
public:
    // Reads the file at the bundle path + "/" + `path` and closes it again.
    // Needs a current GL context for the textures. Throws
    // ZUtil::InvalidDataException ("Supplied file is not an animation set
    // for this platform.") for a file of another type; the errors of the
    // reader, the textures and the clips pass through.
    explicit AnimationSet(std::string const& path);
    // The file that path names: the bundle path + "/" + path.
    static std::string FileOf(std::string const& path);
    AnimationSet(AnimationSet const&) = delete;
    AnimationSet& operator=(AnimationSet const&) = delete;

    // The clip filed under exactly this name, or empty.
    std::shared_ptr<Animation> FindAnimation(std::string const& name) const;
    // The first clip in name order with this id, or empty.
    std::shared_ptr<Animation> FindAnimation(std::uint64_t id) const;

    // The texture at this index; an empty pointer for an index outside the list.
    std::shared_ptr<ZRenderer::OpenGLESTexture2D> const& GetTexture(int index) const;

private:
    void Read(ZUtil::BinaryReader& reader);

    Animation::TextureList m_Textures;
    std::map<std::string, std::shared_ptr<Animation>> m_Animations;
};

} // namespace App
