#pragma once

namespace App {

class BehaviourRegistry;

// Registers every behaviour class of the game under its class name.
void RegisterGameBehaviours(BehaviourRegistry& registry);

} // namespace App
