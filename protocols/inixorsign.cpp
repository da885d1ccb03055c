#include "protocols/inixorsign.h"

#include "plib/pblock.h"
#include "plib/pstring.h"
#include "rovazuz2a/commsslverify.h"

void XorIniFile::_checkSignature(PString& text)
{
    PBlock key;
    CommSSLKeys::signedIniKey(key);
    CommSSLVerify::checkSignedText(text, key.ptr(), key.size());
}
