#include "gui/logfiles.h"

#include "plib/pinitext.h"

std::string LogFiles::userIniWithoutPassword(const char* data, size_t length)
{
    std::string out;
    bool inUser = false;
    auto keep = [&](const std::string& text, int) {
        const PIniText::Line line(text.c_str());
        if (line.isSection()) {
            inUser = PIniText::sameNameAscii(line.sectionName().c_str(), "User");
        } else if (inUser && !line.isComment()) {
            const char* equals = line.findEquals();
            if (equals && PIniText::sameNameAscii(PString(line.begin, equals).c_str(), "PWD"))
                return;
        }
        out.append(text).push_back('\n');
    };
    PIniText::splitBuffer(data, length, keep);
    return out;
}
