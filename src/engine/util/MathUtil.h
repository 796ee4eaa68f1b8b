#pragma once

namespace ZUtil {

// fmodf(a, b) moved into [0, b]: a negative a gets b added. Throws
// ArgumentException("b") when b is not positive.
float PositiveModulo(float a, float b);

} // namespace ZUtil
