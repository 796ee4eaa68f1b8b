// rux-alert KIND TITLE MESSAGE CANCEL [OTHER]: shows one SDL message box
// (KIND "error" or "information") with the cancel button and, when given, a
// second one. Exit status: 0 the cancel button (or the box closed), 1 the
// other button, 2 the box could not be shown (the reason on standard error).
// The game runs it so that its main thread never waits inside a box and can
// close one (by ending this program) when the game quits.
#include <SDL.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: rux-alert error|information TITLE MESSAGE CANCEL [OTHER]\n");
        return 2;
    }
    SDL_MessageBoxButtonData buttons[2] = {
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, argv[4]},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, argc == 6 ? argv[5] : ""},
    };
    int const buttonCount = argc == 6 ? 2 : 1;
    if (buttonCount == 1) {
        buttons[0].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    }
    SDL_MessageBoxData data{};
    data.flags = std::strcmp(argv[1], "error") == 0 ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    data.title = argv[2];
    data.message = argv[3];
    data.numbuttons = buttonCount;
    data.buttons = buttons;
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) {
        std::fprintf(stderr, "%s\n", SDL_GetError());
        return 2;
    }
    return pressed == 1 ? 1 : 0;
}
