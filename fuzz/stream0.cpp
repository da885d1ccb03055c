// The stream protocol handler in either role over a link in memory: the input is the peer's byte
// stream, in pieces, with messages of this end and the keep-alive's second ticks between them.
#include "fuzz/fuzzinput.h"
#include "fuzz/stream0link.h"
#include "plib/pclock.h"
#include "rovazuz2a/commmsgbody.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t config = in.byte();
    PFakeClock clock;
    Stream0MemoryLink link;
    Stream0DroppingHandler handler(link);
    Stream0Driver driver(link, handler);
    const bool server = config & 1;
    static const uint32_t compressions[] = {0, 14, 15, 14};
    handler.setCompression(compressions[(config >> 1) & 3]);
    handler.setMultiplexing(config & 8);
    // A client proposes the plain protocol: the others scramble the answer with a random state.
    handler.setMinimumProtocol(3);
    handler.setProtocol(server ? 5 : 3);
    handler.setKeepAlive(config & 16 ? 1000 : 0, config & 16 ? 5000 : 0);
    handler.setMaxMessageSize(config & 32 ? 4096 : 0);
    fuzzRun([&] {
        handler.init(server);
        while (!in.empty()) {
            const uint8_t op = in.byte();
            if (op < 200) {
                driver.arrive(in.record());
            } else if (op < 230 && handler.isConnected()) {
                CommMsgBody body;
                const std::string_view bytes = in.record();
                body._composeFixedBlock(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
                _CommMsg msg(op, op % _CommMsg::numPriorities, body);
                handler._writeMsg(op & 3, op, msg);
            } else {
                clock.advanceSec(1);
                uint32_t late;
                if (handler.isConnected() && !handler.keepAlive_new(late))
                    return;
                handler.printStatistics(false);
            }
            link.sent.clear();
        }
    });
    return 0;
}
