#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commusermsgprefix.h"

namespace
{
TEST(CommUserMsgPrefix, ComposedPrefixIsTheIdBigEndianAndTheMarkInFrontOfTheContent)
{
    CommMsgBody body;
    body.composeString("hi");
    const uint8_t* content = body._readPtr();
    composeUserMsgPrefix(body, 0x01020304);
    const uint8_t expected[] = {1, 2, 3, 4, 0xFF, 'h', 'i', 0};
    ASSERT_EQ(body._size(), sizeof(expected));
    EXPECT_EQ(0, memcmp(body._readPtr(), expected, sizeof(expected)));
    EXPECT_EQ(body._readPtr() + 5, content); // written into the head room, content not moved

    EXPECT_EQ(parseUserMsgPrefix(body), 0x01020304u);
    const char* text;
    CommMsgParser(body).parseString(text);
    EXPECT_STREQ(text, "hi");
}

TEST(CommUserMsgPrefix, MalformedPrefixesAreRefusedWithTheirTexts)
{
    struct Row
    {
        const char* name;
        std::basic_string<uint8_t> bytes;
        const char* error;
    };
    const Row rows[] = {
        {"empty", {}, "USERMSG: insufficient space for prefix"},
        {"four bytes", {0, 0, 0, 1}, "USERMSG: insufficient space for prefix"},
        {"mark 0xFE", {0, 0, 0, 1, 0xFE}, "USERMSG: format string is too long"},
        {"mark 0", {0, 0, 0, 1, 0, 0xFF}, "USERMSG: format string is too long"},
    };
    for (const Row& row : rows) {
        CommMsgBody body;
        if (!row.bytes.empty())
            memcpy(body._append(row.bytes.size()), row.bytes.data(), row.bytes.size());
        try {
            parseUserMsgPrefix(body);
            ADD_FAILURE() << row.name;
        }
        catch (const PInternalError& e) {
            EXPECT_STREQ(e.message(), row.error) << row.name;
            EXPECT_EQ(body._size(), row.bytes.size()) << row.name; // nothing taken off
        }
    }
}

TEST(CommUserMsgPrefix, EmptyBodyWithPrefixOnlyYieldsTheId)
{
    CommMsgBody body;
    composeUserMsgPrefix(body, 0xFFFFFFFF);
    EXPECT_EQ(parseUserMsgPrefix(body), 0xFFFFFFFFu);
    EXPECT_EQ(body._size(), 0u);
}
} // namespace
