#include "casino/atf/xmlreader.h"

#include <gtest/gtest.h>

#include <string>

#include "casino/atf/xmlwriter.h"
#include "plib/perror.h"
#include "plib/tests/plogtestutil.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
std::string bytesOf(const PBlock& text)
{
    return std::string(reinterpret_cast<const char*>(text.ptr()), text.size());
}

struct ElementCase
{
    const char* name;
    const char* xml;
    bool ok;
    const char* element;
    std::string text; // decoded content and its zero byte
    const char* type;
};

using namespace std::string_literals;

const ElementCase elementCases[] = {
    {"Plain", "<a>1</a>", true, "a", "1\0"s, ""},
    {"Bin", "<s ec='BIN'> 61 09 62 </s>", true, "s", "a\tb\0"s, ""},
    {"BinLowerCase", "<s ec='BIN'>0a0B</s>", true, "s", "\n\x0B\0"s, ""},
    {"BinLoneDigit", "<s ec='BIN'> 6 </s>", false, "s", "", ""},
    {"BinOtherCharacter", "<s ec='BIN'>6g</s>", false, "s", "", ""},
    {"Qp", "<s ec='QP'>hello=09world</s>", true, "s", "hello\tworld\0"s, ""},
    {"QpCut", "<s ec='QP'>=4</s>", false, "s", "", ""},
    {"QpNotHex", "<s ec='QP'>=4x</s>", false, "s", "", ""},
    {"QpEntities", "<s ec='QP'>a&lt;=3D</s>", true, "s", "a<=\0"s, ""},
    {"AsciiNamed", "<s ec='ASCII'>x</s>", true, "s", "x\0"s, ""},
    {"UnknownEncodingReadAsIs", "<s ec='ZZ'>=4</s>", true, "s", "=4\0"s, ""},
    {"Entities", "<s>a&lt;b&amp;c&x;</s>", true, "s", "a<b&c&x;\0"s, ""},
    {"ChildrenKeptRaw", "<n><n>1</n></n>", true, "n", "<n>1</n>\0"s, ""},
    {"ChildrenEntitiesUntouched", "<n><a>&lt;</a></n>", true, "n", "<a>&lt;</a>\0"s, ""},
    {"EmptyElementTag", "<e/>", true, "e", "\0"s, ""},
    {"EmptyElementTagWithAttribute", "<e a='1'/>", true, "e", "\0"s, ""},
    {"EmptyContent", "<e></e>", true, "e", "\0"s, ""},
    {"CommentBefore", "<!-- note --><a>1</a>", true, "a", "1\0"s, ""},
    {"CommentInside", "<a>1<!-- x -->2</a>", true, "a", "12\0"s, ""},
    {"TypeCode", "<a t='7'>5</a>", true, "a", "5\0"s, "INT32"},
    {"TypeEmpty", "<a t=''>5</a>", true, "a", "5\0"s, "PString"},
    {"TypeName", "<a type='CommMsgBody'>5</a>", true, "a", "5\0"s, "CommMsgBody"},
    {"TypeWithPrefix", "<a xsi:type='m'>5</a>", true, "a", "5\0"s, "CommMsgBody"},
    {"LengthEqual", "<a len='3'>abc</a>", true, "a", "abc\0"s, ""},
    {"LengthWithZero", "<a len='4'>abc</a>", true, "a", "abc\0"s, ""},
    {"LengthShort", "<a len='2'>abc</a>", false, "a", "", ""},
    {"NestedSameNameCounted", "<a><a/><a>x</a></a><b/>", true, "a", "<a/><a>x</a>\0"s, ""},
    {"EndTagWithBlankIsText", "<a>x</a ></a>", true, "a", "x</a >\0"s, ""},
    {"Unterminated", "<a>1", false, "", "", ""},
    {"Nothing", "  text only ", false, "", "", ""},
    {"DeclarationNeverEnds", "<?xml version='1.0'?><a>1</a>", false, "", "", ""},
};

class XmlElementTest : public testing::TestWithParam<ElementCase>
{
};

TEST_P(XmlElementTest, ReadsTheElement)
{
    const char* cursor = GetParam().xml;
    PString name, type;
    PBlock text;
    ASSERT_EQ(GetParam().ok, Atf::xmlReadElement(cursor, name, text, type));
    if (!GetParam().ok)
        return;
    EXPECT_STREQ(GetParam().element, name.c_str());
    EXPECT_EQ(GetParam().text, bytesOf(text));
    EXPECT_STREQ(GetParam().type, type.c_str());
}

INSTANTIATE_TEST_SUITE_P(Elements, XmlElementTest, testing::ValuesIn(elementCases),
                         [](const testing::TestParamInfo<ElementCase>& info) { return std::string(info.param.name); });

TEST(XmlReaderTest, ReadsElementsOneAfterAnother)
{
    const char* xml = "<a>1</a><b>x</b>";
    const char* cursor = xml;
    PString name, type;
    PBlock text;
    ASSERT_TRUE(Atf::xmlReadElement(cursor, name, text, type));
    EXPECT_STREQ("a", name.c_str());
    ASSERT_TRUE(Atf::xmlReadElement(cursor, name, text, type));
    EXPECT_STREQ("b", name.c_str());
    EXPECT_EQ("x\0"s, bytesOf(text));
    EXPECT_FALSE(Atf::xmlReadElement(cursor, name, text, type));
    EXPECT_EQ(xml + strlen(xml), cursor);
}

TEST(XmlReaderTest, HandsBackTheAttributesInOrder)
{
    const char* cursor = "<e a='1' b = \"x&lt;y\" c=plain d=/>";
    PString name, type;
    PBlock text;
    Atf::XmlPairs attributes;
    ASSERT_TRUE(Atf::xmlReadElement(cursor, name, text, type, &attributes));
    ASSERT_EQ(4u, attributes.size());
    const char* expected[][2] = {{"a", "1"}, {"b", "x<y"}, {"c", "plain"}, {"d", ""}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_STREQ(expected[i][0], attributes[i].first.c_str());
        EXPECT_STREQ(expected[i][1], attributes[i].second.c_str());
    }
}

TEST(XmlReaderTest, RefusesBrokenContractsByAssertion)
{
    PString name, type;
    PBlock text;
    const char* badType = "<a t='3'>5</a>";
    EXPECT_THROW(Atf::xmlReadElement(badType, name, text, type), PAssert);
    const char* encodedChildren = "<a ec='BIN'><b/></a>";
    EXPECT_THROW(Atf::xmlReadElement(encodedChildren, name, text, type), PAssert);
    const char* declaration = "  <?xml version='1.0'";
    EXPECT_THROW(Atf::skipXmlDeclaration(declaration), PAssert);
}

TEST(XmlReaderTest, DeclarationIsSkippedFirst)
{
    const char* cursor = " <?xml version='1.0'?><a>1</a>";
    Atf::skipXmlDeclaration(cursor);
    PString name, type;
    PBlock text;
    ASSERT_TRUE(Atf::xmlReadElement(cursor, name, text, type));
    EXPECT_STREQ("a", name.c_str());
}

TEST(XmlReaderTest, FindsStringsByPath)
{
    struct Row
    {
        const char* path;
        bool found;
        const char* text;
    };
    const char* xml = "<message><msgid>5</msgid><struct><x><y>7</y></x></struct></message>";
    const Row rows[] = {
        {"/message/msgid", true, "5"},  {"message//msgid/", true, "5"}, {"/message/none", false, ""},
        {"/message/struct/x/y", true, "7"}, {"", false, ""},            {"///", false, ""},
        {"/message/struct/x", true, "<y>7</y>"},
    };
    for (const Row& row : rows) {
        PString out;
        EXPECT_EQ(row.found, Atf::xmlFindString(row.path, xml, out)) << row.path;
        EXPECT_STREQ(row.text, out.c_str()) << row.path;
    }
}

TEST(XmlReaderTest, FindStringStopsAtAnElementHoldingAZeroByte)
{
    const char* xml = "<message><z ec='BIN'> 00 </z><msgid>5</msgid></message>";
    PString out;
    EXPECT_FALSE(Atf::xmlFindString("/message/msgid", xml, out));
}

TEST(XmlReaderTest, FindsBodiesByPath)
{
    const char* xml = "<message><body t='s'>x</body><body ec='BIN'> 00 01 </body></message>";
    CommMsgBody body;
    ASSERT_TRUE(Atf::xmlFindMsgBody("/message/body/", xml, body));
    ASSERT_EQ(2u, body._size());
    EXPECT_EQ(0, body._readPtr()[0]);
    EXPECT_EQ(1, body._readPtr()[1]);
    EXPECT_FALSE(Atf::xmlFindMsgBody("/message/none", xml, body));
    EXPECT_FALSE(Atf::xmlFindMsgBody("/b/", "<b>x</b>", body));
    CommMsgBody top;
    ASSERT_TRUE(Atf::xmlFindMsgBody("bb", "<bb ec='QP'>a=00</bb>", top));
    EXPECT_EQ(2u, top._size());
}

TEST(XmlReaderTest, SrvTimeReadsBackWhatTheWriterWrote)
{
    const CommSrvTime t{2024, 1, 2, 3, 4, 5, 2};
    PString xml;
    Atf::xmlComposeSrvTime("t", t, xml);
    const char* cursor = xml.c_str();
    PString name, type;
    PBlock text;
    ASSERT_TRUE(Atf::xmlReadElement(cursor, name, text, type));
    CommSrvTime back;
    ASSERT_TRUE(Atf::xmlParseSrvTime(text, back));
    EXPECT_EQ(0, memcmp(&t, &back, sizeof t));

    struct Row
    {
        const char* children;
        bool ok;
    };
    const Row rows[] = {
        {"<year t='BYTE'>2024</year>", false},
        {"<year t='UINT16'>2024</year><wday t='1'>3</wday>", true},
        {"<month t='UINT16'>1</month>", false},
        {"<other>1</other>", false},
    };
    for (const Row& row : rows) {
        PBlock children;
        memcpy(children._realloc(strlen(row.children) + 1), row.children, strlen(row.children) + 1);
        CommSrvTime parsed;
        EXPECT_EQ(row.ok, Atf::xmlParseSrvTime(children, parsed)) << row.children;
    }
}

TEST(XmlReaderTest, WriterFormsReadBackByteForByte)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string samples[] = {"", "plain", "a\tb", "hello\tworld", "a=b<c>&'\"", all, std::string(1000, '\x01')};
    for (const std::string& sample : samples) {
        PBlock block;
        if (!sample.empty())
            memcpy(block._realloc(sample.size()), sample.data(), sample.size());
        PString xml;
        Atf::xmlComposePBlock("b", block, xml);
        const char* cursor = xml.c_str();
        PString name, type;
        PBlock text;
        ASSERT_TRUE(Atf::xmlReadElement(cursor, name, text, type)) << xml.c_str();
        PBlock back;
        ASSERT_TRUE(Atf::xmlTextToBlock(text, back));
        EXPECT_EQ(sample, std::string(reinterpret_cast<const char*>(back.ptr()), back.size()));
    }
}

TEST(XmlReaderTest, AssignStringTellsWhetherItCut)
{
    PBlock whole;
    memcpy(whole._realloc(3), "ab\0", 3);
    PString s;
    EXPECT_TRUE(Atf::xmlAssignString(whole, s));
    EXPECT_STREQ("ab", s.c_str());
    PBlock cut;
    memcpy(cut._realloc(4), "a\0b\0", 4);
    EXPECT_FALSE(Atf::xmlAssignString(cut, s));
    EXPECT_STREQ("a", s.c_str());
    PBlock noZero;
    memcpy(noZero._realloc(2), "ab", 2);
    PBlock out;
    EXPECT_FALSE(Atf::xmlTextToBlock(noZero, out));
}

TEST(XmlReaderTest, DecodesToABody)
{
    CommMsgBody body;
    ASSERT_TRUE(Atf::xmlDecodeToMsgBody(" 41 42 ", Atf::xmlEncodingBin, body));
    EXPECT_EQ(2u, body._size());
    EXPECT_FALSE(Atf::xmlDecodeToMsgBody("4", Atf::xmlEncodingBin, body));
}

TEST(XmlReaderTest, ReadsTheMessageFields)
{
    Atf::XmlPairs fields;
    ASSERT_TRUE(Atf::xmlReadMessageFields(
        "<message><msgid>5</msgid><struct><a>1</a></struct><type>MSG</type><body>x</body></message>", fields));
    ASSERT_EQ(2u, fields.size());
    EXPECT_STREQ("msgid", fields[0].first.c_str());
    EXPECT_STREQ("5", fields[0].second.c_str());
    EXPECT_STREQ("type", fields[1].first.c_str());
    EXPECT_STREQ("MSG", fields[1].second.c_str());
    EXPECT_FALSE(Atf::xmlReadMessageFields("<msg><a>1</a></msg>", fields));
}

TEST(XmlReaderTest, ReaderFindsOnlyMessageElements)
{
    Atf::MsgStringXmlReader reader(PString("<a>1</a>\n<message><msgid>5</msgid></message>\n"));
    PString text;
    ASSERT_NE(nullptr, reader.readMessageElement(text));
    EXPECT_STREQ("<message><msgid>5</msgid></message>", text.c_str());
    EXPECT_EQ(2, reader.getLine());
    EXPECT_EQ(nullptr, reader.readMessageElement(text));
}

TEST(XmlReaderTest, NumericReferencesRoundTrip)
{
    PString text("a\x01\x13\x14~\x7F\xFF");
    Atf::xmlEncodeNumericRefs(text);
    EXPECT_STREQ("a&#x1;&#x13;\x14~&#x7F;&#xFF;", text.c_str());
    Atf::xmlDecodeNumericRefs(text);
    EXPECT_STREQ("a\x01\x13\x14~\x7F\xFF", text.c_str());

    PString decimal("&#65;&#256;&#x41&#;x");
    Atf::xmlDecodeNumericRefs(decimal);
    EXPECT_STREQ("A&#x41&#;x", decimal.c_str());
    for (const char* bad : {"&#0;", "&#257;", "&#x99999999999;"}) {
        PString s(bad);
        EXPECT_THROW(Atf::xmlDecodeNumericRefs(s), PAssert) << bad;
    }
}

class XmlFileReaderTest : public testing::Test
{
protected:
    LogTestDir dir;
};

TEST_F(XmlFileReaderTest, ReadsElementsThatStraddleRefills)
{
    std::string xml = "<?xml version='1.0'?>\n";
    std::string expected[40];
    for (int i = 0; i < 40; ++i) {
        // Elements of growing size, comments and nested elements of the same name, so that
        // patterns and content cross the 512-byte buffer at every position.
        PString element;
        const std::string content(static_cast<size_t>(i * 37), static_cast<char>('a' + i % 26));
        Atf::xmlComposeString("item", content.c_str(), element);
        expected[i] = "<entry>" + std::string(element.c_str()) + "<entry/></entry>";
        xml += "<!-- comment " + std::to_string(i) + " -->\n<entry>" + element.c_str() + "<!-- -->" + "<entry/></entry>\n";
    }
    writeFile(dir.path("messages.xml"), xml);

    Atf::MsgFileXmlReader reader(dir.path("messages.xml").c_str());
    reader.skipXmlDeclaration();
    PString name, text;
    for (int i = 0; i < 40; ++i) {
        ASSERT_NE(nullptr, reader.nextElement(name, text)) << i;
        EXPECT_STREQ("entry", name.c_str());
        EXPECT_EQ(expected[i], text.c_str()) << i;
    }
    EXPECT_EQ(nullptr, reader.nextElement(name, text));
    EXPECT_EQ(static_cast<int32_t>(xml.size()), reader.getConsumed());
    EXPECT_EQ(82, reader.getLine());
}

TEST_F(XmlFileReaderTest, MissingFileIsReportedAndGivesNoElement)
{
    testing::internal::CaptureStdout();
    Atf::MsgFileXmlReader reader(dir.path("missing.xml").c_str());
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ("cannot open input msg file : " + dir.path("missing.xml") + "\n", printed);
    PString name, text;
    EXPECT_EQ(nullptr, reader.nextElement(name, text));
}
}
