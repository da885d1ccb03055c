#include "protocols/atfgenerated/brandimgs_thin.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "protocols/tests/atfbase/atftestbytes.h"
#include "protocols/tests/atfbase/recordingvalidator.h"

namespace
{
using namespace BrandImgsThin;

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
    r.avatars = std::move(avatars);
    return r;
}

BrandImages list(std::vector<BrandImage> records)
{
    BrandImages l;
    l.images = std::move(records);
    return l;
}

TEST(BrandImgsThinTest, EveryClassRoundTrips)
{
    expectRoundTrip(avatar(1, 42), "{avatarGameType=1,imageId=42}");
    EXPECT_EQ(composed(avatar(1, 42)), (Bytes{0xFF, 0, 0, 0, 6, 0, 1, 0, 0, 0, 0x2A}));
    expectRoundTrip(record(1, 5, {avatar(1, 9), avatar(0, 3)}),
                    "{brand=1,imageId=5,avatars=[{avatarGameType=1,imageId=9},{avatarGameType=0,imageId=3}]}");
    EXPECT_EQ(composed(record(1, 5, {avatar(1, 9)})).size(), 17u + 11u);
    expectRoundTrip(list({record(1, 5), record(64, 6)}),
                    "{images=[{brand=1,imageId=5,avatars=[]},{brand=64,imageId=6,avatars=[]}]}");
    EXPECT_EQ(composed(list({})), (Bytes{0xFF, 0, 0, 0, 4, 0, 0, 0, 0}));
}

TEST(BrandImgsThinTest, RecordMayEndAfterItsImageId)
{
    const CommMsgBody body = bodyOf({0xFF, 0, 0, 0, 8, 0, 0, 0, 1, 0, 0, 0, 5});
    CommMsgParser parser(body);
    BrandImage r = record(7, 7, {avatar(0, 1)});
    r.parseMsg(parser);
    EXPECT_TRUE(r.equals(record(1, 5, {avatar(0, 1)}))) << "fields after the end mark keep their values";
    RecordingValidator validator;
    PString report;
    CommMsgParser check(body);
    BrandImage::validateBody(check, &validator, "p", report);
    EXPECT_EQ(validator.reports, (std::vector<std::string>{"p.brand=1", "p.imageId=5"}));
    EXPECT_TRUE(report.isEmpty());

    Bytes extra = composed(record(1, 5, {avatar(1, 9)}));
    extra.insert(extra.end(), {7, 7});
    write_u32_be(extra.data() + 1, static_cast<uint32_t>(extra.size() - 5));
    const CommMsgBody extraBody = bodyOf(extra);
    CommMsgParser extraParser(extraBody);
    r.parseMsg(extraParser);
    EXPECT_TRUE(r.equals(record(1, 5, {avatar(1, 9)})));
    CommMsgParser extraCheck(extraBody);
    BrandImage::validateBody(extraCheck, &validator, "p", report);
    EXPECT_STREQ(report.c_str(), "p (2 bytes) ");
    EXPECT_EQ(validator.reports.back(), "p.avatars=1");
}

TEST(BrandImgsThinTest, GameTypeAboveOneFailsOnlyTheValidatingRead)
{
    for (int16_t gameType : {int16_t{2}, int16_t{-1}})
    {
        const CommMsgBody body = bodyOf(composed(list({record(1, 0, {avatar(gameType, 3)})})));
        CommMsgParser parser(body);
        BrandImages parsed;
        parsed.parseMsg(parser);
        EXPECT_EQ(parsed.images[0].avatars[0].avatarGameType, gameType);
        PString report;
        CommMsgParser check(body);
        const std::string text = errorText([&] { BrandImages::validateBody(check, nullptr, "seat.brandImages", report); });
        if (gameType == 2)
        {
            EXPECT_EQ(beforePlace(text), "seat.brandImages.images.avatars.avatarGameType 2 is greater than max value 1");
            EXPECT_NE(text.find("protocols/atfgenerated/brandimgs_thin.h line "), std::string::npos);
        }
        else
            EXPECT_EQ(text, "");
    }
}

TEST(BrandImgsThinTest, ListOperations)
{
    BrandImages l;
    l.setBrandImage(64, 6);
    l.addAvatarImage(1, 1, 9);
    l.addAvatarImage(64, 0, 2);
    l.setBrandImage(1, 5);
    EXPECT_EQ(l.size(), 2u);
    EXPECT_TRUE(l.equals(list({record(64, 6, {avatar(0, 2)}), record(1, 5, {avatar(1, 9)})})));
    BrandImages other;
    l.swap(other);
    EXPECT_EQ(l.size(), 0u);
    EXPECT_EQ(other.size(), 2u);
}

TEST(BrandImgsThinTest, ComposeFiltered)
{
    struct Case
    {
        const char* name;
        BrandImages input;
        bool keepAll;
        uint32_t imageId;
        BrandImages expected;
    };
    const Case cases[] = {
        {"EmptyListWithImage", list({}), true, 7, list({record(1, 7)})},
        {"EmptyListWithoutImage", list({}), true, 0, list({})},
        {"KeepAllSendsTheList", list({record(3, 4)}), true, 7, list({record(3, 4)})},
        {"FilteredKeepsBrand64AndAvatars", list({record(1, 5, {avatar(1, 9)}), record(64, 6)}), false, 0,
         list({record(64, 6), record(1, 0, {avatar(1, 9)})})},
        {"FilteredEmptyList", list({}), false, 7, list({})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CommMsgBody body;
        c.input.composeFiltered(c.keepAll, c.imageId, body);
        EXPECT_EQ(contentOf(body), composed(c.expected));
    }
}
}
