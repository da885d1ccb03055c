#ifndef commextlib_tests_commextedbmemailtest_h_included
#define commextlib_tests_commextedbmemailtest_h_included

#include <cstring>
#include <string>

#include "commextlib/commextedbmemail.h"
#include "rovazuz2a/commmsgbody.h"

// Wire bytes written out by hand: big-endian numbers, zero-terminated strings, length-prefixed blocks.
class Wire
{
public:
    Wire& u32(uint32_t v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<char>(v >> shift));
        return *this;
    }
    Wire& byte(uint8_t v)
    {
        bytes.push_back(static_cast<char>(v));
        return *this;
    }
    Wire& str(const std::string& s)
    {
        bytes += s;
        bytes.push_back('\0');
        return *this;
    }
    Wire& block(const std::string& s)
    {
        u32(static_cast<uint32_t>(s.size()));
        bytes += s;
        return *this;
    }
    Wire& time(const CommSrvTime& t)
    {
        const uint8_t b[] = {uint8_t(t._year >> 8), uint8_t(t._year), t._month, t._day, t._hour, t._minute, t._second, t._wday};
        bytes.append(reinterpret_cast<const char*>(b), 8);
        return *this;
    }
    // An address sub-record with flags 0xD.
    Wire& address(uint32_t kind, const std::string& text, const std::string& addr)
    {
        return u32(0xD).u32(kind).str(text).str(addr);
    }

    std::string bytes;
};

inline std::string contentOf(const CommMsgBody& body)
{
    return std::string(reinterpret_cast<const char*>(body._readPtr()), body._size());
}

inline CommMsgBody bodyOf(const std::string& bytes)
{
    CommMsgBody body;
    body._composeFixedBlock(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return body;
}

template <class F>
std::string composed(F&& compose)
{
    CommMsgBody body;
    compose(body);
    return contentOf(body);
}

inline CommExtEdbmEmail::Address address(uint32_t kind, const char* text, const char* addr)
{
    CommExtEdbmEmail::Address a;
    a.flags = CommExtEdbmEmail::addressFlags;
    a.kind = kind;
    a.text = text;
    a.addr = addr;
    return a;
}

inline CommExtEdbmEmail::TextPart textPart(uint32_t index, const char* type, const char* charset, const char* text,
                                    uint32_t mailFlags = 0)
{
    CommExtEdbmEmail::TextPart part;
    part.flags = 0xF | (mailFlags ? 0x10 : 0);
    part.index = index;
    part.contentType = type;
    part.charset = charset;
    part.text = text;
    part.mailFlags = mailFlags;
    return part;
}

inline CommExtEdbmEmail::Attachment attachment(uint32_t index, const char* type, const char* name, const std::string& data,
                                        bool isText)
{
    CommExtEdbmEmail::Attachment a;
    a.flags = 0x1F;
    a.index = index;
    a.contentType = type;
    a.charset = "us-ascii";
    a.name = name;
    a.isText = isText;
    if (!data.empty())
        memcpy(a.data.alloc(data.size()), data.data(), data.size());
    return a;
}

inline std::string bytesOf(const PBlock& b)
{
    return std::string(reinterpret_cast<const char*>(b.ptr()), b.size());
}

// A record with every list filled.
inline CommExtEdbmEmail sampleRecord()
{
    CommExtEdbmEmail r;
    r.flags = 0x3FFF7 & ~0x8u;
    r.rawText = "raw";
    r.id = 77;
    r.createdTime = CommSrvTime{2026, 12, 15, 10, 11, 12, 2};
    r.mailTime = CommSrvTime{2026, 12, 14, 9, 8, 7, 1};
    r.from = address(3, "Ann <ann@x>", "ann@x");
    r.replyTo = address(3, "r@x", "r@x");
    r.subject = "Subject";
    r.auxTextA = "A";
    r.auxTextB = "B";
    r.auxTextC = "C";
    r.attachmentCount = 2;
    r.auxNumberA = 11;
    r.auxNumberB = 12;
    r.auxNumberC = 13;
    r.auxNumberD = 14;
    r.auxNumberE = 15;
    r.errorCode = 5;
    r.recipients = {address(0, "to@x", "to@x"), address(1, "cc@x", "cc@x"), address(2, "bcc@x", "bcc@x")};
    CommExtEdbmEmail::Address rich = address(0, "rich@x", "rich@x");
    rich.flags = 0x3FF;
    rich.auxNumber = 1;
    rich.auxTextA = "ta";
    rich.auxTextB = "tb";
    rich.auxTextC = "tc";
    rich.auxTextD = "td";
    rich.auxNumberA = 2;
    rich.auxNumberB = 3;
    r.recipients.push_back(rich);
    r.textParts = {textPart(0, "text/plain", "utf-8", "hello", 0x40000001), textPart(1, "text/html", "utf-8", "<b>")};
    CommExtEdbmEmail::TextPart binary;
    binary.flags = 0xF;
    binary.index = 2;
    binary.binary = true;
    binary.contentType = "kr_special/encrypted";
    memcpy(binary.data.alloc(3), "a\0b", 3);
    r.textParts.push_back(std::move(binary));
    r.attachments = {attachment(0, "application/x-gzip", "l.gz", std::string("\x1f\x8b\0", 3), false),
                     attachment(1, "text/csv", "t.csv", "a,b", true)};
    r.attachments[1].flags |= 0x20;
    r.attachments[1].auxNumber = 99;
    CommExtEdbmEmail::Stamp stamp;
    stamp.flags = 0x7;
    stamp.time = CommSrvTime{2026, 1, 2, 3, 4, 5, 6};
    stamp.textA = "sa";
    stamp.textB = "sb";
    r.stamps.push_back(stamp);
    r.headers = {{"X-A", "1"}, {"X-B", "2"}};
    r.numbers = {4, 5};
    return r;
}


#endif
