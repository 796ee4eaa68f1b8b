#pragma once

namespace ZUtil {

// RGBA colour: float components run 0..1, byte components 0..255.
template <typename T>
struct Colour {
    T r{};
    T g{};
    T b{};
    T a{};

    Colour() = default;
    Colour(T red, T green, T blue, T alpha) : r(red), g(green), b(blue), a(alpha) {}

    bool operator==(Colour const&) const = default;
};

} // namespace ZUtil
