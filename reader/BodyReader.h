// A chunk's body as the walk bounded it, for a sink that reads what it holds: reads go on from
// the body's first byte and never past its end, whatever a count inside it says. The bytes come
// from the walk's own stream, so nothing is read twice: the walk puts the stream at the body's
// start before it hands the body on, and back where it was afterwards.
#pragma once

#include "platform/core/FileStream.h"
#include "platform/core/WinTypes.h"
#include "reader/ChunkBytes.h"

#include <algorithm>
#include <cstddef>

class CBodyReader {
public:
    // The stream stands at start.
    CBodyReader(CFileStream& stream, LONGLONG start, LONGLONG end) : m_stream(stream), m_start(start), m_end(end) {}
    CBodyReader(const CBodyReader&) = delete;
    CBodyReader& operator=(const CBodyReader&) = delete;

    LONGLONG Start() const { return m_start; }
    LONGLONG End() const { return m_end; }
    LONGLONG Tell() const { return m_stream.Tell(); }
    // What is left of the body from the position on (what the file holds of it may be less).
    LONGLONG Left() const { return std::max<LONGLONG>(0, m_end - m_stream.Tell()); }

    // Up to count bytes, fewer where the body or the file ends first.
    size_t Read(void* bytes, size_t count) { return m_stream.Read(bytes, Bounded(count)); }
    // count bytes in place (in the stream's window, else copied into spare); nullptr when fewer
    // than count are there in the body and the file.
    const BYTE* ReadInPlace(size_t count, BYTE* spare)
    {
        if (Bounded(count) < count)
            return nullptr;
        return m_stream.ReadInPlace(count, spare);
    }
    // The bytes of the stream's window from the position on, at most to the body's end, and how
    // many there are (none where the position lies outside the window); nothing is read.
    const BYTE* Ahead(size_t& count) const
    {
        const BYTE* bytes = m_stream.Ahead(count);
        count = Bounded(count);
        return bytes;
    }
    // The header of a chunk inside the body, at the position: false where fewer than its 6 bytes
    // are there in the body and the file.
    bool ReadChunkHeader(WORD& id, LONG& length)
    {
        BYTE spare[HEADER_SIZE];
        const BYTE* bytes = ReadInPlace(HEADER_SIZE, spare);
        if (!bytes)
            return false;
        id = ReadWord(bytes);
        length = ReadLong(bytes + 2);
        return true;
    }
    // Back to the body's first byte, to read it again another way.
    void Rewind() { m_stream.Seek(m_start - m_stream.Tell()); }
    // Passes over count bytes, at most to the body's end.
    void Skip(LONGLONG count) { m_stream.Seek(std::min<LONGLONG>(std::max<LONGLONG>(0, count), Left())); }
    // Whether the last read came short because the file ends (not the body).
    bool AtFileEnd() const { return m_stream.IsEof(); }
    // The system's error of a read that failed, 0 while none has.
    int GetError() const { return m_stream.GetError(); }

private:
    size_t Bounded(size_t count) const
    {
        const LONGLONG left = Left();
        return static_cast<LONGLONG>(count) > left ? static_cast<size_t>(left) : count;
    }

    CFileStream& m_stream;
    LONGLONG m_start;
    LONGLONG m_end;
};
