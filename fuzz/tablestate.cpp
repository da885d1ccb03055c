// The table protocol's power-card messages, hand events, effect payloads, published table state
// and pupil entries from a peer, each through the validating read (with and without a validator)
// and through parseMsg, and any table message through the dispatcher by protocol and id. What
// parseMsg read is traced, composed and read again, and must equal itself.
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzzthin.h"
#include "protocols/viruv/pupil_protocols_thin.h"
#include "protocols/viruv/tableclientprotocols_thin_dispatch.h"
#include "protocols/viruv/tableclientprotocols_thin_power.h"
#include "protocols/viruv/tableclientprotocols_thin_publ.h"
#include "protocols/viruv/tableclientprotocols_thin_subscr.h"

namespace
{
using namespace TableClientProtocols;

template <class T>
void readAgain(const T& first)
{
    PString trace;
    first.toTraceString(trace);
    CommMsgBody body;
    try {
        first.composeMsg(body);
    } catch (const PAssert& e) {
        // Compose refuses what its reader would read otherwise; a parse never gives such a value.
        fprintf(stderr, "compose refused what was read: %s (%s)\n", trace.c_str(), e.message());
        abort();
    }
    CommMsgParser parser(body);
    T second;
    second.parseMsg(parser);
    if (!second.equals(first)) {
        fprintf(stderr, "read again differs: %s\n", trace.c_str());
        abort();
    }
}

template <class T>
constexpr FuzzThinRead readValue = &fuzzThinRead<T, &readAgain<T>>;

// A byte choosing the protocol name, the message id, then the message's body.
void dispatch(CommMsgParser& parser, AtfValidator* validator, bool)
{
    static const char* const protocols[] = {"player", "publication", "Player", ""};
    uint8_t protocol;
    uint32_t msgId;
    parser.parseBYTE(protocol).parseUINT32(msgId);
    PString report;
    validateTableMessage(protocols[protocol % std::size(protocols)], msgId, parser, validator, report);
}

const FuzzThinRead reads[] = {
    dispatch,
    readValue<Protocol_MSG_TABLE_SUBSCR_MOVETOPOT>,
    readValue<Protocol_MSG_TABLE_SUBSCR_DEALPLAYERCARDS>,
    readValue<Protocol_MSG_TABLE_SUBSCR_MESSAGE>,
    readValue<Protocol_MSG_TABLE_SUBSCR_I18N_MESSAGE>,
    readValue<Protocol_MSG_TABLE_SUBSCR_POWER_PLAY>,
    readValue<Protocol_MSG_TABLE_SUBSCR_POT_DISTRIBUTION>,
    readValue<Protocol_MSG_TABLE_SUBSCR_ANIMATION>,
    readValue<Protocol_MSG_TABLE_POWER_CHOOSE_POWER_SLOTS>,
    readValue<Protocol_MSG_TABLE_POWER_POSSESSION>,
    readValue<Protocol_MSG_TABLE_POWER_STATUS_UPDATE>,
    readValue<Protocol_MSG_TABLE_POWER_CARD_PLAY>,
    readValue<Protocol_MSG_TABLE_POWER_CARD_PRESELECT>,
    readValue<Protocol_MSG_TABLE_POWER_REDRAW_REPLY>,
    readValue<Protocol_MSG_TABLE_POWER_CHANGE_FUTURE>,
    readValue<Protocol_MSG_TABLE_POWER_SABOTAGE_TRAPPED_CARDS>,
    readValue<Protocol_MSG_TABLE_POWER_PRIVATE_EFFECT>,
    readValue<Protocol_MSG_TABLE_POWER_DARK_BET>,
    readValue<PotWinnersInfo>,
    readValue<PowerCardsInfo>,
    readValue<IndexedPlayerCards>,
    readValue<CardChoiceStep>,
    readValue<BoardLayoutCards>,
    readValue<ChipsReturnList>,
    readValue<ChaosCards>,
    readValue<TableEventRecord>,
    readValue<PublTableInfo>,
    readValue<PublHand>,
    readValue<PublPots>,
    readValue<PublSeat>,
    readValue<PublUser>,
    readValue<PublPlayerCards>,
    readValue<PublAllBoards>,
    readValue<PublPowerPlayerCards>,
    readValue<PublPowerSettings>,
    readValue<PublBoardCardChanges>,
    readValue<PublVisibility>,
    readValue<PublPowerStatus>,
    readValue<PublPowerCards>,
    readValue<PublPowerParam>,
    readValue<PupilGameInfo>,
    readValue<PupilCounts>,
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzThinInput(data, size, reads);
}
