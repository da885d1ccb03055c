// The XML element writers and reader against pugixml, what a user would pick instead: 1000
// elements of each content encoding (ASCII text, quoted-printable text, binary block) written and
// read back element by element, and a lookup by nested path; the cost of masking a password value.
// pugixml has no content encodings of its own: it is handed the encoded texts to write and parse,
// which spares it the encoding work. Every case checks its result; without pugixml its cases are
// left out.

#include <cstdint>
#include <cstring>
#include <string>

#include <benchmark/benchmark.h>

#if KESTRUNE_HAVE_PUGIXML
#include <pugixml.hpp>
#endif

#include "casino/atf/xmlreader.h"
#include "casino/atf/xmlwriter.h"

namespace
{
constexpr int elementCount = 1000;

enum Kind
{
    ascii,
    quotedPrintable,
    binary
};

// The content of element i: printable text, text with a code-page letter and a tab, or bytes.
PBlock contentOf(int kind, int i)
{
    std::string bytes;
    if (kind == ascii)
        bytes = "player name " + std::to_string(i) + " <joined>";
    else if (kind == quotedPrintable)
        bytes = "caf\xE9 au lait\t" + std::to_string(i) + " = ok";
    else
        for (int b = 0; b < 16; ++b)
            bytes += static_cast<char>(i + b * 17);
    PBlock block;
    memcpy(block._realloc(bytes.size()), bytes.data(), bytes.size());
    return block;
}

struct Sample
{
    PBlock contents[elementCount];
    size_t totalBytes = 0;
    std::string xml;
};

void writeAll(const Sample& s, PString& out)
{
    for (const PBlock& content : s.contents)
        Atf::xmlComposePBlock("e", content, out);
}

const Sample& sample(int kind)
{
    static Sample samples[3];
    Sample& s = samples[kind];
    if (s.xml.empty()) {
        for (int i = 0; i < elementCount; ++i) {
            s.contents[i] = contentOf(kind, i);
            s.totalBytes += s.contents[i].size();
        }
        PString xml;
        writeAll(s, xml);
        s.xml = xml.c_str();
    }
    return s;
}

void BM_AtfWriteElements(benchmark::State& state)
{
    const Sample& s = sample(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        PString out;
        writeAll(s, out);
        if (out.length() != s.xml.size())
            state.SkipWithError("wrong text");
    }
}

void BM_AtfReadElements(benchmark::State& state)
{
    const Sample& s = sample(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        PString name, type;
        PBlock text;
        size_t total = 0;
        for (const char* cursor = s.xml.c_str(); Atf::xmlReadElement(cursor, name, text, type);)
            total += text.size() - 1;
        if (total != s.totalBytes)
            state.SkipWithError("wrong content");
    }
}

// A message with 100 fields before a nested structure that holds the value sought.
std::string nestedMessage()
{
    std::string xml = "<message><msgid>5</msgid>";
    for (int i = 0; i < 100; ++i)
        xml += "<field" + std::to_string(i) + ">" + std::to_string(i) + "</field" + std::to_string(i) + ">";
    xml += "<struct><a>1</a><x><b>2</b><y><z>target</z></y></x></struct></message>";
    return xml;
}

void BM_AtfFindString(benchmark::State& state)
{
    const std::string xml = nestedMessage();
    for (auto _ : state) {
        PString out;
        if (!Atf::xmlFindString("/message/struct/x/y/z", xml.c_str(), out) || !(out == "target"))
            state.SkipWithError("not found");
    }
}

// A string element under a masked name against the same element under a plain name.
void BM_AtfComposeString(benchmark::State& state)
{
    const char* name = state.range(0) ? "password" : "text";
    const PString value("correct horse battery staple");
    for (auto _ : state) {
        PString out;
        Atf::xmlComposeString(name, value, out);
        if (out.length() != 2 * strlen(name) + 5 + value.length())
            state.SkipWithError("wrong length");
    }
}

BENCHMARK(BM_AtfWriteElements)->Arg(ascii)->Arg(quotedPrintable)->Arg(binary);
BENCHMARK(BM_AtfReadElements)->Arg(ascii)->Arg(quotedPrintable)->Arg(binary);
BENCHMARK(BM_AtfFindString);
BENCHMARK(BM_AtfComposeString)->Arg(0)->Arg(1);

#if KESTRUNE_HAVE_PUGIXML
// The element texts as pugixml sees them: the encoded contents, entities decoded.
struct PugiSample
{
    std::string texts[elementCount];
    size_t totalChars = 0;
};

const PugiSample& pugiSample(int kind)
{
    static PugiSample samples[3];
    PugiSample& p = samples[kind];
    if (p.totalChars == 0) {
        const Sample& s = sample(kind);
        for (int i = 0; i < elementCount; ++i) {
            PString encoded;
            int code = 0;
            Atf::xmlEncodePBlock(s.contents[i], encoded, code);
            Atf::xmlUnescape(encoded);
            p.texts[i] = encoded.c_str();
            p.totalChars += p.texts[i].size();
        }
    }
    return p;
}

struct StringWriter : pugi::xml_writer
{
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
    std::string text;
};

void BM_PugixmlWriteElements(benchmark::State& state)
{
    const PugiSample& p = pugiSample(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        pugi::xml_document doc;
        for (const std::string& text : p.texts)
            doc.append_child("e").text().set(text.c_str());
        StringWriter out;
        doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
        if (out.text.size() < p.totalChars)
            state.SkipWithError("wrong text");
    }
}

void BM_PugixmlReadElements(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const std::string& xml = sample(kind).xml;
    const PugiSample& p = pugiSample(kind);
    for (auto _ : state) {
        pugi::xml_document doc;
        doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_fragment);
        size_t total = 0;
        for (pugi::xml_node e = doc.child("e"); e; e = e.next_sibling("e"))
            total += strlen(e.text().get());
        if (total != p.totalChars)
            state.SkipWithError("wrong content");
    }
}

void BM_PugixmlFindString(benchmark::State& state)
{
    const std::string xml = nestedMessage();
    for (auto _ : state) {
        pugi::xml_document doc;
        doc.load_buffer(xml.data(), xml.size());
        const char* found = doc.child("message").child("struct").child("x").child("y").child("z").text().get();
        if (strcmp(found, "target") != 0)
            state.SkipWithError("not found");
    }
}

BENCHMARK(BM_PugixmlWriteElements)->Arg(ascii)->Arg(quotedPrintable)->Arg(binary);
BENCHMARK(BM_PugixmlReadElements)->Arg(ascii)->Arg(quotedPrintable)->Arg(binary);
BENCHMARK(BM_PugixmlFindString);
#endif
}
