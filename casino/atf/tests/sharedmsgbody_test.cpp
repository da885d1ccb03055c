#include "casino/atf/sharedmsgbody.h"

#include <gtest/gtest.h>

#include <functional>

#include "plib/plog.h"
#include "plib/tests/plogtestutil.h"
#include "protocols/tests/atfbase/atftestbytes.h"

namespace
{
TEST(SharedMsgBody, CopiesShareOneBodyMadeOnFirstUse)
{
    Atf::SharedMsgBody a;
    Atf::SharedMsgBody b;
    EXPECT_TRUE(a.equals(b));
    EXPECT_TRUE(a.equals(Atf::SharedMsgBody(CommMsgBody())));
    a.clear();
    EXPECT_EQ(&a.body(), &b.body()) << "clear makes no body";

    Atf::SharedMsgBody copy = a;
    copy.composeINT32(5);
    EXPECT_EQ(contentOf(a.body()), Bytes{}) << "a had no body when it was copied";
    Atf::SharedMsgBody shared = copy;
    shared.composeBYTE(1);
    EXPECT_EQ(contentOf(copy.body()), (Bytes{0, 0, 0, 5, 1}));
    shared = CommMsgBody();
    EXPECT_EQ(contentOf(copy.body()), Bytes{}) << "assigning a body changes what every holder sees";
}

TEST(SharedMsgBody, ForwardedOperationsAndRefusals)
{
    Atf::SharedMsgBody v;
    v.composeUINT16(1).composeString("a").composeINT64(-1);
    EXPECT_EQ(contentOf(v.body()), (Bytes{0, 1, 'a', 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    v.copyFromAfterPrefix(v.body());
    EXPECT_EQ(contentOf(v.body()), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})) << "drops 4 bytes";
    v.dropFront(6);
    EXPECT_EQ(contentOf(v.body()), (Bytes{0xFF, 0xFF}));

    CommMsgBody& own = const_cast<CommMsgBody&>(v.body());
    CommMsgParser ownParser(own);
    const std::string refused = "Assertion failed: , file casino/atf/UserDefStructs";
    for (const auto& attempt : std::initializer_list<std::function<void()>>{
             [&] { v.composeMsg(own); },
             [&] { v.parseMsg(ownParser); },
             [&] { v.composeMsgBody(own); },
             [&] { v.composeMsgBodyAfterPrefix(own); },
             [&] { v.appendContent(own); },
             [&] { v.appendContentAfterPrefix(own); },
             [&] { v.appendParserRest(ownParser); },
         })
        EXPECT_EQ(errorText(attempt).substr(0, refused.size()), refused);
    EXPECT_EQ(contentOf(v.body()), (Bytes{0xFF, 0xFF})) << "a refused operation changes nothing";

    CommMsgBody out;
    v.composeMsg(out);
    EXPECT_EQ(contentOf(out), (Bytes{0xFF, 0, 0, 0, 2, 0xFF, 0xFF}));
    Atf::SharedMsgBody read;
    CommMsgParser parser(out);
    read.parseMsg(parser);
    EXPECT_TRUE(read.equals(v));
    CommMsgParser bounded(out);
    EXPECT_NE(errorText([&] { read.parseMsg(bounded, 1, "f"); }), "");
}

TEST(SharedMsgBody, OnlyAWrapperDestroyedWhileHeldLogs)
{
    LogTestDir dir;
    const std::string path = dir.path("shared.log");
    PLogInit(new PLogFile(path.c_str(), 0));
    {
        Atf::SharedMsgBody v;
        v.composeBYTE(1);
        Atf::SharedMsgBody copy = v;
    }
    {
        Atf::_RefWrap<CommMsgBody> held(std::make_unique<CommMsgBody>());
        held.count = 2;
    }
    PLogDestroy();
    const std::string log = readFile(path);
    EXPECT_EQ(log.find("PError: deleting an object with reference count"), log.rfind("PError")) << log;
    EXPECT_NE(log.find("PError: deleting an object with reference count 2"), std::string::npos) << log;
}
}
