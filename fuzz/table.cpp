// The table protocol's player messages and structures from a peer: each through the validating
// read (with and without a validator) and through parseMsg. What parseMsg read is traced and
// composed; composing the parse of those bytes gives them again. Compose may refuse (PAssert) a
// value that its reader would read otherwise, such as a long action option that the short form
// cannot carry.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzzthin.h"
#include "protocols/viruv/tableclientprotocols_thin.h"

namespace
{
using namespace TableClientProtocols;

bool composeRefused(const PAssert& e)
{
    return fuzzRaisedIn(e, "thinatfuserdefstructs.h") || fuzzRaisedIn(e, "tableclientprotocols_thin.cpp");
}

template <class T>
void readBack(const T& first)
{
    PString trace;
    first.toTraceString(trace);
    CommMsgBody once;
    try {
        first.composeMsg(once);
    } catch (const PAssert& e) {
        if (composeRefused(e))
            return;
        throw;
    }
    CommMsgParser parser(once);
    T second;
    second.parseMsg(parser);
    CommMsgBody twice;
    second.composeMsg(twice);
    if (once._size() != twice._size() ||
        (once._size() && memcmp(once._readPtr(), twice._readPtr(), once._size()) != 0)) {
        fprintf(stderr, "composed again differs: %s\n", trace.c_str());
        abort();
    }
}

template <class T>
constexpr FuzzThinRead readValue = &fuzzThinRead<T, &readBack<T>>;

const FuzzThinRead reads[] = {
    readValue<Protocol_MSG_TABLE_LOGIN>,
    readValue<Protocol_MSG_TABLE_LOGIN_REPLY>,
    readValue<Protocol_MSG_TABLE_LOGOUT>,
    readValue<Protocol_MSG_TABLE_LOGOUT_REPLY>,
    readValue<Protocol_MSG_TABLE_SIT1>,
    readValue<Protocol_MSG_TABLE_SIT1_REPLY>,
    readValue<Protocol_MSG_TABLE_SIT2>,
    readValue<Protocol_MSG_TABLE_SIT2_REPLY>,
    readValue<Protocol_MSG_TABLE_FORCE_SITOUT>,
    readValue<Protocol_MSG_TABLE_TIMEBANK>,
    readValue<Protocol_MSG_TABLE_WARNING_BELL>,
    readValue<Protocol_MSG_TABLE_REQUESTACTION>,
    readValue<Protocol_MSG_TABLE_ADVANCED_BET>,
    readValue<Protocol_MSG_TABLE_PLAYERCARDS>,
    readValue<Protocol_MSG_TABLE_PLAYERCARDS_DRAWSETS>,
    readValue<Protocol_MSG_TABLE_FOLDCARDS>,
    readValue<Protocol_MSG_TABLE_HAND_RANK>,
    readValue<Protocol_MSG_TABLE_STATISTIC>,
    readValue<Protocol_MSG_TABLE_ADDCHIPS>,
    readValue<Protocol_MSG_TABLE_ADDCHIPS_REPLY>,
    readValue<Protocol_MSG_TABLE_ADDCHIPS_AUTO_REPLY>,
    readValue<Protocol_MSG_TABLE_REBUYCHIPS>,
    readValue<Protocol_MSG_TABLE_REBUYCHIPS_REPLY>,
    readValue<Protocol_MSG_TABLE_ADDONCHIPS>,
    readValue<Protocol_MSG_TABLE_ADDONCHIPS_REPLY>,
    readValue<Protocol_MSG_TABLE_CHAT2>,
    readValue<Protocol_MSG_TABLE_CHAT2_REPLY>,
    readValue<Protocol_MSG_TABLE_SITIN>,
    readValue<Protocol_MSG_TABLE_SITIN_REPLY>,
    readValue<Protocol_MSG_TABLE_SITOUT>,
    readValue<Protocol_MSG_TABLE_SITOUT_REPLY>,
    readValue<Protocol_MSG_TABLE_SITOUT_NEXTHAND>,
    readValue<Protocol_MSG_TABLE_SITTING_STATUS>,
    readValue<Protocol_MSG_TABLE_START_CAMPING_PREVENTION>,
    readValue<Protocol_MSG_TABLE_PLAYNOW>,
    readValue<Protocol_MSG_TABLE_CHIPSAVAIL>,
    readValue<Protocol_MSG_TABLE_CHIPSAVAIL_REPLY>,
    readValue<Protocol_MSG_TABLE_SET_AUTO_REBUY>,
    readValue<Protocol_MSG_TABLE_SET_AUTO_REBUY_REPLY>,
    readValue<Protocol_MSG_TABLE_NSTACK_RELOAD>,
    readValue<Protocol_MSG_TABLE_NSTACK_RELOAD_REPLY>,
    readValue<Protocol_MSG_TABLE_INVITE_CHOOSE_STARTING_STACKS>,
    readValue<Protocol_MSG_TABLE_AUTO_RELOAD_STACKS_NOTIFY>,
    readValue<Protocol_MSG_TABLE_SET_SHOW_WHEN_ALLIN>,
    readValue<Protocol_MSG_TABLE_SET_DEAL>,
    readValue<Protocol_MSG_TABLE_GET_DEAL>,
    readValue<Protocol_MSG_TABLE_GET_DEAL_REPLY>,
    readValue<Protocol_MSG_TABLE_SET_RUN_IT_TWICE>,
    readValue<Protocol_MSG_TABLE_REQUESTACTION_REPLY>,
    readValue<Protocol_MSG_TABLE_ACTION>,
    readValue<Protocol_MSG_TABLE_CANCELACTION>,
    readValue<Protocol_MSG_TABLE_FAST_FOLD>,
    readValue<Protocol_MSG_TABLE_GOTO_NEXTHAND>,
    readValue<Protocol_MSG_TABLE_REFRESH>,
    readValue<Protocol_MSG_TABLE_ENTROPY>,
    readValue<Protocol_MSG_TABLE_RLOMAX_USER_DRAW>,
    readValue<Protocol_MSG_TABLE_PLAYER_CARD_DICTIONARY_UPDATE>,
    readValue<Protocol_MSG_TABLE_SIT_KICK>,
    readValue<Protocol_MSG_TABLE_SIT2_KICK>,
    readValue<Protocol_MSG_TABLE_MTT_CHANGETABLE>,
    readValue<Protocol_MSG_TABLE_ADMIN_INFO>,
    readValue<Protocol_MSG_TABLE_VEZOV_MTT_KICK>,
    readValue<Protocol_MSG_TABLE_VEZOV_KICK>,
    readValue<Protocol_MSG_TABLE_BOUNTY_GREETINGS>,
    readValue<Protocol_MSG_TABLE_USER_SPECIFIC_BROADCAST>,
    readValue<Protocol_MSG_TABLE_USER_CHAT_WARN>,
    readValue<Protocol_MSG_TABLE_USER_CHAT_BAN>,
    readValue<NestedBoardCard>,
    readValue<PositionedCard>,
    readValue<CardPosition>,
    readValue<PlayerCardInfo>,
    readValue<SeatAmount>,
    readValue<FppFactor>,
    readValue<NameValueSections>,
    readValue<HomeClubTournInfo>,
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzThinInput(data, size, reads);
}
