// The reader against the same walk done the plain way: recursive, on the C library's FILE, with
// printf for every label and a search of the tables for every id. Thousands of generated files,
// whole and damaged, must give the same items and records byte for byte; so every speed-up of
// the reader (its stream, its id index, its label writer, its own stack) changes nothing.
#include "reader/ChunkReader.h"
#include "reader/ChunkTables.h"

#include "tests/support/ChunkWriter.h"
#include "tests/support/DamagedFiles.h"
#include "tests/support/TreeText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace fixture;

namespace {

const char* NameOf(WORD id)
{
    if (id == 0)
        return "NULL_CHUNK";
    for (const ChunkName* row = g_chunkNames; row->id; ++row)
        if (row->id == id)
            return row->name;
    return "<unknown>";
}

// Renders as RenderTree does: two spaces a level, the text, " {offset, size}" for chunks.
class PlainWalk {
public:
    std::string Load(const std::string& path)
    {
        m_file = std::fopen(path.c_str(), "rb");
        if (!m_file)
            return "file not found!\n";
        unsigned char b[6] = {};
        const size_t got = std::fread(b, 1, 6, m_file);
        const WORD id = static_cast<WORD>(b[0] | b[1] << 8);
        const LONG length = Wrap(b[2] | b[3] << 8 | b[4] << 16 | static_cast<int64_t>(b[5]) << 24);
        if (got < 6 || id != 0x4D4D) {
            Line(0, Printf("unknown format: [%x]", id));
        } else {
            LONG count = Wrap(int64_t{length} - 6);
            Line(0, Printf("[%x]:%d root", id, count) + Record(0, length));
            Walk(count, 1);
            // A root that reaches past the end of the file says so, once; bytes after a root
            // that ends before the file does are said at the top level.
            std::fseek(m_file, 0, SEEK_END);
            const long size = std::ftell(m_file);
            if (!m_ended && length > size)
                Line(1, "# slack");
            else if (!m_ended && length >= 6 && length < size)
                Line(0, "# slack");
        }
        std::fclose(m_file);
        return m_out;
    }

private:
    template <class... Args>
    static std::string Printf(const char* format, Args... args)
    {
        char text[512];
        std::snprintf(text, sizeof text, format, args...);
        return text;
    }
    static std::string Record(long long offset, LONG size) { return " {" + std::to_string(offset) + ", " + std::to_string(size) + "}"; }
    void Line(int depth, const std::string& text) { m_out += std::string(2 * static_cast<size_t>(depth), ' ') + text + "\n"; }

    // The out-of-bound exit: one line, then on at the end of the parent's body; where the file
    // ended inside the chunk, nothing more.
    void OutOfBound(WORD id, long long bodyEnd, int depth)
    {
        Line(depth, Printf("#[%x]: out of bound!", id));
        m_ended = std::feof(m_file);
        std::fseek(m_file, bodyEnd - std::ftell(m_file), SEEK_CUR);
    }

    void Walk(LONG& left, int depth)
    {
        while (left != 0) {
            const long long p = std::ftell(m_file);
            unsigned char b[6];
            if (std::fread(b, 1, 6, m_file) < 6) {
                Line(depth, "# slack");
                m_ended = true;
                return;
            }
            const WORD id = static_cast<WORD>(b[0] | b[1] << 8);
            const LONG length = Wrap(b[2] | b[3] << 8 | b[4] << 16 | static_cast<int64_t>(b[5]) << 24);
            const LONG before = left;
            if (length > left || length < 6)
                return OutOfBound(id, p + before, depth);
            left -= length;
            std::string label = Printf("[%x]:%d - %s", id, length - 6, NameOf(id));
            std::string extra;
            LONG k = length;
            if (const ChunkPayloadKind* payload = PayloadOf(id)) {
                if (payload->payload == PAYLOAD_VERSION) {
                    unsigned char v[4];
                    if (k - 6 < 4 || std::fread(v, 1, 4, m_file) < 4)
                        return OutOfBound(id, p + before, depth);
                    extra = Printf("--version=%d", Wrap(v[0] | v[1] << 8 | v[2] << 16 | static_cast<int64_t>(v[3]) << 24));
                    k -= 4;
                } else if (payload->payload == PAYLOAD_ARRAY) {
                    unsigned char c[2];
                    if (k - 6 < 2 || std::fread(c, 1, 2, m_file) < 2)
                        return OutOfBound(id, p + before, depth);
                    const int n = c[0] | c[1] << 8;
                    if (k - 8 < n * payload->size) {
                        extra = "#out of band array";
                        std::fseek(m_file, k - 8, SEEK_CUR);
                        k = 6;
                    } else {
                        extra = Printf("--%s[%d]", payload->word, n);
                        k -= n * payload->size + 2;
                        std::fseek(m_file, n * payload->size, SEEK_CUR);
                    }
                } else {
                    if (k - 6 < payload->size)
                        return OutOfBound(id, p + before, depth);
                    std::fseek(m_file, payload->size, SEEK_CUR);
                    k -= payload->size;
                }
            }
            if (InList(g_namedChunks, id)) {
                label += " - \"";
                for (;;) {
                    if (k - 6 < 1)
                        return OutOfBound(id, p + before, depth);
                    --k;
                    const int c = std::fgetc(m_file);
                    if (c == EOF)
                        return OutOfBound(id, p + before, depth);
                    if (c == 0)
                        break;
                    label += static_cast<char>(c);
                }
                label += '"';
            }
            Line(depth, label + Record(p, length));
            if (!extra.empty())
                Line(depth + 1, extra);
            if (InList(g_containerChunks, id)) {
                LONG count = k - 6;
                Walk(count, depth + 1);
            } else {
                std::fseek(m_file, k - 6, SEEK_CUR);
            }
            if (std::feof(m_file) || m_ended)
                return;
        }
    }

    FILE* m_file = nullptr;
    bool m_ended = false;  // a line said that the file ends
    std::string m_out;
};

TEST(PlainWalk, GivesTheSameTreeAsTheReader)
{
    int damaged = 0;
    for (unsigned seed = 1; seed <= 3000; ++seed) {
        const Bytes bytes = CDamagedFiles(seed).File();
        TempFile file(bytes);
        const std::string plain = PlainWalk().Load(file.Path());
        ASSERT_EQ(LoadAndRender(bytes), plain) << "seed " << seed;
        damaged += plain.find('#') != std::string::npos;
    }
    // The generator must reach the damage paths, not only whole files.
    EXPECT_GT(damaged, 600);
    EXPECT_LT(damaged, 2900);
}

} // namespace
