#pragma once

#include "shell/script/ScriptEvent.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace App {

// Script events in frame order, packed into bytes, so that a script as large
// as a run may read costs a few bytes an event rather than a whole
// ScriptEvent: a key event takes four or so, a pointer event seven or so.
// Each event is its frame and its line as differences from the event before
// it, its kind, and its values in as few bytes as they need (a number as
// written in a script as its digits and where its point goes). The place of
// every BlockEvents-th event is kept, so that a frame, or the n-th prompt,
// is found without reading from the start.
class PackedEvents {
public:
    static constexpr std::size_t BlockEvents = 64;

    // Reads the events one after another from a place.
    class Reader {
    public:
        bool AtEnd() const { return m_Index == m_Events->m_Count; }
        // The event here; the reader moves on to the next. Not at the end.
        ScriptEvent Next();
        // The frame of the event here, the reader staying. Not at the end.
        std::uint64_t NextFrame() const;
        // How many prompts come before this place.
        std::size_t GetPromptsBefore() const { return m_Prompts; }

    private:
        friend class PackedEvents;
        PackedEvents const* m_Events = nullptr;
        std::size_t m_Offset = 0;
        std::uint64_t m_Frame = 0; // the event before's frame and line
        std::int64_t m_Line = 0;
        std::size_t m_Index = 0;
        std::size_t m_Prompts = 0;
    };

    // Events given in any frame order, packed as they come (each with its
    // frame and line whole), and put in frame order once all are there.
    class Sorter {
    public:
        void Add(ScriptEvent const& event);
        // The events in frame order, those of one frame in the order given;
        // the sorter is left empty.
        PackedEvents Sorted();

    private:
        std::vector<std::uint8_t> m_Bytes;
        std::size_t m_Count = 0;
        std::uint64_t m_LastFrame = 0;
        bool m_InFrameOrder = true;
    };

    // After the others: of their last frame or a later one.
    void Append(ScriptEvent const& event);
    std::size_t Size() const { return m_Count; }
    // The frame of the last event; 0 when there is none.
    std::uint64_t GetLastFrame() const { return m_LastFrame; }

    Reader Begin() const;
    // At the first event of the frame or after it.
    Reader At(std::uint64_t frame) const;
    // At the n-th prompt (from 0), or at the end when there are no more.
    Reader AtPrompt(std::size_t n) const;
    // Drops the events from the reader's place on.
    void Cut(Reader const& at);

private:
    // Where a block of events starts, and the state a reader has there.
    struct Block {
        std::size_t offset;
        std::uint64_t frameBefore;
        std::int64_t lineBefore;
        std::size_t prompts;
        std::uint64_t firstFrame;
    };

    Reader ReaderAt(std::size_t block) const;

    std::vector<std::uint8_t> m_Bytes;
    std::vector<Block> m_Blocks;
    std::size_t m_Count = 0;
    std::size_t m_Prompts = 0;
    std::uint64_t m_LastFrame = 0;
    std::int64_t m_LastLine = 0;
};

} // namespace App
