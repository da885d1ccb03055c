#include "plib/encinifile.h"

#include "plib/pfopen.h"

// One load: repeated section lines, and entries before any section line, merge into the first
// section of their name.
struct EncIniFile::Reader
{
    EncIniFile& ini;
    size_t current = 0;
    bool hasCurrent = false;

    void operator()(const std::string& text, int lineNo)
    {
        PIniText::Line line(text.c_str());
        if (line.isComment())
            return;
        if (line.isSection()) {
            select(line.sectionName().c_str());
            return;
        }
        if (!hasCurrent)
            select("");
        const char* eq = line.findEquals();
        if (!eq)
            PIniText::throwLineError("EncIniFile", lineNo);
        ini.sections[current].items.emplace_back(PString(line.begin, eq).c_str(), PString(eq + 1, line.end).c_str());
    }

    void select(const char* name)
    {
        current = static_cast<size_t>(ini.getOrCreateSection(name) - ini.sections.data());
        hasCurrent = true;
    }
};

void EncIniFile::load(const char* path, const PStringEncoding* pathEncoding)
{
    PIniText::FilePtr f = PIniText::openFile(path, path, pathEncoding);
    sections.clear();
    Reader reader{*this};
    PIniText::splitFile(f.get(), reader);
}

void EncIniFile::loadFromBuffer(const void* data, size_t length)
{
    sections.clear();
    Reader reader{*this};
    PIniText::splitBuffer(data, length, reader);
}

void EncIniFile::save(const char* path, const PStringEncoding* pathEncoding) const
{
    PString fsPath(path);
    if (pathEncoding && !plib_pathToFileSystem(fsPath, path, pathEncoding))
        PIniText::throwWriteOpenError(path);
    PString text;
    toString(text);
    PIniText::writeFile(path, fsPath.c_str(), text.c_str(), text.length());
}
