// What the application module's connection set-up and log-in data read from files and peers: Fibre
// values of user.ini (decoded, read as server lists, encoded again), kept hand records whose player
// name is rewritten, and the log-in server's answers.
#include <cstdlib>
#include <string>

#include "fuzz/fuzzbody.h"
#include "fuzz/fuzzinput.h"
#include "gui/authserverconn.h"
#include "gui/connectionsetup.h"
#include "gui/shortalphabet.h"
#include "gui/wyxpoker.h"

namespace
{
// The answers a log-in server sends without the module's dialogs.
const uint32_t serverMessages[] = {AuthServerConnection::MSG_2, AuthServerConnection::MSG_4,
                                   AuthServerConnection::MSG_6, AuthServerConnection::MSG_7, 0x99};

void fibre(const std::string& text)
{
    PString decoded;
    if (!decodeFibreValue(decoded, text.c_str()))
        return;
    ConnectionSetup::ServerList list;
    ConnectionSetup::addFibreList(list, decoded.c_str());
    PString encoded, again;
    const char* clear = decoded.c_str();
    if (!encodeToShortAlphabet(encoded, clear, clear + decoded.length()) ||
        !decodeFromShortAlphabet(again, encoded.c_str(), encoded.c_str() + encoded.length()) || !(again == decoded))
        abort();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t mode = in.byte();
    const uint8_t which = in.byte();
    const std::string_view rest = in.rest();
    fuzzRun([&] {
        switch (mode % 3) {
        case 0:
            fibre(std::string(rest));
            break;
        case 1: {
            CommMsgBody record = fuzzBodyOf(rest), out;
            AppModule::rewriteHandRecordName(record, out, "player");
            break;
        }
        default: {
            AuthServerConnection conn;
            conn.processMessage(serverMessages[which % std::size(serverMessages)], fuzzBodyOf(rest));
            break;
        }
        }
    });
    return 0;
}
