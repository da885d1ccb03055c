// Mail composition with a 5 MB binary attachment against OpenSSL's EVP_EncodeBlock over the same
// bytes (the Base64 step a user would otherwise call directly), reading the mail back, and address
// lists of growing length (the time must grow linearly with the list).

#include <openssl/evp.h>

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "rovazuz2a/commmail.h"

namespace
{
const size_t attachmentSize = 5 * 1024 * 1024;

// Compressed-looking bytes: no runs, every value.
const std::vector<uint8_t>& attachmentBytes()
{
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> b(attachmentSize);
        uint32_t state = 12345;
        for (uint8_t& byte : b) {
            state = state * 1103515245u + 12345u;
            byte = static_cast<uint8_t>(state >> 16);
        }
        return b;
    }();
    return bytes;
}

CommMail logMail()
{
    CommMail mail;
    mail.from.text = mail.from.addr = "client@example.com";
    mail.addRecipient(CommMail::kindTo, "support@example.com");
    mail.subject = "Client logs";
    mail.addTextPart("Logs attached.", "utf-8", 0);
    mail.addBinaryAttachment(attachmentBytes().data(), attachmentBytes().size(), "application/x-gzip", "logs.gz");
    return mail;
}

// Base64 of n bytes in lines of 72 with CR LF between them.
size_t encodedSize(size_t n)
{
    const size_t chars = (n + 2) / 3 * 4;
    return chars + (chars - 1) / 72 * 2;
}

void BM_ComposeMailWith5MBAttachment(benchmark::State& state)
{
    const CommMail mail = logMail();
    for (auto _ : state) {
        PString out;
        mail.compose(out, false);
        if (out.length() < encodedSize(attachmentSize)) {
            state.SkipWithError("composed mail too short");
            return;
        }
        benchmark::DoNotOptimize(out.c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * attachmentSize));
}
BENCHMARK(BM_ComposeMailWith5MBAttachment)->Unit(benchmark::kMillisecond);

void BM_EVPEncodeBlock5MB(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = attachmentBytes();
    std::vector<unsigned char> out((bytes.size() + 2) / 3 * 4 + 1);
    for (auto _ : state) {
        const int n = EVP_EncodeBlock(out.data(), bytes.data(), static_cast<int>(bytes.size()));
        if (n != static_cast<int>(out.size() - 1)) {
            state.SkipWithError("EVP_EncodeBlock gave an unexpected length");
            return;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * attachmentSize));
}
BENCHMARK(BM_EVPEncodeBlock5MB)->Unit(benchmark::kMillisecond);

void BM_ParseMailWith5MBAttachment(benchmark::State& state)
{
    PString text;
    logMail().compose(text, false);
    for (auto _ : state) {
        CommMail mail;
        mail.parse(text.c_str(), text.length());
        if (mail.attachments.size() != 1 || mail.attachments[0].data.size() != attachmentSize) {
            state.SkipWithError("attachment not read back");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.length()));
}
BENCHMARK(BM_ParseMailWith5MBAttachment)->Unit(benchmark::kMillisecond);

void BM_ParseAddressList(benchmark::State& state)
{
    const int64_t count = state.range(0);
    std::string list;
    for (int64_t i = 0; i < count; ++i)
        list += "\"Player " + std::to_string(i) + "\" <player" + std::to_string(i) + "@Example.com>, ";
    for (auto _ : state) {
        std::vector<PString> texts, addrs;
        commParseAddressList(texts, addrs, list.c_str());
        if (static_cast<int64_t>(addrs.size()) != count) {
            state.SkipWithError("wrong number of mailboxes");
            return;
        }
    }
    state.SetComplexityN(count);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ParseAddressList)->RangeMultiplier(10)->Range(100, 10000)->Complexity(benchmark::oN);
} // namespace
