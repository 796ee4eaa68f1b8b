/*
 * Synthesizes sound effects and music as mono float samples. Both renderers go through AddVoice,
 * which adds one enveloped wave to a shared buffer, and clip only after the last voice is mixed.
 * Music is first parsed from note tokens into voices, one token per eighth note. Noise comes from
 * a generator with a fixed seed, so the same source renders the same samples on each run with the
 * same library.
 */
#include "builder/Synth.h"

#include "builder/SourceError.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>
#include <random>
#include <sstream>

namespace Builder {

namespace {

constexpr double TwoPi = 2.0 * std::numbers::pi;

// Returns one value of the wave at a phase counted in cycles, of which only the fraction matters.
// Any name not tested here gives noise, and only that case advances the generator.
double Wave(std::string const& wave, double phase, std::minstd_rand& noise)
{
    double const t = phase - std::floor(phase);
    if (wave == "sine") {
        return std::sin(TwoPi * t);
    }
    if (wave == "square") {
        return t < 0.5 ? 0.6 : -0.6;
    }
    if (wave == "triangle") {
        return t < 0.5 ? 4.0 * t - 1.0 : 3.0 - 4.0 * t;
    }
    if (wave == "saw") {
        return (2.0 * t - 1.0) * 0.6;
    }
    return std::uniform_real_distribution<double>(-1.0, 1.0)(noise);
}

// Adds to what is already in the buffer, growing it when the voice ends later, so voices may
// overlap and come in any order. The sum can leave [-1, 1] until Clip runs.
void AddVoice(std::vector<float>& out, Voice const& v, std::minstd_rand& noise)
{
    auto const first = static_cast<std::size_t>(v.start * SynthRate);
    auto const count = static_cast<std::size_t>(v.length * SynthRate);
    if (out.size() < first + count) {
        out.resize(first + count, 0.0f);
    }
    double phase = 0.0;
    double held = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        double const t = static_cast<double>(i) / SynthRate;
        double const progress = t / v.length;
        // Exponential glide sounds even across octaves.
        double const frequency = v.from * std::pow(v.to / v.from, progress);
        double envelope = 1.0;
        if (v.attack > 0.0 && t < v.attack) {
            envelope = t / v.attack;
        }
        double const untilEnd = v.length - t;
        if (v.release > 0.0 && untilEnd < v.release) {
            // Taking the smaller value lets attack and release overlap in a short voice without a
            // jump.
            envelope = std::min(envelope, untilEnd / v.release);
        }
        // Noise is resampled at the voice's pitch, so "from" colours it.
        double const before = phase;
        // Summing the phase step by step keeps the wave continuous while the frequency glides.
        phase += frequency / SynthRate;
        // Noise draws a new value only when the phase enters a new cycle and holds it in between:
        // at 440 Hz that is about every 50 samples. Other waves are evaluated for each sample.
        if (v.wave != "noise" || std::floor(phase) != std::floor(before) || i == 0) {
            held = Wave(v.wave, phase, noise);
        }
        out[first + i] += static_cast<float>(held * envelope * v.volume);
    }
}

void Clip(std::vector<float>& samples)
{
    for (float& s : samples) {
        s = std::clamp(s, -1.0f, 1.0f);
    }
}

// Semitones from A4 of a note such as "C4", "F#3" or "Bb5".
bool NoteFrequency(std::string const& note, double& frequency)
{
    // A letter's position is its semitone above C, with spaces standing for the sharps: C is 0, E
    // is 4, A is 9.
    static char const* const names = "C D EF G A B";
    if (note.size() < 2) {
        return false;
    }
    char const letter = static_cast<char>(std::toupper(static_cast<unsigned char>(note[0])));
    char const* const at = std::find(names, names + 12, letter);
    if (letter == ' ' || at == names + 12) {
        return false;
    }
    int semitone = static_cast<int>(at - names);
    std::size_t i = 1;
    if (note[i] == '#') {
        ++semitone;
        ++i;
    } else if (note[i] == 'b') {
        --semitone;
        ++i;
    }
    // Exactly one octave digit must remain. For "C#" the index is already past the end, and the
    // size test fails before the character is read.
    if (i + 1 != note.size() || !std::isdigit(static_cast<unsigned char>(note[i]))) {
        return false;
    }
    int const octave = note[i] - '0';
    // A is semitone 9, so A4 gives 0. C4 gives -9, about 261.6 Hz, and F#3 gives 6 - 9 - 12 = -15,
    // about 185 Hz.
    int const fromA4 = semitone - 9 + (octave - 4) * 12;
    frequency = 440.0 * std::pow(2.0, fromA4 / 12.0);
    return true;
}

std::vector<std::string> Tokens(std::string const& notes)
{
    std::istringstream in(notes);
    return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

} // namespace

std::string FindBadNote(std::string const& notes)
{
    for (std::string const& token : Tokens(notes)) {
        double frequency = 0.0;
        if (token != "-" && token != "." && !NoteFrequency(token, frequency)) {
            return token;
        }
    }
    return {};
}

std::vector<float> RenderSample(std::vector<Voice> const& voices)
{
    std::vector<float> out;
    // One generator serves all voices, so adding or reordering noise voices changes the noise of
    // those after them.
    std::minstd_rand noise(7);
    for (Voice const& v : voices) {
        AddVoice(out, v, noise);
    }
    Clip(out);
    return out;
}

std::vector<float> RenderMusic(MusicSource const& music)
{
    // Seconds per eighth note: a tempo of 120 gives 0.25.
    double const eighth = 30.0 / music.tempo;
    std::vector<float> out;
    std::minstd_rand noise(11);
    std::size_t longest = 0;
    for (auto const& [wave, notes] : music.tracks) {
        std::vector<std::string> const tokens = Tokens(notes);
        longest = std::max(longest, tokens.size());
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            if (tokens[i] == "-" || tokens[i] == ".") {
                // Holds were already counted by the note before them, so a "." at the start or
                // after a rest is silent.
                continue;
            }
            double frequency = 0.0;
            if (!NoteFrequency(tokens[i], frequency)) {
                throw SourceError(music.sourceFile, music.line,
                                  "music note " + std::to_string(i + 1) + " \"" + tokens[i] +
                                      "\" is not a note such as C4, F#3 or Bb5, a rest \"-\" or a hold \".\"");
            }
            std::size_t held = 1;
            while (i + held < tokens.size() && tokens[i + held] == ".") {
                ++held;
            }
            Voice v;
            v.wave = wave;
            v.from = v.to = frequency;
            v.start = i * eighth;
            // Sounding for 95% of its slot separates a note from the next: "C4 ." at tempo 120
            // lasts 0.475 of its 0.5 seconds.
            v.length = held * eighth * 0.95;
            v.attack = 0.01;
            v.release = std::min(0.08, v.length / 2);
            v.volume = wave == "noise" ? 0.08 : 0.18;
            AddVoice(out, v, noise);
        }
    }
    // Exactly the bar length, so the loop does not stumble.
    out.resize(static_cast<std::size_t>(longest * eighth * SynthRate), 0.0f);
    // Clipping waits until all tracks are summed, since notes sounding together can exceed the
    // range.
    Clip(out);
    return out;
}

} // namespace Builder
