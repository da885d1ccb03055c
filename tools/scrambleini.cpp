// Writes an INI text in the scrambled form the client reads (compressed, then XOR-ed with the key
// of the XorIniSettings defaults): "scrambleini <text file> <scrambled file>". A signed file's
// text begins with its signature line, which the openssl tool makes. The written file is
// replaced whole: written beside it first, then renamed over it.
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "plib/pblock.h"
#include "plib/perror.h"
#include "protocols/inixor.h"

namespace
{
void scramble(const char* textPath, const char* outPath)
{
    std::ifstream in(textPath, std::ios::binary);
    if (!in)
        throw PSystemError((std::string("Unable to read '") + textPath + "'").c_str(), errno);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.empty())
        throw PError("scrambleini: the text is empty (the client reads an empty file as damaged)");
    PBlock block(text.size());
    std::copy(text.begin(), text.end(), block.ptr());
    XorIniFile::_deflate(block);
    XorIniFile::_descramble(block);

    const std::string temporary = std::string(outPath) + ".tmp";
    FILE* out = fopen(temporary.c_str(), "wb");
    if (!out)
        throw PSystemError(("Unable to write '" + temporary + "'").c_str(), errno);
    const bool written = fwrite(block.ptr(), 1, block.size(), out) == block.size();
    if (fclose(out) != 0 || !written || rename(temporary.c_str(), outPath) != 0) {
        const int error = errno;
        remove(temporary.c_str());
        throw PSystemError((std::string("Unable to write '") + outPath + "'").c_str(), error);
    }
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s <text file> <scrambled file>\n", argv[0]);
        return 2;
    }
    try {
        scramble(argv[1], argv[2]);
        return 0;
    } catch (const PError& e) {
        fprintf(stderr, "scrambleini: %s\n", e.message());
    }
    return 1;
}
