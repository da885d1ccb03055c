#ifndef protocols_inixorsign_h_included
#define protocols_inixorsign_h_included

// The signed form of the scrambled INI files: XorIniFile::load with checkSignature and
// XorIniFile::_checkSignature, checked with the messaging library's signature verifier against the
// key setting CommSSLKeys "signedinikey".
#include "protocols/inixor.h"
#include "rovazuz2a/commsslkeys.h"

#endif
