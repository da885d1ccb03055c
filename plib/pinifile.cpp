#include "plib/pinifile.h"

#include <cstring>

#include "plib/perror.h"

const char* _PIniSections::Section::getDefine(const char* name) const
{
    const PNameValue* nv = PIniText::findItem(defines, name, [](const char* a, const char* b) { return strcmp(a, b) == 0; });
    return nv ? nv->value.c_str() : nullptr;
}

_PIniSections::Section* _PIniSections::getSection(const char* name)
{
    return PIniText::findSection(sections, name, PIniText::sameNameAscii);
}

const _PIniSections::Section* _PIniSections::getSection(const char* name) const
{
    return const_cast<_PIniSections*>(this)->getSection(name);
}

_PIniSections::Section* _PIniSections::getOrCreateSection(const char* name)
{
    return &PIniText::findOrAppendSection(sections, name, PIniText::sameNameAscii);
}

void _PIniSections::eraseSection(const char* name)
{
    PIniText::eraseSections(sections, name, PIniText::sameNameAscii);
}

void _PIniSections::setSection(const Section& section)
{
    PIniText::copySection(sections, section, PIniText::sameNameAscii);
}

void _PIniSections::toString(PString& out) const
{
    for (const Section& s : sections)
        PIniText::appendSection(out, s.name.c_str(), s.items);
}

// One load: the current section carries across include files, each of which counts its own lines.
struct PIniFile::Reader
{
    PIniFile& ini;
    int current = -1; // index of the current section; -1 before the first
    int depth = 0;    // include nesting

    void operator()(const std::string& line, int lineNo) { parseLine(line.c_str(), lineNo); }

    Section& currentSection() { return ini.sections[static_cast<size_t>(current)]; }

    Section& newSection()
    {
        ini.sections.emplace_back();
        current = static_cast<int>(ini.sections.size()) - 1;
        return ini.sections.back();
    }

    void parseLine(const char* text, int lineNo)
    {
        PIniText::Line line(text);
        if (line.isComment())
            return;
        if (*line.begin == '@') {
            include(PString(line.begin + 1, line.end));
            return;
        }
        if (line.isSection()) {
            newSection().name = line.sectionName();
            return;
        }
        Section& section = current < 0 ? newSection() : currentSection();
        const char* eq = line.findEquals();
        if (!eq)
            PIniText::throwLineError("PIniFile", lineNo);
        PString name(line.begin, eq);
        PString value(eq + 1, line.end);
        if (isDefineName(name))
            section.defines.emplace_back(name.c_str(), value.c_str());
        else
            section.items.emplace_back(name.c_str(), substitute(value.c_str()).c_str());
    }

    static bool isDefineName(const PString& name)
    {
        size_t n = name.length();
        return n > 2 && name.p[0] == '&' && name.p[n - 1] == '&';
    }

    // Replaces every '&NAME&' that names a definition of the current section, or of the first
    // unnamed section, by its value; anything else is copied as it stands.
    PString substitute(const char* value)
    {
        PString out;
        const char* p = value;
        for (;;) {
            const char* amp = strchr(p, '&');
            if (!amp) {
                out.append(p);
                return out;
            }
            const char* close = amp + 1 + strcspn(amp + 1, "& ");
            const char* def = *close == '&' ? findDefine(PString(amp, close + 1).c_str()) : nullptr;
            if (def) {
                out.appendN(p, amp - p).append(def);
                p = close + 1;
            } else {
                out.appendN(p, amp + 1 - p);
                p = amp + 1;
            }
        }
    }

    const char* findDefine(const char* name)
    {
        Section& section = currentSection();
        const char* def = section.getDefine(name);
        if (def || section.name.isEmpty())
            return def;
        for (const Section& s : ini.sections) {
            if (s.name.isEmpty())
                return s.getDefine(name);
        }
        return nullptr;
    }

    void include(const PString& name)
    {
        if (depth >= maxIncludeDepth) {
            PString msg("PIniFile: too many nested includes at '");
            msg.append(name).appendChar('\'');
            throw PInternalError(msg.c_str());
        }
        const char* n = name.c_str();
        bool asWritten = *n == '/' || *n == '\\' || strchr(n, ':');
        PString path(asWritten ? "" : ini.baseDir.c_str());
        path.append(name);
        PIniText::FilePtr f = PIniText::openFile(path.c_str(), n);
        ++depth;
        PIniText::splitFile(f.get(), *this);
        --depth;
    }
};

void PIniFile::load(const char* path)
{
    const char* last = nullptr;
    for (const char* c = path; *c; ++c) {
        if (*c == '/' || *c == '\\')
            last = c;
    }
    baseDir = last ? PString(path, last + 1) : PString();

    PIniText::FilePtr f = PIniText::openFile(path, path);
    sections.clear();
    Reader reader{*this};
    PIniText::splitFile(f.get(), reader);
}

void PIniFile::loadFromBuffer(const void* data, size_t length)
{
    sections.clear();
    Reader reader{*this};
    PIniText::splitBuffer(data, length, reader);
}

void PIniFile::save(const char* path) const
{
    PString text;
    toString(text);
    PIniText::writeFile(path, path, text.c_str(), text.length());
}
