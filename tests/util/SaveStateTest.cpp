/*
 * Settles how short character codes pack into numbers and how a saved state keeps typed values
 * under them. The SaveState holds the entries, while a SaveStateScope is a view of it under one
 * scope id, so scope objects with the same id see the same values. An entry is found by its scope,
 * the kind of its key and the key itself, and keeps the type it was last written with. Reads do
 * not convert: another type or a missing key throws.
 */
#include "util/SaveKeys.h"
#include "util/SaveState.h"

#include <gtest/gtest.h>

#include <set>
#include <variant>

using App::SaveState;
using App::SaveStateScope;
using ZUtil::FourCC;
namespace Keys = ZUtil::Keys;

TEST(FourCC, PacksCharactersLikeAMultiCharacterConstant)
{
    // The first character lands in the highest byte used: 'a', 'c', 'c', 'n' are 61, 63, 63, 6E.
    // Shorter codes are aligned to the low end, so "pos" leaves the top byte zero.
    EXPECT_EQ(FourCC("accn").GetValue(), 0x6163636Eu);
    EXPECT_EQ(FourCC("pos").GetValue(), 0x00706F73u);
    EXPECT_EQ(FourCC("on").GetValue(), 0x00006F6Eu);
    EXPECT_EQ(FourCC("edTm").GetValue(), ('e' << 24 | 'd' << 16 | 'T' << 8 | 'm'));
    EXPECT_EQ(FourCC("pos"), FourCC(0x00706F73u));
    EXPECT_THROW(FourCC(""), ZUtil::ArgumentException);
    EXPECT_THROW(FourCC("toolong"), ZUtil::ArgumentException);
}

TEST(FourCC, SaveKeysAreDistinctAndEachHoldsItsOwnCharacters)
{
    std::set<std::uint32_t> values;
    for (auto const& named : Keys::All) {
        std::string const chars = named.chars;
        std::uint32_t expected = 0;
        for (std::size_t i = 0; i < chars.size(); ++i) {
            // For three characters the shifts are 16, 8 and 0. The cast to unsigned char keeps a
            // byte above 0x7F from being sign-extended over the characters before it.
            expected |= static_cast<std::uint32_t>(static_cast<unsigned char>(chars[i])) << (8 * (chars.size() - 1 - i));
        }
        EXPECT_EQ(named.key.GetValue(), expected) << chars;
        values.insert(named.key.GetValue());
    }
    // The set drops duplicates, so two keys with one value would lower the count. A key added to
    // Keys::All has to raise this number too.
    EXPECT_EQ(values.size(), 183u);
    EXPECT_NE(Keys::aCTm, Keys::aCTM); // case matters
    // Characters that a C++ name cannot hold, or cannot start with, are spelled out in the
    // constant's name, so the name and the packed text differ here.
    EXPECT_EQ(Keys::gt_dir, FourCC(">dir"));
    EXPECT_EQ(Keys::n1tck, FourCC("1tck"));
    EXPECT_EQ(Keys::up_Cn_hash, FourCC("^Cn#"));
}

TEST(SaveStateScope, EveryTypedValueReadsBackUnderEveryKeyKindItSupports)
{
    SaveState state;
    SaveStateScope scope(&state, SaveState::RootScope);
    ZUtil::Colour<unsigned char> const colour(1, 2, 3, 4);

    scope.Set<bool>(Keys::on, true);
    scope.Set<int>(Keys::st8, -3);
    scope.Set<unsigned int>(Keys::mask, 0xF0u);
    // Needs 37 bits, so it would not survive being stored as a 32-bit number.
    scope.Set<std::uint64_t>(Keys::obId, 0x1234567890ull);
    scope.Set<float>(Keys::time, 1.5f);
    scope.Set<b2Vec2>(Keys::pos, b2Vec2(3.0f, -4.0f));
    scope.Set<b2Rot>(Keys::rot, b2Rot(0.5f));
    scope.Set<std::string>(Keys::text, "score");
    scope.Set<ZUtil::Colour<unsigned char>>(Keys::colr, colour);
    scope.Set<bool>(1u, false);
    scope.Set<int>(2u, 7);
    scope.Set<std::uint64_t>(3u, 99u);
    scope.Set<float>(4u, 0.25f);
    scope.Set<b2Vec2>(5u, b2Vec2(1.0f, 2.0f));
    scope.Set<std::uint64_t>("activeCameraId", 12u);

    // Reading starts only after everything is written, so an entry that had overwritten another
    // would show up here.
    EXPECT_TRUE(scope.Get<bool>(Keys::on));
    EXPECT_EQ(scope.Get<int>(Keys::st8), -3);
    EXPECT_EQ(scope.Get<unsigned int>(Keys::mask), 0xF0u);
    EXPECT_EQ(scope.Get<std::uint64_t>(Keys::obId), 0x1234567890ull);
    EXPECT_EQ(scope.Get<float>(Keys::time), 1.5f);
    EXPECT_EQ(scope.Get<b2Vec2>(Keys::pos), b2Vec2(3.0f, -4.0f));
    EXPECT_EQ(scope.Get<b2Rot>(Keys::rot).s, b2Rot(0.5f).s);
    EXPECT_EQ(scope.Get<b2Rot>(Keys::rot).c, b2Rot(0.5f).c);
    EXPECT_EQ(scope.Get<std::string>(Keys::text), "score");
    EXPECT_EQ(scope.Get<ZUtil::Colour<unsigned char>>(Keys::colr), colour);
    EXPECT_FALSE(scope.Get<bool>(1u));
    EXPECT_EQ(scope.Get<int>(2u), 7);
    EXPECT_EQ(scope.Get<std::uint64_t>(3u), 99u);
    EXPECT_EQ(scope.Get<float>(4u), 0.25f);
    EXPECT_EQ(scope.Get<b2Vec2>(5u), b2Vec2(1.0f, 2.0f));
    EXPECT_EQ(scope.Get<std::uint64_t>("activeCameraId"), 12u);
}

TEST(SaveStateScope, KeyKindsWithEqualNumbersAreDifferentEntries)
{
    SaveState state;
    SaveStateScope scope(&state, SaveState::RootScope);
    scope.Set<int>(Keys::pos, 1);
    // The same number as the line above, 0x00706F73, but given as a plain integer. The key's kind
    // is part of its identity, so both values stay.
    scope.Set<int>(Keys::pos.GetValue(), 2);
    EXPECT_EQ(scope.Get<int>(Keys::pos), 1);
    EXPECT_EQ(scope.Get<int>(Keys::pos.GetValue()), 2);

    // Identifier 5 as a child scope and plain key 5 as a value do not meet.
    SaveStateScope const child = scope.GetChild(std::uint64_t{5});
    scope.Set<int>(5u, 3);
    // The lookup still finds the scope made before the value 3 was stored, so the write neither
    // replaced it nor caused a new one to be made.
    EXPECT_EQ(scope.GetChild(std::uint64_t{5}).GetId(), child.GetId());
    EXPECT_EQ(scope.Get<int>(5u), 3);
}

TEST(SaveStateScope, ReadingAnotherTypeOrAMissingKeyThrows)
{
    SaveState state;
    SaveStateScope scope(&state, SaveState::RootScope);
    scope.Set<bool>(Keys::dead, true);
    scope.Set<float>(Keys::dead, 2.0f); // replaces the bool
    EXPECT_EQ(scope.Get<float>(Keys::dead), 2.0f);
    // A wrong type and a missing key raise the same exception, so a caller cannot tell them apart
    // by catching it; Has can tell whether the key is there.
    EXPECT_THROW(scope.Get<bool>(Keys::dead), std::bad_variant_access);
    EXPECT_THROW(scope.Get<int>(Keys::dead), std::bad_variant_access);
    EXPECT_THROW(scope.Get<unsigned int>(Keys::paus), std::bad_variant_access);
    EXPECT_THROW(scope.Get<std::uint64_t>(Keys::obId), std::bad_variant_access);
    EXPECT_THROW(scope.Get<int>(9u), std::bad_variant_access);

    // A key holding a value is not a child scope, and a child scope is not a value.
    EXPECT_THROW(scope.GetChild(Keys::dead), std::bad_variant_access);
    // Asking for a child scope is enough to create it. The key then holds a scope, which cannot be
    // read as a number although its id is one.
    scope.GetChild(Keys::head);
    EXPECT_THROW(scope.Get<unsigned int>(Keys::head), std::bad_variant_access);
}

TEST(SaveStateScope, ChildScopesAreNumberedFromOneAndReusedPerParentAndKey)
{
    SaveState state;
    SaveStateScope root(&state, SaveState::RootScope);
    SaveStateScope physics = root.GetChild("physics");
    EXPECT_EQ(physics.GetId(), 1u);
    EXPECT_EQ(root.GetChild("physics").GetId(), 1u);

    // The same name under another parent is another scope.
    SaveStateScope nested = physics.GetChild("physics");
    EXPECT_EQ(nested.GetId(), 2u);
    // Ids come from one count for the whole state, not one per parent: "physics" is 1, the nested
    // one 2, this one 3 and the arm under the root 4. Looking up an existing scope uses up no
    // number, so ids depend on the order in which scopes are first asked for.
    EXPECT_EQ(physics.GetChild(std::uint64_t{77}).GetId(), 3u);
    EXPECT_EQ(root.GetChild(Keys::lArm).GetId(), 4u);
    EXPECT_EQ(physics.GetChild(std::uint64_t{77}).GetId(), 3u);

    // Values in one scope are not seen from another.
    physics.Set<int>(Keys::cnt, 1);
    nested.Set<int>(Keys::cnt, 2);
    EXPECT_EQ(root.GetChild("physics").Get<int>(Keys::cnt), 1);
    EXPECT_EQ(physics.GetChild("physics").Get<int>(Keys::cnt), 2);
    // A read looks in its own scope alone and does not search the children.
    EXPECT_THROW(root.Get<int>(Keys::cnt), std::bad_variant_access);
}

TEST(SaveStateScope, ASecondSaveReplacesValuesKeyByKeyAndKeepsTheRest)
{
    SaveState state;
    SaveStateScope root(&state, SaveState::RootScope);
    root.GetChild(std::uint64_t{1}).Set<int>(Keys::st8, 1);
    root.GetChild(std::uint64_t{1}).Set<float>(Keys::time, 0.5f);

    // The second save writes one key only. The time from the first save stays, so a value that is
    // no longer written keeps its old content until something replaces it.
    root.GetChild(std::uint64_t{1}).Set<int>(Keys::st8, 2);
    SaveStateScope restored = root.GetChild(std::uint64_t{1});
    EXPECT_EQ(restored.Get<int>(Keys::st8), 2);
    EXPECT_EQ(restored.Get<float>(Keys::time), 0.5f);
}

TEST(SaveStateScope, HasTellsStoredKeysFromMissingOnesWithoutCreatingThem)
{
    SaveState state;
    SaveStateScope scope(&state, SaveState::RootScope);
    scope.Set<float>(Keys::time, 0.5f);
    scope.Set<int>(7u, 1);
    scope.Set<std::uint64_t>("activeCameraId", 3);
    EXPECT_TRUE(scope.Has(Keys::time));
    EXPECT_TRUE(scope.Has(7u));
    EXPECT_TRUE(scope.Has("activeCameraId"));

    // Other key kinds with the same number, other scopes and failed reads stay missing.
    EXPECT_FALSE(scope.Has(Keys::time.GetValue()));
    EXPECT_FALSE(scope.GetChild(Keys::head).Has(Keys::time));
    EXPECT_THROW(scope.Get<float>(Keys::sped), std::bad_variant_access);
    // The failed read above must not leave an empty entry behind.
    EXPECT_FALSE(scope.Has(Keys::sped));
    // Found only because GetChild made it three checks earlier; Has itself creates nothing.
    EXPECT_TRUE(scope.Has(Keys::head));
}

TEST(SaveStateScope, HasFindsChildScopesByIdentifierOnlyOnceTheyWereMade)
{
    SaveState state;
    SaveStateScope root(&state, SaveState::RootScope);
    // Has to come before GetChild, which would create the very scope being looked for.
    EXPECT_FALSE(root.Has(std::uint64_t{9}));
    root.GetChild(std::uint64_t{9});
    EXPECT_TRUE(root.Has(std::uint64_t{9}));
    EXPECT_FALSE(root.Has(std::uint32_t{9})); // another key kind
}
