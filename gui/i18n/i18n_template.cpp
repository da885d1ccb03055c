#include "gui/i18n/i18n_template.h"

#include <cstring>

#include "gui/i18n/i18ntemplateprocessor.h"
#include "plib/pstringencoding.h"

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
