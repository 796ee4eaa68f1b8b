#pragma once

#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

// The engine's exception family. Every class carries its short class name as
// the default message, so a bare throw still says what went wrong.
namespace ZUtil {

// A runtime error that keeps its message whole. what() is a C string, which
// ends at the first NUL byte, and outside text (a script's line, a name
// inside data) may hold one: the program writes MessageOf(error) instead.
// Held shared, so that copying the exception cannot throw.
class Error : public std::runtime_error {
public:
    explicit Error(std::string const& message)
        : std::runtime_error(message)
        , m_Message(std::make_shared<std::string const>(message))
    {
    }
    std::string const& GetMessage() const { return *m_Message; }

private:
    std::shared_ptr<std::string const> m_Message;
};

// The whole message of any exception: an Error's as it was made, any
// other's what(). Inline, for the movie decoder, which links no layer.
inline std::string MessageOf(std::exception const& error)
{
    if (auto const* whole = dynamic_cast<Error const*>(&error)) {
        return whole->GetMessage();
    }
    return error.what();
}

#define ZUTIL_EXCEPTION(Name, Base)                                  \
    class Name : public Base {                                       \
    public:                                                          \
        Name() : Base(#Name) {}                                      \
        explicit Name(std::string const& message) : Base(message) {} \
    }

class DataException : public Error {
public:
    explicit DataException(std::string const& message) : Error(message) {}
};

ZUTIL_EXCEPTION(ArgumentException, Error);
ZUTIL_EXCEPTION(ArgumentNullException, ArgumentException);
ZUTIL_EXCEPTION(InvalidDataException, DataException);
ZUTIL_EXCEPTION(UnexpectedEndOfFileException, InvalidDataException);
// A file with nothing in it where data was to be read.
ZUTIL_EXCEPTION(EmptyFileException, UnexpectedEndOfFileException);
// A file of another kind altogether (a picture, a text) where one of the
// game's files was to be read. A reader that knows the kind it expected says
// it in the message ("it is not a level file").
ZUTIL_EXCEPTION(WrongKindOfFileException, UnexpectedEndOfFileException);
// A file refused as a whole (see IsFileFault) by a reader that names it in
// the message: nothing in it was found damaged.
ZUTIL_EXCEPTION(UnusableFileException, InvalidDataException);
// A file that the one being read needs (an animation set its objects use, a
// font its text is drawn in) cannot be read. The message names that file and
// says why; whoever reads the file that needed it passes it on as it is,
// since the fault is not there.
ZUTIL_EXCEPTION(NeededFileUnreadableException, InvalidDataException);
ZUTIL_EXCEPTION(InvalidOperationException, Error);
ZUTIL_EXCEPTION(NotSupportedException, Error);
ZUTIL_EXCEPTION(SerializationException, Error);
ZUTIL_EXCEPTION(DeserializationException, Error);
ZUTIL_EXCEPTION(OpenALException, Error);
ZUTIL_EXCEPTION(OpenGLESException, Error);
ZUTIL_EXCEPTION(FreeTypeException, Error);

#undef ZUTIL_EXCEPTION

// A length or count read from a file that is past what it may be. The message
// is the reader's short form ("reading bytes: 4294967295"); ReasonOf gives
// the reason in words.
class OutOfBoundsException : public InvalidDataException {
public:
    OutOfBoundsException(std::string const& message, std::string reason)
        : InvalidDataException(message), m_Reason(std::move(reason))
    {
    }
    std::string const& GetReason() const { return m_Reason; }

private:
    std::string m_Reason;
};

// Why an operation failed, in words a player can read, as a clause that the
// message it goes into ends with its own full stop (a message of one sentence
// loses the full stop that ends it; one of several stays whole). The family's class names that bare throws
// carry become what they mean ("the file ends early"); a file that could not
// be opened or read (std::ios_base::failure with the system's error code)
// is missing or cannot be read, and says why; a length out of bounds says so
// in words; any other message is kept. For messages that name the file
// themselves, a refusal of that file for not being a regular file says so
// without its path.
std::string ReasonOf(std::exception const& error);
std::string ReasonOf(std::exception const& error, std::string const& file);

// Whether the error refuses a file as a whole rather than finding damage in
// its data: it is missing or cannot be read, it is empty, of another kind,
// or not a regular file.
bool IsFileFault(std::exception const& error);

// Whether the error is a file this user may not open (permission denied):
// the file is there, and no reinstall brings back what only its owner (or
// root) can open.
bool IsPermissionFault(std::exception const& error);

} // namespace ZUtil
