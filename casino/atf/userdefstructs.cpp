#include "casino/atf/userdefstructs.h"

#include <cctype>
#include <cstring>

#include "casino/atf/xmlreader.h"
#include "plib/perror.h"
#include "plib/pnumber.h"
#include "protocols/atffield.h"

namespace Atf
{
void userDefStructsAssert(int line)
{
    throw PAssert("", "casino/atf/UserDefStructs", line);
}

int64_t xmlGetNumber(const char* path, const char* xml)
{
    PString text;
    return xmlFindString(path, xml, text) ? p_atoi64(text.c_str()) : 0;
}

uint32_t xmlGetMsgId(const char* xml)
{
    return static_cast<uint32_t>(xmlGetNumber("/message/msgid", xml));
}

uint32_t xmlGetReqId(const char* xml)
{
    return static_cast<uint32_t>(xmlGetNumber("/message/reqid", xml));
}

uint64_t xmlGetTicks(const char* xml)
{
    return static_cast<uint64_t>(xmlGetNumber("/message/ticks", xml));
}

uint64_t xmlGetTicks2(const char* xml)
{
    return static_cast<uint64_t>(xmlGetNumber("/message/ticks2", xml));
}

uint32_t xmlGetMtime(const char* xml)
{
    return static_cast<uint32_t>(xmlGetNumber("/message/mtime", xml));
}

bool xmlGetTypeAndSubtype(const char* xml, PString& type, PString& subtype)
{
    return xmlFindString("/message/type", xml, type) && xmlFindString("/message/subtype", xml, subtype);
}

const char* composePlayerRef(int32_t seat, const char* name, uint32_t id, PString& out)
{
    out.append("player[").appendInt(seat).appendChar(']');
    if (name)
        out.appendChar(' ').append(name);
    return out.appendChar(';').appendHexInt(id).c_str();
}

void parsePlayerRef(const char* text, uint8_t& seat, PString& name, uint32_t& id)
{
    id = 0;
    seat = 255;
    constexpr char prefix[] = "player";
    constexpr size_t prefixLength = sizeof(prefix) - 1;
    if (strncmp(text, prefix, prefixLength) != 0)
        return;
    const char* open = text + prefixLength;
    if (strlen(open) < 3 || *open != '[')
        userDefStructsAssert(__LINE__);
    const char* close = strchr(open, ']');
    if (!close)
        userDefStructsAssert(__LINE__);
    const size_t inside = static_cast<size_t>(close - open - 1);
    if (inside == 1 && isdigit(static_cast<unsigned char>(open[1])))
        seat = static_cast<uint8_t>(open[1] - '0');
    else if (inside == 2 && open[1] == '-' && open[2] == '1')
        seat = 255;
    else
        userDefStructsAssert(__LINE__);
    if (close[1] != ' ')
        return;
    const char* start = close + 2;
    if (const char* semicolon = strchr(start, ';'))
    {
        name.assignN(start, semicolon - start);
        id = p_atox(semicolon + 1);
    }
    else
        name.assign(start);
}

uint32_t playerRefId(const char* text)
{
    const char* semicolon = strrchr(text, ';');
    if (!semicolon)
        userDefStructsAssert(__LINE__);
    const uint32_t id = p_atox(semicolon + 1);
    if (!id)
        userDefStructsAssert(__LINE__);
    return id;
}

bool hasClientOrGameMark(const char* text)
{
    return strstr(text, ";C;") || hasGameMark(text);
}

bool hasGameMark(const char* text)
{
    return strstr(text, ";G;") != nullptr;
}

bool readCountedText(const char*& cursor, PString& out)
{
    uint32_t length = 0;
    while (isdigit(static_cast<unsigned char>(*cursor)))
        length = length * 10 + static_cast<uint32_t>(*cursor++ - '0');
    if (*cursor != ':')
        return false;
    ++cursor;
    if (strnlen(cursor, length) < length)
        return false;
    if (length)
        out.assignN(cursor, length);
    else
        emptyText(out);
    cursor += length;
    return true;
}
}
