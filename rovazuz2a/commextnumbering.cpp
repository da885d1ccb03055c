#include "rovazuz2a/commextnumbering.h"

CommExtendedNumbering::Header CommExtendedNumbering::parseHeader(CommMsgParser& parser)
{
    Header h;
    parser.parseUINT32(h.senderId).parseUINT32(h.receiverId).parseUINT32(h.number).parseUINT32(h.ackNumber);
    parser.parseBYTE(h.hasPayload);
    return h;
}

void CommExtendedNumbering::_composeHeader(CommMsgBody& msg, uint32_t ownId, uint8_t hasPayload) const
{
    msg.composeUINT32(ownId).composeUINT32(otherId_).composeUINT32(currentNumber_).composeUINT32(receivedNumber_);
    msg.composeBYTE(hasPayload);
}

void CommExtendedNumbering::composeNumbered(CommMsgBody& msg, uint32_t ownId)
{
    ++currentNumber_;
    _composeHeader(msg, ownId, 1);
}

void CommExtendedNumbering::composeAcknowledgement(CommMsgBody& msg, uint32_t ownId) const
{
    _composeHeader(msg, ownId, 0);
}

void CommExtendedNumbering::keep(const CommMsgBody& msg)
{
    kept.push_back(_Kept{currentNumber_, CommMsgBody()});
    kept.back().msg.copyFrom(msg);
}

bool CommExtendedNumbering::accepts(const Header& h, uint32_t ownId) const
{
    return h.senderId == otherId_ && h.receiverId == ownId && numberDiff(h.number, receivedNumber_) < 2 &&
           numberDiff(h.ackNumber, currentNumber_) <= 0;
}

bool CommExtendedNumbering::receive(const Header& h)
{
    dropAcknowledged(h.ackNumber);
    if (h.hasPayload == 0 || numberDiff(h.number, receivedNumber_) != 1)
        return false;
    receivedNumber_ = h.number;
    return true;
}

void CommExtendedNumbering::dropAcknowledged(uint32_t number)
{
    while (!kept.empty() && numberDiff(kept.front().number, number) <= 0)
        kept.pop_front();
}

void CommExtendedNumbering::startTransit(uint32_t nowMs)
{
    inTransit_ = true;
    transitStart = nowMs;
}

void CommExtendedNumbering::reset()
{
    kept.clear();
    currentNumber_ = receivedNumber_ = reportedNumber_ = otherId_ = transitStart = 0;
    inTransit_ = false;
}
