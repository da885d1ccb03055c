#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rovazuz2a/commhttpbodyreader.h"
#include "plib/perror.h"

namespace
{
CommHttpResponse headOf(const char* headerLines)
{
    std::string head = std::string("HTTP/1.1 200 OK\r\n") + headerLines + "\r\n";
    CommHttpResponse response;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(head.data());
    EXPECT_TRUE(response.parse(p, head.size()));
    return response;
}

// Walks a body as a caller does: input arrives in pieces of at most `piece` bytes; each size
// that next() answers is taken from the input as data. Returns the data and the results of next().
struct BodyWalk
{
    std::string data;
    std::vector<uint32_t> results;
};

BodyWalk walk(CommHttpBodyReader& reader, const std::string& body, size_t piece)
{
    BodyWalk out;
    size_t pos = 0;
    size_t arrived = std::min(piece, body.size());
    for (int guard = 0; guard < 10000; ++guard) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(body.data()) + pos;
        const uint8_t* before = p;
        uint32_t size = reader.next(p, arrived - pos);
        pos += static_cast<size_t>(p - before);
        if (size == CommHttpBodyReader::needMoreInput) {
            EXPECT_EQ(pos, arrived);
            if (arrived == body.size())
                return out;
            arrived = std::min(arrived + piece, body.size());
            continue;
        }
        out.results.push_back(size);
        if (size == 0)
            return out;
        while (arrived - pos < size && arrived < body.size())
            arrived = std::min(arrived + piece, body.size());
        out.data.append(body, pos, size);
        pos += size;
    }
    ADD_FAILURE() << "no end";
    return out;
}

TEST(CommHttpBodyReaderTest, ChunkedInAnyLetterCaseAndAnyPieces)
{
    const std::string body = "5\r\nhello\r\n3;ext=1\r\nabc\r\n0\r\n\r\n";
    for (const char* encoding : {"chunked", "Chunked", "CHUNKED"}) {
        for (size_t piece : {size_t(1), size_t(2), size_t(5), body.size()}) {
            SCOPED_TRACE(std::string(encoding) + " piece " + std::to_string(piece));
            CommHttpBodyReader reader;
            reader.init(headOf(("Transfer-Encoding: " + std::string(encoding) + "\r\nContent-Length: 3\r\n").c_str()));
            EXPECT_TRUE(reader.chunked);
            BodyWalk w = walk(reader, body, piece);
            EXPECT_EQ(w.data, "helloabc");
            EXPECT_EQ(w.results, (std::vector<uint32_t>{5, 3, 0}));
            EXPECT_EQ(reader.state, CommHttpBodyReader::stateFinished);
            const uint8_t* p = nullptr;
            EXPECT_EQ(reader.next(p, 0), 0u);
        }
    }
}

TEST(CommHttpBodyReaderTest, SizeLineCutInTheMiddle)
{
    CommHttpBodyReader reader;
    reader.init(headOf("Transfer-Encoding: chunked\r\n"));
    const char first[] = "1";
    const uint8_t* p = reinterpret_cast<const uint8_t*>(first);
    EXPECT_EQ(reader.next(p, 1), CommHttpBodyReader::needMoreInput);
    EXPECT_STREQ(reader.line.c_str(), "1");
    const char rest[] = "A\r\n";
    p = reinterpret_cast<const uint8_t*>(rest);
    EXPECT_EQ(reader.next(p, 3), 0x1Au);
    EXPECT_EQ(reader.state, CommHttpBodyReader::stateChunkData);
}

struct SizedRow
{
    const char* name;
    const char* headers;
    uint32_t length;
};

const SizedRow sizedRows[] = {
    {"ContentLength", "Content-Length: 11\r\n", 11},
    {"ContentLengthAnyCase", "content-length: 4\r\n", 4},
    {"NoContentLength", "", 0},
    {"OtherEncoding", "Transfer-Encoding: gzip\r\nContent-Length: 2\r\n", 2},
};

TEST(CommHttpBodyReaderTest, Sized)
{
    for (const SizedRow& row : sizedRows) {
        SCOPED_TRACE(row.name);
        CommHttpBodyReader reader;
        reader.init(headOf(row.headers));
        EXPECT_FALSE(reader.chunked);
        const uint8_t* p = nullptr;
        EXPECT_EQ(reader.next(p, 0), row.length);
        EXPECT_EQ(reader.state, CommHttpBodyReader::stateLastChunk);
        EXPECT_EQ(reader.next(p, 0), 0u);
        EXPECT_EQ(reader.next(p, 0), 0u);
        EXPECT_EQ(reader.state, CommHttpBodyReader::stateFinished);
    }
}

struct BadSizeRow
{
    const char* name;
    const char* headers;
    std::string body;
    const char* error;
};

const BadSizeRow badSizeRows[] = {
    {"NulInChunkLine", "Transfer-Encoding: chunked\r\n", std::string("1\0;x\r\nA\r\n0\r\n\r\n", 14),
     "CommHttpText: NUL in a line"},
    {"ContentLengthNotANumber", "Content-Length: abc\r\n", "", "CommHttpBodyReader: invalid Content-Length"},
    {"ContentLengthNegative", "Content-Length: -1\r\n", "", "CommHttpBodyReader: invalid Content-Length"},
    {"ContentLengthTrailingText", "Content-Length: 12x\r\n", "", "CommHttpBodyReader: invalid Content-Length"},
    {"ContentLengthOverflow", "Content-Length: 99999999999999999999\r\n", "",
     "CommHttpBodyReader: invalid Content-Length"},
    {"ContentLengthAboveCap", "Content-Length: 101\r\n", "", "CommHttpBodyReader: invalid Content-Length"},
    {"ChunkSizeNotHex", "Transfer-Encoding: chunked\r\n", "zz\r\n",
     "CommHttpBodyReader: invalid chunk size or body too large"},
    {"ChunkSizeEmpty", "Transfer-Encoding: chunked\r\n", "\r\n",
     "CommHttpBodyReader: invalid chunk size or body too large"},
    {"ChunkSizeOverflow", "Transfer-Encoding: chunked\r\n", "1FFFFFFFF\r\n",
     "CommHttpBodyReader: invalid chunk size or body too large"},
    {"ChunkAboveCap", "Transfer-Encoding: chunked\r\n", "65\r\n",
     "CommHttpBodyReader: invalid chunk size or body too large"},
    {"ChunksTogetherAboveCap", "Transfer-Encoding: chunked\r\n", "64\r\n" + std::string(100, 'x') + "\r\n1\r\n",
     "CommHttpBodyReader: invalid chunk size or body too large"},
    {"ChunkLineTooLong", "Transfer-Encoding: chunked\r\n", "1;ext=xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\r\n",
     "CommHttpBodyReader: chunk line too long"},
};

TEST(CommHttpBodyReaderTest, PeerSizesAreCheckedAndCapped)
{
    for (const BadSizeRow& row : badSizeRows) {
        for (size_t piece : {size_t(1), size_t(1000)}) {
            SCOPED_TRACE(std::string(row.name) + " piece " + std::to_string(piece));
            CommHttpBodyReader reader;
            reader.maxBodySize = 100;
            reader.maxChunkLine = 32;
            try {
                reader.init(headOf(row.headers));
                walk(reader, row.body, piece);
                ADD_FAILURE() << "no error";
            } catch (const PInternalError& e) {
                EXPECT_STREQ(e.message(), row.error);
            }
            EXPECT_LE(reader.line.length(), reader.maxChunkLine);
        }
    }
}

TEST(CommHttpBodyReaderTest, SizesUpToTheCapPass)
{
    CommHttpBodyReader reader;
    reader.maxBodySize = 100;
    reader.init(headOf("Transfer-Encoding: chunked\r\n"));
    BodyWalk w = walk(reader, "32\r\n" + std::string(50, 'a') + "\r\n32\r\n" + std::string(50, 'b') + "\r\n0\r\n\r\n", 7);
    EXPECT_EQ(w.results, (std::vector<uint32_t>{50, 50, 0}));

    CommHttpBodyReader sized;
    sized.maxBodySize = 100;
    sized.init(headOf("Content-Length: 100\r\n"));
    EXPECT_EQ(sized.length, 100u);
    EXPECT_EQ(CommHttpBodyReader().maxBodySize, CommHttpBodyReader::defaultMaxBodySize);
}
}
