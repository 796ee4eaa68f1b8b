/*
 * Parses JSON while remembering the source line of each value, so that a fault found long after
 * parsing can still name its line. Parse feeds the text through CountingIterator, which updates a
 * shared LineCounter; LineRecordingSax reads that counter at each parser event, files the line
 * under the value's JSON pointer and passes the event on to build the document. JsonObject then
 * reads members with type checks, and its failures go through JsonSource::Fail, which looks the
 * line up. A JsonObject only points into its JsonSource, which must outlive it.
 */
#include "builder/JsonSource.h"

#include "builder/SourceError.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace Builder {

namespace {

// Walks the text for the parser and counts lines as it goes. The parser
// reads at most one character past a token, so the line of the character
// before the last one read is the line on which a scalar or a key ends.
struct LineCounter {
    int line = 1;         // line of the next character
    int lastLine = 1;     // line of the last character read
    int previousLine = 1; // line of the one before it
};

// The parser may copy its iterators, so the counts live outside in one LineCounter that the copies
// share. The text must be walked only once, as the input iterator tag promises; a second pass
// would count its lines again.
class CountingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = char const*;
    using reference = char const&;

    CountingIterator() = default;
    CountingIterator(char const* at, LineCounter* counter) : m_At(at), m_Counter(counter) {}

    reference operator*() const { return *m_At; }
    CountingIterator& operator++()
    {
        m_Counter->previousLine = m_Counter->lastLine;
        // Taken before the newline test, so a newline belongs to the line it ends.
        m_Counter->lastLine = m_Counter->line;
        if (*m_At == '\n') {
            ++m_Counter->line;
        }
        ++m_At;
        return *this;
    }
    CountingIterator operator++(int)
    {
        CountingIterator before = *this;
        ++*this;
        return before;
    }
    // Only the position is compared, which is all the parser needs to detect the end of the text.
    bool operator==(CountingIterator const& other) const { return m_At == other.m_At; }
    bool operator!=(CountingIterator const& other) const { return m_At != other.m_At; }

private:
    char const* m_At = nullptr;
    LineCounter* m_Counter = nullptr;
};

// Builds the document through the library's own DOM builder and notes the
// line of every value under its JSON pointer.
class LineRecordingSax {
public:
    // The true makes the DOM builder throw on a syntax error, which Parse catches, instead of
    // returning false. The document and the line map belong to the caller and are filled in place.
    LineRecordingSax(Json& root, LineCounter const& counter, std::map<std::string, int>& lines)
        : m_Dom(root, true), m_Counter(counter), m_Lines(lines)
    {
    }

    bool null() { return Scalar([&] { return m_Dom.null(); }); }
    bool boolean(bool v) { return Scalar([&] { return m_Dom.boolean(v); }); }
    bool number_integer(Json::number_integer_t v) { return Scalar([&] { return m_Dom.number_integer(v); }); }
    bool number_unsigned(Json::number_unsigned_t v) { return Scalar([&] { return m_Dom.number_unsigned(v); }); }
    bool number_float(Json::number_float_t v, Json::string_t const& s)
    {
        return Scalar([&] { return m_Dom.number_float(v, s); });
    }
    bool string(Json::string_t& v) { return Scalar([&] { return m_Dom.string(v); }); }
    bool binary(Json::binary_t& v) { return Scalar([&] { return m_Dom.binary(v); }); }

    bool start_object(std::size_t n)
    {
        Open(false);
        return m_Dom.start_object(n);
    }
    bool key(Json::string_t& k)
    {
        // start_object has pushed the enclosing object, so the top of the stack is the object this
        // key belongs to.
        m_Stack.back().key = k;
        // For a duplicate key the later line replaces the earlier one, just as the later value
        // does in the document.
        m_Lines[Path(true)] = m_Counter.previousLine;
        return m_Dom.key(k);
    }
    bool end_object()
    {
        Close();
        return m_Dom.end_object();
    }
    bool start_array(std::size_t n)
    {
        Open(true);
        return m_Dom.start_array(n);
    }
    bool end_array()
    {
        Close();
        return m_Dom.end_array();
    }
    template <class Exception>
    bool parse_error(std::size_t position, std::string const& token, Exception const& ex)
    {
        return m_Dom.parse_error(position, token, ex);
    }

private:
    // One open array or object: index is the position of the next element in an array, key the
    // latest member name in an object.
    struct Level {
        bool array = false;
        std::size_t index = 0;
        std::string key;
    };

    std::string Path(bool withLast) const
    {
        // Built with the library's own pointer type so that '/' and '~' in keys are escaped
        // exactly as in the text LineOf looks up.
        Json::json_pointer pointer;
        for (std::size_t i = 0; i < m_Stack.size(); ++i) {
            if (i + 1 == m_Stack.size() && !withLast) {
                break;
            }
            Level const& level = m_Stack[i];
            pointer = level.array ? pointer / level.index : pointer / level.key;
        }
        return pointer.to_string();
    }

    // Array elements are noted by their own line; object members keep the
    // line of their key.
    void NoteElement(int line)
    {
        if (!m_Stack.empty() && m_Stack.back().array) {
            m_Lines[Path(true)] = line;
        } else if (m_Stack.empty()) {
            m_Lines[""] = line;
        }
    }
    // Moves on to the next array element. It must run after the current element has been noted, or
    // the line would be filed under the following index.
    void Advance()
    {
        if (!m_Stack.empty() && m_Stack.back().array) {
            ++m_Stack.back().index;
        }
    }
    template <typename F>
    bool Scalar(F forward)
    {
        NoteElement(m_Counter.previousLine);
        Advance();
        return forward();
    }
    void Open(bool array)
    {
        // An opening bracket is complete as soon as it is read, with no character read past it, so
        // the last line is the right one here. It is noted before the push, while the top of the
        // stack is still the parent.
        NoteElement(m_Counter.lastLine);
        m_Stack.push_back(Level{array, 0, {}});
    }
    void Close()
    {
        // Once the container is off the stack it counts as one finished element of its parent, so
        // the parent's index moves on.
        m_Stack.pop_back();
        Advance();
    }

    nlohmann::detail::json_sax_dom_parser<Json> m_Dom;
    LineCounter const& m_Counter;
    std::map<std::string, int>& m_Lines;
    std::vector<Level> m_Stack;
};

int LineAtByte(std::string const& text, std::size_t byte)
{
    // Counts the newlines before the given offset; an offset past the end stops at the end of the
    // text.
    int line = 1;
    for (std::size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
        }
    }
    return line;
}

std::string KindOf(Json const& value)
{
    return value.type_name();
}

} // namespace

JsonSource JsonSource::Load(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw SourceError(path, 0, "cannot be read");
    }
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(path, text.str());
}

JsonSource JsonSource::Parse(std::string const& name, std::string const& text)
{
    JsonSource source;
    source.m_File = name;
    LineCounter counter;
    // Holds references to source and counter, so both must live until parsing is done.
    LineRecordingSax sax(source.m_Root, counter, source.m_Lines);
    try {
        Json::sax_parse(CountingIterator(text.data(), &counter), CountingIterator(text.data() + text.size(), &counter),
                        &sax);
    } catch (Json::parse_error const& e) {
        // The library's message repeats the position; keep only what is wrong.
        std::string message = e.what();
        if (auto const colon = message.rfind(": "); colon != std::string::npos) {
            message = message.substr(colon + 2);
        }
        // The library counts bytes from 1, so one is subtracted to get an offset: byte 5 looks for
        // newlines in the first four characters. Position 0 is kept as it is, since the unsigned
        // value would wrap.
        throw SourceError(name, LineAtByte(text, e.byte > 0 ? e.byte - 1 : 0), "JSON syntax error: " + message);
    }
    return source;
}

int JsonSource::LineOf(Json::json_pointer const& pointer) const
{
    // The nearest enclosing value that has a line, so a missing member points
    // at the object that lacks it.
    Json::json_pointer at = pointer;
    // Climbs one level at a time. If /objects/2 has no member "name", asking for /objects/2/name
    // gives the line of /objects/2.
    while (true) {
        if (auto const found = m_Lines.find(at.to_string()); found != m_Lines.end()) {
            return found->second;
        }
        // The root has no parent to climb to, so 0 stands for an unknown line.
        if (at.empty()) {
            return 0;
        }
        at = at.parent_pointer();
    }
}

void JsonSource::Fail(Json::json_pointer const& pointer, std::string const& message) const
{
    throw SourceError(m_File, LineOf(pointer), message);
}

// m_Value is looked up through m_Pointer, so m_Pointer must be declared before it in the class.
// at() throws the library's own exception for a path that does not exist, so callers check the
// member first.
JsonObject::JsonObject(JsonSource const& source, Json::json_pointer pointer)
    : m_Source(&source), m_Pointer(std::move(pointer)), m_Value(&source.Root().at(m_Pointer))
{
    if (!m_Value->is_object()) {
        Fail("expected an object, found " + KindOf(*m_Value));
    }
}

bool JsonObject::Has(std::string const& key) const { return m_Value->contains(key); }

Json const& JsonObject::Get(std::string const& key) const
{
    if (!Has(key)) {
        // Reported for the object itself, as a missing member has no line of its own.
        Fail("missing member \"" + key + "\"");
    }
    return m_Value->at(key);
}

std::string JsonObject::GetString(std::string const& key) const
{
    Json const& value = Get(key);
    if (!value.is_string()) {
        Fail(key, "\"" + key + "\" must be a string, found " + KindOf(value));
    }
    return value.get<std::string>();
}

// The fallback covers a missing member only; one that is present with the wrong type, null
// included, still fails. The same holds for GetNumber with a fallback.
std::string JsonObject::GetString(std::string const& key, std::string const& fallback) const
{
    return Has(key) ? GetString(key) : fallback;
}

double JsonObject::GetNumber(std::string const& key) const
{
    Json const& value = Get(key);
    // The type is tested first because get<double>() throws on a value that is not a number.
    if (!value.is_number() || !std::isfinite(value.get<double>())) {
        Fail(key, "\"" + key + "\" must be a number, found " + KindOf(value));
    }
    // The limit itself is allowed. The message spells the range out, so it has to change together
    // with MaxSourceNumber.
    if (std::fabs(value.get<double>()) > MaxSourceNumber) {
        Fail(key, "\"" + key + "\" must lie between -1000000 and 1000000");
    }
    return value.get<double>();
}

double JsonObject::GetNumber(std::string const& key, double fallback) const
{
    return Has(key) ? GetNumber(key) : fallback;
}

std::uint64_t JsonObject::GetId(std::string const& key) const
{
    Json const& value = Get(key);
    // The parser stores whole numbers without a minus sign as unsigned, so -1, 2.0 and "3" are
    // refused along with 0.
    if (!value.is_number_unsigned() || value.get<std::uint64_t>() == 0) {
        Fail(key, "\"" + key + "\" must be a whole number above 0");
    }
    return value.get<std::uint64_t>();
}

JsonObject JsonObject::GetObject(std::string const& key) const
{
    // Called only for its check: a missing member fails here with a source line, before the
    // constructor looks it up.
    Get(key);
    return JsonObject(*m_Source, Pointer(key));
}

Json const& JsonObject::GetArray(std::string const& key, bool required) const
{
    // Static, because a reference to it is returned and must stay valid after the call.
    static Json const empty = Json::array();
    if (!Has(key) && !required) {
        return empty;
    }
    Json const& value = Get(key);
    if (!value.is_array()) {
        Fail(key, "\"" + key + "\" must be an array, found " + KindOf(value));
    }
    return value;
}

std::map<std::string, std::string> JsonObject::GetProperties(std::string const& key) const
{
    std::map<std::string, std::string> properties;
    if (!Has(key)) {
        return properties;
    }
    JsonObject const object = GetObject(key);
    for (auto const& [name, value] : object.Value().items()) {
        // PropertyText would treat these kinds as floating-point numbers and the library would
        // throw, so they are refused here with the property's own line.
        if (value.is_object() || value.is_array() || value.is_null()) {
            object.Fail(name, "property \"" + name + "\" must be a string, number or boolean");
        }
        properties[name] = PropertyText(value);
    }
    return properties;
}

// Catches misspelt names: an optional member written wrongly would otherwise be ignored and its
// fallback used without notice.
void JsonObject::AllowOnly(std::initializer_list<char const*> keys) const
{
    for (auto const& [name, value] : m_Value->items()) {
        bool known = false;
        for (char const* key : keys) {
            known = known || name == key;
        }
        if (!known) {
            Fail(name, "unknown member \"" + name + "\"");
        }
    }
}

void JsonObject::Fail(std::string const& key, std::string const& message) const
{
    m_Source->Fail(Pointer(key), message);
}

void JsonObject::Fail(std::string const& message) const { m_Source->Fail(m_Pointer, message); }

// Gives the plain text of a scalar: true becomes 1, the number 7 becomes 7, and a string comes
// back without the quotes that dump() would add. Objects, arrays and null must be ruled out by the
// caller.
std::string PropertyText(Json const& value)
{
    if (value.is_string()) {
        return value.get<std::string>();
    }
    if (value.is_boolean()) {
        return value.get<bool>() ? "1" : "0";
    }
    if (value.is_number_integer()) {
        return value.dump();
    }
    // Shortest text that reads back as the same float.
    std::ostringstream text;
    // Nine significant digits are enough to restore any float. The default format drops trailing
    // zeros, so 2.50 gives 2.5 and 2.0 gives 2.
    text.precision(9);
    text << value.get<double>();
    return text.str();
}

} // namespace Builder
