#include "gui/i18n/i18n_template.h"

#include <cstring>

#include "gui/i18n/i18n_str.h"
#include "gui/i18n/i18ntemplateprocessor.h"
#include "plib/pstringencoding.h"
#include "plib/stringroutines.h"

void I18nTemplate::clear()
{
    named.clear();
    top.clear();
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
