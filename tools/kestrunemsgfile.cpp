// Builds the localised message file "i18n.msg_cli.txt" from a signed text (the signature line and
// the message lines) and the install's scramble constant:
//   kestrunemsgfile <signed text> <scramble constant, two hexadecimal digits> <message file>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "gui/i18n/i18n_msgfile.h"
#include "gui/i18n/i18n_settings.h"
#include "plib/pblock.h"

int main(int argc, char** argv)
{
    if (argc != 4 || !I18nSettings::set("msgfilexor", argv[2]))
    {
        fprintf(stderr, "usage: kestrunemsgfile <signed text> <scramble constant (2 hex digits)> <message file>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in)
    {
        fprintf(stderr, "kestrunemsgfile: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PBlock file;
    i18nComposeMessageFile(file, text.data(), text.size(), I18nSettings::scrambleByte());
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.ptr()), static_cast<std::streamsize>(file.size()));
    if (!out.flush())
    {
        fprintf(stderr, "kestrunemsgfile: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
