#pragma once

#include "util/FourCC.h"

#include <cstdint>
#include <set>

namespace App {

class SaveStateScope;

// A set of physics-object ids in a child scope of its own: the count as an
// int under "cnt", then the ids in ascending order under the plain keys 0, 1, ...
void SaveIdSet(SaveStateScope& scope, ZUtil::FourCC key, std::set<std::uint64_t> const& ids);
// Replaces ids with the stored ones; a count below 1 gives an empty set.
void RestoreIdSet(SaveStateScope& scope, ZUtil::FourCC key, std::set<std::uint64_t>& ids);

} // namespace App
