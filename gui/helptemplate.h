#ifndef gui_helptemplate_h_included
#define gui_helptemplate_h_included

#include <utility>
#include <vector>

#include "gui/i18n/i18n_template.h"
#include "gui/i18n/i18ntemplateprocessor.h"

// The help template: the sections of "help.html" in the resources folder (tags "<MAGIC.name>" and
// "<SPELL.name>"), expanded into texts for message boxes. Main thread only.
class HelpTemplate : public I18nTemplateProcessor
{
public:
    static constexpr const char* fileName = "help.html";

    // Reads the file of the application module's resources folder; without one, or without the
    // module, the template has no sections.
    HelpTemplate();

    // Appends the expanded section; false (nothing appended) for a section it lacks.
    bool appendSection(PString& out, const char* section);
    // The variables every template understands: none without a theme.
    void processVariable(PString& out, const char* name, const char* defaultValue) override;

protected:
    I18nTemplate sections;
};

// The help template with variables of its own, looked up by name without regard to ASCII case.
class HelpValueTemplate : public HelpTemplate
{
public:
    void addVariable(const char* name, const char* value);
    // Must follow the last addVariable before the template is expanded.
    void sortVariables();
    void processVariable(PString& out, const char* name, const char* defaultValue) override;

private:
    std::vector<std::pair<PString, PString>> variables;
};

#endif
