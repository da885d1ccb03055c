#include "rovazuz2a/commguardnull.h"

#include <gtest/gtest.h>

#include "plib/perror.h"

#include "rovazuz2a/tests/commguardtestlink.h"
#include "rovazuz2a/tests/openssltool.h"

using namespace std::string_literals;

namespace {

const std::string guardIds = fromHex("55667788" "11223344" "0A0B0C0E"); // peer, this, session + 1

CommMsgBody bodyOf(const std::string& bytes)
{
    CommMsgBody b;
    if (!bytes.empty())
        memcpy(b._append(bytes.size()), bytes.data(), bytes.size());
    return b;
}

std::string msgBodyBytes(const std::string& content)
{
    CommMsgBody b;
    b.composeMsgBody(bodyOf(content));
    return GuardTestLink::bytesOf(b);
}

struct NullExchangeCase
{
    const char* name;
    std::string extra;     // the client factory's extra body
    uint16_t authCode;     // the server hook's answer
    std::string authReply; // the hook's reply body
    GuardTestLink::Outcome outcome;
};

class CommGuardNullExchange : public testing::TestWithParam<NullExchangeCase>
{
};

TEST_P(CommGuardNullExchange, RunsTheExchangeAsOnTheWire)
{
    const NullExchangeCase& c = GetParam();
    CommClientNullGuardFactory factory;
    factory.setExtraBody(bodyOf(c.extra));
    CommServerNullGuardFactory serverFactory;
    GuardTestLink link(factory, {&serverFactory});
    link.authCode = c.authCode;
    link.authText = "denied";
    link.authReply = bodyOf(c.authReply);

    EXPECT_EQ(link.run(), c.outcome);
    EXPECT_EQ(link.offeredNames, std::vector<std::string>{"NULL"});
    EXPECT_EQ(link.guardRequest, guardIds + (c.extra.empty() ? "" : msgBodyBytes(c.extra)));
    EXPECT_EQ(link.hookType, "NULL");
    EXPECT_EQ(link.hookUser, "");
    EXPECT_EQ(GuardTestLink::bytesOf(link.hookBody), c.extra);
    if (c.outcome == GuardTestLink::connected) {
        EXPECT_EQ(GuardTestLink::bytesOf(link.connectedBody), c.authReply);
    } else {
        EXPECT_EQ(link.refusalCode, c.authCode);
        EXPECT_EQ(link.refusalText, "denied");
    }
    EXPECT_FALSE(link.isAuthenticating());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommGuardNullExchange,
    testing::Values(NullExchangeCase{"EmptyExtraIsTwelveBytes", "", 0, "", GuardTestLink::connected},
                    NullExchangeCase{"ExtraBodyTravelsAsMsgBody", "\x01\x02x", 0, "", GuardTestLink::connected},
                    NullExchangeCase{"GrantBodyReachesConnected", "", 0, std::string("\x00\x07", 2),
                                     GuardTestLink::connected},
                    NullExchangeCase{"HookRefusal", "e", 9, "", GuardTestLink::refused}),
    [](const auto& info) { return info.param.name; });

// A client that offers more than the NULL factory serves, as derived factories may.
class OfferingFactory : public CommClientNullGuardFactory
{
public:
    explicit OfferingFactory(std::vector<const char*> names_) : names(std::move(names_)) {}
    void composeGuardNames(CommMsgBody& msg) const override
    {
        for (const char* n : names)
            msg.composeString(n);
    }

private:
    std::vector<const char*> names;
};

TEST(CommGuardNull, ServerPicksNullAmongOfferedNames)
{
    OfferingFactory offerBoth({"PPWD", "NULL"});
    GuardTestLink both(offerBoth, {&CommServerNullGuardFactory::instance()});
    EXPECT_EQ(both.run(), GuardTestLink::connected);
    EXPECT_STREQ(both.serverGuard->getName(), "NULL");

    OfferingFactory offerPwd({"PPWD"});
    GuardTestLink none(offerPwd, {&CommServerNullGuardFactory::instance()});
    EXPECT_EQ(none.run(), GuardTestLink::noGuard);
}

TEST(CommGuardNull, ServesOnlyItsNameAndOneRoundTrip)
{
    CommClientNullGuardFactory& factory = CommClientNullGuardFactory::instance();
    auto auth = factory.createAuth();
    EXPECT_THROW(factory.createGuard("NULL", nullptr), PAssert);
    auto guard = factory.createGuard("NULL", auth.get());
    CommMsgBody in;
    CommMsgParser p(in);
    EXPECT_TRUE(guard->processGranted(p));
    EXPECT_TRUE(guard->isPassThrough());
    EXPECT_FALSE(guard->hasSessionKey());
}

TEST(CommGuardNull, PassThroughAndWrapPutTheSameBytesOnTheWire)
{
    auto guard = CommClientNullGuardFactory::instance().createGuard(
        "NULL", CommClientNullGuardFactory::instance().createAuth().get());
    const std::string user = "user message\0with zero"s;
    CommMsgBody body = bodyOf(user);

    CommMsgBody passThrough = bodyOf(user);
    uint8_t* prefix = passThrough._createPrefix(16);
    write_u32_be(prefix, 1);
    write_u32_be(prefix + 4, 2);
    write_u32_be(prefix + 8, 3);
    write_u32_be(prefix + 12, static_cast<uint32_t>(user.size()));

    CommMsgBody wrapped;
    wrapped.composeUINT32(1).composeUINT32(2).composeUINT32(3);
    guard->wrapUserMsg(wrapped, body);
    EXPECT_EQ(GuardTestLink::bytesOf(wrapped), GuardTestLink::bytesOf(passThrough));

    CommMsgBody restored = bodyOf("old content");
    CommMsgParser p(wrapped);
    p.skip(12);
    guard->unwrapUserMsg(restored, p);
    EXPECT_EQ(GuardTestLink::bytesOf(restored), user);
    EXPECT_TRUE(p.parseEnded());
}

TEST(CommGuardNull, BlocksAreCopiedWithoutSessionKey)
{
    CommServerNullGuard server;
    auto client = CommClientNullGuardFactory::instance().createGuard(
        "NULL", CommClientNullGuardFactory::instance().createAuth().get());
    PBlock block;
    client->encryptBlock(bodyOf("abc"), block);
    CommMsgBody back = bodyOf("x");
    server.decryptBlock(block.ptr(), block.size(), back);
    EXPECT_EQ(GuardTestLink::bytesOf(back), "xabc");
}

TEST(CommGuardNull, ServerPostsOnlyWhileAuthenticating)
{
    CommServerNullGuard unattached;
    EXPECT_THROW(unattached.sendAuthResult(0, "", nullptr), PAssert);

    CommClientNullGuardFactory factory;
    CommServerNullGuardFactory serverFactory;
    GuardTestLink link(factory, {&serverFactory});
    ASSERT_EQ(link.run(), GuardTestLink::connected);
    EXPECT_THROW(link.serverGuard->sendAuthResult(0, "", nullptr), PAssert);
}

} // namespace
