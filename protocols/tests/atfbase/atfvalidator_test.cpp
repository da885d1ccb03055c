#include "protocols/atfvalidator.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "protocols/tests/atfbase/atftestbytes.h"
#include "protocols/tests/atfbase/recordingvalidator.h"

namespace
{
TEST(AtfValidatorTest, ChecksThrowTheLimitTextsUnlessTheValidatorAccepts)
{
    struct Case
    {
        const char* name;
        std::function<void(AtfValidator*)> check;
        const char* text;
    };
    const Case cases[] = {
        {"AboveMax", [](AtfValidator* v) { AtfValidator::checkMax("MSG_TABLE_LOGIN", "user", 21, 20, v, "t.h", 12); },
         "MSG_TABLE_LOGIN.user 21 is greater than max value 20 {t.h line 12}"},
        {"BelowMin", [](AtfValidator* v) { AtfValidator::checkMin("M", "f", -5, -4, v, "t.h", 3); },
         "M.f -5 is less than min value -4 {t.h line 3}"},
        {"OutOfRange", [](AtfValidator* v) { AtfValidator::checkRange("MSG_TABLE_SIT2", "autoRebuyOpt", -1, 0, 100, v, "g.h", 7); },
         "MSG_TABLE_SIT2.autoRebuyOpt -1 is not in range [0,100] {g.h line 7}"},
        {"AtMaxPasses", [](AtfValidator* v) { AtfValidator::checkMax("M", "f", 20, 20, v, "t.h", 1); }, ""},
        {"RangeEdgesPass", [](AtfValidator* v) { AtfValidator::checkRange("M", "f", 0, 0, 0, v, "t.h", 1); }, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorText([&] { c.check(nullptr); }), c.text);
        RecordingValidator refusing;
        EXPECT_EQ(errorText([&] { c.check(&refusing); }), c.text);
        EXPECT_EQ(refusing.reports.size(), 1u) << "a checked field is reported once";
        RecordingValidator accepting;
        accepting.acceptValues = true;
        EXPECT_EQ(errorText([&] { c.check(&accepting); }), "");
    }
}

TEST(AtfValidatorTest, ReportsGoToTheirOperationUnderTheDottedPath)
{
    RecordingValidator v;
    AtfValidator::reportInt("MSG", "seat", -1, &v, "f.h", 9);
    AtfValidator::reportUint64("MSG.inner", "mask", UINT64_MAX, &v, "f.h", 10);
    AtfValidator::reportInt("MSG", "seat", 1, nullptr, "f.h", 9);
    EXPECT_EQ(v.reports, (std::vector<std::string>{"MSG.seat=-1", "MSG.inner.mask=u:18446744073709551615"}));
    EXPECT_EQ(v.lastFile, "f.h");
    EXPECT_EQ(v.lastLine, 10);

    const std::string longName(300, 'n');
    AtfValidator::reportInt(longName.c_str(), "f", 1, &v, "f.h", 1);
    EXPECT_EQ(v.reports.back(), longName + ".f=1");
}

TEST(AtfValidatorTest, NestedBodyIsWalkedInPlaceAndOverrunsAreCaught)
{
    const CommMsgBody body = bodyOf({9, 0xFF, 0, 0, 0, 3, 1, 2, 3, 4});
    CommMsgParser outer(body);
    outer.skip(1);
    AtfNestedBodyParser sub(outer);
    AtfValidator::openNestedBody(sub, outer);
    EXPECT_EQ(outer._shift(), 1u);
    EXPECT_EQ(sub.start, 6u);
    EXPECT_EQ(sub.end, 9u);
    EXPECT_EQ(sub._shift(), 6u);
    uint32_t v;
    sub.parseUINT32(v);
    EXPECT_EQ(errorText([&] { AtfValidator::insufficientSpaceText("M.f", sub, 9, "g.h", 4); }),
              "M.f  parse error: insufficient space: msgbody size=3, absolute shift=10, expected max shift=9 {g.h line 4}");
    sub.skipBack(2);
    EXPECT_EQ(errorText([&] { AtfValidator::insufficientSpaceText("M.f", sub, 9, "g.h", 4); }), "");
    PString report;
    AtfValidator::appendUnparsedBytes(report, "M.f", sub);
    EXPECT_STREQ(report.c_str(), "M.f (1 bytes) ");

    const CommMsgBody noMarker = bodyOf({1, 0, 0, 0, 0});
    CommMsgParser bad(noMarker);
    AtfNestedBodyParser badSub(bad);
    EXPECT_THROW(AtfValidator::openNestedBody(badSub, bad), PParserError);
}

TEST(AtfValidatorTest, ReportStopsGrowingAtItsCap)
{
    const CommMsgBody body = bodyOf({1, 2, 3});
    CommMsgParser parser(body);
    PString report;
    AtfValidator::appendUnparsedBytes(report, "MSG_TABLE_LOGIN", parser);
    EXPECT_STREQ(report.c_str(), "MSG_TABLE_LOGIN (3 bytes) ");
    EXPECT_EQ(report.length(), 26u);

    std::string full(AtfValidator::maxReportLength - 1, 'r');
    full += 'x';
    report.assign(full.c_str());
    AtfValidator::appendUnparsedBytes(report, "M", parser);
    EXPECT_EQ(report.length(), AtfValidator::maxReportLength + 3);
    EXPECT_TRUE(PString::endsWith(report.c_str(), "x...", 4));
    AtfValidator::appendUnparsedBytes(report, "M", parser);
    EXPECT_EQ(report.length(), AtfValidator::maxReportLength + 3);

    full.resize(AtfValidator::maxReportLength - 1);
    report.assign(full.c_str());
    AtfValidator::appendUnparsedBytes(report, "MSG", parser);
    EXPECT_EQ(report.length(), AtfValidator::maxReportLength - 1 + 14) << "one entry may pass the cap";
}
}
