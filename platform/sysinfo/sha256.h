#ifndef platform_sysinfo_sha256_h_included
#define platform_sysinfo_sha256_h_included

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// SHA-256 and HMAC-SHA-256 for the machine identity: the identity layer sits below the libraries
// that carry the crypto library, so it hashes on its own.
namespace sysinfo
{
using Sha256Digest = std::array<uint8_t, 32>;

class Sha256
{
public:
    Sha256();
    void update(const void* data, size_t n);
    void update(std::string_view text) { update(text.data(), text.size()); }
    // Ends the hash; the object is spent afterwards.
    Sha256Digest finish();

    static Sha256Digest digest(std::string_view data);
    static Sha256Digest hmac(std::string_view key, std::string_view data);

private:
    void _block(const uint8_t* p);

    std::array<uint32_t, 8> state;
    std::array<uint8_t, 64> buffer;
    size_t buffered = 0;
    uint64_t totalBytes = 0;
};
}

#endif
