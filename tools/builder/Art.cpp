#include "builder/Art.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace Builder {

namespace {

constexpr float Pi = std::numbers::pi_v<float>;

// Palette.
constexpr Rgba Black{20, 20, 28, 255};
constexpr Rgba White{250, 250, 250, 255};
constexpr Rgba HeroGreen{90, 200, 80, 255};
constexpr Rgba HeroDark{40, 120, 40, 255};
constexpr Rgba Gold{250, 200, 40, 255};
constexpr Rgba GoldDark{190, 130, 20, 255};
constexpr Rgba Cyan{90, 220, 250, 255};
constexpr Rgba Red{220, 60, 50, 255};
constexpr Rgba Orange{245, 140, 40, 255};
constexpr Rgba Purple{150, 80, 200, 255};
constexpr Rgba Wood{160, 100, 50, 255};
constexpr Rgba WoodDark{110, 65, 30, 255};
constexpr Rgba Grey{150, 150, 160, 255};
constexpr Rgba Blue{60, 120, 230, 255};

// Draws frame `index` into the cell whose lower left corner is (x, y).
using FrameDrawer = std::function<void(Canvas&, float x, float y, int index)>;

struct ArtDef {
    int frameWidth;
    int frameHeight;
    int frameCount;
    std::vector<ArtClip> clips;
    FrameDrawer draw;
};

void Eye(Canvas& c, float x, float y, float r, float lookX = 0.0f)
{
    c.FillCircle(x, y, r, White);
    c.FillCircle(x + lookX * r * 0.4f, y, r * 0.5f, Black);
}

// A five-pointed star centred at (cx, cy).
void FillStar(Canvas& c, float cx, float cy, float outer, float inner, Rgba const& colour)
{
    std::vector<float> star;
    for (int k = 0; k < 10; ++k) {
        float const a = Pi / 2 + k * Pi / 5;
        float const r = k % 2 == 0 ? outer : inner;
        star.push_back(cx + r * std::cos(a));
        star.push_back(cy + r * std::sin(a));
    }
    c.FillPolygon(star, colour);
}

// The hero: a round green creature with big eyes, squashed on landing and
// stretched in the air.
void DrawHero(Canvas& c, float x, float y, int i)
{
    static float const squash[] = {0.8f, 1.0f, 1.15f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    float const s = squash[i % 8];
    float const rx = 13.0f / std::sqrt(s), ry = 13.0f * s;
    float const cx = x + 16, cy = y + 2 + ry;
    if (i == 7) { // death jump: upside down and grey
        c.FillEllipse(cx, y + 16, 13, 13, Grey);
        c.Line(cx - 8, y + 12, cx - 2, y + 18, 2, Black);
        c.Line(cx - 8, y + 18, cx - 2, y + 12, 2, Black);
        c.Line(cx + 2, y + 12, cx + 8, y + 18, 2, Black);
        c.Line(cx + 2, y + 18, cx + 8, y + 12, 2, Black);
        return;
    }
    c.FillEllipse(cx, cy, rx, ry, HeroDark);
    c.FillEllipse(cx, cy + 1, rx - 1.5f, ry - 1.5f, HeroGreen);
    float const look = i == 4 ? -1.0f : (i == 5 ? 1.0f : 0.0f);
    float const step = (i == 4 || i == 5) ? 2.0f : 0.0f;
    Eye(c, cx - 5 + step * look, cy + ry * 0.3f, 4, look);
    Eye(c, cx + 5 + step * look, cy + ry * 0.3f, 4, look);
    c.Line(cx - 4, cy - ry * 0.3f, cx + 4, cy - ry * 0.3f, 1.5f, HeroDark);
    if (i == 6) { // magnet: a red horseshoe above the head
        c.Line(cx - 6, cy + ry + 2, cx - 6, cy + ry - 1, 3, Red);
        c.Line(cx + 6, cy + ry + 2, cx + 6, cy + ry - 1, 3, Red);
        c.Line(cx - 6, cy + ry + 2, cx + 6, cy + ry + 2, 3, Red);
    }
}

// A red beetle that walks; frame 0, 1 walk right, 2, 3 walk left, 4 hit.
void DrawWalker(Canvas& c, float x, float y, int i)
{
    bool const left = i == 2 || i == 3;
    float const leg = (i % 2 == 0) ? 2.0f : -2.0f;
    Rgba const shell = i == 4 ? Grey : Red;
    for (float lx : {8.0f, 16.0f, 24.0f}) {
        c.Line(x + lx, y + 8, x + lx + leg, y + 2, 2, Black);
    }
    c.FillEllipse(x + 16, y + 12, 13, 9, shell);
    c.Line(x + 16, y + 4, x + 16, y + 21, 1.5f, Black);
    c.FillCircle(x + 10, y + 13, 2, Black);
    c.FillCircle(x + 21, y + 10, 2, Black);
    float const hx = left ? x + 5 : x + 27;
    c.FillCircle(hx, y + 12, 5, Black);
    c.FillCircle(hx + (left ? -1.5f : 1.5f), y + 13, 1.5f, White);
}

// A purple blob with springy legs; frames crouch, stand, stretch, hit.
void DrawJumper(Canvas& c, float x, float y, int i)
{
    float const h = i == 0 ? 9.0f : (i == 1 ? 12.0f : 15.0f);
    Rgba const body = i == 3 ? Grey : Purple;
    c.FillEllipse(x + 16, y + 2 + h, 12, h, body);
    Eye(c, x + 11, y + 4 + h * 1.2f, 3.5f);
    Eye(c, x + 21, y + 4 + h * 1.2f, 3.5f);
    c.Line(x + 9, y + 3 + h * 0.5f, x + 23, y + 3 + h * 0.5f, 2, Black);
}

// A gold coin turning: its width shrinks and grows over four frames. Frames
// from 4 on are the five gems a level's coins show, four turning frames each.
void DrawCoin(Canvas& c, float x, float y, int i)
{
    static float const widths[] = {1.0f, 0.6f, 0.15f, 0.6f};
    float const w = widths[i % 4];
    if (i >= 4) {
        static Rgba const gems[] = {Gold, Cyan, Red, HeroGreen, Purple};
        Rgba const gem = gems[static_cast<std::size_t>((i - 4) / 4) % 5];
        float const half = 6.5f * w + 0.5f;
        c.FillPolygon({x + 8, y + 1, x + 8 + half, y + 9, x + 8, y + 15, x + 8 - half, y + 9}, gem.Mix(Black, 0.35f));
        c.FillPolygon({x + 8, y + 3, x + 8 + half * 0.75f, y + 9, x + 8, y + 13, x + 8 - half * 0.75f, y + 9}, gem);
        if (w > 0.5f) {
            c.FillCircle(x + 8 - half * 0.3f, y + 10.5f, 1.3f, White);
        }
        return;
    }
    c.FillEllipse(x + 8, y + 8, 7 * w + 0.5f, 7, GoldDark);
    c.FillEllipse(x + 8, y + 8, 5.5f * w + 0.3f, 5.5f, Gold);
    if (w > 0.5f) {
        c.FillRect(x + 8 - w, y + 5, x + 8 + w, y + 11, GoldDark);
    }
}

void DrawDiamond(Canvas& c, float x, float y, int i)
{
    c.FillPolygon({x + 12, y + 2, x + 22, y + 14, x + 18, y + 20, x + 6, y + 20, x + 2, y + 14}, Blue);
    c.FillPolygon({x + 12, y + 4, x + 19, y + 14, x + 12, y + 19, x + 5, y + 14}, Cyan);
    float const glint = 1.5f + (i % 2) * 1.5f;
    c.FillCircle(x + 9, y + 16, glint, White);
}

// The salamander: an orange lizard curled into an S, tail wagging; the third
// frame is its grey shadow, which the results screen shows while the level's
// salamander is still to be found.
void DrawSalamander(Canvas& c, float x, float y, int i)
{
    bool const shadow = i == 2;
    Rgba const body = shadow ? Rgba{0, 0, 0, 110} : Orange;
    float const wag = i == 1 ? -3.0f : 3.0f;
    c.Line(x + 4, y + 10 + wag, x + 10, y + 10, 4, body);
    c.FillEllipse(x + 16, y + 10, 8, 5, body);
    c.FillCircle(x + 25, y + 13, 5, body);
    c.FillCircle(x + 27, y + 15, 1.5f, shadow ? Grey : Black);
    for (float lx : {12.0f, 20.0f}) {
        c.Line(x + lx, y + 7, x + lx - 2, y + 3, 2, body);
    }
    if (shadow) {
        return;
    }
    for (float sx : {13.0f, 17.0f, 21.0f}) {
        c.FillCircle(x + sx, y + 12, 1.2f, Red);
    }
}

void DrawCrate(Canvas& c, float x, float y, int i)
{
    Rgba const face = i == 1 ? Grey : Wood;
    c.FillRect(x, y, x + 32, y + 32, WoodDark);
    c.FillRect(x + 3, y + 3, x + 29, y + 29, face);
    c.Line(x + 4, y + 4, x + 28, y + 28, 3, WoodDark);
    c.Line(x + 4, y + 28, x + 28, y + 4, 3, WoodDark);
}

void DrawPlatform(Canvas& c, float x, float y, int)
{
    c.FillRoundRect(x, y + 2, x + 64, y + 14, 4, WoodDark);
    c.FillRoundRect(x + 1, y + 4, x + 63, y + 13, 3, Wood);
    for (float bx : {16.0f, 32.0f, 48.0f}) {
        c.Line(x + bx, y + 4, x + bx, y + 13, 1, WoodDark);
    }
}

// A platform that crumbles under the hero: cracked planks that shimmer
// while it is there ("on").
void DrawCrumbler(Canvas& c, float x, float y, int i)
{
    c.FillRoundRect(x, y + 2, x + 64, y + 14, 4, WoodDark);
    c.FillRoundRect(x + 1, y + 4, x + 63, y + 13, 3, Rgba{200, 150, 90, 255});
    for (auto const& [x0, x1] : {std::pair{10.0f, 15.0f}, {27.0f, 22.0f}, {40.0f, 45.0f}, {55.0f, 50.0f}}) {
        c.Line(x + x0, y + 13, x + x1, y + 4, 1.2f, WoodDark);
    }
    if (i == 1) {
        c.FillRect(x + 2, y + 10, x + 62, y + 12, White.WithAlpha(110));
    }
}

// A lever on a base; frame 0 off (left, red), 1 on (right, green).
void DrawSwitch(Canvas& c, float x, float y, int i)
{
    float const tip = i == 0 ? -8.0f : 8.0f;
    c.Line(x + 16, y + 8, x + 16 + tip, y + 24, 3, Grey);
    c.FillCircle(x + 16 + tip, y + 24, 4, i == 0 ? Red : HeroGreen);
    c.FillRoundRect(x + 6, y, x + 26, y + 9, 3, Black);
}

// A spring: compressed in frame 1.
void DrawSpring(Canvas& c, float x, float y, int i)
{
    float const h = i == 1 ? 10.0f : 20.0f;
    c.FillRect(x + 4, y, x + 28, y + 4, Grey);
    for (int k = 0; k < 4; ++k) {
        float const y0 = y + 4 + h * k / 4.0f, y1 = y + 4 + h * (k + 1) / 4.0f;
        c.Line(x + 8, y0, x + 24, y1, 2.5f, Black);
    }
    c.FillRect(x + 4, y + 4 + h, x + 28, y + 8 + h, Red);
}

void DrawWater(Canvas& c, float x, float y, int i)
{
    c.FillRect(x, y, x + 32, y + 28, Rgba{40, 110, 220, 150});
    for (int k = 0; k < 4; ++k) {
        float const wx = x + k * 8 + (i % 2) * 4;
        c.FillEllipse(wx + 2, y + 28, 4, 2.5f, Rgba{150, 200, 255, 200});
    }
}

// Spikes up (0), half out (1), drawn in (2), and up with a glint on their
// tips (3).
void DrawSpikes(Canvas& c, float x, float y, int i)
{
    float const height = i == 0 || i == 3 ? 14.0f : (i == 1 ? 8.0f : 2.0f);
    c.FillRect(x, y, x + 32, y + 3, Black);
    for (int k = 0; k < 4; ++k) {
        c.FillPolygon({x + k * 8.0f, y + 2, x + k * 8.0f + 8, y + 2, x + k * 8.0f + 4, y + 2 + height}, Grey);
        if (i == 3) {
            c.FillCircle(x + k * 8.0f + 4, y + 13, 1.2f, White);
        }
    }
}

// A block that switches: solid and bright (0) or a dashed outline (1).
void DrawToggleBlock(Canvas& c, float x, float y, int i)
{
    Rgba const colour{240, 160, 40, 255};
    if (i == 0) {
        c.FillRoundRect(x, y, x + 32, y + 32, 4, colour.Mix(Black, 0.4f));
        c.FillRoundRect(x + 2, y + 2, x + 30, y + 30, 3, colour);
        c.FillCircle(x + 16, y + 16, 5, White);
        return;
    }
    for (int k = 0; k < 4; ++k) {
        float const a = k * 8.0f + 1;
        c.FillRect(x + a, y, x + a + 5, y + 2, colour);
        c.FillRect(x + a, y + 30, x + a + 5, y + 32, colour);
        c.FillRect(x, y + a, x + 2, y + a + 5, colour);
        c.FillRect(x + 30, y + a, x + 32, y + a + 5, colour);
    }
}

// A magnet floor cell: dull (0) or glowing under the hero (1).
void DrawMagnetCell(Canvas& c, float x, float y, int i)
{
    c.FillRect(x, y, x + 32, y + 32, Rgba{70, 70, 90, 255});
    c.FillRect(x + 2, y + 24, x + 30, y + 30, i == 1 ? Rgba{120, 200, 255, 255} : Grey);
    c.FillRect(x + 6, y + 4, x + 12, y + 22, Red);
    c.FillRect(x + 20, y + 4, x + 26, y + 22, Blue);
}

// A pinball bumper: red ring, white when hit.
void DrawBumper(Canvas& c, float x, float y, int i)
{
    c.FillCircle(x + 32, y + 32, 31, i == 1 ? White : Red);
    c.FillCircle(x + 32, y + 32, 22, Rgba{250, 240, 200, 255});
    c.FillCircle(x + 32, y + 32, 12, i == 1 ? Gold : Red);
}

// A cannon on a base, barrel pointing right; the game turns the actor.
void DrawCannon(Canvas& c, float x, float y, int)
{
    c.FillRoundRect(x + 12, y + 10, x + 32, y + 22, 3, Black);
    c.FillCircle(x + 14, y + 16, 11, Rgba{60, 60, 70, 255});
    c.FillCircle(x + 11, y + 19, 3, Grey);
}

// A trampoline: a taut sheet on legs, dipped while bouncing.
void DrawTrampoline(Canvas& c, float x, float y, int i)
{
    float const sheet = i == 1 ? 18.0f : 24.0f;
    c.Line(x + 4, y, x + 6, y + 24, 3, Black);
    c.Line(x + 28, y, x + 26, y + 24, 3, Black);
    c.FillRect(x + 2, y + sheet, x + 30, y + sheet + 5, Blue);
}

// A flag on a pole: frames down, up, waving.
void DrawFlag(Canvas& c, float x, float y, int i)
{
    c.Line(x + 6, y, x + 6, y + 46, 2.5f, Black);
    float const top = i == 0 ? 16.0f : 44.0f;
    float const wave = i == 2 ? 3.0f : 0.0f;
    c.FillPolygon({x + 7, top, x + 26, top - 5 + wave, x + 7, top - 12}, i == 0 ? Grey : Red);
}

// The level end: a golden pedestal with a star to land on; lit when reached.
void DrawExit(Canvas& c, float x, float y, int i)
{
    c.FillRoundRect(x + 2, y, x + 30, y + 28, 4, GoldDark);
    c.FillRoundRect(x + 4, y + 2, x + 28, y + 26, 3, i == 0 ? Gold : White);
    FillStar(c, x + 16, y + 14, 9.0f, 4.0f, i == 0 ? Red : Orange);
}

// One link of a chain.
void DrawLink(Canvas& c, float x, float y, int)
{
    c.FillCircle(x + 8, y + 8, 7, Black);
    c.FillCircle(x + 8, y + 8, 5, Grey);
    c.FillCircle(x + 8, y + 8, 2.5f, Black);
}

// A menu or HUD button: a rounded plate `w` wide; off, on (pressed,
// lighter), disabled.
void DrawPlate(Canvas& c, float x, float y, float w, int i)
{
    Rgba const plate = i == 2 ? Grey : (i == 1 ? Rgba{120, 190, 250, 255} : Blue);
    c.FillRoundRect(x, y, x + w, y + 32, 8, Black);
    c.FillRoundRect(x + 2, y + 2, x + w - 2, y + 30, 7, plate);
    c.FillRoundRect(x + 5, y + 17, x + w - 5, y + 27, 5, plate.Mix(White, 0.3f));
}

void DrawButton(Canvas& c, float x, float y, int i) { DrawPlate(c, x, y, 64, i); }

// An on/off menu button: a lamp on its plate shows the setting (dark when
// off, green when on); frames 0-1 are off up/down, 2-3 on up/down.
void DrawToggleButton(Canvas& c, float x, float y, int i)
{
    DrawButton(c, x, y, i % 2);
    c.FillCircle(x + 52, y + 16, 7, Black);
    c.FillCircle(x + 52, y + 16, 5, i >= 2 ? Rgba{90, 230, 90, 255} : Rgba{60, 60, 60, 255});
}

// One corner of the keyboard focus frame, pointing into the upper left
// corner; the input helper turns the other three.
void DrawFocusCorner(Canvas& c, float x, float y, int)
{
    c.FillRect(x, y + 10, x + 16, y + 16, Black);
    c.FillRect(x, y, x + 6, y + 16, Black);
    c.FillRect(x + 1, y + 11, x + 15, y + 15, Gold);
    c.FillRect(x + 1, y + 1, x + 5, y + 15, Gold);
}

// An arrow button for steering and menus, pointing right; the level flips it.
void DrawArrow(Canvas& c, float x, float y, int i)
{
    c.FillCircle(x + 16, y + 16, 15, i == 1 ? Grey : Rgba{0, 0, 0, 120});
    c.FillPolygon({x + 10, y + 7, x + 25, y + 16, x + 10, y + 25}, White);
}

// A level select's coin icon: a gem on a disc, dim until every
// coin of the level is taken; "best" adds the white star.
void DrawGemMedal(Canvas& c, float x, float y, int i)
{
    c.FillCircle(x + 8, y + 8, 7, i == 0 ? Rgba{0, 0, 0, 110} : Rgba{30, 90, 140, 255});
    Rgba const gem = i == 0 ? Grey.WithAlpha(160) : Cyan;
    c.FillPolygon({x + 8, y + 14, x + 13, y + 9, x + 8, y + 2, x + 3, y + 9}, gem);
    c.FillPolygon({x + 8, y + 14, x + 10, y + 9, x + 6, y + 9}, White.WithAlpha(i == 0 ? 60 : 140));
    if (i == 2) {
        FillStar(c, x + 12, y + 12, 3.5f, 1.5f, White);
    }
}

// A level select's jump icon: a boot on a disc, dim until the
// level's jump target is beaten, gold when it is, and with the white star
// when the second, harder target is beaten too.
void DrawShoeMedal(Canvas& c, float x, float y, int i)
{
    c.FillCircle(x + 8, y + 8, 7, i == 0 ? Rgba{0, 0, 0, 110} : GoldDark);
    Rgba const boot = i == 0 ? Grey.WithAlpha(160) : Rgba{200, 60, 40, 255};
    c.FillPolygon({x + 5, y + 13, x + 9, y + 13, x + 9, y + 7, x + 13, y + 6, x + 13, y + 3, x + 4, y + 3}, boot);
    c.FillRect(x + 4, y + 3, x + 13, y + 4.5f, i == 0 ? Grey.WithAlpha(200) : White);
    if (i == 2) {
        FillStar(c, x + 12, y + 12, 3.5f, 1.5f, White);
    }
}

// The on-screen steering pad: neutral, left held, right held.
void DrawDPad(Canvas& c, float x, float y, int i)
{
    c.FillRoundRect(x, y, x + 96, y + 48, 20, Rgba{0, 0, 0, 110});
    Rgba const idle = White.WithAlpha(200), held{250, 220, 80, 255};
    c.FillPolygon({x + 36, y + 10, x + 12, y + 24, x + 36, y + 38}, i == 1 ? held : idle);
    c.FillPolygon({x + 60, y + 10, x + 84, y + 24, x + 60, y + 38}, i == 2 ? held : idle);
}

// A soft white dot for particles.
void DrawParticle(Canvas& c, float x, float y, int)
{
    for (int r = 7; r > 0; --r) {
        c.FillCircle(x + 8, y + 8, static_cast<float>(r), White.WithAlpha(40));
    }
}

void DrawCloud(Canvas& c, float x, float y, int)
{
    Rgba const cloud = White.WithAlpha(230);
    c.FillEllipse(x + 20, y + 12, 16, 9, cloud);
    c.FillEllipse(x + 34, y + 16, 14, 12, cloud);
    c.FillEllipse(x + 46, y + 11, 14, 8, cloud);
}

void DrawBird(Canvas& c, float x, float y, int i)
{
    float const wing = i == 0 ? 8.0f : -6.0f;
    c.FillEllipse(x + 16, y + 14, 10, 7, Rgba{250, 230, 80, 255});
    c.FillPolygon({x + 12, y + 16, x + 20, y + 16, x + 14, y + 16 + wing}, Orange);
    c.FillPolygon({x + 26, y + 15, x + 31, y + 13, x + 26, y + 11}, Orange);
    c.FillCircle(x + 22, y + 17, 1.5f, Black);
}

// Sarvel, the hero's friend from the story: a tall blue creature with a
// round head and a scarf; frames stand, step left foot, step right foot.
void DrawSarvel(Canvas& c, float x, float y, int i)
{
    Rgba const body{70, 110, 210, 255};
    Rgba const dark{40, 60, 140, 255};
    float const step = i == 1 ? -3.0f : (i == 2 ? 3.0f : 0.0f);
    c.Line(x + 12, y + 12, x + 12 + step, y + 2, 3, dark);
    c.Line(x + 20, y + 12, x + 20 - step, y + 2, 3, dark);
    c.FillEllipse(x + 16, y + 16, 9, 8, body);
    c.FillCircle(x + 16, y + 29, 9, body);
    c.FillRect(x + 8, y + 21, x + 24, y + 24, Red);
    c.Line(x + 9, y + 22, x + 5, y + 15 + step * 0.5f, 3, Red);
    Eye(c, x + 13, y + 31, 3, 1.0f);
    Eye(c, x + 20, y + 31, 3, 1.0f);
    c.Line(x + 13, y + 25.5f, x + 20, y + 25.5f, 1.5f, dark);
}

// The evening sky of the ending: a gradient from pale yellow at the
// horizon to light blue; tinted darker as the scene falls into night.
void DrawDusk(Canvas& c, float x, float y, int)
{
    c.VerticalGradient(x, y, x + 16, y + 64, Rgba{250, 230, 170, 255}, Rgba{150, 200, 250, 255});
}

// A field of stars and a moon on a transparent sky, faded in as night falls.
// The ending stretches it over the night behind its closing card (1.875 level
// pixels to one of these, y upward, the ground's top just below the bottom):
// no star or moon stands behind the closing caption's line (x 165-347,
// y 24-49), the boss's corner or the two characters' heads, the moon stays in
// the card's upper left, and the field runs on past the card's sides and top
// for wider and taller windows.
void DrawStars(Canvas& c, float x, float y, int)
{
    static float const stars[][3] = {
        {10, 60, 1.5f},   {28, 130, 2.0f},  {48, 24, 1.2f},   {66, 96, 2.5f},   {88, 150, 1.5f},  {104, 44, 2.0f},
        {118, 84, 1.2f},  {132, 30, 1.5f},  {138, 56, 2.0f},  {150, 10, 1.2f},  {160, 130, 2.0f}, {176, 12, 2.0f},
        {186, 88, 2.5f},  {196, 62, 1.5f},  {204, 150, 2.5f}, {212, 98, 1.2f},  {228, 72, 3.0f},  {240, 140, 1.5f},
        {250, 56, 1.5f},  {262, 92, 2.0f},  {282, 66, 1.2f},  {290, 150, 1.2f}, {298, 86, 2.5f},  {308, 56, 1.5f},
        {322, 12, 1.5f},  {330, 124, 2.0f}, {356, 28, 1.2f},  {374, 80, 2.0f},  {380, 40, 1.5f},  {398, 124, 1.5f},
        {420, 80, 2.5f},  {444, 20, 1.5f},  {462, 58, 2.0f},  {480, 108, 1.2f}, {500, 146, 2.0f}, {506, 36, 1.5f}};
    for (auto const& star : stars) {
        c.FillCircle(x + star[0], y + star[1], star[2], White);
    }
    c.FillCircle(x + 158, y + 82, 12, Rgba{250, 250, 220, 255});
}

// The end-of-game trophy: a gold cup with handles on a dark plinth, and a
// star above it.
void DrawTrophy(Canvas& c, float x, float y, int)
{
    c.FillRect(x + 20, y + 2, x + 44, y + 10, WoodDark);
    c.FillRect(x + 29, y + 10, x + 35, y + 22, GoldDark);
    c.FillEllipse(x + 32, y + 34, 14, 13, GoldDark);
    c.FillEllipse(x + 32, y + 35, 12, 11, Gold);
    c.FillRect(x + 18, y + 36, x + 46, y + 46, Gold);
    c.Line(x + 18, y + 42, x + 11, y + 36, 3, GoldDark);
    c.Line(x + 11, y + 36, x + 19, y + 28, 3, GoldDark);
    c.Line(x + 46, y + 42, x + 53, y + 36, 3, GoldDark);
    c.Line(x + 53, y + 36, x + 45, y + 28, 3, GoldDark);
    FillStar(c, x + 32, y + 54, 8.0f, 3.5f, White);
}

// The boss and his head: a ball with spikes along its sides and underside
// only, for the hero lands on his round top. Frames idle, hurt, and the
// taunts: a wide grin (2), the tongue out (3), eyes rolled up (4).
void DrawBoss(Canvas& c, float x, float y, int i)
{
    Rgba const body = i == 1 ? White : Rgba{90, 40, 120, 255};
    for (int k = 0; k <= 6; ++k) {
        float const a = -k * Pi / 6.0f;
        c.FillPolygon({x + 32 + 20 * std::cos(a - 0.25f), y + 32 + 20 * std::sin(a - 0.25f),
                       x + 32 + 30 * std::cos(a), y + 32 + 30 * std::sin(a),
                       x + 32 + 20 * std::cos(a + 0.25f), y + 32 + 20 * std::sin(a + 0.25f)},
                      Grey);
    }
    c.FillCircle(x + 32, y + 32, 22, body);
    Eye(c, x + 24, y + 38, 6);
    Eye(c, x + 40, y + 38, 6);
    if (i == 4) { // eyes rolled: the pupils at the top
        c.FillCircle(x + 24, y + 38, 6, White);
        c.FillCircle(x + 40, y + 38, 6, White);
        c.FillCircle(x + 24, y + 41.5f, 2.5f, Black);
        c.FillCircle(x + 40, y + 41.5f, 2.5f, Black);
    }
    if (i == 2 || i == 3) { // an open grin
        c.FillEllipse(x + 32, y + 23, 11, 6, Black);
        c.FillRect(x + 23, y + 24, x + 41, y + 27, White);
        if (i == 3) {
            c.FillEllipse(x + 32, y + 18, 5, 6, Red);
        }
        return;
    }
    c.Line(x + 22, y + 22, x + 42, y + 24, 3, Red);
}

// The spiked ball that bounces through a level: spikes around a red core,
// turned a little further each frame so it rolls.
void DrawSpikeball(Canvas& c, float x, float y, int i)
{
    float const turn = static_cast<float>(i) * Pi / 16.0f;
    for (int k = 0; k < 8; ++k) {
        float const a = turn + k * Pi / 4.0f;
        c.FillPolygon({x + 12 + 7 * std::cos(a - 0.4f), y + 12 + 7 * std::sin(a - 0.4f),
                       x + 12 + 11.5f * std::cos(a), y + 12 + 11.5f * std::sin(a),
                       x + 12 + 7 * std::cos(a + 0.4f), y + 12 + 7 * std::sin(a + 0.4f)},
                      Grey);
    }
    c.FillCircle(x + 12, y + 12, 7.5f, Black);
    c.FillCircle(x + 12, y + 12, 6, Red);
    c.FillCircle(x + 12 + 3 * std::cos(turn + 2.0f), y + 12 + 3 * std::sin(turn + 2.0f), 1.8f, White);
}

// Block capitals for the few words the screens draw as pictures: five by
// seven cells each, top row first.
std::map<char, std::array<char const*, 7>> const& Glyphs()
{
    static std::map<char, std::array<char const*, 7>> const glyphs = {
        {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
        {'C', {".####", "#....", "#....", "#....", "#....", "#....", ".####"}},
        {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
        {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
        {'G', {".####", "#....", "#....", "#.###", "#...#", "#...#", ".###."}},
        {'I', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"}},
        {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
        {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
        {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
        {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
        {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
        {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
        {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
        {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
        {'!', {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."}},
        {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
    };
    return glyphs;
}

// A word in block capitals centred in a w x h frame, each cell a square of
// `cell` pixels with a dark outline; `lift` raises every other letter, so two
// frames with opposite lifts make the word bob.
void DrawWord(Canvas& c, float x, float y, float w, float h, std::string const& word, float cell, Rgba const& fill,
              float lift = 0.0f)
{
    float const width = (static_cast<float>(word.size()) * 6.0f - 1.0f) * cell;
    float const left = x + (w - width) / 2.0f;
    float const bottom = y + (h - 7.0f * cell) / 2.0f;
    for (int pass = 0; pass < 2; ++pass) {
        // Cells overlap by half a pixel, or antialiased edges leave seams.
        float const grow = pass == 0 ? cell * 0.35f + 0.5f : 0.5f;
        Rgba const colour = pass == 0 ? Black : fill;
        for (std::size_t k = 0; k < word.size(); ++k) {
            auto const& rows = Glyphs().at(word[k]);
            float const up = k % 2 == 0 ? lift : -lift;
            for (int row = 0; row < 7; ++row) {
                for (int col = 0; col < 5; ++col) {
                    if (rows[static_cast<std::size_t>(row)][col] != '#') {
                        continue;
                    }
                    float const cx = left + (static_cast<float>(k) * 6.0f + static_cast<float>(col)) * cell;
                    float const cy = bottom + static_cast<float>(6 - row) * cell + up;
                    c.FillRect(cx - grow, cy - grow, cx + cell + grow, cy + cell + grow, colour);
                }
            }
        }
    }
}

// The pause menu's quit button: a plate as wide as the button, labelled
// QUIT, so that it reads as leaving the game rather than closing the menu.
void DrawQuitButton(Canvas& c, float x, float y, int i)
{
    DrawPlate(c, x, y, 96, i);
    DrawWord(c, x, y, 96, 32, "QUIT", 2, White);
}

// A level select's star for a perfect level: gold, with a glint in frame 1.
void DrawStar(Canvas& c, float x, float y, int i)
{
    FillStar(c, x + 8, y + 8, 8, 3.5f, GoldDark);
    FillStar(c, x + 8, y + 8, 6, 2.6f, Gold);
    if (i == 1) {
        c.FillCircle(x + 6, y + 10, 1.5f, White);
    }
}

// The HUD's switch countdown: a dark plate behind the time, and a clock whose
// hand turns.
void DrawBacking(Canvas& c, float x, float y, int)
{
    c.FillRoundRect(x, y, x + 96, y + 32, 10, Rgba{0, 0, 0, 140});
}

void DrawClock(Canvas& c, float x, float y, int i)
{
    c.FillCircle(x + 12, y + 12, 11, Black);
    c.FillCircle(x + 12, y + 12, 9, White);
    float const a = Pi / 2 - static_cast<float>(i) * Pi / 2;
    c.Line(x + 12, y + 12, x + 12 + 7 * std::cos(a), y + 12 + 7 * std::sin(a), 2, Red);
    c.FillCircle(x + 12, y + 12, 1.5f, Black);
}

void DrawBullet(Canvas& c, float x, float y, int i)
{
    c.FillCircle(x + 8, y + 8, 6, i == 0 ? Red : Orange);
    c.FillCircle(x + 6, y + 10, 2, White);
}

// A harmless rubber ball: blue with a white band, unlike the red bullets
// and spikes that hurt.
void DrawBall(Canvas& c, float x, float y, int)
{
    c.FillCircle(x + 8, y + 8, 7, Blue);
    c.FillEllipse(x + 8, y + 8, 7, 2.5f, White);
    c.FillCircle(x + 5.5f, y + 11, 1.8f, White.WithAlpha(200));
}

void DrawPotion(Canvas& c, float x, float y, int i)
{
    Rgba const liquid = i == 0 ? Rgba{80, 220, 120, 255} : Rgba{230, 80, 200, 255};
    c.FillRect(x + 10, y + 18, x + 14, y + 24, Grey);
    c.FillCircle(x + 12, y + 10, 8, Grey);
    c.FillCircle(x + 12, y + 10, 6.5f, liquid);
}

void DrawLeaf(Canvas& c, float x, float y, int)
{
    c.FillEllipse(x + 8, y + 8, 7, 4, Orange);
    c.Line(x + 2, y + 8, x + 14, y + 8, 1, WoodDark);
}

void DrawDirtTile(Canvas& c, float x, float y)
{
    c.FillRect(x, y, x + 32, y + 32, Rgba{150, 100, 60, 255});
    for (auto const& [px, py] : {std::pair{6, 8}, {20, 4}, {26, 20}, {10, 24}, {16, 14}}) {
        c.FillCircle(x + px, y + py, 2, Rgba{120, 80, 45, 255});
    }
}

// A pit the arena fills once its area is won: open, a dark hole (1), or
// filled with earth (0).
void DrawPitCell(Canvas& c, float x, float y, int i)
{
    if (i == 0) {
        DrawDirtTile(c, x, y);
        return;
    }
    c.FillRect(x, y, x + 32, y + 32, Rgba{60, 35, 25, 255});
}

// A lamp set in the ground: dark (0) or lit (1), one for each area won.
void DrawLamp(Canvas& c, float x, float y, int i)
{
    c.FillRoundRect(x + 1, y + 1, x + 31, y + 31, 5, Grey.Mix(Black, 0.5f));
    if (i == 1) {
        c.FillCircle(x + 16, y + 16, 13, Gold.WithAlpha(120));
    }
    c.FillCircle(x + 16, y + 16, 9, i == 1 ? Gold : Grey.Mix(Black, 0.3f));
    c.FillCircle(x + 13, y + 19, 3, i == 1 ? White : Grey);
}

void DrawGrassTile(Canvas& c, float x, float y, bool left, bool right)
{
    Rgba const grass{80, 180, 60, 255}, grassDark{50, 130, 40, 255};
    DrawDirtTile(c, x, y);
    c.FillRect(x, y + 22, x + 32, y + 32, grass);
    for (int k = 0; k < 8; ++k) {
        c.FillPolygon({x + k * 4.0f, y + 22, x + k * 4.0f + 4, y + 22, x + k * 4.0f + 2, y + 18}, grass);
    }
    c.FillRect(x, y + 30, x + 32, y + 32, grassDark.Mix(grass, 0.5f));
    if (left) {
        c.FillRect(x, y, x + 3, y + 32, grassDark);
    }
    if (right) {
        c.FillRect(x + 29, y, x + 32, y + 32, grassDark);
    }
}

void DrawStoneTile(Canvas& c, float x, float y)
{
    c.FillRect(x, y, x + 32, y + 32, Rgba{90, 90, 100, 255});
    c.FillRect(x + 1, y + 17, x + 15, y + 31, Grey);
    c.FillRect(x + 17, y + 17, x + 31, y + 31, Grey);
    c.FillRect(x + 1, y + 1, x + 7, y + 15, Grey);
    c.FillRect(x + 9, y + 1, x + 23, y + 15, Grey);
    c.FillRect(x + 25, y + 1, x + 31, y + 15, Grey);
}

void DrawPlankTile(Canvas& c, float x, float y)
{
    c.FillRect(x, y + 20, x + 32, y + 32, WoodDark);
    c.FillRect(x, y + 22, x + 32, y + 30, Wood);
    c.Line(x + 4, y + 20, x + 10, y + 8, 2, WoodDark);
    c.Line(x + 28, y + 20, x + 22, y + 8, 2, WoodDark);
}

void DrawBrickTile(Canvas& c, float x, float y)
{
    c.FillRect(x, y, x + 32, y + 32, Rgba{120, 50, 40, 255});
    for (int row = 0; row < 4; ++row) {
        float const off = row % 2 == 0 ? 0.0f : 8.0f;
        for (int k = -1; k < 2; ++k) {
            c.FillRect(x + off + k * 16 + 1, y + row * 8 + 1, x + off + k * 16 + 15, y + row * 8 + 7,
                       Rgba{180, 80, 60, 255});
        }
    }
}

std::map<std::string, ArtDef> const& Catalogue()
{
    static std::map<std::string, ArtDef> const catalogue = {
        {"hero", {32, 32, 8,
                  {{"kovethStanding", 8, {1}},
                   {"jump", 10, {0, 1, 2, 3}},
                   {"kovethWalking", 8, {4, 5}},
                   {"magnet", 8, {6}},
                   {"deathjump", 8, {7}},
                   {"idle", 8, {1}}},
                  DrawHero}},
        // The hero as the story shows it: standing and walking.
        {"koveth", {32, 32, 8, {{"standing", 8, {1}}, {"walking", 8, {4, 5}}}, DrawHero}},
        {"sarvel", {32, 40, 3, {{"standing", 1, {0}}, {"walking", 8, {1, 0, 2, 0}}}, DrawSarvel}},
        {"dusk", {16, 64, 1, {{"idle", 1, {0}}}, DrawDusk}},
        {"stars", {512, 160, 1, {{"idle", 1, {0}}}, DrawStars}},
        {"trophy", {64, 64, 1, {{"idle", 1, {0}}}, DrawTrophy}},
        {"walker", {32, 24, 5,
                    {{"walking", 6, {0, 1}},
                     {"walkRight", 6, {0, 1}},
                     {"walkLeft", 6, {2, 3}},
                     {"right", 6, {0}},
                     {"left", 6, {2}},
                     {"hit", 6, {4}},
                     {"hurt", 6, {4}},
                     {"idle", 6, {0}}},
                    DrawWalker}},
        {"jumper", {32, 34, 4,
                    {{"idle", 6, {1}}, {"bounce", 10, {0, 1, 2, 1}}, {"hit", 6, {3}}, {"hurt", 6, {3}},
                     {"standing", 6, {1}}, {"jumping", 6, {2}}},
                    DrawJumper}},
        // A level's coins show one of the five gems, "diamond 1" to "diamond 5".
        {"coin", {16, 16, 24,
                  {{"idle", 8, {0, 1, 2, 3}}, {"coin", 8, {0, 1, 2, 3}},
                   {"diamond 1", 8, {4, 5, 6, 7}}, {"diamond 2", 8, {8, 9, 10, 11}},
                   {"diamond 3", 8, {12, 13, 14, 15}}, {"diamond 4", 8, {16, 17, 18, 19}},
                   {"diamond 5", 8, {20, 21, 22, 23}}},
                  DrawCoin}},
        {"diamond", {24, 24, 2, {{"idle", 3, {0, 1}}}, DrawDiamond}},
        {"salamander", {32, 20, 3,
                        {{"idle", 4, {0, 1}}, {"salamanderCheck", 4, {0}}, {"off", 1, {2}}, {"on", 4, {0, 1}}},
                        DrawSalamander}},
        {"crate", {32, 32, 2, {{"idle", 1, {0}}, {"hit", 6, {1, 0}}}, DrawCrate}},
        {"platform", {64, 16, 1,
                      {{"idle", 1, {0}}, {"left", 1, {0}}, {"right", 1, {0}}, {"up", 1, {0}}, {"down", 1, {0}}},
                      DrawPlatform}},
        {"crumbler", {64, 16, 2, {{"idle", 1, {0}}, {"on", 2, {0, 1}}}, DrawCrumbler}},
        {"toggleblock", {32, 32, 2, {{"on", 1, {0}}, {"off", 1, {1}}}, DrawToggleBlock}},
        {"pit", {32, 32, 2, {{"on", 1, {0}}, {"off", 1, {1}}}, DrawPitCell}},
        {"lamp", {32, 32, 2, {{"off", 1, {0}}, {"on", 1, {1}}}, DrawLamp}},
        {"magnet", {32, 32, 2, {{"idle", 1, {0}}, {"active", 1, {1}}}, DrawMagnetCell}},
        {"bumper", {64, 64, 2, {{"idle", 1, {0}}, {"hit", 12, {1, 0}}}, DrawBumper}},
        {"cannon", {32, 32, 1, {{"idle", 1, {0}}}, DrawCannon}},
        {"trampoline", {32, 32, 2, {{"idle", 1, {0}}, {"bounce", 12, {1, 0}}}, DrawTrampoline}},
        {"switch", {32, 30, 2,
                    {{"off", 1, {0}}, {"on", 1, {1}}, {"switch", 8, {0, 1}}, {"up", 1, {0}}, {"down", 1, {1}}},
                    DrawSwitch}},
        {"spring", {32, 32, 2, {{"idle", 1, {0}}, {"bounce", 12, {1, 0}}}, DrawSpring}},
        {"water", {32, 32, 2, {{"idle", 2, {0, 1}}}, DrawWater}},
        // "extended" (clip 4) is the look a spike group's "defaultAnimation" names.
        {"spikes", {32, 16, 4,
                    {{"idle", 1, {0}}, {"off", 1, {2}}, {"open", 12, {2, 1, 0}}, {"close", 12, {0, 1, 2}},
                     {"extended", 2, {0, 0, 0, 3}}},
                    DrawSpikes}},
        {"flag", {32, 48, 3,
                  {{"off", 1, {0}}, {"on", 1, {1}}, {"save", 4, {1, 2}}, {"ringing", 4, {1, 2}}, {"active", 4, {1, 2}}},
                  DrawFlag}},
        {"exit", {32, 28, 2, {{"idle", 1, {0}}, {"bounce", 8, {1, 0, 1, 0}}, {"open", 1, {1}}, {"close", 1, {0}}}, DrawExit}},
        {"link", {16, 16, 1, {{"idle", 1, {0}}}, DrawLink}},
        {"button", {64, 32, 3,
                    {{"off", 1, {0}}, {"on", 1, {1}}, {"disabled", 1, {2}}, {"up", 1, {0}}, {"down", 1, {1}}},
                    DrawButton}},
        {"quit-button", {96, 32, 3,
                         {{"off", 1, {0}}, {"on", 1, {1}}, {"disabled", 1, {2}}, {"up", 1, {0}}, {"down", 1, {1}}},
                         DrawQuitButton}},
        {"toggle-button", {64, 32, 4,
                           {{"upOff", 1, {0}}, {"downOff", 1, {1}}, {"upOn", 1, {2}}, {"downOn", 1, {3}},
                            {"disabled", 1, {0}}},
                           DrawToggleButton}},
        {"focus-corner", {16, 16, 1, {{"idle", 1, {0}}}, DrawFocusCorner}},
        {"arrow", {32, 32, 2, {{"off", 1, {0}}, {"on", 1, {1}}}, DrawArrow}},
        {"gem-medal", {16, 16, 3, {{"off", 1, {0}}, {"on", 1, {1}}, {"best", 1, {2}}}, DrawGemMedal}},
        {"shoe-medal", {16, 16, 3, {{"off", 1, {0}}, {"on", 1, {1}}, {"best", 1, {2}}}, DrawShoeMedal}},
        {"dpad", {96, 48, 3, {{"idle", 1, {0}}, {"left", 1, {1}}, {"right", 1, {2}}}, DrawDPad}},
        // Particles name their clip by id, and id 0 names none: theirs is the second.
        {"particle", {16, 16, 1, {{"idle", 1, {0}}, {"particle", 1, {0}}}, DrawParticle}},
        {"leaf", {16, 16, 1, {{"idle", 1, {0}}, {"particle", 1, {0}}}, DrawLeaf}},
        // Cells of matrices that build terrain at run time.
        {"stone", {32, 32, 1, {{"idle", 1, {0}}}, [](Canvas& c, float x, float y, int) { DrawStoneTile(c, x, y); }}},
        {"grass", {32, 32, 1, {{"idle", 1, {0}}}, [](Canvas& c, float x, float y, int) { DrawGrassTile(c, x, y, false, false); }}},
        // A breakable block shows its damage along its first clip: whole,
        // cracked, nearly broken.
        {"brick", {32, 32, 4, {{"idle", 1, {0, 2, 3}}, {"hit", 8, {1, 0}}},
                   [](Canvas& c, float x, float y, int i) {
                       DrawBrickTile(c, x, y);
                       if (i == 1) {
                           c.FillRect(x, y, x + 32, y + 32, White.WithAlpha(120));
                       }
                       if (i >= 2) {
                           c.Line(x + 4, y + 28, x + 14, y + 16, 2, Black);
                           c.Line(x + 14, y + 16, x + 10, y + 6, 2, Black);
                       }
                       if (i == 3) {
                           c.Line(x + 28, y + 26, x + 18, y + 14, 2, Black);
                           c.Line(x + 18, y + 14, x + 24, y + 3, 2, Black);
                           c.Line(x + 14, y + 16, x + 18, y + 14, 2, Black);
                       }
                   }}},
        {"cloud", {64, 32, 1, {{"idle", 1, {0}}}, DrawCloud}},
        // "manic": the bird flapping hard on its way back to its rest.
        {"bird", {32, 28, 2, {{"flying", 6, {0, 1}}, {"idle", 1, {0}}, {"manic", 16, {0, 1}}}, DrawBird}},
        {"boss", {64, 64, 5,
                  {{"idle", 1, {0}}, {"hurt", 8, {1, 0}}, {"manic", 12, {0, 1}},
                   {"trolling1", 6, {2, 0, 2, 0, 2}}, {"trolling2", 4, {3, 3, 3}}, {"trolling3", 4, {4, 4, 4}}},
                  DrawBoss}},
        {"bullet", {16, 16, 2, {{"idle", 8, {0, 1}}}, DrawBullet}},
        {"ball", {16, 16, 1, {{"idle", 1, {0}}}, DrawBall}},
        {"spikeball", {24, 24, 8,
                       {{"idle", 1, {0}}, {"right", 12, {7, 6, 5, 4, 3, 2, 1, 0}}, {"left", 12, {0, 1, 2, 3, 4, 5, 6, 7}}},
                       DrawSpikeball}},
        {"star", {16, 16, 2, {{"idle", 2, {0, 0, 0, 1}}}, DrawStar}},
        {"backing", {96, 32, 1, {{"idle", 1, {0}}}, DrawBacking}},
        {"clock", {24, 24, 4, {{"idle", 4, {0, 1, 2, 3}}}, DrawClock}},
        // Words the screens move about as pictures.
        {"title", {160, 64, 2, {{"idle", 3, {0, 1}}},
                   [](Canvas& c, float x, float y, int i) {
                       DrawWord(c, x, y, 160, 64, "RUX", 8, HeroGreen, i == 0 ? 2.0f : -2.0f);
                   }}},
        {"ready", {128, 32, 1, {{"idle", 1, {0}}},
                   [](Canvas& c, float x, float y, int) { DrawWord(c, x, y, 128, 32, "READY!", 3, Gold); }}},
        {"stage-clear", {240, 40, 2, {{"idle", 4, {0, 1}}},
                         [](Canvas& c, float x, float y, int i) {
                             DrawWord(c, x, y, 240, 40, "STAGE CLEAR", 3.5f, i == 0 ? Gold : White);
                         }}},
        {"potion", {24, 28, 2, {{"idle", 1, {0}}, {"b", 1, {1}}}, DrawPotion}},
        // For objects that draw nothing but need a set, as every actor does.
        {"blank", {2, 2, 1, {{"idle", 1, {0}}}, [](Canvas&, float, float, int) {}}},
    };
    return catalogue;
}

// By value: the entry found lives in the catalogue, never in the name, which
// may be a temporary the caller's reference outlives.
ArtDef const& Find(std::string_view name)
{
    auto const found = Catalogue().find(std::string(name));
    if (found == Catalogue().end()) {
        throw std::invalid_argument("no art named " + std::string(name));
    }
    return found->second;
}

int NextPowerOfTwo(int v)
{
    int p = 1;
    while (p < v) {
        p *= 2;
    }
    return p;
}

} // namespace

bool HasArt(std::string const& name) { return Catalogue().contains(name); }

std::vector<std::string> ArtNames()
{
    std::vector<std::string> names;
    for (auto const& [name, art] : Catalogue()) {
        names.push_back(name);
    }
    return names;
}

std::vector<ArtClip> ArtClips(std::string const& name) { return Find(name).clips; }

// The hero's standing frame (its first clip's), scaled from its cell to
// the icon's size.
Canvas DrawIcon(int size)
{
    ArtDef const& hero = Find("hero");
    Canvas icon(size, size);
    icon.SetScale(static_cast<float>(size) / static_cast<float>(std::max(hero.frameWidth, hero.frameHeight)));
    hero.draw(icon, 0.0f, 0.0f, hero.clips.front().frames.front());
    return icon;
}

AssetWriter::TextureRecord ToTexture(Canvas const& canvas)
{
    AssetWriter::TextureRecord texture;
    texture.width = static_cast<std::uint32_t>(canvas.Width());
    texture.height = static_cast<std::uint32_t>(canvas.Height());
    texture.magFilter = 0x2601; // GL_LINEAR
    texture.minFilter = 0x2601;
    texture.levels.push_back(canvas.Pixels());
    return texture;
}

// Frames sit in cells one pixel larger on each side than the frame, so
// linear filtering never samples a neighbour.
AssetWriter::AnimationSetRecord DrawArt(std::string const& name)
{
    ArtDef const& art = Find(name);
    int const cellW = art.frameWidth + 2, cellH = art.frameHeight + 2;
    int const columns = std::max(1, std::min(art.frameCount, 512 / cellW));
    int const rows = (art.frameCount + columns - 1) / columns;
    Canvas canvas(NextPowerOfTwo(columns * cellW), NextPowerOfTwo(rows * cellH));
    std::vector<std::array<float, 4>> uv;
    for (int i = 0; i < art.frameCount; ++i) {
        int const x = (i % columns) * cellW + 1, y = (i / columns) * cellH + 1;
        canvas.SetClip(Canvas::Rect{x, y, art.frameWidth, art.frameHeight});
        art.draw(canvas, static_cast<float>(x), static_cast<float>(y), i);
        float const w = static_cast<float>(canvas.Width()), h = static_cast<float>(canvas.Height());
        uv.push_back({x / w, y / h, (x + art.frameWidth) / w, (y + art.frameHeight) / h});
    }
    AssetWriter::AnimationSetRecord set;
    set.textures.push_back(ToTexture(canvas));
    for (std::size_t c = 0; c < art.clips.size(); ++c) {
        ArtClip const& source = art.clips[c];
        AssetWriter::AnimationClipRecord clip;
        clip.id = c;
        clip.name = source.name;
        clip.ticksPerSecond = source.ticksPerSecond;
        for (int f : source.frames) {
            auto const& [u0, v0, u1, v1] = uv.at(static_cast<std::size_t>(f));
            clip.frames.push_back(App::AnimationFrame{1, 0, {u0, v0, u1, v0, u0, v1, u1, v1}, {0, 0, 1, 1}});
        }
        set.clips.push_back(std::move(clip));
    }
    return set;
}

Canvas DrawTileAtlas()
{
    Canvas c(Tile::AtlasSize, Tile::AtlasSize);
    auto const cell = [&](int index, std::function<void(Canvas&, float, float)> const& draw) {
        int const x = (index % 4) * Tile::Size, y = (index / 4) * Tile::Size;
        c.SetClip(Canvas::Rect{x, y, Tile::Size, Tile::Size});
        draw(c, static_cast<float>(x), static_cast<float>(y));
    };
    cell(Tile::GrassTop, [](Canvas& c, float x, float y) { DrawGrassTile(c, x, y, false, false); });
    cell(Tile::GrassTopLeft, [](Canvas& c, float x, float y) { DrawGrassTile(c, x, y, true, false); });
    cell(Tile::GrassTopRight, [](Canvas& c, float x, float y) { DrawGrassTile(c, x, y, false, true); });
    cell(Tile::Dirt, DrawDirtTile);
    cell(Tile::Stone, DrawStoneTile);
    cell(Tile::Plank, DrawPlankTile);
    cell(Tile::Water, [](Canvas& c, float x, float y) { DrawWater(c, x, y, 0); });
    cell(Tile::Brick, DrawBrickTile);
    c.ResetClip();
    return c;
}

namespace {
Rgba WorldTint(int world)
{
    static Rgba const tints[] = {{110, 180, 250, 255}, {250, 170, 110, 255}, {90, 80, 160, 255}};
    return tints[static_cast<std::size_t>(std::max(world - 1, 0)) % 3];
}
} // namespace

Canvas DrawSky(int world)
{
    Canvas c(16, 128);
    Rgba const top = WorldTint(world);
    c.VerticalGradient(0, 0, 16, 128, top.Mix(White, 0.6f), top);
    return c;
}

// Two rows of rounded hills on a transparent sky; the texture's width
// repeats seamlessly because the hills are sums of whole sine periods.
Canvas DrawHills(int world)
{
    Canvas c(256, 128);
    Rgba const far = WorldTint(world).Mix(Rgba{60, 140, 90, 255}, 0.6f);
    Rgba const near{70, 150, 70, 255};
    for (int x = 0; x < 256; ++x) {
        float const t = x / 256.0f * 2.0f * Pi;
        float const h1 = 70 + 20 * std::sin(t * 2) + 10 * std::sin(t * 5 + 1);
        float const h2 = 40 + 15 * std::sin(t * 3 + 2) + 6 * std::sin(t * 7);
        c.FillRect(static_cast<float>(x), 0, x + 1.0f, h1, far);
        c.FillRect(static_cast<float>(x), 0, x + 1.0f, h2, near);
    }
    return c;
}

} // namespace Builder
