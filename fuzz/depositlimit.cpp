// The cashier's deposit limit as the container reads it: the older flat form or the newer form of
// typed items (first byte: odd for the newer form), with items of every type and counts beyond
// the data.
#include "fuzz/fuzzbody.h"
#include "fuzz/fuzzinput.h"
#include "gui/depositlimitcontainer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const bool newerForm = (in.byte() & 1) != 0;
    const CommMsgBody body = fuzzBodyOf(in.rest());
    DepositLimitContainer container;
    const bool read = fuzzRun([&] {
        CommMsgParser parser(body);
        container.parse(parser, newerForm);
    });
    // Whatever was read, the 32-bit limit stays the limit itself or the largest value.
    const uint32_t wire = container.limitAs32();
    if (wire != 0x7FFFFFFFu && static_cast<int64_t>(static_cast<int32_t>(wire)) != container.limit)
        abort();
    if (read && !newerForm && container.threshold != -1)
        abort();
    return 0;
}
