// The JSON composer and reader of generated messages against what a user would pick instead:
// nlohmann-json (build and dump; DOM parse plus lookups) and rapidjson (writer; DOM parse plus
// lookups). Objects of 16, 100 and 1000 members of three kinds (number, text with an accented
// letter, quoted 64-bit number), taken by name in text order and in shuffled order; an array of
// 10,000 numbers; string decoding with \u escapes and surrogate pairs. Every case checks its result.
// A comparison library that is not installed leaves its cases out.

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#if __has_include(<nlohmann/json.hpp>)
#include <nlohmann/json.hpp>
#define KESTRUNE_HAVE_NLOHMANN 1
#endif
#if __has_include(<rapidjson/document.h>)
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#define KESTRUNE_HAVE_RAPIDJSON 1
#endif

#include "casino/atf/jsoncomposer.h"
#include "casino/atf/jsonreader.h"

namespace
{
constexpr int arrayLength = 10000;

std::string memberName(int i)
{
    return "member" + std::to_string(i);
}

int32_t numberOf(int i)
{
    return i * 7 - 500;
}

// The text value in the client's code page (one accented letter) and in UTF-8.
std::string textOf(int i, bool utf8)
{
    return "text " + std::to_string(i) + (utf8 ? " caf\xC3\xA9" : " caf\xE9");
}

uint64_t bigOf(int i)
{
    return 0xFFFFFFFF00000000ull + static_cast<uint64_t>(i);
}

struct Sample
{
    std::vector<std::string> names;
    std::string text; // as the composer writes it
    std::vector<int> takeOrder;
    // What reading every member adds up to: numbers, text lengths and the low bits of the 64-bit values.
    uint64_t checksum = 0;
};

uint64_t checksumOf(int n)
{
    uint64_t sum = 0;
    for (int i = 0; i < n; ++i) {
        if (i % 3 == 0)
            sum += static_cast<uint64_t>(numberOf(i));
        else if (i % 3 == 1)
            sum += textOf(i, false).size();
        else
            sum += bigOf(i) & 0xFFFF;
    }
    return sum;
}

void composeObject(const Sample& s, PString& out)
{
    Atf::JsonComposer json(out, true);
    const int n = static_cast<int>(s.names.size());
    for (int i = 0; i < n; ++i) {
        const char* name = s.names[static_cast<size_t>(i)].c_str();
        if (i % 3 == 0)
            json.composeInt(name, numberOf(i));
        else if (i % 3 == 1)
            json.composeString(name, textOf(i, false).c_str());
        else
            json.composeUint64(name, bigOf(i));
    }
}

const Sample& sample(int n)
{
    static std::vector<Sample> samples(1001);
    Sample& s = samples[static_cast<size_t>(n)];
    if (s.names.empty()) {
        for (int i = 0; i < n; ++i)
            s.names.push_back(memberName(i));
        PString text;
        composeObject(s, text);
        s.text = text.c_str();
        for (int i = 0; i < n; ++i)
            s.takeOrder.push_back(i);
        std::shuffle(s.takeOrder.begin(), s.takeOrder.end(), std::mt19937(3));
        s.checksum = checksumOf(n);
    }
    return s;
}

void check(benchmark::State& state, uint64_t got, uint64_t expected)
{
    if (got != expected)
        state.SkipWithError("wrong result");
}

uint64_t readMember(Atf::JsonReader& reader, const Sample& s, int i)
{
    const char* name = s.names[static_cast<size_t>(i)].c_str();
    if (i % 3 == 0) {
        int32_t v = 0;
        reader.takeINT32(name, v);
        return static_cast<uint64_t>(v);
    }
    if (i % 3 == 1) {
        PString v;
        reader.takeString(name, v);
        return v.length();
    }
    uint64_t v = 0;
    reader.takeUINT64(name, v);
    return v & 0xFFFF;
}

void BM_AtfComposeObject(benchmark::State& state)
{
    const Sample& s = sample(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        PString out;
        composeObject(s, out);
        benchmark::DoNotOptimize(out.c_str());
        if (out.length() != s.text.size())
            state.SkipWithError("wrong text");
    }
}

void readInOrder(benchmark::State& state, bool shuffled)
{
    const Sample& s = sample(static_cast<int>(state.range(0)));
    const int n = static_cast<int>(s.names.size());
    for (auto _ : state) {
        Atf::JsonReader reader(s.text.c_str());
        uint64_t sum = 0;
        for (int k = 0; k < n; ++k)
            sum += readMember(reader, s, shuffled ? s.takeOrder[static_cast<size_t>(k)] : k);
        check(state, sum, s.checksum);
    }
}

void BM_AtfReadObject(benchmark::State& state)
{
    readInOrder(state, false);
}

void BM_AtfReadObjectShuffled(benchmark::State& state)
{
    readInOrder(state, true);
}

std::string arrayText()
{
    PString text("[");
    Atf::JsonComposer list(text, false);
    for (int i = 0; i < arrayLength; ++i)
        list.composeInt(nullptr, numberOf(i));
    text.append("]");
    return text.c_str();
}

uint64_t arrayChecksum()
{
    uint64_t sum = 0;
    for (int i = 0; i < arrayLength; ++i)
        sum += static_cast<uint64_t>(numberOf(i));
    return sum;
}

void BM_AtfComposeArray(benchmark::State& state)
{
    const size_t expected = arrayText().size();
    for (auto _ : state) {
        PString text("[");
        Atf::JsonComposer list(text, false);
        for (int i = 0; i < arrayLength; ++i)
            list.composeInt(nullptr, numberOf(i));
        text.append("]");
        if (text.length() != expected)
            state.SkipWithError("wrong text");
    }
}

void BM_AtfReadArray(benchmark::State& state)
{
    const std::string text = arrayText();
    for (auto _ : state) {
        Atf::JsonReader reader(text.c_str());
        PString name;
        int32_t v = 0;
        uint64_t sum = 0;
        while (reader.nextINT32(name, v))
            sum += static_cast<uint64_t>(v);
        check(state, sum, arrayChecksum());
    }
}

// A string value of 1000 characters: escapes of code-page letters, of letters outside the code
// page and surrogate pairs among plain letters.
std::string escapedText()
{
    std::string text = "\"";
    for (int i = 0; i < 100; ++i)
        text += "abc\\u00e9\\u0100\\ud83d\\ude00xyz\\n";
    return text + "\"";
}

constexpr size_t unescapedLength = 100 * (3 + 2 + 2 + 4 + 3 + 1) + 1; // UTF-8 form and its marker

void BM_AtfUnescape(benchmark::State& state)
{
    const std::string text = escapedText();
    for (auto _ : state) {
        PString out;
        Atf::jsonUnescape(text.c_str(), out);
        check(state, out.length(), unescapedLength);
    }
}

BENCHMARK(BM_AtfComposeObject)->Arg(16)->Arg(100)->Arg(1000);
BENCHMARK(BM_AtfReadObject)->Arg(16)->Arg(100)->Arg(1000);
BENCHMARK(BM_AtfReadObjectShuffled)->Arg(1000);
BENCHMARK(BM_AtfComposeArray);
BENCHMARK(BM_AtfReadArray);
BENCHMARK(BM_AtfUnescape);

#if KESTRUNE_HAVE_NLOHMANN
// The same object built as a DOM from the values and dumped; nlohmann writes UTF-8.
void BM_NlohmannDumpObject(benchmark::State& state)
{
    const Sample& s = sample(static_cast<int>(state.range(0)));
    const int n = static_cast<int>(s.names.size());
    for (auto _ : state) {
        nlohmann::json j = nlohmann::json::object();
        for (int i = 0; i < n; ++i) {
            const std::string& name = s.names[static_cast<size_t>(i)];
            if (i % 3 == 0)
                j[name] = numberOf(i);
            else if (i % 3 == 1)
                j[name] = textOf(i, true);
            else
                j[name] = std::to_string(bigOf(i));
        }
        const std::string out = j.dump();
        benchmark::DoNotOptimize(out.data());
        if (out.size() < s.text.size() / 2)
            state.SkipWithError("wrong text");
    }
}

uint64_t nlohmannMember(const nlohmann::json& j, const Sample& s, int i)
{
    const nlohmann::json& v = j.at(s.names[static_cast<size_t>(i)]);
    if (i % 3 == 0)
        return static_cast<uint64_t>(v.get<int32_t>());
    if (i % 3 == 1)
        return v.get_ref<const std::string&>().size() - 1; // the UTF-8 letter takes two bytes
    return std::stoull(v.get_ref<const std::string&>()) & 0xFFFF;
}

void nlohmannRead(benchmark::State& state, bool shuffled)
{
    const Sample& s = sample(static_cast<int>(state.range(0)));
    const int n = static_cast<int>(s.names.size());
    for (auto _ : state) {
        const nlohmann::json j = nlohmann::json::parse(s.text);
        uint64_t sum = 0;
        for (int k = 0; k < n; ++k)
            sum += nlohmannMember(j, s, shuffled ? s.takeOrder[static_cast<size_t>(k)] : k);
        check(state, sum, s.checksum);
    }
}

void BM_NlohmannReadObject(benchmark::State& state)
{
    nlohmannRead(state, false);
}

void BM_NlohmannReadObjectShuffled(benchmark::State& state)
{
    nlohmannRead(state, true);
}

void BM_NlohmannDumpArray(benchmark::State& state)
{
    const size_t expected = arrayText().size();
    for (auto _ : state) {
        nlohmann::json j = nlohmann::json::array();
        for (int i = 0; i < arrayLength; ++i)
            j.push_back(numberOf(i));
        if (j.dump().size() != expected)
            state.SkipWithError("wrong text");
    }
}

void BM_NlohmannReadArray(benchmark::State& state)
{
    const std::string text = arrayText();
    for (auto _ : state) {
        const nlohmann::json j = nlohmann::json::parse(text);
        uint64_t sum = 0;
        for (const nlohmann::json& v : j)
            sum += static_cast<uint64_t>(v.get<int32_t>());
        check(state, sum, arrayChecksum());
    }
}

void BM_NlohmannUnescape(benchmark::State& state)
{
    const std::string text = escapedText();
    for (auto _ : state) {
        const nlohmann::json j = nlohmann::json::parse(text);
        check(state, j.get_ref<const std::string&>().size() + 1, unescapedLength);
    }
}

BENCHMARK(BM_NlohmannDumpObject)->Arg(16)->Arg(100)->Arg(1000);
BENCHMARK(BM_NlohmannReadObject)->Arg(16)->Arg(100)->Arg(1000);
BENCHMARK(BM_NlohmannReadObjectShuffled)->Arg(1000);
BENCHMARK(BM_NlohmannDumpArray);
BENCHMARK(BM_NlohmannReadArray);
BENCHMARK(BM_NlohmannUnescape);
#endif

#if KESTRUNE_HAVE_RAPIDJSON
void BM_RapidjsonWriteObject(benchmark::State& state)
{
    const Sample& s = sample(static_cast<int>(state.range(0)));
    const int n = static_cast<int>(s.names.size());
    for (auto _ : state) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        writer.StartObject();
        for (int i = 0; i < n; ++i) {
            writer.Key(s.names[static_cast<size_t>(i)].c_str());
            if (i % 3 == 0)
                writer.Int(numberOf(i));
            else if (i % 3 == 1)
                writer.String(textOf(i, true).c_str());
            else
                writer.String(std::to_string(bigOf(i)).c_str());
        }
        writer.EndObject();
        benchmark::DoNotOptimize(buffer.GetString());
        if (buffer.GetSize() < s.text.size() / 2)
            state.SkipWithError("wrong text");
    }
}

uint64_t rapidjsonMember(const rapidjson::Document& d, const Sample& s, int i)
{
    const auto it = d.FindMember(s.names[static_cast<size_t>(i)].c_str());
    if (i % 3 == 0)
        return static_cast<uint64_t>(it->value.GetInt());
    if (i % 3 == 1)
        return it->value.GetStringLength() - 1;
    return std::stoull(it->value.GetString()) & 0xFFFF;
}

void rapidjsonRead(benchmark::State& state, bool shuffled)
{
    const Sample& s = sample(static_cast<int>(state.range(0)));
    const int n = static_cast<int>(s.names.size());
    for (auto _ : state) {
        rapidjson::Document d;
        d.Parse(s.text.c_str());
        uint64_t sum = 0;
        for (int k = 0; k < n; ++k)
            sum += rapidjsonMember(d, s, shuffled ? s.takeOrder[static_cast<size_t>(k)] : k);
        check(state, sum, s.checksum);
    }
}

void BM_RapidjsonReadObject(benchmark::State& state)
{
    rapidjsonRead(state, false);
}

void BM_RapidjsonReadObjectShuffled(benchmark::State& state)
{
    rapidjsonRead(state, true);
}

void BM_RapidjsonReadArray(benchmark::State& state)
{
    const std::string text = arrayText();
    for (auto _ : state) {
        rapidjson::Document d;
        d.Parse(text.c_str());
        uint64_t sum = 0;
        for (const auto& v : d.GetArray())
            sum += static_cast<uint64_t>(v.GetInt());
        check(state, sum, arrayChecksum());
    }
}

BENCHMARK(BM_RapidjsonWriteObject)->Arg(16)->Arg(100)->Arg(1000);
BENCHMARK(BM_RapidjsonReadObject)->Arg(16)->Arg(100)->Arg(1000);
BENCHMARK(BM_RapidjsonReadObjectShuffled)->Arg(1000);
BENCHMARK(BM_RapidjsonReadArray);
#endif
}
