#include "gui/earnplaymoney.h"

#include <stdlib.h>

#include <charconv>
#include <string>

#include "gui/i18n/i18n_amount.h"
#include "gui/i18n/i18n_str.h"
#include "plib/pstring.h"
#include "rovazuz2a/commsslbase64.h"

namespace
{
const char* const pageName = "earn-play-money?s=";
const char* const edition = "be";
constexpr uint32_t siteNumber = 512;
constexpr uint32_t letterCount = 25; // A to Y

// A decimal number that is not 0, ending at a '/' or (when allowed) at the end.
template <class T>
bool readNumber(const char*& at, const char* end, T& value, bool endAllowed)
{
    if (at == end || *at < '0' || *at > '9')
        return false;
    const std::from_chars_result read = std::from_chars(at, end, value);
    if (read.ec != std::errc() || read.ptr == at || value == 0 || (read.ptr < end && *read.ptr != '/'))
        return false;
    if (read.ptr == end && !endAllowed)
        return false;
    at = read.ptr;
    return true;
}

// Random capital letters from a uniform draw, then the text in URL-safe Base64.
void appendMasked(PString& out, uint32_t letters, const char* text)
{
    for (uint32_t i = 0; i < letters; ++i)
        out.appendChar(static_cast<char>('A' + arc4random_uniform(letterCount)));
    const std::string_view value(text);
    CommSSLBase64::encode(out, reinterpret_cast<const uint8_t*>(value.data()), value.size(), 0, true);
}
}

bool parseEarnPlayMoneyVerdict(const char* begin, const char* end, uint64_t& viewingId, uint32_t& result)
{
    if (!begin || end < begin)
        return false;
    uint64_t id = 0;
    uint32_t verdict = 0;
    const char* at = begin;
    if (!readNumber(at, end, id, false))
        return false;
    ++at;
    if (!readNumber(at, end, verdict, true))
        return false;
    viewingId = id;
    result = verdict;
    return true;
}

void formatEarnPlayMoneyAmount(PString& out, uint64_t cents)
{
    i18nFormatDecimal(out, i18nCurrentLocale, cents, 2, true, true);
}

void composeEarnPlayMoneyAddress(PString& out, uint64_t viewingId, const char* amountText, const char* webId,
                                 bool testing)
{
    out.append(pageName).append(edition).append("&site=").appendUint(siteNumber);
    out.append("&epmid=");
    appendMasked(out, 3, std::to_string(viewingId).c_str());
    out.append("&amt=");
    appendMasked(out, 2, amountText);
    out.append("&u=").append(webId ? webId : "");
    if (testing)
        out.append("&qa=1");
}
