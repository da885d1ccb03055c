#ifndef gui_playerstatusreply_h_included
#define gui_playerstatusreply_h_included

#include <cstdint>

#include "plib/commsrvtime.h"
#include "plib/pstring.h"

class CommMsgParser;

// The success part of the regulator's player-status reply (7101): the status block, then a
// counted list of status actions. Reading changes nothing but the records read into; a block or
// an action that ends early or runs past its body is the parser's PParserError, and a count from
// the server sizes nothing.

// The player status block, read from its own nested body.
struct PlayerStatusBlock
{
    // The block's fields in wire order; fieldsRead counts the fields read whole, so that a block
    // that breaks off still hands on what came before the break.
    enum Field : int
    {
        clientFlagsField = 1,
        w1Field,
        w2Field,
        w5Field,
        w6Field,
        serverTime1Field,
        serverTime2Field,
        w7Field,
        accountCodeField,
        unused10Field,
        countryField,
        unused12Field,
        entryCountField,
        entriesField,
        userIdField,
        unused16Field,
        accountValueField,
        pictureIdField,
        emailField,
        unused20Field,
        unused21Field,
        genderField,
        unused23Field,
        streetField,
        street2Field,
        cityField,
        stateField,
        postalCodeField,
        unused29Field,
        firstNameField,
        lastNameField,
        accountTextField,
        lastField, // INT64, read only when the block goes on
    };
    // The client flags' bits of the four offer flags, in their order.
    static constexpr uint32_t offerFlagBits[4] = {1u << 2, 1u << 3, 1u << 4, 1u << 5};

    int fieldsRead = 0;
    bool hasClientFlags = false; // the block was at its end where the client flags stand
    uint32_t clientFlags = 0;
    uint32_t w1 = 0;
    uint64_t w2 = 0;
    uint32_t w5 = 0;
    uint64_t w6 = 0;
    CommSrvTime serverTime1;
    CommSrvTime serverTime2;
    uint64_t w7 = 0;
    PString accountCode;
    PString country;
    uint32_t entryCount = 0;
    PString userId;
    uint64_t accountValue = 0;
    uint32_t pictureId = 0;
    PString email;
    PString gender;
    PString street;
    PString street2;
    PString city;
    PString state;
    PString postalCode;
    PString firstName;
    PString lastName;
    PString accountText;

    // Reads the fields in order from the block's own parser.
    void parse(CommMsgParser& parser);
    bool has(Field field) const { return fieldsRead >= field; }
};

// One status action: UINT32 type, then a nested body read as the type says.
struct PlayerStatusAction
{
    enum Type : uint32_t
    {
        migrationRequest = 1,
        termsOfService = 2,
        reconnectAll = 3,
        accountOnOtherSite = 6,
        message = 8,
    };

    uint32_t type = 0;
    uint32_t targetSite = 0;       // types 1 and 6
    uint32_t migrationFlags = 0;   // type 1; type 6 when hasMigrationFlags
    bool hasMigrationFlags = false;
    uint32_t minClientVersion = 0; // type 1
    PString text;                  // type 1: the migration text, when given; type 8: the message

    // Reads the type and its body; the body of a type without fields of its own is skipped.
    void parse(CommMsgParser& parser);
    // Types 2 and 3 hold the status back.
    bool blocksConfirmation() const { return type == termsOfService || type == reconnectAll; }
};

// The pre-scan, on its own copy of the reply parser standing at the first action: true when none
// of the first count actions holds the status back (also for count 0). It stops at the first that
// does, so that what follows that action is not looked at.
bool playerStatusConfirmsAtOnce(CommMsgParser parser, uint32_t count);

#endif
