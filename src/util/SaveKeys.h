/*
 * Keeps the save keys in one macro list and expands it twice: first into a constexpr FourCC
 * constant for each entry, then into a table that pairs each constant with its characters. Both
 * come from the same entries, so a new key needs one new X line and nothing else. Each line of the
 * list but the last has to end in a backslash, and a // comment between entries would swallow the
 * rest of the list, because lines are joined before comments are removed. The list macro is
 * undefined at the end, so both expansions have to stand before that.
 */
#pragma once

#include "util/FourCC.h"

#include <array>

// The keys under which objects, behaviours and physics bodies save their state.
// Writer and reader of a state share the constant, so the two cannot disagree.
// Each is named after its characters; a character that cannot appear in a
// name is spelled out: > gt, @ at, ^ up, _ us, ? q, # hash, and a leading digit
// gets an n (">dir" is gt_dir, "1tck" is n1tck).
// The list below makes both the constants and ZUtil::Keys::All.
#define ZUTIL_SAVE_KEYS(X) \
    X(accn, "accn") \
    X(actd, "actd") \
    X(actv, "actv") \
    X(aclt, "aclt") \
    X(anch, "anch") \
    X(angl, "angl") \
    X(agl0, "agl0") \
    X(agl1, "agl1") \
    X(aCTm, "aCTm") \
    X(aCTM, "aCTM") \
    X(aCSt, "aCSt") \
    X(aCEd, "aCEd") \
    X(aVel, "aVel") \
    X(anIn, "anIn") \
    X(apRt, "apRt") \
    X(gt_dir, ">dir") \
    X(at_end, "@end") \
    X(cmOf, "cmOf") \
    X(cnJp, "cnJp") \
    X(cnJT, "cnJT") \
    X(cnTp, "cnTp") \
    X(cnWk, "cnWk") \
    X(cPnt, "cPnt") \
    X(at_cns, "@cns") \
    X(colr, "colr") \
    X(cnt, "cnt") \
    X(cntr, "cntr") \
    X(ctJ_q, "ctJ?") \
    X(cAIN, "cAIN") \
    X(dead, "dead") \
    X(dStP, "dStP") \
    X(dedT, "dedT") \
    X(deMx, "deMx") \
    X(dirn, "dirn") \
    X(dist, "dist") \
    X(dAlt, "dAlt") \
    X(dstN, "dstN") \
    X(dstP, "dstP") \
    X(dXOf, "dXOf") \
    X(dyTm, "dyTm") \
    X(enab, "enab") \
    X(eOAA, "eOAA") \
    X(edTm, "edTm") \
    X(xpld, "xpld") \
    X(n1tck, "1tck") \
    X(fly, "fly") \
    X(forc, "forc") \
    X(gSal, "gSal") \
    X(grav, "grav") \
    X(head, "head") \
    X(hpts, "hpts") \
    X(hSDr, "hSDr") \
    X(hSNM, "hSNM") \
    X(hit, "hit") \
    X(hImm, "hImm") \
    X(grvt, "grvt") \
    X(isTp, "isTp") \
    X(isTu, "isTu") \
    X(jAng, "jAng") \
    X(jCen, "jCen") \
    X(jCnt, "jCnt") \
    X(jmpD, "jmpD") \
    X(jmpE, "jmpE") \
    X(jmpY, "jmpY") \
    X(jYBn, "jYBn") \
    X(jMod, "jMod") \
    X(jPLv, "jPLv") \
    X(jmp_gt, "jmp>") \
    X(jVel, "jVel") \
    X(jXVl, "jXVl") \
    X(jDed, "jDed") \
    X(jLop, "jLop") \
    X(jRev, "jRev") \
    X(ltFg, "ltFg") \
    X(lArm, "lArm") \
    X(lvId, "lvId") \
    X(lftm, "lftm") \
    X(lVel, "lVel") \
    X(lkSP, "lkSP") \
    X(magn, "magn") \
    X(mask, "mask") \
    X(up_Ang, "^Ang") \
    X(up_Cn_hash, "^Cn#") \
    X(up_hth, "^hth") \
    X(up_mov, "^mov") \
    X(up_mvV, "^mvV") \
    X(up_mVB, "^mVB") \
    X(mgJp, "mgJp") \
    X(mgDr, "mgDr") \
    X(mgPw, "mgPw") \
    X(us_mov, "_mov") \
    X(mnJp, "mnJp") \
    X(mnJV, "mnJV") \
    X(mnGv, "mnGv") \
    X(mnMd, "mnMd") \
    X(mvAc, "mvAc") \
    X(obId, "obId") \
    X(ofst, "ofst") \
    X(offF, "offF") \
    X(off_up, "off^") \
    X(offT, "offT") \
    X(off2, "off2") \
    X(oldD, "oldD") \
    X(on, "on") \
    X(onTm, "onTm") \
    X(open, "open") \
    X(ovrl, "ovrl") \
    X(paus, "paus") \
    X(perd, "perd") \
    X(phyA, "phyA") \
    X(pnbl, "pnbl") \
    X(pnbN, "pnbN") \
    X(pnbP, "pnbP") \
    X(pnbT, "pnbT") \
    X(pnb_up, "pnb^") \
    X(pbDr, "pbDr") \
    X(pos, "pos") \
    X(pos0, "pos0") \
    X(pos1, "pos1") \
    X(prvV, "prvV") \
    X(rdus, "rdus") \
    X(noJp, "noJp") \
    X(reJp, "reJp") \
    X(rstg, "rstg") \
    X(rv_at_E, "rv@E") \
    X(rArm, "rArm") \
    X(rstP, "rstP") \
    X(rot, "rot") \
    X(scle, "scle") \
    X(scor, "scor") \
    X(shTm, "shTm") \
    X(size, "size") \
    X(src, "src") \
    X(sdmx, "sdmx") \
    X(spcl, "spcl") \
    X(sped, "sped") \
    X(sAng, "sAng") \
    X(sPos, "sPos") \
    X(sXPs, "sXPs") \
    X(st8, "st8") \
    X(stAc, "stAc") \
    X(swAI, "swAI") \
    X(swAT, "swAT") \
    X(swTR, "swTR") \
    X(trgt, "trgt") \
    X(tDir, "tDir") \
    X(text, "text") \
    X(time, "time") \
    X(tOff, "tOff") \
    X(tSLJ, "tSLJ") \
    X(timr, "timr") \
    X(tpDr, "tpDr") \
    X(tp_up_T, "tp^T") \
    X(trpM, "trpM") \
    X(ninM, "ninM") \
    X(frbM, "frbM") \
    X(trp1, "trp1") \
    X(tpSp, "tpSp") \
    X(tpTm, "tpTm") \
    X(torq, "torq") \
    X(tuch, "tuch") \
    X(tchd, "tchd") \
    X(tgde, "tgde") \
    X(trmp, "trmp") \
    X(trpY, "trpY") \
    X(trpp, "trpp") \
    X(trpP, "trpP") \
    X(type, "type") \
    X(unpT, "unpT") \
    X(unps, "unps") \
    X(visb, "visb") \
    X(walk, "walk") \
    X(wlkR, "wlkR") \
    X(won, "won") \
    X(wonP, "wonP") \
    X(wonT, "wonT") \
    X(xFac, "xFac") \
    X(zIdx, "zIdx") \
    X(repo, "repo") \
    X(repT, "repT") \
    X(colI, "colI") \
    X(cnIT, "cnIT") \
    X(cIAL, "cIAL")

namespace ZUtil::Keys {

// Turns X(gt_dir, ">dir") into a constant gt_dir built from the text ">dir". With constexpr the
// conversion happens at compile time, and inline lets several source files include this header
// while sharing one object for each key.
#define ZUTIL_SAVE_KEY_CONSTANT(name, chars) inline constexpr FourCC name{std::string_view(chars)};
// A name listed twice stops the build here as a redefinition. Two names with the same characters
// do compile and give equal keys, so within one scope their values would overwrite one another.
ZUTIL_SAVE_KEYS(ZUTIL_SAVE_KEY_CONSTANT)
#undef ZUTIL_SAVE_KEY_CONSTANT

struct NamedKey {
    // Points at the string literal from the list, which lasts as long as the program, so nothing
    // has to free it.
    char const* chars;
    FourCC key;
};

// Here X(gt_dir, ">dir") becomes NamedKey{">dir", gt_dir} and a comma. The bare name refers to the
// constant from the first expansion, which therefore has to come earlier.
#define ZUTIL_SAVE_KEY_ENTRY(name, chars) NamedKey{chars, name},
// Element type and length are deduced from the entries, so no count needs updating when a key is
// added; the comma after the last entry is allowed in a braced list. Elements keep the list's
// order, which is not sorted, so a binary search would not work on it.
inline constexpr std::array All{ZUTIL_SAVE_KEYS(ZUTIL_SAVE_KEY_ENTRY)};
#undef ZUTIL_SAVE_KEY_ENTRY

} // namespace ZUtil::Keys

#undef ZUTIL_SAVE_KEYS
