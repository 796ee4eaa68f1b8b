#pragma once

#include "game/ui/ButtonBaseBehaviour.h"

#include <map>
#include <string>

namespace App {

class TextObject;

// Steps the stored "control-scheme" through the five on-screen control
// layouts, one a press, stores and commits it, and shows the scheme: the
// actor plays its preview in both states and the "caption" text names it.
class ControlSchemeButton : public ButtonBaseBehaviour {
public:
    static constexpr int SchemeCount = 5;

    using ButtonBaseBehaviour::ButtonBaseBehaviour;

    void OnStart() override;

    int GetScheme() const { return m_Scheme; }
    static std::string const& Label(int scheme);

protected:
    void OnPressed() override;

private:
    void Refresh();

    int m_Scheme = 0;
    std::map<int, std::shared_ptr<AnimationInstance>> m_Previews;
    std::weak_ptr<TextObject> m_Caption;
};

} // namespace App
