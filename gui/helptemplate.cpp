#include "gui/helptemplate.h"

#include <algorithm>
#include <cstdio>

#include "gui/wyxpoker.h"
#include "plib/perror.h"
#include "plib/plog.h"

namespace
{
bool readFile(const PString& path, PString& out)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return false;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0)
        out.append(PString(buffer, buffer + got));
    fclose(file);
    return true;
}

bool lessIgnoreCase(const std::pair<PString, PString>& a, const char* name)
{
    return PString::compareIgnoreCase(a.first.c_str(), name) < 0;
}
} // namespace

HelpTemplate::HelpTemplate()
{
    AppModule* module = AppModule::instanceOrNull();
    if (!module)
        return;
    PString path(module->getResourcesPath());
    path.append(fileName);
    PString text;
    if (!readFile(path, text)) {
        PLog("help template '%s' not found", path.c_str());
        return;
    }
    try {
        sections.parse(text, false, '<', '>');
    } catch (const PError& e) {
        PLog("catch '%s' in HelpTemplate::HelpTemplate()", e.message());
        sections.clear();
    }
}

bool HelpTemplate::appendSection(PString& out, const char* section)
{
    return sections.expandSection(this, out, section);
}

void HelpTemplate::processVariable(PString&, const char*, const char*) {}

void HelpValueTemplate::addVariable(const char* name, const char* value)
{
    variables.emplace_back(PString(name), PString(value));
}

void HelpValueTemplate::sortVariables()
{
    std::sort(variables.begin(), variables.end(), [](const auto& a, const auto& b) {
        return PString::compareIgnoreCase(a.first.c_str(), b.first.c_str()) < 0;
    });
}

void HelpValueTemplate::processVariable(PString& out, const char* name, const char* defaultValue)
{
    auto found = std::lower_bound(variables.begin(), variables.end(), name, lessIgnoreCase);
    if (found != variables.end() && PString::compareIgnoreCase(found->first.c_str(), name) == 0)
        out.append(found->second);
    else
        HelpTemplate::processVariable(out, name, defaultValue);
}
