#pragma once

#include <exception>
#include <stdexcept>
#include <string>

// The engine's exception family. Every class carries its short class name as
// the default message, so a bare throw still says what went wrong.
namespace ZUtil {

#define ZUTIL_EXCEPTION(Name, Base)                                  \
    class Name : public Base {                                       \
    public:                                                          \
        Name() : Base(#Name) {}                                      \
        explicit Name(std::string const& message) : Base(message) {} \
    }

class DataException : public std::runtime_error {
public:
    explicit DataException(std::string const& message) : std::runtime_error(message) {}
};

ZUTIL_EXCEPTION(ArgumentException, std::runtime_error);
ZUTIL_EXCEPTION(ArgumentNullException, ArgumentException);
ZUTIL_EXCEPTION(InvalidDataException, DataException);
ZUTIL_EXCEPTION(UnexpectedEndOfFileException, InvalidDataException);
ZUTIL_EXCEPTION(InvalidOperationException, std::runtime_error);
ZUTIL_EXCEPTION(NotSupportedException, std::runtime_error);
ZUTIL_EXCEPTION(SerializationException, std::runtime_error);
ZUTIL_EXCEPTION(DeserializationException, std::runtime_error);
ZUTIL_EXCEPTION(OpenALException, std::runtime_error);
ZUTIL_EXCEPTION(OpenGLESException, std::runtime_error);
ZUTIL_EXCEPTION(FreeTypeException, std::runtime_error);

#undef ZUTIL_EXCEPTION

// Why an operation failed, in words a player can read: the family's class
// names that bare throws carry become what they mean ("the file ends early");
// any other message is kept. For messages that name the file themselves, a
// refusal of that file for not being a regular file says so without its path.
std::string ReasonOf(std::exception const& error);
std::string ReasonOf(std::exception const& error, std::string const& file);

} // namespace ZUtil
