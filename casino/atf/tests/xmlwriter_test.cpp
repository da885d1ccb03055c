#include "casino/atf/xmlwriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "plib/perror.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
struct WriteCase
{
    const char* name;
    std::function<void(PString&)> write;
    const char* xml;
};

const WriteCase writeCases[] = {
    {"Int32", [](PString& o) { Atf::xmlComposeINT32("amount", -5, o); }, "<amount>-5</amount>"},
    {"BoolTrue", [](PString& o) { Atf::xmlComposeBOOL("b", true, o); }, "<b>1</b>"},
    {"BoolFalse", [](PString& o) { Atf::xmlComposeBOOL("b", false, o); }, "<b>0</b>"},
    {"Byte", [](PString& o) { Atf::xmlComposeBYTE("v", 255, o); }, "<v>255</v>"},
    {"Int8", [](PString& o) { Atf::xmlComposeINT8("v", -128, o); }, "<v>-128</v>"},
    {"Uint16", [](PString& o) { Atf::xmlComposeUINT16("v", 65535, o); }, "<v>65535</v>"},
    {"Int16", [](PString& o) { Atf::xmlComposeINT16("v", -1, o); }, "<v>-1</v>"},
    {"Uint32", [](PString& o) { Atf::xmlComposeUINT32("v", 4294967295u, o); }, "<v>4294967295</v>"},
    {"Uint64", [](PString& o) { Atf::xmlComposeUINT64("v", UINT64_MAX, o); }, "<v>18446744073709551615</v>"},
    {"Int64", [](PString& o) { Atf::xmlComposeINT64("v", INT64_MIN, o); }, "<v>-9223372036854775808</v>"},
    {"StringEscaped", [](PString& o) { Atf::xmlComposeString("s", "a<b", o); }, "<s>a&lt;b</s>"},
    {"StringApostrophe", [](PString& o) { Atf::xmlComposeString("s", "it's", o); }, "<s>it&apos;s</s>"},
    {"StringAllFiveEntities", [](PString& o) { Atf::xmlComposeString("s", "&\"'<>", o); },
     "<s>&amp;&quot;&apos;&lt;&gt;</s>"},
    {"StringEmpty", [](PString& o) { Atf::xmlComposeString("s", "", o); }, "<s></s>"},
    {"OneUnprintableOfThreeIsBin", [](PString& o) { Atf::xmlComposeString("s", "a\tb", o); },
     "<s ec='BIN'> 61 09 62 </s>"},
    {"OneUnprintableOfElevenIsQp", [](PString& o) { Atf::xmlComposeString("s", "hello\tworld", o); },
     "<s ec='QP'>hello=09world</s>"},
    {"QpEqualsSignAndLessThan", [](PString& o) { Atf::xmlComposeString("s", "a=b<c\td e f", o); },
     "<s ec='QP'>a=3Db&lt;c=09d e f</s>"},
    {"CodePageByteIsQp", [](PString& o) { Atf::xmlComposeString("s", "caf\xE9 au lait", o); },
     "<s ec='QP'>caf=E9 au lait</s>"},
    {"Utf8FormNeverAscii", [](PString& o) { Atf::xmlComposeString("s", "\x10x", o); }, "<s ec='BIN'> 10 78 </s>"},
    {"NameWithAttributesClosedByItsFirstWord", [](PString& o) { Atf::xmlComposeString("s t='s'", "x", o); },
     "<s t='s'>x</s>"},
    {"CharPrintable", [](PString& o) { Atf::xmlComposeChar("c", '<', o); }, "<c>&lt;</c>"},
    {"CharUnprintable", [](PString& o) { Atf::xmlComposeChar("c", '\x01', o); }, "<c ec='BIN'> 01 </c>"},
    {"BlockBin", [](PString& o) { Atf::xmlComposePBlock("b", PBlock(), o); }, "<b></b>"},
    {"SrvTimeAllZero", [](PString& o) { Atf::xmlComposeSrvTime("t", CommSrvTime(), o); },
     "<t><year>0</year><month>0</month><day>0</day><hour>0</hour><minute>0</minute><second>0</second>"
     "<wday>0</wday></t>"},
    {"SrvTime", [](PString& o) { Atf::xmlComposeSrvTime("t", CommSrvTime{2024, 1, 2, 3, 4, 5, 2}, o); },
     "<t><year>2024</year><month>1</month><day>2</day><hour>3</hour><minute>4</minute><second>5</second>"
     "<wday>2</wday></t>"},
};

class XmlWriteTest : public testing::TestWithParam<WriteCase>
{
};

TEST_P(XmlWriteTest, AppendsTheElement)
{
    PString out("<x>");
    GetParam().write(out);
    EXPECT_EQ(std::string("<x>") + GetParam().xml, out.c_str());
}

INSTANTIATE_TEST_SUITE_P(Writers, XmlWriteTest, testing::ValuesIn(writeCases),
                         [](const testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

TEST(XmlWriterTest, BodyContentIsWrittenFromItsReadOffset)
{
    CommMsgBody body;
    body.composeBYTE(0).composeBYTE(1);
    PString out;
    EXPECT_STREQ("<body ec='BIN'> 00 01 </body>", Atf::xmlComposeMsgBody("body", body, out));
    CommMsgBody empty;
    out.assign("");
    EXPECT_STREQ("<body></body>", Atf::xmlComposeMsgBody("body", empty, out));
}

TEST(XmlWriterTest, EncodersWithACodeChooseOnlyWhenAskedTo)
{
    PBlock block;
    block._realloc(2)[0] = 'a';
    block.ptr()[1] = 0;
    PString out;
    int code = 0;
    Atf::xmlEncodePBlock(block, out, code);
    EXPECT_EQ(Atf::xmlEncodingBin, code);
    EXPECT_STREQ(" 61 00 ", out.c_str());
    out.assign("");
    code = Atf::xmlEncodingQp;
    Atf::xmlEncodePBlock(block, out, code);
    EXPECT_STREQ("a=00", out.c_str());
    out.assign("");
    Atf::xmlEncodePBlock(block, out);
    EXPECT_STREQ(" 61 00 ", out.c_str());
}

TEST(XmlWriterTest, AsciiContentWithAZeroByteIsRefused)
{
    const uint8_t bytes[] = {'a', 0};
    PString out;
    EXPECT_THROW(Atf::xmlEncodeContent(bytes, 2, Atf::xmlEncodingAscii, out), PAssert);
    EXPECT_THROW(Atf::xmlComposeChar("c", 0, out), PAssert);
}

TEST(XmlWriterTest, EncodingNamesAndChoices)
{
    EXPECT_STREQ("", Atf::xmlEncodingName(1));
    EXPECT_STREQ("BIN", Atf::xmlEncodingName(2));
    EXPECT_STREQ("QP", Atf::xmlEncodingName(3));
    EXPECT_STREQ("UNKNOWN", Atf::xmlEncodingName(0));
    EXPECT_EQ(Atf::xmlEncodingAscii, Atf::xmlChooseEncoding(nullptr, 0));
    EXPECT_EQ(Atf::xmlEncodingBin, Atf::xmlChooseEncoding(reinterpret_cast<const uint8_t*>("\x80"), 1));
    EXPECT_EQ(Atf::xmlEncodingQp, Atf::xmlChooseEncoding(reinterpret_cast<const uint8_t*>("\x80xxx"), 4));
    EXPECT_EQ(Atf::xmlEncodingBin, Atf::xmlChooseEncoding(reinterpret_cast<const uint8_t*>("\x80\x80xx"), 4));
}

TEST(XmlWriterTest, EscapeLeavesOtherTextUntouched)
{
    PString plain("plain text");
    const char* before = plain.c_str();
    Atf::xmlEscape(plain);
    EXPECT_EQ(before, plain.c_str());
    PString mixed("a&b");
    Atf::xmlEscape(mixed);
    EXPECT_STREQ("a&amp;b", mixed.c_str());
}

TEST(XmlWriterTest, MasksUserNamesAndPasswordsByNameInAnyCase)
{
    for (const char* name : {"user", "uid", "userid", "username", "pwd", "passwd", "password", "Password", "USERID"})
        EXPECT_TRUE(Atf::xmlIsMaskedName(name)) << name;
    for (const char* name : {"users", "pass", "id", ""})
        EXPECT_FALSE(Atf::xmlIsMaskedName(name)) << name;

    PString out;
    Atf::xmlComposeString("Password", "secret-value", out);
    EXPECT_EQ(std::string::npos, std::string(out.c_str()).find("secret"));
    PString again;
    Atf::xmlComposeString("password", "secret-value", again);
    EXPECT_EQ(std::string(out.c_str()).substr(10, 12), std::string(again.c_str()).substr(10, 12));
    EXPECT_EQ(std::string("<password>") + std::string(out.c_str()).substr(10, 12) + "</password>", again.c_str());
    PString users;
    Atf::xmlComposeString("users", "secret-value", users);
    EXPECT_STREQ("<users>secret-value</users>", users.c_str());
}

TEST(XmlWriterTest, MaskKeepsLengthsAndIsPrintable)
{
    struct Row
    {
        const char* value;
        size_t minLength;
        size_t maxLength;
    };
    const Row rows[] = {{"", 0, 0}, {"a", 0, 3}, {"ab", 0, 3}, {"abc", 3, 3}, {"0123456789abcdef0123456789abcdefXYZ", 35, 35}};
    for (const Row& row : rows) {
        PString mask;
        Atf::xmlMaskValue(row.value, strlen(row.value), mask);
        EXPECT_GE(mask.length(), row.minLength) << row.value;
        EXPECT_LE(mask.length(), row.maxLength) << row.value;
        for (const char* p = mask.c_str(); *p; ++p)
            EXPECT_TRUE((*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9')) << row.value;
        PString again;
        Atf::xmlMaskValue(row.value, strlen(row.value), again);
        EXPECT_EQ(mask, again);
    }
    PString a, b;
    Atf::xmlMaskValue("password1", 9, a);
    Atf::xmlMaskValue("password2", 9, b);
    EXPECT_NE(a, b);
}
}
