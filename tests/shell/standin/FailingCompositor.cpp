// A Wayland compositor that fails each client the way named, for the window
// tests: it listens on NAME in XDG_RUNTIME_DIR, writes the line "connection"
// on standard output for each client it accepts, and answers the client's
// first requests (the registry asked for, a round trip's sync) with
//   string-without-nul   a global whose interface's name lacks its NUL,
//   size-0, size-4       a message whose header gives a size below its own,
//   unknown-opcode       an event the registry does not have,
//   error-event          the display's error event, its text holding ESC and
//                        a newline,
//   close-mid-registry   one global, then the connection closed,
//   silent               nothing: the connection stays open, unanswered.
//   failing-compositor NAME HOW
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using Words = std::vector<std::uint32_t>;

constexpr std::uint32_t DisplayObject = 1;

Words Joined(std::initializer_list<Words> parts)
{
    Words all;
    for (Words const& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// A string argument: its length, its bytes padded to a word; the length
// counts the NUL, which is there only when asked for.
Words String(std::string const& text, bool withNul = true)
{
    std::string bytes = text + (withNul ? std::string(1, '\0') : "");
    Words words{static_cast<std::uint32_t>(bytes.size())};
    bytes.resize((bytes.size() + 3) / 4 * 4, '\0');
    for (std::size_t at = 0; at < bytes.size(); at += 4) {
        std::uint32_t word = 0;
        std::memcpy(&word, bytes.data() + at, 4);
        words.push_back(word);
    }
    return words;
}

// A message to the object: its header (the size given, or its own) and arguments.
Words Message(std::uint32_t object, std::uint16_t opcode, Words const& arguments,
              std::optional<std::uint32_t> size = std::nullopt)
{
    std::uint32_t const bytes = size.value_or(static_cast<std::uint32_t>(4 * (2 + arguments.size())));
    return Joined({{object, bytes << 16 | opcode}, arguments});
}

Words Global(std::uint32_t registry, std::string const& interface, bool withNul = true)
{
    return Message(registry, 0, Joined({{1}, String(interface, withNul), {1}}));
}

// The registry's id the client asked for (wl_display.get_registry), read
// from its first requests; none when it asks for none in time.
std::optional<std::uint32_t> RegistryAskedFor(int client)
{
    std::vector<unsigned char> read;
    for (;;) {
        pollfd readable{client, POLLIN, 0};
        unsigned char bytes[4096];
        ssize_t const got = ::poll(&readable, 1, 10000) == 1 ? ::recv(client, bytes, sizeof bytes, 0) : -1;
        if (got <= 0) {
            return std::nullopt;
        }
        read.insert(read.end(), bytes, bytes + got);
        for (std::size_t at = 0; at + 12 <= read.size();) {
            std::uint32_t header[3];
            std::memcpy(header, read.data() + at, sizeof header);
            std::uint32_t const size = header[1] >> 16;
            if (header[0] == DisplayObject && (header[1] & 0xffff) == 1) {
                return header[2];
            }
            if (size < 8) {
                return std::nullopt;
            }
            at += size;
        }
    }
}

void Send(int client, Words const& words)
{
    ::send(client, words.data(), words.size() * 4, MSG_NOSIGNAL);
}

// Fails the client as `how` says; whether its connection is kept open.
bool Fail(int client, std::string const& how)
{
    if (how == "silent") {
        return true;
    }
    std::uint32_t const registry = RegistryAskedFor(client).value_or(2);
    if (how == "string-without-nul") {
        Send(client, Global(registry, "wl_seat", false));
    } else if (how == "size-0" || how == "size-4") {
        Send(client, Message(registry, 0, {}, how == "size-0" ? 0 : 4));
    } else if (how == "unknown-opcode") {
        Send(client, Message(registry, 7, {}));
    } else if (how == "error-event") {
        Words const invalidMethod{DisplayObject, 1}; // the object at fault, the code
        Send(client, Message(DisplayObject, 0, Joined({invalidMethod, String("refused\x1b[31m\nby the compositor")})));
    } else if (how == "close-mid-registry") {
        Send(client, Global(registry, "wl_shm"));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    char const* const runtime = std::getenv("XDG_RUNTIME_DIR");
    if (argc != 3 || runtime == nullptr) {
        return 1;
    }
    std::string const how = argv[2];
    std::vector<std::string> const kinds{"string-without-nul", "size-0",  "size-4", "unknown-opcode",
                                         "error-event",        "close-mid-registry", "silent"};
    if (std::find(kinds.begin(), kinds.end(), how) == kinds.end()) {
        return 1;
    }
    // Bound under another name and renamed once listening, so that a client
    // (or a test) that finds the socket can connect.
    std::string const path = std::string(runtime) + "/" + argv[1];
    std::string const pending = std::string(runtime) + "/pending-" + argv[1];
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    int const listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (pending.size() >= sizeof address.sun_path || listener < 0) {
        return 1;
    }
    std::strcpy(address.sun_path, pending.c_str());
    if (::bind(listener, reinterpret_cast<sockaddr const*>(&address), sizeof address) != 0 ||
        ::listen(listener, 16) != 0 || ::rename(pending.c_str(), path.c_str()) != 0) {
        return 1;
    }
    std::vector<int> kept;
    for (;;) {
        int const client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            continue;
        }
        std::printf("connection\n");
        std::fflush(stdout);
        if (Fail(client, how)) {
            kept.push_back(client);
        } else {
            ::close(client);
        }
    }
}
