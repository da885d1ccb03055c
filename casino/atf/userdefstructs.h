#ifndef casino_atf_userdefstructs_h_included
#define casino_atf_userdefstructs_h_included

#include <cstdint>

#include "plib/pstring.h"

// Plain functions of the message framework: envelope readers, player references, counted texts
// and the assertion the framework's own sources raise.
namespace Atf
{
// Throws PAssert with an empty condition naming the framework source "casino/atf/UserDefStructs".
[[noreturn]] void userDefStructsAssert(int line);

// The number of the element at a path of a message's XML text, by the decimal reader; 0 when absent.
int64_t xmlGetNumber(const char* path, const char* xml);
uint32_t xmlGetMsgId(const char* xml);
uint32_t xmlGetReqId(const char* xml);
uint64_t xmlGetTicks(const char* xml);
uint64_t xmlGetTicks2(const char* xml);
uint32_t xmlGetMtime(const char* xml);
// The texts of /message/type and /message/subtype: false without type, else whether subtype was there.
bool xmlGetTypeAndSubtype(const char* xml, PString& type, PString& subtype);

// Appends "player[SEAT]", then " NAME" when a name is given, then ";" and the id in upper-case
// hexadecimal (player[3] guest;2AF); returns out's text.
const char* composePlayerRef(int32_t seat, const char* name, uint32_t id, PString& out);
// Reads what composePlayerRef writes: id 0 and seat 255 (-1) first; a text not beginning with
// "player" stops there. A malformed reference (no brackets, a seat that is neither one digit nor
// -1) is PAssert. The name and id are read only after a blank behind "]".
void parsePlayerRef(const char* text, uint8_t& seat, PString& name, uint32_t& id);
// The hexadecimal number after the last ";"; PAssert when there is none or it is 0.
uint32_t playerRefId(const char* text);
// Whether the text holds ";C;" or ";G;", or ";G;".
bool hasClientOrGameMark(const char* text);
bool hasGameMark(const char* text);
// Reads "LENGTH:CHARACTERS" at cursor into out and moves cursor past it. False without the colon
// (cursor on the character found instead) or with fewer characters than LENGTH (cursor after the colon).
bool readCountedText(const char*& cursor, PString& out);
}

#endif
