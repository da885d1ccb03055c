#include "gui/depositlimitcontainer.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include "gui/i18n/i18n_curr.h"
#include "gui/i18n/i18n_str.h"
#include "gui/wyxpoker.h"
#include "plib/plog.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
// Item types of the newer form that carry nothing the container keeps.
constexpr uint32_t ignoredItems[] = {1, 30};

int64_t parseAmount(CommMsgParser& parser)
{
    int32_t amount = 0;
    parser.parseINT32(amount);
    return amount;
}
} // namespace

void DepositLimitContainer::reset()
{
    headerA = 0;
    headerB = 0;
    headerTime = CommSrvTime();
    limit = -1;
    amount2 = -1;
    amount3 = -1;
    threshold = -1;
    itemTime = CommSrvTime();
}

void DepositLimitContainer::parse(CommMsgParser& parser, bool newerForm)
{
    reset();
    if (newerForm) {
        parseNewerForm(parser);
        return;
    }
    limit = parseAmount(parser);
    parser.parseSrvTime(itemTime);
    amount3 = parseAmount(parser);
    amount2 = parseAmount(parser);
}

void DepositLimitContainer::parseNewerForm(CommMsgParser& parser)
{
    CommMsgBody header;
    parser.parseMsgBody(header);
    CommMsgParser headerParser(header);
    headerParser.parseUINT32(headerA).parseSrvTime(headerTime);

    uint32_t count = 0;
    parser.parseUINT32(count);
    // Every item is a nested body of at least its length: a count beyond the data ends in the
    // reader's error, never in a loop over nothing.
    for (uint32_t i = 0; i < count; ++i) {
        CommMsgBody item;
        parser.parseMsgBody(item);
        CommMsgParser itemParser(item);
        uint32_t type = 0;
        itemParser.parseUINT32(type);
        if (type == depositLimitItem) {
            limit = parseAmount(itemParser);
            itemParser.parseSrvTime(itemTime);
            amount3 = parseAmount(itemParser);
            amount2 = parseAmount(itemParser);
            threshold = parseAmount(itemParser);
            continue;
        }
        if (std::find(std::begin(ignoredItems), std::end(ignoredItems), type) == std::end(ignoredItems))
            PLog("Unknown deposit limit type %d", static_cast<int32_t>(type));
    }
}

uint32_t DepositLimitContainer::limitAs32() const
{
    if (limit < std::numeric_limits<int32_t>::min() || limit > std::numeric_limits<int32_t>::max())
        return 0x7FFFFFFF;
    return static_cast<uint32_t>(static_cast<int32_t>(limit));
}

void DepositLimitContainer::compose(CommMsgBody& body) const
{
    const AppModule& module = AppModule::instance();
    body.composeUINT32(limitAs32())
        .composeINT32(static_cast<int32_t>(module.getLogInFlags()))
        .composeINT64(static_cast<int64_t>(module.getUserFlags()))
        .composeBOOL(false);
}

PString& formatLimitAmount(int64_t amount, PString& out)
{
    static LazyCliMsgId none{"TXTCLI_None", {}};
    if (amount < 0) {
        i18nFormat(out, i18nCurrentLocale, none.get());
        return out;
    }
    PCurrency("USD").formatAmountAutoShort(out, amount, true, true, true);
    return out;
}
