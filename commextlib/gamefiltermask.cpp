#include "commextlib/gamefiltermask.h"

#include "rovazuz2a/commmsgbody.h"

void GameFilterMask::parse(CommMsgParser& parser)
{
    for (uint32_t& word : words) {
        word = 0;
        if (!parser.parseEnded())
            parser.parseUINT32(word);
    }
}

void GameFilterMask::compose(CommMsgBody& body) const
{
    for (uint32_t word : words)
        body.composeUINT32(word);
}
