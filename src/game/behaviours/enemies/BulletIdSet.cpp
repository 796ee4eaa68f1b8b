/*
 * Writes a set of ids to a child scope and reads it back; both functions must agree on the keys
 * and the stored types.
 */
#include "game/behaviours/enemies/BulletIdSet.h"

#include "util/SaveKeys.h"
#include "util/SaveState.h"

namespace App {

void SaveIdSet(SaveStateScope& scope, ZUtil::FourCC key, std::set<std::uint64_t> const& ids)
{
    SaveStateScope child = scope.GetChild(key);
    // The reader takes this count as its loop bound, so it must equal the number of indexed
    // entries written below.
    child.Set(ZUtil::Keys::cnt, static_cast<int>(ids.size()));
    std::uint32_t index = 0;
    for (std::uint64_t const id : ids) {
        child.Set(index++, id);
    }
}

void RestoreIdSet(SaveStateScope& scope, ZUtil::FourCC key, std::set<std::uint64_t>& ids)
{
    ids.clear();
    SaveStateScope child = scope.GetChild(key);
    int const count = child.Get<int>(ZUtil::Keys::cnt);
    for (int i = 0; i < count; ++i) {
        ids.insert(child.Get<std::uint64_t>(static_cast<std::uint32_t>(i)));
    }
}

} // namespace App
