#include "casino/atf/msgbodywithjson.h"

#include <cstring>

#include "casino/atf/i18npstring.h"
#include "casino/atf/jsoncomposer.h"
#include "plib/perror.h"
#include "plib/plog.h"

namespace
{
// Source shown in the assertion texts of the JSON composition.
constexpr char assertSource[] = "casino/atf/UserDefStructs";
constexpr int assertNullMember = 992;
constexpr int assertUnclosedObject = 1006;
}

void MsgBodyWithJSON::_wipeJSON()
{
    if (json.p)
        explicit_bzero(json.p, json.reserved);
    json.clear();
}

void MsgBodyWithJSON::appendJSONString(uint32_t sizeBefore, const char* member, uint32_t sizeAfter)
{
    if (!member)
        throw PAssert("", assertSource, assertNullMember);
    if (sizeBefore != sz)
    {
        _wipeJSON();
        sz = 0;
        PLog("Warning: appendJSONString() ignores json string composition: '%s'", member);
        return;
    }
    if (json.isEmpty())
        json.appendChar('{').append(member).appendChar('}');
    else if (*member)
    {
        const size_t n = json.length();
        if (json.p[n - 1] != '}')
            throw PAssert("", assertSource, assertUnclosedObject);
        json.p[n - 1] = ',';
        json.append(member).appendChar('}');
    }
    sz = sizeAfter;
}

MsgBodyWithJSON& MsgBodyWithJSON::composeI18nPString(const char* name, const I18nPString& value)
{
    const uint32_t before = static_cast<uint32_t>(_size());
    value.compose(*this);
    const uint32_t after = static_cast<uint32_t>(_size());
    PString member;
    Atf::JsonComposer(member, false).composeI18nPString(name, value);
    appendJSONString(before, member.c_str(), after);
    return *this;
}
