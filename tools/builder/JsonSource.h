#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <string>

namespace Builder {

using Json = nlohmann::json;

// Every number of the sources (pixels, cells, degrees, draw orders, hertz,
// seconds) lies within this of 0: far beyond any level, and small enough that
// the builder's whole-number fields and cell arithmetic take it.
constexpr double MaxSourceNumber = 1000000.0;

// A JSON source file, parsed, that remembers on which line each value
// starts, so that a fault found later names the line the author must fix.
class JsonSource {
public:
    // Reads and parses the file; a syntax error throws SourceError with the
    // line it was found on.
    static JsonSource Load(std::string const& path);
    // Parses text as though it were the file `name` (for tests and for files
    // read elsewhere).
    static JsonSource Parse(std::string const& name, std::string const& text);

    Json const& Root() const { return m_Root; }
    std::string const& GetFile() const { return m_File; }

    // The line on which the value at the pointer starts; for an object member
    // the line of its key. 0 when the pointer names nothing.
    int LineOf(Json::json_pointer const& pointer) const;
    [[noreturn]] void Fail(Json::json_pointer const& pointer, std::string const& message) const;

private:
    std::string m_File;
    Json m_Root;
    std::map<std::string, int> m_Lines;
};

// Typed access to the members of one JSON object of a source, with errors
// that name file, line and member.
class JsonObject {
public:
    JsonObject(JsonSource const& source, Json::json_pointer pointer);

    bool Has(std::string const& key) const;
    Json const& Get(std::string const& key) const;
    std::string GetString(std::string const& key) const;
    std::string GetString(std::string const& key, std::string const& fallback) const;
    double GetNumber(std::string const& key) const;
    double GetNumber(std::string const& key, double fallback) const;
    std::uint64_t GetId(std::string const& key) const;
    JsonObject GetObject(std::string const& key) const;
    // A member that must be an array; empty when absent and `required` is false.
    Json const& GetArray(std::string const& key, bool required = false) const;
    // A flat object of scalars as a property list: numbers and booleans are
    // written as the game's property reader parses them (true is "1").
    std::map<std::string, std::string> GetProperties(std::string const& key) const;
    // Members the reader does not know are errors: a typo must not pass silently.
    void AllowOnly(std::initializer_list<char const*> keys) const;

    Json::json_pointer Pointer(std::string const& key) const { return m_Pointer / key; }
    Json::json_pointer const& Pointer() const { return m_Pointer; }
    Json const& Value() const { return *m_Value; }
    JsonSource const& Source() const { return *m_Source; }
    [[noreturn]] void Fail(std::string const& key, std::string const& message) const;
    [[noreturn]] void Fail(std::string const& message) const;

private:
    JsonSource const* m_Source;
    Json::json_pointer m_Pointer;
    Json const* m_Value;
};

// A property value as the game's property lists hold it.
std::string PropertyText(Json const& value);

} // namespace Builder
