// The account record's readers of server data: a phone number, the personal details (flat or each
// property nested) and the account-authentication state; what was read is formatted and composed
// into an account update again.
#include <string>

#include "fuzz/fuzzinput.h"
#include "gui/useraccount.h"
#include "rovazuz2a/commmsgbody.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t mode = in.byte();
    const std::string bytes(in.rest());
    CommMsgBody body;
    body._composeFixedBlock(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    fuzzRun([&] {
        CommMsgParser parser(body);
        UserAccount edited;
        switch (mode % 4) {
        case 0: {
            edited.homePhone.parse(parser);
            edited.mobilePhone = edited.homePhone;
            PString text;
            edited.homePhone.format(text);
            edited.homePhone.formatDigits();
            edited.homePhone.formatAreaNumber(text);
            break;
        }
        case 1:
        case 2:
            edited.details.parse(parser, mode % 4 == 2);
            break;
        default: {
            AccountAuthenticationStatus status;
            status.parse(parser);
            break;
        }
        }
        CommMsgBody update;
        composeUserInfo(update, edited, UserAccount(), 0xFFFFFFFF);
    });
    return 0;
}
