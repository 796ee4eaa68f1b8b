/*
 * Checks level data against limits its readers set, and words the log lines for replaced values
 * and missing parts. CheckedFloatProperty reads a property, picks the value to use and reports a
 * replacement through LogHeldValue.
 */
#include "game/objects/DataChecks.h"

#include "util/Log.h"
#include "util/Properties.h"

#include <boost/format.hpp>

#include <cmath>

namespace App {

void LogHeldValue(std::uint64_t objectId, std::string const& reader, std::string const& property,
                  std::string const& problem, float used)
{
    ZUtil::Log((boost::format("Object %1%, %2%: \"%3%\" %4%; using %5%.") % objectId % reader % property % problem %
                used)
                   .str());
}

void LogMissingPart(std::uint64_t objectId, std::uint64_t templateId, std::string const& reader,
                    std::string const& missing)
{
    ZUtil::Log((boost::format("Object %1% (template %2%), %3%: %4%.") % objectId % templateId % reader % missing).str());
}

float CheckedFloatProperty(Properties const& properties, std::string const& key, float defaultValue, float low,
                           float high, std::uint64_t objectId, std::string const& reader)
{
    float const value = properties.GetFloat(key, defaultValue);
    // Tested first because every ordered comparison with NaN is false, so it would pass the range
    // test below. The default returned here is not range-checked.
    if (std::isnan(value)) {
        LogHeldValue(objectId, reader, key, "is not a number", defaultValue);
        return defaultValue;
    }
    if (value < low || value > high) {
        // With limits 0 and 10, a value of 12 is logged and becomes 10.
        float const used = value < low ? low : high;
        LogHeldValue(objectId, reader, key, (boost::format("is %1%, outside %2%..%3%") % value % low % high).str(),
                     used);
        return used;
    }
    return value;
}

} // namespace App
