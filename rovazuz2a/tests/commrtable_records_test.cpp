#include <set>

#include <gtest/gtest.h>

#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/tests/commrtabletestaccess.h"

namespace
{
using Access = CommRoutingTableTest;
using Table = CommRoutingTable;

TEST(CommRoutingTableRecords, SubscriptionsAreKeyedByTheirThreeNames)
{
    struct Row
    {
        const char* name;
        Table::_SubscrKey a;
        Table::_SubscrKey b;
        bool aFirst;
        bool bFirst;
    };
    const Row rows[] = {
        {"different channels are distinct", {"srv", "obj", "a"}, {"srv", "obj", "b"}, true, false},
        {"same names are one entry", {"srv", "obj", "a"}, {"srv", "obj", "a"}, false, false},
        {"server decides first", {"a", "z", "z"}, {"b", "a", "a"}, true, false},
        {"then the object", {"s", "b", "a"}, {"s", "a", "z"}, false, true},
        {"byte order, not letter case", {"S", "o", "c"}, {"s", "o", "c"}, true, false},
    };
    Table::_SubscrSetCmpName less;
    for (const Row& row : rows) {
        EXPECT_EQ(less(&row.a, &row.b), row.aFirst) << row.name;
        EXPECT_EQ(less(&row.b, &row.a), row.bFirst) << row.name;
        std::set<const Table::_SubscrKey*, Table::_SubscrSetCmpName> set{&row.a, &row.b};
        EXPECT_EQ(set.size(), row.aFirst || row.bFirst ? 2u : 1u) << row.name;
    }
}

// The sanitizer's leak check and double-free check see whether every record goes exactly once.
TEST(CommRoutingTableRecords, DestructionFreesEveryRecordOnce)
{
    Table table;
    auto* outbound = new Table::_PhysConn();
    outbound->address = "wyxtcp0://host:1";
    Access::addOutbound(table, outbound);
    Table::_PhysConn* local = table.createIncomingPhysConn("wyxlocal://", nullptr);
    Access::addServerObject(table, "lobby", local); // reachable from two containers

    auto* conn = new Table::_Conn();
    conn->physCli = local;
    conn->physSrv = outbound;
    conn->request.composeUINT32(7);
    EXPECT_NE(Access::addConn(table, conn), 0u);

    auto* subscr = new Table::_Subscr();
    subscr->server = "srv";
    auto* leaf = new Table::_SubscrLeaf();
    leaf->request.composeString("stored request");
    Access::addSubscr(table, subscr, leaf);
    Access::addSubscrLight(table, new Table::_SubscrLight(), new Table::_SubscrLightLeaf());
}
} // namespace
