/*
 * Turns a caught exception into a short clause saying what went wrong, and sorts out which
 * exceptions are the fault of the file itself. The most specific source wins: a system error code,
 * then an out-of-bounds error's own reason, then a table keyed by class name, and last the
 * exception's message. The code lookup is shared with the two yes-or-no tests, so the wording and
 * the tests agree on what a file error is.
 */
#include "util/Exceptions.h"

#include "util/RegularFile.h"

#include <cctype>
#include <cerrno>
#include <ios>
#include <system_error>

namespace ZUtil {

namespace {

// A row applies only when the whole message equals className, so an exception thrown with words of
// its own keeps them.
struct Meaning {
    char const* className;
    char const* reason;
};

// What a bare throw of each class means where files and data are read.
constexpr Meaning Meanings[] = {
    {"UnexpectedEndOfFileException", "the file ends early"},
    {"EmptyFileException", "the file is empty"},
    {"WrongKindOfFileException", "it is not a gzip file"},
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

// The system's error code of a file that could not be opened or read; 0 for
// any other error (a stream's own failures carry no such code).
int FileErrorCode(std::exception const& error)
{
    auto const* failure = dynamic_cast<std::ios_base::failure const*>(&error);
    // The category must be checked before the number is used: a plain stream failure carries
    // io_errc::stream, whose value 1 would otherwise read as EPERM and be reported as permission
    // denied.
    if (failure == nullptr || (failure->code().category() != std::system_category() &&
                               failure->code().category() != std::generic_category())) {
        return 0;
    }
    return failure->code().value();
}

std::string FileErrorReason(int code)
{
    switch (code) {
    case ENOENT:
    case ENOTDIR:
        return "the file is missing";
    case EACCES:
    case EPERM:
        return "the file cannot be read (permission denied)";
    default:
        break;
    }
    // Other codes use the system's own text with its first letter lowered to fit inside the
    // brackets: EIO gives "the file cannot be read (input/output error)".
    std::string why = std::system_category().message(code);
    if (!why.empty()) {
        // tolower is undefined for negative values other than EOF, hence the cast to unsigned
        // char.
        why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
    }
    return "the file cannot be read (" + why + ")";
}

// A message of one sentence without the full stop that ends it; a message
// of several sentences stays whole.
std::string AsClause(std::string text)
{
    // "The font is damaged." loses its full stop, while "It failed. Try again." is kept because ".
    // " occurs inside it.
    if (!text.empty() && text.back() == '.' && text.find(". ") == std::string::npos) {
        text.pop_back();
    }
    return text;
}

} // namespace

std::string ReasonOf(std::exception const& error)
{
    if (int const code = FileErrorCode(error); code != 0) {
        return FileErrorReason(code);
    }
    if (auto const* outOfBounds = dynamic_cast<OutOfBoundsException const*>(&error)) {
        return outOfBounds->GetReason();
    }
    std::string const message = MessageOf(error);
    for (Meaning const& meaning : Meanings) {
        if (message == meaning.className) {
            return meaning.reason;
        }
    }
    return AsClause(message);
}

std::string ReasonOf(std::exception const& error, std::string const& file)
{
    // The short reason is used only when the message is the one made for this very file. If the
    // exception is about another path, the full message is kept, so that the reader does not blame
    // the wrong file.
    if (dynamic_cast<NotARegularFileException const*>(&error) != nullptr && MessageOf(error) == NotARegularFile(file)) {
        return "it is not a regular file";
    }
    return ReasonOf(error);
}

bool IsPermissionFault(std::exception const& error)
{
    int const code = FileErrorCode(error);
    return code == EACCES || code == EPERM;
}

bool IsFileFault(std::exception const& error)
{
    // The casts go by type, so these match whatever message the exception was thrown with, and
    // classes derived from them match too.
    return FileErrorCode(error) != 0 || dynamic_cast<EmptyFileException const*>(&error) != nullptr ||
           dynamic_cast<WrongKindOfFileException const*>(&error) != nullptr ||
           dynamic_cast<NotARegularFileException const*>(&error) != nullptr ||
           dynamic_cast<UnusableFileException const*>(&error) != nullptr;
}

} // namespace ZUtil
