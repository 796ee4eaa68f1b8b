#pragma once

namespace ZUtil {

// fmodf(a, b) moved into [0, b]: a negative a gets b added. Throws
// ArgumentException("b") when b is not positive.
float PositiveModulo(float a, float b);

// a + b, held at the limits of int instead of overflowing.
int SaturatingAdd(int a, int b);

} // namespace ZUtil
