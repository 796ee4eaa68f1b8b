#pragma once

#include <cstdint>
#include <string>

namespace App {

class Properties;

// Level data is input: a value that would break Box2D, the font code or a
// conversion is held to the nearest safe one, with one log line naming the
// object, its reader (behaviour or object kind) and the property.
void LogHeldValue(std::uint64_t objectId, std::string const& reader, std::string const& property,
                  std::string const& problem, float used);

// Something an object's reader (behaviour or object kind) needs is missing,
// so that part of the object cannot work: one line naming the object, its
// template, the reader and what is missing.
void LogMissingPart(std::uint64_t objectId, std::uint64_t templateId, std::string const& reader,
                    std::string const& missing);

// The property as a float within [low, high]: a missing or unreadable value
// gives defaultValue as before; NaN gives defaultValue and a value outside the
// range (infinities included) the nearer limit, each with a log line.
float CheckedFloatProperty(Properties const& properties, std::string const& key, float defaultValue, float low,
                           float high, std::uint64_t objectId, std::string const& reader);

} // namespace App
