#pragma once

namespace ZUtil {

// The one pi of the game's float arithmetic.
inline constexpr float Pi = 3.1415927f;

// fmodf(a, b) moved into [0, b]: a negative a gets b added. Throws
// ArgumentException("b") when b is not positive.
float PositiveModulo(float a, float b);

// a + b, held at the limits of int instead of overflowing.
int SaturatingAdd(int a, int b);

} // namespace ZUtil
