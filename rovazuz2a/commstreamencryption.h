#ifndef rovazuz2a_commstreamencryption_h_included
#define rovazuz2a_commstreamencryption_h_included

// A connection's stream encryption: one key stream a direction, each handing out its next byte
// (0 to 255) and moving on. The compressed-frame codec XORs every byte it writes with the sending
// stream and every byte it reads with the receiving one.
class CommStreamEncryption
{
public:
    virtual int nextReceiveByte() = 0;
    virtual int nextSendByte() = 0;
    virtual ~CommStreamEncryption() = default;
};

#endif
