#include "game/ui/ControlsKeyButton.h"

#include "game/input/InputAction.h"
#include "game/level/LevelLayer.h"
#include "game/level/LevelTask.h"
#include "game/objects/TextObject.h"
#include "game/ui/InputHelper.h"
#include "game/ui/ObjectLookups.h"
#include "util/Properties.h"

#include "util/Log.h"

#include <limits>
#include <utility>

namespace App {

namespace {

constexpr int RestValuesFrame = 3;
constexpr int FocusReturnFrame = 2;

InputAction* ActionNamed(InputHelper& input, std::string const& name)
{
    if (name == "left") {
        return &input.GetLeft();
    }
    if (name == "right") {
        return &input.GetRight();
    }
    if (name == "up") {
        return &input.GetUp();
    }
    if (name == "down") {
        return &input.GetDown();
    }
    if (name == "accept") {
        return &input.GetAccept();
    }
    if (name == "cancel") {
        return &input.GetCancel();
    }
    if (name == "checkpoint") {
        return &input.GetCheckpoint();
    }
    return nullptr;
}

} // namespace

std::string ControlsKeyButton::CaptionText() const
{
    return m_Action != nullptr ? m_Action->GetBindingName(m_Index) : "Error";
}

void ControlsKeyButton::OnStart()
{
    ButtonBaseBehaviour::OnStart();
    Properties const& properties = GetProperties();
    LevelTask* level = GetLevel();
    // No help layer is no layer: id 0 is that of layers made at run time,
    // such as the input helper's, which must stay visible.
    FindLayerFromProperty(m_HelpLayer, level, this, "helpLayer");
    if (std::shared_ptr<LevelLayer> help = m_HelpLayer.lock()) {
        help->SetVisible(false);
    }
    if (auto back = std::dynamic_pointer_cast<Actor>(FindObjectByDataIdFromProperty(*level, *this, "backButton"))) {
        for (auto const& behaviour : back->GetBehaviours()) {
            if (auto button = std::dynamic_pointer_cast<ButtonBaseBehaviour>(behaviour)) {
                m_BackButton = button;
                break;
            }
        }
    }
    if (std::shared_ptr<InputHelper> input = GetInputHelper()) {
        m_Action = ActionNamed(*input, properties.GetString("key", ""));
        if (m_Action == nullptr) {
            std::shared_ptr<Actor> owner = GetOwner();
            ZUtil::Log("ControlsKeyButton on object " + std::to_string(owner ? owner->GetId() : 0) +
                       ": property \"key\" names no action; the button captures nothing");
        }
    }
    m_Index = properties.GetInt("index", 0);
    if (std::uint64_t const id = properties.GetUInt64("caption", 0); id != 0) {
        if (std::shared_ptr<TextObject> caption = level->FindObject<TextObject>(id)) {
            caption->SetText(CaptionText());
            m_Caption = caption;
        }
    }
}

void ControlsKeyButton::OnPressed()
{
    // A click on the button asks for a new binding as accept does: on a
    // desktop the mouse presses buttons. The base calls this from its update
    // on the pointer's release; the capture starts right after, at the same
    // point of the frame as one that accept starts.
    m_Clicked = true;
}

void ControlsKeyButton::StartCapture()
{
    // A button without an action would wait for a capture that never ends.
    if (m_Action == nullptr) {
        return;
    }
    if (std::shared_ptr<InputHelper> input = GetInputHelper()) {
        input->SetFocus(nullptr);
    }
    if (std::shared_ptr<ButtonBaseBehaviour> back = m_BackButton.lock()) {
        back->SetCancelButton(false);
    }
    if (std::shared_ptr<LevelLayer> help = m_HelpLayer.lock()) {
        help->SetVisible(true);
    }
    m_Capturing = true;
    m_Frames = 0;
}

void ControlsKeyButton::Update(ZUtil::TimeStep const& ts)
{
    ButtonBaseBehaviour::Update(ts);
    bool const clicked = std::exchange(m_Clicked, false);
    // Counts up while the screen stays open, however long that is.
    if (m_Frames < std::numeric_limits<int>::max()) {
        ++m_Frames;
    }
    std::shared_ptr<InputHelper> input = GetInputHelper();
    if (!m_Capturing) {
        if (m_Frames == FocusReturnFrame) {
            if (input) {
                input->SetFocus(GetOwner());
            }
            if (std::shared_ptr<ButtonBaseBehaviour> back = m_BackButton.lock()) {
                back->SetCancelButton(true);
            }
        }
        if (clicked || (input && input->GetFocus() == GetOwner() && input->GetAccept().WasPressed())) {
            StartCapture();
        }
        return;
    }
    if (m_Frames == RestValuesFrame) {
        m_Action->BeginCapture();
    }
    if (m_Frames > RestValuesFrame && m_Action->CaptureBinding(m_Index)) {
        m_Capturing = false;
        m_Frames = 0;
        if (std::shared_ptr<TextObject> caption = m_Caption.lock()) {
            caption->SetText(CaptionText());
        }
        if (std::shared_ptr<LevelLayer> help = m_HelpLayer.lock()) {
            help->SetVisible(false);
        }
    }
}

} // namespace App
