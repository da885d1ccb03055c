#include "gui/playerstatusreply.h"

#include <iterator>

#include "rovazuz2a/commmsgbody.h"

namespace
{
using Block = PlayerStatusBlock;

void parseNumber(CommMsgParser& parser, uint32_t& value)
{
    parser.parseUINT32(value);
}

void parseNumber(CommMsgParser& parser, uint64_t& value)
{
    parser.parseUINT64(value);
}

template<auto member>
void number(Block& block, CommMsgParser& parser)
{
    parseNumber(parser, block.*member);
}

template<auto member>
void text(Block& block, CommMsgParser& parser)
{
    parser.parseStringP(block.*member);
}

template<auto member>
void time(Block& block, CommMsgParser& parser)
{
    parser.parseSrvTime(block.*member);
}

template<class Unused>
void skipped(Block&, CommMsgParser& parser)
{
    Unused value;
    parseNumber(parser, value);
}

void skippedText(Block&, CommMsgParser& parser)
{
    const char* ignored = nullptr;
    parser.parseString(ignored);
}

void skippedDate(Block&, CommMsgParser& parser)
{
    CommSrvDate ignored;
    parser.parseSrvDate(ignored);
}

void clientFlags(Block& block, CommMsgParser& parser)
{
    block.hasClientFlags = !parser.parseEnded();
    if (block.hasClientFlags)
        parser.parseUINT32(block.clientFlags);
}

// Each entry is read whole, so that a damaged one is refused, and dropped.
void entries(Block& block, CommMsgParser& parser)
{
    for (uint32_t i = 0; i < block.entryCount; ++i) {
        CommMsgBody entry;
        parser.parseMsgBody(entry);
        CommMsgParser fields(entry);
        const char* name = nullptr;
        uint64_t first = 0;
        uint64_t second = 0;
        fields.parseString(name).parseUINT64(first).parseUINT64(second);
    }
}

void last(Block& block, CommMsgParser& parser)
{
    if (!parser.parseEnded())
        skipped<uint64_t>(block, parser);
}

using FieldReader = void (*)(Block&, CommMsgParser&);
// The block in wire order, one reader a field.
const FieldReader fieldReaders[] = {
    clientFlags, number<&Block::w1>, number<&Block::w2>, number<&Block::w5>,
    number<&Block::w6>, time<&Block::serverTime1>, time<&Block::serverTime2>, number<&Block::w7>,
    text<&Block::accountCode>, skipped<uint32_t>, text<&Block::country>, skipped<uint32_t>,
    number<&Block::entryCount>, entries, text<&Block::userId>, skipped<uint64_t>,
    number<&Block::accountValue>, number<&Block::pictureId>, text<&Block::email>, skippedText,
    skippedText, text<&Block::gender>, skippedDate, text<&Block::street>,
    text<&Block::street2>, text<&Block::city>, text<&Block::state>, text<&Block::postalCode>,
    skipped<uint32_t>, text<&Block::firstName>, text<&Block::lastName>, text<&Block::accountText>,
    last,
};
static_assert(std::size(fieldReaders) == Block::lastField);
} // namespace

void PlayerStatusBlock::parse(CommMsgParser& parser)
{
    fieldsRead = 0;
    for (FieldReader read : fieldReaders) {
        read(*this, parser);
        ++fieldsRead;
    }
}

void PlayerStatusAction::parse(CommMsgParser& parser)
{
    parser.parseUINT32(type);
    CommMsgBody body;
    parser.parseMsgBody(body);
    CommMsgParser fields(body);
    switch (type) {
    case migrationRequest:
        fields.parseUINT32(targetSite).parseUINT32(migrationFlags).parseUINT32(minClientVersion);
        if (!fields.parseEnded())
            fields.parseStringP(text);
        break;
    case accountOnOtherSite:
        fields.parseUINT32(targetSite);
        hasMigrationFlags = !fields.parseEnded();
        if (hasMigrationFlags)
            fields.parseUINT32(migrationFlags);
        break;
    case message:
        fields.parseStringP(text);
        break;
    default:
        break;
    }
}

bool playerStatusConfirmsAtOnce(CommMsgParser parser, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        PlayerStatusAction action;
        parser.parseUINT32(action.type).skipMsgBody();
        if (action.blocksConfirmation())
            return false;
    }
    return true;
}
