/*
 * Tests for small helpers: time steps, angles, exceptions and the reasons told for them, and the
 * positive modulo. The tests share no state and may run in any order. Most of the exception tests
 * throw for real and catch by base reference, since the helpers that word a reason are handed
 * whatever a caller caught. Float results are compared with a tolerance where rounding is expected
 * and exactly where a value must come through untouched.
 */
#include "util/Angle.h"
#include "util/Exceptions.h"
#include "util/MathUtil.h"
#include "util/RegularFile.h"
#include "util/Thread.h"
#include "util/TimeStep.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <functional>
#include <ios>
#include <limits>
#include <stdexcept>

using ZUtil::Angle;
using ZUtil::TimeStep;

TEST(TimeStep, ComputesDeltasAndInverses)
{
    // The arguments are the step count, the real frame time and the length of one step. Delta is 2
    // * 0.0112 = 0.0224, so its inverse is about 44.64, while the inverse of one step is about
    // 89.29 and that of the real time 1 / 0.016 = 62.5.
    TimeStep const step(2, 0.016f, 0.0112f);
    EXPECT_EQ(step.GetStepCount(), 2);
    EXPECT_FLOAT_EQ(step.GetRealDelta(), 0.016f);
    EXPECT_FLOAT_EQ(step.GetInverseRealDelta(), 62.5f);
    EXPECT_FLOAT_EQ(step.GetDelta(), 0.0224f);
    EXPECT_NEAR(step.GetInverseDelta(), 44.64f, 0.01f);
    EXPECT_NEAR(step.GetInverseStepDelta(), 89.29f, 0.01f);
}

TEST(TimeStep, ZeroLengthsHaveZeroInverses)
{
    // No steps make a delta of 0, whose inverse must be 0 and not the infinity a plain division
    // gives. The real time is kept, as it does not depend on the step count.
    TimeStep const paused(0, 0.016f, 0.0112f);
    EXPECT_EQ(paused.GetDelta(), 0.0f);
    EXPECT_EQ(paused.GetInverseDelta(), 0.0f);
    EXPECT_FLOAT_EQ(paused.GetRealDelta(), 0.016f);

    // The same rule for the two other divisors: a step and a frame of no length.
    TimeStep const noStep(1, 0.0f, 0.0f);
    EXPECT_EQ(noStep.GetInverseStepDelta(), 0.0f);
    EXPECT_EQ(noStep.GetInverseRealDelta(), 0.0f);
}

TEST(Angle, WrapsIntoClosedRange)
{
    Angle angle;
    EXPECT_EQ(angle.GetRadians(), 0.0f);
    // 540 degrees is 3 pi, and one turn less leaves pi.
    EXPECT_NEAR(angle.SetDegrees(540.0f).GetRadians(), Angle::Pi, 1e-5f);
    // One turn is added: -4 + 6.283 is about 2.283.
    EXPECT_NEAR(angle.SetRadians(-4.0f).GetRadians(), -4.0f + Angle::TwoPi, 1e-6f);
    // Both ends belong to the range and are kept exactly, so pi and -pi stay different values
    // though they point the same way.
    EXPECT_EQ(angle.SetRadians(Angle::Pi).GetRadians(), Angle::Pi);
    EXPECT_EQ(angle.SetRadians(-Angle::Pi).GetRadians(), -Angle::Pi);
    // Only the direction of the vector counts, not its length of 2.
    EXPECT_NEAR(angle.SetFromVector(b2Vec2(0.0f, 2.0f)).GetDegrees(), 90.0f, 1e-4f);
    b2Vec2 const v = angle.SetRadians(Angle::Pi / 2).ToVector();
    EXPECT_NEAR(v.x, 0.0f, 1e-6f);
    EXPECT_NEAR(v.y, 1.0f, 1e-6f);
}

TEST(Angle, HugeAndInfiniteValuesWrapWithoutLooping)
{
    // Once 2 pi is below a value's precision, subtracting it changes nothing.
    for (float radians : {1e9f, -3e12f, std::numeric_limits<float>::max()}) {
        // Floats near 1e9 lie 64 apart, so 1e9 - 6.28 rounds back to 1e9.
        float const wrapped = Angle().SetRadians(radians).GetRadians();
        EXPECT_GE(wrapped, -Angle::Pi) << radians;
        EXPECT_LE(wrapped, Angle::Pi) << radians;
        // std::remainder computes the wrapped value without accumulated rounding, which allows a
        // tight tolerance even for the largest float.
        EXPECT_NEAR(wrapped, std::remainder(radians, Angle::TwoPi), 1e-6f) << radians;
    }
    // An infinite angle has no direction: it becomes NaN, which a caller has to expect.
    EXPECT_TRUE(std::isnan(Angle().SetRadians(std::numeric_limits<float>::infinity()).GetRadians()));
    EXPECT_TRUE(std::isnan(Angle().SetDegrees(-std::numeric_limits<float>::infinity()).GetRadians()));
}

TEST(Angle, RotateTowardsTakesTheShortWayAndNeverOvershoots)
{
    struct Case {
        float from, to, step, expected;
    };
    // From 3 to -3 the way through zero is 6 long, the way through pi only 2 pi - 6, about 0.283;
    // a step of 0.1 along it gives 3.1.
    Case const cases[] = {
        {3.0f, -3.0f, 0.1f, 3.1f},   // through pi, not back through zero
        {0.0f, 1.0f, 0.25f, 0.25f},
        {1.0f, 0.0f, 0.25f, 0.75f},
        {0.9f, 1.0f, 0.25f, 1.0f},   // within one step: lands exactly
        {0.5f, 1.0f, 0.0f, 0.5f},    // zero step stays put
        {1.0f, 1.0f, 0.0f, 1.0f},
    };
    for (auto const& c : cases) {
        Angle angle;
        angle.SetRadians(c.from);
        Angle target;
        target.SetRadians(c.to);
        // The step is the most the angle may turn in this call, in radians.
        angle.RotateTowards(target, c.step);
        EXPECT_NEAR(angle.GetRadians(), c.expected, 1e-5f) << c.from << " -> " << c.to;
    }
}

TEST(Exceptions, DefaultMessagesAndHierarchy)
{
    // An exception made without a message carries its class name, while a given message replaces
    // it.
    EXPECT_STREQ(ZUtil::InvalidOperationException().what(), "InvalidOperationException");
    EXPECT_STREQ(ZUtil::ArgumentNullException().what(), "ArgumentNullException");
    EXPECT_STREQ(ZUtil::FreeTypeException().what(), "FreeTypeException");
    EXPECT_STREQ(ZUtil::ArgumentException("b").what(), "b");

    // EXPECT_THROW also accepts types derived from the one named, so these lines pin which base a
    // handler may catch.
    EXPECT_THROW(throw ZUtil::UnexpectedEndOfFileException(), ZUtil::InvalidDataException);
    EXPECT_THROW(throw ZUtil::InvalidDataException(), ZUtil::DataException);
    EXPECT_THROW(throw ZUtil::ArgumentNullException(), ZUtil::ArgumentException);
    EXPECT_THROW(throw ZUtil::OpenGLESException(), std::runtime_error);
}

// Messages for a player give the reason, never a bare class name.
TEST(Exceptions, TheReasonOfABareThrowIsSaidInWordsAndAnyOtherMessageIsKept)
{
    EXPECT_EQ(ZUtil::ReasonOf(ZUtil::UnexpectedEndOfFileException()), "the file ends early");
    EXPECT_EQ(ZUtil::ReasonOf(ZUtil::NotSupportedException()), "it uses something this game does not support");
    // The second argument is the file the caller already speaks of: an exception about that same
    // path says "it", one about another path names it.
    EXPECT_EQ(ZUtil::ReasonOf(ZUtil::NotARegularFileException("/x/fifo"), "/x/fifo"), "it is not a regular file");
    EXPECT_EQ(ZUtil::ReasonOf(ZUtil::NotARegularFileException("/x/font"), "/x/fifo"), "\"/x/font\" is not a regular file");
    EXPECT_EQ(ZUtil::ReasonOf(ZUtil::UnexpectedEndOfFileException(), "/x/fifo"), "the file ends early");
    EXPECT_EQ(ZUtil::ReasonOf(ZUtil::InvalidDataException("reading bytes: 9")), "reading bytes: 9");
    EXPECT_EQ(ZUtil::ReasonOf(std::runtime_error("database is locked")), "database is locked");
}

// A file that could not be used is told as missing, unreadable, empty or of
// another kind, never as damage; the message a reason goes into ends with one
// full stop of its own.
TEST(Exceptions, AFileThatCannotBeUsedIsToldWhyInWordsAndApartFromDamage)
{
    auto const openFailure = [](int error) { return ZUtil::OpenFailure(error); };
    struct Case {
        char const* name;
        // A function that throws lets each case raise its own type; a stored std::exception would
        // be cut down to the base.
        std::function<void()> fail;
        char const* reason;
        // True where the file itself is missing, unreadable, empty or of the wrong kind, false
        // where its content or something else failed.
        bool fileFault;
    };
    // A single sentence loses its full stop, as the message around it adds one, but text of
    // several sentences is kept whole. For the length out of bounds, the second argument is the
    // reason told, not the first. The standard library itself appends ": iostream error" to a
    // stream failure.
    Case const cases[] = {
        {"missing", [&] { throw openFailure(ENOENT); }, "the file is missing", true},
        {"a folder on the way", [&] { throw openFailure(ENOTDIR); }, "the file is missing", true},
        {"unreadable", [&] { throw openFailure(EACCES); }, "the file cannot be read (permission denied)", true},
        {"a read error", [&] { throw ZUtil::OpenFailure(EIO, "failed reading file"); },
         "the file cannot be read (input/output error)", true},
        {"empty", [] { throw ZUtil::EmptyFileException(); }, "the file is empty", true},
        {"of another kind", [] { throw ZUtil::WrongKindOfFileException("it is not a level file"); },
         "it is not a level file", true},
        {"not a regular file", [] { throw ZUtil::NotARegularFileException("/x/fifo"); },
         "\"/x/fifo\" is not a regular file", true},
        {"cut", [] { throw ZUtil::UnexpectedEndOfFileException(); }, "the file ends early", false},
        {"a length out of bounds", [] { throw ZUtil::OutOfBoundsException("reading bytes: 9", "a length is 9"); },
         "a length is 9", false},
        {"a sentence", [] { throw ZUtil::InvalidDataException("Texture level of 0 bytes."); },
         "Texture level of 0 bytes", false},
        {"sentences", [] { throw std::runtime_error("The file is gone. Start again."); },
         "The file is gone. Start again.", false},
        {"a stream's own failure", [] { throw std::ios_base::failure("basic_ios::clear"); },
         "basic_ios::clear: iostream error", false},
    };
    for (Case const& c : cases) {
        try {
            c.fail();
        } catch (std::exception const& e) {
            // Catching by reference keeps the thrown object whole, so both helpers see its real
            // type.
            EXPECT_EQ(ZUtil::ReasonOf(e), c.reason) << c.name;
            EXPECT_EQ(ZUtil::IsFileFault(e), c.fileFault) << c.name;
        }
    }
}

// Outside text in a message (a script's line, a name inside data) may hold a
// NUL: the message, and the reason made of it, keep what follows it.
TEST(Exceptions, AMessageHoldingANulIsKeptToItsEnd)
{
    char const text[] = "texture group file name leaves its folder: \"a\0b.ptex\"";
    // The length is given because a string made from the pointer alone would end at the NUL after
    // "a". One is taken off for the terminator that sizeof counts.
    std::string const message(text, sizeof text - 1);
    std::function<void()> const throws[] = {
        [&] { throw ZUtil::InvalidDataException(message); },
        [&] { throw ZUtil::UnusableFileException(message); },
        [&] { throw ZUtil::NeededFileUnreadableException(message); },
        [&] { throw ZUtil::NotSupportedException(message); },
        [&] { throw ZUtil::ThreadRefusedException(message); },
    };
    for (auto const& fail : throws) {
        try {
            fail();
        } catch (std::exception const& e) {
            // Both sides compare as std::string, over their full length; a comparison of C strings
            // would stop at the NUL and miss a lost tail.
            EXPECT_EQ(ZUtil::ReasonOf(e), message);
            EXPECT_EQ(ZUtil::MessageOf(e), message);
        }
    }
}

TEST(PositiveModulo, LandsInZeroToB)
{
    // 7 leaves 1 after two threes, and -1 is lifted by 3 to 2. As 0 gives 0 and -6 gives 3, both
    // ends of the range can come out.
    EXPECT_FLOAT_EQ(ZUtil::PositiveModulo(7.0f, 3.0f), 1.0f);
    EXPECT_FLOAT_EQ(ZUtil::PositiveModulo(-1.0f, 3.0f), 2.0f);
    EXPECT_FLOAT_EQ(ZUtil::PositiveModulo(-6.0f, 3.0f), 3.0f); // a negative whole multiple gives b
    EXPECT_FLOAT_EQ(ZUtil::PositiveModulo(0.0f, 3.0f), 0.0f);
    // A divisor of zero or less is refused, with the parameter's name as the message.
    for (float b : {0.0f, -2.0f}) {
        try {
            ZUtil::PositiveModulo(1.0f, b);
            ADD_FAILURE() << "no throw for b = " << b;
        } catch (ZUtil::ArgumentException const& e) {
            EXPECT_STREQ(e.what(), "b");
        }
    }
}
