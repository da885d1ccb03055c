#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "commextlib/commextedbmemail.h"
#include "commextlib/tests/commextedbmemailtest.h"
#include "plib/pclock.h"
#include "plib/perror.h"

namespace
{
const std::string gz("\x1f\x8b\0\1", 4);

// Two text parts, a text and a nameless binary attachment, one recipient of each kind and one of a
// kind the compact forms leave out.
CommExtEdbmEmail compactRecord()
{
    CommExtEdbmEmail r;
    r.from = address(3, "F <f@x>", "f@x");
    r.recipients = {address(0, "a@x", "a@x"), address(1, "c@x", "c@x"), address(2, "b@x", "b@x"),
                    address(3, "s@x", "s@x")};
    r.subject = "S";
    r.textParts = {textPart(0, "text/plain", "utf-8", "t1", 5), textPart(1, "text/html", "", "h")};
    r.attachments = {attachment(0, "text/csv", "t.csv", "a,b", true), attachment(1, "application/x-gzip", "", gz, false)};
    r.attachments[1].charset = "";
    return r;
}

Wire compactHead()
{
    return Wire().str("f@x").str("a@x").str("cc:c@x").str("bcc:b@x").str("").str("S");
}

TEST(CommExtEdbmFormsTest, CompactFormsLayout)
{
    const CommExtEdbmEmail r = compactRecord();
    struct Row
    {
        int form;
        std::string bytes;
    };
    const Row rows[] = {
        {1, compactHead()
                .str("t1")
                .byte(3)
                .byte(0).str("text/html").str("").str("h")
                .byte(1).str("text/csv").str("t.csv").str("a,b")
                .byte(255).str("application/x-gzip").str("").block(gz)
                .bytes},
        {2, compactHead()
                .str("utf-8").str("t1")
                .byte(3)
                .byte(0).str("text/html").str("").str("").str("h")
                .byte(1).str("text/csv").str("t.csv").str("us-ascii").str("a,b")
                .byte(255).str("application/x-gzip").str("").str("").block(gz)
                .bytes},
        {3, compactHead()
                .str("utf-8").u32(5).str("t1")
                .byte(3)
                .byte(0).str("text/html").str("").str("").u32(0).str("h")
                .byte(1).str("text/csv").str("t.csv").str("us-ascii").str("a,b")
                .byte(255).str("application/x-gzip").str("").str("").block(gz)
                .bytes},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.form);
        EXPECT_EQ(composed([&](CommMsgBody& b) {
                      if (row.form == 1)
                          r.composeCompact1(b);
                      else if (row.form == 2)
                          r.composeCompact2(b);
                      else
                          r.composeCompact3(b);
                  }),
                  row.bytes);
    }
}

TEST(CommExtEdbmFormsTest, CompactFormThreeOfAnEmptyMail)
{
    CommExtEdbmEmail r;
    r.subject = "S";
    EXPECT_EQ(composed([&](CommMsgBody& b) { r.composeCompact3(b); }),
              Wire().str("").str("").str("S").str("").u32(0).str("").byte(0).bytes);
}

TEST(CommExtEdbmFormsTest, CompactFormsTwoAndThreeReadBackWhatTheyWrote)
{
    for (int form : {2, 3}) {
        SCOPED_TRACE(form);
        const CommExtEdbmEmail r = compactRecord();
        CommMsgBody body;
        form == 2 ? r.composeCompact2(body) : r.composeCompact3(body);
        CommExtEdbmEmail back;
        back.auxTextA = "kept";
        CommMsgParser parser(body);
        form == 2 ? back.parseCompact2(parser) : back.parseCompact3(parser);
        EXPECT_TRUE(parser.parseEnded());
        EXPECT_EQ(back.flags, 0x10u | 0x40 | 0x3700);
        EXPECT_STREQ(back.from.addr.c_str(), "f@x");
        EXPECT_EQ(back.from.kind, 3u);
        ASSERT_EQ(back.recipients.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(back.recipients[i].kind, r.recipients[i].kind);
            EXPECT_EQ(back.recipients[i].addr, r.recipients[i].addr);
        }
        EXPECT_STREQ(back.subject.c_str(), "S");
        ASSERT_EQ(back.textParts.size(), 2u);
        EXPECT_STREQ(back.textParts[0].text.c_str(), "t1");
        EXPECT_STREQ(back.textParts[0].charset.c_str(), "utf-8");
        EXPECT_EQ(back.textParts[0].mailFlags, form == 3 ? 5u : 0u);
        EXPECT_EQ(back.textParts[0].flags, form == 3 ? 0x1Fu : 0xFu);
        EXPECT_STREQ(back.textParts[1].contentType.c_str(), "text/html");
        EXPECT_STREQ(back.textParts[1].charset.c_str(), "us-ascii");
        EXPECT_EQ(back.textParts[1].index, 1u);
        ASSERT_EQ(back.attachments.size(), 2u);
        EXPECT_TRUE(back.attachments[0].isText);
        EXPECT_EQ(bytesOf(back.attachments[0].data), "a,b");
        EXPECT_EQ(back.attachments[0].flags, 0x1Fu);
        EXPECT_FALSE(back.attachments[1].isText);
        EXPECT_EQ(bytesOf(back.attachments[1].data), gz);
        EXPECT_EQ(back.attachments[1].flags, 0x17u);
        EXPECT_STREQ(back.attachments[1].charset.c_str(), "us-ascii");
        EXPECT_EQ(back.attachments[1].index, 1u);
        EXPECT_EQ(back.attachmentCount, 2u);
        EXPECT_EQ(back.auxNumberA, 8u);
        EXPECT_EQ(back.auxNumberB, 2u);
        EXPECT_EQ(back.auxNumberE, 1u);
        EXPECT_STREQ(back.auxTextA.c_str(), "kept");
        EXPECT_EQ(back.auxByte, 0);
    }
}

TEST(CommExtEdbmFormsTest, CompactReadingOfAnEmptyFirstTextAndOfTheTail)
{
    const std::string head = Wire().str("F <f@x>").str("cc:c1@x, c2@x").str("x@y z@w").str("").str("S").str("").str("").bytes;
    const std::string entries = Wire().byte(1).byte(0).str("text/html").str("").str("").str("h").bytes;
    struct Row
    {
        const char* name;
        std::string tail;
        const char* auxTextA;
        const char* auxTextC;
        uint32_t bits;
        uint8_t auxByte;
    };
    const Row rows[] = {{"NoTail", "", "", "", 0, 0},
                        {"FullTail", Wire().str("A").str("C").byte(7).bytes, "A", "C", 0x80 | 0x20000, 7},
                        {"EmptyTexts", Wire().str("").str("").bytes, "", "", 0, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CommMsgBody body = bodyOf(head + entries + row.tail);
        CommExtEdbmEmail r;
        CommMsgParser parser(body);
        r.parseCompact2(parser);
        ASSERT_EQ(r.textParts.size(), 1u);
        EXPECT_STREQ(r.textParts[0].contentType.c_str(), "text/html");
        EXPECT_EQ(r.textParts[0].index, 0u);
        ASSERT_EQ(r.recipients.size(), 4u);
        EXPECT_EQ(r.recipients[1].kind, 1u);
        EXPECT_STREQ(r.recipients[1].addr.c_str(), "c2@x");
        EXPECT_EQ(r.recipients[3].kind, 0u);
        EXPECT_STREQ(r.from.text.c_str(), "F <f@x>");
        EXPECT_STREQ(r.auxTextA.c_str(), row.auxTextA);
        EXPECT_STREQ(r.auxTextC.c_str(), row.auxTextC);
        EXPECT_EQ(r.flags & (0x80 | 0x20000), row.bits);
        EXPECT_EQ(r.auxByte, row.auxByte);
    }
}

TEST(CommExtEdbmFormsTest, CompactEntryOfUnknownTypeIsAnAssertion)
{
    const CommMsgBody body = bodyOf(Wire().str("f@x").str("").str("S").str("").str("").byte(1).byte(2).bytes);
    CommExtEdbmEmail r;
    CommMsgParser parser(body);
    EXPECT_THROW(r.parseCompact2(parser), PAssert);
}

TEST(CommExtEdbmFormsTest, CompactFormRefusesMoreEntriesThanItsCountByteHolds)
{
    CommExtEdbmEmail r;
    r.textParts.push_back(textPart(0, "text/plain", "", "first"));
    for (int i = 0; i < 255; ++i)
        r.attachments.push_back(attachment(i, "text/plain", "", "x", true));
    CommMsgBody fits;
    r.composeCompact1(fits);
    r.attachments.push_back(attachment(255, "text/plain", "", "x", true));
    CommMsgBody body;
    EXPECT_THROW(r.composeCompact1(body), PInternalError);
    EXPECT_THROW(r.composeCompact2(body), PInternalError);
    EXPECT_EQ(body._size(), 0u);
}

TEST(CommExtEdbmFormsTest, SummaryLayout)
{
    CommExtEdbmEmail r;
    r.flags = CommExtEdbmEmail::hasId;
    r.id = 5;
    r.auxTextC = "c";
    r.subject = "S";
    r.auxNumberA = 1;
    r.auxNumberE = 2;
    r.attachmentCount = 3;
    r.auxNumberB = 4;
    r.mailTime = CommSrvTime{2026, 1, 2, 3, 4, 5, 6};
    r.createdTime = CommSrvTime{2026, 2, 3, 4, 5, 6, 0};
    r.auxTextA = "a";
    r.from = address(3, "F", "f@x");
    CommExtEdbmEmail::Address bare;
    bare.flags = 0x9; // kind and address only
    bare.kind = 1;
    bare.addr = "b@x";
    bare.text = "not written";
    bare.auxTextA = "not written";
    r.recipients = {bare};
    r.numbers = {7};
    const auto entry = [](Wire w, const char* text, const char* addr, uint32_t kind) {
        return w.str(text).str(addr).u32(0).str("").u32(kind).str("").str("").u32(0).u32(0);
    };
    const Wire head = Wire().u32(5).str("c").str("S").u32(1).u32(2).u32(3).u32(4).time(r.mailTime).time(r.createdTime).str("a");
    EXPECT_EQ(composed([&](CommMsgBody& b) { r.composeSummary(b); }),
              entry(Wire(head).u32(1), "b@x", "b@x", 1).u32(1).u32(7).bytes);
    r.flags |= CommExtEdbmEmail::hasFrom;
    EXPECT_EQ(composed([&](CommMsgBody& b) { r.composeSummary(b); }),
              entry(entry(Wire(head).u32(2), "F", "f@x", 3), "b@x", "b@x", 1).u32(1).u32(7).bytes);

    r.textParts = {textPart(0, "text/plain", "utf-8", "t", 9)};
    CommExtEdbmEmail::Stamp stamp;
    stamp.time = CommSrvTime{2026, 3, 4, 5, 6, 7, 1};
    stamp.textA = "A";
    stamp.textB = "B";
    r.stamps = {stamp};
    r.attachments = {attachment(0, "text/csv", "n", "12345", true), attachment(1, "x/y", "m", "12", false)};
    r.attachments[1].flags |= 0x20;
    r.attachments[1].auxNumber = 1000;
    const std::string parts = Wire()
                                  .u32(1).u32(0).str("text/plain").str("utf-8").u32(9).byte(0).str("t")
                                  .u32(1).str("B").time(stamp.time).str("A")
                                  .u32(2).u32(0).str("text/csv").str("us-ascii").str("n").u32(5)
                                  .u32(1).str("x/y").str("us-ascii").str("m").u32(1000)
                                  .bytes;
    EXPECT_EQ(composed([&](CommMsgBody& b) { r.composeSummaryWithParts(b); }),
              composed([&](CommMsgBody& b) { r.composeSummary(b); }) + parts);
}

TEST(CommExtEdbmFormsTest, SummaryWithoutIdIsAnAssertion)
{
    CommExtEdbmEmail r;
    CommMsgBody body;
    EXPECT_THROW(r.composeSummary(body), PAssert);
}

TEST(CommExtEdbmFormsTest, SubmitFormFillsTheRecord)
{
    PFakeClock clock;
    const CommMsgBody body = bodyOf(Wire()
                                        .u32(42).str("c").str("Subj").str("Me <ME@x>")
                                        .u32(2).str("A <a@x>").u32(0).str("b@x").u32(2)
                                        .u32(1).str("text/plain").str("utf-8").u32(3).block(std::string("hi\0rest", 7))
                                        .u32(1).str("x/y").str("").str("n").block(gz)
                                        .u32(1).u32(8).u32(9)
                                        .bytes);
    for (uint8_t flag : {0, 1}) {
        SCOPED_TRACE(int(flag));
        CommExtEdbmEmail r;
        r.flags = 0xFFFFFFFF;
        CommMsgParser parser(body);
        r.parseSubmit(parser, flag);
        EXPECT_TRUE(parser.parseEnded());
        EXPECT_EQ(r.flags, 0x1u | 0x2 | 0x4 | 0x10 | 0x40 | 0x100 | 0x200 | 0x400 | 0x1000 | 0x2000 | 0x20000);
        EXPECT_EQ(r.id, 42u);
        EXPECT_EQ(r.auxNumberA, flag ? 2u : 8u);
        EXPECT_EQ(r.auxNumberB, flag + 2u);
        EXPECT_STREQ(r.from.addr.c_str(), "me@x");
        ASSERT_EQ(r.recipients.size(), 2u);
        EXPECT_EQ(r.recipients[1].kind, 2u);
        EXPECT_EQ(r.recipients[1].flags, 0xDu);
        ASSERT_EQ(r.textParts.size(), 1u);
        EXPECT_STREQ(r.textParts[0].text.c_str(), "hi");
        EXPECT_EQ(r.textParts[0].flags, 0x1Fu);
        ASSERT_EQ(r.attachments.size(), 1u);
        EXPECT_EQ(r.attachments[0].flags, 0x1Fu);
        EXPECT_EQ(bytesOf(r.attachments[0].data), gz);
        ASSERT_EQ(r.attachmentRefs.size(), 1u);
        EXPECT_EQ(r.attachmentRefs[0].b, 9u);
        EXPECT_EQ(r.attachmentCount, 2u);
    }
}

TEST(CommExtEdbmFormsTest, FilteredFormLeavesOutEncryptedText)
{
    CommExtEdbmEmail r;
    r.id = 3;
    r.from = address(3, "F", "f@x");
    CommExtEdbmEmail::Address to = address(0, "T", "t@x");
    to.auxBool = true;
    r.recipients = {to};
    r.subject = "S";
    r.textParts = {textPart(0, "KR_special/Encrypted", "", "secret")};
    r.attachments = {attachment(0, "x/y", "n", "ab", false)};
    const Wire head = Wire().u32(3).str("F").str("f@x").u32(1).u32(0).str("T").str("t@x").byte(1).str("S");
    const std::string tail = Wire().u32(1).str("us-ascii").str("x/y").str("n").block("ab").bytes;
    for (bool withoutText : {false, true}) {
        SCOPED_TRACE(withoutText);
        EXPECT_EQ(composed([&](CommMsgBody& b) { r.composeFiltered(b, withoutText); }), Wire(head).u32(0).bytes + tail);
    }
    CommExtEdbmEmail::TextPart binary;
    binary.binary = true;
    binary.contentType = "text/plain";
    binary.charset = "c";
    binary.mailFlags = 4;
    memcpy(binary.data.alloc(4), "ab\0c", 4);
    r.textParts.push_back(std::move(binary));
    EXPECT_EQ(composed([&](CommMsgBody& b) { r.composeFiltered(b, false); }),
              Wire(head).u32(1).str("c").str("text/plain").u32(4).str("ab").bytes + tail);
}

TEST(CommExtEdbmFormsTest, CopyFormReadsAsTheFullForm)
{
    CommExtEdbmEmail r = sampleRecord();
    r.attachments.push_back(attachment(1500, "x/y", "stored", "", false));
    r.attachments.push_back(attachment(3, "x/y", "private", "p", false));
    r.attachments.back().flags |= CommExtEdbmEmail::attachmentNotCopied;
    r.textParts[1].index = 1001;
    CommMsgBody body;
    r.composeCopy(body, "tb", "tc", 600, "ta", {0, 1001, 2});
    CommExtEdbmEmail copy;
    CommMsgParser parser(body);
    copy.parse(parser);
    EXPECT_TRUE(parser.parseEnded());
    EXPECT_EQ(copy.flags, (r.flags & ~0x14000u) | 0x1 | 0x80 | 0x200 | 0x400 | 0x2000 | 0x8000 | 0x20000);
    EXPECT_EQ(copy.id, 600u);
    EXPECT_STREQ(copy.auxTextA.c_str(), "ta");
    EXPECT_STREQ(copy.auxTextB.c_str(), "tb");
    EXPECT_STREQ(copy.auxTextC.c_str(), "tc");
    EXPECT_EQ(copy.auxNumberA, 1u);
    EXPECT_EQ(copy.auxNumberB, 1u);
    EXPECT_EQ(copy.auxNumberC, 13u);
    EXPECT_EQ(copy.auxNumberE, 1u);
    EXPECT_EQ(copy.errorCode, 0u);
    EXPECT_TRUE(copy.rawText.isEmpty());
    ASSERT_EQ(copy.recipients.size(), 3u); // the Bcc recipient is left out
    for (const CommExtEdbmEmail::Address& a : copy.recipients)
        EXPECT_NE(a.kind, 2u);
    ASSERT_EQ(copy.textParts.size(), 3u);
    EXPECT_EQ(copy.textParts[1].flags, 1u); // stored elsewhere: a reference only
    EXPECT_EQ(copy.textParts[1].index, 1001u);
    EXPECT_STREQ(copy.textParts[0].text.c_str(), "hello");
    ASSERT_EQ(copy.attachments.size(), 3u);
    EXPECT_EQ(copy.attachments[2].flags, 1u);
    EXPECT_EQ(copy.attachments[2].index, 1500u);
    EXPECT_TRUE(copy.stamps.empty());
    EXPECT_TRUE(copy.headers.empty());
}

TEST(CommExtEdbmFormsTest, CopyFormLayout)
{
    CommExtEdbmEmail r;
    r.flags = CommExtEdbmEmail::hasFrom | CommExtEdbmEmail::hasSubject | CommExtEdbmEmail::hasErrorCode |
              CommExtEdbmEmail::hasRawText;
    r.rawText = "left out";
    r.errorCode = 1;
    r.from = address(3, "F", "f@x");
    r.subject = "S";
    r.recipients = {address(0, "a@x", "a@x"), address(2, "b@x", "b@x")};
    r.textParts = {textPart(0, "text/plain", "", "t")};
    r.attachments = {attachment(1200, "x/y", "n", "", false)};
    EXPECT_EQ(composed([&](CommMsgBody& b) { r.composeCopy(b, "B", "C", 9, "A", {}); }),
              Wire()
                  .u32(0x2A6D1)
                  .u32(9)
                  .address(3, "F", "f@x")
                  .str("S")
                  .str("A")
                  .u32(1).u32(1).u32(1)
                  .str("B")
                  .str("C")
                  .u32(1).address(0, "a@x", "a@x")
                  .u32(1).u32(0xF).u32(0).str("text/plain").str("").byte(0).str("t")
                  .u32(1).u32(1).u32(1200)
                  .u32(0).u32(0)
                  .bytes);
}

TEST(CommExtEdbmFormsTest, CopyFormTakesPartIndexesFromTheMapOnlyWhenItFits)
{
    CommExtEdbmEmail r;
    r.textParts = {textPart(0, "text/plain", "", "a"), textPart(1, "text/plain", "", "b")};
    for (const auto& [map, first, second] : {std::tuple{std::vector<uint32_t>{7, 8}, 7u, 8u},
                                            std::tuple{std::vector<uint32_t>{7}, 0u, 1u}}) {
        CommMsgBody body;
        r.composeCopy(body, "", "", 1, "", map);
        CommExtEdbmEmail copy;
        CommMsgParser parser(body);
        copy.parse(parser);
        ASSERT_EQ(copy.textParts.size(), 2u);
        EXPECT_EQ(copy.textParts[0].index, first);
        EXPECT_EQ(copy.textParts[1].index, second);
    }
    r.attachments = {attachment(0, "x/y", "", "", false)};
    r.attachments[0].flags = 0x10;
    CommMsgBody body;
    EXPECT_THROW(r.composeCopy(body, "", "", 1, "", {}), PAssert);
}
} // namespace
