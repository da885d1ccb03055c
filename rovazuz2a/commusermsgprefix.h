#ifndef rovazuz2a_commusermsgprefix_h_included
#define rovazuz2a_commusermsgprefix_h_included

#include <cstddef>
#include <cstdint>

class CommMsgBody;

// The USERMSG prefix that every user message of a logical connection carries in front of its body:
// the message id as UINT32 big-endian, then the byte 0xFF.
inline constexpr size_t commUserMsgPrefixSize = 5;
inline constexpr uint8_t commUserMsgPrefixMark = 0xFF;

// Writes the prefix into the body's head room (the content is not moved when there is room).
void composeUserMsgPrefix(CommMsgBody& body, uint32_t msgId);

// The head of a plain user message under a pass-through guard: UINT32 peerId, thisId and sessionId,
// then UINT32 the length of the prefixed user body that follows.
inline constexpr size_t commUserMsgHeadSize = 16;
// Writes the head into the head room of the prefixed user body, so that the body is never copied.
void composeUserMsgHead(CommMsgBody& body, uint32_t peerId, uint32_t thisId, uint32_t sessionId);
// Takes the prefix off the body and returns its message id. PInternalError "USERMSG: insufficient
// space for prefix" below five bytes, "USERMSG: format string is too long" without the 0xFF mark.
uint32_t parseUserMsgPrefix(CommMsgBody& body);

#endif
