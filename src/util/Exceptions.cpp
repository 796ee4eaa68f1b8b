#include "util/Exceptions.h"

#include "util/RegularFile.h"

#include <cstring>

namespace ZUtil {

namespace {

struct Meaning {
    char const* className;
    char const* reason;
};

// What a bare throw of each class means where files and data are read.
constexpr Meaning Meanings[] = {
    {"UnexpectedEndOfFileException", "the file ends early"},
    {"InvalidDataException", "its data is not valid"},
    {"ArgumentNullException", "a value it needs is missing"},
    {"ArgumentException", "it holds a value out of range"},
    {"InvalidOperationException", "it asks for something that cannot be done"},
    {"NotSupportedException", "it uses something this game does not support"},
    {"SerializationException", "it could not be written"},
    {"DeserializationException", "it could not be read"},
    {"OpenALException", "the sound system failed"},
    {"OpenGLESException", "the graphics system failed"},
    {"FreeTypeException", "the font library failed"},
};

} // namespace

std::string ReasonOf(std::exception const& error)
{
    char const* const what = error.what();
    for (Meaning const& meaning : Meanings) {
        if (std::strcmp(what, meaning.className) == 0) {
            return meaning.reason;
        }
    }
    return what;
}

std::string ReasonOf(std::exception const& error, std::string const& file)
{
    if (dynamic_cast<NotARegularFileException const*>(&error) != nullptr && error.what() == NotARegularFile(file)) {
        return "it is not a regular file";
    }
    return ReasonOf(error);
}

} // namespace ZUtil
