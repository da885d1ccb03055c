#include "plib/pinifileex.h"

#include <algorithm>

#include "plib/pfilestream.h"
#include "plib/pstreamencoding.h"
#include "plib/pstringx.h"
#include "plib/punireader.h"
#include "plib/punistream.h"

bool PIniFileEx::Section::sameName(const char* a, const char* b) const
{
    return owner ? owner->_sameName(a, b) : PIniText::sameNameAscii(a, b);
}

PIniFileEx::PIniFileEx() : encoding(std::make_unique<PStringEncodingPStringX>(0, 0))
{
}

PIniFileEx::PIniFileEx(const PIniFileEx& other) : sections(other.sections), encoding(other.encoding->clone())
{
    _adopt();
}

PIniFileEx& PIniFileEx::operator=(const PIniFileEx& other)
{
    if (this != &other) {
        encoding = other.encoding->clone();
        sections = other.sections;
        _adopt();
    }
    return *this;
}

PIniFileEx::~PIniFileEx() = default;

bool PIniFileEx::_sameName(const char* a, const char* b) const
{
    if (encoding->traits & PStringEncoding::traitsAsciiIgnoreCase)
        return PIniText::sameNameAscii(a, b);
    return encoding->compareIgnoreCase(a, b) == 0;
}

void PIniFileEx::_adopt()
{
    for (Section& s : sections)
        s.owner = this;
}

PIniFileEx::Section* PIniFileEx::getSection(const char* name)
{
    return PIniText::findSection(sections, name, _names());
}

const PIniFileEx::Section* PIniFileEx::getSection(const char* name) const
{
    return const_cast<PIniFileEx*>(this)->getSection(name);
}

PIniFileEx::Section* PIniFileEx::getOrCreateSection(const char* name)
{
    Section& s = PIniText::findOrAppendSection(sections, name, _names());
    s.owner = this;
    return &s;
}

void PIniFileEx::eraseSection(const char* name)
{
    PIniText::eraseSections(sections, name, _names());
}

void PIniFileEx::setSection(const Section& section)
{
    PIniText::copySection(sections, section, _names()).owner = this;
}

// One read: parses lines of 16-bit units, turning names and values into the file's encoding.
struct PIniFileEx::Reader
{
    PIniFileEx& ini;
    Section* current = nullptr; // the last section of ini.sections once set

    static bool isBlank(uint16_t u) { return u == '\t' || u == '\n' || u == '\r' || u == ' '; }

    void operator()(const std::vector<uint16_t>& line, int lineNo)
    {
        const uint16_t* begin = line.data();
        const uint16_t* end = std::find(begin, begin + line.size(), 0);
        while (begin < end && isBlank(*begin))
            ++begin;
        while (end > begin && isBlank(end[-1]))
            --end;
        if (begin == end || *begin == '#' || *begin == ';')
            return;
        if (end - begin >= 2 && *begin == '[' && end[-1] == ']') {
            append(newSection().name, begin + 1, end - 1);
            return;
        }
        Section& section = current ? *current : newSection();
        const uint16_t* eq = std::find(begin, end, '=');
        if (eq == end)
            PIniText::throwLineError("PIniFileEx", lineNo);
        PNameValue& nv = section.items.emplace_back();
        append(nv.name, begin, eq);
        append(nv.value, eq + 1, end);
    }

    Section& newSection()
    {
        current = &ini.sections.emplace_back();
        current->owner = &ini;
        return *current;
    }

    void append(PString& out, const uint16_t* begin, const uint16_t* end)
    {
        for (; begin < end; ++begin)
            ini.encoding->append(out, *begin);
    }
};

void PIniFileEx::load(const char* path)
{
    PIniText::FilePtr f = PIniText::openFile(path, path);
    unsigned char head[3];
    bool utf8 = fread(head, 1, 3, f.get()) == 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF;
    if (!utf8)
        rewind(f.get());
    PFileInputStream in(f.get());
    if (utf8)
        loadFromStream(&in, &PStreamEncodingUtf8::instance());
    else
        loadFromStream(&in, &PStreamEncodingWin1252::instance());
}

void PIniFileEx::loadFromStream(PInputStream* source, PStreamEncoding* sourceEncoding)
{
    PUniInputStreamFromStream stream(source, sourceEncoding, 256, 256);
    read(&stream);
}

void PIniFileEx::read(PUniInputStream* stream)
{
    sections.clear();
    PUniReader in(stream);
    PIniText::LineSplitter<std::vector<uint16_t>> splitter;
    Reader reader{*this};
    for (int c; (c = in.getChar()) >= 0;)
        splitter.put(static_cast<unsigned>(c), reader);
    splitter.finish(reader);
}

void PIniFileEx::write(PUniOutputStream* stream) const
{
    PStringEncoding::StringParser parser;
    encoding->_createParser(parser);
    std::vector<uint16_t> units;
    auto text = [&](const PString& s) {
        parser->init(s.c_str(), nullptr);
        for (int c; (c = parser->nextChar()) > 0;)
            units.push_back(static_cast<uint16_t>(c));
    };
    for (const Section& s : sections) {
        units.push_back('[');
        text(s.name);
        units.insert(units.end(), {']', '\n'});
        for (const PNameValue& nv : s.items) {
            text(nv.name);
            units.push_back('=');
            text(nv.value);
            units.push_back('\n');
        }
        units.push_back('\n');
        stream->write(units.data(), units.size());
        units.clear();
    }
}

void PIniFileEx::save(const char* path) const
{
    PString text;
    PUniOutputStreamToPStringX out(&text);
    write(&out);
    if (!PStringX::isUtf8Form(text.c_str())) {
        PIniText::writeFile(path, path, text.c_str(), text.length());
        return;
    }
    PString marked("\xEF\xBB\xBF");
    marked.append(text.c_str() + 1);
    PIniText::writeFile(path, path, marked.c_str(), marked.length());
}
