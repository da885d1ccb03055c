#include "gui/i18n/i18n_template.h"

#include <cstring>

#include "gui/i18n/i18n_str.h"
#include "gui/i18n/i18ntemplateprocessor.h"
#include "plib/perror.h"
#include "plib/pstringencoding.h"
#include "plib/stringroutines.h"

void I18nTemplate::clear()
{
    named.clear();
    top.clear();
}

namespace
{
const char* const templateSource = "gui/i18n_template";

void appendLiteral(I18nTemplate::Items& items, const char* begin, const char* end)
{
    if (begin >= end)
        return;
    if (!items.empty() && !items.back().isVariable)
        items.back().text.append(PString(begin, end));
    else
        items.push_back({PString(begin, end), false});
}

bool startsWith(const char* p, const char* end, const char* word)
{
    const size_t length = strlen(word);
    return static_cast<size_t>(end - p) >= length && memcmp(p, word, length) == 0;
}
} // namespace

void I18nTemplate::parse(const PString& text, bool flat, char open, char close)
{
    parse(text.c_str(), static_cast<int64_t>(text.length()), flat, open, close);
}

void I18nTemplate::parse(const char* text, int64_t length, bool flat, char open, char close)
{
    clear();
    if (length <= 0)
        return;
    const char* const end = text + length;
    const char* pending = text;
    Items* section = nullptr;
    std::string sectionName;
    const char* p = text;
    const char* stop = end; // where the reading ended
    while ((p = static_cast<const char*>(memchr(p, open, static_cast<size_t>(end - p))))) {
        const char* tag = p + 1;
        const char* word = startsWith(tag, end, "MAGIC.")    ? "MAGIC."
                           : startsWith(tag, end, "/MAGIC.") ? "/MAGIC."
                           : startsWith(tag, end, "SPELL.")  ? "SPELL."
                                                             : nullptr;
        if (!word) {
            ++p;
            continue;
        }
        const char* name = tag + strlen(word);
        const char* closing = static_cast<const char*>(memchr(name, close, static_cast<size_t>(end - name)));
        if (!closing) {
            stop = p;
            break;
        }
        const std::string tagName(name, closing);
        if (word[0] == 'M') {
            if (flat || section)
                throw PAssert("", templateSource, __LINE__);
            section = &named[tagName];
            sectionName = tagName;
        }
        else if (word[0] == '/') {
            if (flat || !section)
                throw PAssert("", templateSource, __LINE__);
            appendLiteral(*section, pending, p);
            if (sectionName.compare(0, tagName.size(), tagName) != 0)
                throw PAssert("", templateSource, __LINE__);
            section = nullptr;
        }
        else {
            if (flat == (section != nullptr))
                throw PAssert("", templateSource, __LINE__);
            Items& items = section ? *section : top;
            appendLiteral(items, pending, p);
            items.push_back({PString(name, closing), true});
        }
        pending = p = closing + 1;
    }
    if (!flat && section)
        throw PAssert("", templateSource, __LINE__);
    if (flat)
        appendLiteral(top, pending, stop);
}

std::pair<I18nTemplate::Sections::iterator, bool> I18nTemplate::addSection(const char* name, size_t length,
                                                                           const Items& items)
{
    return named.try_emplace(std::string(name, strnlen(name, length)), items);
}

std::pair<I18nTemplate::Sections::iterator, bool> I18nTemplate::addSectionCopy(const char* name, const Items& items)
{
    return addSection(name, strlen(name), items);
}

void I18nTemplate::merge(I18nTemplate& other, bool replace)
{
    for (auto& [name, items] : other.named)
    {
        const auto [here, added] = named.try_emplace(name);
        if (added || replace)
            here->second.swap(items);
    }
    if (!other.top.empty() && (top.empty() || replace))
        top.swap(other.top);
}

void I18nTemplate::expandItems(I18nTemplateProcessor* processor, PString& out, const Items& items) const
{
    for (const Item& item : items)
    {
        if (item.isVariable)
        {
            if (processor)
                processor->processVariable(out, item.text.c_str(), "");
        }
        else if (!encoding)
            out.append(item.text);
        else
            // Template text is 7-bit; a byte above 0x7F goes as the character of that number.
            for (const char* p = item.text.c_str(); *p; ++p)
                encoding->append(out, static_cast<unsigned char>(*p));
    }
}

bool I18nTemplate::expandSection(I18nTemplateProcessor* processor, PString& out, const char* name) const
{
    if (!name || !*name)
    {
        expandItems(processor, out, top);
        return true;
    }
    const auto found = named.find(name);
    if (found == named.end())
        return false;
    expandItems(processor, out, found->second);
    return true;
}

void I18nTemplate::expandAll(I18nTemplateProcessor* processor, PString& out) const
{
    for (const auto& [name, items] : named)
        expandItems(processor, out, items);
    expandItems(processor, out, top);
}

namespace
{
constexpr int maxMessageArguments = 5;

// Sets the processor's raw flag for its lifetime, then restores the flag word as it was.
class RawFlag
{
public:
    explicit RawFlag(I18nTemplateProcessor& processor_) : processor(processor_), saved(processor_.flags)
    {
        processor.flags |= I18nTemplateProcessor::flagRaw;
    }
    ~RawFlag() { processor.flags = saved; }
    RawFlag(const RawFlag&) = delete;
    RawFlag& operator=(const RawFlag&) = delete;

private:
    I18nTemplateProcessor& processor;
    const uint32_t saved;
};

// The value of one argument of a message reference, appended to value.
void resolveMessageArgument(I18nTemplateProcessor* processor, const char* argument, PString& value)
{
    if (*argument == '!')
        i18nFormat(value, i18nCurrentLocale, CliMsgId(argument + 1));
    else if (*argument == '%')
    {
        if (processor)
        {
            const RawFlag raw(*processor);
            processor->processVariable(value, argument + 1, "");
        }
    }
    else
        value.append(argument);
}
}

bool I18nTemplate::formatMessageRef(I18nTemplateProcessor* processor, PString& out, const char* reference,
                                    int32_t& attribute)
{
    const char* colon = strchr(reference, ':');
    const PString name = colon ? PString(reference, colon) : PString(reference);

    PString values[maxMessageArguments];
    if (colon && colon[1])
    {
        std::vector<PString> arguments;
        splitString(colon + 1, arguments, ';', true, false);
        for (size_t i = 0; i < arguments.size() && i < maxMessageArguments; ++i)
            resolveMessageArgument(processor, arguments[i].c_str(), values[i]);
    }

    CliMsgId id;
    if (!CliMsgId::find(id, name.c_str()))
        return false;
    i18nFormat(out, i18nCurrentLocale, id, values[0].c_str(), values[1].c_str(), values[2].c_str(),
               values[3].c_str(), values[4].c_str());
    attribute = i18nMessageFlags(id);
    return true;
}
