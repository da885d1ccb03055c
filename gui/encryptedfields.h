#ifndef gui_encryptedfields_h_included
#define gui_encryptedfields_h_included

class CommClientGuard;
class CommMsgBody;
class CommMsgParser;
class PBlock;
class PString;

// Request fields protected with a connection's current guard, for every connection base of the
// application. guard: the connection's granted guard (PAssert when null). The clear scratch bytes
// are wiped.
namespace EncryptedFields
{
void composeBlock(CommClientGuard* guard, CommMsgBody& body, const PBlock& plain);
void composeString(CommClientGuard* guard, CommMsgBody& body, const char* text);
void parseBlock(CommClientGuard* guard, CommMsgParser& parser, PBlock& plain);
void parseString(CommClientGuard* guard, CommMsgParser& parser, PString& text);
}

#endif
