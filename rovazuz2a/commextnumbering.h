#ifndef rovazuz2a_commextnumbering_h_included
#define rovazuz2a_commextnumbering_h_included

#include <cstddef>
#include <cstdint>
#include <list>

#include "rovazuz2a/commmsgbody.h"

// The message numbering of one extended logical connection, alike at both ends. After the three
// ids, every user message of the extended form carries UINT32 own id, UINT32 the other side's id,
// UINT32 its number, UINT32 the number last received from the other side and BYTE hasPayload.
// Sent messages are kept until the other side acknowledges them, so that they can be sent again
// after a transit disconnect. Held by its connection and used on the connection's thread only.
class CommExtendedNumbering
{
public:
    static constexpr uint32_t defaultTransitTimeout = 30000; // ms
    static constexpr uint32_t defaultTimerPeriod = 100;      // ms
    static constexpr size_t peerIdOffset = 0;                // of a kept message
    static constexpr size_t receivedNumberOffset = 24;       // of a kept message

    // The numbering fields of an incoming user message.
    struct Header
    {
        uint32_t senderId;
        uint32_t receiverId;
        uint32_t number;
        uint32_t ackNumber; // the last of this side's messages the sender has received
        uint8_t hasPayload;
    };
    static Header parseHeader(CommMsgParser& parser);

    // Numbers wrap: a is after b when their difference, read as signed, is positive.
    static int32_t numberDiff(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b); }

    // The numbering fields of the next user message, numbered one further.
    void composeNumbered(CommMsgBody& msg, uint32_t ownId);
    // The numbering fields of a bare acknowledgement: the current numbers, no payload.
    void composeAcknowledgement(CommMsgBody& msg, uint32_t ownId) const;
    // Keeps a copy of the complete message last numbered until the other side acknowledges it.
    void keep(const CommMsgBody& msg);
    // The received number has just gone to the other side.
    void markReported() { reportedNumber_ = receivedNumber_; }
    bool isAcknowledgementDue() const { return reportedNumber_ != receivedNumber_; }

    // True when h is addressed between the two ends of this connection, skips none of the other
    // side's messages and acknowledges none that this side has not sent.
    bool accepts(const Header& h, uint32_t ownId) const;
    // Drops what h acknowledges; true when h carries the other side's next message, which then
    // counts as received (a repeat is dropped: false).
    bool receive(const Header& h);
    // Drops the kept messages up to and including number.
    void dropAcknowledged(uint32_t number);
    // Hands post a copy of every kept message in order, with peerId and the received number put
    // in afresh; each post reports the received number.
    template <typename Post>
    void resendKept(uint32_t peerId, Post post);

    void startTransit(uint32_t nowMs);
    void endTransit() { inTransit_ = false; }
    // True when the transit begun at startTransit has lasted longer than the transit timeout;
    // ticks are unsigned and may wrap.
    bool transitExpired(uint32_t nowMs) const { return nowMs - transitStart > transitTimeout; }
    // Back to a fresh connection: no numbers, no other side, no kept messages, no transit.
    void reset();

    uint32_t currentNumber() const { return currentNumber_; }
    uint32_t receivedNumber() const { return receivedNumber_; }
    uint32_t otherId() const { return otherId_; }
    void setOtherId(uint32_t id) { otherId_ = id; }
    bool inTransit() const { return inTransit_; }
    size_t keptCount() const { return kept.size(); }
    uint32_t timerPeriod() const { return timerPeriod_; }
    void setTransitTimeout(uint32_t ms) { transitTimeout = ms; }

private:
    friend class CommServerConnectionExTestAccess;

    struct _Kept
    {
        uint32_t number;
        CommMsgBody msg; // the complete body of its user message
    };

    void _composeHeader(CommMsgBody& msg, uint32_t ownId, uint8_t hasPayload) const;

    uint32_t currentNumber_ = 0;  // of the last message this side sent
    uint32_t receivedNumber_ = 0; // of the last message accepted from the other side
    uint32_t reportedNumber_ = 0; // the received number last sent to the other side
    uint32_t otherId_ = 0;        // the other side's own id
    uint32_t transitTimeout = defaultTransitTimeout;
    uint32_t timerPeriod_ = defaultTimerPeriod;
    uint32_t transitStart = 0;
    bool inTransit_ = false;
    std::list<_Kept> kept;
};

template <typename Post>
void CommExtendedNumbering::resendKept(uint32_t peerId, Post post)
{
    for (const _Kept& entry : kept) {
        CommMsgBody again;
        again.copyFrom(entry.msg);
        again.patchUINT32(again._getOffset() + peerIdOffset, peerId);
        again.patchUINT32(again._getOffset() + receivedNumberOffset, receivedNumber_);
        post(again);
        markReported();
    }
}

#endif
