#include "protocols/atfgenerated/brandimgs.h"

#include <gtest/gtest.h>

#include <string>

#include "casino/atf/tests/fullpatterntest.h"
#include "protocols/tests/atfbase/atftestbytes.h"
#include "protocols/tests/atfbase/recordingvalidator.h"

namespace
{
AvatarImage avatar(int16_t gameType, uint32_t imageId)
{
    AvatarImage a;
    a.avatarGameType = gameType;
    a.imageId = imageId;
    return a;
}

BrandImage record(uint32_t brand, uint32_t imageId, std::vector<AvatarImage> avatars = {})
{
    BrandImage r;
    r.brand = brand;
    r.imageId = imageId;
    r.avatars.assign(avatars.begin(), avatars.end());
    return r;
}

BrandImages list(std::vector<BrandImage> records)
{
    BrandImages l;
    l.images.assign(records.begin(), records.end());
    return l;
}

TEST(BrandImgs, EveryClassRoundTripsThroughEveryForm)
{
    expectFullRoundTrip(avatar(1, 42), "{avatarGameType=1,imageId=42}", "{\"avatarGameType\":1,\"imageId\":42}");
    EXPECT_EQ(composed(avatar(1, 42)), (Bytes{0xFF, 0, 0, 0, 6, 0, 1, 0, 0, 0, 0x2A}));
    expectFullRoundTrip(record(1, 5, {avatar(1, 9), avatar(-1, 3)}),
                        "{brand=1,imageId=5,avatars=[{avatarGameType=1,imageId=9},{avatarGameType=-1,imageId=3}]}",
                        "{\"brand\":1,\"imageId\":5,\"avatars\":[{\"avatarGameType\":1,\"imageId\":9},"
                        "{\"avatarGameType\":-1,\"imageId\":3}]}");
    EXPECT_EQ(composed(record(1, 5, {avatar(1, 9)})).size(), 17u + 11u);
    expectFullRoundTrip(list({record(1, 5), record(64, 6)}),
                        "{images=[{brand=1,imageId=5,avatars=[]},{brand=64,imageId=6,avatars=[]}]}",
                        "{\"images\":[{\"brand\":1,\"imageId\":5,\"avatars\":[]},{\"brand\":64,\"imageId\":6,\"avatars\":[]}]}");
    EXPECT_EQ(composed(list({})), (Bytes{0xFF, 0, 0, 0, 4, 0, 0, 0, 0}));
    EXPECT_EQ(xmlOf(record(1, 5, {avatar(1, 9)})),
              "<r><brand>1</brand><imageId>5</imageId><avatars><vi><avatarGameType>1</avatarGameType>"
              "<imageId>9</imageId></vi></avatars></r>");
}

TEST(BrandImgs, JsonReadsOfTheRecords)
{
    const struct
    {
        const char* json;
        const char* error;
        size_t avatars;
    } rows[] = {
        {"{\"brand\":1,\"imageId\":5}", "", 0},
        {"{\"brand\":1,\"imageId\":5,\"x\":1}", "json failed to parse field 'avatars'!", 0},
        {"{\"brand\":1}", "json failed to parse field 'imageId'!", 0},
        {"{\"brand\":1,\"imageId\":5,\"avatars\":[\"a\":{\"avatarGameType\":1,\"imageId\":9}]}",
         "array member must not be a name:value pair -- 'a' : '{avatarGameType=1,imageId=9}'", 0},
        {"{\"brand\":1,\"imageId\":5,\"avatars\":[{\"avatarGameType\":1,\"imageId\":9}]}", "", 1},
    };
    for (const auto& row : rows)
    {
        BrandImage r;
        EXPECT_EQ(errorText([&] { r.parseFromJSONString(PString(row.json)); }), row.error) << row.json;
        EXPECT_EQ(r.avatars.size(), row.avatars) << row.json;
    }
}

TEST(BrandImgs, ValidatingReadReportsThePathsInOrderAndRejectsGameTypesAboveOne)
{
    const CommMsgBody body = bodyOf(composed(list({record(1, 5, {avatar(1, 9)}), record(64, 6)})));
    CommMsgParser parser(body);
    RecordingValidator validator;
    PString report;
    BrandImages::validateBody(parser, &validator, "p", report);
    EXPECT_EQ(validator.reports,
              (std::vector<std::string>{"p.images.brand=1", "p.images.imageId=5", "p.images.avatars.avatarGameType=1",
                                        "p.images.avatars.imageId=9", "p.images.avatars=1", "p.images.brand=64",
                                        "p.images.imageId=6", "p.images.avatars=0", "p.images=2"}));
    EXPECT_TRUE(report.isEmpty());

    const CommMsgBody bad = bodyOf(composed(avatar(2, 1)));
    CommMsgParser badParser(bad);
    EXPECT_NE(errorText([&] { AvatarImage::validateBody(badParser, nullptr, "p", report); }), "");
    AvatarImage parsed;
    CommMsgParser plain(bad);
    parsed.parseMsg(plain);
    EXPECT_EQ(parsed.avatarGameType, 2) << "only the validating read has the limit";
}

TEST(BrandImgs, RecordingValidatorOverAJsonTextGetsThePathsInOrder)
{
    const std::string json = jsonOf(list({record(1, 5, {avatar(1, 9)}), record(64, 6)}));
    RecordingValidator validator;
    PString report;
    BrandImages::validateJson(json.c_str(), &validator, "p", report);
    EXPECT_EQ(validator.reports,
              (std::vector<std::string>{"p.images.brand=1", "p.images.imageId=5", "p.images.avatars.avatarGameType=1",
                                        "p.images.avatars.imageId=9", "p.images.avatars=1", "p.images.brand=64",
                                        "p.images.imageId=6", "p.images.avatars=0", "p.images=2"}));
    EXPECT_TRUE(report.isEmpty()) << report.c_str();
    EXPECT_NE(errorText([&] { AvatarImage::validateJson("{\"avatarGameType\":2,\"imageId\":1}", nullptr, "p", report); }),
              "");
}

TEST(BrandImgs, RecordMayEndAfterItsImageIdAndExtraBytesAreOnlyReported)
{
    const CommMsgBody shortBody = bodyOf({0xFF, 0, 0, 0, 8, 0, 0, 0, 1, 0, 0, 0, 5});
    CommMsgParser parser(shortBody);
    BrandImage r;
    r.parseMsg(parser);
    EXPECT_TRUE(r.equals(record(1, 5)));

    Bytes extra = composed(record(1, 5, {avatar(1, 9)}));
    extra.insert(extra.end(), {7, 7});
    write_u32_be(extra.data() + 1, static_cast<uint32_t>(extra.size() - 5));
    const CommMsgBody extraBody = bodyOf(extra);
    CommMsgParser extraParser(extraBody);
    r.parseMsg(extraParser);
    EXPECT_TRUE(r.equals(record(1, 5, {avatar(1, 9)})));
    PString report;
    CommMsgParser check(extraBody);
    BrandImage::validateBody(check, nullptr, "p", report);
    EXPECT_STREQ(report.c_str(), "p (2 bytes) ");
}

TEST(BrandImgs, ListOperationsWorkOnTheFullVariant)
{
    const BrandImages l = list({record(1, 5, {avatar(1, 9)}), record(64, 6)});
    CommMsgBody body;
    l.composeFiltered(false, 0, body);
    EXPECT_EQ(contentOf(body), composed(list({record(64, 6), record(1, 0, {avatar(1, 9)})})));
    CommMsgBody one;
    list({}).composeFiltered(true, 7, one);
    EXPECT_EQ(contentOf(one), composed(list({record(1, 7)})));
}
}
