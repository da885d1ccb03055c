#ifndef rovazuz2a_commsslchksum_h_included
#define rovazuz2a_commsslchksum_h_included

#include <cstddef>
#include <cstdint>

#include "plib/pblock.h"
#include "rovazuz2a/commssl.h"

// One checksum over the bytes fed: feed with addData, then one chksum; the object is spent after it.
class CommSSLChksum
{
public:
    CommSSLChksum(const CommSSLChksum&) = delete;
    CommSSLChksum& operator=(const CommSSLChksum&) = delete;

    void addData(const uint8_t* data, size_t len);
    // out = the checksum (out's old content is lost).
    void chksum(PBlock& out);

protected:
    // digestName: the crypto library's name of the algorithm.
    explicit CommSSLChksum(const char* digestName);

private:
    CommSSLPtr<EVP_MD_CTX> ctx;
    bool finished = false;
};

class CommSSLChksumMD5 : public CommSSLChksum
{
public:
    CommSSLChksumMD5() : CommSSLChksum("MD5") {}
};

class CommSSLChksumSHA1 : public CommSSLChksum
{
public:
    CommSSLChksumSHA1() : CommSSLChksum("SHA1") {}
};

class CommSSLChksumSHA256 : public CommSSLChksum
{
public:
    CommSSLChksumSHA256() : CommSSLChksum("SHA256") {}
};

class CommSSLChksumSHA512 : public CommSSLChksum
{
public:
    CommSSLChksumSHA512() : CommSSLChksum("SHA512") {}
};

// HMAC with SHA-256 under a key, in the same shape as the checksums.
class CommSSLHMACSHA256
{
public:
    CommSSLHMACSHA256(const uint8_t* key, int keyLen);
    CommSSLHMACSHA256(const CommSSLHMACSHA256&) = delete;
    CommSSLHMACSHA256& operator=(const CommSSLHMACSHA256&) = delete;

    void addData(const uint8_t* data, size_t len);
    // out = the 32-byte MAC (out's old content is lost).
    void chksum(PBlock& out);

private:
    CommSSLPtr<EVP_MAC_CTX> ctx;
    bool finished = false;
};

#endif
