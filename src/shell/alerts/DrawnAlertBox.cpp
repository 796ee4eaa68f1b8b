#include "shell/alerts/DrawnAlertBox.h"

#include "shell/alerts/AlertBoxFont.h"
#include "shell/alerts/AlertText.h"
#include "util/Exceptions.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace App {

namespace {

using ZEngine::GlyphAtlas;

// The text's size in pixels at up to 96 dots per inch: about that of SDL's
// X11 box, whose 12-point core font a 75-dpi server draws 12.5 pixels tall.
// The box's measures follow it.
constexpr float FontPixels = 13.0f;
constexpr float MarginPixels = 16.0f;
constexpr float ButtonPaddingPixels = 14.0f; // beside its text
constexpr float ButtonLeadingPixels = 6.0f;  // above and below it
constexpr float ButtonGapPixels = 8.0f;
constexpr float ButtonMinWidthPixels = 72.0f;

// ARGB colours.
constexpr Uint32 Background = 0xFFF0F0F0;
constexpr Uint32 Ink = 0xFF000000;
constexpr Uint32 ButtonFace = 0xFFE0E0E0;
constexpr Uint32 ButtonEdge = 0xFF808080;
constexpr Uint32 DefaultButtonEdge = 0xFF2050A0;

int Scaled(float pixels, float scale) { return static_cast<int>(std::lround(pixels * scale)); }

struct PlacedButton {
    SDL_Rect rect;
    SDL_MessageBoxButtonData const* button;
};

// Where everything of the box goes: its text's lines from the top, its
// buttons in a row beneath, centred.
struct BoxLayout {
    int width = 0;
    int height = 0;
    int margin = 0;
    std::vector<std::string> lines;
    std::vector<PlacedButton> buttons;
};

// The line in pieces no wider than width pixels, broken between characters
// (at least one a piece); nothing is left out.
std::vector<std::string> Broken(std::string_view line, AlertBoxFont const& font, int width)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    std::size_t end = 0;
    while (end < line.size()) {
        std::size_t const next = end + GlyphAtlas::ReadCharacter(line, end).length;
        if (end > start && font.Width(line.substr(start, next - start)) > width) {
            pieces.emplace_back(line.substr(start, end - start));
            start = end;
        }
        end = next;
    }
    pieces.emplace_back(line.substr(start));
    return pieces;
}

// The text's lines broken to the width, as Broken breaks each.
std::vector<std::string> BrokenLines(std::string_view text, AlertBoxFont const& font, int width)
{
    std::vector<std::string> lines;
    for (std::string_view const line : AlertLines(text)) {
        std::vector<std::string> const pieces = Broken(line, font, width);
        lines.insert(lines.end(), pieces.begin(), pieces.end());
    }
    return lines;
}

BoxLayout Laid(SDL_MessageBoxData const& data, AlertBoxFont const& font, float scale, SDL_Point room,
               bool inTheOutput)
{
    BoxLayout layout;
    layout.margin = Scaled(MarginPixels, scale);
    int const buttonHeight = font.LineHeight() + 2 * Scaled(ButtonLeadingPixels, scale);
    // The text's room: what the margins and the buttons beneath leave.
    int const textRoom = std::max(room.x - 2 * layout.margin, font.Width("M"));
    auto const textLines = static_cast<std::size_t>(
        std::max(room.y - 3 * layout.margin - buttonHeight, 0) / std::max(font.LineHeight(), 1));
    layout.lines = CutAlertLines(BrokenLines(data.message != nullptr ? data.message : "", font, textRoom), textLines,
                                 inTheOutput, [&](std::string const& mark) {
                                     std::size_t const columns = static_cast<std::size_t>(textRoom / std::max(font.Width("n"), 1));
                                     return BrokenLines(WrapAlertText(mark, std::min(columns, MaxAlertColumns)), font,
                                                        textRoom);
                                 });
    int textWidth = 0;
    for (std::string const& line : layout.lines) {
        textWidth = std::max(textWidth, font.Width(line));
    }
    int const gap = Scaled(ButtonGapPixels, scale);
    int buttonsWidth = 0;
    for (int i = 0; i < data.numbuttons; ++i) {
        SDL_MessageBoxButtonData const& button = data.buttons[i];
        int const width = std::max(Scaled(ButtonMinWidthPixels, scale),
                                   font.Width(button.text != nullptr ? button.text : "") +
                                       2 * Scaled(ButtonPaddingPixels, scale));
        layout.buttons.push_back({{buttonsWidth, 0, width, buttonHeight}, &button});
        buttonsWidth += width + (i + 1 < data.numbuttons ? gap : 0);
    }
    layout.width = std::max(textWidth, buttonsWidth) + 2 * layout.margin;
    int const buttonsTop = layout.margin + static_cast<int>(layout.lines.size()) * font.LineHeight() + layout.margin;
    layout.height = buttonsTop + buttonHeight + layout.margin;
    int const buttonsLeft = (layout.width - buttonsWidth) / 2;
    for (PlacedButton& placed : layout.buttons) {
        placed.rect.x += buttonsLeft;
        placed.rect.y = buttonsTop;
    }
    return layout;
}

struct SurfaceFree {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
struct WindowDestroy {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;
using Window = std::unique_ptr<SDL_Window, WindowDestroy>;

// SDL leaves its error unset where a window has no picture of its own
// without its renderer.
[[noreturn]] void FailWithSdl(char const* what)
{
    std::string const why = SDL_GetError();
    throw std::runtime_error(std::string(what) + ": " + (why.empty() ? "SDL gave no reason" : why));
}

// The box, drawn once on a canvas of its size.
Surface Drawn(BoxLayout const& layout, AlertBoxFont const& font)
{
    Surface canvas(SDL_CreateRGBSurfaceWithFormat(0, layout.width, layout.height, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!canvas) {
        FailWithSdl("its picture cannot be made");
    }
    SDL_FillRect(canvas.get(), nullptr, Background);
    int baseline = layout.margin + font.Ascender();
    for (std::string const& line : layout.lines) {
        font.Draw(*canvas, layout.margin, baseline, line, Ink);
        baseline += font.LineHeight();
    }
    for (PlacedButton const& placed : layout.buttons) {
        bool const onReturn = (placed.button->flags & SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT) != 0;
        SDL_Rect const& rect = placed.rect;
        int const edge = onReturn ? 2 : 1;
        SDL_Rect const face{rect.x + edge, rect.y + edge, rect.w - 2 * edge, rect.h - 2 * edge};
        SDL_FillRect(canvas.get(), &rect, onReturn ? DefaultButtonEdge : ButtonEdge);
        SDL_FillRect(canvas.get(), &face, ButtonFace);
        std::string_view const text = placed.button->text != nullptr ? placed.button->text : "";
        int const textTop = rect.y + (rect.h - font.LineHeight()) / 2;
        font.Draw(*canvas, rect.x + (rect.w - font.Width(text)) / 2, textTop + font.Ascender(), text, Ink);
    }
    return canvas;
}

// Shows the canvas in the window. A box whose picture cannot be shown is
// never seen, and never answered: it fails.
void Present(SDL_Window* window, SDL_Surface* canvas)
{
    SDL_ClearError(); // an error of before is no reason of this one's
    SDL_Surface* const screen = SDL_GetWindowSurface(window);
    if (screen == nullptr || SDL_BlitSurface(canvas, nullptr, screen, nullptr) != 0 ||
        SDL_UpdateWindowSurface(window) != 0) {
        FailWithSdl("its picture cannot be shown");
    }
}

// Whether EGL draws on the window's Wayland display, as SDL's renderer
// would: SDL 2.32 crashes there where EGL has no driver (SDL 2.26 failed in
// words), so it is asked first. Another window system is not asked.
bool EGLDrawsOnTheWaylandDisplay(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_WAYLAND) {
        return true;
    }
    EGLDisplay const display = eglGetPlatformDisplay(EGL_PLATFORM_WAYLAND_KHR, info.info.wl.display, nullptr);
    EGLint major = 0;
    EGLint minor = 0;
    if (display == EGL_NO_DISPLAY || eglInitialize(display, &major, &minor) != EGL_TRUE) {
        return false;
    }
    // Let go again: SDL's renderer takes the display up as its own.
    eglTerminate(display);
    return true;
}

// The button flagged for the key, or null.
SDL_MessageBoxButtonData const* ButtonForKey(SDL_MessageBoxData const& data, Uint32 flag)
{
    for (int i = 0; i < data.numbuttons; ++i) {
        if ((data.buttons[i].flags & flag) != 0) {
            return &data.buttons[i];
        }
    }
    return nullptr;
}

// The button at the point, or null.
SDL_MessageBoxButtonData const* ButtonAt(BoxLayout const& layout, int x, int y)
{
    SDL_Point const point{x, y};
    for (PlacedButton const& placed : layout.buttons) {
        if (SDL_PointInRect(&point, &placed.rect)) {
            return placed.button;
        }
    }
    return nullptr;
}

// The characters the box draws: its text's, its buttons' and those of the
// mark that ends a text cut short.
std::string CharactersOf(SDL_MessageBoxData const& data)
{
    std::string characters = AlertCutMark(1234567890, true) + AlertCutMark(1, false);
    characters += data.message != nullptr ? data.message : "";
    for (int i = 0; i < data.numbuttons; ++i) {
        characters += data.buttons[i].text != nullptr ? data.buttons[i].text : "";
    }
    return characters;
}

} // namespace

int ShowDrawnAlertBox(SDL_MessageBoxData const& data, std::string const& fontPath, float scale, SDL_Point room,
                      bool inTheOutput)
{
    std::unique_ptr<AlertBoxFont> font;
    try {
        font = std::make_unique<AlertBoxFont>(fontPath, Scaled(FontPixels, scale), CharactersOf(data));
    } catch (std::exception const& error) {
        throw std::runtime_error("its font \"" + fontPath + "\" cannot be used: " + ZUtil::ReasonOf(error, fontPath));
    }
    BoxLayout const layout = Laid(data, *font, scale, room, inTheOutput);
    Surface const canvas = Drawn(layout, *font);
    // On X11, drawn by the server's own pictures, without a GL context. A
    // Wayland window shows only the buffers its client fills, which SDL
    // fills through its renderer (OpenGL on EGL, as the game's window
    // draws): without it the window is never given a picture, and a
    // compositor never shows it.
    if (std::string_view(SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "") == "x11") {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    // A click that gives the box the keyboard presses the button it lands
    // on, as in SDL's box (SDL's X11 windows drop one that comes within
    // moments of the focus).
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    Window const window(SDL_CreateWindow(data.title != nullptr ? data.title : "", SDL_WINDOWPOS_CENTERED,
                                         SDL_WINDOWPOS_CENTERED, layout.width, layout.height, 0));
    if (!window) {
        FailWithSdl("its window cannot be made");
    }
    if (!EGLDrawsOnTheWaylandDisplay(window.get())) {
        char error[16];
        std::snprintf(error, sizeof error, "0x%x", static_cast<unsigned>(eglGetError()));
        throw std::runtime_error(std::string("its picture cannot be shown: EGL has no driver for the Wayland display "
                                             "(error ") +
                                 error + ")");
    }
    SDL_RaiseWindow(window.get());
    Present(window.get(), canvas.get());
    SDL_MessageBoxButtonData const* pressed = nullptr; // the button the mouse went down on
    SDL_Event event;
    while (SDL_WaitEvent(&event) != 0) {
        switch (event.type) {
        case SDL_QUIT:
            return -1;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                return -1;
            }
            Present(window.get(), canvas.get());
            break;
        case SDL_KEYDOWN: {
            SDL_Keycode const key = event.key.keysym.sym;
            Uint32 const flag = key == SDLK_RETURN || key == SDLK_KP_ENTER ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT
                                : key == SDLK_ESCAPE                       ? SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT
                                                                           : 0;
            if (SDL_MessageBoxButtonData const* const button = flag != 0 ? ButtonForKey(data, flag) : nullptr) {
                return button->buttonid;
            }
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT) {
                pressed = ButtonAt(layout, event.button.x, event.button.y);
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT && pressed != nullptr &&
                ButtonAt(layout, event.button.x, event.button.y) == pressed) {
                return pressed->buttonid;
            }
            pressed = nullptr;
            break;
        default:
            break;
        }
    }
    FailWithSdl("its events cannot be read");
}

} // namespace App
