// A Wayland compositor that offers the globals named and nothing else, for
// the window tests that need a compositor no real one is: it announces them
// on its socket (NAME in XDG_RUNTIME_DIR) and serves no request.
//   bare-compositor NAME [seat] [output]
#include <wayland-server-core.h>
#include <wayland-server-protocol.h>

#include <cstdint>
#include <cstring>

namespace {

// A client that binds one is cut off: nothing of it is served.
void Bind(wl_client* client, void* /*data*/, std::uint32_t /*version*/, std::uint32_t /*id*/)
{
    wl_client_post_no_memory(client);
}

} // namespace

int main(int argc, char** argv)
{
    wl_display* const display = wl_display_create();
    if (display == nullptr || argc < 2 || wl_display_add_socket(display, argv[1]) != 0) {
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        wl_interface const* const interface = std::strcmp(argv[i], "seat") == 0     ? &wl_seat_interface
                                              : std::strcmp(argv[i], "output") == 0 ? &wl_output_interface
                                                                                    : nullptr;
        if (interface == nullptr || wl_global_create(display, interface, 1, nullptr, Bind) == nullptr) {
            return 1;
        }
    }
    wl_display_run(display);
    return 0;
}
