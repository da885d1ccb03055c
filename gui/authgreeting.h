#ifndef gui_authgreeting_h_included
#define gui_authgreeting_h_included

#include <cstdint>

class CommMsgBody;

// The code of the server's greeting to an authenticated connection: a UINT32 (not used), then a
// nested body whose first UINT32 is the code and a text that may follow (not used). False when there
// is no code: no greeting, or one that ends before or right after its first UINT32. PParserError
// when the nested body ends early or over-runs.
bool authGreetingCode(const CommMsgBody* greeting, uint32_t& code);

#endif
