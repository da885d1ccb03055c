#ifndef tools_kestrunefarm_regulatorclientscript_h_included
#define tools_kestrunefarm_regulatorclientscript_h_included

#include <cstdint>
#include <map>
#include <string>

class CommMsgBody;

// What the farm's regulator answers a logged-in client ("CLI.regulator_client"), from section
// [regulatorclient] of the farm's settings. A key may end in ".<n>": it then holds for the n-th
// request of that number only (the n-th log-in for "refuse"), counted from 1, over the key
// without it.
//   record=<file>          each request appended as "<number> <hex body>" (mode 0600)
//   status.error           the code of the 7101 (default 0); status.text its text when not 0
//   status.<field>         a field of the status block by its name (clientflags, w1, w2, w5, w6,
//                          servertime1, servertime2, w7, accountcode, country, entries, userid,
//                          accountvalue, pictureid, email, gender, street, street2, city, state,
//                          postalcode, firstname, lastname, accounttext): numbers in decimal or with
//                          "0x" in hexadecimal, times as their 8 bytes in hexadecimal, texts as
//                          written; "entries" is the count of entries made up; absent: 0 or empty
//   status.block           the whole block in hexadecimal instead of the fields
//   status.actions         the actions, ";" between them, each "<type>" or "<type>,<hex body>"
//   status.actioncount     the count sent ahead of the actions (default: their number)
//   eula.error, eula.text  the code and text of the 7107 (default 0)
//   close=<number>         a request of that number closes the logical connection with
//                          close.code and close.text instead of being answered
//   refuse=1               the log-in is refused with close.code, close.text and close.body
//                          (hexadecimal; the refusal's extra body)
// The account requests' answers take their keys from their rows (regulatorclientreplies.h).
class RegulatorClientScript
{
public:
    static constexpr const char* sectionName = "regulatorclient";
    static constexpr uint32_t statusRequest = 7100;
    static constexpr uint32_t termsRequest = 7106;

    // PError when the file can't be read or an entry is not known. A file without the section
    // gives a script that answers with code 0, empty fields and no action.
    static RegulatorClientScript load(const char* path);

    // Counts the request; the round of it (1 for the first of its number).
    uint32_t countRequest(uint32_t msgId);
    // Counts the log-in; the round of it.
    uint32_t countLogIn() { return ++logIns; }
    // The reply body to the round's status request or terms request. PError for a malformed
    // value (a number that does not read, hexadecimal of odd length).
    void statusReply(uint32_t round, CommMsgBody& body) const;
    void termsReply(uint32_t round, CommMsgBody& body) const;
    // True when the round's request is to close the connection, with the code and text to close with.
    bool closes(uint32_t msgId, uint32_t round, uint16_t& code, std::string& text) const;
    // True when the round's log-in is refused, with its code, text and extra body.
    bool refuses(uint32_t round, uint16_t& code, std::string& text, CommMsgBody& extra) const;

    // The round's value of the key; null when neither form is given.
    const std::string* value(const std::string& key, uint32_t round) const;
    // The round's number (0 when absent) or text (empty when absent) of the key.
    uint64_t number(const std::string& key, uint32_t round) const;
    std::string text(const std::string& key, uint32_t round) const;
    // The common head of a reply: the INT16 code of "<prefix>error" and, when not 0, the text of
    // "<prefix>text". Returns the code.
    int16_t composeCodeAndText(const std::string& prefix, uint32_t round, CommMsgBody& body) const;
    // Appends the bytes written in hexadecimal under the key (nothing when absent).
    void appendHex(const std::string& key, uint32_t round, CommMsgBody& body) const;

    std::string recordFile;

private:
    void composeBlock(uint32_t round, CommMsgBody& block) const;

    std::map<std::string, std::string> entries; // keys in lower case
    std::map<uint32_t, uint32_t> requests;
    uint32_t logIns = 0;
};

#endif
