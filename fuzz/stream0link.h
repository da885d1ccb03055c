#ifndef fuzz_stream0link_h_included
#define fuzz_stream0link_h_included

#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "rovazuz2a/commvirtualcommunicator.h"
#include "rovazuz2a/stream0protocolhandler.h"

// A link in memory: what the handler writes is kept (and taken at once); what it reads comes from
// bytes the peer gave, and a read for which none are left stays pending until more come.
class Stream0MemoryLink : public _CommVirtualCommunicator
{
public:
    size_t writeIncomplete(const uint8_t* data, size_t n) override
    {
        sent.append(reinterpret_cast<const char*>(data), n);
        return n;
    }
    size_t readIncomplete(uint8_t* buffer, size_t n) override
    {
        if (arrived.empty()) {
            pending = buffer;
            pendingSize = n;
            return 0;
        }
        return take(buffer, n);
    }
    _CommCompletion asyncWriteOk() override { return {0, 0}; }
    _CommCompletion asyncReadOk() override { return {std::exchange(completed, 0), 0}; }

    // The peer's bytes arrive; true when a pending read took some (the handler is to be told).
    bool arrive(std::string_view bytes)
    {
        arrived.append(bytes);
        if (!pending || arrived.empty())
            return false;
        completed = take(std::exchange(pending, nullptr), pendingSize);
        return true;
    }
    bool readPending() const { return pending != nullptr; }

    std::string sent;

private:
    size_t take(uint8_t* buffer, size_t n)
    {
        const size_t k = std::min(n, arrived.size());
        memcpy(buffer, arrived.data(), k);
        arrived.erase(0, k);
        return k;
    }

    std::string arrived;
    uint8_t* pending = nullptr;
    size_t pendingSize = 0;
    uint64_t completed = 0;
};

// A handler whose deliveries and service reports go nowhere: no routing table behind it.
class Stream0DroppingHandler : public Stream0ProtocolHandler<Stream0MemoryLink>
{
public:
    explicit Stream0DroppingHandler(Stream0MemoryLink& link)
        : Stream0ProtocolHandler<Stream0MemoryLink>(link, nullptr, nullptr)
    {
    }
    int delivered = 0;

protected:
    void _deliver(uint16_t, uint32_t, _CommMsg&) override { ++delivered; }
    void _serviceRequest(uint32_t, CommMsgBody*) override {}
};

// Hands the peer's bytes to the handler as the connection thread would: link events, startRead
// once connected.
class Stream0Driver
{
public:
    Stream0Driver(Stream0MemoryLink& link_, Stream0ProtocolHandlerBase& handler_) : link(link_), handler(handler_) {}

    void arrive(std::string_view bytes)
    {
        bool ready = link.arrive(bytes);
        for (;;) {
            if (ready)
                handler.asyncReadOk();
            startIfConnected();
            // Bytes the handler did not take yet are read as soon as it asks again.
            ready = link.arrive({});
            if (!ready)
                return;
        }
    }
    void startIfConnected()
    {
        if (!started && handler.isConnected()) {
            started = true;
            handler.startRead();
        }
    }
    bool started = false;

private:
    Stream0MemoryLink& link;
    Stream0ProtocolHandlerBase& handler;
};

#endif
