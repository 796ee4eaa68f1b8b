/*
 * Finds the latest pressed key and rolls each key's state once per update.
 */
#include "engine/core/BufferedKeyboardInput.h"

namespace ZEngine {

BufferedKeyboardInput::KeyState const& BufferedKeyboardInput::GetPressedKey(std::uint32_t& key)
{
    if (auto const* latest = FindLatestPressed(m_Keys)) {
        key = latest->first;
        return latest->second;
    }
    key = 0;
    // Makes the entry for key 0 if it is absent, so the reference is always to a stored state.
    return GetKeyState(0);
}

void BufferedKeyboardInput::OnUpdate(ZUtil::TimeStep const&)
{
    for (auto& entry : m_Keys) {
        entry.second.Roll();
    }
}

} // namespace ZEngine
